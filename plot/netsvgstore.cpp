#include "netsvgstore.h"

#include "services/fileaccess.h"

#include <QDebug>

std::pair<QByteArray, bool> loadSvgFile(const QString &path)
{
    // A symbol table may name anything: only a regular file is read (a named
    // pipe would block the opening, a device never end), and only as much as
    // a symbol may hold.
    QByteArray contents;
    FileCheck why;
    if (!readWholeFile(path, contents, &why, maxSvgFileSize)) {
        qDebug().noquote() << "error: cannot open file"
                           << (why.present() ? path + QLatin1Char(' ') + why.words : path);
        return {QByteArray(), false};
    }
    contents.squeeze();
    return {contents, true};
}

TemplateCache<QByteArray> NetSVGStore(QStringLiteral("NetSVGStore"), loadSvgFile);
