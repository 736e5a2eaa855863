#!/usr/bin/env bash
# An import of a 10,000-row CSV in the panel page in Chromium against the cloud stand-in. Run by
# bench/run.sh import [runs].
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e"
node ../../bench/import.mjs "$@"
