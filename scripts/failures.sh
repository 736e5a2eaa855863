# The failing cases of a test log, each with the lines it printed after its verdict, whatever the
# log's length: the end of a long log holds only the cases that ran last. Sourced, never run.

# vel_show_failures NAME LOG: prints the failing cases of LOG (GoogleTest, TAP, "FAIL name").
vel_show_failures() {
  echo "-- failures in $1 (whole log: $2)"
  grep -n -E -A 30 ': Failure$|^ *not ok |^FAIL |\[  FAILED  \]' "$2" | head -n 400
}
