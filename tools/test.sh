#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
WERROR=OFF
[ -n "${CI:-}" ] && WERROR=ON
bash "$root/tools/build.sh" -DVREX_TESTS=ON -DVREX_WERROR=$WERROR
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
