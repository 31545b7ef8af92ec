/*
 * Turns a drive characteristic and an element's working point into ranges, axis scales, polylines,
 * markers and texts that can be drawn as they are. The steam checks choose the branch first,
 * because a steam drive is plotted over consumption and the others over speed. A range is computed
 * first and then passed on: to the axis scales, which add margins, and to the label alignment,
 * which needs the range without them. Nothing is kept between calls. Evaluated powers arrive in MW
 * and are multiplied by 1000 for plotting, while the record's own limits and rows are used
 * unscaled.
 */
#include "drivediagram.h"

#include "charact/compressormap.h"
#include "charact/tarvocharactdata.h"
#include "model/element.h"
#include "model/netmetadata.h"
#include "services/unitconversion.h"
#include "services/units.h"

#include <algorithm>
#include <cmath>

namespace DriveDiagram {

namespace {

const int kSamples = 1000; // intervals of a fitted line: 1001 samples

// The whole text must be that one letter, in either case: "s" matches 'S', but "SA" and an empty
// text do not.
bool isLetter(const QString &text, char letter)
{
    return text.compare(QString(QLatin1Char(letter)), Qt::CaseInsensitive) == 0;
}

// The element's number for `key` when present (text that is no number reads
// 0); false when absent.
bool lookUp(const element &ele, const char *key, double &value)
{
    const QString *text = findPtr(ele, QString::fromLatin1(key));
    if (!text)
        return false;
    // Without an ok flag a failed conversion gives 0, which callers testing for > 0 then treat
    // like an absent value.
    value = text->toDouble();
    return true;
}

// As lookUp, but the text must be a number.
bool lookUpNumber(const element &ele, const char *key, double &value)
{
    const QString *text = findPtr(ele, QString::fromLatin1(key));
    if (!text)
        return false;
    bool ok = false;
    value = text->trimmed().toDouble(&ok);
    return ok;
}

// Catches NaN and infinities besides the marker value of either sign. Test the evaluator's result
// before scaling it, since the threshold applies to the unscaled number.
bool isMissing(double v)
{
    return !std::isfinite(v) || std::fabs(v) >= missingValue;
}

QString number(double v)
{
    // The default format keeps six significant digits, so 12345.678 is shown as 12345.7 and
    // 1234567 as 1.23457e+06.
    return QString::number(v);
}

} // namespace

bool hasSteamLayout(const TarvoCharactData &d)
{
    return isLetter(d.driveType, 'S');
}

bool hasSteamMarkers(const TarvoCharactData &d)
{
    return isLetter(d.compType, 'S');
}

bool isSteamWithConsumption(const TarvoCharactData &d)
{
    return hasSteamLayout(d) && isLetter(d.driveFlag, 'A');
}

Range powerRange(const TarvoCharactData &d, const element &ele, bool workPoint)
{
    Range r;
    d.getDrivePowRange(r.min, r.max);
    r.min *= 1000;
    r.max *= 1000;
    if (workPoint) {
        for (const char *key : {"powdrive", "perf"}) {
            double v = 0;
            // The test for > 0 keeps a zero or unreadable entry from pulling the minimum down to
            // 0. With a range of 2000 to 8000 kW, a "perf" of 9.5 raises the maximum to 9500.
            if (lookUp(ele, key, v) && v > 0) {
                r.min = std::min(r.min, 1000 * v);
                r.max = std::max(r.max, 1000 * v);
            }
        }
    }
    return r;
}

Scales driveLinesScales(const TarvoCharactData &d, const element &ele, const Range &power)
{
    Scales s;
    if (hasSteamLayout(d)) {
        s.x = {d.consMin - 500, d.consMax + 500};
        s.y = {power.min - 500, power.max + 500};
        double consdrive = 0;
        if (lookUp(ele, "consdrive", consdrive)) {
            const double c = 1000 * consdrive;
            // Only the upper end follows the working point. With consMax 20000 and a "consdrive"
            // of 22, c is 22000 and the axis ends at 22500 instead of 20500.
            if (c > 0 && c > d.consMax)
                s.x.max = c + 500;
        }
        return s;
    }
    // The speed axis gets half of this margin on the left and all of it on the right. For 3000 to
    // 5000 rpm dx is 100, so the axis runs from 2950 to 5100.
    const double dx = 0.05 * (d.rpmMax - d.rpmMin);
    const double dy = 0.05 * (power.max - power.min);
    s.x = {d.rpmMin - 0.5 * dx, d.rpmMax + dx};
    s.y = {power.min - dy, power.max + dy};
    return s;
}

Scales consPerfRanges(const TarvoCharactData &d, const element &ele, bool workPoint)
{
    Scales r;
    r.x = {d.powMin, d.powMax};
    r.y = {d.consMin, d.consMax};
    // The two keys widen their axes independently and without a sign test, so a value of 0 can
    // pull a minimum down to 0. This matches consPerfWorkingPoint, whose marker is also drawn at
    // 0.
    if (workPoint) {
        double v = 0;
        if (lookUp(ele, "perf", v)) {
            r.x.min = std::min(r.x.min, 1000 * v);
            r.x.max = std::max(r.x.max, 1000 * v);
        }
        if (lookUp(ele, "cons", v)) {
            r.y.min = std::min(r.y.min, 1000 * v);
            r.y.max = std::max(r.y.max, 1000 * v);
        }
    }
    return r;
}

Scales consPerfScales(const Scales &ranges)
{
    Scales s;
    s.x = {ranges.x.min - 50, ranges.x.max + 50};
    const double d = 0.05 * (ranges.y.max - ranges.y.min);
    s.y = {ranges.y.min - d, ranges.y.max + d};
    return s;
}

Qt::Alignment lineLabelAlignment(PointKind kind, double y, const Range &power)
{
    // If both ends of the range are equal and y lies on them, this is 0/0, a NaN that fails both
    // comparisons below and leaves the choice to the kind of point.
    const double r = (y - power.min) / (power.max - power.min);
    if (r >= 0.8)
        return Qt::AlignBottom;
    if (r <= 0.2)
        return Qt::AlignTop;
    // In the middle band the two kinds take opposite sides, which keeps the labels of a limit and
    // a needed power lying close together apart.
    return kind == PowerLimit ? Qt::AlignTop : Qt::AlignBottom;
}

Qt::Alignment consLabelAlignment(double y, const Range &cons)
{
    // A NaN ratio fails the comparison and puts the label above. For 1000 to 6000 a consumption of
    // 5500 gives 0.9 and goes below.
    const double r = (y - cons.min) / (cons.max - cons.min);
    return r >= 0.8 ? Qt::AlignBottom : Qt::AlignTop;
}

namespace {

// The fitted power [kW] over the speed range at temperature T, 1001 samples
// without the missing ones.
QVector<QPointF> temperatureLine(const TarvoCharactData &d, double T)
{
    QVector<QPointF> line;
    line.reserve(kSamples + 1);
    for (int k = 0; k <= kSamples; ++k) {
        // k = 0 gives rpmMin and k = kSamples gives rpmMax, so both ends are sampled. From 3000 to
        // 5000 rpm the step is 2 rpm. A skipped sample leaves no gap mark: its neighbours become
        // adjacent points.
        const double n = d.rpmMin + k * (d.rpmMax - d.rpmMin) / kSamples;
        const double p = d.getDrivePow(n, T);
        if (!isMissing(p))
            line.append(QPointF(n, 1000 * p));
    }
    return line;
}

} // namespace

std::vector<QVector<QPointF>> fittedLines(const TarvoCharactData &d)
{
    std::vector<QVector<QPointF>> lines;
    if (hasSteamLayout(d)) {
        QVector<QPointF> line;
        line.reserve(kSamples + 1);
        for (int k = 0; k <= kSamples; ++k) {
            const double c = d.consMin + k * (d.consMax - d.consMin) / kSamples;
            const double p = d.getDrivePow_fromCons(c);
            if (!isMissing(p))
                line.append(QPointF(c, 1000 * p));
        }
        // The steam layout returns exactly one entry, which is an empty line when every sample was
        // missing.
        lines.push_back(line);
        return lines;
    }
    // Both bounds are needed: the count comes from the record separately from the vector, which
    // may hold fewer temperatures.
    for (int t = 0; t < d.numOfTemp && size_t(t) < d.tempValues.size(); ++t)
        lines.push_back(temperatureLine(d, d.tempValues[size_t(t)]));
    return lines;
}

QVector<QPointF> fittedConsumption(const TarvoCharactData &d)
{
    QVector<QPointF> line;
    if (d.numOfPow < 1)
        return line;
    line.reserve(kSamples + 1);
    for (int k = 0; k <= kSamples; ++k) {
        const double p = d.powMin + k * (d.powMax - d.powMin) / kSamples;
        // Unlike the evaluated powers, this consumption is plotted as returned, without the factor
        // 1000.
        const double c = d.getDriveCons(p);
        if (!isMissing(c))
            line.append(QPointF(p, c));
    }
    return line;
}

std::vector<DataRow> dataRows(const TarvoCharactData &d)
{
    std::vector<DataRow> rows;
    // A row read as P starts with its temperature.
    const bool withTemperature = isLetter(d.driveType, 'P');
    // Offset of the first power within a row, which skips the leading temperature: speed k is
    // paired with values[k + 1] for P and with values[k] otherwise.
    const size_t first = withTemperature ? 1 : 0;
    for (int t = 0; t < d.numOfTemp; ++t) {
        DataRow row;
        row.temperature = size_t(t) < d.tempValues.size() ? d.tempValues[size_t(t)] : 0.0;
        // Temperature rows start at index 3 of driveRows, so t = 1 reads driveRows[4]. A missing
        // or short row yields fewer points, but its DataRow is still added, which keeps result
        // index and temperature index equal.
        const size_t r = 3 + size_t(t);
        if (r < d.driveRows.size()) {
            const std::vector<double> &values = d.driveRows[r];
            for (int k = 0; k < d.numOfRpm && size_t(k) < d.rpmValues.size(); ++k) {
                const size_t i = first + size_t(k);
                if (i < values.size())
                    row.points.append(QPointF(d.rpmValues[size_t(k)], values[i]));
            }
        }
        if (withTemperature) {
            // The label needs a fitted power at the highest speed. If that one is missing, the row
            // gets neither label nor line, even where lower speeds could be evaluated.
            const double p = d.getDrivePow(d.rpmMax, row.temperature);
            if (!isMissing(p)) {
                row.hasLabel = true;
                row.labelAt = QPointF(d.rpmMax, 1000 * p);
                row.line = temperatureLine(d, row.temperature);
            }
        }
        rows.push_back(row);
    }
    return rows;
}

Candidates workingPointCandidates(const TarvoCharactData &d, const element &ele)
{
    // Both candidates start at negative coordinates and so stay undrawn until a branch below fills
    // them in.
    Candidates c;
    if (hasSteamMarkers(d)) {
        double consdrive = 0, powdrive = 0;
        const bool hasConsdrive = lookUp(ele, "consdrive", consdrive);
        const bool hasPowdrive = lookUp(ele, "powdrive", powdrive);
        if (!hasConsdrive || !hasPowdrive) {
            // An absent key puts the marker at the upper corner of the record's ranges, with the
            // notice as its name. Keys that are present but not positive leave the limit undrawn
            // instead.
            c.limit = {d.consMax, d.powMax, QStringLiteral("powdrive NOT KNOWN!")};
        } else if (consdrive > 0 && powdrive > 0) {
            c.limit = {1000 * consdrive, 1000 * powdrive, QStringLiteral("powdrive")};
        }
        double cons = 0, perf = 0;
        if (lookUp(ele, "cons", cons) && lookUp(ele, "perf", perf) && cons > 0 && perf > 0)
            c.needed = {1000 * cons, 1000 * perf, QStringLiteral("perf")};
        return c;
    }
    double rev = 0, powdrive = 0, perf = 0;
    // Both points share the speed, so without "rev" neither is set. Otherwise each depends only on
    // its own power. The speed is not scaled, being in 1/min already.
    const bool hasRev = lookUp(ele, "rev", rev);
    if (hasRev && lookUp(ele, "powdrive", powdrive) && rev > 0 && powdrive > 0)
        c.limit = {rev, 1000 * powdrive, QStringLiteral("powdrive")};
    if (hasRev && lookUp(ele, "perf", perf) && rev > 0 && perf > 0)
        c.needed = {rev, 1000 * perf, QStringLiteral("perf")};
    return c;
}

QString candidateLabel(const TarvoCharactData &d, const element &ele, PointKind kind, const Candidate &c)
{
    if (hasSteamMarkers(d)) {
        const QString pattern = kind == PowerLimit ? QStringLiteral("(Consdrive,%3)=\n(%1,%2)")
                                                   : QStringLiteral("(Cons,%3)=\n(%1,%2)");
        return pattern.arg(number(c.x), number(c.y), c.name);
    }
    // An ambient temperature the element lacks is not shown as absolute zero.
    double tamb = 0;
    const QString t = lookUpNumber(ele, "Tamb", tamb) ? number(tamb - 273.15) : QStringLiteral("not known");
    // Arguments go by placeholder number, not by position, so the name fills %4 although it is
    // printed first. Speed 4800, "perf" 9 and "Tamb" 288.15 give "(Rpm,perf,T)=" above
    // "(4800,9000,15)".
    return QStringLiteral("(Rpm,%4,T)=\n(%1,%2,%3)").arg(number(c.x), number(c.y), t, c.name);
}

Candidate consPerfWorkingPoint(const element &ele)
{
    Candidate c;
    double cons = 0, perf = 0;
    // Both keys must be present, or the point keeps its negative defaults. Power goes to x here,
    // whereas the steam markers of the lines plot carry consumption on x.
    if (lookUp(ele, "cons", cons) && lookUp(ele, "perf", perf)) {
        c.x = 1000 * perf;
        c.y = 1000 * cons;
    }
    return c;
}

QString consPerfLabel(const Candidate &c)
{
    return QStringLiteral("(%1,%2)=\n(%3,%4)").arg(QStringLiteral("perf"), QStringLiteral("cons"), number(c.x),
                                                    number(c.y));
}

QString workingPointText(const TarvoCharactData &d, const element &ele, CompressorMap::WorkPointGas *gas)
{
    // The order here is the order in the text, and each label brings its own separator or line
    // break.
    static const struct
    {
        const char *key;
        const char *label;
    } shown[] = {
        {"rev", "rev:"},
        {"perf", ", perf:"},
        {"powdrive", ", powdrive:"},
        {"cons", ", cons:"},
        {"Tamb", "\nSettings: Tamb:"},
    };
    const PropertyFormats &formats = NetMetaData::instance()->propertyFormats;
    QString text = QStringLiteral("Working point information: ");
    for (const auto &p : shown) {
        const QString key = QString::fromLatin1(p.key);
        const QString *found = findPtr(ele, key);
        if (!found)
            continue;
        QString value = *found;
        const QString from = defaultUnitName(key);
        QString to = conventionUnitName(key);
        // Conversion comes before formatting, so the format applies to the number in the displayed
        // unit. `to` is read again afterwards as the unit printed.
        value = CompressorMap::convertWorkPointValue(value, from, to, gas);
        value = formats.formatLabelValue(key, value);
        text += QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(p.label), value, to);
    }

    const QString notKnown = QStringLiteral("not known");
    if (isSteamWithConsumption(d)) {
        QString power = notKnown;
        double v = 0;
        // A given drive power takes precedence, and the consumption is evaluated only when that
        // key is absent. The evaluator takes kW, hence the factor 1000, and its result is printed
        // in MW unscaled.
        if (lookUp(ele, "powdrive", v))
            power = number(v);
        else if (lookUpNumber(ele, "cons", v))
            power = number(d.getDrivePow_fromCons(1000 * v));
        double consdrive = 1e10;
        lookUp(ele, "Consdrive", consdrive);
        text += power == notKnown ? QStringLiteral(", powdrive: ") + notKnown
                                  : QStringLiteral(", powdrive: %1 [MW]").arg(power);
        text += QStringLiteral(", consdrive: %1 [MW]").arg(number(consdrive));
    } else {
        double n = 0, tamb = 0;
        // The evaluator runs only when both texts are numbers. It expects degrees Celsius, so a
        // "Tamb" of 288.15 is passed as 15.
        if (lookUpNumber(ele, "rev", n) && lookUpNumber(ele, "Tamb", tamb))
            text += QStringLiteral("%1 %2 %3")
                        .arg(QStringLiteral(", powdrive(Tamb):"), number(d.getDrivePow(n, tamb - 273.15)),
                             QStringLiteral("[MW]"));
        else
            text += QStringLiteral(", powdrive(Tamb): ") + notKnown;
    }
    // Appended for either kind of drive as the element's own text, without conversion or number
    // formatting.
    if (const QString *powmax = findPtr(ele, QStringLiteral("powmaxdrive")))
        text += QStringLiteral(", powmaxdrive: %1 [MW]").arg(*powmax);
    return text;
}

} // namespace DriveDiagram
