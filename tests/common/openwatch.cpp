// A watch on every file the process opens, whoever opens it: the program's
// own code, Qt, an image or SVG plugin, the C library's stdio.  The functions
// below take the place of open, open64, openat, openat64, their fortified
// forms and fopen, fopen64 for the whole process (the executable exports
// them, so the dynamic linker binds every library's call to them first) and
// pass each call on to the C library's own function.
//
// When the environment variable TARVO_WATCH_ROOTS names folders (separated
// by ':'), an open of a path inside one of them that could block is told on
// standard error ("CAUGHT-OPEN: <function> flags=0x<flags> <path>", then
// the call stack) and the process ends at once with exit code 97, before the
// open is made.  An open could block when the name may stand for a pipe
// without writer or a device: any open without O_NONBLOCK, for reading or
// for writing.  Not watched are:
//  - opens with O_NONBLOCK: the program's door opens files that way and
//    examines the descriptor before it reads;
//  - O_CREAT together with O_EXCL: the file is made new by this very call
//    (QSaveFile's and QLockFile's temporary files), so it cannot be a pipe
//    or a device; an existing name makes the call fail at once;
//  - O_DIRECTORY and O_PATH: a directory listing or a handle that reads
//    nothing; a pipe given there fails at once.
// Paths are made absolute before they are compared: a relative one against
// the working directory, one given to openat against the folder of its
// descriptor (/proc/self/fd/N), and "." and ".." are resolved by their text.
// The roots are taken as given and with symbolic links resolved.
//
// Inside the functions nothing allocates and no Qt is used: they run on any
// thread, in the middle of any library, before main; each thread has its own
// buffers.

#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int kCaughtExit = 97;
constexpr int kMaxRoots = 16;
constexpr size_t kPathMax = PATH_MAX * 2;

char g_roots[kMaxRoots][PATH_MAX];
size_t g_rootLengths[kMaxRoots];
int g_rootCount = 0;

using OpenFn = int (*)(const char *, int, ...);
using OpenAtFn = int (*)(int, const char *, int, ...);
using Open2Fn = int (*)(const char *, int);
using OpenAt2Fn = int (*)(int, const char *, int);
using FopenFn = FILE *(*)(const char *, const char *);

OpenFn g_open = nullptr;
OpenFn g_open64 = nullptr;
OpenAtFn g_openat = nullptr;
OpenAtFn g_openat64 = nullptr;
Open2Fn g_open2 = nullptr;
Open2Fn g_open64_2 = nullptr;
OpenAt2Fn g_openat2 = nullptr;
OpenAt2Fn g_openat64_2 = nullptr;
FopenFn g_fopen = nullptr;
FopenFn g_fopen64 = nullptr;

template <typename Fn>
Fn next(Fn &cached, const char *name)
{
    Fn fn = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
    if (!fn) {
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        __atomic_store_n(&cached, fn, __ATOMIC_RELEASE);
    }
    return fn;
}

// Resolves "//", "." and ".." of the absolute path in `path`, in place.
void normalize(char *path)
{
    char *out = path; // path[0] is '/'
    const char *in = path;
    while (*in) {
        while (*in == '/')
            ++in;
        const char *end = in;
        while (*end && *end != '/')
            ++end;
        const size_t n = size_t(end - in);
        if (n == 0)
            break;
        if (n == 1 && in[0] == '.') {
            // nothing
        } else if (n == 2 && in[0] == '.' && in[1] == '.') {
            // Back to the '/' before the last name kept (none at the top).
            while (out > path && *--out != '/') {
            }
        } else {
            *out++ = '/';
            memmove(out, in, n);
            out += n;
        }
        in = end;
    }
    if (out == path)
        *out++ = '/';
    *out = '\0';
}

// The absolute form of `path` as the kernel resolves it against `dirfd`, in
// `buffer`; false when it cannot be known.
bool absolutePath(int dirfd, const char *path, char *buffer)
{
    if (!path)
        return false;
    size_t at = 0;
    if (path[0] != '/') {
        if (dirfd == AT_FDCWD) {
            if (!getcwd(buffer, kPathMax))
                return false;
            at = strlen(buffer);
        } else {
            char link[64] = "/proc/self/fd/";
            size_t l = strlen(link);
            char digits[16];
            int d = 0;
            unsigned v = unsigned(dirfd);
            do {
                digits[d++] = char('0' + v % 10);
                v /= 10;
            } while (v && d < 15);
            while (d)
                link[l++] = digits[--d];
            link[l] = '\0';
            const ssize_t n = readlink(link, buffer, kPathMax - 1);
            if (n <= 0 || buffer[0] != '/')
                return false;
            at = size_t(n);
        }
        buffer[at++] = '/';
    }
    const size_t len = strlen(path);
    if (at + len + 1 > kPathMax)
        return false;
    memcpy(buffer + at, path, len + 1);
    normalize(buffer);
    return true;
}

bool insideRoots(const char *path)
{
    for (int i = 0; i < g_rootCount; ++i) {
        const size_t n = g_rootLengths[i];
        if (strncmp(path, g_roots[i], n) == 0 && (path[n] == '/' || path[n] == '\0'))
            return true;
    }
    return false;
}

bool mayBlock(int flags)
{
    if (flags & O_NONBLOCK)
        return false;
    if ((flags & O_CREAT) && (flags & O_EXCL))
        return false;
    if (flags & (O_DIRECTORY | O_PATH))
        return false;
    return true;
}

void put(const char *text)
{
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

// Tells and ends the process when the open may block inside the roots.
void watch(const char *function, int dirfd, const char *path, int flags)
{
    if (g_rootCount == 0 || !mayBlock(flags))
        return;
    static thread_local char absolute[kPathMax];
    if (!absolutePath(dirfd, path, absolute) || !insideRoots(absolute))
        return;
    char hex[16];
    int h = 0;
    unsigned v = unsigned(flags);
    char digits[16];
    do {
        digits[h++] = "0123456789abcdef"[v % 16];
        v /= 16;
    } while (v && h < 15);
    int k = 0;
    while (h)
        hex[k++] = digits[--h];
    hex[k] = '\0';
    put("\nCAUGHT-OPEN: ");
    put(function);
    put(" flags=0x");
    put(hex);
    put(" ");
    put(absolute);
    put("\n");
    void *frames[48];
    const int n = backtrace(frames, 48);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    put("CAUGHT-END\n");
    _exit(kCaughtExit);
}

int fopenFlags(const char *mode)
{
    if (!mode)
        return 0;
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        return 0;
    }
    for (const char *m = mode + 1; *m && *m != ','; ++m) {
        if (*m == '+')
            flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
        else if (*m == 'x')
            flags |= O_EXCL;
        else if (*m == 'e')
            flags |= O_CLOEXEC;
    }
    return flags;
}

bool needsMode(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

void addRoot(const char *root, size_t n)
{
    if (g_rootCount >= kMaxRoots || n == 0 || n >= PATH_MAX)
        return;
    char given[PATH_MAX];
    memcpy(given, root, n);
    given[n] = '\0';
    if (given[0] != '/')
        return;
    normalize(given);
    strcpy(g_roots[g_rootCount], given);
    g_rootLengths[g_rootCount] = strlen(given);
    ++g_rootCount;
    char resolved[PATH_MAX];
    if (g_rootCount < kMaxRoots && realpath(given, resolved) && strcmp(resolved, given) != 0) {
        strcpy(g_roots[g_rootCount], resolved);
        g_rootLengths[g_rootCount] = strlen(resolved);
        ++g_rootCount;
    }
}

// Before main: the roots from the environment, and the first call stack
// taken, so that the stack of a caught open loads nothing.
__attribute__((constructor)) void startWatch()
{
    const char *roots = getenv("TARVO_WATCH_ROOTS");
    if (!roots)
        return;
    for (const char *p = roots; *p;) {
        const char *end = strchr(p, ':');
        const size_t n = end ? size_t(end - p) : strlen(p);
        addRoot(p, n);
        p += n;
        if (*p == ':')
            ++p;
    }
    void *frames[4];
    backtrace(frames, 4);
}

} // namespace

extern "C" {

int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);

__attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (needsMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    watch("open", AT_FDCWD, path, flags);
    return next(g_open, "open")(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (needsMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    watch("open64", AT_FDCWD, path, flags);
    return next(g_open64, "open64")(path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (needsMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    watch("openat", dirfd, path, flags);
    return next(g_openat, "openat")(dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (needsMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    watch("openat64", dirfd, path, flags);
    return next(g_openat64, "openat64")(dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int __open_2(const char *path, int flags)
{
    watch("__open_2", AT_FDCWD, path, flags);
    return next(g_open2, "__open_2")(path, flags);
}

__attribute__((visibility("default"))) int __open64_2(const char *path, int flags)
{
    watch("__open64_2", AT_FDCWD, path, flags);
    return next(g_open64_2, "__open64_2")(path, flags);
}

__attribute__((visibility("default"))) int __openat_2(int dirfd, const char *path, int flags)
{
    watch("__openat_2", dirfd, path, flags);
    return next(g_openat2, "__openat_2")(dirfd, path, flags);
}

__attribute__((visibility("default"))) int __openat64_2(int dirfd, const char *path, int flags)
{
    watch("__openat64_2", dirfd, path, flags);
    return next(g_openat64_2, "__openat64_2")(dirfd, path, flags);
}

__attribute__((visibility("default"))) FILE *fopen(const char *path, const char *mode)
{
    watch("fopen", AT_FDCWD, path, fopenFlags(mode));
    return next(g_fopen, "fopen")(path, mode);
}

__attribute__((visibility("default"))) FILE *fopen64(const char *path, const char *mode)
{
    watch("fopen64", AT_FDCWD, path, fopenFlags(mode));
    return next(g_fopen64, "fopen64")(path, mode);
}

} // extern "C"
