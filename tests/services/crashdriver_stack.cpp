// Crashes on purpose; its own minimal fatal-signal handler prints the stack
// trace to standard error and ends the process with status 3.  The driver
// replaces the allocation functions: one called while the handler runs
// writes "crashdriver: heap used" (the walk must not need the heap).
//   crashdriver_stack segv      null-pointer write three calls deep
//   crashdriver_stack recurse   the same after a recursion 1500 calls deep
//   crashdriver_stack unprepared  like segv, without preparing the walker
//   crashdriver_stack heap      like segv, after wrecking the allocator's
//                               bookkeeping (the next allocation would abort)

#include "services/platform/stackwalker.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <unistd.h>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void __libc_free(void *p);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {
volatile bool g_inHandler = false;

void noteHeapUse()
{
    if (g_inHandler) {
        static const char text[] = "crashdriver: heap used\n";
        ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
        (void)ignored;
    }
}
} // namespace

extern "C" void *malloc(size_t size)
{
    noteHeapUse();
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    noteHeapUse();
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *p, size_t size)
{
    noteHeapUse();
    return __libc_realloc(p, size);
}

extern "C" void free(void *p)
{
    if (p)
        noteHeapUse();
    __libc_free(p);
}

extern "C" void *memalign(size_t alignment, size_t size)
{
    noteHeapUse();
    return __libc_memalign(alignment, size);
}

extern "C" void *aligned_alloc(size_t alignment, size_t size)
{
    noteHeapUse();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void **result, size_t alignment, size_t size)
{
    noteHeapUse();
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *result = p;
    return 0;
}

namespace crashdriver {

volatile int *volatile nowhere = nullptr;

extern "C" void writeText(const char *text)
{
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

void onFatalSignal(int)
{
    g_inHandler = true;
    writeText("crashdriver: fatal signal\n");
    printStackTrace();
    _exit(3);
}

__attribute__((noinline)) void faultingFunction(int value)
{
    *nowhere = value;
}

__attribute__((noinline)) void middleFunction(int value)
{
    faultingFunction(value + 1);
}

__attribute__((noinline)) void outerFunction(const char *mode)
{
    middleFunction(int(strlen(mode)));
}

__attribute__((noinline)) int recurse(int depth)
{
    if (depth == 0) {
        faultingFunction(depth);
        return 0;
    }
    return recurse(depth - 1) + 1;
}

// Overwrites the header of a fresh block and the top chunk behind it.
__attribute__((noinline)) void corruptHeap()
{
    char *block = static_cast<char *>(__libc_malloc(64));
    memset(block - 16, 0xa5, 16 + 64 + 32);
}

void installHandler(bool prepare)
{
    static char alternateStack[1 << 20];
    stack_t stack;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
    sigaction(SIGFPE, &action, nullptr);
    if (prepare)
        StackWalker::prepare();
}

} // namespace crashdriver

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "segv";
    crashdriver::installHandler(strcmp(mode, "unprepared") != 0);
    if (strcmp(mode, "recurse") == 0)
        return crashdriver::recurse(1500);
    if (strcmp(mode, "heap") == 0)
        crashdriver::corruptHeap();
    if (strcmp(mode, "heap-probe") == 0) {
        crashdriver::corruptHeap();
        free(malloc(100000)); // shows that the corruption is fatal to the allocator
    }
    crashdriver::outerFunction(mode);
    return 0;
}
