/*
 * Turns the fits and tables of a TarvoCharactData into points, ranges and texts for the turbo and
 * piston maps. Turbo curves come from sampling getHad and getEff on fixed grids, while a piston
 * map is a box built from volume, speed range and one limit. The working-point texts start from
 * the element's stored properties and pass through a unit conversion that may ask for gas
 * parameters and keeps the answers in the caller's WorkPointGas. No call depends on an earlier
 * one, apart from those kept answers.
 */
#include "compressormap.h"

#include "charact/tarvocharactdata.h"
#include "model/element.h"
#include "model/netmetadata.h"
#include "services/unitconversion.h"
#include "services/units.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Table values are read with a bound check, so a short list reads as 0
// instead of past its end.
double at(const std::vector<double> &values, int i)
{
    return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : 0.0;
}

double at(const std::vector<std::vector<double>> &rows, int i, int j)
{
    // A missing row reads as 0 like a missing entry. isCompleteCell relies on this: at the last
    // speed, j + 1 lies past the end, reads 0 and makes the cell incomplete.
    return i >= 0 && size_t(i) < rows.size() ? at(rows[size_t(i)], j) : 0.0;
}

QString number(double value)
{
    // Six significant digits, so 12.3456789 becomes 12.3457 and 1234567 becomes 1.23457e+06.
    return QString::number(value, 'g', 6);
}

// The text of a number property, or nothing when it is absent or no number.
bool readNumber(const element &ele, const char *key, double &value)
{
    const QString *text = findPtr(ele, QLatin1String(key));
    if (!text)
        return false;
    bool ok = false;
    // A text that is no number sets value to 0, while an absent property leaves it untouched, so
    // callers may use value only after a true result.
    value = text->trimmed().toDouble(&ok);
    return ok;
}

QString nameForFile(const element &ele)
{
    QString joined = ele.value(QStringLiteral("name")) + QLatin1Char('_') + ele.value(QStringLiteral("mode"));
    return joined;
}

} // namespace

CompressorMap::Axes CompressorMap::turboAxes(const TarvoCharactData &d, bool workPoint, double head, double flow)
{
    double hMin = d.headMin;
    double hMax = d.headMax;
    double qMin = d.flowMin;
    double qMax = d.flowMax;
    // Both values at 0 count as no working point, but a single 0 is accepted and can pull its axis
    // down to 0.
    if (workPoint && head >= 0 && flow >= 0 && !(head == 0 && flow == 0)) {
        hMin = std::min(hMin, head);
        hMax = std::max(hMax, head);
        qMin = std::min(qMin, flow);
        qMax = std::max(qMax, flow);
    }
    // Taken after the widening, so the margin grows with it: heads 20 to 60 and a point at 80 give
    // a margin of 3 and an axis from 17 to 89.
    const double margin = 0.05 * (hMax - hMin);
    Axes axes;
    if (d.nDummyEntries > 0) {
        axes.xMin = 0;
        axes.yMin = 0;
    } else {
        axes.xMin = qMin - 0.2;
        axes.yMin = hMin - margin;
    }
    axes.xMax = qMax + 0.2;
    axes.yMax = hMax + 3 * margin;
    return axes;
}

CompressorMap::SpeedLine CompressorMap::speedLine(const TarvoCharactData &d, int speedIndex)
{
    SpeedLine line;
    // An index outside the table yields speed 0 and surge flow 0 rather than a failure.
    const double n = at(d.revs, speedIndex);
    const double surge = at(d.surgeFlows, speedIndex);
    line.points.reserve(1001);
    for (int k = 0; k <= 1000; ++k) {
        const double q = d.flowMin + k * (d.flowMax - d.flowMin) / 1000;
        line.points.append(QPointF(q, d.getHad(n, q)));
        // The curve keeps its samples left of the surge flow; only the search for the best one
        // skips them, and a sample exactly at the surge flow is skipped too.
        if (q > surge) {
            const double eta = d.getEff(n, q);
            // A NaN efficiency fails this comparison and so cannot become the best.
            if (eta > line.etaBest) {
                line.etaBest = eta;
                line.qBest = q;
            }
        }
    }
    return line;
}

QVector<QPointF> CompressorMap::bestEfficiencyCurve(const TarvoCharactData &d)
{
    QVector<QPointF> curve;
    curve.reserve(51);
    for (int k = 0; k <= 50; ++k) {
        const double n = d.revmin + k * (d.revmax - d.revmin) / 50;
        double best = -1e10;
        double qBest = -1e10;
        // Unlike speedLine, this search stops one step short of flowMax and ignores the surge
        // flow, so the best sample may lie left of it. It costs 51000 efficiency evaluations a
        // call.
        for (int m = 0; m < 1000; ++m) {
            const double q = d.flowMin + m * (d.flowMax - d.flowMin) / 1000;
            const double eta = d.getEff(n, q);
            if (eta > best) {
                best = eta;
                qBest = q;
            }
        }
        curve.append(QPointF(qBest, d.getHad(n, qBest)));
    }
    return curve;
}

bool CompressorMap::isCompleteCell(const TarvoCharactData &d, int row, int j)
{
    // A 0 marks an entry as not given. The row's efficiency is not tested here.
    return at(d.heads, row, j) != 0 && at(d.flows, row, j) != 0 && at(d.heads, row, j + 1) != 0
        && at(d.flows, row, j + 1) != 0;
}

QVector<QPointF> CompressorMap::constEfficiencyPoints(const TarvoCharactData &d, int row, int j)
{
    QVector<QPointF> hits;
    if (!isCompleteCell(d, row, j))
        return hits;
    const double n0 = at(d.revs, j);
    const double n1 = at(d.revs, j + 1);
    const double q0 = at(d.flows, row, j);
    const double q1 = at(d.flows, row, j + 1);
    const double eta = at(d.effs, row);
    // Speed and flow vary independently, so the samples fill the whole rectangle between the two
    // table points, not just the line joining them. Flows 4 and 6 give q = 5 at m = 25.
    for (int k = 0; k <= 50; ++k) {
        const double n = n0 + k * (n1 - n0) / 50;
        for (int m = 0; m <= 50; ++m) {
            const double q = q0 + m * (q1 - q0) / 50;
            // The tolerance is absolute: for a row at 0.8, a fit of 0.8005 is a hit and 0.802 is
            // not. Hits are stored speed by speed, so they form a cloud of points and not an
            // ordered curve.
            if (std::abs(d.getEff(n, q) - eta) < 0.001)
                hits.append(QPointF(q, d.getHad(n, q)));
        }
    }
    return hits;
}

CompressorMap::PistonLimit CompressorMap::pistonLimit(const TarvoCharactData &d)
{
    PistonLimit limit;
    // Torque wins over ratmax, whose sign then picks the kind of limit: 3 is a ratio of 3, -40 a
    // difference of 40 bar. The name chosen here is also the property key that
    // pistonWorkPointValue looks up.
    if (d.torque > 0) {
        limit.name = QStringLiteral("Mt");
        limit.unit = QStringLiteral("kNm");
        limit.value = d.torque;
    } else if (d.ratmax > 0) {
        limit.name = QStringLiteral("Prat");
        limit.unit = QStringLiteral("1");
        limit.value = d.ratmax;
    } else {
        limit.name = QStringLiteral("Pdif");
        limit.unit = QStringLiteral("bar");
        limit.value = -d.ratmax;
    }
    limit.title = limit.name + QStringLiteral(" [") + limit.unit + QLatin1Char(']');
    return limit;
}

double CompressorMap::pistonFlowMin(const TarvoCharactData &d)
{
    // Dividing by 60 turns revolutions per minute into per second: a volume of 0.3 at 600 gives 3
    // m^3/s.
    return d.vol * d.revmin / 60;
}

double CompressorMap::pistonFlowMax(const TarvoCharactData &d)
{
    return d.vol * d.revmax / 60;
}

CompressorMap::Axes CompressorMap::pistonAxes(const TarvoCharactData &d)
{
    const double qMin = pistonFlowMin(d);
    const double qMax = pistonFlowMax(d);
    const double limit = pistonLimit(d).value;
    Axes axes;
    // Both flow margins are a tenth of qMax, not of the range: flows 3 to 5 give an axis from 2.5
    // to 5.5, and a limit of 40 gives -4 to 44.
    axes.xMin = qMin - 0.1 * qMax;
    axes.xMax = 1.1 * qMax;
    axes.yMin = -0.1 * limit;
    axes.yMax = 1.1 * limit;
    return axes;
}

QString CompressorMap::turboWorkPointText(const element &ele, const TarvoCharactData &d, WorkPointGas *gas)
{
    struct Entry
    {
        const char *key;
        const char *label;
    };
    static const Entry entries[] = {
        {"qvol", "qvol:"}, {"had", ", had:"}, {"rev", ", rev:"},         {"perf", ", perf:"},
        {"cons", ", cons:"}, {"eta", ", eta:"}, {"q", ", q:"}, {"Tamb.fromDrive", "\nDrive settings: Tamb:"},
    };
    QString text = QStringLiteral("Working point information: ");
    for (const Entry &entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        const QString *found = findPtr(ele, key);
        if (!found)
            continue;
        QString value = *found;
        // The value is stored under the full key, but units and label format are looked up under
        // plain "Tamb".
        const QString unitKey = key.startsWith(QLatin1String("Tamb"), Qt::CaseInsensitive) ? QStringLiteral("Tamb")
                                                                                             : key;
        const QString from = defaultUnitName(unitKey);
        // Not const, because the conversion may set it back to the source unit; the unit must
        // therefore be tested and printed after that call.
        QString to = conventionUnitName(unitKey);
        value = convertWorkPointValue(value, from, to, gas);
        // A dimensionless value is shown without its unit "1".
        if (to == QLatin1String("1"))
            to.clear();
        value = NetMetaData::instance()->propertyFormats.formatLabelValue(unitKey, value);
        text += QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(entry.label), value, to);
    }

    if (d.driveAvailable) {
        // This kind of drive gets its power from the consumption, the others from speed and
        // ambient temperature. Both read the element's stored texts, not the values converted
        // above, so the display units do not affect the power.
        const bool fromCons = d.driveType.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0
            && d.driveFlag.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0;
        QString power = QStringLiteral("not known");
        if (fromCons) {
            double cons = 0;
            if (readNumber(ele, "cons", cons))
                power = number(d.getDrivePow_fromCons(1000 * cons));
        } else {
            double n = 0;
            double tamb = 0;
            // The stored temperature is in kelvin and the fit is given degrees Celsius: 288.15 is
            // passed as 15.
            if (readNumber(ele, "rev", n) && readNumber(ele, "Tamb.fromDrive", tamb))
                power = number(d.getDrivePow(n, tamb - 273.15));
        }
        text += QStringLiteral("%1 %2 %3").arg(QStringLiteral(", powdrive(Tamb):"), power, QStringLiteral("[MW]"));
        if (const QString *powMax = findPtr(ele, QLatin1String("powmaxdrive")))
            text += QStringLiteral(", powmaxdrive: %1 [MW]").arg(*powMax);
    }
    return text;
}

QString CompressorMap::convertWorkPointValue(const QString &value, const QString &from, QString &to,
                                             WorkPointGas *gas)
{
    if (from.isEmpty())
        return value;
    if (!gas)
        return convertValueText(value, from, to, -1, -1);
    bool needsH = false;
    bool needsCV = false;
    flowParametersNeeded(from, to, needsH, needsCV);
    if (!needsH && !needsCV)
        return convertValueText(value, from, to, -1, -1);
    // Only a number is converted; nothing is asked for another text.
    bool isNumber = false;
    value.trimmed().toDouble(&isNumber);
    if (!isNumber)
        return value;
    if ((needsH && gas->Hmmuinv < 0) || (needsCV && gas->CV < 0)) {
        // A parameter that is not needed goes in as 1.0 and is not written back, so it stays
        // negative in gas and a later conversion that needs it can still ask.
        double h = needsH ? gas->Hmmuinv : 1.0;
        double cv = needsCV ? gas->CV : 1.0;
        askFlowParameters(h, cv, from, to);
        if (needsH)
            gas->Hmmuinv = h;
        if (needsCV)
            gas->CV = cv;
    }
    const auto usable = [](double p) { return p > 0 && std::isfinite(p); };
    // Tested even when nothing was asked just now: a kept 0 or NaN is not negative, so it is not
    // asked for again, and the value stays in its source unit.
    if ((needsH && !usable(gas->Hmmuinv)) || (needsCV && !usable(gas->CV))) {
        to = from;
        return value;
    }
    return convertValueText(value, from, to, needsH ? gas->Hmmuinv : 1.0, needsCV ? gas->CV : 1.0);
}

double CompressorMap::pistonWorkPointFlow(const element &ele)
{
    return ele.getDouble(QStringLiteral("qvol"), 0.0);
}

double CompressorMap::pistonWorkPointValue(const element &ele, const PistonLimit &limit)
{
    return ele.getDouble(limit.name, 0.0);
}

QString CompressorMap::pistonWorkPointText(double flow, double value, const PistonLimit &limit)
{
    return QStringLiteral("Working point: %1: %2 [m^3/s], %3: %4 [%5]")
        .arg(QStringLiteral("QVol"), number(flow), limit.name, number(value), limit.unit);
}

QString CompressorMap::rpmExportName(const QString &outDir, const element &ele)
{
    // Sub-network separators are replaced after joining, so name "S1|T|k" with mode "pow" ends as
    // "S1__T__k_pow_Rpm", without a file extension.
    QString name = nameForFile(ele);
    name.replace(QLatin1Char('|'), QStringLiteral("__"));
    return outDir + QLatin1Char('/') + name + QStringLiteral("_Rpm");
}

QString CompressorMap::rpmAutoExportName(const QString &directory, const element &ele)
{
    QString name = nameForFile(ele);
    // Only a prefix of the whole name goes: "c_S1|k" with mode "pi" gives "S1__k_pi_Rpm.png",
    // while "S1|c_2" keeps its inner "c_".
    if (name.startsWith(QLatin1String("c_")))
        name.remove(0, 2);
    name.replace(QLatin1Char('|'), QStringLiteral("__"));
    return directory + QLatin1Char('/') + name + QStringLiteral("_Rpm.png");
}
