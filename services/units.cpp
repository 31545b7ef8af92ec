/*
 * Keeps two tables from property key to bracketed unit text and answers lookups from them. Both
 * stay empty until initUnitTables() enters the default units and derives the convention table from
 * them, so an earlier lookup gives an empty string. Each lookup strips its own copy of the key, so
 * "act.PSET.transient" is searched as "PSET", which the map order treats like "pset".
 */
#include "units.h"

namespace {

UnitMap &defaultTable()
{
    static UnitMap table;
    return table;
}

UnitMap &conventionTable()
{
    static UnitMap table;
    return table;
}

// Shared lookup: strips the affixes of a copy of the key, finds it without
// inserting, and returns the unit with or without its brackets.
QString lookup(const UnitMap &table, QString key, bool withBrackets)
{
    stripPropertyAffixes(key);
    const auto it = table.find(key);
    if (it == table.end())
        return QString();
    if (withBrackets)
        return it->second;
    QString bare = it->second;
    bare.remove(QLatin1Char('['));
    bare.remove(QLatin1Char(']'));
    return bare;
}

} // namespace

// Defined in builtinunits.cpp: enters the default unit of every key.
void fillBuiltinDefaultUnits(UnitMap &table);

const UnitMap &defaultUnits()
{
    return defaultTable();
}

const UnitMap &conventionUnits()
{
    return conventionTable();
}

void stripPropertyAffixes(QString &key)
{
    static const QString deactivated = QStringLiteral(".deactivated");
    static const QString transient = QStringLiteral(".transient");
    static const QString act = QStringLiteral("act.");
    // The order of the tests decides what is left: "x.transient.deactivated" loses both endings,
    // while "x.deactivated.transient" loses only ".transient".
    if (key.endsWith(deactivated, Qt::CaseInsensitive))
        key.chop(deactivated.size());
    if (key.endsWith(transient, Qt::CaseInsensitive))
        key.chop(transient.size());
    if (key.startsWith(act, Qt::CaseInsensitive))
        key.remove(0, act.size());
}

void initUnitTables()
{
    UnitMap &defaults = defaultTable();
    UnitMap &convention = conventionTable();
    // A repeated call needs the clearing, since emplace_hint leaves an entry that already exists
    // as it is.
    defaults.clear();
    convention.clear();

    fillBuiltinDefaultUnits(defaults);

    static const char *const gaugeKeys[] = {"pset", "pi", "po", "p_in", "p_out", "pimin", "pomax",
                                            "pomin", "p.l", "p.u", "spi", "spiset", "spo", "sposet"};
    static const char *const celsiusKeys[] = {"tamb", "tsoil", "tset", "cto", "cvto", "t.l", "t.u"};
    // `list` is taken by reference so that each array keeps its length for the range loop.
    auto inList = [](const QString &key, const auto &list) {
        for (const char *k : list)
            if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const auto &entry : defaults) {
        QString unit;
        if (inList(entry.first, gaugeKeys))
            unit = QStringLiteral("[barg]");
        else if (inList(entry.first, celsiusKeys))
            unit = QStringLiteral("[C]");
        else
            unit = entry.second;
        // The walk follows the order both maps share, so each key belongs at the end and the hint
        // fits.
        convention.emplace_hint(convention.end(), entry.first, unit);
    }
}

QString defaultUnit(QString key)
{
    return lookup(defaultTable(), std::move(key), true);
}

QString defaultUnitName(QString key)
{
    return lookup(defaultTable(), std::move(key), false);
}

QString conventionUnit(QString key)
{
    return lookup(conventionTable(), std::move(key), true);
}

QString conventionUnitName(QString key)
{
    return lookup(conventionTable(), std::move(key), false);
}
