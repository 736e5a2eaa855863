#!/usr/bin/env bash
# What the program costs while nobody uses it: logged out, no chat window, as a user starts it.
# The CPU time (user + system) of the program's process and of the wineserver, read from /proc
# over the same stretch, per second; beside them the same figures for a minimal Win32 window
# program as the yardstick, and the busiest threads of the program. Run by bench/run.sh idle
# [seconds] (default 60), which provides the desktop and the running wineserver.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
seconds="${1:-60}"
program="$VEL_BUILD/win/src/velmarinth.exe"
yardstick="$VEL_BUILD/win/bench/idle_window.exe"
tick=$(getconf CLK_TCK)
work=$(mktemp -d)

server=${VEL_WINESERVER_PID:-}
[ -n "$server" ] && [ -e "/proc/$server/stat" ] || { echo "idle bench: no running wineserver (use bench/run.sh idle)" >&2; exit 1; }

# Logged out: the saved session, if any, is put aside for the run and back afterwards.
session="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/com.velmarinth.desktop/auth.json"
running=
restore() {
  [ -n "$running" ] && kill "$running" 2>/dev/null && wait "$running" 2>/dev/null
  [ -f "$work/auth.json" ] && mv "$work/auth.json" "$session"
  rm -rf "$work"
}
trap restore EXIT
[ -f "$session" ] && mv "$session" "$work/auth.json"

# Clock ticks of user and system time of a process (all its threads), or of one thread.
ticks() { awk '{print $14 + $15}' "$1/stat"; }

# measure <name> <exe> <ready-line or empty>: starts it, lets it settle, then samples.
measure() {
  local name=$1 exe=$2 ready=$3 pid p0 p1 s0 s1 t0 t1
  VELMARINTH_PAGE_OPENER=none VELMARINTH_API=http://127.0.0.1:9/api "$VEL_WINE64" "$exe" > "$work/$name.log" 2>&1 &
  pid=$!
  running=$pid
  if [ -n "$ready" ]; then
    for _ in $(seq 300); do grep -q "$ready" "$work/$name.log" && break; sleep 0.1; done
    grep -q "$ready" "$work/$name.log" || { echo "idle bench: $name did not get ready" >&2; cat "$work/$name.log" >&2; exit 1; }
  fi
  sleep 5
  for t in /proc/$pid/task/*; do echo "$(basename "$t") $(ticks "$t")"; done > "$work/threads0"
  p0=$(ticks /proc/$pid); s0=$(ticks /proc/$server); t0=$(date +%s.%N)
  sleep "$seconds"
  p1=$(ticks /proc/$pid); s1=$(ticks /proc/$server); t1=$(date +%s.%N)
  for t in /proc/$pid/task/*; do echo "$(basename "$t") $(ticks "$t")"; done > "$work/threads1"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  running=
  awk -v n="$name" -v a="$p0" -v b="$p1" -v c="$s0" -v d="$s1" -v t0="$t0" -v t1="$t1" -v k="$tick" 'BEGIN {
    s = t1 - t0; p = (b - a) * 1000 / k / s; w = (d - c) * 1000 / k / s
    printf "%-26s program %6.2f ms/s   wineserver %6.2f ms/s   total %6.2f ms/s\n", n, p, w, p + w }'
  join "$work/threads0" "$work/threads1" | awk -v k="$tick" -v s="$seconds" '{ d = $3 - $2; if (d > 0) print d * 1000 / k / s, $1 }' |
    sort -rn | head -n 3 | awk '{ printf "%-26s   thread %s: %.2f ms/s\n", "", $2, $1 }'
}

echo "idle bench: $seconds s each, logged out, no chat window, pages opened nowhere; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
measure "the program" "$program" "登录窗已重建并显示"
measure "minimal window program" "$yardstick" ""
