#!/usr/bin/env bash
# The source-package entries setup derives from a machine's own package sources
# (scripts/source-lists), over folders laid out as /etc/apt is: one-line and deb822 files, options,
# comments, disabled stanzas and files apt does not read; and set-up and build steps that fail,
# through stand-in commands: each is tried once more, then named with the end of its output
# before the test command's closing line. Prints "setup: N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lists="$here/../../scripts/source-lists"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# check NAME EXPECTED ACTUAL
check() {
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "setup: $1: expected"; printf '%s\n' "$2" | sed 's/^/    /'
    echo "  got"; printf '%s\n' "$3" | sed 's/^/    /'
  fi
}

etc="$work/etc"
mkdir -p "$etc/sources.list.d"
cat > "$etc/sources.list" <<'EOF'
# the archive
deb http://archive.example/debian bookworm main contrib
  deb [signed-by=/usr/share/keyrings/a.gpg arch=amd64] http://mirror.example/debian bookworm-updates main # trailing note
deb-src http://archive.example/debian bookworm main
#deb http://commented.example/debian bookworm main
EOF
cat > "$etc/sources.list.d/extra.list" <<'EOF'
deb https://extra.example/apt stable main
EOF
cat > "$etc/sources.list.d/debian.sources" <<'EOF'
Types: deb
# a comment inside the stanza
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb deb-src
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF
 -----END PGP PUBLIC KEY BLOCK-----

Enabled: no
Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://src-only.example/debian
Suites: bookworm
Components: main
EOF
cat > "$etc/sources.list.d/only-src.sources" <<'EOF'
Types: deb-src
URIs: http://src-only.example/debian
Suites: bookworm
Components: main
EOF
echo 'deb http://ignored.example/debian bookworm main' > "$etc/sources.list.d/old.list.disabled"
cp -a "$etc" "$work/etc-before"

# derive APT_ETC OUT: the status of source-lists, its message in OUT.err
derive() {
  if "$lists" "$1" "$2" 2> "$2.err"; then echo 0; else echo $?; fi
}

out="$work/out"
check "status" 0 "$(derive "$etc" "$out")"
check "one-line entries: each binary source as a source entry, options kept" \
"deb-src http://archive.example/debian bookworm main contrib
deb-src [signed-by=/usr/share/keyrings/a.gpg arch=amd64] http://mirror.example/debian bookworm-updates main
deb-src https://extra.example/apt stable main" "$(cat "$out/sources.list")"
check "deb822 stanzas: Types become deb-src, every other field kept; disabled and source-only ones go" \
"Types: deb-src
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF
 -----END PGP PUBLIC KEY BLOCK-----" "$(cat "$out/sources.list.d/debian.sources")"
check "a file with no binary source gives no file" "debian.sources" "$(ls "$out/sources.list.d")"
check "the machine's own files are left as they were" "" "$(diff -r "$etc" "$work/etc-before")"

# A machine with no binary source at all: setup stops and says why.
empty="$work/empty"
mkdir -p "$empty/sources.list.d"
echo '# nothing' > "$empty/sources.list"
check "no source: fails" 1 "$(derive "$empty" "$work/out2")"
check "no source: the reason" "source-lists: no enabled binary package source in $empty/sources.list or $empty/sources.list.d" \
  "$(cat "$work/out2.err")"

# --- Failing steps ----------------------------------------------------------------------------

# contains NAME TEXT PIECE...: each PIECE is in TEXT, in this order.
contains() {
  local name=$1 text=$2 rest
  shift 2
  rest=$text
  for piece in "$@"; do
    if [[ "$rest" != *"$piece"* ]]; then
      failed=$((failed + 1))
      echo "setup: $name: no \"$piece\" (in this order) in"; printf '%s\n' "$text" | sed 's/^/    /'
      return
    fi
    rest=${rest#*"$piece"}
  done
  passed=$((passed + 1))
}

# A stand-in for wine64 whose behaviour the case sets: FAKE_WINEBOOT=fail|once|ok, and
# FAKE_REG_FAIL names a registry key whose `reg add` fails. A working wineboot makes the two
# hives; each `reg add` leaves its arguments in user.reg.
fake="$work/fake"
mkdir -p "$fake"
cat > "$fake/wine64" <<'EOF_FAKE'
#!/usr/bin/env bash
case "$1" in
  wineboot)
    n=$(cat "$WINEPREFIX/.boots" 2>/dev/null || echo 0); echo $((n + 1)) > "$WINEPREFIX/.boots"
    if [ "$FAKE_WINEBOOT" = fail ] || { [ "$FAKE_WINEBOOT" = once ] && [ "$n" -eq 0 ]; }; then
      echo "wine: could not load kernel32.dll, status c0000135" >&2
      exit 1
    fi
    echo '[Software\\Wine]' > "$WINEPREFIX/system.reg"
    echo '[Software\\Wine]' > "$WINEPREFIX/user.reg" ;;
  reg)
    if [ -n "${FAKE_REG_FAIL:-}" ] && [ "$3" = "$FAKE_REG_FAIL" ]; then
      echo "reg: Unable to access or create the specified registry key" >&2
      exit 1
    fi
    echo "$*" >> "$WINEPREFIX/user.reg" ;;
esac
EOF_FAKE
printf '#!/bin/sh\nexit 0\n' > "$fake/wineserver"
chmod +x "$fake/wine64" "$fake/wineserver"

# prefix_setup CASE WINEBOOT REG_FAIL: runs the test command with a new prefix of its own and the
# stand-in Wine; its output in $work/CASE.out, its status echoed. The prefix is the last step of
# set-up, so a failure stops the command before it builds anything.
prefix_setup() {
  local status=0
  VEL_BUILD="$work/$1/build" VELMARINTH_WINEPREFIX="$work/$1/prefix" VEL_WINE64="$fake/wine64" \
    VEL_WINESERVER="$fake/wineserver" VEL_STEP_PAUSE=0 FAKE_WINEBOOT=$2 FAKE_REG_FAIL=$3 \
    "$here/../../scripts/${4:-test}" > "$work/$1.out" 2>&1 < /dev/null || status=$?
  echo "$status"
}

check "a wineboot that fails each time: the command fails" 1 "$(prefix_setup noboot fail "")"
out=$(cat "$work/noboot.out")
contains "a wineboot that fails each time: tried twice, named with Wine's words, then the closing line" "$out" \
  'setup: step "the Wine prefix" failed (exit 1), trying it once more' \
  'setup: step "the Wine prefix" failed (exit 1); the end of its output' \
  'wine: could not load kernel32.dll, status c0000135' \
  "wine-prefix: wineboot made no system.reg in $work/noboot/prefix" \
  'setup failed: the step named above' \
  '0 passed, 1 failed'
check "a wineboot that fails each time: the closing line is the last" "0 passed, 1 failed" "$(tail -n 1 "$work/noboot.out")"
check "a wineboot that fails each time: no prefix marked ready" "" "$(ls -A "$work/noboot/prefix" | grep velmarinth)"

check "a registry key refused: the command fails" 1 "$(prefix_setup noreg ok 'HKCU\Software\Wine\WineDbg')"
contains "a registry key refused: the key and the refusal named" "$(cat "$work/noreg.out")" \
  'setup: step "the Wine prefix" failed (exit 1); the end of its output' \
  'reg: Unable to access or create the specified registry key' \
  'wine-prefix: reg add HKCU\Software\Wine\WineDbg /v ShowCrashDialog' \
  '0 passed, 1 failed'

check "a wineboot that fails once: set-up passes" 0 "$(prefix_setup retry once "" setup)"
contains "a wineboot that fails once: the second try said, the prefix configured" "$(cat "$work/retry.out")" \
  'setup: step "the Wine prefix" failed (exit 1), trying it once more' \
  'setup: step "the Wine prefix" passed on its second try' \
  "setup: wine prefix ready at $work/retry/prefix" \
  'setup: ready'
check "a wineboot that fails once: booted twice, then marked ready" "2 yes" \
  "$(cat "$work/retry/prefix/.boots") $([ -f "$work/retry/prefix/.velmarinth-prefix-v1" ] && echo yes)"

# A configure that fails: the build names the step and shows CMake's words.
mkdir -p "$fake/bin"
printf '#!/bin/sh\necho "-- The CXX compiler identification is GNU"\necho "CMake Error at CMakeLists.txt:4 (project): no compiler" >&2\nexit 1\n' \
  > "$fake/bin/cmake"
chmod +x "$fake/bin/cmake"
status=0
PATH="$fake/bin:$PATH" VEL_BUILD="$work/configure/build" VEL_STEP_PAUSE=0 "$here/../../scripts/build" \
  > "$work/configure.out" 2>&1 || status=$?
check "a failing configure: the build fails" 1 "$status"
contains "a failing configure: the step and CMake's error named" "$(cat "$work/configure.out")" \
  'build: step "configure the host tree" failed (exit 1); the end of its output' \
  'CMake Error at CMakeLists.txt:4 (project): no compiler'

# --- The launcher of Wine test programs ------------------------------------------------------

# A stand-in wine64 that prints FAKE_OUT on its output, FAKE_ERR on its error stream and ends
# with FAKE_STATUS.
cat > "$fake/wine64-run" <<'EOF_FAKE'
#!/usr/bin/env bash
[ -n "$FAKE_OUT" ] && echo "$FAKE_OUT"
[ -n "$FAKE_ERR" ] && echo "$FAKE_ERR" >&2
# A process left behind that keeps both streams open, as a helper a test started may.
[ -n "${FAKE_LINGER:-}" ] && { sleep "$FAKE_LINGER" & }
exit "$FAKE_STATUS"
EOF_FAKE
chmod +x "$fake/wine64-run"
# launch OUT ERR STATUS: the launcher's status and both of its streams, merged as CTest reads them.
launch() {
  local status=0 text
  text=$(VEL_WINE64="$fake/wine64-run" FAKE_OUT=$1 FAKE_ERR=$2 FAKE_STATUS=$3 \
    "$here/../../scripts/wine-exec" wine_tests.exe --gtest_filter=A.B 2>&1) || status=$?
  printf '%s\n%s' "$status" "$text"
}
verdict="wine-exec: wine_tests.exe ended with exit code"
check "a process that died before its first line: its code and Wine's words" \
"53
wine: could not load kernel32.dll
$verdict 53 before its first line of output; its error stream:
    wine: could not load kernel32.dll" "$(launch "" "wine: could not load kernel32.dll" 53)"
check "a crash with nothing written" \
"5
$verdict 5 before its first line of output; its error stream:
    (empty)" "$(launch "" "" 5)"
check "a failing test is left as it is" \
"1
[  FAILED  ] A.B" "$(launch "[  FAILED  ] A.B" "" 1)"
check "a passing program says nothing more" "0
[  PASSED  ] 1 test." "$(launch "[  PASSED  ] 1 test." "" 0)"

# The launcher ends with its program, not with what the program left behind.
started=$SECONDS
VEL_WINE64="$fake/wine64-run" FAKE_OUT="[  PASSED  ] 1 test." FAKE_ERR="" FAKE_STATUS=0 FAKE_LINGER=30 \
  "$here/../../scripts/wine-exec" wine_tests.exe > "$work/linger.out" 2>&1
check "a process left behind: the launcher ends with the program" "0 yes" \
  "$? $([ $((SECONDS - started)) -lt 15 ] && echo yes)"
check "a process left behind: the program's output" "[  PASSED  ] 1 test." "$(cat "$work/linger.out")"

# --- The Wine loader's address layout --------------------------------------------------------

# The loader runs with the layout fixed (the personality's ADDR_NO_RANDOMIZE bit, 0x0040000), its
# arguments as given; where the system refuses the change it still runs.
personality_of() {
  local flags
  flags=$(VEL_WINE_LOADER=/bin/cat PATH="$1:$PATH" "$here/../../scripts/wine64" /proc/self/personality) || return
  echo "$(( (16#$flags & 16#40000) != 0 ))"
}
refusing="$work/refusing-setarch"
mkdir -p "$refusing"
printf '#!/bin/sh\necho "setarch: failed to set personality" >&2\nexit 1\n' > "$refusing/setarch"
chmod +x "$refusing/setarch"
check "the Wine loader: started with the layout fixed" 1 "$(personality_of /nonexistent)"
check "the Wine loader: a system that refuses it still starts Wine" 0 "$(personality_of "$refusing")"
check "the Wine loader: its arguments reach Wine as given" "a b|c d" \
  "$(VEL_WINE_LOADER=/usr/bin/printf "$here/../../scripts/wine64" '%s|%s' 'a b' 'c d')"

# --- The failing cases of a long test log -----------------------------------------------------

. "$here/../../scripts/failures.sh"
# A node:test log of 500 cases whose one failure ran early, and a GoogleTest log with one.
{
  echo "# Subtest: a save that works"; echo "ok 1 - a save that works"
  echo "# Subtest: a log-out that ends"; echo "not ok 2 - a log-out that ends"
  echo "  ---"; echo "  error: 'no log-in window after 30 s'"; echo "  ..."
  for i in $(seq 3 500); do echo "# Subtest: case $i"; echo "ok $i - case $i"; done
  echo "# pass 499"; echo "# fail 1"
} > "$work/long.log"
contains "a long log: the early failure and its error shown" "$(vel_show_failures pages "$work/long.log")" \
  "-- failures in pages (whole log: $work/long.log)" 'not ok 2 - a log-out that ends' \
  "error: 'no log-in window after 30 s'"
printf '%s\n' '[ RUN      ] Panel.Shows' 'panel.cpp:12: Failure' 'Expected equality of these values:' \
  '[  FAILED  ] Panel.Shows (5 ms)' '[ RUN      ] Panel.Hides' '[       OK ] Panel.Hides (1 ms)' > "$work/gtest.log"
contains "a GoogleTest log: the failure's place and words" "$(vel_show_failures wine "$work/gtest.log")" \
  'panel.cpp:12: Failure' 'Expected equality of these values:' '[  FAILED  ] Panel.Shows'

printf '%s\n' '116/517 Test #116: host.Panel.Shows ....   Passed    0.24 sec' \
  '117/517 Test #117: host.Panel.Hides ....***Failed    0.20 sec' \
  'wine-exec: host_tests.exe ended with exit code 1 before its first line of output; its error stream:' \
  '    (empty)' > "$work/ctest.log"
contains "a test program that ended before its first line: the case and the launcher's word" \
  "$(vel_show_failures wine "$work/ctest.log")" 'Test #117: host.Panel.Hides' 'ended with exit code 1 before its first line'

echo "setup: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
