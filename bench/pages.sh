#!/usr/bin/env bash
# The panel page in Chromium: the filter per keystroke over 5,000 replies, a keystroke and a chip
# click to the drawn list, and a full pull of 5,000 replies from the cloud stand-in into the
# program's float page, data-file write included, beside that write's floor
# (bench/pages_floor.cpp). Run by bench/run.sh pages [runs], which provides the desktop.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e"
node ../../bench/pages.mjs "$@"
