#include "reference_reader.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace Reference {

namespace {

bool readLines(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    const QString text = stream.readAll();
    lines = text.split(QStringLiteral("\n"));
    return true;
}

QString stripQuotes(QString s)
{
    s = s.trimmed();
    if (s.startsWith(QLatin1Char('"')) || s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('"')) || s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    return s;
}

bool isNodeType(const QString &type)
{
    return type == QLatin1String("n") || type == QLatin1String("d");
}

bool isEdgeType(const QString &type)
{
    static const QStringList edgeTypes = {"p", "g", "r", "v", "s", "k", "w", "c", "f"};
    return edgeTypes.contains(type);
}

} // namespace

bool readGeom(const QString &path, Model &model)
{
    QStringList lines;
    if (!readLines(path, lines))
        return false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('*')))
            continue;
        const QStringList fields = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const QString type = stripQuotes(fields.at(0)).trimmed();
        Element ele;
        ele[QStringLiteral("type")] = type;
        ele[QStringLiteral("vis")] = QStringLiteral("AUTO");
        for (int i = 1; i < fields.size(); ++i) {
            const QStringList kv = fields.at(i).split(QLatin1Char('='));
            if (kv.size() != 2)
                continue;
            ele[stripQuotes(kv.at(0)).trimmed()] = stripQuotes(kv.at(1)).trimmed();
        }
        const QString name = ele[QStringLiteral("name")];
        if (isNodeType(type))
            model.nodes[name] = ele;
        else if (isEdgeType(type))
            model.edges[name] = ele;
        else
            model.others[name] = ele;
    }
    return true;
}

bool readValues(const QString &path, Model &model, long long *properties)
{
    QStringList lines;
    if (!readLines(path, lines))
        return false;
    long long count = 0;
    for (const QString &raw : lines) {
        const QStringList fields = raw.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const QStringList first = fields.at(0).split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (first.size() != 2 || stripQuotes(first.at(0)).compare(QLatin1String("name"), Qt::CaseInsensitive) != 0)
            continue;
        const QString name = stripQuotes(first.at(1));
        Element *ele = nullptr;
        for (Elements *container : {&model.nodes, &model.edges, &model.others}) {
            auto it = container->find(name);
            if (it != container->end()) {
                ele = &it->second;
                break;
            }
        }
        if (!ele)
            continue;
        for (int i = 1; i < fields.size(); ++i) {
            ++count;
            const QStringList kv = fields.at(i).split(QLatin1Char('='));
            if (kv.size() != 2)
                continue;
            (*ele)[stripQuotes(kv.at(0))] = stripQuotes(kv.at(1));
        }
    }
    if (properties)
        *properties += count;
    return true;
}

} // namespace Reference
