#pragma once
// The Linux implementation of the stack walker's platform layer: frames from
// the unwinder, modules from the dynamic loader (or /proc/<pid>/maps),
// symbols, source lines and demangling without the heap where the toolchain
// allows it.

#include "platformapi.h"

class LinuxPlatform
{
public:
    // The system's table.
    static const PlatformApi &api();
    // Collects user name, system version, executable path, working directory
    // and the symbol-path variables, and warms up the unwinder and the symbol
    // reader.  Not async-signal-safe; call it at start-up.  Calls after the
    // first do nothing.
    static void prepare();
    static bool prepared();

    // Room for captured frames.
    static constexpr uint32_t MaxFrames = 2048;
};

// Copies the C string src (null: empty) into dst of `size` bytes, cut to fit
// and always terminated when size > 0; returns the characters copied.  Safe in
// a signal handler.
size_t copyCString(char *dst, size_t size, const char *src);
