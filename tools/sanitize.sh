#!/usr/bin/env bash
# Opt-in sanitizer runs; not part of ./test.sh or CI.
#
#   tools/sanitize.sh asan [CTEST ARGS...]
#       The whole test suite built with AddressSanitizer and
#       UndefinedBehaviorSanitizer (GCC, folder build-asan).
#   tools/sanitize.sh tsan [CTEST ARGS...]
#       The tests of everything that runs on several threads built with
#       ThreadSanitizer (clang
#       with its OpenMP runtime libomp and the runtime's TSan tool libarcher,
#       folder build-tsan; GCC's libgomp is not instrumented and gives false
#       reports).  Without CTEST ARGS: the tests labelled by the names below.
#
# BUILD_DIR overrides the folder.  Installs what is missing with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?usage: tools/sanitize.sh asan|tsan [ctest args]}
shift
source ./tools/ensure-packages.sh
JOBS=${JOBS:-$(nproc)}

# The parallel readers and their stress tests; the value-range task of the
# Configure Draw dialog; the spectrograms rendered on the plot library's
# worker tasks; calls handed to another thread and back (TarvoMsg); the
# worker that frees given-up models.
TSAN_TESTS='tst_parallellines|tst_readerstress|tst_tarvoreader|tst_tarvoreaderjsn|tst_badfiles|tst_valueranges|tst_spectrogramthreads|tst_tarvoplot2d|tst_tarvomsg|tst_modeldisposal'

case "$mode" in
asan)
  B=${BUILD_DIR:-build-asan}
  cmake -S . -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_SANITIZE=ON >/dev/null
  cmake --build "$B" -j "$JOBS"
  cd "$B"
  # The crash-handler tests end processes on purpose through their own signal
  # handlers; ASan must leave SIGSEGV/SIGFPE to them.  Qt is built without
  # frame pointers: the slow unwinder gives leak reports whole stacks, which
  # the suppressions need.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:handle_segv=0:handle_sigfpe=0:handle_abort=0:allow_user_segv_handler=1:strict_string_checks=1:detect_stack_use_after_return=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/../tools/lsan.supp:print_suppressions=0} \
    ctest --output-on-failure -j "$JOBS" "$@"
  ;;
tsan)
  tarvo_install_missing clang libomp-dev libclang-rt-dev
  B=${BUILD_DIR:-build-tsan}
  CC=clang CXX=clang++ cmake -S . -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_TSAN=ON >/dev/null
  targets=$(echo "$TSAN_TESTS" | tr '|' '\n' | while read -r t; do
    ls tests/*/"$t.cpp" >/dev/null 2>&1 && echo "$t"; done)
  # shellcheck disable=SC2086
  cmake --build "$B" -j "$JOBS" --target $targets
  archer=$(clang -print-resource-dir)/../../libarcher.so
  [ -f "$archer" ] || archer=$(find /usr/lib/llvm-* -name libarcher.so 2>/dev/null | head -1)
  cd "$B"
  [ $# -eq 0 ] && set -- -R "^($TSAN_TESTS)\$"
  OMP_TOOL_LIBRARIES=$archer \
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/../tools/tsan.supp} \
    ctest --output-on-failure -j "$JOBS" "$@"
  ;;
*)
  echo "usage: tools/sanitize.sh asan|tsan [ctest args]" >&2
  exit 2
  ;;
esac
