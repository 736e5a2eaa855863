#!/usr/bin/env bash
# A full library pull from the local cloud: starts the cloud on a free port with a fresh database
# and runs bench/pull_bench.cpp against it. Run by bench/run.sh pull [runs], which provides the
# desktop and the running wineserver.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
. "$VEL_ROOT/scripts/cloud.sh"
work=$(mktemp -d)
cleanup() {
  vel_stop_cloud
  rm -rf "$work"
}
trap cleanup EXIT
vel_start_cloud "$work" || { echo "pull bench: the local cloud did not start" >&2; cat "$work/cloud.err" >&2; exit 1; }
base=$VEL_CLOUD_BASE
VELMARINTH_API="$base" "$VEL_WINE64" "$VEL_BUILD/win/bench/pull_bench.exe" "$@"
