# The failing cases of a test log, each with the lines it printed after its verdict, whatever the
# log's length: the end of a long log holds only the cases that ran last. Sourced, never run.

# vel_show_failures NAME LOG: prints the failing cases of LOG (CTest's verdicts, GoogleTest, TAP,
# "FAIL name"); a CTest verdict brings what the case printed after it, such as the launcher's word
# on a test program that ended before its first line.
vel_show_failures() {
  echo "-- failures in $1 (whole log: $2)"
  grep -n -E -A 30 '\*\*\*(Failed|Timeout|Exception)|: Failure$|^ *not ok |^FAIL |\[  FAILED  \]' "$2" | head -n 400
}
