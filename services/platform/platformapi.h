#pragma once
// What the stack walker needs of the operating system besides symbol
// handling: module lists, file versions, system version, identity,
// environment, debugger output and the capture of the current thread's
// frames.  platformApi() gives the system's implementation unless another one
// was installed (tests install fakes).

#include "debughelp.h"

struct ModuleEntry
{
    const char *imagePath;
    const char *moduleName;
    uint64_t base;
    uint32_t size;
};
typedef void (*ModuleVisitor)(const ModuleEntry &entry, void *data);

struct OsVersionInfo
{
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    char servicePack[256];
    uint16_t suiteMask;
    uint8_t productType;
};

struct PlatformApi
{
    // Symbol handling; null when it is not available.
    const DebugHelp *(*loadDebugHelp)();
    void (*unloadDebugHelp)(const DebugHelp *debugHelp);
    // Module lists: the dynamic loader's list and, as fallback, the kernel's
    // mappings.  Each visits every module and returns the number visited, or
    // -1 when the list could not be read.
    int (*snapshotModules)(uint32_t processId, ModuleVisitor visit, void *data);
    int (*processModules)(pid_t process, ModuleVisitor visit, void *data);
    // File version of an image, most significant word first; 0 when none.
    uint64_t (*fileVersion)(const char *imagePath);
    bool (*osVersion)(OsVersionInfo *info);
    // Text queries: true and a zero-terminated text when the value exists and
    // fits into `size` characters.
    bool (*userName)(char *buffer, uint32_t size);
    bool (*currentDirectory)(char *buffer, uint32_t size);
    bool (*executablePath)(char *buffer, uint32_t size);
    bool (*environmentVariable)(const char *name, char *buffer, uint32_t size);
    void (*debugOutput)(const char *text);
    // Reads memory of a process; true when the whole range was read.
    bool (*readProcessMemory)(pid_t process, uint64_t baseAddress, void *buffer, uint32_t size,
                              uint32_t *bytesRead);
    // Frames of the calling thread, innermost first, starting at the caller
    // of captureContext.
    bool (*captureContext)(ThreadContext *context);
};

const PlatformApi &platformApi();
// Installs another implementation; null restores the system's.
void setPlatformApi(const PlatformApi *api);
