#pragma once
// Files that are there but cannot be read, made when a test runs: a pipe
// without a writer (opening it for reading would wait for one), a symbolic
// link to /dev/zero (a device that never ends) and a file just over a bound
// (sparse: its size costs no disk), with the words the door gives for each.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

struct UnreadableKind
{
    QString name;  // "pipe", "link to /dev/zero", "over the bound"
    QString words; // the start of the door's reason
};

// The kinds for a file read in one piece (refused by its size) or line by
// line (refused line by line: a line longer than the bound).
inline QList<UnreadableKind> unreadableKinds(bool wholeFile)
{
    return {{QStringLiteral("pipe"), QStringLiteral("is not a regular file")},
            {QStringLiteral("link to /dev/zero"), QStringLiteral("is not a regular file")},
            {QStringLiteral("over the bound"),
             wholeFile ? QStringLiteral("is too large to be read") : QStringLiteral("1 line")}};
}

// Makes `path` a file of the kind named; `bound` is the size (whole file) or
// the line length (line by line) just past which the file is made.
inline bool makeUnreadable(const QString &path, const QString &kind, qint64 bound)
{
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(native.constData(), 0644) == 0;
    if (kind == QLatin1String("link to /dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    // One line of zero bytes longer than the bound, then a line end.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(bound + 2))
        return false;
    return f.seek(bound + 1) && f.write("\n", 1) == 1;
}
