#pragma once
// Running one row of a data-driven test where /proc is not mounted, as in a
// container or chroot without it.  The row runs again in a child of the test
// program (the same function and data tag); the child takes /proc away from
// its own view of the file system (a private mount namespace, which needs
// the privilege to make one) and runs the row's body; the parent checks
// that the child passed.
//
//     QFETCH(bool, withoutProc);
//     if (withoutProc)
//         TARVO_RUN_ROW_WITHOUT_PROC();
//     ... the row's body ...

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace WithoutProc {

inline const char *childVariable()
{
    return "TARVO_TEST_ROW_WITHOUT_PROC";
}

inline bool inChild()
{
    return qEnvironmentVariableIsSet(childVariable());
}

// In the child: /proc unmounted for this thread's view.  False when that
// is not allowed here.
inline bool hideProc()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (::umount2("/proc", MNT_DETACH) != 0)
        return false;
    return ::access("/proc/self/fd", F_OK) != 0;
}

struct ChildRun
{
    bool finished = false;
    int exitCode = -1;
    bool skipped = false;
    QString output;
};

// In the parent: the current row again in a child that hides /proc.
inline ChildRun runCurrentRow()
{
    ChildRun run;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable()), QStringLiteral("1"));
    // The leak check at exit lists the process's threads in /proc, which the
    // child hides: it would end the child with a fatal error of its own.  The
    // child runs one row; the parent's run keeps the leak check.
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS"}) {
        const QString key = QString::fromLatin1(name);
        const QString value = env.value(key);
        env.insert(key, value + (value.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString row = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char(':')
                        + QString::fromLatin1(QTest::currentDataTag());
    child.start(QCoreApplication::applicationFilePath(), {row});
    run.finished = child.waitForFinished(60000);
    if (!run.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.skipped = run.output.contains(QLatin1String("SKIP   :"));
    return run;
}

} // namespace WithoutProc

// In the parent: runs the row in the child and returns from the test
// function with its verdict.  In the child: hides /proc and goes on with the
// row's body (skipped where no mount namespace may be made).
#define TARVO_RUN_ROW_WITHOUT_PROC()                                                                   \
    do {                                                                                               \
        if (!WithoutProc::inChild()) {                                                                 \
            const WithoutProc::ChildRun run_ = WithoutProc::runCurrentRow();                           \
            QVERIFY2(run_.finished, qPrintable(QStringLiteral("the child did not end within 60 s\n")  \
                                                + run_.output));                                       \
            if (run_.skipped && run_.exitCode == 0)                                                    \
                QSKIP("no mount namespace without /proc can be made here");                            \
            QVERIFY2(run_.exitCode == 0, qPrintable(run_.output));                                     \
            return;                                                                                    \
        }                                                                                              \
        if (!WithoutProc::hideProc())                                                                  \
            QSKIP("no mount namespace without /proc can be made here");                                \
    } while (false)
