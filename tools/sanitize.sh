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
  # The options every test runs with, each for its reason.  ASAN_OPTIONS,
  # UBSAN_OPTIONS and LSAN_OPTIONS of the caller are appended (a later option
  # wins), so one option can be changed without dropping the others.
  asan_options=(
    # Leaks are reported at each test's exit and fail it.
    detect_leaks=1
    # Qt is built without frame pointers: the fast unwinder stops at the
    # first Qt frame, so a leak's stack would end inside QtCore or QtGui
    # (QObject::QObject, QScreen::QScreen) and show neither the code that
    # made the object nor the library the suppressions name.  The slow
    # unwinder gives whole stacks.
    fast_unwind_on_malloc=0
    # The crash-handler tests end processes on purpose through their own
    # signal handlers; ASan must leave SIGSEGV, SIGFPE and SIGABRT to them.
    handle_segv=0
    handle_sigfpe=0
    handle_abort=0
    allow_user_segv_handler=1
    # The start-up, settings and crash-trace code hand C strings to the C
    # library (strlen, strcmp on arguments, environment and symbol names): a
    # string without its terminator is reported even where the read happens
    # to stay inside mapped memory.
    strict_string_checks=1
    # A queued call or a task that still reads a local of a function that
    # has returned (a reference captured by a lambda) is reported.
    detect_stack_use_after_return=1
    # GCC's sanitizer runtime up to GCC 13 intercepts __tls_get_addr to learn
    # the thread-local blocks of libraries loaded at run time (Qt's plugins
    # and what they load); with this glibc it records some of them with a
    # range that is not mapped, and LeakSanitizer's scan at exit then faults
    # in its tracer ("Tracer caught signal 11", the test fails after all its
    # functions passed).  Without the interception the scan no longer takes
    # those blocks from the runtime's own list; the memory the dynamic linker
    # allocated for them is still kept live as the linker's.  This can at
    # worst add a report, it hides none.
    intercept_tls_get_addr=0
  )
  lsan_options=(
    # The leaks of Qt and system libraries, each with its reason.
    suppressions=$(pwd)/../tools/lsan.supp
    # The output of a passing test stays short.
    print_suppressions=0
  )
  ASAN_OPTIONS=$(IFS=:; echo "${asan_options[*]}")${ASAN_OPTIONS:+:$ASAN_OPTIONS} \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS} \
  LSAN_OPTIONS=$(IFS=:; echo "${lsan_options[*]}")${LSAN_OPTIONS:+:$LSAN_OPTIONS} \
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
