/*
 * Turns values into hues and colours and lays out the ticks of the colour bar. The free functions
 * are plain arithmetic that checks the range before a double is narrowed.
 * LogarithmicColorMap::rgb() sends a value through logMapValue() with the hues and strength read
 * from its settings at that call, turns the result into a ratio and lets the linear map choose the
 * colour. MinMaxScaleEngine rounds both ends first, then reworks the tick lists of the linear
 * engine.
 */
#include "huescale.h"

#include "plotsettings.h"

#include <QString>
#include <QtGlobal>

#include <cfloat>
#include <climits>
#include <cmath>

QColor clampedHsvColor(int h, int s, int v)
{
    return QColor::fromHsv(qBound(0, h, 359), qBound(0, s, 255), qBound(0, v, 255), 255);
}

int truncatedInt(double v, int nanValue)
{
    // NaN goes first: both comparisons below are false for it, so it would reach the cast.
    if (std::isnan(v))
        return nanValue;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

double singlePrecision(double v)
{
    if (v > double(FLT_MAX))
        return HUGE_VAL;
    if (v < -double(FLT_MAX))
        return -HUGE_VAL;
    return double(float(v));
}

namespace {

// The nearest single-precision number at or below v (toward -inf), or at or
// above it (toward +inf).
double singleBelowOrAbove(double v, bool above)
{
    if (std::isnan(v))
        return v;
    if (v > double(FLT_MAX))
        return above ? HUGE_VAL : double(FLT_MAX);
    if (v < -double(FLT_MAX))
        return above ? -double(FLT_MAX) : -HUGE_VAL;
    float f = float(v);
    // float(v) is the nearest float and may lie on the wrong side of v, so one step corrects it.
    // As a float 0.1 is about 0.1000000015; rounding down therefore moves on to the next smaller
    // float.
    if (above ? double(f) < v : double(f) > v)
        f = std::nextafter(f, above ? HUGE_VALF : -HUGE_VALF);
    return double(f);
}

} // namespace

bool inColorRange(double v, double lo, double hi)
{
    // Written as a negation, so a NaN value counts as inside.
    return !(v < singleBelowOrAbove(lo, false) || v > singleBelowOrAbove(hi, true));
}

double symLog10(double x, double c)
{
    // With this c the curve has slope 1 at zero.
    if (c == 0.0)
        c = 1.0 / std::log(10.0);
    const double sign = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
    return sign * std::log10(std::fabs(x / c) + 1.0);
}

double logMapValue(double v, double lo, double hi, double a, double b, double f)
{
    // A larger |f| gives a smaller c and a stronger bend: f = 0 gives 100, f = 2 gives 25. With lo
    // = 0, hi = 100 and f = 0 the value 50 lies at log10(1.5) / log10(2), about 0.585 of the way
    // from a to b.
    const double c = 100.0 / std::pow(2.0, std::fabs(f));
    if (f >= 0.0)
        return symLog10(v - lo, c) / symLog10(hi - lo, c) * (b - a) + a;
    return symLog10(hi - v, c) / symLog10(hi - lo, c) * (a - b) + b;
}

LogarithmicColorMap::LogarithmicColorMap(const QColor &from, const QColor &to,
                                         const PlotSettings *settings, QwtColorMap::Format format)
    : QwtLinearColorMap(from, to, format)
    , settings(settings)
{
}

LogarithmicColorMap::~LogarithmicColorMap() = default;

QRgb LogarithmicColorMap::rgb(const QwtInterval &interval, double value) const
{
    if (!settings)
        return QwtLinearColorMap::rgb(interval, value);
    const double a = settings->firstColor;
    const double b = settings->lastColor;
    const double v = logMapValue(value, interval.minValue(), interval.maxValue(), a, b,
                                 settings->logFactor);
    // The place of v between the two hues, taken in either direction: a hue
    // range given from the higher to the lower hue is no empty interval.
    const double ratio = b != a ? (v - a) / (b - a) : 0.0;
    return QwtLinearColorMap::rgb(QwtInterval(0.0, 1.0), ratio);
}

MinMaxScaleEngine::MinMaxScaleEngine()
    : QwtLinearScaleEngine(10)
{
}

MinMaxScaleEngine::~MinMaxScaleEngine() = default;

QwtScaleDiv MinMaxScaleEngine::divideScale(double x1, double x2, int maxMajorSteps,
                                           int maxMinorSteps, double stepSize) const
{
    if (!std::isfinite(x1) || !std::isfinite(x2))
        return QwtLinearScaleEngine::divideScale(x1, x2, maxMajorSteps, maxMinorSteps, stepSize);

    // Two decimals, one more for every decade the span lies below 0.1 (at
    // most three more).
    double d = std::fabs(x2 - x1);
    // A span of 0.05 grows to 0.5 in one pass, so the ends keep three decimals.
    int n = 0;
    while (d < 0.1 && n < 3) {
        d *= 10.0;
        ++n;
    }
    const double a = QString::number(x1, 'f', n + 2).toDouble();
    const double b = QString::number(x2, 'f', n + 2).toDouble();

    const QwtScaleDiv plain =
        QwtLinearScaleEngine::divideScale(a, b, maxMajorSteps, maxMinorSteps, stepSize);
    if (std::fabs(plain.upperBound() - a) <= 1e-5 && std::fabs(plain.lowerBound() - b) <= 1e-5)
        return plain;

    QList<double> major = plain.ticks(QwtScaleDiv::MajorTick);
    QList<double> medium = plain.ticks(QwtScaleDiv::MediumTick);
    const QList<double> minor = plain.ticks(QwtScaleDiv::MinorTick);
    if (major.size() >= 2) {
        // With ticks 0, 20 .. 80 the tolerance is 4, so for an end at 83 the tick 80 becomes a
        // medium one and leaves room for the end's label.
        const double tol = std::fabs(major.at(0) - major.at(1)) / 5.0;
        if (std::fabs(major.last() - b) < tol)
            medium.append(major.takeLast());
        if (!major.isEmpty() && std::fabs(major.first() - a) < tol)
            medium.prepend(major.takeFirst());
    }
    // Both ends are labelled.
    major.append(a);
    major.prepend(b);
    return QwtScaleDiv(a, b, minor, medium, major);
}
