#!/usr/bin/env bash
# The program's code lives once in the build tree, in the shared library
# libtarvo.so; the viewer, the tests and the benchmarks link it.  A program
# that holds a copy of it (the library made static again, or its sources
# compiled into a program) multiplies the tree by the hundred-odd programs,
# several gigabytes, more than a build machine's disk may have.  This check
# fails on every program larger than half the library.
#
#   tools/check-build-footprint.sh BUILD_DIR
set -u
build=${1:?usage: tools/check-build-footprint.sh BUILD_DIR}
cd "$build" || exit 2
lib=libtarvo.so
if [ ! -f "$lib" ]; then
  echo "check-build-footprint: $build/$lib is missing: the library is not shared"
  exit 1
fi
limit=$(( $(stat -c %s "$lib") / 2 ))
count=$(find . -path ./CMakeFiles -prune -o -type f -perm -u+x ! -name "$lib" -print | wc -l)
big=$(find . -path ./CMakeFiles -prune -o -type f -perm -u+x ! -name "$lib" -size +"$limit"c -printf '%P %s\n')
if [ -n "$big" ]; then
  while read -r f size; do
    echo "check-build-footprint: $f has $size bytes, more than half of $lib ($limit): it holds a copy of the library"
  done <<< "$big"
  exit 1
fi
echo "check-build-footprint: $count programs, none holds a copy of $lib ($(( limit * 2 )) bytes)"
