#!/usr/bin/env bash
# Tests of the local cloud server (tools/cloud); the last line is "N passed, N failed".
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
python3 tests/cloud/run.py
