#ifndef UNITS_H
#define UNITS_H

#include <QString>

#include <map>

// The unit tables: for each property key with a physical meaning, the unit in
// which the model stores its values (default unit) and the unit of the BRESK
// convention (gauge pressures, Celsius temperatures).  Both tables are filled
// once by initUnitTables() on the GUI thread and only read afterwards, so the
// lookups are safe from any thread.

// Orders property keys without regard to case (no allocation).
struct UnitKeyLess
{
    bool operator()(const QString &a, const QString &b) const
    {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};

using UnitMap = std::map<QString, QString, UnitKeyLess>;

// Empties both tables and fills them (140 keys each).
void initUnitTables();

// Unit texts with brackets ("[bar]"), or "" for an unknown key.
QString defaultUnit(QString key);
QString conventionUnit(QString key);

// The same units without brackets ("bar", "1000Nm^3/h", "1"), or "".
QString defaultUnitName(QString key);
QString conventionUnitName(QString key);

// Removes, in this order and each at most once, a trailing ".deactivated", a
// trailing ".transient" and a leading "act." (letter case ignored).
void stripPropertyAffixes(QString &key);

// The two tables (read-only).
const UnitMap &defaultUnits();
const UnitMap &conventionUnits();

#endif // UNITS_H
