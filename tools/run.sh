#!/usr/bin/env bash
# Sets up, builds and starts the program: the engine on a data folder when one
# is given, else the launcher. Builds into build/ (or $BUILD_DIR) without the
# tests, which tools/test.sh builds in a folder of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build bash "$root/tools/build.sh" -DVREX_TESTS=OFF -DVREX_BENCH=OFF
if [ $# -ge 1 ]; then
  exec "$build/Kesto/Kesto" --data "$@"
fi
exec "$build/Launcher/Launcher"
