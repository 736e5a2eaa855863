#!/usr/bin/env bash
# The native panel's server client under Wine against the local cloud stand-in,
# started here on a free port with a fresh database; prints "library: N passed, N failed".
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/wine_cloud_suite.bash"
vel_wine_cloud_suite library "$VEL_BUILD/win/tests/wine/library_cloud_tests.exe"
