#pragma once
// Children of a test (the test executable started again, or a driver) run
// side by side under one watchdog that tells a child that is blocked from
// one that is merely slow.  The machine a test runs on may be loaded many
// times over, and a sanitizer build runs several times slower: a limit of
// wall-clock time alone cuts off slow children that were about to end, or
// has to be so long that a real block costs minutes.  So the watchdog looks
// at each child's state in /proc every few hundred milliseconds:
//  - blocked: the child's main thread sleeps (state S, waiting for an event
//    such as a writer on a pipe) and the whole process has used no CPU time
//    for `stallMs`.  A child that waits for the disk (state D) or for a CPU
//    (state R) is slow, not blocked.  The kernel function the child's
//    threads wait in (wchan) is told with it;
//  - runaway: the child has used more CPU time than `cpuSeconds` (spinning
//    on an endless file, say), which does not depend on the load;
//  - too big: its resident peak (VmHWM) passed `memoryKiB`;
//  - and as a last resort, more wall-clock time than `wallMs`.
// CPU time and wall-clock limits are scaled by timeScale(), which follows
// QTEST_FUNCTION_TIMEOUT as tests/CMakeLists.txt raises it for sanitizer
// builds.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

// How much slower than a plain build the tests run here: QtTest's function
// timeout over its default of 300 s, at least 1.
inline double timeScale()
{
    const qint64 functionTimeout = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
    return functionTimeout > 300000 ? double(functionTimeout) / 300000.0 : 1.0;
}

struct WatchLimits
{
    int stallMs = 6000;                      // asleep without CPU this long: blocked
    double cpuSeconds = 60;                  // CPU time beyond this: runaway (scaled)
    qint64 wallMs = 240000;                  // wall-clock backstop (scaled)
    qint64 memoryKiB = qint64(1536) * 1024;  // resident peak beyond this: too big
    int parallel = qMax(2, QThread::idealThreadCount());
};

struct WatchedChild
{
    enum End {
        NotRun,
        Exited,        // ended by itself (normally or by a signal)
        Blocked,       // asleep without progress: killed
        Runaway,       // too much CPU time: killed
        TooBig,        // resident peak beyond the bound: killed
        TooLong,       // wall-clock backstop: killed
        FailedToStart
    };

    // Given.
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString workingDirectory; // "" the parent's

    // Found.
    End end = NotRun;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QString out;
    QString err;
    QString why;            // how the watchdog ended it ("" when it ended by itself)
    qint64 peakKiB = 0;     // largest resident peak seen
    double cpuSeconds = 0;  // CPU time as last seen
    qint64 wallMs = 0;

    // Ended by itself with exit code 0.
    bool succeeded() const { return end == Exited && status == QProcess::NormalExit && exitCode == 0; }
    bool killedByWatchdog() const { return end == Blocked || end == Runaway || end == TooBig || end == TooLong; }
    // One line on how the child ended, for a failure message.
    QString summary() const
    {
        switch (end) {
        case Exited:
            return status == QProcess::NormalExit ? QStringLiteral("exited with %1").arg(exitCode)
                                                  : QStringLiteral("crashed");
        case FailedToStart:
            return QStringLiteral("could not start");
        case NotRun:
            return QStringLiteral("never ran");
        default:
            return why;
        }
    }
};

namespace childwatch_detail {

struct ProcState
{
    bool valid = false;
    char state = '?';
    double cpuSeconds = 0;
    qint64 peakKiB = 0;
};

inline QByteArray readProc(const QString &path)
{
    // /proc files report a size of 0: read until the end.
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? f.readAll() : QByteArray();
}

inline ProcState procState(qint64 pid)
{
    ProcState s;
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name is in parentheses and may hold blanks: the fields
    // after it start with the state (field 3); utime and stime are fields 14
    // and 15 and count the whole process, all threads.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return s;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return s;
    static const double ticks = double(sysconf(_SC_CLK_TCK));
    s.state = fields[0].isEmpty() ? '?' : fields[0][0];
    s.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    for (const QByteArray &line : readProc(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("VmHWM:"))
            s.peakKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    s.valid = true;
    return s;
}

// The kernel functions the threads of `pid` wait in, each once.
inline QString waitChannels(qint64 pid)
{
    QStringList channels;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString channel = QString::fromLatin1(readProc(tasks + QLatin1Char('/') + tid + QStringLiteral("/wchan")));
        if (!channel.isEmpty() && channel != QLatin1String("0") && !channels.contains(channel))
            channels << channel;
    }
    return channels.isEmpty() ? QStringLiteral("unknown") : channels.join(QStringLiteral(", "));
}

} // namespace childwatch_detail

// Runs `children`, at most `limits.parallel` at once, and returns when every
// one has ended or been killed.
inline void runWatched(const std::vector<WatchedChild *> &children, const WatchLimits &limits = WatchLimits())
{
    using namespace childwatch_detail;
    struct Running
    {
        WatchedChild *child;
        std::unique_ptr<QProcess> process;
        QElapsedTimer wall;
        QElapsedTimer sinceProgress;  // since the CPU time last grew or the child last ran
        double lastCpu = -1;
        bool done = false;
    };
    const double scale = timeScale();
    const double cpuLimit = limits.cpuSeconds * scale;
    const qint64 wallLimit = qint64(limits.wallMs * scale);

    QEventLoop loop;
    std::vector<std::unique_ptr<Running>> running;
    size_t next = 0;
    int active = 0;

    std::function<void()> startMore;
    auto finish = [&](Running &r) {
        if (r.done)
            return;
        r.done = true;
        r.child->wallMs = r.wall.elapsed();
        r.child->out = QString::fromUtf8(r.process->readAllStandardOutput());
        r.child->err = QString::fromUtf8(r.process->readAllStandardError());
        --active;
        startMore();
        if (active == 0 && next == children.size())
            loop.quit();
    };
    auto kill = [&](Running &r, WatchedChild::End end, const QString &why) {
        r.child->end = end;
        r.child->why = why;
        r.process->kill();
    };
    startMore = [&] {
        while (active < limits.parallel && next < children.size()) {
            auto r = std::make_unique<Running>();
            r->child = children[next++];
            r->process = std::make_unique<QProcess>();
            Running *rp = r.get();
            QProcess *p = r->process.get();
            QObject::connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                             [&, rp](int code, QProcess::ExitStatus status) {
                                 if (rp->child->end == WatchedChild::NotRun)
                                     rp->child->end = WatchedChild::Exited;
                                 rp->child->exitCode = code;
                                 rp->child->status = status;
                                 finish(*rp);
                             });
            QObject::connect(p, &QProcess::errorOccurred, &loop, [&, rp](QProcess::ProcessError e) {
                if (e != QProcess::FailedToStart)
                    return;
                rp->child->end = WatchedChild::FailedToStart;
                rp->child->err = QStringLiteral("could not start: ") + rp->process->errorString();
                finish(*rp);
            });
            ++active;
            p->setProcessEnvironment(r->child->environment);
            if (!r->child->workingDirectory.isEmpty())
                p->setWorkingDirectory(r->child->workingDirectory);
            r->wall.start();
            r->sinceProgress.start();
            running.push_back(std::move(r));
            p->start(rp->child->program, rp->child->arguments);
        }
    };

    QTimer poll;
    poll.setInterval(200);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        for (auto &r : running) {
            if (r->done || r->child->end != WatchedChild::NotRun)
                continue;
            const qint64 pid = r->process->processId();
            const ProcState s = pid > 0 ? procState(pid) : ProcState();
            if (!s.valid)
                continue;
            WatchedChild &c = *r->child;
            c.peakKiB = qMax(c.peakKiB, s.peakKiB);
            c.cpuSeconds = s.cpuSeconds;
            const bool progress = s.cpuSeconds != r->lastCpu || s.state != 'S';
            r->lastCpu = s.cpuSeconds;
            if (progress)
                r->sinceProgress.restart();
            if (c.peakKiB > limits.memoryKiB)
                kill(*r, WatchedChild::TooBig,
                     QStringLiteral("killed: resident peak %1 MiB passed %2 MiB")
                         .arg(c.peakKiB / 1024).arg(limits.memoryKiB / 1024));
            else if (r->sinceProgress.elapsed() >= limits.stallMs)
                kill(*r, WatchedChild::Blocked,
                     QStringLiteral("blocked: asleep without CPU time for %1 s (after %2 s of CPU), waiting in %3")
                         .arg(r->sinceProgress.elapsed() / 1000).arg(s.cpuSeconds, 0, 'f', 1).arg(waitChannels(pid)));
            else if (s.cpuSeconds > cpuLimit)
                kill(*r, WatchedChild::Runaway,
                     QStringLiteral("runaway: %1 s of CPU time, more than %2 s")
                         .arg(s.cpuSeconds, 0, 'f', 1).arg(cpuLimit, 0, 'f', 0));
            else if (r->wall.elapsed() > wallLimit)
                kill(*r, WatchedChild::TooLong,
                     QStringLiteral("too long: %1 s and not ended (%2 s of CPU time)")
                         .arg(r->wall.elapsed() / 1000).arg(s.cpuSeconds, 0, 'f', 1));
        }
    });
    poll.start();
    startMore();
    if (active > 0)
        loop.exec();
}
