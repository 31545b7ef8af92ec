#!/usr/bin/env bash
# Builds Tarvo Reader and starts it, on FILE or on the bundled example workspace.
set -euo pipefail
cd "$(dirname "$0")"
source ./tools/ensure-packages.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target TarvoViewer
FILE=${1:-}
if [ -z "$FILE" ] && [ -f examples/demo/case1/demo.geom ]; then
  FILE=examples/demo/case1/scen1/scen1.scen
fi
if [ -n "$FILE" ]; then
  FILE=$(realpath "$FILE")
  exec "$BUILD_DIR/TarvoViewer" "$FILE"
fi
exec "$BUILD_DIR/TarvoViewer"
