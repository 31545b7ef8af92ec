#ifndef UNITCONVERSION_H
#define UNITCONVERSION_H

// Conversion of property values between units: lengths, flows and powers
// (through the gas parameters Hm*muinv [MJ/kg] and CV [kWh/m^3], asked from
// the user when needed and not given), pressures bar <-> barg and
// temperatures K <-> C; and the text unescaping of the JSON-lines readers.
//
// Units compare without regard to case.  Failures are reported through
// TarvoMsg::info and leave the value unchanged.  The conversions run on the
// GUI thread (they may open input dialogs); unescapeText is safe anywhere.

#include <QRegularExpression>
#include <QString>

#include <utility>

// Unit classes; each call returns a new expression (case-insensitive, every
// unit anchored at both ends).
QRegularExpression lengthUnitRegExp();      // m, km, cm, mm, mum
QRegularExpression flowUnitRegExp();        // kg/s, t/h, 1000Nm^3/h, Nm^3/h, kW, MW, GW
QRegularExpression pressureUnitRegExp();    // bar, barg
QRegularExpression temperatureUnitRegExp(); // K, C

// (converted value, true), or (value, false) when nothing was converted:
// empty or equal units (silently), an unknown unit, a pair of different
// classes or without formula, or a flow parameter that the pair needs and
// that is not a positive finite number (each reported).  A negative parameter means "not
// known" and is asked for when the pair needs it.
std::pair<double, bool> convertValue(double value, const QString &fromUnit, const QString &toUnit,
                                     double Hmmuinv = -1, double CV = -1);

// The converted value text ('g', 16 digits), or `value` unchanged when it is
// empty, holds "(", is no number or was not converted.
QString convertValueText(const QString &value, const QString &fromUnit, const QString &toUnit,
                         double Hmmuinv = -1, double CV = -1);

// For a pair of flow units: a negative parameter that the pair's formula
// needs is asked for (an answer that is no number, or a cancel, gives 0); a
// negative one it does not need becomes 1.
void askFlowParameters(double &Hmmuinv, double &CV, const QString &fromUnit, const QString &toUnit);

// Which gas parameters the formula of a pair of flow units uses; both false
// for any other pair.
void flowParametersNeeded(const QString &fromUnit, const QString &toUnit, bool &needsH, bool &needsCV);

// Every "$'" becomes a double quote, then every "$/" a backslash.
QString unescapeText(const QString &text);

#endif // UNITCONVERSION_H
