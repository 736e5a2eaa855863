#!/usr/bin/env bash
# The session's start-up check and the AI commands under Wine against the local cloud stand-in,
# started here on a free port with a fresh database; prints "session: N passed, N failed".
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
. "$VEL_ROOT/scripts/desktop.sh"
. "$VEL_ROOT/scripts/cloud.sh"

exe="$VEL_BUILD/win/tests/wine/session_cloud_tests.exe"
[ -f "$exe" ] || { echo "session: no $exe (run scripts/build)"; echo "session: 0 passed, 1 failed"; exit 1; }

work=$(mktemp -d)
own_desktop=
cleanup() {
  vel_stop_cloud
  [ -n "$own_desktop" ] && vel_stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT

# scripts/test runs the suites on its desktop; alone, this suite brings its own.
if [ -z "${DISPLAY:-}" ]; then
  vel_start_xvfb && vel_start_wineserver || { echo "session: 0 passed, 1 failed"; exit 1; }
  own_desktop=1
fi

if ! vel_start_cloud "$work"; then
  echo "session: the local cloud did not start"; cat "$work/cloud.err"
  echo "session: 0 passed, 1 failed"; exit 1
fi
base=$VEL_CLOUD_BASE

out=$(cd "$(dirname "$exe")" && VELMARINTH_API="$base" VELMARINTH_PAGE_OPENER=none timeout 600 "$VEL_WINE64" "$exe" 2>&1)
status=$?
printf '%s\n' "$out" | grep -E '^\[ +(OK|FAILED|PASSED|RUN) +\]|Failure|Expected|Which is|actual|Value of' | tail -n 80
pass=$(printf '%s\n' "$out" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' | tail -n 1)
fail=$(printf '%s\n' "$out" | sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below.*/\1/p' | tail -n 1)
pass=${pass:-0}; fail=${fail:-0}
[ "$status" -ne 0 ] && [ "$fail" -eq 0 ] && fail=1
echo "session: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
