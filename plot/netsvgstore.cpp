#include "netsvgstore.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

std::pair<QByteArray, bool> loadSvgFile(const QString &path)
{
    // A symbol table may name anything: only a regular file is opened (a
    // named pipe would block the open, a device never end), and only as much
    // as a symbol may hold is read.
    auto refused = [&path](const char *why) {
        qDebug().noquote() << "error: cannot open file" << path + QLatin1String(": ") + QLatin1String(why);
        return std::pair<QByteArray, bool>(QByteArray(), false);
    };
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return refused("not a regular file");
    if (info.size() > maxSvgFileSize)
        return refused("larger than 64 MiB");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "error: cannot open file" << path;
        return {QByteArray(), false};
    }
    // Read in parts: a read of the largest size allowed would reserve that
    // much for every file, and the store keeps what it is given.
    QByteArray contents;
    for (;;) {
        const qint64 room = maxSvgFileSize + 1 - contents.size();
        const QByteArray part = file.read(qMin<qint64>(room, qint64(1) << 20));
        if (part.isEmpty())
            break;
        contents += part;
        if (contents.size() > maxSvgFileSize)
            return refused("larger than 64 MiB");
    }
    contents.squeeze();
    return {contents, true};
}

TemplateCache<QByteArray> NetSVGStore(QStringLiteral("NetSVGStore"), loadSvgFile);
