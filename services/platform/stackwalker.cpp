#include "stackwalker.h"

#include <cstring>
#include <unistd.h>
#include <sys/syscall.h>

void CallstackEntry::clear()
{
    offset = 0;
    name[0] = undName[0] = undFullName[0] = lineFileName[0] = moduleName[0] = 0;
    lineNumber = 0;
    symTypeString = nullptr;
}

StackWalker::StackWalker(int options, const char *, uint32_t processId, pid_t process)
    : m_sw(nullptr), m_hProcess(process), m_dwProcessId(processId), m_modulesLoaded(0),
      m_szSymPath(nullptr), m_options(options), m_MaxRecursionCount(1000)
{
}

StackWalker::~StackWalker() = default;
bool StackWalker::LoadModules() { return false; }
bool StackWalker::ShowCallstack(pid_t, const ThreadContext *, PReadProcessMemoryRoutine, void *) { return false; }
void StackWalker::prepare() {}
uint32_t StackWalker::currentProcessId() { return uint32_t(getpid()); }
pid_t StackWalker::currentThreadId() { return pid_t(syscall(SYS_gettid)); }
void StackWalker::OnSymInit(const char *, uint32_t, const char *) {}
void StackWalker::OnLoadModule(const char *, const char *, uint64_t, uint32_t, uint32_t, const char *,
                               const char *, uint64_t) {}
void StackWalker::OnCallstackEntry(CallstackEntryType, CallstackEntry &) {}
void StackWalker::OnDbgHelpErr(const char *, uint32_t, uint64_t) {}
void StackWalker::OnOutput(const char *) {}
void TarvoWalkler::OnDbgHelpErr(const char *, uint32_t, uint64_t) {}
void TarvoWalkler::OnOutput(const char *) {}

void printStackTrace() {}
