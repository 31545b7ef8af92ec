#include "netsvgstore.h"

#include <QDebug>
#include <QFile>

std::pair<QByteArray, bool> loadSvgFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "error: cannot open file" << path;
        return {QByteArray(), false};
    }
    return {file.readAll(), true};
}

TemplateCache<QByteArray> NetSVGStore(QStringLiteral("NetSVGStore"), loadSvgFile);
