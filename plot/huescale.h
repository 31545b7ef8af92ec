#pragma once
// The hue scale shared by the colour bar and the styling of edges, nodes and
// sub-networks: the largest value of a range gets the hue firstColor, the
// smallest the hue lastColor, spread linearly or logarithmically.

#include <qwt_color_map.h>
#include <qwt_scale_engine.h>

#include <QColor>

class PlotSettings;

// QColor::fromHsv with h clamped to 0..359, s and v to 0..255, opaque.
QColor clampedHsvColor(int h, int s, int v);

// A hue or size computed in double, truncated toward zero.  A result that is
// not a number gives `nanValue`; one beyond the 32-bit range gives the
// nearest end of it (converting it directly would be undefined).
int truncatedInt(double v, int nanValue);

// A bound or coordinate rounded to single precision and back; beyond the
// single range it becomes infinite (a direct conversion would be undefined).
double singlePrecision(double v);

// Whether v lies in the colour range lo .. hi as the out-of-range test takes
// it: the bounds in single precision, the lower one rounded down and the
// upper one rounded up, so that a value equal to a bound is always inside
// and the range -1e30 .. 1e30 encloses the invalid value -1e30.
bool inColorRange(double v, double lo, double hi);

// Symmetric logarithm: sign(x) * log10(|x / c| + 1); c = 0 means c = 1 / ln 10.
double symLog10(double x, double c);

// Maps v in [lo, hi] onto [a, b] logarithmically with the strength f
// (c = 100 / 2^|f|).  For f >= 0 the distance from lo is measured, for f < 0
// the distance from hi.  lo maps to a and hi to b either way.
double logMapValue(double v, double lo, double hi, double a, double b, double f);

// A colour map that spreads the values logarithmically (logMapValue with the
// plot's hues and logFactor) over the colours of the linear map.  The
// settings are the plot's; they outlive the map.
class LogarithmicColorMap : public QwtLinearColorMap
{
public:
    LogarithmicColorMap(const QColor &from, const QColor &to, const PlotSettings *settings,
                        QwtColorMap::Format format = QwtColorMap::RGB);
    ~LogarithmicColorMap() override;

    QRgb rgb(const QwtInterval &interval, double value) const override;

private:
    const PlotSettings *settings;
};

// Scale engine of the colour bar: its ends are rounded to a few decimals
// (more for short spans) and always labelled; a major tick within a fifth of
// a step of an end becomes a medium tick.
class MinMaxScaleEngine : public QwtLinearScaleEngine
{
public:
    MinMaxScaleEngine();
    ~MinMaxScaleEngine() override;

    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;
};
