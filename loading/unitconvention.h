#pragma once
// Conversion of a whole model from or to the BRESK unit convention (pressures
// in barg, temperatures in C), run after a JSON-lines read when the general
// setting "BRESK mode" is "on".  GUI thread only.

#include <QString>

class NetData;

// Converts, in place, every property of default unit bar or K that has a
// ".source" companion, from ("from") or to ("to") the BRESK units barg and C.
// Returns -1 for a name other than "bresk" (nothing done), 1 for an unknown
// direction (reported), 0 after the conversion.
int convertUnitConvention(const QString &name, const QString &direction, NetData &net);
