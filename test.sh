#!/usr/bin/env bash
# Builds Tarvo Reader and runs every test.  Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"
source ./tools/ensure-packages.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
