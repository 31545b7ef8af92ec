#pragma once
// The window's road taken in a child process: the test executable started
// again, told by an environment variable which road to take, under the
// watchdog of childwatch.h.  Shared here by both sides:
//  - the folder a road works in: a copy of the demo workspace and of the
//    embedded user folder, writable, below a temporary folder of its own;
//  - the child's environment: offscreen, its own home and user folder;
//  - the child's report on standard output, one line per fact, each line
//    starting with a tag ("STEP:" before each step, "BOX:" ...), and the
//    parent's reading of it;
//  - the bound on the child's address space.

#include "childwatch.h"

#include "services/fileaccess.h"
#include "services/tarvomsg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <cstdio>

#include <sys/resource.h>

namespace roadchild {

// The demo workspace of the source tree and the embedded user folder.
inline QString demoDir() { return QStringLiteral(TARVO_SOURCE_DIR "/examples/demo"); }
inline QString embeddedUserDir() { return QStringLiteral(":/user"); }

// Below a road's folder: the workspace, the home (TARVOHOME) with its user
// folder, and the scenario the road opens.
inline QString workspace() { return QStringLiteral("demo"); }
inline QString homeDir() { return QStringLiteral("home"); }
inline QString userDir() { return QStringLiteral("home/user"); }
inline QString scenario() { return QStringLiteral("demo/case1/scen1/scen1.scen"); }

// The resident peak a road may reach.
constexpr qint64 kMemoryKiB = qint64(1536) * 1024;

// Copies the folder `from` with everything below it (hidden files too) to
// `to`, each file readable and writable by its owner, also when the source
// is read-only (the embedded files); with `dated` valid, each copied file is
// dated then, so that a file the road writes shows by its date.  False when
// something could not be copied.
inline bool copyWritableTree(const QString &from, const QString &to, const QDateTime &dated = QDateTime())
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        if (!QFile::copy(it.filePath(), target)
            || !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
            return false;
        if (dated.isValid()) {
            QFile copy(target);
            if (!copy.open(QIODevice::ReadWrite) || !copy.setFileTime(dated, QFileDevice::FileModificationTime))
                return false;
        }
    }
    return true;
}

// A road's folder below `root`: the demo workspace and the user folder
// filled with the embedded defaults.
inline bool makeRoadFolder(const QString &root, const QDateTime &dated = QDateTime())
{
    return copyWritableTree(demoDir(), root + QLatin1Char('/') + workspace(), dated)
           && copyWritableTree(embeddedUserDir(), root + QLatin1Char('/') + userDir(), dated);
}

// The environment of a road's child working below `root`: offscreen, with
// its home (and TARVOHOME) there and message boxes held unless `batch` is
// false (then they are shown).
inline QProcessEnvironment roadEnvironment(const QString &root, bool batch = true)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = root + QLatin1Char('/') + homeDir();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (batch) {
        env.insert(QStringLiteral("TARVO_BATCH"), QStringLiteral("1"));
    } else {
        env.remove(QStringLiteral("TARVO_BATCH"));
        env.remove(QStringLiteral("TARVO_CUSTOM"));
    }
    env.insert(QStringLiteral("TARVOHOME"), home);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    return env;
}

// A child of the road below `root`: this executable again, without
// arguments (the window would open its first argument).
inline WatchedChild roadChild(const QString &root, bool batch = true)
{
    WatchedChild c;
    c.program = QCoreApplication::applicationFilePath();
    c.environment = roadEnvironment(root, batch);
    return c;
}

// ---- the child's side ----------------------------------------------------

// Tells one fact on standard output: `tag` and `text`, its line breaks
// written as "\n".  Safe from any thread (the door's hook may be called from
// a reader's workers).
inline void tell(const char *tag, QString text)
{
    static QMutex mutex;
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    QMutexLocker lock(&mutex);
    std::printf("%s%s\n", tag, text.toUtf8().constData());
    std::fflush(stdout);
}

// Tells each box the road asked for ("BOX:<text>"), in its order.
inline void tellBoxes(const TarvoMsg::BoxHold &boxes)
{
    for (const QString &text : boxes.texts())
        tell("BOX:", text);
}

// While it lives, each file the door opens is told ("READ:<path>").
struct TellOpens
{
    TellOpens() { setBeforeOpenHook([](const QString &path) { tell("READ:", path); }); }
    ~TellOpens() { setBeforeOpenHook(nullptr); }
    TellOpens(const TellOpens &) = delete;
    TellOpens &operator=(const TellOpens &) = delete;
};

// Whether this build runs under a sanitizer that reserves address space of
// its own.
constexpr bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// A safety net for the machine, well above the resident bound the watchdog
// holds a road to (kMemoryKiB), so that a road that would pass the bound is
// seen passing it rather than failing quietly at an allocation.  The
// sanitizers reserve address space of their own: the watchdog alone bounds
// it there.
inline void boundAddressSpace()
{
    if (sanitized())
        return;
    struct rlimit bound;
    bound.rlim_cur = bound.rlim_max = rlim_t(4) << 30;
    setrlimit(RLIMIT_AS, &bound);
}

// The application of a road's child: started as `program` alone (the
// window would open a first argument).
struct RoadApplication
{
    int argc = 1;
    char *argv[2];
    QApplication app;

    explicit RoadApplication(char *program) : argv{program, nullptr}, app(argc, argv) {}
};

// ---- the parent's side ---------------------------------------------------

// One road's child and the reading of its report.
struct RoadReport
{
    WatchedChild child;

    // The texts told with `tag`, as written (line breaks as "\n").
    QStringList tagged(const char *tag) const
    {
        QStringList values;
        for (const QString &line : child.out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(tag)))
                values << line.mid(int(qstrlen(tag)));
        return values;
    }
    // The texts told with `tag`, their line breaks restored.
    QStringList told(const char *tag) const
    {
        QStringList values = tagged(tag);
        for (QString &value : values)
            value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return values;
    }
    // The step the child told last.
    QString lastStep() const
    {
        const QStringList steps = tagged("STEP:");
        return steps.isEmpty() ? QStringLiteral("<before the first step>") : steps.last();
    }
    // The last `count` lines of the child's log.
    QString tail(int count = 12) const
    {
        const QStringList lines = child.err.split(QLatin1Char('\n'));
        return lines.mid(qMax(0, lines.size() - count)).join(QLatin1Char('\n'));
    }
};

// The main function of a road test: the road's child when `childVariable`
// is set (`road` gets the program's name), the test `Test` otherwise.
template <class Test>
int roadTestMain(int argc, char **argv, const char *childVariable, int (*road)(char *program))
{
    if (qEnvironmentVariableIsSet(childVariable))
        return road(argv[0]);
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace roadchild
