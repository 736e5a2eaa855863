#!/usr/bin/env bash
# The session's start-up check and the AI commands under Wine against the local cloud stand-in,
# started here on a free port with a fresh database; prints "session: N passed, N failed".
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/wine_cloud_suite.bash"
vel_wine_cloud_suite session "$VEL_BUILD/win/tests/wine/session_cloud_tests.exe"
