/*
 * Builds the registry of element types and answers questions about types and properties from it.
 * The constructor fills the shared maps in a fixed order: built-in templates and types, then the
 * user's files over them, then the long names, and last the lists of template keys taken from the
 * finished templates. The lookups only read those maps, while setPropRange writes the minimum,
 * maximum and default tables. The maximum table has two uses, since getAllowedValues reads a list
 * of values out of a text that may also be a plain maximum.
 */
#include "netlistproperties.h"

#include "netlistuserfiles.h"
#include "services/tarvoenv.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>

namespace {

const QString deactivatedSuffix = QStringLiteral(".deactivated");
const QString actPrefix = QStringLiteral("act.");
const QString transientSuffix = QStringLiteral(".transient");

struct TypeRow {
    enum Kind { Node, Edge, Box, Subassembly } kind;
    const char *shortName;
    const char *longName;
};

// The built-in type registry.
const TypeRow typeRows[] = {
    {TypeRow::Node, "n", "node"},
    {TypeRow::Node, "d", "drive"},
    {TypeRow::Node, "pset", "supply"},
    {TypeRow::Node, "demand", "demand"},
    {TypeRow::Node, "negqset", "special supply"},
    {TypeRow::Edge, "p", "pipe"},
    {TypeRow::Edge, "g", "resistor"},
    {TypeRow::Edge, "r", "regulator"},
    {TypeRow::Edge, "v", "valve"},
    {TypeRow::Edge, "s", "shortcut"},
    {TypeRow::Edge, "k", "cooler"},
    {TypeRow::Edge, "w", "heater"},
    {TypeRow::Edge, "c", "compressor"},
    {TypeRow::Edge, "f", "flaptrap"},
    {TypeRow::Box, "tBox", "element info box"},
    {TypeRow::Box, "subBox", "subnet info box"},
    {TypeRow::Subassembly, "sub", "subassembly"},
};

QStringList mapKeys(const NetListProperties::NameMap &map)
{
    QStringList keys;
    keys.reserve(int(map.size()));
    for (const auto &entry : map)
        keys.append(entry.first);
    return keys;
}

// When two short names share a long name, the one later in map order overwrites the earlier, so
// the reverse map keeps a single short name for it.
void reverseInto(const NetListProperties::NameMap &forward, NetListProperties::NameMap &reverse)
{
    for (const auto &entry : forward)
        reverse[entry.second] = entry.first;
}

void cutDeactivated(QString &propName)
{
    if (propName.endsWith(deactivatedSuffix, Qt::CaseInsensitive))
        propName.chop(deactivatedSuffix.size());
}

} // namespace

NetListProperties::NetListProperties()
{
    QElapsedTimer timer;
    timer.start();

    // The order matters: readUserFiles overwrites entries with the same key set by the two steps
    // before it, and initTemplateProps copies the template keys, so it must come after the user's
    // templates are in.
    initTemplates();
    initTypeNames();
    readUserFiles();
    initLongNames();
    initTemplateProps();

    qDebug().noquote() << QStringLiteral("NetListProperties: init in %1ms").arg(timer.elapsed());
}

void NetListProperties::initTypeNames()
{
    for (const TypeRow &row : typeRows) {
        const QString shortName = QString::fromLatin1(row.shortName);
        const QString longName = QString::fromLatin1(row.longName);
        switch (row.kind) {
        case TypeRow::Node:
            nodeTypes[shortName] = longName;
            break;
        case TypeRow::Edge:
            edgeTypes[shortName] = longName;
            break;
        case TypeRow::Box:
            boxTypes[shortName] = longName;
            break;
        case TypeRow::Subassembly:
            subassemblyTypes[shortName] = longName;
            break;
        }
    }
    reverseInto(nodeTypes, nodeTypesByLong);
    reverseInto(edgeTypes, edgeTypesByLong);
    reverseInto(boxTypes, boxTypesByLong);
    reverseInto(subassemblyTypes, subassemblyTypesByLong);
}

void NetListProperties::readUserFiles()
{
    // The custom element types file is read only when the element templates
    // file was read to its end without error.
    try {
        readTemplates(userFile(QStringLiteral("netlist_templates.csv")), *this);
        readCustomTypes(userFile(QStringLiteral("TestNewTarvoTypes.json")), *this);
    } catch (const QString &text) {
        // Only a QString is caught here; construction then goes on with the built-in entries and
        // whatever the readers had stored before the throw.
        qWarning().noquote() << "NetListProperties:" << text;
    }
}

void NetListProperties::initTemplateProps()
{
    for (const auto &entry : templates) {
        const QString &type = entry.first;
        if (!elementTypes.contains(type))
            elementTypes.append(type);
        // Appending suits a single run; a second one would list each key twice.
        QStringList &keys = templateProps[type];
        for (const auto &prop : entry.second)
            keys.append(prop.first);
    }
}

QStringList NetListProperties::getNodeTypes() const
{
    return mapKeys(nodeTypes);
}

QStringList NetListProperties::getEdgeTypes() const
{
    return mapKeys(edgeTypes);
}

QStringList NetListProperties::getElementTypes() const
{
    return elementTypes;
}

QString NetListProperties::getTypeLongName(const QString &shortName) const
{
    // The kinds are searched in this order, so a short name registered under two kinds, as a
    // custom type can be, gets the long name of the first.
    for (const NameMap *map : {&nodeTypes, &edgeTypes, &boxTypes, &subassemblyTypes}) {
        const auto it = map->find(shortName);
        if (it != map->end())
            return it->second;
    }
    qCritical() << "The type" << shortName << "is not a valid shortname";
    return QString();
}

bool NetListProperties::isNodeType(const QString &shortName) const
{
    return nodeTypes.count(shortName) != 0;
}

bool NetListProperties::isEdgeType(const QString &shortName) const
{
    return edgeTypes.count(shortName) != 0;
}

bool NetListProperties::isBoxType(const QString &shortName) const
{
    return boxTypes.count(shortName) != 0;
}

bool NetListProperties::isSubassemblyType(const QString &shortName) const
{
    return subassemblyTypes.count(shortName) != 0;
}

QStringList NetListProperties::getAllowedValues(QString propName,
                                                const QString &typeShortName) const
{
    // The ending goes first and then the prefix, so "act.x.deactivated" is looked up as "x".
    cutDeactivated(propName);
    if (propName.startsWith(actPrefix, Qt::CaseInsensitive))
        propName.remove(0, actPrefix.size());

    const auto it = propMaxima.find(propName);
    if (it == propMaxima.end())
        return {};

    QString rule = it->second;
    // Blanks are dropped only from rules without quotes, because a quoted value may contain blanks
    // that belong to it.
    if (!rule.contains(QLatin1Char('"')) && !rule.contains(QLatin1Char('\''))) {
        static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
        rule.remove(whiteSpace);
    }
    if (!rule.contains(QLatin1Char('|')) && !rule.contains(QLatin1Char(',')))
        return {}; // a plain maximum

    QStringList result;
    const QStringList parts = rule.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Parts without a colon hold for each type; the others count only when the word before the
    // colon is the type asked for. With type "p", the rule "p: 1, 2 | v: 3" has become
    // "p:1,2|v:3", the "v" part is skipped and the result is "1", "2".
    for (const QString &part : parts) {
        QString valueList = part;
        if (part.contains(QLatin1Char(':'))) {
            if (part.section(QLatin1Char(':'), 0, 0).compare(typeShortName, Qt::CaseInsensitive) != 0)
                continue;
            valueList = part.section(QLatin1Char(':'), 1, 1);
        }
        // Empty values are kept, so "1,,2" gives three entries, the middle one empty.
        result += valueList.split(QLatin1Char(','), Qt::KeepEmptyParts);
    }
    return result;
}

QString NetListProperties::getDefaultValue(QString propName) const
{
    cutDeactivated(propName);
    const auto it = propDefaults.find(propName);
    return it == propDefaults.end() ? QString() : it->second;
}

bool NetListProperties::hasTemplateProp(const QString &typeShortName,
                                        const QString &propName) const
{
    // This reads the key lists made at construction, so a key added to a template later would not
    // be found.
    const auto it = templateProps.find(typeShortName);
    if (it == templateProps.end())
        return false;
    return it->second.contains(propName, Qt::CaseInsensitive);
}

QString NetListProperties::getPropLongName(const QString &key) const
{
    const bool transient = key.endsWith(transientSuffix, Qt::CaseInsensitive);
    // The view points into key and spares a copy for the search. With "x.transient" the search is
    // for "x", and an unknown "x" gives "transient x".
    const QStringView lookup =
        transient ? QStringView(key).left(key.size() - transientSuffix.size()) : QStringView(key);
    const auto it = propLongNames.find(lookup);
    QString result = it != propLongNames.end() ? it->second : lookup.toString();
    if (transient)
        result.prepend(QLatin1String("transient "));
    return result;
}

QString NetListProperties::getPropShortName(const QString &longName) const
{
    const auto it = propShortNames.find(longName);
    return it == propShortNames.end() ? longName : it->second;
}

void NetListProperties::setPropRange(const QString &key, const QString &min, const QString &def,
                                     const QString &max)
{
    // The maximum may also be a rule such as "1,2", which getAllowedValues splits. All three
    // entries are overwritten, so an empty text replaces an earlier value, and the default keeps
    // its outer blanks.
    propMinima[key] = min.trimmed();
    propMaxima[key] = max.trimmed();
    propDefaults[key] = def;
}
