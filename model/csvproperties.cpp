/*
 * Reads a semicolon-separated table of attributes and answers which attribute belongs to which
 * group or element type. The constructor runs readFile, which fills rows, and then classify, which
 * spreads the names over the group lists and propsByType and sorts them. The membership test is a
 * binary search, so a list it is used on must stay in NoCaseLess order. If the file cannot be
 * opened, rows and the lists made from it stay empty.
 */
#include "csvproperties.h"
#include "services/fileaccess.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>

namespace {

// Reading starts after the first line that contains this text, in exactly this case; a file
// without it yields no rows.
const char *const headerMarker = "GEOM;SCEN;SCENCFG;GASPAR;RES;RESSUB";

// Type keys of the usage expression, in the order in which "alle" and a
// negation list them.
const QStringList &allTypeKeys()
{
    static const QStringList keys = {"n", "p", "v", "r", "f", "s", "g", "k", "w", "d", "c", "sub"};
    return keys;
}

// Matches the whole word without regard to case: "Pipe" gives "p". Other words, "alle" among them,
// give an empty string, which evaluateUsage drops.
QString typeKeyOfWord(const QString &word)
{
    static const std::pair<const char *, const char *> words[] = {
        {"node", "n"},     {"pipe", "p"},     {"valve", "v"},    {"regulator", "r"},
        {"flaptrap", "f"}, {"shortcut", "s"}, {"resistor", "g"}, {"cooler", "k"},
        {"heater", "w"},   {"drive", "d"},    {"compressor", "c"}, {"SUB", "sub"}};
    for (const auto &w : words) {
        if (word.compare(QLatin1String(w.first), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(w.second);
    }
    return QString();
}

// A row may have fewer fields than there are columns; a missing field counts as not set.
bool isSet(const QStringList &fields, int index)
{
    return index < fields.size()
        && fields.at(index).compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0;
}

} // namespace

CSVProperties::CSVProperties(const QString &path)
{
    QElapsedTimer timer;
    timer.start();

    readFile(path);
    classify();

    qInfo().noquote() << QStringLiteral("CSVProperties: init in %1s")
                             .arg(QString::number(timer.nsecsElapsed() / 1e9, 'g', 6));
}

void CSVProperties::readFile(const QString &path)
{
    TextFileReader in(path, QTextCodec::codecForName("Windows-1252") ? "Windows-1252" : nullptr);
    if (!in.isOpen()) {
        // One that is there but cannot be read (a pipe, a device ...) says why.
        qCritical() << QStringLiteral("CSVProperties: ") + path
                           + (in.check().present() ? QLatin1Char(' ') + in.check().words + QLatin1Char('!')
                                                   : QStringLiteral(" cannot be opened!"));
        return;
    }
    source = path;
    qInfo().noquote() << QStringLiteral("CSVProperties: using ") + source + QStringLiteral(" as source");

    const QString marker = QLatin1String(headerMarker);
    bool inHeader = true;
    QString line;
    while (in.readLine(line)) {
        if (inHeader) {
            if (line.contains(marker, Qt::CaseSensitive))
                inHeader = false;
            continue;
        }
        if (line.isEmpty())
            continue;

        QStringList fields = line.split(QLatin1Char(';'));
        for (QString &f : fields)
            f = f.trimmed();
        // Leading empty fields are skipped, so ";;pset;ja" gives the name pset and the rest "ja".
        // Column numbers count from the field after the name, not from the start of the line.
        int first = 0;
        while (first < fields.size() && fields.at(first).isEmpty())
            ++first;
        // A line of separators and blanks only names no attribute.
        if (first >= fields.size())
            continue;

        const QString name = fields.at(first);
        const QStringList rest = fields.mid(first + 1);
        // A later row of the same name replaces the earlier one, name included.
        rows.erase(name);
        // emplace does not overwrite, so without the erase above the earlier row would stay.
        rows.emplace(name, rest);
    }

    qInfo().noquote() << "CSVProperties: reading" << int(rows.size()) << "lines";
}

void CSVProperties::classify()
{
    for (const auto &row : rows) {
        const QString &name = row.first;
        const QStringList &fields = row.second;

        // rows holds each name once (without regard to case), so allParms does too.
        allParms.append(name);
        if (isSet(fields, GEOM))
            geomParms.append(name);
        if (isSet(fields, SCEN))
            scenParms.append(name);
        if (isSet(fields, RESULT))
            resultParms.append(name);
        if (isSet(fields, GASPAR_JSN))
            gasParms.append(name);

        const QString usage = fields.isEmpty() ? QString() : fields.at(USAGE);
        const QStringList keys = evaluateUsage(usage);
        for (const QString &key : keys)
            propsByType[key].append(name);
    }

    for (const QString &name : qAsConst(allParms)) {
        if (name.startsWith(QLatin1String("vis"), Qt::CaseInsensitive))
            visParms.append(name);
    }

    // classify appends in the order of rows; sorting here sets the order that sortedContains
    // relies on for allParms and the lists by type.
    sortNoCase(geomParms);
    sortNoCase(scenParms);
    sortNoCase(resultParms);
    sortNoCase(gasParms);
    sortNoCase(visParms);
    sortNoCase(allParms);
    for (auto &entry : propsByType)
        sortNoCase(entry.second);
}

// Turns a usage expression into type keys: "pipe OR valve" gives p and v, while "NOT( pipe OR
// valve )" gives the other ten keys in the order of allTypeKeys.
QStringList CSVProperties::evaluateUsage(const QString &expression)
{
    QString expr = expression;
    const bool negate = expr.contains(QLatin1String("not"), Qt::CaseInsensitive);
    // For "NOT( pipe OR valve )", 20 characters long, this keeps the 14 from index 4 on: " pipe OR
    // valve". The blank left in front is trimmed with the parts below.
    if (negate) {
        // "NOT( a OR b )": drop "NOT(" and " )".
        expr = expr.size() > 6 ? expr.mid(4, expr.size() - 6) : QString();
    }

    QStringList result;
    // The split respects case so that the "or" inside regulator, resistor or compressor does not
    // cut the word.
    const QStringList parts = expr.split(QLatin1String("OR"), Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &part : parts) {
        const QString key = typeKeyOfWord(part.trimmed());
        if (!key.isEmpty())
            result.append(key);
    }

    // "alle" replaces whatever single words were found. The extra key "ALL" survives only without
    // a negation, since the negated list is drawn from allTypeKeys alone; "NOT( alle )" therefore
    // gives an empty list.
    if (expr.contains(QLatin1String("alle"), Qt::CaseInsensitive)) {
        result = allTypeKeys();
        result.append(QStringLiteral("ALL"));
    }

    if (negate) {
        QStringList rest;
        for (const QString &key : allTypeKeys()) {
            if (!result.contains(key, Qt::CaseSensitive))
                rest.append(key);
        }
        result = rest;
    }
    return result;
}

// An unknown name and a row too short for the column both give an empty string, which a caller
// cannot tell from an empty field by isEmpty().
QString CSVProperties::getField(const QString &name, COLUMN col) const
{
    const auto it = rows.find(name);
    if (it == rows.end() || int(col) < 0 || int(col) >= it->second.size())
        return QString();
    return it->second.at(col);
}

// Expects a key such as "p" or "sub", not the word "pipe"; an unknown type gives an empty list.
QStringList CSVProperties::getPropsOfType(const QString &type) const
{
    const auto it = propsByType.find(type);
    return it == propsByType.end() ? QStringList() : it->second;
}

// Answers false only when both the name and the type are known and the name is not listed for that
// type. An unknown name or type counts as fitting, so an unread table rules nothing out.
bool CSVProperties::isPropOfType(const QString &type, const QString &name) const
{
    if (!sortedContains(allParms, name))
        return true;
    const auto it = propsByType.find(type);
    if (it == propsByType.end())
        return true;
    return sortedContains(it->second, name);
}

// Sorts again because the new names land at the end. Duplicates are kept, and allParms and
// propsByType do not change, so isPropOfType answers as before.
void CSVProperties::addGeomParms(const QStringList &names)
{
    geomParms.append(names);
    sortNoCase(geomParms);
}

void CSVProperties::addResultParms(const QStringList &names)
{
    resultParms.append(names);
    sortNoCase(resultParms);
}

void CSVProperties::sortNoCase(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(), NoCaseLess());
}

// The list must already be in NoCaseLess order. lower_bound gives the first entry not less than
// the name, which may be a different one: looking for "po" in "pi", "pset" stops at "pset", hence
// the comparison afterwards.
bool CSVProperties::sortedContains(const QStringList &sorted, const QString &name)
{
    const auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), name, NoCaseLess());
    return it != sorted.cend() && it->compare(name, Qt::CaseInsensitive) == 0;
}
