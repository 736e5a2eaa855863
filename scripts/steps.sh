# Named steps of set-up and build: each step's output kept in a log of its own, a failed step
# tried once more, and a step that fails again named with its exit code and the end of its
# output. Sourced, never run.

# vel_step WHO NAME LOG COMMAND...: runs COMMAND with its output in LOG. WHO starts every line
# ("setup", "build"). VEL_STEP_PAUSE is the wait in seconds before the second try (default 3).
vel_step() {
  local who=$1 name=$2 log=$3
  shift 3
  mkdir -p "$(dirname "$log")"
  local try status=0
  : > "$log"
  for try in 1 2; do
    # The first try's output stays in the log above the second's.
    [ "$try" -eq 2 ] && echo "--- the second try" >> "$log"
    if "$@" >> "$log" 2>&1; then
      [ "$try" -eq 2 ] && echo "$who: step \"$name\" passed on its second try"
      return 0
    else
      status=$?
    fi
    if [ "$try" -eq 1 ]; then
      echo "$who: step \"$name\" failed (exit $status), trying it once more"
      sleep "${VEL_STEP_PAUSE:-3}"
    fi
  done
  echo "$who: step \"$name\" failed (exit $status); the end of its output (all of it: $log):"
  # A long compiler message can push its first error out of the end: the first errors come
  # first. Ninja's progress lines say nothing about the failure.
  local first
  first=$(grep -Ei -m 5 '(^|[^a-z])(error|fatal)[: ]' "$log" || true)
  if [ -n "$first" ]; then printf '%s\n' "$first" "..." | sed 's/^/    /'; fi
  { grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" || true; } | tail -n 40 | sed 's/^/    /'
  return "$status"
}
