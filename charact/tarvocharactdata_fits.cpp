// Fits of the characteristic tables and the evaluators of the fitted
// polynomials.

#include "tarvocharactdata.h"
#include "tarvocharactdata_p.h"

#include "services/tarvomsg.h"
#include "svd.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

using CharactDetail::isLetter;

// ---------------------------------------------------------------------------
// Fits

namespace {

// The nine basis values at (x, y): 1, x, x^2, y, y x, y x^2, y^2, y^2 x,
// y^2 x^2.
std::vector<double> basis9(double x, double y)
{
    const double x2 = x * x;
    const double y2 = y * y;
    return {1.0, x, x2, y, y * x, y * x2, y2, y2 * x, y2 * x2};
}

std::vector<double> basis3(double x)
{
    return {1.0, x, x * x};
}

double poly9(const std::array<double, 9> &c, double x, double y)
{
    return (c[0] + c[1] * x + c[2] * x * x) + (c[3] + c[4] * x + c[5] * x * x) * y
           + (c[6] + c[7] * x + c[8] * x * x) * y * y;
}

double poly3(const double *c, double x)
{
    return c[0] + c[1] * x + c[2] * x * x;
}

// Scales each column of `a` to unit length (columns that are 0 or not
// finite stay as they are); `scale` gets the lengths, 1 for those.
SvdMatrix scaledColumns(const SvdMatrix &a, int columns, std::vector<double> &scale)
{
    scale.assign(size_t(std::max(columns, 0)), 1.0);
    SvdMatrix scaled = a;
    for (int c = 0; c < columns; ++c) {
        double largest = 0.0;
        for (const std::vector<double> &row : a)
            if (size_t(c) < row.size())
                largest = std::max(largest, std::abs(row[size_t(c)]));
        if (!(largest > 0.0) || !std::isfinite(largest))
            continue;
        // Length without overflow: the entries divided by the largest first.
        double sum = 0.0;
        for (const std::vector<double> &row : a)
            if (size_t(c) < row.size()) {
                const double r = row[size_t(c)] / largest;
                sum += r * r;
            }
        scale[size_t(c)] = largest * std::sqrt(sum);
        for (std::vector<double> &row : scaled)
            if (size_t(c) < row.size())
                row[size_t(c)] /= scale[size_t(c)];
    }
    return scaled;
}

// Least squares: the coefficients of the system rows `a` and values `b`
// through the pseudo-inverse; its code, or -2 when a coefficient is not
// finite.  The columns are scaled to unit length first, so that the cut of
// small singular values compares like with like (a speed squared and a
// constant differ by eight orders of magnitude); the coefficients are mapped
// back.  When the rows do not determine every coefficient, the result is the
// least-squares solution whose scaled coefficients have the smallest norm,
// and `rank` tells how many directions the rows determine.
int leastSquares(const SvdMatrix &a, const std::vector<double> &b, int columns, std::vector<double> &coef,
                 int &rank)
{
    rank = 0;
    std::vector<double> scale;
    const SvdMatrix scaled = scaledColumns(a, columns, scale);
    SvdMatrix p;
    const int code = pseudoInverse(int(a.size()), columns, scaled, p, &rank);
    if (code != 0)
        return code;
    coef.assign(size_t(columns), 0.0);
    for (int i = 0; i < columns; ++i) {
        double sum = 0.0;
        for (size_t k = 0; k < b.size(); ++k)
            sum += p[size_t(i)][k] * b[k];
        sum /= scale[size_t(i)];
        if (!std::isfinite(sum))
            return -2;
        coef[size_t(i)] = sum;
    }
    return 0;
}

// Shift and scale that map the values onto [-1, 1]: the middle of their
// range and half of it (1 when they are all equal).
struct Centring
{
    double middle = 0.0;
    double half = 1.0;

    explicit Centring(const std::vector<double> &values)
    {
        if (values.empty())
            return;
        const auto range = std::minmax_element(values.begin(), values.end());
        middle = 0.5 * (*range.first + *range.second);
        const double h = 0.5 * (*range.second - *range.first);
        if (h > 0.0 && std::isfinite(h))
            half = h;
    }
    double operator()(double v) const { return (v - middle) / half; }
};

// How well the points pin a fit of the nine-term basis (`ys` given) or of
// 1, x, x^2 (`ys` empty): the ratio of the largest to the smallest singular
// value kept of the basis over the points, with each variable shifted to
// the middle of its range and scaled by half of it, and the columns scaled
// to unit length.  The basis spans the same polynomials whatever the shift,
// so the number does not grow with how far the ranges lie from 0, only with
// how badly the points fix the fit.  0 when it cannot be had.
double centredCondition(const std::vector<double> &xs, const std::vector<double> &ys)
{
    const Centring cx(xs);
    const Centring cy(ys);
    const bool nine = !ys.empty();
    SvdMatrix rows;
    for (size_t k = 0; k < xs.size(); ++k)
        rows.push_back(nine ? basis9(cx(xs[k]), cy(k < ys.size() ? ys[k] : 0.0)) : basis3(cx(xs[k])));
    const int columns = nine ? 9 : 3;
    std::vector<double> scale;
    const SvdMatrix scaled = scaledColumns(rows, columns, scale);
    SvdMatrix p;
    int rank = 0;
    double condition = 0.0;
    if (pseudoInverse(int(rows.size()), columns, scaled, p, &rank, &condition) != 0)
        return 0.0;
    return condition;
}

// Number of different values among `values`.
int distinctCount(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return int(std::unique(values.begin(), values.end()) - values.begin());
}

// "two distinct temperatures" and the like.
QString distinctText(int count, const char *singular, const char *plural)
{
    static const char *const words[] = {"no", "one", "two"};
    const QString number = count >= 0 && count < 3 ? QLatin1String(words[count]) : QString::number(count);
    return QStringLiteral("%1 distinct %2").arg(number, QLatin1String(count == 1 ? singular : plural));
}

} // namespace

int TarvoCharactData::interpolateCompressor()
{
    // The table as far as its lists reach.
    size_t speeds = std::min({size_t(std::max(numOfRev, 0)), revs.size(), surgeHeads.size(), surgeFlows.size()});
    size_t rows = std::min({size_t(std::max(numOfEff, 0)), effs.size(), heads.size(), flows.size()});
    for (size_t j = 0; j < rows; ++j)
        speeds = std::min({speeds, heads[j].size(), flows[j].size()});

    // 1. Entries with a head or a flow of 0 have no point.
    auto isDummy = [this](size_t j, size_t i) { return heads[j][i] == 0.0 || flows[j][i] == 0.0; };
    nDummyEntries = 0;
    for (size_t j = 0; j < rows; ++j)
        for (size_t i = 0; i < speeds; ++i)
            if (isDummy(j, i))
                ++nDummyEntries;
    nExp = int(speeds * rows) - nDummyEntries;
    if (nExp < 1)
        return 1;

    // 2., 3. The entries speed by speed, row by row; the head system adds the
    // surge point of every speed.
    SvdMatrix effRows;
    std::vector<double> effValues;
    std::vector<double> headValues;
    std::vector<double> effSpeeds;
    std::vector<double> effFlows;
    for (size_t i = 0; i < speeds; ++i) {
        for (size_t j = 0; j < rows; ++j) {
            if (isDummy(j, i))
                continue;
            effRows.push_back(basis9(revs[i], flows[j][i]));
            effValues.push_back(effs[j]);
            headValues.push_back(heads[j][i]);
            effSpeeds.push_back(revs[i]);
            effFlows.push_back(flows[j][i]);
        }
    }
    SvdMatrix headRows = effRows;
    std::vector<double> headSpeeds = effSpeeds;
    std::vector<double> headFlows = effFlows;
    for (size_t i = 0; i < speeds; ++i) {
        if (surgeHeads[i] == 0.0 || surgeFlows[i] == 0.0)
            continue;
        headRows.push_back(basis9(revs[i], surgeFlows[i]));
        headValues.push_back(surgeHeads[i]);
        headSpeeds.push_back(revs[i]);
        headFlows.push_back(surgeFlows[i]);
    }
    if (headRows.size() - effRows.size() < size_t(std::max(numOfRev, 0)))
        return 91;

    // 4., 5.
    std::vector<double> effFit;
    std::vector<double> headFit;
    int effRank = 0;
    int headRank = 0;
    int code = leastSquares(effRows, effValues, 9, effFit, effRank);
    if (code != 0)
        return code;
    code = leastSquares(headRows, headValues, 9, headFit, headRank);
    if (code != 0)
        return code;
    std::copy(effFit.begin(), effFit.end(), effCoef.begin());
    std::copy(headFit.begin(), headFit.end(), headCoef.begin());
    effCondition = centredCondition(effSpeeds, effFlows);
    headCondition = centredCondition(headSpeeds, headFlows);
    if (effRank < 9 || headRank < 9) {
        // Which speeds have too few points of their own.
        QStringList thin;
        for (size_t i = 0; i < speeds; ++i) {
            std::vector<double> q;
            for (size_t j = 0; j < rows; ++j)
                if (!isDummy(j, i))
                    q.push_back(flows[j][i]);
            const int distinct = distinctCount(q);
            if (distinct < 3)
                thin << QStringLiteral("speed %1: %2").arg(revs[i]).arg(distinctText(distinct, "flow", "flows"));
        }
        std::vector<double> used;
        for (size_t i = 0; i < speeds; ++i)
            used.push_back(revs[i]);
        const int speedCount = distinctCount(used);
        QString detail = speedCount < 3 ? distinctText(speedCount, "speed", "speeds")
                                        : thin.isEmpty() ? QString() : thin.join(QStringLiteral(", "));
        if (effRank < 9)
            noteUndetermined(cchar, QStringLiteral("efficiency"), effRank, 9, detail);
        if (headRank < 9)
            noteUndetermined(cchar, QStringLiteral("head"), headRank, 9, speedCount < 3 ? detail : QString());
    }
    // A determined fit is judged by what the map draws of it on the speed
    // lines the table measured; a fit that draws nothing absurd there is
    // still told when its points barely pin it.
    if (effRank == 9) {
        const QString drawn = turboDrawnProblem(true);
        if (!drawn.isEmpty())
            noteBarelyDetermined(cchar, drawn);
        else
            noteBarelyDetermined(cchar, QStringLiteral("efficiency"), effCondition);
    }
    if (headRank == 9) {
        const QString drawn = turboDrawnProblem(false);
        if (!drawn.isEmpty())
            noteBarelyDetermined(cchar, drawn);
        else
            noteBarelyDetermined(cchar, QStringLiteral("head"), headCondition);
    }
    return 0;
}

QString TarvoCharactData::turboDrawnProblem(bool efficiency) const
{
    size_t speeds = std::min({size_t(std::max(numOfRev, 0)), revs.size(), surgeHeads.size(), surgeFlows.size()});
    const size_t rows = std::min({size_t(std::max(numOfEff, 0)), effs.size(), heads.size(), flows.size()});
    for (size_t j = 0; j < rows; ++j)
        speeds = std::min({speeds, heads[j].size(), flows[j].size()});

    // The worst place found so far: how far its value lies outside the
    // values that make sense, where it is, and the table's points around it.
    struct Place
    {
        double excess = 0.0;
        double n = 0.0;
        double q = 0.0;
        double value = 0.0;
        double from = 0.0;
        double to = 0.0;
    } worst;
    auto excessOf = [efficiency](double v) {
        if (!std::isfinite(v))
            return std::numeric_limits<double>::infinity();
        // Rounding of a fit through a measured efficiency of 1 is no fault.
        constexpr double kRounding = 1e-9;
        if (efficiency)
            return std::max({v - 1.0 - kRounding, -v, 0.0});
        return std::max(-v, 0.0);
    };
    for (size_t i = 0; i < speeds; ++i) {
        const double n = revs[i];
        // The points of this speed line the fit was made from.
        std::vector<double> q;
        for (size_t j = 0; j < rows; ++j)
            if (heads[j][i] != 0.0 && flows[j][i] != 0.0)
                q.push_back(flows[j][i]);
        if (!efficiency && surgeHeads[i] != 0.0 && surgeFlows[i] != 0.0)
            q.push_back(surgeFlows[i]);
        std::sort(q.begin(), q.end());
        q.erase(std::unique(q.begin(), q.end()), q.end());
        // At a fixed speed the fit is a quadratic in the flow: its extremes
        // between two points lie at the points or at its vertex.
        const std::array<double, 9> &c = efficiency ? effCoef : headCoef;
        const double b = c[3] + c[4] * n + c[5] * n * n;
        const double a2 = c[6] + c[7] * n + c[8] * n * n;
        const double vertex = a2 != 0.0 ? -b / (2.0 * a2) : std::numeric_limits<double>::quiet_NaN();
        for (size_t k = 0; k < q.size(); ++k) {
            std::vector<double> at{q[k]};
            if (k + 1 < q.size() && vertex > q[k] && vertex < q[k + 1])
                at.push_back(vertex);
            for (double flow : at) {
                const double v = efficiency ? getEff(n, flow) : getHad(n, flow);
                const double excess = excessOf(v);
                if (excess > worst.excess) {
                    const bool between = flow != q[k];
                    worst = {excess, n, flow, v, q[k], between ? q[k + 1] : q[k]};
                }
            }
        }
    }
    if (!(worst.excess > 0.0))
        return QString();
    // The flow between two points to a hundredth or so of their distance.
    const int decimals = std::max(0, 1 - int(std::floor(std::log10(worst.to - worst.from))));
    const QString where = worst.from == worst.to
        ? QStringLiteral("at the table's point at %1 m^3/s").arg(worst.from)
        : QStringLiteral("at %1 m^3/s, between the table's points at %2 and %3 m^3/s")
              .arg(worst.q, 0, 'f', decimals)
              .arg(worst.from)
              .arg(worst.to);
    if (efficiency)
        return QStringLiteral("efficiency: the fit reaches %1 on speed %2 %3, outside (0, 1]")
            .arg(worst.value, 0, 'g', 3)
            .arg(worst.n)
            .arg(where);
    return QStringLiteral("head: the fit falls to %1 kJ/kg on speed %2 %3")
        .arg(worst.value, 0, 'g', 3)
        .arg(worst.n)
        .arg(where);
}

// Over the grid entries, except those whose head and flow are both 0, and
// over every surge pair.
void TarvoCharactData::findHeadRange()
{
    headMin = 1e10;
    headMax = -1e10;
    for (size_t j = 0; j < heads.size() && j < flows.size(); ++j) {
        for (size_t i = 0; i < heads[j].size() && i < flows[j].size(); ++i) {
            if (heads[j][i] == 0.0 && flows[j][i] == 0.0)
                continue;
            headMin = std::min(headMin, heads[j][i]);
            headMax = std::max(headMax, heads[j][i]);
        }
    }
    for (double h : surgeHeads) {
        headMin = std::min(headMin, h);
        headMax = std::max(headMax, h);
    }
}

void TarvoCharactData::findFlowRange()
{
    flowMin = 1e10;
    flowMax = -1e10;
    for (size_t j = 0; j < heads.size() && j < flows.size(); ++j) {
        for (size_t i = 0; i < heads[j].size() && i < flows[j].size(); ++i) {
            if (heads[j][i] == 0.0 && flows[j][i] == 0.0)
                continue;
            flowMin = std::min(flowMin, flows[j][i]);
            flowMax = std::max(flowMax, flows[j][i]);
        }
    }
    for (double q : surgeFlows) {
        flowMin = std::min(flowMin, q);
        flowMax = std::max(flowMax, q);
    }
}

int TarvoCharactData::checkSurgeLine()
{
    int complete = 0;
    for (size_t i = 0; i < surgeHeads.size() && i < surgeFlows.size(); ++i)
        if (surgeHeads[i] != 0.0 && surgeFlows[i] != 0.0)
            ++complete;
    return complete < 3 ? 1 : 0;
}

int TarvoCharactData::interpolateDrive()
{
    if (driveRows.empty())
        return 1;
    const bool steam = isLetter(driveType, 'S');

    // S with flag: limits and coefficients from the file, the consumption
    // range scanned.
    if (steam && !driveFlag.isEmpty()) {
        if (driveFlag.compare(QLatin1String("A"), Qt::CaseInsensitive) != 0)
            TarvoMsg::info(QStringLiteral("WARNING - Only driveFlag=A supported currently!"));
        const std::vector<double> &row = driveRows.front();
        if (row.size() < 5)
            return 1;
        consCoef = {0.0, 0.0, 0.0};
        powMin = row[0];
        powMax = row[1];
        powCoef = {};
        powCoef[0] = row[2];
        powCoef[1] = row[3];
        powCoef[2] = row[4];
        consMin = 1e10;
        consMax = -1e10;
        for (int k = 0; k <= 2000; ++k) {
            const double c = 100.0 * k;
            const double p = poly3(powCoef.data(), c);
            if (p < powMin)
                continue;
            consMin = std::min(consMin, c);
            if (p > powMax)
                break;
            consMax = std::max(consMax, c);
        }
        // No steam consumption gives a power within the limits.
        return consMin > consMax ? 1 : 0;
    }

    const bool full = isLetter(driveType, 'P');
    const bool single = isLetter(driveType, 'M');
    if (full || single) {
        // Rows as the reader checked them; a record changed since then fails.
        const size_t rowCount = driveRows.size();
        if (rowCount < 4)
            return 1;
        const std::vector<double> &powRow = driveRows[0];
        const std::vector<double> &consRow = driveRows[1];
        const std::vector<double> &rpmRow = driveRows[2];
        if (powRow.empty() || consRow.size() != powRow.size() || rpmRow.empty())
            return 1;
        for (size_t r = 3; r < rowCount; ++r)
            if (driveRows[r].size() < rpmRow.size() + (full ? 1 : 0))
                return 1;

        numOfPow = int(powRow.size());
        powValues = powRow;
        consValues = consRow;
        powMin = consMin = 1e10;
        powMax = consMax = -1e10;
        for (double p : powRow) {
            powMin = std::min(powMin, p);
            powMax = std::max(powMax, p);
        }
        for (double c : consRow) {
            consMin = std::min(consMin, c);
            consMax = std::max(consMax, c);
        }
        rpmValues = rpmRow;
        numOfRpm = int(rpmRow.size());
        rpmMin = rpmRow.front();
        rpmMax = rpmRow.back();

        SvdMatrix system;
        std::vector<double> values;
        std::vector<double> fit;
        if (full) {
            numOfTemp = int(rowCount - 3);
            tempValues.clear();
            for (size_t r = 3; r < rowCount; ++r)
                tempValues.push_back(driveRows[r].front());
            for (size_t i = 0; i < rpmRow.size(); ++i) {
                for (size_t r = 3; r < rowCount; ++r) {
                    system.push_back(basis9(rpmRow[i], driveRows[r].front()));
                    values.push_back(driveRows[r][i + 1]);
                }
            }
            int rank = 0;
            const int code = leastSquares(system, values, 9, fit, rank);
            if (code != 0)
                return code;
            std::copy(fit.begin(), fit.end(), powCoef.begin());
            std::vector<double> speeds;
            std::vector<double> temperatures;
            for (size_t i = 0; i < rpmRow.size(); ++i)
                for (size_t r = 3; r < rowCount; ++r) {
                    speeds.push_back(rpmRow[i]);
                    temperatures.push_back(driveRows[r].front());
                }
            powCondition = centredCondition(speeds, temperatures);
            if (rank == 9)
                noteBarelyDetermined(echar, QStringLiteral("power over speed and temperature"), powCondition);
            if (rank < 9) {
                const int speedCount = distinctCount(rpmRow);
                const int tempCount = distinctCount(tempValues);
                QStringList detail;
                if (speedCount < 3)
                    detail << distinctText(speedCount, "speed", "speeds");
                if (tempCount < 3)
                    detail << distinctText(tempCount, "temperature", "temperatures");
                noteUndetermined(echar, QStringLiteral("power over speed and temperature"), rank, 9,
                                 detail.join(QStringLiteral(", ")));
            }
        } else {
            numOfTemp = 1;
            tempValues.assign(1, 0.0);
            for (size_t i = 0; i < rpmRow.size(); ++i) {
                system.push_back(basis3(rpmRow[i]));
                values.push_back(driveRows[3][i]);
            }
            int rank = 0;
            const int code = leastSquares(system, values, 3, fit, rank);
            if (code != 0)
                return code;
            powCondition = centredCondition(rpmRow, {});
            if (rank == 3)
                noteBarelyDetermined(echar, QStringLiteral("power over speed"), powCondition);
            powCoef = {};
            std::copy(fit.begin(), fit.end(), powCoef.begin());
            if (rank < 3)
                noteUndetermined(echar, QStringLiteral("power over speed"), rank, 3,
                                 distinctText(distinctCount(rpmRow), "speed", "speeds"));
        }
    } else if (!steam) {
        // No consumption rows for another type.
        return 9999;
    }

    // Consumption over power (P, M, S without flag).
    if (driveRows.size() < 2 || driveRows[1].size() < driveRows[0].size())
        return 1;
    SvdMatrix system;
    std::vector<double> values;
    for (size_t j = 0; j < driveRows[0].size(); ++j) {
        system.push_back(basis3(driveRows[0][j]));
        values.push_back(driveRows[1][j]);
    }
    std::vector<double> fit;
    int rank = 0;
    const int code = leastSquares(system, values, 3, fit, rank);
    if (code != 0)
        return code;
    consCondition = centredCondition(driveRows[0], {});
    std::copy(fit.begin(), fit.end(), consCoef.begin());
    if (rank == 3)
        noteBarelyDetermined(echar, QStringLiteral("consumption over power"), consCondition);
    if (rank < 3)
        noteUndetermined(echar, QStringLiteral("consumption over power"), rank, 3,
                         distinctText(distinctCount(driveRows[0]), "power value", "power values"));
    return 0;
}

// ---------------------------------------------------------------------------
// Evaluators

double TarvoCharactData::getHad(double n, double Q) const
{
    return poly9(headCoef, n, Q);
}

double TarvoCharactData::getEff(double n, double Q) const
{
    return poly9(effCoef, n, Q);
}

double TarvoCharactData::getDrivePow(double n, double T) const
{
    if (!driveAvailable)
        return 1e30;
    if (isLetter(driveType, 'P'))
        return 0.001 * poly9(powCoef, n, T);
    if (isLetter(driveType, 'M'))
        return 0.001 * poly3(powCoef.data(), n);
    if (isLetter(driveType, 'S')) {
        warnOnce(QStringLiteral("warning: for drive ") + echar
                 + QStringLiteral(", use getDrivePow_fromCons instead!"));
        return 0.001 * powMax;
    }
    warnOnce(QStringLiteral("warning: drive ") + echar + QStringLiteral(" has unknown type"));
    return 1e30;
}

double TarvoCharactData::getDrivePow_fromCons(double cons) const
{
    if (!driveAvailable)
        return 1e30;
    if (isLetter(driveType, 'S') && driveFlag.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
        return 0.001 * poly3(powCoef.data(), cons);
    warnOnce(QStringLiteral("warning: drive ") + echar
             + QStringLiteral(" has unknown type or unsupported driveFlag"));
    return 1e30;
}

double TarvoCharactData::getDriveCons(double pow) const
{
    if (!driveAvailable)
        return 0;
    if (isLetter(driveType, 'P') || isLetter(driveType, 'M') || isLetter(driveType, 'S'))
        return poly3(consCoef.data(), pow);
    warnOnce(QStringLiteral("warning: drive ") + echar + QStringLiteral(" has unknown type"));
    return 0;
}

void TarvoCharactData::getDrivePowRange(double &min, double &max) const
{
    if (isLetter(driveType, 'S')) {
        min = 0.001 * powMin;
        max = 0.001 * powMax;
        return;
    }
    min = 1e10;
    max = -1e10;
    const double tFirst = tempValues.empty() ? 0.0 : tempValues.front();
    const double tLast = tempValues.empty() ? 0.0 : tempValues.back();
    for (int i = 0; i <= 10; ++i) {
        const double n = rpmMin + i * (rpmMax - rpmMin) / 10.0;
        for (int j = 0; j <= 10; ++j) {
            const double T = tFirst + j * (tLast - tFirst) / 10.0;
            const double p = getDrivePow(n, T);
            min = std::min(min, p);
            max = std::max(max, p);
        }
    }
}
