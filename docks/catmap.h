#pragma once
// Element categories: named search definitions kept by the categories dock
// and sent, as one map, to the value tables.

#include <QMap>
#include <QMetaType>
#include <QString>

// The criteria of one category.  The one "value" column of the categories
// table fills either `value` (a regular expression) or `formula` (when it
// holds "@ELE"); the other stays empty.
struct CatRecord
{
    QString name;    // criterion on the element name (regular expression)
    QString value;   // criterion on the property value (regular expression)
    QString type;    // criterion on the element type (regular expression)
    QString prop;    // criterion on the property key (regular expression)
    bool regex = true;
    QString formula; // evaluated per element, "@ELE" standing for it
    bool report = false; // marked "check for report"
};

// Category name -> criteria, names ordered case-sensitively.  A value type:
// every signal carries its own copy.
using CatMap = QMap<QString, CatRecord>;

Q_DECLARE_METATYPE(CatMap)
