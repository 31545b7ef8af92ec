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
    QByteArray contents = file.read(maxSvgFileSize + 1);
    if (contents.size() > maxSvgFileSize)
        return refused("larger than 64 MiB");
    return {contents, true};
}

TemplateCache<QByteArray> NetSVGStore(QStringLiteral("NetSVGStore"), loadSvgFile);
