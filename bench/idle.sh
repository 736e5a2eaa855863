#!/usr/bin/env bash
# What the program costs while nobody uses it. The CPU time (user + system) of the program's
# process and of the wineserver, read from /proc over the same stretch, per second, and the
# program's resident size at its end, in five situations: logged out as a user starts it, with no
# chat window; started with a saved session while the server cannot be reached (the log-in window
# in front, the panel pre-warmed behind it); the native panel logged in with 5,000 replies, with no
# chat window and shown beside a still chat window; and a minimal Win32 window program as the
# yardstick. Also the busiest threads of each. The wineserver serves every Wine process of the
# prefix, so its share is what it spends beyond its rate with the program absent (measured alone,
# and with the chat window alone). Wine's own process times and private bytes are not real, so
# everything is read from /proc. Run by bench/run.sh idle [seconds] (default 60), which provides
# the desktop and the running wineserver; the native runs are logged in to a local cloud seeded
# for them.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
. "$VEL_ROOT/scripts/cloud.sh"
seconds="${1:-60}"
program="$VEL_BUILD/win/src/velmarinth.exe"
yardstick="$VEL_BUILD/win/bench/idle_window.exe"
fake_chat="$VEL_BUILD/win/tests/wine/fake_chat.exe"
tick=$(getconf CLK_TCK)
work=$(mktemp -d)

server=${VEL_WINESERVER_PID:-}
[ -n "$server" ] && [ -e "/proc/$server/stat" ] || { echo "idle bench: no running wineserver (use bench/run.sh idle)" >&2; exit 1; }

# The session and the data file, if any, are put aside for the run and back afterwards.
data_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/com.velmarinth.desktop"
session="$data_dir/auth.json"
library="$data_dir/velmarinth-data.json"
running=()
# Drops one pid from the kill list, by the whole number: only what still runs is killed at the end.
forget() {
  local kept=() p
  for p in "${running[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  running=("${kept[@]}")
}
restore() {
  # A killed program's status is not a failure here: the rest must still be put back.
  for pid in "${running[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  vel_stop_cloud
  rm -f "$session" "$library"
  [ -f "$work/auth.json" ] && mv "$work/auth.json" "$session"
  [ -f "$work/velmarinth-data.json" ] && mv "$work/velmarinth-data.json" "$library"
  rm -rf "$work"
}
trap restore EXIT
mkdir -p "$data_dir"
[ -f "$session" ] && mv "$session" "$work/auth.json"
[ -f "$library" ] && mv "$library" "$work/velmarinth-data.json"

# Clock ticks of user and system time of a process (all its threads), or of one thread.
ticks() { awk '{print $14 + $15}' "$1/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# The wineserver's CPU time per second with nothing of ours running, over the same stretch.
server_rate() {
  local s0 s1 t0 t1
  s0=$(ticks /proc/$server); t0=$(date +%s.%N)
  sleep "$seconds"
  s1=$(ticks /proc/$server); t1=$(date +%s.%N)
  awk -v c="$s0" -v d="$s1" -v t0="$t0" -v t1="$t1" -v k="$tick" 'BEGIN { printf "%.2f", (d - c) * 1000 / k / (t1 - t0) }'
}

# measure <name> <exe> <ready command or empty> [VAR=value ...]: starts it with the variables
# set, waits until the command succeeds, lets it settle, then samples. Leaves the resident size
# in kB in $rss.
measure() {
  local name=$1 exe=$2 ready=$3 pid p0 p1 s0 s1 t0 t1
  shift 3
  env VELMARINTH_PAGE_OPENER=none VELMARINTH_API=http://127.0.0.1:9/api "$@" "$VEL_WINE64" "$exe" \
    > "$work/$name.log" 2>&1 &
  pid=$!
  running+=("$pid")
  if [ -n "$ready" ]; then
    for _ in $(seq 600); do LOG="$work/$name.log" bash -c "$ready" && break; sleep 0.1; done
    LOG="$work/$name.log" bash -c "$ready" || { echo "idle bench: $name did not get ready" >&2; cat "$work/$name.log" >&2; exit 1; }
  fi
  sleep 5
  for t in /proc/$pid/task/*; do echo "$(basename "$t") $(ticks "$t")"; done > "$work/threads0"
  p0=$(ticks /proc/$pid); s0=$(ticks /proc/$server); t0=$(date +%s.%N)
  sleep "$seconds"
  p1=$(ticks /proc/$pid); s1=$(ticks /proc/$server); t1=$(date +%s.%N)
  rss=$(rss_kb "$pid")
  for t in /proc/$pid/task/*; do echo "$(basename "$t") $(ticks "$t")"; done > "$work/threads1"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  forget "$pid"
  awk -v n="$name" -v a="$p0" -v b="$p1" -v c="$s0" -v d="$s1" -v t0="$t0" -v t1="$t1" -v k="$tick" -v r="$rss" \
    -v base="$baseline" 'BEGIN {
    s = t1 - t0; p = (b - a) * 1000 / k / s; w = (d - c) * 1000 / k / s - base
    printf "%-32s program %6.2f ms/s   wineserver share %6.2f ms/s   total %6.2f ms/s   resident %6.1f MB\n", n, p, w, p + w, r / 1024 }'
  join "$work/threads0" "$work/threads1" | awk -v k="$tick" -v s="$seconds" '{ d = $3 - $2; if (d > 0) print d * 1000 / k / s, $1 }' |
    sort -rn | head -n 3 | awk '{ printf "%-32s   thread %s: %.2f ms/s\n", "", $2, $1 }'
  # The total for the summary.
  total=$(awk -v a="$p0" -v b="$p1" -v c="$s0" -v d="$s1" -v t0="$t0" -v t1="$t1" -v k="$tick" -v base="$baseline" \
    'BEGIN { printf "%.2f", ((b - a) + (d - c)) * 1000 / k / (t1 - t0) - base }')
}

# An owner with 5,000 replies in 40 categories on a fresh local cloud, and the program's session
# file for that owner (a plain token, as an older version wrote it).
seed_cloud() {
  vel_start_cloud "$work" || { echo "idle bench: the local cloud did not start" >&2; cat "$work/cloud.err" >&2; exit 1; }
  VEL_CLOUD_BASE="$VEL_CLOUD_BASE" SESSION="$session" python3 - <<'EOF'
import json, os, urllib.request
base = os.environ["VEL_CLOUD_BASE"]
root = base[: -len("/api")]
def call(path, body, token=None):
    request = urllib.request.Request(root + path, json.dumps(body).encode(), {"Content-Type": "application/json"})
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request) as answer:
        return json.load(answer).get("data")
call("/__test/accounts", {"phone": "13900000888", "password": "secret123", "name": "小李"})
login = call("/api/auth/login", {"phone": "13900000888", "password": "secret123", "accountCode": "1001",
                                 "plat": "desktop", "deviceId": "idle-bench"})
token = login["token"]
cats = [call("/api/categories", {"name": "分类 %d" % c}, token)["id"] for c in range(40)]
for batch in range(5):
    items = [{"title": "常用话术第 %d 条" % i,
              "content": "亲，您好！关于您咨询的第 %d 号订单，我们已经为您加急处理，预计 24 小时内发货，请您耐心等待。" % i,
              "category_id": cats[i % 40]} for i in range(batch * 1000, (batch + 1) * 1000)]
    call("/api/replies/importBulk", {"items": items}, token)
with open(os.environ["SESSION"], "w", encoding="utf-8") as f:
    json.dump({"token": token, "user": json.dumps(login.get("user", {}), ensure_ascii=False)}, f, ensure_ascii=False)
EOF
}

# The panel has pulled and saved the whole library.
library_loaded="python3 -c 'import json,sys; sys.exit(0 if len(json.load(open(\"$library\", encoding=\"utf-8\")).get(\"templates\", [])) >= 5000 else 1)' 2>/dev/null"

echo "idle bench: $seconds s each, pages opened nowhere; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
baseline=$(server_rate)
echo "the wineserver alone: $baseline ms/s"
measure "logged out, no chat window" "$program" "grep -q 登录窗已重建并显示 \"\$LOG\""

# A saved session while the server cannot be reached, as when the machine starts before its
# network: the log-in window shows the reason in front, the session is kept and the panel is
# pre-warmed again behind it. The server address of every run here refuses connections.
printf '{"token":"idle-bench-offline","user":"{}"}' > "$session"
measure "saved session, server unreachable" "$program" \
  "grep -q '启动校验失败（连不上后端）' \"\$LOG\" && grep -q 登录窗已重建并显示 \"\$LOG\""
offline=$total
rm -f "$session"

seed_cloud
measure "native, 5,000 replies, no chat" "$program" "$library_loaded" VELMARINTH_PANEL=native VELMARINTH_API="$VEL_CLOUD_BASE"
native_alone=$total
native_rss=$rss

# A still chat window: a copy of the stand-in under the chat program's name, the panel docked
# beside it and following it by its tick. The run counts as docked only once the X server shows
# the panel's window (the program's window of its short name) 6 px right of the chat window's
# right edge at 700, tops level at 100 (the prefix's 96 DPI); a panel that never gets there fails
# the run, so a search that misses the chat window cannot pass for the docked figure.
cp "$fake_chat" "$work/WeChat.exe"
"$VEL_WINE64" "$work/WeChat.exe" "--out=Z:$work/chat.json" --x=100 --y=100 --w=600 --h=500 > /dev/null 2>&1 &
chat_pid=$!
running+=("$chat_pid")
short_name=$(sed -n 's/.*kShortName = "\(.*\)";.*/\1/p' "$VEL_ROOT/src/config/identity.h")
panel_docked="xwininfo -root -children | grep -F '\"$short_name\": (\"velmarinth.exe\"' | grep -q '+706+100 '"
for _ in $(seq 100); do [ -f "$work/chat.json" ] && break; sleep 0.1; done
alone=$baseline
baseline=$(server_rate)
echo "the wineserver with the chat window alone: $baseline ms/s"
measure "native, 5,000 replies, docked" "$program" "$library_loaded && grep -q 已显示 \"\$LOG\" && $panel_docked" \
  VELMARINTH_PANEL=native VELMARINTH_API="$VEL_CLOUD_BASE"
native_docked=$total
kill "$chat_pid" 2>/dev/null; wait "$chat_pid" 2>/dev/null || true
forget "$chat_pid"
baseline=$alone

measure "minimal window program" "$yardstick" ""
yardstick_rss=$rss

awk -v o="$offline" -v a="$native_alone" -v d="$native_docked" -v n="$native_rss" -v y="$yardstick_rss" 'BEGIN {
  printf "saved session, server unreachable: %.2f ms/s (target: at most 5.00 ms/s)\n", o
  printf "native panel idle: %.2f ms/s alone, %.2f ms/s docked (target: at most 5.00 ms/s, 0.5 %% of one core)\n", a, d
  printf "native program resident: %.1f MB, %.1f MB above the minimal window program (target: at most 15 MB above)\n", n / 1024, (n - y) / 1024 }'
