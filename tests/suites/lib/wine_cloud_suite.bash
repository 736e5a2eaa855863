# Sourced by the suites that run one GoogleTest program under Wine against the local cloud
# stand-in: vel_wine_cloud_suite NAME EXE starts the stand-in on a free port with a fresh
# database, brings its own desktop when run alone, runs EXE with the stand-in's address and
# prints the test lines and "NAME: N passed, N failed". Returns non-zero on any failure.
. "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/env.sh"
. "$VEL_ROOT/scripts/desktop.sh"
. "$VEL_ROOT/scripts/cloud.sh"

vel_wine_cloud_suite() {
  local name=$1 exe=$2
  [ -f "$exe" ] || { echo "$name: no $exe (run scripts/build)"; echo "$name: 0 passed, 1 failed"; return 1; }

  local work own_desktop=
  work=$(mktemp -d)
  # scripts/test runs the suites on its desktop; alone, a suite brings its own.
  if [ -z "${DISPLAY:-}" ]; then
    if ! { vel_start_xvfb && vel_start_wineserver; }; then
      rm -rf "$work"; echo "$name: 0 passed, 1 failed"; return 1
    fi
    own_desktop=1
  fi

  local out status=1
  if vel_start_cloud "$work"; then
    out=$(cd "$(dirname "$exe")" && VELMARINTH_API="$VEL_CLOUD_BASE" VELMARINTH_PAGE_OPENER=none \
      timeout 600 "$VEL_WINE64" "$exe" 2>&1)
    status=$?
  else
    out="$name: the local cloud did not start"$'\n'"$(cat "$work/cloud.err")"
    printf '%s\n' "$out"
  fi
  vel_stop_cloud
  [ -n "$own_desktop" ] && vel_stop_desktop
  rm -rf "$work"

  printf '%s\n' "$out" | grep -E '^\[ +(OK|FAILED|PASSED|RUN) +\]|Failure|Expected|Which is|actual|Value of' | tail -n 80
  local pass fail
  pass=$(printf '%s\n' "$out" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' | tail -n 1)
  fail=$(printf '%s\n' "$out" | sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below.*/\1/p' | tail -n 1)
  pass=${pass:-0}; fail=${fail:-0}
  [ "$status" -ne 0 ] && [ "$fail" -eq 0 ] && fail=1
  echo "$name: $pass passed, $fail failed"
  [ "$fail" -eq 0 ]
}
