/*
 * Turns the calling thread's stack, or a context handed in, into text lines. ShowCallstack loads
 * the modules first if that has not succeeded yet, which also starts the debug helper, then steps
 * frame by frame, looks up symbol, line and module, and passes each frame to the virtual hooks.
 * The hooks format text and end in OnOutput. The private part holds the helper, the process id and
 * the buffers, and most steps reuse those buffers, so one walker serves one walk at a time. The
 * memory reader and the module-record flag are shared by all walkers.
 */
#include "stackwalker.h"

#include "linuxplatform.h"
#include "platformapi.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>
#include <sys/syscall.h>

// The walk runs inside a fatal-signal handler: the private part, the frame
// record and every buffer live in reserved storage, each line is formatted
// into a buffer of 1024 bytes and handed on at once.  Lines longer than 1023
// characters are cut on purpose.
#pragma GCC diagnostic ignored "-Wformat-truncation"

namespace {

// Indexed directly by the symType number of a module record, so the order is part of the meaning:
// 3 gives "PDB", 8 gives "Virtual".
const char *const kSymTypeNames[] = {"-nosymbols-", "COFF", "CV",  "PDB",    "-exported-",
                                     "-deferred-",  "SYM",  "DIA", "Virtual"};

// Null for a number past the table, such as 9. loadModule then keeps its "-unknown-" text, while a
// frame's symTypeString stays null, so a hook that prints it must test it.
const char *symTypeName(uint32_t type)
{
    return type < sizeof kSymTypeNames / sizeof kSymTypeNames[0] ? kSymTypeNames[type] : nullptr;
}

// The symbol search path under construction: entries that do not fit whole
// are left out.
struct PathBuilder
{
    char *buffer;
    size_t size;
    size_t length;

    // Each entry is followed by a semicolon, the last one too, and the text is terminated after
    // every call, so it can be used at any point.
    void add(const char *entry)
    {
        const size_t n = strlen(entry);
        // The 2 covers the semicolon and the terminator. With size 4096 and length 4090 an entry
        // of 4 characters just fits: the semicolon lands at 4094 and the zero at 4095. One of 5 is
        // left out, but a shorter one added later may still go in.
        if (length + n + 2 > size)
            return;
        memcpy(buffer + length, entry, n);
        length += n;
        buffer[length++] = ';';
        buffer[length] = 0;
    }
};

// Address of the public symbol server of the symbol-server entry.
const char kSymbolServer[] = "https://debuginfod.elfutils.org/";

// Process-wide: the large module record works until refused once; the
// caller's memory reader of the walk under way.
bool s_largeModuleRecord = true;
// StackWalk64's read callback has no user-data parameter, so ShowCallstack leaves the caller's
// reader and its data here for the hook below to find.
StackWalker::PReadProcessMemoryRoutine s_readMemoryFunction = nullptr;
void *s_readMemoryUserData = nullptr;

// Given to StackWalk64 as its memory reader. A reader supplied by the caller replaces the
// platform's completely: if it fails, the platform's is not tried.
bool readProcessMemoryHook(pid_t process, uint64_t baseAddress, void *buffer, uint32_t size,
                           uint32_t *bytesRead)
{
    if (s_readMemoryFunction)
        return s_readMemoryFunction(process, baseAddress, buffer, size, bytesRead, s_readMemoryUserData);
    const PlatformApi &api = platformApi();
    if (!api.readProcessMemory)
        return false;
    return api.readProcessMemory(process, baseAddress, buffer, size, bytesRead);
}

} // namespace

// Owns the debug helper of one walker and the buffers of its walk. The buffers are not cleared on
// construction, so each step must fill or zero its buffer before reading it.
class StackWalkerPrivate
{
public:
    explicit StackWalkerPrivate(StackWalker *parent) : m_parent(parent) {}
    // Symbol handling is ended before the helper is unloaded, since SymCleanup is called through
    // the helper's own table. The platform table is asked for anew here, so the one installed at
    // this moment does the unloading.
    ~StackWalkerPrivate()
    {
        if (m_hDbhHelp) {
            if (m_hDbhHelp->SymCleanup)
                m_hDbhHelp->SymCleanup(m_hProcess);
            platformApi().unloadDebugHelp(m_hDbhHelp);
        }
        m_hDbhHelp = nullptr;
    }

    bool Init(const char *szSymPath);
    bool GetModuleListTH32(uint32_t pid);
    bool GetModuleListPSAPI(pid_t hProcess);
    bool enumerateModules(pid_t hProcess, uint32_t pid);
    uint32_t loadModule(pid_t hProcess, const char *img, const char *mod, uint64_t baseAddr, uint32_t size);
    bool moduleInfo(pid_t hProcess, uint64_t baseAddr, SymModuleInfo *pModuleInfo);

    StackWalker *m_parent;
    // Null until Init has accepted a helper; LoadModules and ShowCallstack use it to tell whether
    // symbol handling has started.
    const DebugHelp *m_hDbhHelp = nullptr;
    pid_t m_hProcess = 0;
    char *m_szSymPath = nullptr; // points to m_symPathCopy once symbol handling started

    // Reserved storage of one walk.
    char m_symPathCopy[4096];
    char m_searchPathBuild[4096];
    // Scratch text for LoadModules, overwritten by each query; whatever must outlive the next
    // query has to be copied out first.
    char m_temp[1024];
    char m_temp2[1024];
    char m_searchPathInUse[1024];
    char m_userName[1024];
    char m_imageCopy[1024];
    char m_moduleCopy[1024];
    SymModuleInfo m_moduleRecord;
    // Passed to SymGetModuleInfo64 in place of the caller's record, so a refused attempt leaves
    // nothing behind in the result.
    SymModuleInfo m_moduleScratch;
    SymModuleInfo m_frameModule;
    SymSymbol m_symbol;
    SymLine m_line;
    CallstackEntry m_entry;
    ThreadContext m_context;
};

namespace {

// One private part lives in reserved storage so that a walker in a signal
// handler needs no heap; a second walker at the same time takes the heap.
alignas(StackWalkerPrivate) unsigned char s_privateSlot[sizeof(StackWalkerPrivate)];
// Set while the reserved slot is taken. Testing and setting is one atomic step, so two walkers
// created at the same moment cannot both get the slot.
std::atomic_flag s_privateSlotUsed = ATOMIC_FLAG_INIT;

// May return null, but only when the slot is taken and the heap has no room. The walker then
// exists without a private part, which is why LoadModules and ShowCallstack test m_sw.
StackWalkerPrivate *createPrivate(StackWalker *parent)
{
    if (!s_privateSlotUsed.test_and_set())
        return new (s_privateSlot) StackWalkerPrivate(parent);
    return new (std::nothrow) StackWalkerPrivate(parent);
}

void destroyPrivate(StackWalkerPrivate *p)
{
    // The address tells where the object came from. Slot storage must not reach delete, so only
    // the destructor is run, and the flag is cleared after it so that no new walker is built over
    // an object still cleaning up.
    if (reinterpret_cast<unsigned char *>(p) == s_privateSlot) {
        p->~StackWalkerPrivate();
        s_privateSlotUsed.clear();
    } else {
        delete p;
    }
}

} // namespace

// Only the first character of each text is zeroed, which makes it an empty string without touching
// several kilobytes per frame. Bytes after that may still hold the previous frame's text.
void CallstackEntry::clear()
{
    offset = 0;
    name[0] = undName[0] = undFullName[0] = lineFileName[0] = moduleName[0] = 0;
    lineNumber = 0;
    symTypeString = nullptr;
}

// ---- StackWalkerPrivate ------------------------------------------------------------------------

bool StackWalkerPrivate::Init(const char *szSymPath)
{
    // Starts symbol handling for m_hProcess, which must be set before. False means no usable
    // helper was found and m_hDbhHelp is still null; failures after that point are only reported
    // through OnDbgHelpErr and the start goes on.
    if (!m_parent)
        return false;
    const PlatformApi &api = platformApi();
    const DebugHelp *lib = api.loadDebugHelp ? api.loadDebugHelp() : nullptr;
    if (!lib)
        return false;
    // Every function that is later called without a test must be present. SymGetSearchPath and
    // SymGetLineFromAddr64 are missing from the list because they are tested where they are used.
    if (!lib->SymCleanup || !lib->SymFunctionTableAccess64 || !lib->SymGetModuleBase64
        || !lib->SymGetModuleInfo64 || !lib->SymGetOptions || !lib->SymGetSymFromAddr64
        || !lib->SymInitialize || !lib->SymLoadModule64 || !lib->SymSetOptions || !lib->StackWalk64
        || !lib->UnDecorateSymbolName) {
        if (api.unloadDebugHelp)
            api.unloadDebugHelp(lib);
        // The helper was unloaded just above and m_hDbhHelp was never set, so the destructor does
        // not unload it a second time.
        return false;
    }
    m_hDbhHelp = lib;

    m_szSymPath = nullptr;
    if (szSymPath) {
        copyCString(m_symPathCopy, sizeof m_symPathCopy, szSymPath);
        m_szSymPath = m_symPathCopy;
    }
    // The path handed over is the private copy, so it stays valid for as long as the private part
    // lives, whatever happens to the caller's string.
    if (!lib->SymInitialize(m_hProcess, m_szSymPath, false))
        m_parent->OnDbgHelpErr("SymInitialize", platformLastError(), 0);

    // The new flags are added to the options already in force instead of replacing them; the value
    // SymSetOptions returns is the one reported to OnSymInit.
    uint32_t symOptions = lib->SymGetOptions();
    symOptions |= SymOptLoadLines;
    symOptions |= SymOptFailCriticalErrors;
    symOptions = lib->SymSetOptions(symOptions);

    // Zeroed first, so that OnSymInit gets an empty string when the path cannot be read or the
    // helper has no such function. The user name below is handled the same way.
    memset(m_searchPathInUse, 0, sizeof m_searchPathInUse);
    if (lib->SymGetSearchPath && !lib->SymGetSearchPath(m_hProcess, m_searchPathInUse, sizeof m_searchPathInUse))
        m_parent->OnDbgHelpErr("SymGetSearchPath", platformLastError(), 0);

    memset(m_userName, 0, sizeof m_userName);
    if (api.userName)
        api.userName(m_userName, sizeof m_userName);

    m_parent->OnSymInit(m_searchPathInUse, symOptions, m_userName);
    return true;
}

bool StackWalkerPrivate::GetModuleListTH32(uint32_t pid)
{
    const PlatformApi &api = platformApi();
    if (!api.snapshotModules)
        return false;
    // A lambda without captures converts to the plain function pointer the visitor type asks for;
    // the object travels through the data pointer instead. The result of loadModule is dropped
    // here, whereas the fallback below reports it.
    const int count = api.snapshotModules(
        pid,
        [](const ModuleEntry &e, void *data) {
            StackWalkerPrivate *self = static_cast<StackWalkerPrivate *>(data);
            self->loadModule(self->m_hProcess, e.imagePath, e.moduleName, e.base, e.size);
        },
        this);
    // Both 0 and -1 count as failure, so an empty list also sends enumerateModules on to the
    // fallback.
    return count > 0;
}

bool StackWalkerPrivate::GetModuleListPSAPI(pid_t hProcess)
{
    const PlatformApi &api = platformApi();
    if (!api.processModules)
        return false;
    const int count = api.processModules(
        hProcess,
        [](const ModuleEntry &e, void *data) {
            StackWalkerPrivate *self = static_cast<StackWalkerPrivate *>(data);
            const uint32_t result = self->loadModule(self->m_hProcess, e.imagePath, e.moduleName, e.base, e.size);
            // Called in addition to OnLoadModule, which loadModule has already run with the same
            // result code.
            if (result != 0)
                self->m_parent->OnDbgHelpErr("LoadModule", result, 0);
        },
        this);
    return count > 0;
}

bool StackWalkerPrivate::enumerateModules(pid_t hProcess, uint32_t pid)
{
    if (GetModuleListTH32(pid))
        return true;
    return GetModuleListPSAPI(hProcess);
}

// Registers one module with the helper and reports it through OnLoadModule whether or not that
// worked. Returns 0 on success, otherwise the error code.
uint32_t StackWalkerPrivate::loadModule(pid_t hProcess, const char *img, const char *mod, uint64_t baseAddr,
                                        uint32_t size)
{
    uint32_t result = 0;
    copyCString(m_imageCopy, sizeof m_imageCopy, img);
    copyCString(m_moduleCopy, sizeof m_moduleCopy, mod);
    // The error code is read at once, because the module lookup further down sets the last error
    // itself when it fails.
    if (m_hDbhHelp->SymLoadModule64(hProcess, m_imageCopy, m_moduleCopy, baseAddr, size) == 0)
        result = platformLastError();

    uint64_t fileVersion = 0;
    const PlatformApi &api = platformApi();
    if ((m_parent->m_options & StackWalker::RetrieveFileVersion) && api.fileVersion)
        fileVersion = api.fileVersion(m_imageCopy);

    const char *symType = "-unknown-";
    if (moduleInfo(hProcess, baseAddr, &m_moduleRecord)) {
        if (const char *name = symTypeName(m_moduleRecord.symType))
            symType = name;
    }
    // When moduleInfo failed the record is all zero, so both names are empty and the hook gets an
    // empty string, not a null pointer.
    const char *pdbName =
        m_moduleRecord.loadedPdbName[0] ? m_moduleRecord.loadedPdbName : m_moduleRecord.loadedImageName;
    m_parent->OnLoadModule(img, mod, baseAddr, size, result, symType, pdbName, fileVersion);
    return result;
}

// Fills the record for the module containing or starting at baseAddr: loadModule passes a base
// address, ShowCallstack a program counter. On failure the record is left zeroed and the last
// error is ErrorDllInitFailed, whatever the helper had set.
bool StackWalkerPrivate::moduleInfo(pid_t hProcess, uint64_t baseAddr, SymModuleInfo *pModuleInfo)
{
    memset(pModuleInfo, 0, sizeof *pModuleInfo);
    if (!m_hDbhHelp || !m_hDbhHelp->SymGetModuleInfo64) {
        setPlatformLastError(ErrorDllInitFailed);
        return false;
    }
    // The large size is tried first. Once it fails for one address, every later lookup in the
    // process goes straight to the small size.
    if (s_largeModuleRecord) {
        memset(&m_moduleScratch, 0, sizeof m_moduleScratch);
        m_moduleScratch.sizeOfStruct = SymModuleInfoLargeSize;
        if (m_hDbhHelp->SymGetModuleInfo64(hProcess, baseAddr, &m_moduleScratch)) {
            memcpy(pModuleInfo, &m_moduleScratch, SymModuleInfoLargeSize);
            return true;
        }
        s_largeModuleRecord = false;
    }
    memset(&m_moduleScratch, 0, sizeof m_moduleScratch);
    m_moduleScratch.sizeOfStruct = SymModuleInfoSmallSize;
    if (m_hDbhHelp->SymGetModuleInfo64(hProcess, baseAddr, &m_moduleScratch)) {
        // Only the small part is copied; the fields beyond it keep the zeros from the memset at
        // the top, so they read as empty and not as leftovers.
        memcpy(pModuleInfo, &m_moduleScratch, SymModuleInfoSmallSize);
        return true;
    }
    setPlatformLastError(ErrorDllInitFailed);
    return false;
}

// ---- StackWalker -------------------------------------------------------------------------------

StackWalker::StackWalker(int options, const char *symPath, uint32_t processId, pid_t process)
    : m_sw(nullptr), m_hProcess(process), m_dwProcessId(processId), m_modulesLoaded(0),
      m_szSymPath(nullptr), m_options(options), m_MaxRecursionCount(1000)
{
    // May leave m_sw null. Symbol handling does not start here but in LoadModules, because Init
    // calls virtual hooks, and those would not reach a derived class during this constructor.
    m_sw = createPrivate(this);
    if (m_sw)
        m_sw->m_hProcess = process;
    // A path given by the caller switches path building on even if the options did not ask for it.
    // The copy takes the heap; printStackTrace passes null and so avoids it.
    if (symPath) {
        m_szSymPath = strdup(symPath);
        m_options |= SymBuildPath;
    }
}

StackWalker::~StackWalker()
{
    free(m_szSymPath);
    m_szSymPath = nullptr;
    if (m_sw)
        destroyPrivate(m_sw);
    m_sw = nullptr;
}

void StackWalker::prepare()
{
    LinuxPlatform::prepare();
}

uint32_t StackWalker::currentProcessId()
{
    return uint32_t(getpid());
}

pid_t StackWalker::currentThreadId()
{
    return pid_t(syscall(SYS_gettid));
}

// Builds the search path, starts symbol handling and registers the modules. After one success
// further calls return true at once. If only the module list failed, the next call tries the list
// again but does not run Init a second time.
bool StackWalker::LoadModules()
{
    if (!m_sw) {
        setPlatformLastError(ErrorDllInitFailed);
        return false;
    }
    if (m_modulesLoaded)
        return true;

    char *szSymPath = nullptr;
    if (m_options & SymBuildPath) {
        const PlatformApi &api = platformApi();
        char *temp = m_sw->m_temp;
        const uint32_t tempLen = sizeof m_sw->m_temp;
        // Entries are searched for in the order they are added, so the caller's path comes first,
        // then the current directory and the directory of the executable.
        PathBuilder path{m_sw->m_searchPathBuild, sizeof m_sw->m_searchPathBuild, 0};
        path.buffer[0] = 0;
        if (m_szSymPath)
            path.add(m_szSymPath);
        path.add(".");
        if (api.currentDirectory && api.currentDirectory(temp, tempLen) && temp[0])
            path.add(temp);
        if (api.executablePath && api.executablePath(temp, tempLen) && temp[0]) {
            // Cuts the executable path back to its directory by ending it at the last separator:
            // "/opt/app/bin/tool" becomes "/opt/app/bin". For "/tool" nothing is left, hence the
            // test before adding. A text without a separator is added whole.
            for (char *p = temp + strlen(temp) - 1; p >= temp; --p) {
                if (*p == '\\' || *p == '/' || *p == ':') {
                    *p = 0;
                    break;
                }
            }
            if (temp[0])
                path.add(temp);
        }
        if (api.environmentVariable) {
            if (api.environmentVariable("_NT_SYMBOL_PATH", temp, tempLen))
                path.add(temp);
            if (api.environmentVariable("_NT_ALTERNATE_SYMBOL_PATH", temp, tempLen))
                path.add(temp);
            if (api.environmentVariable("SYSTEMROOT", temp, tempLen)) {
                path.add(temp);
                // The sizeof includes the terminator, here 10 in all, so strcat runs only when
                // temp holds at most 1014 of its 1024 bytes.
                if (strlen(temp) + sizeof "\\system32" <= tempLen) {
                    strcat(temp, "\\system32");
                    path.add(temp);
                }
            }
        }
        if (m_options & SymUseSymSrv) {
            // A second buffer is needed because the entry is formatted into temp below, and
            // snprintf must not read from the buffer it writes.
            char *cache = m_sw->m_temp2;
            if (api.environmentVariable && api.environmentVariable("SYSTEMDRIVE", temp, tempLen)
                && strlen(temp) + sizeof "\\websymbols" <= tempLen) {
                snprintf(cache, sizeof m_sw->m_temp2, "%s\\websymbols", temp);
            } else {
                copyCString(cache, sizeof m_sw->m_temp2, "c:\\websymbols");
            }
            snprintf(temp, tempLen, "SRV*%s*%s", cache, kSymbolServer);
            path.add(temp);
        }
        // Points into the private part's build buffer. Without SymBuildPath it stays null, and
        // SymInitialize is then given a null path.
        szSymPath = path.buffer;
    }

    // Symbol handling starts once per walker.
    const bool started = m_sw->m_hDbhHelp != nullptr || m_sw->Init(szSymPath);
    if (!started) {
        OnDbgHelpErr("Error while initializing dbghelp.dll", 0, 0);
        // Set after the hook has run, so that nothing an override does can replace the code the
        // caller will read.
        setPlatformLastError(ErrorDllInitFailed);
        return false;
    }

    const bool loaded = m_sw->enumerateModules(m_hProcess, m_dwProcessId);
    if (loaded)
        m_modulesLoaded = 1;
    return loaded;
}

// False means that no frame was delivered: either no helper or no starting context. Once the loop
// starts the result is true, even if the walk broke off with an error.
bool StackWalker::ShowCallstack(pid_t thread, const ThreadContext *context,
                                PReadProcessMemoryRoutine readMemoryFunction, void *userData)
{
    // The result is not checked on purpose of the test that follows: a walk without a module list
    // still goes on, as long as the helper was started.
    if (!m_modulesLoaded)
        LoadModules();
    if (!m_sw || !m_sw->m_hDbhHelp) {
        setPlatformLastError(ErrorDllInitFailed);
        return false;
    }
    const DebugHelp &lib = *m_sw->m_hDbhHelp;

    s_readMemoryFunction = readMemoryFunction;
    s_readMemoryUserData = userData;

    // The frames are taken before any symbol is looked up.
    ThreadContext &c = m_sw->m_context;
    memset(&c, 0, sizeof c);
    if (context) {
        // The walk steps on its own copy, so the caller's context is not written to.
        c = *context;
    } else if (thread == currentThreadId()) {
        const PlatformApi &api = platformApi();
        if (!api.captureContext || !api.captureContext(&c)) {
            setPlatformLastError(ErrorNotSupported);
            return false;
        }
    } else {
        // Another thread's registers cannot be read from inside the process.
        setPlatformLastError(ErrorNotSupported);
        return false;
    }

    // Starts the walk from the captured registers. Both the frame and the stack address begin as
    // the stack pointer.
    StackFrame s;
    memset(&s, 0, sizeof s);
    s.addrPC = c.ip;
    s.addrFrame = c.sp;
    s.addrStack = c.sp;

    SymSymbol *pSym = &m_sw->m_symbol;
    SymLine *line = &m_sw->m_line;
    SymModuleInfo *module = &m_sw->m_frameModule;
    CallstackEntry &csEntry = m_sw->m_entry;
    csEntry.clear();
    // Tells whether the loop itself sent the closing lastEntry call; if it broke off early, the
    // call is made after the loop.
    bool lastDelivered = false;
    int curRecursionCount = 0;

    for (int frameNum = 0;; ) {
        // The frame s and the context c carry the position from one call to the next and must not
        // be reset inside the loop.
        if (!lib.StackWalk64(m_hProcess, thread, &s, &c, readProcessMemoryHook, lib.SymFunctionTableAccess64,
                             lib.SymGetModuleBase64)) {
            OnDbgHelpErr("StackWalk64", 0, s.addrPC);
            break;
        }

        csEntry.clear();
        // Set before the recursion check, so that the closing call still carries the address when
        // the walk is stopped there.
        csEntry.offset = s.addrPC;

        if (s.addrPC == s.addrReturn) {
            // Counts frames in a row whose return address equals their own address. With the
            // default limit of 1000, 1001 such frames are delivered and the next one ends the
            // walk. Any other frame resets the count, and a limit of 0 or less turns the check
            // off.
            if (m_MaxRecursionCount > 0 && curRecursionCount > m_MaxRecursionCount) {
                OnDbgHelpErr("StackWalk64-Endless-Callstack!", 0, s.addrPC);
                break;
            }
            curRecursionCount++;
        } else {
            curRecursionCount = 0;
        }

        // An address of 0 has nothing to look up. The entry is still passed to the hook, and the
        // base version skips it because its offset is 0.
        if (s.addrPC != 0) {
            memset(pSym, 0, sizeof *pSym);
            // Tells the helper how much room the name field has; it must be set again for each
            // frame because the memset clears it.
            pSym->maxNameLength = sizeof pSym->name;
            uint64_t offsetFromSymbol = 0;
            if (lib.SymGetSymFromAddr64(m_hProcess, s.addrPC, &offsetFromSymbol, pSym)) {
                copyCString(csEntry.name, sizeof csEntry.name, pSym->name);
                // The raw name is decoded twice: the bare name goes to undName, the full signature
                // to undFullName. If the lookup fails, all three stay empty from clear and the
                // hook prints a substitute.
                lib.UnDecorateSymbolName(pSym->name, csEntry.undName, sizeof csEntry.undName, UndNameNameOnly);
                lib.UnDecorateSymbolName(pSym->name, csEntry.undFullName, sizeof csEntry.undFullName,
                                         UndNameComplete);
            } else {
                OnDbgHelpErr("SymGetSymFromAddr64", platformLastError(), s.addrPC);
            }

            if (lib.SymGetLineFromAddr64) {
                memset(line, 0, sizeof *line);
                uint32_t offsetFromLine = 0;
                if (lib.SymGetLineFromAddr64(m_hProcess, s.addrPC, &offsetFromLine, line)) {
                    csEntry.lineNumber = line->lineNumber;
                    copyCString(csEntry.lineFileName, sizeof csEntry.lineFileName, line->fileName);
                } else {
                    OnDbgHelpErr("SymGetLineFromAddr64", platformLastError(), s.addrPC);
                }
            }

            if (m_sw->moduleInfo(m_hProcess, s.addrPC, module)) {
                csEntry.symTypeString = symTypeName(module->symType);
                copyCString(csEntry.moduleName, sizeof csEntry.moduleName, module->moduleName);
            } else {
                OnDbgHelpErr("SymGetModuleInfo64", platformLastError(), s.addrPC);
            }
        }

        // frameNum only separates the first frame from the others; it grows after each frame that
        // is delivered and has a caller.
        OnCallstackEntry(frameNum == 0 ? firstEntry : nextEntry, csEntry);

        // No return address means the outermost frame. Its entry is delivered twice, once as a
        // normal frame and once as lastEntry, so a stack of one frame gives firstEntry and then
        // lastEntry.
        if (s.addrReturn == 0) {
            OnCallstackEntry(lastEntry, csEntry);
            lastDelivered = true;
            // Clears codes left by symbol or line lookups that failed along the way, so a walk
            // that reached its end does not look like a failed one.
            setPlatformLastError(0);
            break;
        }
        ++frameNum;
    }

    // Overrides can rely on lastEntry closing every walk that entered the loop, for example to
    // finish their own output.
    if (!lastDelivered)
        OnCallstackEntry(lastEntry, csEntry);
    return true;
}

// ---- output --------------------------------------------------------------------------------------

void StackWalker::OnSymInit(const char *szSearchPath, uint32_t symOptions, const char *szUserName)
{
    char buffer[1024];
    snprintf(buffer, sizeof buffer, "SymInit: Symbol-SearchPath: '%s', symOptions: %d, UserName: '%s'\n",
             szSearchPath, int(symOptions), szUserName);
    OnOutput(buffer);

    OsVersionInfo ver;
    memset(&ver, 0, sizeof ver);
    const PlatformApi &api = platformApi();
    if (api.osVersion && api.osVersion(&ver)) {
        snprintf(buffer, sizeof buffer, "OS-Version: %d.%d.%d (%s) 0x%x-0x%x\n", int(ver.majorVersion),
                 int(ver.minorVersion), int(ver.buildNumber), ver.servicePack, unsigned(ver.suiteMask),
                 unsigned(ver.productType));
        OnOutput(buffer);
    }
}

void StackWalker::OnLoadModule(const char *img, const char *mod, uint64_t baseAddr, uint32_t size,
                               uint32_t result, const char *symType, const char *pdbName, uint64_t fileVersion)
{
    char buffer[1024];
    void *base = reinterpret_cast<void *>(uintptr_t(baseAddr));
    // A version of 0 stands for none, so the line then leaves the field out.
    if (fileVersion == 0) {
        snprintf(buffer, sizeof buffer, "%s:%s (%p), size: %d (result: %d), SymType: '%s', PDB: '%s'\n", img,
                 mod, base, int(size), int(result), symType, pdbName);
    } else {
        // Takes the version apart in 16-bit steps from the lowest word up: 0x0001000200030004 is
        // printed as 1.2.3.4.
        const unsigned v4 = unsigned(fileVersion & 0xffff);
        const unsigned v3 = unsigned((fileVersion >> 16) & 0xffff);
        const unsigned v2 = unsigned((fileVersion >> 32) & 0xffff);
        const unsigned v1 = unsigned((fileVersion >> 48) & 0xffff);
        snprintf(buffer, sizeof buffer,
                 "%s:%s (%p), size: %d (result: %d), SymType: '%s', PDB: '%s', fileVersion: %d.%d.%d.%d\n", img,
                 mod, base, int(size), int(result), symType, pdbName, int(v1), int(v2), int(v3), int(v4));
    }
    OnOutput(buffer);
}

void StackWalker::OnCallstackEntry(CallstackEntryType eType, CallstackEntry &entry)
{
    // The closing call repeats an entry already printed or marks a walk that broke off, so it
    // produces no line.
    if (eType == lastEntry || entry.offset == 0)
        return;
    // Takes the most complete name there is: full signature, then bare name, then the raw symbol
    // name.
    const char *function = entry.undFullName[0] ? entry.undFullName
                           : entry.undName[0]   ? entry.undName
                           : entry.name[0]      ? entry.name
                                                : "(function-name not available)";
    char buffer[1024];
    // Without a source file the line shows the address and module instead, so that the place can
    // still be found afterwards.
    if (entry.lineFileName[0] == 0) {
        snprintf(buffer, sizeof buffer, "%p (%s): %s: %s\n", reinterpret_cast<void *>(uintptr_t(entry.offset)),
                 entry.moduleName[0] ? entry.moduleName : "(module-name not available)",
                 "(filename not available)", function);
    } else {
        snprintf(buffer, sizeof buffer, "%s (%d): %s\n", entry.lineFileName, int(entry.lineNumber), function);
    }
    OnOutput(buffer);
}

void StackWalker::OnDbgHelpErr(const char *szFuncName, uint32_t gle, uint64_t addr)
{
    char buffer[1024];
    snprintf(buffer, sizeof buffer, "ERROR: %s, GetLastError: %d (Address: %p)\n", szFuncName, int(gle),
             reinterpret_cast<void *>(uintptr_t(addr)));
    OnOutput(buffer);
}

void StackWalker::OnOutput(const char *szText)
{
    const PlatformApi &api = platformApi();
    if (api.debugOutput)
        api.debugOutput(szText);
}

// ---- TarvoWalkler --------------------------------------------------------------------------------

void TarvoWalkler::OnDbgHelpErr(const char *, uint32_t, uint64_t)
{
}

void TarvoWalkler::OnOutput(const char *szText)
{
    // Standard error goes to the log file; write(2) is safe in a signal
    // handler and leaves nothing in a stream buffer.
    const char *p = szText;
    // A write may take only part of the text. If 50 of 80 bytes are taken, the pointer moves on by
    // 50 and the loop writes the other 30.
    size_t left = strlen(p);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, p, left);
        if (n < 0) {
            // An interrupted call is repeated. Any other error drops the rest of this line, but
            // the platform's debug output below still gets the whole text.
            if (errno == EINTR)
                continue;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    StackWalker::OnOutput(szText);
}

void printStackTrace()
{
    // The null path keeps the constructor from copying a string. The modules are loaded by
    // ShowCallstack, when the object is complete and the hooks of this class are in effect.
    TarvoWalkler walker(StackWalker::OptionsAll, nullptr, StackWalker::currentProcessId(),
                        pid_t(StackWalker::currentProcessId()));
    walker.ShowCallstack(StackWalker::currentThreadId(), nullptr, nullptr, nullptr);
}
