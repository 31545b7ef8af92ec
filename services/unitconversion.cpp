/*
 * Converts numbers between length, flow, pressure and temperature units named by text, and turns
 * two escape sequences back into plain characters. convertValueText parses a text and hands the
 * number to convertValue, which finds the unit class through regular expressions, checks that the
 * target belongs to it and then computes from the unit tables. Flow conversions look up a formula
 * and may first prompt for gas parameters. The returned flag is false whenever the value comes
 * back unconverted, and some of these cases also show a message. The patterns, unit arrays and
 * enums must be kept in step.
 */
#include "unitconversion.h"

#include "tarvomsg.h"
#include "units.h"

#include <QLatin1String>

#include <cmath>
#include <cstdlib>

namespace {

// For message texts only: six significant digits, so 1234567 reads 1.23457e+06. Converted values
// never pass through here.
QString num6(double v)
{
    return QString::number(v, 'g', 6);
}

// Index of `unit` in `names` without regard to case, or -1.
template <size_t N>
int unitIndex(const QString &unit, const char *const (&names)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (unit.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Length units with their power of ten in metres.
const char *const lengthUnits[] = {"m", "km", "cm", "mm", "mum"};
// Parallel to lengthUnits: entry i is the exponent of unit i, so both arrays must grow and be
// reordered together.
const int lengthExponents[] = {0, 3, -2, -3, -6};

// The enumerators serve as indices into flowUnits: flowFormula compares them with what unitIndex
// returns, so both must keep the same order.
enum FlowUnit { KgS, TH, Nm3H, KNm3H, KW, MW, GW };
const char *const flowUnits[] = {"kg/s", "t/h", "Nm^3/h", "1000Nm^3/h", "kW", "MW", "GW"};

const char *const pressureUnits[] = {"bar", "barg"};
const char *const temperatureUnits[] = {"K", "C"};

// One flow formula; `needsH` / `needsCV` say whether it uses Hm*muinv / CV.
struct FlowFormula {
    FlowUnit from;
    FlowUnit to;
    bool needsH;
    bool needsCV;
    // Takes both parameters whether or not it uses them. H is in MJ/kg and CV in kWh/m^3, as the
    // prompts ask for them; 2 kg/s with H = 50 gives 2 * 50 * 1000 = 100000 kW.
    double (*apply)(double v, double H, double CV);
};

// Evaluated from left to right as written.
const FlowFormula flowFormulas[] = {
    {KgS, TH, false, false, [](double v, double, double) { return v * 3.6; }},
    {KgS, Nm3H, true, true, [](double v, double H, double CV) { return v * H / CV * 1000; }},
    {KgS, KNm3H, true, true, [](double v, double H, double CV) { return v * H / CV; }},
    {KgS, KW, true, false, [](double v, double H, double) { return v * H * 1000; }},
    {KgS, MW, true, false, [](double v, double H, double) { return v * H; }},
    {KgS, GW, true, false, [](double v, double H, double) { return v * H / 1000; }},
    {TH, KgS, false, false, [](double v, double, double) { return v / 3.6; }},
    {Nm3H, KNm3H, false, false, [](double v, double, double) { return v / 1000; }},
    {Nm3H, KgS, true, true, [](double v, double H, double CV) { return v * CV / H / 1000; }},
    {Nm3H, KW, false, true, [](double v, double, double CV) { return v * CV; }},
    {Nm3H, MW, false, true, [](double v, double, double CV) { return v * CV / 1000; }},
    {Nm3H, GW, false, true, [](double v, double, double CV) { return v * CV / 1000000; }},
    {KNm3H, Nm3H, false, false, [](double v, double, double) { return v * 1000; }},
    {KNm3H, KgS, true, true, [](double v, double H, double CV) { return v * CV / H; }},
    {KNm3H, KW, false, true, [](double v, double, double CV) { return v * CV * 1000; }},
    {KNm3H, MW, false, true, [](double v, double, double CV) { return v * CV; }},
    {KNm3H, GW, false, true, [](double v, double, double CV) { return v * CV / 1000; }},
    {KW, KgS, true, false, [](double v, double H, double) { return v / 1000 / H; }},
    {KW, Nm3H, false, true, [](double v, double, double CV) { return v / CV; }},
    {KW, KNm3H, false, true, [](double v, double, double CV) { return v / 1000 / CV; }},
    {KW, MW, false, false, [](double v, double, double) { return v / 1000; }},
    {KW, GW, false, false, [](double v, double, double) { return v / 1000000; }},
    {MW, KgS, true, false, [](double v, double H, double) { return v / H; }},
    {MW, Nm3H, false, true, [](double v, double, double CV) { return v / CV * 1000; }},
    {MW, KNm3H, false, true, [](double v, double, double CV) { return v / CV; }},
    {MW, KW, false, false, [](double v, double, double) { return v * 1000; }},
    {MW, GW, false, false, [](double v, double, double) { return v / 1000; }},
    {GW, KgS, true, false, [](double v, double H, double) { return v / H * 1000; }},
    {GW, Nm3H, false, true, [](double v, double, double CV) { return v / CV * 1000000; }},
    {GW, KNm3H, false, true, [](double v, double, double CV) { return v / CV * 1000; }},
    {GW, KW, false, false, [](double v, double, double) { return v * 1000000; }},
    {GW, MW, false, false, [](double v, double, double) { return v * 1000; }},
};

// The formula of a pair of flow unit texts, or null (no formula, or a text
// that is no flow unit).
const FlowFormula *flowFormula(const QString &fromUnit, const QString &toUnit)
{
    const int from = unitIndex(fromUnit, flowUnits);
    const int to = unitIndex(toUnit, flowUnits);
    if (from < 0 || to < 0)
        return nullptr;
    // A pair missing from the table has no detour through a third unit: t/h converts to and from
    // kg/s only, so t/h to MW ends here with null.
    for (const FlowFormula &formula : flowFormulas) {
        if (formula.from == from && formula.to == to)
            return &formula;
    }
    return nullptr;
}

QRegularExpression unitClassExpression(const char *pattern)
{
    return QRegularExpression(QLatin1String(pattern), QRegularExpression::CaseInsensitiveOption);
}

// Each alternative carries its own anchors because | binds weaker than ^ and $; without them a
// longer text merely containing a unit would match. A unit added to a pattern must also be added
// to its array, or unitIndex gives -1 for it.
const char lengthPattern[] = "^m$|^km$|^cm$|^mm$|^mum$";
const char flowPattern[] = "^kg\\/s$|^t/h$|^1000Nm\\^3\\/h$|^Nm\\^3\\/h$|^kW$|^MW$|^GW$";
const char pressurePattern[] = "^bar$|^barg$";
const char temperaturePattern[] = "^K$|^C$";

// Indexes both classWords and the expressions in classExpression, so the order is shared by all
// three. NoClass has no entry there and must not be used as an index.
enum UnitClass { Length, Flow, Pressure, Temperature, NoClass };
const char *const classWords[] = {"Length", "Flow", "Pressure", "Temperature"};

// The four expressions kept for the conversions themselves.
const QRegularExpression &classExpression(UnitClass c)
{
    // Built once, on the first call, and then reused, so that a conversion does not construct the
    // expressions anew.
    static const QRegularExpression expressions[] = {lengthUnitRegExp(), flowUnitRegExp(),
                                                     pressureUnitRegExp(), temperatureUnitRegExp()};
    return expressions[c];
}

UnitClass classOf(const QString &unit)
{
    // No unit text matches two of the patterns, so the order of the tests does not affect the
    // result.
    for (UnitClass c : {Length, Flow, Pressure, Temperature}) {
        if (classExpression(c).match(unit).hasMatch())
            return c;
    }
    return NoClass;
}

// Asks for one gas parameter; a cancel or an answer that is no number gives 0.
double askParameter(const QString &title, const QString &label)
{
    const QString answer = TarvoMsg::getText(nullptr, title, label, QString(), QString());
    return answer.trimmed().toDouble();
}

// Tells the user about the refused pair and returns the value unchanged with false, so callers can
// return the result directly.
std::pair<double, bool> notSupported(UnitClass c, double value, const QString &fromUnit,
                                     const QString &toUnit)
{
    TarvoMsg::info(QLatin1String(classWords[c]) + QStringLiteral(": val= ") + num6(value)
                   + QStringLiteral("; This combination of units (") + fromUnit
                   + QStringLiteral(" --> ") + toUnit + QStringLiteral(") is not supported!"));
    return {value, false};
}

} // namespace

QRegularExpression lengthUnitRegExp()
{
    return unitClassExpression(lengthPattern);
}

QRegularExpression flowUnitRegExp()
{
    return unitClassExpression(flowPattern);
}

QRegularExpression pressureUnitRegExp()
{
    return unitClassExpression(pressurePattern);
}

QRegularExpression temperatureUnitRegExp()
{
    return unitClassExpression(temperaturePattern);
}

// Reads the same table as the conversion, so the answer agrees with what convertValue will use.
// Both flags are overwritten, with false when the pair has no formula.
void flowParametersNeeded(const QString &fromUnit, const QString &toUnit, bool &needsH, bool &needsCV)
{
    const FlowFormula *formula = flowFormula(fromUnit, toUnit);
    needsH = formula && formula->needsH;
    needsCV = formula && formula->needsCV;
}

// A negative parameter means "not given" and is replaced: by the user's answer if the formula uses
// it, else by 1.0 without a prompt. Zero and positive values stay as they are. With both at -1, kW
// to Nm^3/h prompts for CV only. A prompt opens a dialog, so such a call belongs on the GUI
// thread.
void askFlowParameters(double &Hmmuinv, double &CV, const QString &fromUnit, const QString &toUnit)
{
    const FlowFormula *formula = flowFormula(fromUnit, toUnit);
    const bool needsH = formula && formula->needsH;
    const bool needsCV = formula && formula->needsCV;
    if (Hmmuinv < 0) {
        Hmmuinv = needsH ? askParameter(QStringLiteral("Enter Hm*muinv"), QStringLiteral("Hm*muinv [MJ/kg]: "))
                         : 1.0;
    }
    if (CV < 0) {
        CV = needsCV ? askParameter(QStringLiteral("Enter CV"), QStringLiteral("CV [kWh/m^3]: ")) : 1.0;
    }
}

// The parameters are taken by value, so answers typed at a prompt serve this call only and do not
// reach the caller; a series of conversions with negative parameters asks each time.
std::pair<double, bool> convertValue(double value, const QString &fromUnit, const QString &toUnit,
                                     double Hmmuinv, double CV)
{
    if (fromUnit.isEmpty() || toUnit.isEmpty())
        return {value, false};
    // Equal units, also when they differ only in case, give false without a message: nothing was
    // converted, which is not an error.
    if (fromUnit.compare(toUnit, Qt::CaseInsensitive) == 0)
        return {value, false};

    const UnitClass c = classOf(fromUnit);
    if (c == NoClass) {
        TarvoMsg::info(QStringLiteral(" val= ") + num6(value) + QStringLiteral("; Unit ") + fromUnit
                       + QStringLiteral(" not supported for ") + toUnit + QStringLiteral("!"));
        return {value, false};
    }
    // The target is tested against the source's class only, so bar to km is reported as an
    // unsupported combination under "Pressure".
    if (!classExpression(c).match(toUnit).hasMatch())
        return notSupported(c, value, fromUnit, toUnit);

    switch (c) {
    case Length: {
        const int from = unitIndex(fromUnit, lengthUnits);
        const int to = unitIndex(toUnit, lengthUnits);
        // The class match does not guarantee an index: $ also matches before a final line break,
        // so "m" followed by one passes the expression but not unitIndex. This test keeps -1 from
        // indexing lengthExponents.
        if (from < 0 || to < 0)
            return notSupported(c, value, fromUnit, toUnit);
        // From km to mm the shift is 3 - (-3) = 6, so 2 becomes 2 * 1000000 = 2000000; from mm to
        // km it is -6 and the value is divided. Dividing by a whole power of ten avoids an inexact
        // factor such as 0.000001.
        const int shift = lengthExponents[from] - lengthExponents[to];
        double factor = 1;
        for (int i = 0; i < std::abs(shift); ++i)
            factor *= 10;
        return {shift >= 0 ? value * factor : value / factor, true};
    }
    case Flow: {
        // Must come before the check below, which would otherwise refuse the negative "not given"
        // values. A pair without a formula needs neither parameter, so it is refused without a
        // prompt.
        askFlowParameters(Hmmuinv, CV, fromUnit, toUnit);
        const FlowFormula *formula = flowFormula(fromUnit, toUnit);
        if (!formula)
            return notSupported(c, value, fromUnit, toUnit);
        // A parameter the formula uses must be a positive finite number (a
        // cancelled prompt gives 0); one it does not use is ignored.
        const auto usable = [](double p) { return p > 0 && std::isfinite(p); };
        if ((formula->needsH && !usable(Hmmuinv)) || (formula->needsCV && !usable(CV))) {
            TarvoMsg::info(QStringLiteral("Flow: val= ") + num6(value)
                           + QStringLiteral("; Invalid Hm*muinv %1 or CV %2 submitted!")
                                 .arg(num6(Hmmuinv), num6(CV)));
            return {value, false};
        }
        return {formula->apply(value, Hmmuinv, CV), true};
    }
    case Pressure: {
        const int from = unitIndex(fromUnit, pressureUnits);
        const int to = unitIndex(toUnit, pressureUnits);
        // Equal units have returned already, leaving two directions: 50 bar becomes 48.98675 barg,
        // and the other way adds the same offset.
        if (from == 0 && to == 1)
            return {value - 1.01325, true};
        if (from == 1 && to == 0)
            return {value + 1.01325, true};
        return notSupported(c, value, fromUnit, toUnit);
    }
    case Temperature: {
        const int from = unitIndex(fromUnit, temperatureUnits);
        const int to = unitIndex(toUnit, temperatureUnits);
        // An offset again, not a factor: 20 C becomes 293.15 K. This suits temperatures, not
        // temperature differences.
        if (from == 0 && to == 1)
            return {value - 273.15, true};
        if (from == 1 && to == 0)
            return {value + 273.15, true};
        return notSupported(c, value, fromUnit, toUnit);
    }
    case NoClass:
        break;
    }
    return {value, false};
}

// Whatever cannot be converted comes back exactly as given, with its spaces and digits. Texts that
// are no number return before convertValue is called, so they cause neither messages nor prompts.
QString convertValueText(const QString &value, const QString &fromUnit, const QString &toUnit,
                         double Hmmuinv, double CV)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('(')))
        return value;
    bool ok = false;
    const double number = trimmed.toDouble(&ok); // C locale
    if (!ok)
        return value;
    const std::pair<double, bool> result = convertValue(number, fromUnit, toUnit, Hmmuinv, CV);
    if (!result.second)
        return value;
    // Sixteen significant digits keep nearly the full precision of a double without showing most
    // rounding noise; "1.50" from km to m gives "1500".
    return QString::number(result.first, 'g', 16);
}

// Turns $' into a double quote and $/ into a backslash; a $ before any other character stays.
// Neither replacement yields a new $, so the second pass cannot misread the output of the first.
QString unescapeText(const QString &text)
{
    QString result = text;
    result.replace(QLatin1String("$'"), QLatin1String("\""), Qt::CaseSensitive);
    result.replace(QLatin1String("$/"), QLatin1String("\\"), Qt::CaseSensitive);
    return result;
}
