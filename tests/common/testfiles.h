#pragma once
// Writing and reading fixture files in tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <utime.h>

// Writes `content` to `path` (replacing the file), making its folder first;
// false when the file could not be written in full.
inline bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The whole content of the file at `path`; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies the folder `from` with everything below it to `to` (made when
// missing); false when something could not be copied.
inline bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

// Sets the modification (and access) time of `path` to `seconds` since the
// epoch, as files unpacked from one archive share one time.
inline bool setModificationTime(const QString &path, long seconds)
{
    struct utimbuf times {};
    times.actime = seconds;
    times.modtime = seconds;
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}
