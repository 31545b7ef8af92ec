#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each of them for a given
# number of seconds, several in parallel.
#
#   fuzz/run_all.sh SECONDS [HARNESS...]
#
# Environment:
#   JOBS=N          harnesses run at once (default: the number of cores)
#   BUILD_DIR=dir   build folder (default: build-fuzz)
#   KEEP_GOING=1    go on after a crash, hang or leak (libFuzzer fork mode)
#   FUZZ_ARGS=...   further libFuzzer options for every harness
#
# Installs clang, its OpenMP runtime and the sanitizer runtimes with apt-get
# when missing.  Findings are written to BUILD_DIR/fuzz-artifacts/<harness>/,
# the growing corpus to BUILD_DIR/fuzz-corpus/<harness>/ (seeded from the test
# fixtures, the demo workspace and fuzz/seeds/), logs to BUILD_DIR/fuzz-logs/.
# Exit status 1 when any harness found something.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
SECONDS_EACH=${1:?usage: fuzz/run_all.sh SECONDS [HARNESS...]}
shift
JOBS=${JOBS:-$(nproc)}
BUILD_DIR=${BUILD_DIR:-build-fuzz}

source ./tools/ensure-packages.sh
tarvo_install_missing clang libomp-dev libclang-rt-dev

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DTARVO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target fuzz_all

if [ $# -eq 0 ]; then
  set -- $(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi

B=$(cd "$BUILD_DIR" && pwd)
rm -rf "$B/fuzz-seeds"
fuzz/make_seeds.sh "$B/fuzz-seeds"
mkdir -p "$B/fuzz-logs"

dict_of() {
  case "$1" in
    fuzz_generalsettings) echo generalsettings ;;
    fuzz_attributes) echo attributes ;;
    fuzz_templates) echo templates ;;
    fuzz_customtypes) echo customtypes ;;
    fuzz_caseconfig|fuzz_scenconfig|fuzz_solverconfig) echo config ;;
    fuzz_tsoil) echo tsoil ;;
    fuzz_favorites) echo favorites ;;
    fuzz_netlist|fuzz_geom|fuzz_scen|fuzz_gas) echo netlist ;;
    fuzz_geomjsn|fuzz_scenjsn|fuzz_gasjsn|fuzz_gasparjsn) echo jsonlines ;;
    fuzz_formulafile|fuzz_expression|fuzz_formulaapply) echo formulas ;;
    fuzz_workspace) echo workspace ;;
    fuzz_charact) echo charact ;;
    fuzz_catdef) echo catdef ;;
    fuzz_plotsettings) echo plotsettings ;;
    fuzz_vfd) echo vfd ;;
    fuzz_svgsymbols) echo svgsymbols ;;
    *) echo netlist ;;
  esac
}

run_one() {
  local h=$1
  local corpus=$B/fuzz-corpus/$h seeds=$B/fuzz-seeds/$h art=$B/fuzz-artifacts/$h/
  # Findings of an earlier run are kept aside, so the count is this run's.
  if [ -n "$(ls -A "$art" 2>/dev/null)" ]; then
    mkdir -p "$B/fuzz-artifacts/earlier/$h"
    mv "$art"* "$B/fuzz-artifacts/earlier/$h/"
  fi
  mkdir -p "$corpus" "$seeds" "$art"
  local extra=()
  [ "${KEEP_GOING:-0}" = 1 ] && extra=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  # Allocations are unwound fully (Qt has no frame pointers), so that the one
  # suppressed leak of fuzz/lsan.supp is matched by Qt's function name.
  # shellcheck disable=SC2086
  TARVO_BATCH=1 QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:allocator_may_return_null=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SRC/fuzz/lsan.supp:print_suppressions=0} \
    "$B/fuzz/$h" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -dict="$SRC/fuzz/dict/$(dict_of "$h").dict" -artifact_prefix="$art" \
      -print_final_stats=1 "${extra[@]}" ${FUZZ_ARGS:-} "$corpus" "$seeds" \
      > "$B/fuzz-logs/$h.log" 2>&1
  local rc=$?
  local execs
  execs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$B/fuzz-logs/$h.log" | awk '{s+=$2} END {print s+0}')
  # Fork mode prints no final stats: its last status line "#N: ..." counts.
  [ "${KEEP_GOING:-0}" = 1 ] && execs=$(grep -ao '^#[0-9]*' "$B/fuzz-logs/$h.log" | tail -1 | tr -d '#')
  local found
  found=$(find "$art" -type f | wc -l)
  printf '%-22s exit %3d  executions %12s  findings %d\n' "$h" "$rc" "${execs:-?}" "$found"
}
export -f run_one dict_of
export B SRC SECONDS_EACH KEEP_GOING FUZZ_ARGS

echo "Running $# harnesses for ${SECONDS_EACH}s each, $JOBS at once (logs: $B/fuzz-logs/)"
printf '%s\n' "$@" | xargs -P "$JOBS" -I{} bash -c 'run_one {} || true' | tee "$B/fuzz-logs/summary.txt"
! grep -q 'findings [1-9]\|exit *[1-9]' "$B/fuzz-logs/summary.txt"
