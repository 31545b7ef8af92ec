/*
 * Keeps one process-wide platform table and a last-error code per thread; with no table installed,
 * the Linux one answers.
 */
#include "platformapi.h"

#include "linuxplatform.h"

namespace {
thread_local uint32_t t_lastError = 0;
const PlatformApi *s_api = nullptr;
}

uint32_t platformLastError()
{
    return t_lastError;
}

void setPlatformLastError(uint32_t code)
{
    t_lastError = code;
}

const PlatformApi &platformApi()
{
    return s_api ? *s_api : LinuxPlatform::api();
}

void setPlatformApi(const PlatformApi *api)
{
    s_api = api;
}
