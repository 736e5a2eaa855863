#!/usr/bin/env bash
# Page tests in headless Chromium against the program under Wine; prints "N passed, N failed".
cd "$(dirname "${BASH_SOURCE[0]}")/../e2e" || exit 1
out=$(node --test --test-concurrency=1 --test-reporter=tap 2>&1)
status=$?
printf '%s\n' "$out" | grep -v '^\s*$' | tail -n 60
# The failures in full, wherever they were in the run.
printf '%s\n' "$out" | awk '/^ *not ok /{show=40} show>0{print; show--}' | grep -v '^\s*$' | head -n 200
pass=$(printf '%s\n' "$out" | sed -n 's/^# pass \([0-9]*\)/\1/p' | tail -n 1)
fail=$(printf '%s\n' "$out" | sed -n 's/^# fail \([0-9]*\)/\1/p' | tail -n 1)
echo "pages: ${pass:-0} passed, ${fail:-1} failed"
[ "$status" -eq 0 ]
