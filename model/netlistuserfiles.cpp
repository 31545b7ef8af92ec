/*
 * Adds the user's own templates and element types to the maps of a NetListProperties object.
 * readTemplates goes through a text file line by line and stores each value at once.
 * readCustomTypes parses the whole JSON document first, then enters each type of a known kind in a
 * pair of name maps and merges its template into the same template table. A file that cannot be
 * opened ends either reader with a thrown text, while a malformed JSON document is only logged.
 */
#include "netlistuserfiles.h"
#include "services/fileaccess.h"

#include "netlistproperties.h"
#include "services/utilities.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QTextStream>

namespace {

// Text of a template value: strings as they are, numbers with 16 significant
// digits, booleans as "true"/"false"; anything else is empty.
QString templateValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Sixteen digits keep 0.1 as "0.1"; seventeen would give "0.10000000000000001".
        return QString::number(value.toDouble(), 'g', 16);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

} // namespace

void readTemplates(const QString &path, NetListProperties &props)
{
    TextFileReader in(path); // the platform's local code page
    if (!in.isOpen())
        throw QStringLiteral("File with element templates ") + path
            + (in.check().present() ? QLatin1Char(' ') + in.check().words + QLatin1Char('!')
                                    : QStringLiteral(" not found!"));

    QString line;
    while (in.readLine(line)) {
        const qint64 lineNumber = in.lineNumber();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Empty parts are kept, so "p;x;" is valid and sets an empty value, while a value with a
        // semicolon of its own makes four fields and stops the reading.
        const QStringList fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts);
        if (fields.size() != 3) {
            throw QStringLiteral("File with element templates ") + path
                + QStringLiteral(" contains at least one invalid line! Stopped!") + filePlace(path, lineNumber);
        }
        // Indexing creates the template if the type has none yet, without asking whether the type
        // is registered. Type and key are trimmed, but the value keeps its blanks.
        element &tpl = props.templates[fields.at(0).trimmed()];
        tpl[fields.at(1).trimmed()] = fields.at(2);
    }
}

void readCustomTypes(const QString &path, NetListProperties &props)
{
    QJsonObject document;
    FileCheck why;
    if (!readJsonObject(path, document, &why)) {
        if (why.kind != FileCheck::Malformed)
            throw QStringLiteral("File with Custom element Types '") + path
                + (why.present() ? QStringLiteral("' ") + why.words + QLatin1Char('!')
                                 : QStringLiteral("' not found!"));
        qWarning().noquote() << QStringLiteral("NetListProperties: File with Custom element Types '%1' "
                                               "cannot be parsed: it %2; file ignored")
                                    .arg(path, why.words);
        return;
    }

    const QJsonValue types = document.value(QLatin1String("types"));
    if (!types.isArray())
        return;

    const QJsonArray entries = types.toArray();
    for (const QJsonValue &entryValue : entries) {
        // An entry that is no object turns into an empty one, so it has no valid kind and no
        // template and changes nothing.
        const QJsonObject entry = entryValue.toObject();
        const QString kind = entry.value(QLatin1String("kind")).toString();
        const QString shortName = entry.value(QLatin1String("short")).toString();
        const QString longName = entry.value(QLatin1String("long")).toString();

        NetListProperties::NameMap *forward = nullptr;
        NetListProperties::NameMap *reverse = nullptr;
        if (kind == QLatin1String("node")) {
            forward = &props.nodeTypes;
            reverse = &props.nodeTypesByLong;
        } else if (kind == QLatin1String("edge")) {
            forward = &props.edgeTypes;
            reverse = &props.edgeTypesByLong;
        } else if (kind == QLatin1String("box")) {
            forward = &props.boxTypes;
            reverse = &props.boxTypesByLong;
        } else if (kind == QLatin1String("subassembly")) {
            forward = &props.subassemblyTypes;
            reverse = &props.subassemblyTypesByLong;
        }
        // An unknown kind leaves both pointers null and the type unregistered, but its template
        // below is still read.
        if (forward) {
            (*forward)[shortName] = longName;
            (*reverse)[longName] = shortName;
        } else {
            qDebug() << QStringLiteral("NetListProperties: ") + kind + QStringLiteral(" is not a valid typeKind")
                     << Qt::endl;
        }

        const QJsonValue tplValue = entry.value(QLatin1String("template"));
        if (!tplValue.isObject()) {
            qDebug() << QStringLiteral("NetListProperties: type ") + longName + QStringLiteral("has no template")
                     << Qt::endl;
            continue;
        }
        // Keys are merged: a template that already exists keeps the keys this entry does not name.
        // An empty "template" object still creates an entry, so the type later appears among the
        // element types.
        element &tpl = props.templates[shortName];
        const QJsonObject tplObject = tplValue.toObject();
        for (auto it = tplObject.constBegin(); it != tplObject.constEnd(); ++it)
            tpl[it.key()] = templateValueText(it.value());
    }
}
