#pragma once
// Symbol handling as the stack walker uses it: a table of entry points that a
// platform fills (or leaves partly empty), with the records they exchange.
// Every record has a fixed size, so a walk needs no heap.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Error codes kept in the thread's last error of the platform layer.
enum PlatformError : uint32_t {
    ErrorSuccess = 0,
    ErrorNotEnoughMemory = 8,
    ErrorNotSupported = 50,
    ErrorInvalidParameter = 87,
    ErrorModNotFound = 126,
    ErrorInvalidAddress = 487,
    ErrorDllInitFailed = 1114
};

uint32_t platformLastError();
void setPlatformLastError(uint32_t code);

// Symbol options.
enum : uint32_t { SymOptLoadLines = 0x10, SymOptFailCriticalErrors = 0x200 };
// Flags of UnDecorateSymbolName.
enum : uint32_t { UndNameComplete = 0, UndNameNameOnly = 0x1000 };

// Kind of symbols a module carries; index into the walker's symbol-type names.
enum SymType : uint32_t {
    SymNone = 0,      // no symbols
    SymCoff = 1,
    SymCv = 2,
    SymPdb = 3,       // full debug information (DWARF) with source lines
    SymExport = 4,    // dynamic symbols only
    SymDeferred = 5,
    SymSym = 6,       // a symbol table without debug information
    SymDia = 7,
    SymVirtual = 8    // a module without a file (the vDSO)
};

// Module information.  The large record is the whole struct, the small one
// ends before loadedPdbName; sizeOfStruct tells the callee which one it got.
struct SymModuleInfo
{
    uint32_t sizeOfStruct;
    uint64_t baseOfImage;
    uint32_t imageSize;
    uint32_t symType;
    char moduleName[256];
    char imageName[1024];
    char loadedImageName[1024];
    char loadedPdbName[1024];
};
constexpr uint32_t SymModuleInfoLargeSize = sizeof(SymModuleInfo);
constexpr uint32_t SymModuleInfoSmallSize = offsetof(SymModuleInfo, loadedPdbName);

struct SymSymbol
{
    uint64_t address;        // start of the symbol
    uint32_t size;
    uint32_t maxNameLength;  // room in name, including the terminating zero
    char name[1024];
};

struct SymLine
{
    uint64_t address;
    uint32_t lineNumber;
    char fileName[1024];
};

struct StackFrame
{
    uint64_t addrPC;
    uint64_t addrReturn;
    uint64_t addrFrame;
    uint64_t addrStack;
};

// The state a frame walk starts from.  On Linux the frames are captured by
// the unwinder up front into reserved storage; `frames` points there.
struct ThreadContext
{
    uint64_t ip;
    uint64_t sp;
    const uint64_t *frames;
    uint32_t count;
    uint32_t next;
};

typedef bool (*ReadMemoryRoutine)(pid_t process, uint64_t baseAddress, void *buffer, uint32_t size,
                                  uint32_t *bytesRead);
typedef void *(*FunctionTableAccessRoutine)(pid_t process, uint64_t addrBase);
typedef uint64_t (*GetModuleBaseRoutine)(pid_t process, uint64_t address);

// The thirteen entry points, in the walker's order.  All but
// SymGetLineFromAddr64 and SymGetSearchPath are required.
struct DebugHelp
{
    bool (*SymCleanup)(pid_t process);
    void *(*SymFunctionTableAccess64)(pid_t process, uint64_t addrBase);
    bool (*SymGetLineFromAddr64)(pid_t process, uint64_t address, uint32_t *displacement, SymLine *line);
    uint64_t (*SymGetModuleBase64)(pid_t process, uint64_t address);
    bool (*SymGetModuleInfo64)(pid_t process, uint64_t address, SymModuleInfo *info);
    uint32_t (*SymGetOptions)();
    bool (*SymGetSymFromAddr64)(pid_t process, uint64_t address, uint64_t *displacement, SymSymbol *symbol);
    bool (*SymInitialize)(pid_t process, const char *searchPath, bool invadeProcess);
    uint64_t (*SymLoadModule64)(pid_t process, const char *imageName, const char *moduleName,
                                uint64_t baseOfDll, uint32_t sizeOfDll);
    uint32_t (*SymSetOptions)(uint32_t options);
    bool (*StackWalk64)(pid_t process, pid_t thread, StackFrame *frame, ThreadContext *context,
                        ReadMemoryRoutine readMemory, FunctionTableAccessRoutine functionTableAccess,
                        GetModuleBaseRoutine getModuleBase);
    // Writes the demangled form of `name` (or the name itself when it is not
    // mangled) into `out`; returns the length written, 0 on failure.
    uint32_t (*UnDecorateSymbolName)(const char *name, char *out, uint32_t outSize, uint32_t flags);
    bool (*SymGetSearchPath)(pid_t process, char *searchPath, uint32_t size);
};
