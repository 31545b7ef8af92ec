/*
 * Implements the platform table for Linux: stack capture, module lists, symbol lookup, memory
 * reading and system facts, all reached through the function tables that LinuxPlatform::api()
 * hands out. prepare() belongs in ordinary context; it fills g_prepared, and later queries answer
 * from there or fall back to a direct system call. A walk begins with captureContext(), which
 * stores the whole stack in g_frames, and stackWalk64() then deals those addresses out one by one.
 * symInitialize() empties the module table, symLoadModule64() fills it and the module queries
 * search it, while function names and lines come from libbacktrace or dladdr without it. The
 * static buffers are shared without locks, so calls that use them must not overlap.
 */
#include "linuxplatform.h"

#include <cstdlib>
#include <cstring>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <unwind.h>

#ifdef TARVO_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif
#ifdef TARVO_HAVE_LIBIBERTY
// glibc declares basename() already.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>
#endif

// Everything below may run inside a fatal-signal handler: it works on static
// storage, uses system calls that are safe there (open, pread, read, readlink,
// uname, getcwd, process_vm_readv, write) and the unwinder, and allocates
// nothing, except where a comment says otherwise.  One walk at a time.

namespace {

// ---- small text helpers -------------------------------------------------------------------

// Copies only when the whole text fits.
bool copyWhole(char *dst, size_t size, const char *src)
{
    // The terminator needs room too: with size 4, "abc" is copied and "abcd" is refused. On
    // refusal dst is left untouched, unlike copyCString(), which truncates.
    if (!src || !dst || strlen(src) >= size)
        return false;
    memcpy(dst, src, strlen(src) + 1);
    return true;
}

// The result points into path, so it lives only as long as path does. "/usr/lib/libm.so" gives
// "libm.so"; a text without a slash comes back whole.
const char *baseName(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// ---- facts collected at start-up ----------------------------------------------------------

const char *const kPreparedVariables[] = {"_NT_SYMBOL_PATH", "_NT_ALTERNATE_SYMBOL_PATH", "SYSTEMROOT",
                                          "SYSTEMDRIVE"};
// Must equal the number of names above, because varSet and varValue are indexed in parallel with
// kPreparedVariables.
constexpr int kPreparedVariableCount = 4;

// Snapshot written by prepare(). Static storage starts zeroed, so before prepare() each flag reads
// false and the queries take their live path.
struct Prepared
{
    // Set as the last step of prepare(); environmentVariable() trusts varSet only once this is
    // true.
    bool done;
    bool hasUser, hasExe, hasCwd, hasUts;
    char userName[1024];
    char exePath[1024];
    char cwd[1024];
    struct utsname uts;
    // False when the variable was unset and also when its value did not fit in varValue.
    bool varSet[kPreparedVariableCount];
    char varValue[kPreparedVariableCount][1024];
};
Prepared g_prepared;

bool readExecutablePath(char *buffer, size_t size)
{
    // readlink adds no terminator and cuts silently. A result that fills the size - 1 bytes
    // offered may have been cut and is refused, so a 1024-byte buffer accepts at most 1022
    // characters. The size must be at least 1, or the subtraction wraps.
    ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0 || size_t(n) >= size - 1)
        return false;
    buffer[n] = 0;
    return true;
}

#ifdef TARVO_HAVE_LIBBACKTRACE
// Created once and kept for the life of the process; libbacktrace offers no call to free a state.
backtrace_state *g_backtrace = nullptr;

// Errors are dropped on purpose: the result structures keep their initial nulls, and the callers
// test those.
void backtraceError(void *, const char *, int)
{
}

// libbacktrace allocates with mmap, so creating its state late is still
// possible in a handler; prepare() does it early anyway.
backtrace_state *backtraceState()
{
    if (!g_backtrace) {
        // Static because libbacktrace requires the file name to stay valid as long as the state
        // does; g_prepared.exePath meets the same rule.
        static char exe[1024];
        const char *file = nullptr;
        if (g_prepared.hasExe)
            file = g_prepared.exePath;
        else if (readExecutablePath(exe, sizeof exe))
            file = exe;
        // A null file name lets the library look for the executable itself. The 1 asks for a state
        // that threads may share. If creation fails, the pointer stays null and the next call
        // tries again.
        g_backtrace = backtrace_create_state(file, 1, backtraceError, nullptr);
    }
    return g_backtrace;
}
#endif

#ifndef TARVO_HAVE_LIBIBERTY
// __cxa_demangle writes into this buffer when the result fits and replaces
// it (freeing the old one) when not; it allocates internally either way.
char *g_demangleBuffer = nullptr;
// Allocated size of g_demangleBuffer, not the length of the text in it. The two must change
// together, since __cxa_demangle relies on the size to decide whether to reallocate.
size_t g_demangleLength = 0;
#endif

// ---- frame capture --------------------------------------------------------------------------

uint64_t g_frames[LinuxPlatform::MaxFrames];

// Carried through _Unwind_Backtrace to collectFrame(), which fills g_frames up to count.
struct CaptureState
{
    uint32_t count;
    // Innermost frames still to be dropped before storing begins.
    uint32_t skip;
};

// Called by the unwinder once per frame, innermost first. Returning _URC_NO_REASON asks for the
// next frame; the other code ends the walk, either at a zero address or when g_frames is full, and
// the frames stored so far stay valid.
_Unwind_Reason_Code collectFrame(struct _Unwind_Context *context, void *arg)
{
    CaptureState *state = static_cast<CaptureState *>(arg);
    int beforeInstruction = 0;
    uintptr_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (ip == 0)
        return _URC_END_OF_STACK;
    if (state->skip > 0) {
        --state->skip;
        return _URC_NO_REASON;
    }
    if (state->count >= LinuxPlatform::MaxFrames)
        return _URC_END_OF_STACK;
    // A return address points behind the call; the call itself is what the
    // frame's symbol and line are about.  The frame a signal interrupted
    // carries the exact address.
    g_frames[state->count++] = beforeInstruction ? ip : ip - 1;
    return _URC_NO_REASON;
}

// Must stay out of line: the skip count of 1 assumes that this function has a frame of its own.
// Inlined, the walk would drop the caller's frame instead.
__attribute__((noinline)) bool captureContext(ThreadContext *context)
{
    CaptureState state{0, 1}; // not this function itself
    _Unwind_Backtrace(collectFrame, &state);
    // The context borrows g_frames rather than copying it, so the next capture overwrites the
    // frames of every earlier context.
    context->frames = g_frames;
    context->count = state.count;
    context->next = 0;
    context->ip = state.count ? g_frames[0] : 0;
    // Frame address of this function itself, not of the frame recorded in ip.
    context->sp = uint64_t(uintptr_t(__builtin_frame_address(0)));
    return state.count > 0;
}

// Steps through the captured frames and performs no unwinding of its own; the process, thread and
// callback arguments are ignored. Each call advances context->next, so the context must come from
// captureContext() and can be walked only once.
bool stackWalk64(pid_t, pid_t, StackFrame *frame, ThreadContext *context, ReadMemoryRoutine,
                 FunctionTableAccessRoutine, GetModuleBaseRoutine)
{
    if (!frame || !context || !context->frames || context->next >= context->count) {
        // Running out of frames is the normal end of a walk, so the last error is set to success
        // and not to a failure code.
        setPlatformLastError(ErrorSuccess);
        return false;
    }
    const uint32_t i = context->next++;
    frame->addrPC = context->frames[i];
    // The return address is simply the next captured entry, and 0 for the outermost frame. With
    // three frames, the third call gives frames[2] and 0.
    frame->addrReturn = i + 1 < context->count ? context->frames[i + 1] : 0;
    return true;
}

// ---- symbol handling state -----------------------------------------------------------------

char g_searchPath[4096];
uint32_t g_symOptions = 0;

struct ModuleRecord
{
    uint64_t base;
    uint64_t size;
    uint32_t symType;
    // Start of the module's terminated path within g_pathPool.
    uint32_t pathOffset;
};
constexpr int kMaxModules = 2048;
ModuleRecord g_modules[kMaxModules];
int g_moduleCount = 0;
// Paths lie here back to back, each with its terminator. Single entries are not released;
// symInitialize() and symCleanup() empty the whole pool by resetting g_pathPoolUsed.
char g_pathPool[512 * 1024];
size_t g_pathPoolUsed = 0;

// Linear search in load order; where ranges overlap, the record loaded first wins. Subtracting the
// base instead of adding the size avoids overflow near the top of the address space. Base 0x1000
// with size 0x200 covers 0x11ff but not 0x1200, and a size of 0 covers nothing.
const ModuleRecord *findModule(uint64_t address)
{
    for (int i = 0; i < g_moduleCount; ++i)
        if (address >= g_modules[i].base && address - g_modules[i].base < g_modules[i].size)
            return &g_modules[i];
    return nullptr;
}

// Section headers and their names, read with pread into reserved buffers.
alignas(8) unsigned char g_sectionHeaders[64 * 1024];
char g_sectionNames[64 * 1024];

bool preadAll(int fd, void *buffer, size_t size, off_t offset)
{
    // pread may deliver less than asked, so the loop goes on from where it stopped. End of file
    // counts as failure, which rejects an image shorter than its headers claim.
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, static_cast<char *>(buffer) + done, size - done, offset + off_t(done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// What kind of symbols the image file carries: DWARF debug information, a
// full symbol table or only the dynamic symbols.  A loaded module that is no
// file (the vDSO) is virtual.
uint32_t imageSymType(const char *path)
{
    if (!path || !*path)
        return SymNone;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    // A name without a leading slash that cannot be opened, such as "linux-vdso.so.1", is taken
    // for a module without a file. An absolute path that fails to open just has no symbols to
    // report.
    if (fd < 0)
        return (path[0] != '/') ? SymVirtual : SymNone;
    uint32_t type = SymNone;
    ElfW(Ehdr) header;
    // Each test guards the next read. The class must match this process because the ElfW types
    // have its word size, and the table must fit the reserved buffer: with 64-byte headers that is
    // 1024 sections. An image that fails a test is reported as SymNone.
    if (preadAll(fd, &header, sizeof header, 0) && memcmp(header.e_ident, ELFMAG, SELFMAG) == 0
        && header.e_ident[EI_CLASS] == (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32)
        && header.e_shentsize == sizeof(ElfW(Shdr)) && header.e_shnum > 0
        && size_t(header.e_shnum) * sizeof(ElfW(Shdr)) <= sizeof g_sectionHeaders
        && header.e_shstrndx < header.e_shnum
        && preadAll(fd, g_sectionHeaders, size_t(header.e_shnum) * sizeof(ElfW(Shdr)), off_t(header.e_shoff))) {
        const ElfW(Shdr) *sections = reinterpret_cast<const ElfW(Shdr) *>(g_sectionHeaders);
        const ElfW(Shdr) &names = sections[header.e_shstrndx];
        if (names.sh_size > 0 && names.sh_size <= sizeof g_sectionNames
            && preadAll(fd, g_sectionNames, names.sh_size, off_t(names.sh_offset))) {
            // Forces an end on the last name, so that strcmp cannot run past the table even if the
            // file leaves it unterminated.
            g_sectionNames[names.sh_size - 1] = 0;
            bool debug = false, symtab = false, dynsym = false;
            for (int i = 0; i < header.e_shnum; ++i) {
                // An offset beyond the name table would point outside the bytes just read.
                if (sections[i].sh_name >= names.sh_size)
                    continue;
                const char *name = g_sectionNames + sections[i].sh_name;
                if (strcmp(name, ".debug_info") == 0 || strcmp(name, ".zdebug_info") == 0)
                    debug = true;
                else if (strcmp(name, ".symtab") == 0)
                    symtab = true;
                else if (strcmp(name, ".dynsym") == 0)
                    dynsym = true;
            }
            // The richest source wins: an image with .debug_info and .symtab gives SymPdb, a
            // stripped library with only .dynsym gives SymExport.
            type = debug ? SymPdb : symtab ? SymSym : dynsym ? SymExport : SymNone;
        }
    }
    close(fd);
    return type;
}

// ---- the debug-help entry points -----------------------------------------------------------

bool symInitialize(pid_t, const char *searchPath, bool)
{
    // A null search path becomes an empty one. Resetting the two counters forgets the modules of
    // an earlier session; the old bytes stay but are no longer reachable.
    copyCString(g_searchPath, sizeof g_searchPath, searchPath);
    g_moduleCount = 0;
    g_pathPoolUsed = 0;
    return true;
}

bool symCleanup(pid_t)
{
    g_searchPath[0] = 0;
    g_moduleCount = 0;
    g_pathPoolUsed = 0;
    return true;
}

uint32_t symGetOptions()
{
    return g_symOptions;
}

uint32_t symSetOptions(uint32_t options)
{
    g_symOptions = options;
    return g_symOptions;
}

bool symGetSearchPath(pid_t, char *buffer, uint32_t size)
{
    if (!buffer || size == 0) {
        setPlatformLastError(ErrorInvalidParameter);
        return false;
    }
    // A path longer than the caller's buffer is cut, and the call still succeeds.
    copyCString(buffer, size, g_searchPath);
    return true;
}

// Returns the base on success and 0 on failure, which is why a base of 0 is refused. Loading the
// same range twice adds a second record, and findModule() keeps answering with the earlier one.
uint64_t symLoadModule64(pid_t, const char *imageName, const char *, uint64_t base, uint32_t size)
{
    if (!imageName || base == 0) {
        setPlatformLastError(ErrorInvalidParameter);
        return 0;
    }
    const size_t length = strlen(imageName) + 1;
    // Both limits are tested before anything is stored, so a refused module leaves the table and
    // the pool unchanged. length includes the terminator.
    if (g_moduleCount >= kMaxModules || g_pathPoolUsed + length > sizeof g_pathPool) {
        setPlatformLastError(ErrorNotEnoughMemory);
        return 0;
    }
    ModuleRecord &record = g_modules[g_moduleCount++];
    record.base = base;
    record.size = size;
    // Opens and reads the image file, overwriting the shared section buffers.
    record.symType = imageSymType(imageName);
    record.pathOffset = uint32_t(g_pathPoolUsed);
    memcpy(g_pathPool + g_pathPoolUsed, imageName, length);
    g_pathPoolUsed += length;
    return base;
}

bool symGetModuleInfo64(pid_t, uint64_t address, SymModuleInfo *info)
{
    // The caller must set sizeOfStruct first; it tells which of the two layouts the memory behind
    // info has.
    if (!info || (info->sizeOfStruct != SymModuleInfoLargeSize && info->sizeOfStruct != SymModuleInfoSmallSize)) {
        setPlatformLastError(ErrorInvalidParameter);
        return false;
    }
    const ModuleRecord *record = findModule(address);
    if (!record) {
        setPlatformLastError(ErrorModNotFound);
        return false;
    }
    const char *path = g_pathPool + record->pathOffset;
    info->baseOfImage = record->base;
    // Loses nothing, since symLoadModule64() received the size as 32 bits.
    info->imageSize = uint32_t(record->size);
    info->symType = record->symType;
    copyCString(info->moduleName, sizeof info->moduleName, baseName(path));
    copyCString(info->imageName, sizeof info->imageName, path);
    copyCString(info->loadedImageName, sizeof info->loadedImageName, path);
    // loadedPdbName is touched only when the caller announced the large layout.
    if (info->sizeOfStruct == SymModuleInfoLargeSize)
        info->loadedPdbName[0] = 0; // debug information is read from the image itself
    return true;
}

uint64_t symGetModuleBase64(pid_t, uint64_t address)
{
    // An address outside the loaded modules gives 0, without setting the last error.
    const ModuleRecord *record = findModule(address);
    return record ? record->base : 0;
}

void *symFunctionTableAccess64(pid_t, uint64_t)
{
    return nullptr; // the unwinder reads the unwind tables itself
}

#ifdef TARVO_HAVE_LIBBACKTRACE
struct SymbolResult
{
    const char *name;
    uintptr_t value;
    uintptr_t size;
};

// libbacktrace passes a null symname when it finds no symbol, so a call to this function alone
// does not mean success; the caller checks the name.
void symbolFound(void *data, uintptr_t, const char *symname, uintptr_t symval, uintptr_t symsize)
{
    SymbolResult *result = static_cast<SymbolResult *>(data);
    result->name = symname;
    result->value = symval;
    result->size = symsize;
}

struct LineResult
{
    const char *file;
    int line;
};

int lineFound(void *data, uintptr_t, const char *filename, int lineno, const char *)
{
    LineResult *result = static_cast<LineResult *>(data);
    // Returning 0 lets backtrace_pcinfo go on to the next report; the 1 below stops it at the
    // first one that has a file name.
    if (!filename)
        return 0;
    // The first report is the innermost inlined location: the line of the address.
    result->file = filename;
    result->line = lineno;
    return 1;
}

// Reported innermost inlined function first; the last one is the function
// that holds the code.
int outermostFunction(void *data, uintptr_t, const char *, int, const char *function)
{
    if (function)
        *static_cast<const char **>(data) = function;
    return 0;
}

bool symGetLineFromAddr64(pid_t, uint64_t address, uint32_t *displacement, SymLine *line)
{
    // Starts out empty so that a failed lookup, a missing state and an image without line
    // information all end in the same test of result.file.
    LineResult result{nullptr, 0};
    if (backtrace_state *state = backtraceState())
        backtrace_pcinfo(state, uintptr_t(address), lineFound, backtraceError, &result);
    if (!result.file || !line) {
        setPlatformLastError(ErrorInvalidAddress);
        return false;
    }
    // The queried address itself is reported, not the start of the line's code, and so the
    // displacement is always 0.
    line->address = address;
    line->lineNumber = uint32_t(result.line);
    copyCString(line->fileName, sizeof line->fileName, result.file);
    if (displacement)
        *displacement = 0;
    return true;
}
#endif

bool symGetSymFromAddr64(pid_t, uint64_t address, uint64_t *displacement, SymSymbol *symbol)
{
    if (!symbol) {
        setPlatformLastError(ErrorInvalidParameter);
        return false;
    }
    // The caller's limit counts the terminator. A limit of 0, or one not below the array size,
    // means the whole array.
    const uint32_t room = symbol->maxNameLength && symbol->maxNameLength < sizeof symbol->name
                              ? symbol->maxNameLength
                              : uint32_t(sizeof symbol->name);
    const char *name = nullptr;
    uint64_t start = 0, size = 0;
#ifdef TARVO_HAVE_LIBBACKTRACE
    // The full symbol table where the image has one, else its dynamic
    // symbols; for a local function missing from both, the function of the
    // debug information.
    SymbolResult result{nullptr, 0, 0};
    const char *function = nullptr;
    if (backtrace_state *state = backtraceState()) {
        backtrace_syminfo(state, uintptr_t(address), symbolFound, backtraceError, &result);
        // Debug information is consulted only when the symbol table gave no name.
        if (!result.name || !*result.name)
            backtrace_pcinfo(state, uintptr_t(address), outermostFunction, backtraceError, &function);
    }
    if (result.name && *result.name) {
        name = result.name;
        start = result.value;
        size = result.size;
    } else if (function && *function) {
        name = function;
        // The function's start is not known on this path, so the address stands in for it:
        // displacement becomes 0 and size stays 0.
        start = address;
    }
#endif
    Dl_info info;
    // Last resort, and the only source in a build without libbacktrace. dladdr knows just the
    // dynamic symbols of loaded objects and gives no size, so size stays 0.
    if (!name && dladdr(reinterpret_cast<void *>(uintptr_t(address)), &info) && info.dli_sname) {
        name = info.dli_sname;
        start = uint64_t(uintptr_t(info.dli_saddr));
    }
    if (!name) {
        setPlatformLastError(ErrorInvalidAddress);
        return false;
    }
    // A local alias the compiler made for calls within the module names the
    // same function: drop its suffix.
    static const char kAlias[] = ".localalias";
    size_t length = copyCString(symbol->name, room, name);
    const size_t aliasLength = sizeof kAlias - 1;
    // "_Z3runv.localalias" becomes "_Z3runv". The length test keeps the index from going negative
    // and leaves a name that is nothing but the suffix alone.
    if (length > aliasLength && strcmp(symbol->name + length - aliasLength, kAlias) == 0)
        symbol->name[length - aliasLength] = 0;
    symbol->address = start;
    symbol->size = uint32_t(size);
    // With a start of 0x4010 and an address of 0x4025 the displacement is 0x15.
    if (displacement)
        *displacement = address - start;
    return true;
}

#ifdef TARVO_HAVE_LIBIBERTY
// Target of appendDemangled(): length counts the characters written so far, without the
// terminator.
struct DemangleSink
{
    char *out;
    uint32_t size;
    uint32_t length;
};

// The demangler delivers its text in pieces, so each call appends and terminates again. Text
// beyond size - 1 characters is dropped. A size of at least 1 is required, which
// unDecorateSymbolName() checks.
void appendDemangled(const char *text, size_t length, void *data)
{
    DemangleSink *sink = static_cast<DemangleSink *>(data);
    for (size_t i = 0; i < length && sink->length + 1 < sink->size; ++i)
        sink->out[sink->length++] = text[i];
    sink->out[sink->length] = 0;
}
#else
// Cuts the parameter list (and what follows it) from a demangled signature.
void stripParameters(char *signature)
{
    // Starting from the last ')' and counting depth finds the matching '(' even with nested
    // parentheses. In "run(int (*)(char)) const" the depth goes 1, 2, 1, 2, 1, 0 and reaches 0 at
    // the first '(', leaving "run".
    char *close = strrchr(signature, ')');
    if (!close)
        return;
    int depth = 0;
    for (char *p = close; p >= signature; --p) {
        if (*p == ')')
            ++depth;
        else if (*p == '(' && --depth == 0) {
            // A match at the very start is no parameter list: "(anonymous namespace)::value" has
            // to stay whole.
            if (p != signature)
                *p = 0;
            return;
        }
    }
}
#endif

// Returns the length written without the terminator, or 0 for bad arguments. A name that is too
// long for out is cut.
uint32_t unDecorateSymbolName(const char *name, char *out, uint32_t outSize, uint32_t flags)
{
    if (!name || !out || outSize == 0) {
        setPlatformLastError(ErrorInvalidParameter);
        return 0;
    }
    if (name[0] == '_' && name[1] == 'Z') {
#ifdef TARVO_HAVE_LIBIBERTY
        // The callback form of the demangler works on the stack only.
        DemangleSink sink{out, outSize, 0};
        // Leaves a valid empty string if the demangler writes nothing. If it fails after partial
        // output, the plain copy at the end overwrites that output.
        out[0] = 0;
        const int options = (flags & UndNameNameOnly) ? DMGL_NO_OPTS : (DMGL_PARAMS | DMGL_ANSI);
        if (cplus_demangle_v3_callback(name, options, appendDemangled, &sink) && sink.length > 0)
            return sink.length;
#else
        int status = 0;
        // A copy is passed so that g_demangleLength changes only on success, together with the
        // buffer.
        size_t length = g_demangleLength;
        char *result = abi::__cxa_demangle(name, g_demangleBuffer, &length, &status);
        if (result && status == 0) {
            // The demangler may have freed the old buffer and returned a new one, so the result
            // must be stored before the next use.
            g_demangleBuffer = result;
            g_demangleLength = length;
            if (flags & UndNameNameOnly)
                stripParameters(result);
            return uint32_t(copyCString(out, outSize, result));
        }
#endif
    }
    // Not mangled, or not understood: the name as it is.
    return uint32_t(copyCString(out, outSize, name));
}

// ---- module lists --------------------------------------------------------------------------

struct PhdrWalk
{
    ModuleVisitor visit;
    void *data;
    int count;
    // True until the first object has been visited; only that one may be nameless and still count
    // as the program.
    bool first;
};

char g_exeScratch[1024];

int visitLoadedObject(struct dl_phdr_info *info, size_t, void *arg)
{
    PhdrWalk *walk = static_cast<PhdrWalk *>(arg);
    // Cleared before any return, so that a later nameless object is skipped and not mistaken for
    // the program.
    const bool first = walk->first;
    walk->first = false;
    const char *path = info->dlpi_name;
    if (!path || !*path) {
        if (!first)
            return 0;
        // The program itself comes first and without a name.
        if (g_prepared.hasExe)
            path = g_prepared.exePath;
        else if (readExecutablePath(g_exeScratch, sizeof g_exeScratch))
            path = g_exeScratch;
        else
            return 0;
    }
    // The module spans from the lowest to the highest loaded address. Segments at 0 with size
    // 0x1000 and at 0x2000 with size 0x500 give a size of 0x2500, gap included. low keeps its
    // start value when there is no PT_LOAD segment, and the object is skipped.
    uint64_t low = UINT64_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        low = ph.p_vaddr < low ? ph.p_vaddr : low;
        high = ph.p_vaddr + ph.p_memsz > high ? ph.p_vaddr + ph.p_memsz : high;
    }
    if (low == UINT64_MAX)
        return 0;
    // Segment addresses are relative to the load bias dlpi_addr, so the base is the bias plus low.
    // The entry lives only during the visit.
    ModuleEntry entry{path, baseName(path), info->dlpi_addr + low, uint32_t(high - low)};
    walk->visit(entry, walk->data);
    ++walk->count;
    return 0;
}

int snapshotModules(uint32_t processId, ModuleVisitor visit, void *data)
{
    // dl_iterate_phdr sees only the calling process; processModules() is the way to list another
    // one.
    if (processId != uint32_t(getpid()))
        return -1;
    PhdrWalk walk{visit, data, 0, true};
    dl_iterate_phdr(visitLoadedObject, &walk);
    return walk.count;
}

// /proc/<pid>/maps: consecutive mappings of one ELF file make one module.
struct MapsModule
{
    // True while a module is being collected and has not yet been reported.
    bool open;
    uint64_t start, end;
    char path[1024];
};

char g_mapsRead[16384];
char g_mapsLine[4096];
MapsModule g_mapsModule;

void formatUnsigned(char *out, unsigned long value)
{
    // Digits come out lowest first and are then copied backwards: 407 is stored as 7, 0, 4. The do
    // loop makes 0 print as "0", and 24 bytes are enough for the 20 digits of a 64-bit value.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        *out++ = digits[--n];
    *out = 0;
}

// Reads lower-case digits, as the maps file has them, and returns where it stopped. "7f00-" gives
// 0x7f00 and points at '-'; without a digit the value is 0 and the pointer does not move.
const char *parseHex(const char *p, uint64_t *value)
{
    uint64_t v = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + uint64_t(c - 'a' + 10);
        else
            break;
    }
    *value = v;
    return p;
}

// Skips one field and the run of spaces after it, which also covers the padding before the path.
// At the end of the text it stays there.
const char *skipField(const char *p)
{
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    return p;
}

// Reports the collected module, if there is one. The entry's names point into g_mapsModule, which
// the next module overwrites, so a visitor that keeps them must copy them.
void flushMapsModule(ModuleVisitor visit, void *data, int *count)
{
    if (!g_mapsModule.open)
        return;
    g_mapsModule.open = false;
    ModuleEntry entry{g_mapsModule.path, baseName(g_mapsModule.path), g_mapsModule.start,
                      uint32_t(g_mapsModule.end - g_mapsModule.start)};
    visit(entry, data);
    ++*count;
}

void mapsLine(const char *line, bool self, ModuleVisitor visit, void *data, int *count)
{
    uint64_t start = 0, end = 0, offset = 0;
    const char *p = parseHex(line, &start);
    if (*p != '-')
        return;
    p = parseHex(p + 1, &end);
    if (*p != ' ')
        return;
    const char *perms = p + 1;
    p = skipField(perms);
    parseHex(p, &offset);
    p = skipField(skipField(skipField(p))); // offset, device, inode
    const char *path = p;
    // Later segments of the same file only extend the module, so this test must precede the offset
    // test below, which they would fail. Mappings of 0x1000-0x2000 and 0x2000-0x5000 merge into
    // 0x1000-0x5000. Anonymous mappings in between return early and leave the module open.
    if (g_mapsModule.open && strcmp(path, g_mapsModule.path) == 0 && start >= g_mapsModule.start) {
        g_mapsModule.end = end > g_mapsModule.end ? end : g_mapsModule.end;
        return;
    }
    if (path[0] != '/' && strcmp(path, "[vdso]") != 0)
        return;
    // A module starts with the readable mapping of the file's beginning,
    // which holds the ELF header.
    if (offset != 0 || perms[0] != 'r' || strlen(path) >= sizeof g_mapsModule.path)
        return;
    // Tells ELF images from data files that are mapped from their start. It dereferences the
    // mapping, hence the check for 'r' first and the limit to this process; for another process
    // the header is not examined.
    if (self && memcmp(reinterpret_cast<const void *>(uintptr_t(start)), ELFMAG, SELFMAG) != 0)
        return;
    // A new module has begun, so the one before it is complete and must be reported before its
    // record is overwritten.
    flushMapsModule(visit, data, count);
    g_mapsModule.open = true;
    g_mapsModule.start = start;
    g_mapsModule.end = end;
    memcpy(g_mapsModule.path, path, strlen(path) + 1);
}

// Returns the number of modules visited, or -1 when the maps file cannot be opened.
int processModules(pid_t process, ModuleVisitor visit, void *data)
{
    char name[64] = "/proc/";
    const bool self = process == getpid();
    if (self)
        strcat(name, "self");
    else
        formatUnsigned(name + strlen(name), static_cast<unsigned long>(process));
    strcat(name, "/maps");
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int count = 0;
    // Kept outside the read loop because a read may end in the middle of a line; the next one
    // continues it.
    size_t lineLength = 0;
    bool overlong = false;
    g_mapsModule.open = false;
    for (;;) {
        ssize_t n = read(fd, g_mapsRead, sizeof g_mapsRead);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = g_mapsRead[i];
            if (c == '\n') {
                g_mapsLine[lineLength] = 0;
                // An overlong line is dropped whole, since its cut path could not be matched
                // against those of other mappings.
                if (!overlong)
                    mapsLine(g_mapsLine, self, visit, data, &count);
                lineLength = 0;
                overlong = false;
            } else if (lineLength + 1 < sizeof g_mapsLine) {
                g_mapsLine[lineLength++] = c;
            } else {
                overlong = true;
            }
        }
    }
    close(fd);
    // No further line follows to close the last module, so it is reported here.
    flushMapsModule(visit, data, &count);
    return count;
}

// ---- the rest of the platform --------------------------------------------------------------

uint64_t fileVersion(const char *)
{
    return 0; // ELF images carry no version resource
}

// Advances p past the digits so that the caller can inspect what follows. Without a digit it
// returns 0 and leaves p in place.
uint32_t leadingNumber(const char *&p)
{
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + uint32_t(*p++ - '0');
    return value;
}

// Major, minor and patch from the kernel release ("6.1.0-18-amd64"), the
// kernel's version text in place of a service pack.
bool osVersion(OsVersionInfo *info)
{
    static struct utsname now;
    const struct utsname *uts = nullptr;
    if (g_prepared.hasUts)
        uts = &g_prepared.uts;
    else if (uname(&now) == 0)
        uts = &now;
    if (!uts || !info)
        return false;
    const char *p = uts->release;
    info->majorVersion = leadingNumber(p);
    // A missing part counts as 0: "6.8-rc1" gives 6, 8 and 0, because '-' and not '.' follows the
    // 8.
    info->minorVersion = *p == '.' ? leadingNumber(++p) : 0;
    info->buildNumber = *p == '.' ? leadingNumber(++p) : 0;
    copyCString(info->servicePack, sizeof info->servicePack, uts->version);
    info->suiteMask = 0;
    info->productType = 0;
    return true;
}

// The account name of `uid` from /etc/passwd, read with plain system calls
// (the name-service functions are not safe in a signal handler).
bool passwdName(uid_t uid, char *buffer, uint32_t size)
{
    int fd = open("/etc/passwd", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    static char chunk[4096];
    static char line[1024];
    // The partial line is carried from one chunk to the next, as an entry may straddle a read.
    size_t length = 0;
    bool overlong = false, found = false;
    ssize_t n;
    while (!found && (n = read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t i = 0; i < n && !found; ++i) {
            if (chunk[i] != '\n') {
                if (length + 1 < sizeof line)
                    line[length++] = chunk[i];
                else
                    overlong = true;
                continue;
            }
            line[length] = 0;
            // name:password:uid:...
            char *colon = overlong ? nullptr : strchr(line, ':');
            char *colon2 = colon ? strchr(colon + 1, ':') : nullptr;
            if (colon2) {
                const char *p = colon2 + 1;
                const uint32_t value = leadingNumber(p);
                // The field must be a complete number. An empty one would otherwise read as 0 and
                // match the root account.
                if (*p == ':' && p != colon2 + 1 && value == uint32_t(uid)) {
                    *colon = 0;
                    // Cutting at the first colon leaves just the name. If that does not fit the
                    // buffer, found stays false and the search goes on.
                    found = copyWhole(buffer, size, line);
                }
            }
            length = 0;
            overlong = false;
        }
    }
    close(fd);
    return found;
}

bool userName(char *buffer, uint32_t size)
{
    // prepare() calls this with g_prepared.userName as the buffer while hasUser is still false, so
    // the text is never copied onto itself.
    if (g_prepared.hasUser)
        return copyWhole(buffer, size, g_prepared.userName);
    if (passwdName(getuid(), buffer, size))
        return true;
    const char *user = getenv("USER");
    if (!user || !*user)
        user = getenv("LOGNAME");
    return user && copyWhole(buffer, size, user);
}

bool currentDirectory(char *buffer, uint32_t size)
{
    // The prepared directory wins, so a chdir() after prepare() does not show here.
    if (g_prepared.hasCwd)
        return copyWhole(buffer, size, g_prepared.cwd);
    return buffer && size > 0 && getcwd(buffer, size) != nullptr;
}

bool executablePath(char *buffer, uint32_t size)
{
    if (g_prepared.hasExe)
        return copyWhole(buffer, size, g_prepared.exePath);
    // Size must exceed 1, because readExecutablePath() offers readlink one byte less than it is
    // given.
    return buffer && size > 1 && readExecutablePath(buffer, size);
}

bool environmentVariable(const char *name, char *buffer, uint32_t size)
{
    if (!name)
        return false;
    // After prepare() the four known names are answered from the snapshot alone, even when unset,
    // which keeps getenv out of a handler. Later changes to these variables are not seen; other
    // names still go to getenv.
    if (g_prepared.done)
        for (int i = 0; i < kPreparedVariableCount; ++i)
            if (strcmp(name, kPreparedVariables[i]) == 0)
                return g_prepared.varSet[i] && copyWhole(buffer, size, g_prepared.varValue[i]);
    return copyWhole(buffer, size, getenv(name));
}

// Linux has no debugger output channel: a debugger sees standard error.
void debugOutput(const char *)
{
}

bool readProcessMemory(pid_t process, uint64_t baseAddress, void *buffer, uint32_t size, uint32_t *bytesRead)
{
    struct iovec local{buffer, size};
    struct iovec remote{reinterpret_cast<void *>(uintptr_t(baseAddress)), size};
    // The kernel does the copying, so an unmapped address gives an error instead of a fault, in
    // this process too.
    ssize_t n = process_vm_readv(process, &local, 1, &remote, 1, 0);
    if (bytesRead)
        *bytesRead = n > 0 ? uint32_t(n) : 0;
    // A partial read returns false, yet bytesRead still tells how much arrived.
    return n == ssize_t(size);
}

// Filled by position, so the order must match the members of DebugHelp. Without libbacktrace the
// line lookup is null, and callers must test it before calling.
const DebugHelp g_debugHelp = {
    symCleanup,
    symFunctionTableAccess64,
#ifdef TARVO_HAVE_LIBBACKTRACE
    symGetLineFromAddr64,
#else
    nullptr,
#endif
    symGetModuleBase64,
    symGetModuleInfo64,
    symGetOptions,
    symGetSymFromAddr64,
    symInitialize,
    symLoadModule64,
    symSetOptions,
    stackWalk64,
    unDecorateSymbolName,
    symGetSearchPath,
};

const DebugHelp *loadDebugHelp()
{
    return &g_debugHelp;
}

void unloadDebugHelp(const DebugHelp *)
{
}

// Also filled by position; a function added here must sit where PlatformApi declares it.
const PlatformApi g_linuxApi = {
    loadDebugHelp,   unloadDebugHelp,      snapshotModules,  processModules,      fileVersion,
    osVersion,       userName,             currentDirectory, executablePath,      environmentVariable,
    debugOutput,     readProcessMemory,    captureContext,
};

} // namespace

const PlatformApi &LinuxPlatform::api()
{
    return g_linuxApi;
}

bool LinuxPlatform::prepared()
{
    return g_prepared.done;
}

// Meant for ordinary context at start-up, since getpwuid_r and malloc are not allowed in a signal
// handler. Repeated calls return at once, so the facts stay as first recorded.
void LinuxPlatform::prepare()
{
    if (g_prepared.done)
        return;
    Prepared &p = g_prepared;

    // The user: the account name, else the login variables.
    char pwBuffer[4096];
    // The strings in pw point into pwBuffer, hence the copy into static storage. getpwuid_r also
    // returns 0 for an unknown uid, with found left null.
    struct passwd pw;
    struct passwd *found = nullptr;
    if (getpwuid_r(getuid(), &pw, pwBuffer, sizeof pwBuffer, &found) == 0 && found && found->pw_name
        && copyWhole(p.userName, sizeof p.userName, found->pw_name))
        p.hasUser = true;
    else
        p.hasUser = userName(p.userName, sizeof p.userName);

    p.hasUts = uname(&p.uts) == 0;
    p.hasExe = readExecutablePath(p.exePath, sizeof p.exePath);
    p.hasCwd = getcwd(p.cwd, sizeof p.cwd) != nullptr;
    for (int i = 0; i < kPreparedVariableCount; ++i)
        p.varSet[i] = copyWhole(p.varValue[i], sizeof p.varValue[i], getenv(kPreparedVariables[i]));

#ifdef TARVO_HAVE_LIBBACKTRACE
    // Has to follow the reading of exePath above, because the state is created with that path and
    // never rebuilt.
    backtraceState();
#endif
#ifndef TARVO_HAVE_LIBIBERTY
    if (!g_demangleBuffer) {
        g_demangleLength = 4096;
        // Must come from malloc, as __cxa_demangle may reallocate it. If this fails, the null
        // buffer with length 0 makes the demangler allocate its own on first use.
        g_demangleBuffer = static_cast<char *>(malloc(g_demangleLength));
        if (!g_demangleBuffer)
            g_demangleLength = 0;
    }
#endif
    // Bind lazily resolved functions and let the unwinder set itself up now
    // rather than in a handler.
    ThreadContext context;
    // A trial run whose frames are discarded; it overwrites g_frames, so no walk may be in
    // progress.
    captureContext(&context);
    Dl_info info;
    dladdr(reinterpret_cast<void *>(&captureContext), &info);
    // Returning 1 ends the iteration after the first object; only the call itself matters.
    dl_iterate_phdr([](struct dl_phdr_info *, size_t, void *) { return 1; }, nullptr);
    p.done = true;
}

// Truncates to fit, terminates whenever size is above 0, and returns the number of characters
// copied. "abcdef" into 4 bytes gives "abc" and 3; a null src gives an empty string and 0.
size_t copyCString(char *dst, size_t size, const char *src)
{
    if (!dst || size == 0)
        return 0;
    size_t n = 0;
    if (src)
        while (n + 1 < size && src[n]) {
            dst[n] = src[n];
            ++n;
        }
    dst[n] = 0;
    return n;
}
