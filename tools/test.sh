#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to ctest.
# The tests have a build folder of their own, build-tests/ (or
# $TEST_BUILD_DIR): the program that tools/run.sh builds in build/ is
# configured without them, and one folder switched between the two would
# rebuild the engine library at each switch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEST_BUILD_DIR:-$root/build-tests}
WERROR=OFF
[ -n "${CI:-}" ] && WERROR=ON
BUILD_DIR=$build bash "$root/tools/build.sh" -DVREX_TESTS=ON -DVREX_WERROR=$WERROR
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
