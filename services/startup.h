#pragma once

// Process start-up: the home directory in TARVOHOME, the crash check of the
// previous run, the log file that takes over standard output and standard
// error, and the fatal handlers that leave a crash marker and a stack trace.

#include <QString>

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later (Qt's wake-up descriptor, the log)
// takes the place of a standard stream. main() calls it first thing, before
// the application object exists.
void ensureStandardStreamsOpen();

// Run once by main() right after the application object exists, on the GUI
// thread and before any other thread is started; ensureStandardStreamsOpen()
// has run before.
void startupCrashCheck();

// The per-user application data directory (absolute), fixed by the first call.
QString appDataDir();
// Qt's writable application data location, created when missing; the
// current directory when Qt gives none.
QString makeAppDataDir();

// appDataDir() + "/TarvoViewer.log", "/TarvoViewerCrash.log" and "/crash".
QString logFilePath();
QString crashLogFilePath();
QString crashMarkerPath();

// Why this run writes no log file, in words ("The log file ... cannot be
// written (...)"); "" when the start-up opened it or has not tried (tools
// and tests that keep their own standard error). Also set when a write to
// the log fails later ("... could not be written further (...)"): see
// logWritingStopped(). Callable from any thread.
QString logFileProblem();

// True once a write to the log failed in this run (the disk is full, a file
// size limit is reached): the log ends with the last line written whole,
// standard output and standard error point again where they pointed at
// start, and the user was told once. Callable from any thread.
bool logWritingStopped();

// Installed for SIGSEGV and SIGFPE: leaves the crash marker, writes the header
// line and the stack trace to standard error and ends the process with the
// signal number as exit status.
[[noreturn]] void crashSignalHandler(int sig);
// Installed with std::set_terminate: leaves the crash marker, writes
// "terminate called" and the stack trace, then aborts.
[[noreturn]] void crashTerminateHandler();
// The two halves without the marker.
[[noreturn]] void signalHandler(int sig);
[[noreturn]] void terminateHandler();

// Gives the calling thread its own alternate signal stack, so that a stack
// overflow on it still reaches the crash handler. startupCrashCheck() does
// this for the GUI thread; every worker thread the program starts (OpenMP
// teams, thread-pool tasks, own threads) calls it first thing. Cheap after
// the first call on a thread; the stack is released when the thread ends.
// Returns false when no stack could be set up.
bool installThreadSignalStack();
