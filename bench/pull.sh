#!/usr/bin/env bash
# A full library pull from the local cloud: starts the cloud on a free port with a fresh database
# and runs bench/pull_bench.cpp against it. Run by bench/run.sh pull [runs], which provides the
# desktop and the running wineserver.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
work=$(mktemp -d)
cloud_pid=
cleanup() {
  [ -n "$cloud_pid" ] && kill "$cloud_pid" 2>/dev/null && wait "$cloud_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
python3 "$VEL_ROOT/tools/cloud/server.py" --port 0 --db "$work/cloud.db" --test-mode > "$work/cloud.out" 2> "$work/cloud.err" &
cloud_pid=$!
base=
for _ in $(seq 100); do
  base=$(sed -n '1s/^cloud: listening on //p' "$work/cloud.out")
  [ -n "$base" ] && break
  sleep 0.1
done
[ -n "$base" ] || { echo "pull bench: the local cloud did not start" >&2; cat "$work/cloud.err" >&2; exit 1; }
VELMARINTH_API="$base" "$VEL_WINE64" "$VEL_BUILD/win/bench/pull_bench.exe" "$@"
