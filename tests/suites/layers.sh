#!/usr/bin/env bash
# The layering rule of src/: a folder includes only folders of a lower layer or itself, and
# functions of namespace X are defined only in folder X. Usage: layers.sh [SRC_DIR]
# Prints each violation as "layers: <file>:<line>: <line> (<reason>)" and ends with
# "layers: N passed, N failed"; the last two cases check the checks on the trees in layers/.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "${1:-$here/../../src}" && pwd) || { echo "layers: no such folder: ${1:-}"; echo "layers: 0 passed, 1 failed"; exit 1; }

# layer folder; folders of one layer may not include each other.
LAYERS='0 common
0 config
1 shell
2 cloud
2 storage
2 chat
3 session
3 docking
4 library
4 ball
5 webui
5 panel
6 app'
# Namespaces that belong to a folder of another name.
SHARED_NAMESPACES='vel common'

# Files under DIR, sorted, paths relative to DIR's parent, one per line.
list_files() { # DIR [find tests...]
  local dir=$1; shift
  (cd "$dir/.." && find "$(basename "$dir")" -type f "$@" | LC_ALL=C sort)
}

# Quoted includes whose first path component is a layer folder; src/main.cpp may include
# anything, other top-level files and folders outside the table only may not include app/.
check_includes() { # DIR
  local dir=$1
  list_files "$dir" | (cd "$dir/.." && xargs -r -d '\n' grep -nIH -E '^[ \t]*#[ \t]*include[ \t]*"[^"]*/'; true) |
  awk -v layers="$LAYERS" '
    BEGIN {
      n = split(layers, rows, "\n")
      for (i = 1; i <= n; i++) { split(rows[i], f, " "); layer[f[2]] = f[1] }
    }
    {
      # file:line:text; the text itself may hold colons.
      c1 = index($0, ":"); file = substr($0, 1, c1 - 1); rest = substr($0, c1 + 1)
      c2 = index(rest, ":"); num = substr(rest, 1, c2 - 1); text = substr(rest, c2 + 1)
      sub(/\r$/, "", text)
      inc = text; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      target = inc; sub(/\/.*$/, "", target)
      if (!(target in layer)) next
      rel = file; sub(/^[^\/]*\//, "", rel)
      if (index(rel, "/") == 0) {
        own = ""
      } else {
        own = rel; sub(/\/.*$/, "", own)
      }
      reason = ""
      if (own == "") {
        if (rel != "main.cpp" && target == "app") reason = "only main.cpp may include app (" layer["app"] ")"
      } else if (!(own in layer)) {
        if (!(own in noted)) {
          noted[own] = 1
          print "layers: note: " own "/ is not in the layer table; only the app rule applies to it"
        }
        if (target == "app") reason = "only main.cpp may include app (" layer["app"] ")"
      } else if (target != own && layer[target] + 0 >= layer[own] + 0) {
        reason = own " (" layer[own] ") may not include " target " (" layer[target] ")"
        if (layer[target] == layer[own]) reason = reason ": same layer"
      }
      if (reason != "") { print "layers: " file ":" num ": " text " (" reason ")"; bad = 1 }
    }
    END { exit bad }' || return 1
}

# In the .cpp files of each folder, at column 0: "namespace X {" and definitions "T X::f(" where
# X is the namespace of another folder. Indented lines (calls in bodies), lines ending in ";",
# anonymous namespaces and one-line forward declarations ("namespace X { struct Y; }") pass.
check_namespaces() { # DIR
  local dir=$1
  list_files "$dir" -mindepth 2 -name '*.cpp' | (cd "$dir/.." && xargs -r -d '\n' awk -v layers="$LAYERS" -v shared="$SHARED_NAMESPACES" '
    BEGIN {
      n = split(layers, rows, "\n")
      for (i = 1; i <= n; i++) { split(rows[i], f, " "); owner[f[2]] = f[2] }
      n = split(shared, f, " ")
      for (i = 1; i < n; i += 2) owner[f[i]] = f[i + 1]
    }
    FNR == 1 {
      own = FILENAME; sub(/^[^\/]*\//, "", own); sub(/\/.*$/, "", own)
      in_comment = 0
    }
    function report(what, name) {
      print "layers: " FILENAME ":" FNR ": " line " (" what " " name " outside " owner[name] "/)"
      bad = 1
    }
    {
      line = $0; sub(/\r$/, "", line)
      if (in_comment) {
        if (index(line, "*/")) in_comment = 0
        next
      }
      if (line ~ /^\/\*/ && !index(substr(line, 3), "*/")) { in_comment = 1; next }
      if (line ~ /^([ \t]|\/\/|\/\*|\*|#|$)/) next
      if (line ~ /;[ \t]*$/) next
      if (line ~ /^namespace[ \t]+[A-Za-z_]/) {
        if (line ~ /^namespace[^{]*\{[^{}]*;[ \t]*\}/) next
        name = line; sub(/^namespace[ \t]+/, "", name); sub(/[^A-Za-z0-9_].*$/, "", name)
        if ((name in owner) && owner[name] != own) report("opens namespace", name)
        next
      }
      p = index(line, "(")
      if (p == 0) next
      head = substr(line, 1, p - 1)
      if (!match(head, /[A-Za-z_][A-Za-z0-9_]*(::~?[A-Za-z_][A-Za-z0-9_]*)*::(~?[A-Za-z_][A-Za-z0-9_]*|operator[^(]*)[ \t]*$/)) next
      if (substr(head, 1, RSTART - 1) ~ /[={}"]/) next
      name = substr(head, RSTART, RLENGTH); sub(/::.*$/, "", name)
      if ((name in owner) && owner[name] != own) report("defines a function of namespace", name)
    }
    END { exit bad }') || return 1
}

passed=0
failed=0
case_no=0
verdict() { # OK? NAME
  if [ "$1" -eq 0 ]; then
    passed=$((passed + 1)); echo "layers: case $case_no passed: $2"
  else
    failed=$((failed + 1)); echo "layers: case $case_no FAILED: $2"
  fi
}
start_case() { case_no=$((case_no + 1)); echo "layers: case $case_no: $1"; }

start_case "include rule over $src"
check_includes "$src"; verdict $? "include rule"

start_case "namespace rule over $src"
check_namespaces "$src"; verdict $? "namespace rule"

# The planted tree must fail both checks with exactly the lines in its expected.txt.
planted=$here/layers/planted
start_case "the checks on $planted/src report exactly its planted violations"
out=$( check_includes "$planted/src"; echo "rc $?"; check_namespaces "$planted/src"; echo "rc $?" )
printf '%s\n' "$out" | grep -v '^rc '
got=$(printf '%s\n' "$out" | grep -v '^rc ' | LC_ALL=C sort)
want=$(LC_ALL=C sort "$planted/expected.txt")
ok=0
if [ "$(printf '%s\n' "$out" | grep '^rc ' | tr '\n' ' ')" != "rc 1 rc 1 " ]; then
  echo "layers: each check should fail on the planted tree"; ok=1
fi
if [ "$got" != "$want" ]; then
  ok=1
  LC_ALL=C comm -23 <(printf '%s\n' "$want") <(printf '%s\n' "$got") | sed 's/^/layers: missing: /'
  LC_ALL=C comm -13 <(printf '%s\n' "$want") <(printf '%s\n' "$got") | sed 's/^/layers: unexpected: /'
fi
verdict $ok "planted violations"

start_case "the checks on $here/layers/clean/src pass"
out=$( check_includes "$here/layers/clean/src"; a=$?; check_namespaces "$here/layers/clean/src"; exit $((a | $?)) )
ok=$?
[ -n "$out" ] && { printf '%s\n' "$out"; ok=1; }
verdict $ok "clean tree"

echo "layers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
