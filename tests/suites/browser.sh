#!/usr/bin/env bash
# The browser engine's side of scripts/run: a page opens in an app window with the arguments the
# program gives, a link through the prefix's link opener, and the engine's own messages land in
# the log file, never on the terminal. Prints "browser: N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scripts="$here/../../scripts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check <name> <command...>
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok   $name"; else failed=$((failed + 1)); echo "FAIL $name"; fi
}

# A stand-in engine: chatters on both outputs, as Chromium does on a machine without D-Bus, and
# writes the arguments it was started with to a file of its own.
cat > "$work/engine" <<'ENGINE'
#!/bin/sh
echo "engine: D-Bus is not there" >&2
echo "engine: started"
for a in "$@"; do printf '%s\n' "$a"; done > "$ENGINE_ARGS"
ENGINE
chmod +x "$work/engine"
export ENGINE_ARGS="$work/args"

# A page: the program's arguments reach the engine unchanged; the terminal stays quiet.
export VELMARINTH_BROWSER="$work/engine --user-data-dir=$work/profile"
export VELMARINTH_BROWSER_LOG="$work/browser.log"
out=$("$scripts/open-page" "--app=http://127.0.0.1:5173/__w/0af3/float.html" "--window-size=380,680" 2>&1)
printf -- '--user-data-dir=%s\n--app=http://127.0.0.1:5173/__w/0af3/float.html\n--window-size=380,680\n' \
  "$work/profile" > "$work/expected"
check "a page reaches the engine with the program's arguments" cmp -s "$work/args" "$work/expected"
check "nothing of the engine on the terminal (page)" test -z "$out"
check "the engine's messages are in the log (page)" \
  grep -qx "engine: D-Bus is not there" "$VELMARINTH_BROWSER_LOG"

# A link: recorded when tests ask for it, handed to the engine, its messages in the log.
: > "$VELMARINTH_BROWSER_LOG"
export VELMARINTH_URL_LOG="$work/links"
out=$("$scripts/record-url" "https://example.invalid/help" 2>&1)
check "a link is recorded" grep -qx "https://example.invalid/help" "$work/links"
check "a link reaches the engine" grep -qx "https://example.invalid/help" "$work/args"
check "nothing of the engine on the terminal (link)" test -z "$out"
check "the engine's messages are in the log (link)" grep -qx "engine: started" "$VELMARINTH_BROWSER_LOG"

# Without a browser engine a page goes nowhere, and says why in the log.
: > "$VELMARINTH_BROWSER_LOG"
out=$(VELMARINTH_BROWSER= "$scripts/open-page" "--app=http://127.0.0.1:1/x" 2>&1)
check "no engine: nothing on the terminal" test -z "$out"
check "no engine: the reason is in the log" grep -q "names no browser engine" "$VELMARINTH_BROWSER_LOG"

echo "browser: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
