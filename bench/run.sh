#!/usr/bin/env bash
# Builds and runs one benchmark under Wine on the project's own display and prints its numbers:
#   bench/run.sh chat [runs]                 paste/send: median time from the call to the text arriving
#   bench/run.sh docking [seconds] [samples] [rounds]
#                                            docking threads' CPU time per second (idle, docked,
#                                            following a dragged chat window) and move-to-move delay;
#                                            the drag followed in turn by a minimal follower (the
#                                            floor), and the program's ratio to it
#   bench/run.sh pagehost [seconds] [callers] [flood seconds] [flood rate]
#                                            page-command calls per second and p99 latency with 10
#                                            event streams open: steady callers, then 200 at once,
#                                            then steady callers during a flood of silent
#                                            connections and after it
#   bench/run.sh library [runs]              loading and saving a data document of 5,000 replies
#   bench/run.sh pull [runs]                 a full library pull of 5,000 replies from the local cloud
#   bench/run.sh panelpaint [paints]         a full paint of the native panel's list page with 5,000
#                                            replies: median time of InvalidateRect + UpdateWindow
#   bench/run.sh panelsearch [characters]    one character into the native panel's search box with
#                                            5,000 replies: median time to the refiltered, painted list
#   bench/run.sh pages [runs]                the panel page in Chromium: the filter per keystroke over
#                                            5,000 replies, a keystroke and a chip click to the drawn
#                                            list, a full pull of 5,000 replies into the float page,
#                                            its file write beside the write's floor and their ratio
#   bench/run.sh import [runs]               a 10,000-row CSV imported in the panel page in Chromium:
#                                            reading, decoding, checking and parsing; the whole import
#   bench/run.sh panelimport [runs]          a 10,000-row CSV read by the native panel's import: decoding,
#                                            checking, records and rows (UTF-8 export, national code page);
#                                            the peak memory of three 40 MB files made to cost memory
#   bench/run.sh idle [seconds]              the idle program's CPU time per second with the
#                                            wineserver's share, and its resident size, from /proc,
#                                            beside a minimal window program: logged out, a saved
#                                            session with the server unreachable, and the native
#                                            panel with 5,000 replies alone and docked
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
. "$VEL_ROOT/scripts/desktop.sh"
name="${1:?usage: bench/run.sh chat|docking|pagehost|library|pull|panelpaint|panelsearch|pages|import|panelimport|idle [args]}"
shift
"$VEL_ROOT/scripts/build" all benchmarks
trap vel_stop_desktop EXIT
vel_start_xvfb && vel_start_wineserver
# A benchmark that reads the system from outside Wine is a script; the others are programs.
if [ -f "$VEL_ROOT/bench/$name.sh" ]; then
  VEL_WINESERVER_PID="$VEL_WINESERVER_PID" bash "$VEL_ROOT/bench/$name.sh" "$@"
else
  "$VEL_WINE64" "$VEL_BUILD/win/bench/${name}_bench.exe" "$@"
fi
