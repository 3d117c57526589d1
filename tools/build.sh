#!/usr/bin/env bash
# Sets up the dependencies (cached) and builds into build/ (or $BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
deps=$(bash "$root/tools/setup.sh" | tail -n1)
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $deps "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
