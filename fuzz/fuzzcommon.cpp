/*
 * Prepares the process for a fuzz run and moves input bytes between memory and a private scratch
 * directory. The path of that directory is shared state: init() sets it, and the file helpers
 * build their paths from it, so init() has to run first. Set-up and write failures that are
 * detected abort the process, so a reader is not run on a file that could not be opened.
 */
#include "fuzzcommon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Fuzz {

const char *const separator = "\n#@@#\n";

namespace {

QString &scratch()
{
    static QString dir;
    return dir;
}

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    // A fatal message still ends the run (Qt aborts after the handler).
    if (type == QtFatalMsg)
        fprintf(stderr, "FATAL: %s\n", qPrintable(msg));
}

void removeScratch()
{
    if (!scratch().isEmpty())
        QDir(scratch()).removeRecursively();
}

} // namespace

void init(int *argc, char ***argv)
{
    // A scratch path already set marks the process as prepared.
    if (!scratch().isEmpty())
        return;
    // The environment has to be set before the QApplication below is built, since Qt picks its
    // platform plugin then.
    setenv("TARVO_BATCH", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    const char *shm = "/dev/shm";
    const std::string base = (access(shm, W_OK) == 0 ? std::string(shm) : QDir::tempPath().toStdString())
                             + "/tarvofuzz-XXXXXX";
    std::string tmpl = base;
    // mkdtemp replaces the X characters in place, so tmpl holds the real path afterwards.
    if (!mkdtemp(&tmpl[0])) {
        perror("mkdtemp");
        std::abort();
    }
    scratch() = QString::fromStdString(tmpl);
    QDir().mkpath(scratch() + QStringLiteral("/user"));
    setenv("TARVOHOME", tmpl.c_str(), 1);
    // The static string in scratch() was constructed before this registration, so it is destroyed
    // only after the handler has used it.
    atexit(removeScratch);

    const char *verbose = getenv("FUZZ_VERBOSE");
    if (!verbose || std::string(verbose) != "1")
        qInstallMessageHandler(quietHandler);

    // Kept for the life of the process; libFuzzer never returns normally.
    static int qtArgc = 1;
    static char arg0[] = "tarvofuzz";
    static char *qtArgv[] = {arg0, nullptr};
    (void)argc;
    (void)argv;
    // QApplication keeps references to its argc and argv, hence the static variables.
    if (!QCoreApplication::instance())
        new QApplication(qtArgc, qtArgv);
}

QString scratchDir()
{
    return scratch();
}

QString userDir()
{
    return scratch() + QStringLiteral("/user");
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratch() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    file.write(bytes);
    file.close();
    return path;
}

QString writeFile(const QString &name, const uint8_t *data, size_t size)
{
    return writeFile(name, bytes(data, size));
}

// A missing path is no error, so callers can clear a name before its first use.
void removePath(const QString &name)
{
    const QString path = scratch() + QLatin1Char('/') + name;
    QFileInfo info(path);
    if (info.isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

QList<QByteArray> split(const QByteArray &all, int parts)
{
    const QByteArray sep(separator);
    QList<QByteArray> out;
    int from = 0;
    // Stops at parts - 1 pieces so that the remainder forms the last one: three sections split
    // with parts = 2 give the first, then the other two with their separator.
    while (out.size() < parts - 1) {
        const int at = all.indexOf(sep, from);
        if (at < 0)
            break;
        out << all.mid(from, at - from);
        from = at + sep.size();
    }
    out << all.mid(from);
    // Padding lets callers use at(i) for every i below parts, even on empty input.
    while (out.size() < parts)
        out << QByteArray();
    return out;
}

} // namespace Fuzz
