// Checks of the tables read and the texts that tell the user why a record is
// not available or what its fits leave open.

#include "tarvocharactdata.h"
#include "tarvocharactdata_p.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using CharactDetail::isLetter;

QString TarvoCharactData::turboAxesProblem() const
{
    for (size_t i = 1; i < revs.size(); ++i) {
        if (!(revs[i] > revs[i - 1]))
            return QStringLiteral("%1, file %2, line %3: the speeds must increase, but %4 follows %5")
                .arg(cchar, m_tablePath)
                .arg(m_speedLine)
                .arg(revs[i])
                .arg(revs[i - 1]);
    }
    return QString();
}

QString TarvoCharactData::turboTableProblem() const
{
    const QString axes = turboAxesProblem();
    if (!axes.isEmpty())
        return axes;
    // Efficiencies are fractions: above 0 and at most 1.
    for (size_t j = 0; j < effs.size(); ++j) {
        const double e = effs[j];
        if (e > 0.0 && e <= 1.0)
            continue;
        QString text = QStringLiteral("%1, file %2, line %3: the efficiency %4 lies outside (0, 1]")
                           .arg(cchar, m_tablePath)
                           .arg(j < m_rowLines.size() ? m_rowLines[j] : 0)
                           .arg(e);
        if (e > 1.0 && e <= 100.0)
            text += QStringLiteral("; it looks like a percentage");
        return text;
    }
    return QString();
}

QString TarvoCharactData::turboSpeedProblem() const
{
    if (numOfRev > 0 && numOfRev < 3)
        return QStringLiteral("%1, file %2, line %3: the map has %4; it needs at least three speeds, each with a "
                              "surge point with head and flow")
            .arg(cchar, m_tablePath)
            .arg(m_speedLine)
            .arg(numOfRev == 1 ? QStringLiteral("one speed") : QStringLiteral("two speeds"));
    return QString();
}

QString TarvoCharactData::turboSurgeProblem() const
{
    int complete = 0;
    for (size_t i = 0; i < surgeHeads.size() && i < surgeFlows.size(); ++i)
        if (surgeHeads[i] != 0.0 && surgeFlows[i] != 0.0)
            ++complete;
    return QStringLiteral("%1, file %2: %3 of the map's %4 speeds have a surge point with head and flow; "
                          "the map needs at least three")
        .arg(cchar, m_tablePath)
        .arg(complete)
        .arg(numOfRev);
}

QString TarvoCharactData::turboFitProblem(int code) const
{
    const QString head = QStringLiteral("%1, file %2: ").arg(cchar, m_tablePath);
    switch (code) {
    case 1:
        return head + QStringLiteral("the map has no entry with a head and a flow");
    case 91:
        for (size_t i = 0; i < surgeHeads.size() && i < surgeFlows.size() && i < revs.size(); ++i)
            if (surgeHeads[i] == 0.0 || surgeFlows[i] == 0.0)
                return head + QStringLiteral("the surge point of speed %1 has no head or no flow").arg(revs[i]);
        return head + QStringLiteral("a surge point has no head or no flow");
    case 99:
        return head + QStringLiteral("the map has %1 points with a head and a flow; the fit needs at least 9")
                          .arg(nExp);
    default:
        break;
    }
    // Values the fit cannot use: name the largest and its line.
    double largest = 0.0;
    long line = m_speedLine;
    for (double n : revs)
        largest = std::max(largest, std::abs(n));
    for (size_t j = 0; j < heads.size() && j < flows.size(); ++j) {
        for (size_t i = 0; i < heads[j].size() && i < flows[j].size(); ++i) {
            const double v = std::max(std::abs(heads[j][i]), std::abs(flows[j][i]));
            if (v > largest) {
                largest = v;
                line = j < m_rowLines.size() ? m_rowLines[j] : 0;
            }
        }
    }
    return head + QStringLiteral("the map cannot be fitted: its values are too large (%1 on line %2)")
                      .arg(largest)
                      .arg(line);
}

QString TarvoCharactData::driveFitProblem(int code) const
{
    const QString head = QStringLiteral("%1: ").arg(echar);
    if (code == -2)
        return head + QStringLiteral("the drive table cannot be fitted: its values are too large");
    if (isLetter(driveType, 'S') && !driveFlag.isEmpty())
        return head + QStringLiteral("no steam consumption from 0 to 200000 kW gives a power between %1 and %2 kW")
                          .arg(powMin)
                          .arg(powMax);
    return head + QStringLiteral("the drive table cannot be fitted (code %1)").arg(code);
}

void TarvoCharactData::setReason(const QString &text)
{
    if (reason.isEmpty())
        reason = text;
}

// Where a fit stops being worth drawing without a word.  Measured on 3 x 3
// maps (tests/data/charact/conditioning.txt) and the demo's records: the
// well-posed tables stay at or below 4.4e4 (the demo's maps 1.2e4, their
// drives below 500); as two rows close in on each other the condition
// number grows and the span of the fitted efficiency over the map grows
// with it, about 1e-5 times the condition number: 1.5e5 still spans -0.44
// to 1.11, no worse than a real measured map extrapolated to the far corner
// of its rectangle, while 4.9e5 spans -3.1 to 1.8 and 1.4e6 -10.8 to 3.8.
// The bound lies between, with a factor of 4.5 to the well-posed tables.
const double TarvoCharactData::conditionBound = 2e5;

void TarvoCharactData::noteBarelyDetermined(const QString &section, const QString &fit, double condition)
{
    if (!(condition > conditionBound))
        return;
    notes << section
                 + QStringLiteral(": the table barely determines the characteristic (%1: condition number %2 "
                                  "of the fit, above %3); the least-squares fit is drawn, but its values away "
                                  "from the table's points may be far off")
                       .arg(fit)
                       .arg(condition, 0, 'g', 2)
                       .arg(conditionBound, 0, 'g', 2);
}

void TarvoCharactData::noteUndetermined(const QString &section, const QString &fit, int rank, int columns,
                                        const QString &detail)
{
    QString text = section + QStringLiteral(": the table does not determine the characteristic (%1: %2)")
                       .arg(fit, detail.isEmpty() ? QStringLiteral("its points fix %1 of %2 coefficients")
                                                        .arg(rank)
                                                        .arg(columns)
                                                  : detail);
    text += QStringLiteral("; the least-squares fit with the smallest coefficients is drawn");
    notes << text;
}
