#include "startup.h"

#include "services/platform/stackwalker.h"
#include "services/tarvomsg.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The marker path as a C string, prepared before the handlers are installed:
// the handlers must not touch Qt or the heap.
char g_markerPath[PATH_MAX] = {0};

// The thread (kernel id) that is writing a crash report, 0 while none is.
std::atomic<long> g_crashingThread{0};
// How that report ends when it faults itself: the exit status of the signal
// report, or kAbortReport for the report of an uncaught exception.
constexpr int kAbortReport = -1;
std::atomic<int> g_reportEnd{0};

// Size of each thread's alternate signal stack: room for the handler and the
// stack walker with its symbol and line lookups. A guard page below it makes
// an overflow of the handler itself fault instead of corrupting memory.
constexpr size_t kAltStackSize = size_t(1) << 20;

struct ThreadAltStack
{
    char *mapping = nullptr;
    size_t mappingSize = 0;
    size_t guard = 0;

    ~ThreadAltStack()
    {
        if (!mapping)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == mapping + guard) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            if (sigaltstack(&off, nullptr) != 0)
                return; // still in use (cannot happen outside a handler): keep it
        }
        munmap(mapping, mappingSize);
    }
};

thread_local ThreadAltStack t_altStack;

// Writes the whole buffer to standard error, retrying after interruptions.
void writeStderr(const char *text, size_t len)
{
    while (len > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += n;
        len -= size_t(n);
    }
}

void writeStderr(const char *text)
{
    writeStderr(text, std::strlen(text));
}

// Decimal text of a (small, non-negative) number without stdio.
void writeNumber(int value)
{
    char digits[16];
    int pos = int(sizeof(digits));
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[--pos] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && pos > 1);
    if (value < 0)
        digits[--pos] = '-';
    writeStderr(digits + pos, sizeof(digits) - size_t(pos));
}

// Lets exactly one thread write a crash report. Another thread that crashes
// meanwhile waits until the first one ends the process. A fault inside the
// report on the same thread (the handlers run with SA_NODEFER, so it reaches
// the handler again) ends the process at once the way the interrupted report
// would have: with its signal number as status, or by abort. The marker was
// written before the report began.
void enterCrashReport(int status)
{
    const long self = long(syscall(SYS_gettid));
    long expected = 0;
    if (g_crashingThread.compare_exchange_strong(expected, self)) {
        g_reportEnd.store(status);
        return;
    }
    if (expected == self) {
        const int end = g_reportEnd.load();
        if (end == kAbortReport)
            std::abort();
        _exit(end);
    }
    for (;;)
        pause();
}

void createCrashMarker()
{
    if (g_markerPath[0] == '\0')
        return;
    // An empty file; its presence alone tells the next start about the crash.
    const int fd = ::open(g_markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd > STDERR_FILENO)
        ::close(fd);
}

// Set by redirectStreamsToLog on the GUI thread before any other thread
// exists, or by the first log write that fails (any thread); guarded by
// logMutex() from then on.
QString &logProblem()
{
    static QString problem;
    return problem;
}

// Serialises the messages written while the log is watched, and the switch
// away from a log that failed. Recursive: the switch writes messages itself.
std::recursive_mutex &logMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// What the log watch needs, fixed by redirectStreamsToLog: the handler that
// writes a message to standard error, the log's path and the descriptors
// standard output and standard error had before (-1: none kept).
QtMessageHandler g_writeMessage = nullptr;
QByteArray g_logPath;
int g_outBefore = -1;
int g_errBefore = -1;
std::atomic<bool> g_logStopped{false};

// Why the log file could not be opened with errno `err`: when its folder is
// missing, the folder that could not be made and why.
QString logFailure(const QString &path, int err)
{
    const QString dir = QFileInfo(path).absolutePath();
    QString reason = qt_error_string(err);
    if (!QFileInfo(dir).isDir()) {
        // The deepest missing folder, and why it cannot be made.
        QString missing = dir;
        QString parent = QFileInfo(missing).absolutePath();
        while (parent != missing && !QFileInfo::exists(parent)) {
            missing = parent;
            parent = QFileInfo(missing).absolutePath();
        }
        if (QFileInfo::exists(parent) && !QFileInfo(parent).isDir())
            reason = QStringLiteral("%1 is a file, not a folder").arg(QDir::toNativeSeparators(parent));
        else if (::mkdir(QFile::encodeName(missing).constData(), 0700) != 0)
            reason = QStringLiteral("its folder %1 cannot be made: %2")
                         .arg(QDir::toNativeSeparators(missing), qt_error_string(errno));
        else
            ::rmdir(QFile::encodeName(missing).constData());
    }
    return QStringLiteral("The log file %1 cannot be written (%2).")
        .arg(QDir::toNativeSeparators(path), reason);
}

// Cuts a line that a failed write left torn at the end of the log, so that
// the log ends with whole lines (the message is written again, whole, to
// standard error).
void cutTornLine()
{
    struct stat st;
    if (::fstat(STDERR_FILENO, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return;
    const int in = ::open(g_logPath.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    off_t end = st.st_size;
    off_t keep = 0;
    char buffer[4096];
    while (end > 0) {
        const off_t from = end > off_t(sizeof(buffer)) ? end - off_t(sizeof(buffer)) : 0;
        const ssize_t n = ::pread(in, buffer, size_t(end - from), from);
        if (n != ssize_t(end - from)) {
            keep = st.st_size; // cannot tell: leave it
            break;
        }
        const void *nl = ::memrchr(buffer, '\n', size_t(n));
        if (nl) {
            keep = from + (static_cast<const char *>(nl) - buffer) + 1;
            break;
        }
        end = from;
    }
    ::close(in);
    if (keep < st.st_size)
        (void)!::ftruncate(STDERR_FILENO, keep);
}

// A write to the log failed with errno `err` (the disk is full, a size limit
// is reached): the log keeps what it holds in whole lines, standard output
// and standard error go back to where they pointed at start, and the user is
// told once, as when the log cannot be opened at all. Under logMutex().
void stopLogWriting(int err)
{
    g_logStopped.store(true);
    cutTornLine();
    std::fflush(stdout);
    if (g_outBefore >= 0)
        ::dup2(g_outBefore, STDOUT_FILENO);
    if (g_errBefore >= 0)
        ::dup2(g_errBefore, STDERR_FILENO);
    std::clearerr(stdout);
    std::clearerr(stderr);

    const QString problem = QStringLiteral("The log file %1 could not be written further (%2).")
                                .arg(QDir::toNativeSeparators(QFile::decodeName(g_logPath)), qt_error_string(err));
    logProblem() = problem;
    const QString notice =
        problem + QStringLiteral("\nFrom here on this run's messages go to the standard error output only.");
    QCoreApplication *app = QCoreApplication::instance();
    if (app && TarvoMsg::guiAllowed()) {
        // A box cannot be shown from inside a message (any thread, any
        // state of the caller): the GUI thread shows it when it is free.
        QMetaObject::invokeMethod(
            app, [notice] { TarvoMsg::message(TarvoMsg::MsgWarning, notice); }, Qt::QueuedConnection);
    } else {
        g_writeMessage(QtWarningMsg, QMessageLogContext(), notice);
    }
}

// Writes each message as Qt does by default, to standard error, which is the
// log; when that write fails, switches away from the log and writes the
// message again, whole, to the standard error output of the start.
void watchedLogMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    g_writeMessage(type, context, text);
    if (g_logStopped.load() || !std::ferror(stderr))
        return;
    stopLogWriting(errno);
    g_writeMessage(type, context, text);
}

void prepareMarkerPath()
{
    const QByteArray path = QFile::encodeName(crashMarkerPath());
    if (size_t(path.size()) < sizeof(g_markerPath))
        std::memcpy(g_markerPath, path.constData(), size_t(path.size()) + 1);
    else
        g_markerPath[0] = '\0';
}

// Standard output and standard error both go to the log file through one
// shared open file description, so their lines never overwrite each other.
// The log is emptied at every start but written in append mode: a second
// viewer started meanwhile empties it too, and each line of either goes to
// the file's end instead of to an offset that the other has cut away (which
// left runs of NUL bytes and torn lines).
// When the log cannot be opened the streams keep their old destination.
// ensureStandardStreamsOpen() has run, so the log gets a descriptor above 2;
// should it not, a standard descriptor is never closed here.
// `keepOld`: the log holds the crashed run's log, which could not be made
// the crash log; this run's lines then follow it instead of replacing it.
void redirectStreamsToLog(bool keepOld)
{
    const QByteArray path = QFile::encodeName(logFilePath());
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = ::open(path.constData(),
                          O_WRONLY | O_CREAT | (keepOld ? 0 : O_TRUNC) | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        logProblem() = logFailure(logFilePath(), errno);
    if (fd >= 0) {
        // Kept for a log that cannot be written further.
        g_outBefore = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        g_errBefore = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        g_logPath = path;
        // The duplicates do not inherit O_CLOEXEC.
        if (fd != STDOUT_FILENO)
            ::dup2(fd, STDOUT_FILENO);
        if (fd != STDERR_FILENO)
            ::dup2(fd, STDERR_FILENO);
        if (fd > STDERR_FILENO)
            ::close(fd);
        else
            ::fcntl(fd, F_SETFD, 0); // it stays a standard descriptor
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 4096);
    std::setvbuf(stderr, nullptr, _IOLBF, 4096);
    if (fd >= 0) {
        // Qt's own output to standard error, watched for a failed write.
        g_writeMessage = qInstallMessageHandler(watchedLogMessage);
        if (!g_writeMessage)
            qInstallMessageHandler(nullptr);
    }
}

// Tells the user that the previous run crashed and names the file that
// holds that run's log: the crash log when the log became it, else the log
// file itself, which this run must then not empty (the result is true).  A
// crash log of an earlier crash is never named for this one; without any log
// of the crashed run the notice says so and nothing is opened.
bool reportPreviousCrash()
{
    const QString log = logFilePath();
    const QString crashLog = crashLogFilePath();
    QString text = QStringLiteral("It seems that the application crashed last time. ");
    QString holder; // the file with the crashed run's log; empty when none
    bool keepLog = false;
    // rename(2) replaces an older crash log in one step.
    if (::rename(QFile::encodeName(log).constData(), QFile::encodeName(crashLog).constData()) == 0) {
        holder = crashLog;
        text += QStringLiteral("Please report the logfile to the developers:\n") + crashLog;
    } else {
        const int err = errno;
        if (!QFileInfo::exists(log)) {
            text += QStringLiteral("Its log file %1 was not found, so there is no log to report.").arg(log);
        } else {
            holder = log;
            keepLog = true;
            text += QStringLiteral("Please report the logfile to the developers:\n") + log
                    + QStringLiteral("\n(It could not be renamed to %1: %2. The log of this run follows "
                                     "it in the same file.)")
                          .arg(crashLog, qt_error_string(err));
        }
    }
    QMessageBox::information(nullptr, QStringLiteral("Crash detected"), text, QMessageBox::Ok);
    if (!holder.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(holder));
    return keepLog;
}

void installFatalHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = crashSignalHandler;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER: a fault inside the report enters the handler again, which
    // ends the process with the report's status (enterCrashReport) instead of
    // the kernel killing it by the blocked signal.
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGFPE, &action, nullptr);
    std::set_terminate(crashTerminateHandler);
}

} // namespace

void ensureStandardStreamsOpen()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is taken, and all below fd are open.
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null > fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

bool installThreadSignalStack()
{
    if (t_altStack.mapping)
        return true;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)
        && current.ss_size >= kAltStackSize)
        return true; // a large enough stack is already in place
    const long pageSize = sysconf(_SC_PAGESIZE);
    const size_t guard = pageSize > 0 ? size_t(pageSize) : 4096;
    const size_t total = kAltStackSize + guard;
    void *mem = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mem == MAP_FAILED)
        return false;
    char *base = static_cast<char *>(mem);
    mprotect(base, guard, PROT_NONE); // stacks grow down: the guard lies below
    stack_t stack{};
    stack.ss_sp = base + guard;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(mem, total);
        return false;
    }
    t_altStack.mapping = base;
    t_altStack.mappingSize = total;
    t_altStack.guard = guard;
    return true;
}

QString makeAppDataDir()
{
    // DataLocation: deprecated name of AppLocalDataLocation (the local, not
    // the roaming, per-user data directory where the two differ).
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir dir(location);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    return dir.absolutePath();
}

QString appDataDir()
{
    static const QString dir = makeAppDataDir();
    return dir;
}

QString logFilePath()
{
    return appDataDir() + QStringLiteral("/TarvoViewer.log");
}

QString crashLogFilePath()
{
    return appDataDir() + QStringLiteral("/TarvoViewerCrash.log");
}

QString crashMarkerPath()
{
    return appDataDir() + QStringLiteral("/crash");
}

QString logFileProblem()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    return logProblem();
}

bool logWritingStopped()
{
    return g_logStopped.load();
}

void startupCrashCheck()
{
    qputenv("TARVOHOME", QCoreApplication::applicationDirPath().toUtf8());

    const QString marker = crashMarkerPath();
    bool keepLog = false;
    if (QFile::exists(marker)) {
        QFile::remove(marker);
        keepLog = reportPreviousCrash();
    }

    redirectStreamsToLog(keepLog);
    // Told once: every later message that would point to the log does not.
    if (!logProblem().isEmpty())
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          logProblem()
                              + QStringLiteral("\nThis run keeps no log; its messages go to the standard "
                                               "error output only."));

    prepareMarkerPath();
    StackWalker::prepare();
    installThreadSignalStack();
    installFatalHandlers();
}

void crashSignalHandler(int sig)
{
    enterCrashReport(sig);
    createCrashMarker();
    signalHandler(sig);
}

void crashTerminateHandler()
{
    enterCrashReport(kAbortReport);
    createCrashMarker();
    terminateHandler();
}

void signalHandler(int sig)
{
    writeStderr("signalHandler detected signal ");
    writeNumber(sig);
    writeStderr("\n");
    printStackTrace();
    // _exit: running exit handlers and destructors in a broken process could
    // hang or crash again before the status is reported.
    _exit(sig);
}

void terminateHandler()
{
    writeStderr("terminate called\n");
    printStackTrace();
    std::abort();
}
