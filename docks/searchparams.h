#pragma once
// One definition of an element search: criteria on the element's name and
// type, on the property key and on the property value, and an optional
// formula in which "@ELE" stands for the element under test.

#include <QString>

struct SearchParams
{
    // Criterion on the element name: a regular expression, or plain text
    // (a substring, letter case ignored) when `regex` is false.
    QString name;
    // Criterion on the property value text (a regular expression).
    QString searchString;
    // Criterion on the element type (a regular expression).
    QString type;
    // Criterion on the property key (a regular expression).
    QString prop;
    bool regex = true;
    // Empty: no formula.  Otherwise it must not evaluate to "0" for a hit.
    QString formula;
    bool report = false;
};
