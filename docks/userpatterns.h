#pragma once
// The regular expressions a user writes into the search criteria and the
// columns of a category.  The search and the value table compile them
// without regard to case in QRegExp's syntax; one that is not a valid
// expression matches nothing, and that is said, never left to an empty list
// alone.

#include <QString>
#include <QStringList>

#include <vector>

struct NamedPattern
{
    QString name;    // what the user calls the field ("Name", "type" ...)
    QString pattern; // as typed; empty: no criterion
};

// One line per pattern that is not empty and no valid expression, naming
// the field, the expression and why: 'The regular expression "(" in "Name"
// is invalid (unexpected end).'  Empty when every pattern is usable.
QStringList invalidPatterns(const std::vector<NamedPattern> &patterns);
