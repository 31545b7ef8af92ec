#pragma once
// Stack trace of the current thread with the list of loaded modules, written
// after a fatal signal or std::terminate.  The walker hands every line to six
// virtual hooks; TarvoWalkler sends them to standard error.
//
// Signal safety: call StackWalker::prepare() once when the crash handlers are
// installed.  It collects the user name, the system version, the executable
// path, the working directory and the symbol-path variables, and warms up the
// unwinder, so that printStackTrace() itself only walks reserved storage,
// looks symbols up without the heap where the platform allows it and writes
// each line with write(2) as soon as it is formatted.

#include <cstdint>
#include <sys/types.h>

struct ThreadContext;
class StackWalkerPrivate;

// One stack frame, filled anew for every frame.
struct CallstackEntry
{
    uint64_t offset = 0;          // program counter; 0: no valid address
    char name[1024];              // symbol name as the symbol table has it
    char undName[1024];           // bare function name
    char undFullName[1024];       // complete signature
    uint32_t lineNumber = 0;
    char lineFileName[1024];
    const char *symTypeString = nullptr;
    char moduleName[1024];

    void clear();
};

class StackWalker
{
public:
    enum StackWalkOptions {
        RetrieveSymbol = 1,
        RetrieveLine = 2,
        RetrieveModuleInfo = 4,
        RetrieveFileVersion = 8,
        SymBuildPath = 16,
        SymUseSymSrv = 32,
        OptionsAll = 63
    };

    enum CallstackEntryType { firstEntry = 0, nextEntry = 1, lastEntry = 2 };

    // Reads memory of the walked process for the frame walk; true on success.
    typedef bool (*PReadProcessMemoryRoutine)(pid_t process, uint64_t baseAddress, void *buffer,
                                              uint32_t size, uint32_t *bytesRead, void *userData);

    StackWalker(int options = OptionsAll, const char *symPath = nullptr,
                uint32_t processId = currentProcessId(), pid_t process = currentProcessId());
    virtual ~StackWalker();

    bool LoadModules();
    // Walks the stack of `thread` (a thread id; only the calling thread can be
    // walked on Linux unless a context is given).
    bool ShowCallstack(pid_t thread = currentThreadId(), const ThreadContext *context = nullptr,
                       PReadProcessMemoryRoutine readMemoryFunction = nullptr, void *userData = nullptr);

    // Collects what the walk needs while the process is still sound; call it
    // when the crash handlers are installed.  Safe to call more than once.
    static void prepare();

    static uint32_t currentProcessId();
    static pid_t currentThreadId();

    int maxRecursionCount() const { return m_MaxRecursionCount; }
    void setMaxRecursionCount(int count) { m_MaxRecursionCount = count; }

protected:
    virtual void OnSymInit(const char *szSearchPath, uint32_t symOptions, const char *szUserName);
    virtual void OnLoadModule(const char *img, const char *mod, uint64_t baseAddr, uint32_t size,
                              uint32_t result, const char *symType, const char *pdbName,
                              uint64_t fileVersion);
    virtual void OnCallstackEntry(CallstackEntryType eType, CallstackEntry &entry);
    virtual void OnDbgHelpErr(const char *szFuncName, uint32_t gle, uint64_t addr);
    virtual void OnOutput(const char *szText);

    StackWalkerPrivate *m_sw;
    pid_t m_hProcess;
    uint32_t m_dwProcessId;
    uint32_t m_modulesLoaded;
    char *m_szSymPath;
    int m_options;
    int m_MaxRecursionCount;

    friend class StackWalkerPrivate;

private:
    StackWalker(const StackWalker &) = delete;
    StackWalker &operator=(const StackWalker &) = delete;
};

// The walker of the crash report: every line also to standard error, no
// error lines.
class TarvoWalkler : public StackWalker
{
public:
    TarvoWalkler(int options = OptionsAll, const char *symPath = nullptr,
                 uint32_t processId = currentProcessId(), pid_t process = currentProcessId())
        : StackWalker(options, symPath, processId, process)
    {
    }

protected:
    void OnDbgHelpErr(const char *szFuncName, uint32_t gle, uint64_t addr) override;
    void OnOutput(const char *szText) override;
};

// Writes the stack trace of the calling thread to standard error.
void printStackTrace();
