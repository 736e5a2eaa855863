#!/usr/bin/env bash
# The source-package entries setup derives from a machine's own package sources
# (scripts/source-lists), over folders laid out as /etc/apt is: one-line and deb822 files, options,
# comments, disabled stanzas and files apt does not read. Prints "setup: N passed, N failed".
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

echo "setup: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
