// Checks of the tables read and the texts that tell the user why a record is
// not available or what its fits leave open.

#include "tarvocharactdata.h"
#include "tarvocharactdata_p.h"

#include "services/fileaccess.h"

#include <QFileInfo>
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
    // Efficiencies are fractions: above 0 and at most 1.  (A value that is
    // not a whole finite number has refused the map before.)
    const size_t rows = effs.size();
    auto lineOf = [this](size_t j) { return j < m_rowLines.size() ? m_rowLines[j] : 0L; };
    auto what = [&](size_t j) { return QString::number(effs[j]); };
    std::vector<size_t> bad;
    bool percentages = rows > 0;
    for (size_t j = 0; j < rows; ++j) {
        const double e = effs[j];
        if (!(e > 0.0 && e <= 1.0))
            bad.push_back(j);
        if (!(e > 1.0 && e <= 100.0))
            percentages = false;
    }
    if (bad.empty())
        return QString();
    const size_t first = bad.front();
    QString text = QStringLiteral("%1, file %2, line %3: ").arg(cchar, m_tablePath).arg(lineOf(first));
    text += QStringLiteral("the efficiency %1 lies outside (0, 1]").arg(effs[first]);
    // Every efficiency above 1 and at most 100: a table written in percent.
    if (percentages) {
        text += rows == 1 ? QStringLiteral("; it looks like a percentage")
                          : QStringLiteral("; all %1 efficiencies of the map lie above 1 and at most 100: they look "
                                           "like percentages")
                                .arg(rows);
        return text;
    }
    if (bad.size() > 1) {
        constexpr size_t kNamed = 5;
        QStringList others;
        for (size_t k = 1; k < bad.size() && k <= kNamed; ++k)
            others << QStringLiteral("line %1: %2").arg(lineOf(bad[k])).arg(what(bad[k]));
        if (bad.size() - 1 > kNamed)
            others << QStringLiteral("%1 more").arg(bad.size() - 1 - kNamed);
        text += QStringLiteral("; %1 of the map's %2 efficiencies are not in (0, 1] (also %3)")
                    .arg(bad.size())
                    .arg(rows)
                    .arg(others.join(QStringLiteral(", ")));
    }
    return text;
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
    if (!reason.isEmpty())
        return;
    reason = text;
}

void TarvoCharactData::refuse(const QString &why)
{
    setReason(why);
    notes.clear();
}

QString TarvoCharactData::missingText(const char *what, const QString &name, const QString &genericFile) const
{
    QString text = QStringLiteral("Could not find %1: %2").arg(QLatin1String(what), name);
    // The files that could be read; a generic file that is not there is not
    // worth a word when the data file was read.
    // A file that is there but cannot be read (a pipe ...) is named with why.
    QStringList read;
    QStringList unreadable;
    for (const QString &file : {dataFile, genericFile}) {
        if (read.contains(file))
            continue;
        const FileCheck check = checkFile(file);
        if (check.readable())
            read << file;
        else if (check.present())
            unreadable << QStringLiteral("the file %1 %2").arg(file, check.words);
    }
    if (!unreadable.isEmpty())
        text += QStringLiteral("; ") + unreadable.join(QStringLiteral("; "));
    else if (read.isEmpty())
        return text + QStringLiteral("; the file %1 could not be read").arg(dataFile);
    if (read.isEmpty())
        return text;
    return text + (read.size() == 1 ? QStringLiteral(" in file %1").arg(read.front())
                                    : QStringLiteral(" in files %1 and %2").arg(read.front(), read.back()));
}

QString TarvoCharactData::withFirstReadProblem(const QString &why) const
{
    if (m_firstReadProblem.isEmpty())
        return why;
    // The map's reasons begin "<section>, file <path>" and go on with
    // ", line <n>: ..." or ": ...".
    const QString head = QStringLiteral("%1, file %2").arg(cchar, m_tablePath);
    if (!why.startsWith(head))
        return why;
    QString rest = why.mid(head.size());
    if (rest.startsWith(QLatin1String(", line "))) {
        // A problem on an earlier line, or on the same one, may be its cause;
        // a later one cannot be.
        const long firstLine = m_firstReadProblem.section(QLatin1Char(' '), 1, 1).chopped(1).toLong();
        const long line = rest.mid(7).section(QLatin1Char(':'), 0, 0).toLong();
        if (firstLine > line)
            return why;
        rest = rest.mid(2);
    } else if (rest.startsWith(QLatin1String(": "))) {
        rest = rest.mid(2);
    } else {
        return why;
    }
    return head + QStringLiteral(", ") + m_firstReadProblem + QStringLiteral("; ") + rest;
}

// Where a fit's points stop pinning it well enough to draw it without a
// word, measured on the centred and scaled basis (tests/data/charact:
// conditioning.txt, fitnotes.txt) and on the demo's records.  The maps that
// draw nothing absurd stay at or below 35 (the demo's 11 to 15, an
// affinity-scaled map 7.5, the well-posed control 25, rows 3000 apart 35),
// the drives below 10, also over a speed range of 2970 to 3000; the maps
// whose rows close in on each other draw efficiencies outside (0, 1] from
// 95 on (rows 1000 apart 95 with 1.11, 0.02 m^3/s apart 180 to 400, 0.001
// m^3/s apart 7.8e3).  Those are told by what they draw; the bound, a
// factor of three above the first group and at the start of the second,
// tells the fits that draw sane lines where the table has points but are
// pinned badly between them (two of three speeds 10 1/min apart: 890).
const double TarvoCharactData::conditionBound = 100;

void TarvoCharactData::noteBarelyDetermined(const QString &section, const QString &fit, double condition)
{
    if (!(condition > conditionBound))
        return;
    noteBarelyDetermined(section, QStringLiteral("%1: condition number %2 of the fit, above %3")
                                      .arg(fit)
                                      .arg(condition, 0, 'g', 3)
                                      .arg(conditionBound));
}

void TarvoCharactData::noteBarelyDetermined(const QString &section, const QString &detail)
{
    notes << section
                 + QStringLiteral(": the table barely determines the characteristic (%1); the least-squares fit "
                                  "is drawn, but its values away from the table's points may be far off")
                       .arg(detail);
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
