#!/usr/bin/env bash
# Builds and runs the paste/send benchmark under Wine on the project's own display; prints the
# median time from the call to the text arriving. Optional argument: number of runs.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
. "$VEL_ROOT/scripts/desktop.sh"
"$VEL_ROOT/scripts/build"
trap vel_stop_desktop EXIT
vel_start_xvfb && vel_start_wineserver
"$VEL_WINE64" "$VEL_BUILD/win/bench/chat_bench.exe" "$@"
