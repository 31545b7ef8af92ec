#!/usr/bin/env bash
# Builds Tarvo Reader and starts it, on FILE or on the bundled example workspace.
# FILE may be given relative to the folder run.sh is called from.
#
#   run.sh [FILE]
#
# TARVO_RUN_DRY=1 neither installs, builds nor starts anything: it prints the
# program and the file it would start, one per line.
set -euo pipefail
FILE=${1:-}
# The caller's folder resolves FILE, before the change into the project.
if [ -n "$FILE" ]; then
  FILE=$(realpath -- "$FILE")
fi
cd "$(dirname "$0")"
if [ -z "$FILE" ] && [ -f examples/demo/case1/demo.geom ]; then
  FILE=$(realpath examples/demo/case1/scen1/scen1.scen)
fi
BUILD_DIR=${BUILD_DIR:-build}
if [ "${TARVO_RUN_DRY:-}" = 1 ]; then
  printf '%s\n' "$(realpath -m -- "$BUILD_DIR/TarvoViewer")" ${FILE:+"$FILE"}
  exit 0
fi
source ./tools/ensure-packages.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target TarvoViewer
if [ -n "$FILE" ]; then
  exec "$BUILD_DIR/TarvoViewer" "$FILE"
fi
exec "$BUILD_DIR/TarvoViewer"
