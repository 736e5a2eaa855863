#!/usr/bin/env bash
# Builds and runs the docking benchmark under Wine on the project's own display; prints the CPU
# time per second of the docking threads (idle, docked, following a dragged chat window) and the
# delay from a move of the chat window to the panel's move. Optional arguments: seconds per
# phase, delay samples.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
. "$VEL_ROOT/scripts/desktop.sh"
"$VEL_ROOT/scripts/build"
trap vel_stop_desktop EXIT
vel_start_xvfb && vel_start_wineserver
"$VEL_WINE64" "$VEL_BUILD/win/bench/docking_bench.exe" "$@"
