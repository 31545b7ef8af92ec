// The spectrograms of the characteristic windows: the raster data's
// intervals and values against the record's evaluators, the contour levels,
// the plot's axes, colour bar and tools, the two display switches, the table
// points of a T map, the empty canvas of a raster without area, and saving.

#include "charact/colormap.h"
#include "charact/myzoomer.h"
#include "charact/spectrogramdata.h"
#include "charact/tarvocharactdata.h"
#include "charact/tarvoplot2d.h"
#include "charactrecords.h"
#include "logcapture.h"
#include "services/tarvodialogs.h"

#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_interval.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <atomic>
#include <cmath>
#include <memory>

using namespace CharactRecords;

namespace {

// "field=value" changes made to a record after reading.
void tweak(TarvoCharactData &d, const QString &change)
{
    // An empty change leaves the record as it was read, so most data rows can pass "" and still go
    // through this helper.
    if (change.isEmpty())
        return;
    // This change copies one field onto another instead of setting a literal, so it must be caught
    // before the split below, which would take "headMax" as an unknown field and fail the test. It
    // leaves a head range of zero width.
    if (change == QLatin1String("headMax=headMin")) {
        d.headMax = d.headMin;
        return;
    }
    // The field is what stands before the first '=', the value everything after it. "compType=T"
    // gives "T", and "compType=" gives an empty value, which is how a row clears the type.
    const QString field = change.section(QLatin1Char('='), 0, 0);
    const QString value = change.section(QLatin1Char('='), 1);
    if (field == QLatin1String("compType"))
        d.compType = value;
    else if (field == QLatin1String("driveType"))
        d.driveType = value;
    else
        QFAIL(qPrintable(QStringLiteral("unknown change ") + change));
}

// The value rule, written out over the record's evaluators.
double ruleValue(const TarvoCharactData &d, const QString &mode, double x, double y)
{
    // Modes compare without regard to case, so "hAD", "Had" and "had" all take the same branch.
    const QString m = mode.toLower();
    // Only the first letter of the type decides. An empty type has no character to read, so it
    // becomes a null QChar, matches neither group below and ends at the last return.
    const QChar letter = d.compType.isEmpty() ? QChar() : d.compType.at(0).toUpper();
    if (letter == QLatin1Char('T')) {
        if (m == QLatin1String("eff"))
            return d.getEff(x, y);
        if (m == QLatin1String("had"))
            return d.getHad(x, y);
        return 0;
    }
    if (QStringLiteral("PMES").contains(letter) && !letter.isNull()) {
        // For drive type S the power comes from the consumption: x alone goes into the evaluator
        // and y plays no part. The other drive types take both coordinates.
        const bool steam = d.driveType.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
        const double p = steam ? d.getDrivePow_fromCons(x) : d.getDrivePow(x, y);
        if (m == QLatin1String("drivepow"))
            return p;
        // The power p is in MW while getDriveCons works in thousandths of that, so the argument is
        // scaled up and the result down: p = 2.5 is asked as 2500, and an answer of 7000 comes
        // back as 7.
        if (m == QLatin1String("drivecons"))
            return 0.001 * d.getDriveCons(1000 * p);
        // A known drive letter with a mode that is not a drive mode gives 0. It must not fall
        // through to the formula below, which belongs to unknown letters only.
        return 0;
    }
    // The fallback for a missing or unknown letter needs no evaluator and ignores the mode. At x =
    // 2, y = -50 it gives |3 * 2 * -50| = 300.
    return std::fabs(3 * x * y);
}

// Intervals are compared as strings of ten significant digits, so rounding noise in the last bits
// of a double does not fail a test. A default QwtInterval, which is invalid, prints as "0..-1";
// the data rows use that text for "no interval".
QString text(const QwtInterval &iv)
{
    return QStringLiteral("%1..%2").arg(iv.minValue(), 0, 'g', 10).arg(iv.maxValue(), 0, 'g', 10);
}

QString text(double lo, double hi)
{
    return text(QwtInterval(lo, hi));
}

// Distinct colours of the canvas area of a grabbed plot.
int canvasColours(TarvoPlot2D &plot)
{
    // A fixed size keeps the sampled grid the same from run to run, and the replot makes the
    // canvas draw its present items before it is grabbed.
    plot.resize(360, 260);
    plot.replot();
    const QImage image = plot.canvas()->grab().toImage();
    QSet<QRgb> colours;
    // Two pixels at each edge are left out so that the canvas border is not counted as a colour.
    // Every third pixel in both directions is enough to tell a plain canvas from a coloured one.
    for (int y = 2; y < image.height() - 2; y += 3)
        for (int x = 2; x < image.width() - 2; x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// Qwt lists items by their z value and keeps the order of attachment among equals. tablePoints()
// relies on this to find a table entry from a marker's position in the list. The cast is sound
// because the list is filtered by the marker's type id.
QList<QwtPlotMarker *> markersOf(const QwtPlot &plot)
{
    QList<QwtPlotMarker *> out;
    for (QwtPlotItem *item : plot.itemList(QwtPlotItem::Rtti_PlotMarker))
        out << static_cast<QwtPlotMarker *>(item);
    return out;
}

// The plots of these tests all share this one default element, so the differences between them
// come from the record and the mode.
const element noElement;

// Raster data that counts the values asked of it.
class CountingRaster : public SpectrogramData
{
public:
    using SpectrogramData::SpectrogramData;
    double value(double x, double y) const override
    {
        // Counted once the base class has taken this object over from the
        // GUI thread (the first thing its value() does).
        const double v = SpectrogramData::value(x, y);
        ++calls;
        return v;
    }
    // Mutable because value() is const, and atomic because the spectrogram may render in several
    // threads that call value() at the same time.
    mutable std::atomic<long> calls{0};
};

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot with a partner ending in
// _data runs once for each row which that partner adds, and QFETCH reads the row's columns by name
// and type, so both must change together.
class TestTarvoPlot2D : public QObject
{
    Q_OBJECT

private slots:
    void intervals_data();
    void intervals();
    void valueFollowsTheEvaluators_data();
    void valueFollowsTheEvaluators();
    void contourLevelFormula_data();
    void contourLevelFormula();
    void levelsOfThePlot_data();
    void levelsOfThePlot();
    void axesAndColourBar_data();
    void axesAndColourBar();
    void toolsOfThePlot();
    void displayModes();
    void tablePoints();
    void pointsAtTheirPixels_data();
    void pointsAtTheirPixels();
    void rasterWithoutAreaDrawsNothing_data();
    void rasterWithoutAreaDrawsNothing();
    void printPlot_data();
    void printPlot();
    void printPlotCancelled();
    void colorMap();
};

void TestTarvoPlot2D::intervals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("fields"); // x;y;z as field names or numbers, "m:" for MW of kW

    // For the efficiency the third interval is the fixed 0..1, not a range taken from the record.
    QTest::newRow("eff") << "T1" << "eff" << "revmin..revmax;flowMin..flowMax;0..1";
    QTest::newRow("EFF, any case") << "T1" << "EFF" << "revmin..revmax;flowMin..flowMax;0..1";
    QTest::newRow("Had") << "T1" << "Had" << "revmin..revmax;flowMin..flowMax;headMin..headMax";
    QTest::newRow("had, any case") << "T1" << "had" << "revmin..revmax;flowMin..flowMax;headMin..headMax";
    // Drives have the speed on x and a fixed -50..50 on y. The third interval is a thousandth of
    // the record's field, which the "m:" prefix asks for.
    QTest::newRow("drivePow of P") << "P1" << "drivePow" << "rpmMin..rpmMax;-50..50;m:powMin..m:powMax";
    QTest::newRow("driveCons of P") << "P1" << "driveCons" << "rpmMin..rpmMax;-50..50;m:consMin..m:consMax";
    QTest::newRow("DRIVEPOW of M") << "M1" << "DRIVEPOW" << "rpmMin..rpmMax;-50..50;m:powMin..m:powMax";
    // This record has both speeds at 0, so its x interval is 0..0: valid but without width. That
    // differs from the invalid 0..-1 of the rows below.
    QTest::newRow("drivePow of S, speeds 0..0") << "S1a" << "drivePow" << "0..0;-50..50;m:powMin..m:powMax";
    // A mode that is not known leaves all three intervals at Qwt's invalid default.
    QTest::newRow("unknown mode") << "T1" << "power" << "0..-1;0..-1;0..-1";
    QTest::newRow("empty mode") << "P1" << "" << "0..-1;0..-1;0..-1";
}

void TestTarvoPlot2D::intervals()
{
    QFETCH(QString, key);
    QFETCH(QString, mode);
    QFETCH(QString, fields);
    auto d = record(key);
    QVERIFY(d);
    // Turns one end of an interval into a number. "-50" parses directly, "powMin" is looked up in
    // the record, and "m:powMin" is looked up and multiplied by 0.001, so a powMin of 5000 becomes
    // 5.
    auto resolve = [&d](QString name) {
        double factor = 1;
        if (name.startsWith(QLatin1String("m:"))) {
            factor = 0.001;
            name = name.mid(2);
        }
        const QMap<QString, double> values = {
            {"revmin", d->revmin},   {"revmax", d->revmax},   {"flowMin", d->flowMin},
            {"flowMax", d->flowMax}, {"headMin", d->headMin}, {"headMax", d->headMax},
            {"rpmMin", d->rpmMin},   {"rpmMax", d->rpmMax},   {"powMin", d->powMin},
            {"powMax", d->powMax},   {"consMin", d->consMin}, {"consMax", d->consMax}};
        bool number = false;
        const double v = name.toDouble(&number);
        // A misspelt name would quietly resolve to 0, the map's default, and could even match. The
        // warning makes such a row visible in the test output.
        if (!number && !values.contains(name))
            qWarning() << "unknown field" << name;
        return factor * (number ? v : values.value(name));
    };
    // The three parts stand in the order x, y, z, the same order as the axis array below; the loop
    // pairs them by index.
    const QStringList axes = fields.split(QLatin1Char(';'));
    SpectrogramData raster(d.get(), mode);
    const Qt::Axis order[] = {Qt::XAxis, Qt::YAxis, Qt::ZAxis};
    for (int a = 0; a < 3; ++a) {
        // Splitting at the two dots leaves signs alone: "-50..50" gives "-50" and "50".
        const QStringList ends = axes.at(a).split(QStringLiteral(".."));
        QCOMPARE(text(raster.interval(order[a])), text(resolve(ends.at(0)), resolve(ends.at(1))));
    }
}

void TestTarvoPlot2D::valueFollowsTheEvaluators_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("mode");

    QTest::newRow("T eff") << "T1" << "" << "eff";
    QTest::newRow("T Had") << "T1" << "" << "Had";
    QTest::newRow("T, mode of any case") << "T1" << "" << "hAD";
    // The mode is a valid one but belongs to drives, so a T map answers 0 instead of an invalid
    // value.
    QTest::newRow("T, drive mode gives 0") << "T1" << "" << "drivePow";
    QTest::newRow("t, lower-case letter") << "T1" << "compType=t" << "eff";
    QTest::newRow("P power") << "P1" << "" << "drivePow";
    QTest::newRow("P consumption") << "P1" << "" << "driveCons";
    QTest::newRow("P, map mode gives 0") << "P1" << "" << "eff";
    QTest::newRow("M power") << "M1" << "" << "drivePow";
    QTest::newRow("M consumption") << "M1" << "" << "driveCons";
    QTest::newRow("E read as P") << "E2" << "" << "drivePow";
    QTest::newRow("E read as M") << "E3" << "" << "driveCons";
    // In the S rows the interval has no area, or may have none, so the test falls back to fixed
    // sample points for them.
    QTest::newRow("S flag a power from the consumption") << "S1a" << "" << "drivePow";
    QTest::newRow("S flag a consumption") << "S1a" << "" << "driveCons";
    QTest::newRow("S flag b power: missing") << "S3b" << "" << "drivePow";
    QTest::newRow("S flag b consumption") << "S3b" << "" << "driveCons";
    QTest::newRow("drive of an unknown type: power") << "P1" << "driveType=Q" << "drivePow";
    QTest::newRow("drive of an unknown type: consumption") << "P1" << "driveType=Q" << "driveCons";
    // Changing only the letter keeps the rest of the T1 data, which shows that the letter alone
    // selects the fallback formula.
    QTest::newRow("other letter: |3xy|") << "T1" << "compType=X" << "eff";
    QTest::newRow("no letter: |3xy|") << "P1" << "compType=" << "drivePow";
}

// value() gives what the rule gives over the evaluators, and never logs or
// asks for a box, even where the evaluators warn.
void TestTarvoPlot2D::valueFollowsTheEvaluators()
{
    QFETCH(QString, key);
    QFETCH(QString, change);
    QFETCH(QString, mode);
    auto d = record(key);
    QVERIFY(d);
    // The change goes in before the raster is built, so the test holds whether the raster copies
    // fields at construction or reads them later.
    tweak(*d, change);
    SpectrogramData raster(d.get(), mode);

    QList<QPointF> points;
    const QwtInterval xi = raster.interval(Qt::XAxis);
    const QwtInterval yi = raster.interval(Qt::YAxis);
    // With an area, the samples form a 5 by 5 grid that includes both ends: an x interval of
    // 0..100 gives 0, 25, 50, 75 and 100. An invalid or zero-width interval would put all of them
    // on one line or point, so fixed points are used instead.
    if (xi.isValid() && xi.width() > 0 && yi.isValid() && yi.width() > 0) {
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j)
                points << QPointF(xi.minValue() + 0.25 * i * xi.width(), yi.minValue() + 0.25 * j * yi.width());
    } else {
        for (double x : {0.0, 500.0, 2500.0, 20000.0})
            for (double y : {-50.0, 0.0, 20.0})
                points << QPointF(x, y);
    }
    // Also points of a T map outside the drive's use, and negative ones.
    points << QPointF(7000, 3.0) << QPointF(-2, 4);

    // All raster values are collected first, inside a block of their own, so the log capture there
    // sees only what value() does. The evaluators are called afterwards, because they may warn and
    // would spoil the count.
    QList<double> values;
    {
        LogCapture log;
        for (const QPointF &p : points)
            values << raster.value(p.x(), p.y());
        QCOMPARE(log.count(), 0);
    }
    // A second capture takes up whatever the evaluators log while the expected values are
    // computed; its count is not checked.
    LogCapture evaluatorsMayWarn;
    for (int i = 0; i < points.size(); ++i) {
        const double want = ruleValue(*d, mode, points[i].x(), points[i].y());
        // The comparison is exact on purpose: both sides should run the same arithmetic on the
        // same inputs. A NaN on either side counts as a mismatch. The message prints 17 digits so
        // that a difference in the last bit can be read.
        if (values[i] != want)
            QFAIL(qPrintable(QStringLiteral("at (%1, %2): %3, expected %4")
                                 .arg(points[i].x())
                                 .arg(points[i].y())
                                 .arg(values[i], 0, 'g', 17)
                                 .arg(want, 0, 'g', 17)));
    }
}

void TestTarvoPlot2D::contourLevelFormula_data()
{
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<QString>("levels");

    // The levels lie in the middle of ten equal bands, so neither end of the range is a level
    // itself.
    QTest::newRow("0..1") << 0.0 << 1.0 << "0.05 0.15 0.25 0.35 0.45 0.55 0.65 0.75 0.85 0.95";
    // The range is 20, so the first level is 10 + 0.05 * 20 = 11, the step is 0.1 * 20 = 2 and the
    // last level is 29.
    QTest::newRow("10..30") << 10.0 << 30.0 << "11 13 15 17 19 21 23 25 27 29";
    QTest::newRow("negative range -4..-2") << -4.0 << -2.0 << "-3.9 -3.7 -3.5 -3.3 -3.1 -2.9 -2.7 -2.5 -2.3 -2.1";
    // Without a positive range there are no levels. The same holds for reversed ends and for a
    // NaN, for which the result must be an empty list and not ten NaNs.
    QTest::newRow("empty range") << 5.0 << 5.0 << "";
    QTest::newRow("reversed range") << 2.0 << 1.0 << "";
    QTest::newRow("not a number") << std::nan("") << 1.0 << "";
}

void TestTarvoPlot2D::contourLevelFormula()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(QString, levels);
    QStringList actual;
    // Twelve digits hide the rounding of the sums, so a value such as 0.15000000000000002 still
    // prints as 0.15. An empty list joins to the empty string that the last rows expect.
    for (double v : TarvoPlot2D::contourLevels(lo, hi))
        actual << QString::number(v, 'g', 12);
    QCOMPARE(actual.join(QLatin1Char(' ')), levels);
}

void TestTarvoPlot2D::levelsOfThePlot_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("count");

    QTest::newRow("eff: ten levels whatever the map") << "T1" << "" << "eff" << 10;
    QTest::newRow("Had over the head range") << "T1" << "" << "Had" << 10;
    // Equal head limits give a range of zero, so this row expects no levels although the mode is
    // known.
    QTest::newRow("Had, headMax = headMin") << "T1" << "headMax=headMin" << "Had" << 0;
    QTest::newRow("drive power over the MW range") << "P1" << "" << "drivePow" << 10;
    QTest::newRow("drive consumption over the MW range") << "P1" << "" << "driveCons" << 10;
    QTest::newRow("S drive power") << "S1a" << "" << "drivePow" << 10;
    QTest::newRow("unknown mode") << "T1" << "" << "speed" << 0;
}

void TestTarvoPlot2D::levelsOfThePlot()
{
    QFETCH(QString, key);
    QFETCH(QString, change);
    QFETCH(QString, mode);
    QFETCH(int, count);
    auto d = record(key);
    QVERIFY(d);
    // The record is changed before the plot is built, because the levels are read straight after
    // construction with no further update.
    tweak(*d, change);
    TarvoPlot2D plot(noElement, d.get(), mode);
    const QList<double> levels = plot.spectrogram()->contourLevels();
    QCOMPARE(levels.size(), count);
    if (count == 0)
        return;
    // From 5 % to 95 % of the colour bar's range, 10 % apart.
    const QwtInterval z = plot.rasterData()->interval(Qt::ZAxis);
    // Efficiency levels are checked over 0..1, the other modes over the raster's z interval. For a
    // z interval of 20..60 the first level is 20 + 0.05 * 40 = 22 and the last is 20 + 0.95 * 40 =
    // 58.
    const double lo = SpectrogramData::modeOf(mode) == SpectrogramData::Mode::Eff ? 0.0 : z.minValue();
    const double range = (SpectrogramData::modeOf(mode) == SpectrogramData::Mode::Eff ? 1.0 : z.maxValue()) - lo;
    // With a range of zero all expected levels would coincide and the tolerance below would shrink
    // to nothing, so the range is checked first.
    QVERIFY(range > 0);
    for (int k = 0; k < count; ++k)
        QVERIFY2(std::fabs(levels[k] - (lo + (0.05 + 0.1 * k) * range)) <= 1e-12 * std::fabs(range),
                 qPrintable(QString::number(levels[k], 'g', 17)));
}

void TestTarvoPlot2D::axesAndColourBar_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("eff") << "T1" << "eff" << "q [m^3/s]" << "Efficiency [1]" << "_eff";
    QTest::newRow("Had") << "T1" << "Had" << "q [m^3/s]" << "Head (Change of Isentropic Enthalpy) [kJ/kg]" << "_head";
    QTest::newRow("drivePow") << "P1" << "drivePow" << "T [degree Celsius]" << "Power [MW]" << "_power";
    QTest::newRow("driveCons") << "P1" << "driveCons" << "T [degree Celsius]" << "Consumption [MW]"
                               << "_consumption";
    // The left title still follows the record's type when the mode is unknown, while the right
    // title and the file suffix stay empty.
    QTest::newRow("unknown mode") << "T1" << "other" << "q [m^3/s]" << "" << "";
}

void TestTarvoPlot2D::axesAndColourBar()
{
    QFETCH(QString, key);
    QFETCH(QString, mode);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, suffix);
    auto d = record(key);
    QVERIFY(d);
    // Directory and name are set before the plot is built. The '|' in the name shows that
    // characters unusual in file names are not replaced: for "eff" the default name is
    // "/out/dir/A|B_eff". Without a suffix the whole default name is empty, not just its end.
    d->outDir = QStringLiteral("/out/dir");
    d->cchar = QStringLiteral("A|B");
    TarvoPlot2D plot(noElement, d.get(), mode);

    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Rpm [1/min]"));
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), left);
    QCOMPARE(plot.axisTitle(QwtPlot::yRight).text(), right);
    // The characteristic name goes into the default name unchanged.
    QCOMPARE(plot.defaultFileName(), suffix.isEmpty() ? QString() : QStringLiteral("/out/dir/A|B") + suffix);

    QVERIFY(plot.axisEnabled(QwtPlot::yRight));
    const QwtScaleWidget *bar = plot.axisWidget(QwtPlot::yRight);
    QVERIFY(bar->isColorBarEnabled());
    const QwtInterval z = plot.rasterData()->interval(Qt::ZAxis);
    QCOMPARE(text(bar->colorBarInterval()), text(z));
    QVERIFY(dynamic_cast<const ColorMap *>(bar->colorMap()));
    QVERIFY(dynamic_cast<const ColorMap *>(plot.spectrogram()->colorMap()));
    // The colour bar and the spectrogram each take ownership of the map they are given and delete
    // it. One shared object would be deleted twice, so there must be two.
    QVERIFY(bar->colorMap() != plot.spectrogram()->colorMap());
    // The scale of the right axis must end exactly where the colour range ends. If Qwt rounded it
    // outwards to even steps, labels and colours would no longer cover the same range.
    const QwtScaleDiv &div = plot.axisScaleDiv(QwtPlot::yRight);
    QCOMPARE(text(div.lowerBound(), div.upperBound()), text(z));

    // Zero tells Qwt to use the system's ideal number of threads, so the raster's value() has to
    // cope with calls from render threads.
    QCOMPARE(plot.spectrogram()->renderThreadCount(), 0u);
    QVERIFY(plot.spectrogram()->title().isEmpty());
    QVERIFY(plot.spectrogram()->plot() == &plot);
}

void TestTarvoPlot2D::toolsOfThePlot()
{
    auto d = record(QStringLiteral("T1"));
    TarvoPlot2D plot(noElement, d.get(), QStringLiteral("eff"));
    MyZoomer *zoomer = plot.zoomer();
    QVERIFY(zoomer);
    QCOMPARE(zoomer->canvas(), plot.canvas());
    QCOMPARE(zoomer->trackerMode(), QwtPicker::AlwaysOn);
    // In a QwtPlotZoomer the second select pattern goes back to the zoom base and the third goes
    // back one step. Here that means Ctrl with the right button and the right button alone.
    const QVector<QwtEventPattern::MousePattern> patterns = zoomer->mousePattern();
    QCOMPARE(patterns[QwtEventPattern::MouseSelect2].button, Qt::RightButton);
    QCOMPARE(patterns[QwtEventPattern::MouseSelect2].modifiers, Qt::ControlModifier);
    QCOMPARE(patterns[QwtEventPattern::MouseSelect3].button, Qt::RightButton);
    QCOMPARE(patterns[QwtEventPattern::MouseSelect3].modifiers, Qt::NoModifier);
    QCOMPARE(zoomer->rubberBandPen().color(), QColor(Qt::darkBlue));
    QCOMPARE(zoomer->trackerPen().color(), QColor(Qt::darkBlue));
    // The zoom base is the first drawing's scale rectangle: the raster's area.
    const QRectF base = zoomer->zoomBase();
    QCOMPARE(base.left(), plot.axisScaleDiv(QwtPlot::xBottom).lowerBound());
    QCOMPARE(base.right(), plot.axisScaleDiv(QwtPlot::xBottom).upperBound());
    // The base may be wider than the speed range, since the axes carry a margin, but it must never
    // cut into it.
    QVERIFY(base.left() <= d->revmin && base.right() >= d->revmax);

    // The tracker's text stands on translucent white.
    plot.resize(400, 300);
    // trackerText() is called through QwtPicker, where it is public; being virtual, it still runs
    // the version of the zoomer's real class. The resize before it gives the canvas a size, which
    // the conversion from pixels to values needs.
    const QwtText tracker = static_cast<QwtPicker *>(zoomer)->trackerText(QPoint(50, 50));
    QCOMPARE(tracker.backgroundBrush().color(), QColor(255, 255, 255, 200));
    QCOMPARE(tracker.backgroundBrush().style(), Qt::SolidPattern);
    QVERIFY(!tracker.text().isEmpty());

    QwtPlotPanner *panner = plot.panner();
    QVERIFY(panner);
    // The right axis is the colour bar. Panning must leave it alone, or its scale would drift away
    // from the colours of the raster.
    QVERIFY(!panner->isAxisEnabled(QwtPlot::yRight));
    QVERIFY(panner->isAxisEnabled(QwtPlot::xBottom));
    QVERIFY(panner->isAxisEnabled(QwtPlot::yLeft));
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    panner->getMouseButton(button, modifiers);
    QCOMPARE(button, Qt::MiddleButton);
    QCOMPARE(modifiers, Qt::NoModifier);

    // The left labels keep room for "100.00".
    const QFontMetrics fm(plot.axisWidget(QwtPlot::yLeft)->font());
    QCOMPARE(plot.axisScaleDraw(QwtPlot::yLeft)->minimumExtent(),
             double(fm.horizontalAdvance(QStringLiteral("100.00"))));
}

void TestTarvoPlot2D::displayModes()
{
    auto d = record(QStringLiteral("T1"));
    TarvoPlot2D plot(noElement, d.get(), QStringLiteral("Had"));
    QwtPlotSpectrogram *s = plot.spectrogram();
    // A new plot starts with the image on and the contour lines off. The steps below build on each
    // other's state, so their order matters.
    QVERIFY(s->testDisplayMode(QwtPlotSpectrogram::ImageMode));
    QVERIFY(!s->testDisplayMode(QwtPlotSpectrogram::ContourMode));

    plot.showContour(true);
    QVERIFY(s->testDisplayMode(QwtPlotSpectrogram::ContourMode));
    QVERIFY(s->testDisplayMode(QwtPlotSpectrogram::ImageMode));

    // Without the image the lines take the colours of their levels.
    plot.showSpectrogram(false);
    QVERIFY(!s->testDisplayMode(QwtPlotSpectrogram::ImageMode));
    QCOMPARE(s->defaultContourPen().style(), Qt::NoPen);
    QVERIFY(s->testDisplayMode(QwtPlotSpectrogram::ContourMode));

    plot.showSpectrogram(true);
    QVERIFY(s->testDisplayMode(QwtPlotSpectrogram::ImageMode));
    // Turning the image on again must also bring back the default pen, solid and black. With the
    // level colours kept, the lines would have the colours of the image beneath them.
    QCOMPARE(s->defaultContourPen(), QPen());
    QCOMPARE(s->defaultContourPen().style(), Qt::SolidLine);
    QCOMPARE(s->defaultContourPen().color(), QColor(Qt::black));

    plot.showContour(false);
    QVERIFY(!s->testDisplayMode(QwtPlotSpectrogram::ContourMode));
}

void TestTarvoPlot2D::tablePoints()
{
    // T1Z: five rows by three speeds, the last row's first entry marked 0.
    auto d = record(QStringLiteral("T1Z"));
    QVERIFY(d->compAvailable);
    TarvoPlot2D plot(noElement, d.get(), QStringLiteral("eff"));
    const QList<QwtPlotMarker *> markers = markersOf(plot);
    // One marker for each of the 5 * 3 table entries, then one for each of the three speeds of the
    // surge line: 18 in all.
    QCOMPARE(markers.size(), 5 * 3 + 3);
    for (int n = 0; n < markers.size(); ++n) {
        const QwtPlotMarker *m = markers[n];
        // Markers 0 to 14 are the table, row by row, and 15 to 17 the surge line. Marker 7 is row
        // 2, speed 1; marker 16 is the surge point of speed 1. For surge markers i would be 5,
        // past the last row, so it is not used for them.
        const bool surge = n >= 15;
        const int j = surge ? n - 15 : n % 3;
        const int i = n / 3;
        const QColor colour = surge ? QColor(Qt::white) : QColor(Qt::black);
        QCOMPARE(m->xValue(), d->revs[size_t(j)]);
        QCOMPARE(m->yValue(), surge ? d->surgeFlows[size_t(j)] : d->flows[size_t(i)][size_t(j)]);
        const QwtSymbol *symbol = m->symbol();
        QVERIFY(symbol);
        QCOMPARE(symbol->style(), QwtSymbol::Cross);
        QCOMPARE(symbol->size(), QSize(10, 10));
        QCOMPARE(symbol->pen().color(), colour);
        QCOMPARE(symbol->pen().widthF(), 2.0);
        QCOMPARE(symbol->brush().color(), colour);
    }
    // The entry marked 0: a black cross at flow 0 of its speed.
    QCOMPARE(markers[12]->xValue(), 6000.0);
    QCOMPARE(markers[12]->yValue(), 0.0);

    // Called again, the points are added again; drives have none.
    plot.plotOrigDataPoints(d.get());
    // The second call adds another 18 markers to the first 18, so a caller that wants them only
    // once must call it only once.
    QCOMPARE(markersOf(plot).size(), 2 * 18);
    auto drive = record(QStringLiteral("P1"));
    TarvoPlot2D drivePlot(noElement, drive.get(), QStringLiteral("drivePow"));
    QCOMPARE(markersOf(drivePlot).size(), 0);
    // A null record must add no markers to the plot of a drive.
    drivePlot.plotOrigDataPoints(nullptr);
    QCOMPARE(markersOf(drivePlot).size(), 0);
}

void TestTarvoPlot2D::pointsAtTheirPixels_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("eff, large") << "eff" << QSize(1000, 760);
    QTest::newRow("eff, small") << "eff" << QSize(520, 380);
    QTest::newRow("Had") << "Had" << QSize(800, 600);
}

// The axes print the raster's intervals (with a small margin), and each
// table point is drawn at the pixel that the printed axes give its value: a
// whole black cross (white on the surge line) inside the canvas.  The canvas
// edges are the axis ends, where the tracker reads them.
void TestTarvoPlot2D::pointsAtTheirPixels()
{
    QFETCH(QString, mode);
    QFETCH(QSize, size);
    auto d = record(QStringLiteral("T1"));
    QVERIFY(d->compAvailable);
    TarvoPlot2D plot(noElement, d.get(), mode);
    plot.resize(size);
    plot.show();
    // The plot has to be shown and exposed so that its layout is settled; the geometry of axes and
    // canvas read below depends on it.
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
    const QImage image = plot.grab().toImage();
    // The grabbed image is in device pixels while widget geometry is in logical ones. The ratio
    // converts between them when a cross is looked up.
    const qreal ratio = image.devicePixelRatio();

    // The axes: the raster's intervals with their margin.
    const QwtInterval rx = plot.rasterData()->interval(Qt::XAxis);
    const QwtInterval ry = plot.rasterData()->interval(Qt::YAxis);
    const double m = TarvoPlot2D::kAxisMargin;
    // The margin is a fraction of the interval's width, added at both ends, so points on the edge
    // of the table still have room for a whole cross.
    const QwtInterval xs(rx.minValue() - m * rx.width(), rx.maxValue() + m * rx.width());
    const QwtInterval ys(ry.minValue() - m * ry.width(), ry.maxValue() + m * ry.width());
    QCOMPARE(text(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), plot.axisScaleDiv(QwtPlot::xBottom).upperBound()),
             text(xs));
    QCOMPARE(text(plot.axisScaleDiv(QwtPlot::yLeft).lowerBound(), plot.axisScaleDiv(QwtPlot::yLeft).upperBound()),
             text(ys));

    // Plot coordinates of a value by the printed axes.
    const QwtScaleWidget *bottom = plot.axisWidget(QwtPlot::xBottom);
    const QwtScaleWidget *left = plot.axisWidget(QwtPlot::yLeft);
    // The scale map gives a position inside the axis widget. Adding the widget's own offset turns
    // it into plot coordinates, which can be compared with the canvas geometry and the grabbed
    // image.
    auto printedX = [&](double v) { return bottom->geometry().x() + bottom->scaleDraw()->scaleMap().transform(v); };
    auto printedY = [&](double v) { return left->geometry().y() + left->scaleDraw()->scaleMap().transform(v); };
    const QRect canvas = plot.canvas()->geometry();
    // The tracker reads the canvas map: at the canvas edges the interval ends.
    const QwtScaleMap xMap = plot.canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = plot.canvasMap(QwtPlot::yLeft);
    // The value covered by one pixel. The checks below allow one and a half of them, because
    // right() and bottom() of a QRect name the last pixel inside, not the edge after it.
    const double pixelX = xs.width() / canvas.width();
    const double pixelY = ys.width() / canvas.height();
    QVERIFY2(std::abs(xMap.invTransform(plot.canvas()->contentsRect().left()) - xs.minValue()) <= 1.5 * pixelX,
             qPrintable(QString::number(xMap.invTransform(plot.canvas()->contentsRect().left()))));
    QVERIFY(std::abs(xMap.invTransform(plot.canvas()->contentsRect().right()) - xs.maxValue()) <= 1.5 * pixelX);
    // The y axis runs upwards while pixels count downwards, so the bottom edge is where the
    // smallest value stands.
    QVERIFY(std::abs(yMap.invTransform(plot.canvas()->contentsRect().bottom()) - ys.minValue()) <= 1.5 * pixelY);

    auto crossAt = [&](double px, double py, const QColor &colour) {
        // The centre of a 10 x 10 cross of pen width 2: some pixel of the
        // 3 x 3 block around it has the pen's colour.
        const int cx = int(std::lround(px * ratio));
        const int cy = int(std::lround(py * ratio));
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = image.pixelColor(cx + dx, cy + dy);
                // The differences of the three channels are added and must stay below 60, which
                // leaves room for smoothed edges: (15, 15, 15) differs from black by 45 and
                // passes, (20, 20, 20) differs by 60 and does not.
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                        + std::abs(c.blue() - colour.blue())
                    < 60)
                    return true;
            }
        return false;
    };
    int checked = 0;
    for (int j = 0; j < d->numOfRev; ++j) {
        const double n = d->revs[size_t(j)];
        // The loop goes one step past the table rows on purpose: the extra pass, i == numOfEff,
        // takes the surge flow of the same speed.
        for (int i = 0; i <= d->numOfEff; ++i) {
            const bool surge = i == d->numOfEff;
            const double q = surge ? d->surgeFlows[size_t(j)] : d->flows[size_t(i)][size_t(j)];
            // Entries marked 0 are left out here, since flow 0 need not lie within the flow axis.
            // tablePoints() checks such an entry by its marker instead.
            if (q == 0.0)
                continue;
            const QPointF at(printedX(n), printedY(q));
            const QString what = QStringLiteral("(%1, %2) at %3, %4 in %5,%6 %7x%8")
                                     .arg(n)
                                     .arg(q)
                                     .arg(at.x())
                                     .arg(at.y())
                                     .arg(canvas.x())
                                     .arg(canvas.y())
                                     .arg(canvas.width())
                                     .arg(canvas.height());
            // The whole cross (10 x 10) on the canvas.
            QVERIFY2(QRectF(canvas).adjusted(5, 5, -5, -5).contains(at), qPrintable("outside: " + what));
            // The marker stands where the canvas map puts it.
            QVERIFY2(std::abs(canvas.x() + xMap.transform(n) - at.x()) <= 1.0, qPrintable("shifted: " + what));
            QVERIFY2(std::abs(canvas.y() + yMap.transform(q) - at.y()) <= 1.0, qPrintable("shifted: " + what));
            QVERIFY2(crossAt(at.x(), at.y(), surge ? QColor(Qt::white) : QColor(Qt::black)),
                     qPrintable("no cross: " + what));
            ++checked;
        }
    }
    // Guards against a pass without any checks, for example if the table were empty or all flows
    // were 0.
    QVERIFY(checked > 10);
}

void TestTarvoPlot2D::rasterWithoutAreaDrawsNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("P power") << "P1" << "drivePow" << true;
    QTest::newRow("T efficiency") << "T1" << "eff" << true;
    QTest::newRow("S flag a power, speeds 0..0") << "S1a" << "drivePow" << false;
    QTest::newRow("S flag a consumption") << "S1a" << "driveCons" << false;
    QTest::newRow("S flag b power") << "S3b" << "drivePow" << false;
    QTest::newRow("S flag b consumption") << "S3b" << "driveCons" << false;
}

// A raster without area is never evaluated and leaves the canvas plain,
// with contours on as well; axes and colour bar stay.
void TestTarvoPlot2D::rasterWithoutAreaDrawsNothing()
{
    QFETCH(QString, key);
    QFETCH(QString, mode);
    QFETCH(bool, drawn);
    auto d = record(key);
    // The record must hold usable data, so that an empty canvas below comes from the raster's
    // missing area and not from a record that failed to load.
    QVERIFY(d->driveAvailable || d->compAvailable);
    TarvoPlot2D plot(noElement, d.get(), mode);
    auto *raster = new CountingRaster(d.get(), mode);
    // The spectrogram takes ownership of the raster, so the test does not delete it and may read
    // its counter as long as the plot lives. It must be in place before the canvas is drawn.
    plot.spectrogram()->setData(raster);
    plot.showContour(true);
    LogCapture log;
    const int colours = canvasColours(plot);
    QCOMPARE(log.count(), 0);
    if (drawn) {
        // A lower bound only: the exact number of calls depends on the canvas size and on the grid
        // used for the contours.
        QVERIFY(raster->calls > 1000);
        QVERIFY2(colours > 20, qPrintable(QString::number(colours)));
    } else {
        QCOMPARE(raster->calls.load(), 0L);
        // One colour proves the canvas is plain, and the next check proves that this colour is the
        // background and not some fill from the colour map.
        QCOMPARE(colours, 1);
        QCOMPARE(plot.canvas()->grab().toImage().pixelColor(5, 5), plot.canvasBackground().color());
    }
    QVERIFY(plot.axisWidget(QwtPlot::yRight)->isColorBarEnabled());
    QVERIFY(plot.axisEnabled(QwtPlot::yRight));
}

void TestTarvoPlot2D::printPlot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format"); // empty: nothing written, a warning

    QTest::newRow("png") << "plot.png" << QByteArray("png");
    // The suffix is matched without regard to case, and the file keeps the name as it was chosen.
    QTest::newRow("upper-case suffix") << "plot.PNG" << QByteArray("png");
    QTest::newRow("jpg") << "plot.jpg" << QByteArray("jpeg");
    QTest::newRow("bmp") << "plot.bmp" << QByteArray("bmp");
    QTest::newRow("unknown suffix") << "plot.xyz" << QByteArray();
    // Without a suffix no format can be told, so nothing is written, whatever filter the dialog
    // offers.
    QTest::newRow("no suffix") << "plot" << QByteArray();
    QTest::newRow("missing directory") << "no/such/dir/plot.png" << QByteArray();
}

void TestTarvoPlot2D::printPlot()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    auto d = record(QStringLiteral("T1"));
    // The directory is set before the plot is built, as the name proposed in the dialog is made
    // from it.
    d->outDir = dir.path();
    TarvoPlot2D plot(noElement, d.get(), QStringLiteral("Had"));
    plot.resize(320, 240);
    const QString file = dir.path() + QLatin1Char('/') + name;

    QList<TarvoDialogs::Request> requests;
    // The guard answers in place of the real file dialog while it lives. Its function refers to
    // requests and file by reference, so both are declared before it and outlive it.
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        requests << r;
        TarvoDialogs::Answer a;
        a.accepted = true;
        a.fileName = file;
        return a;
    });
    // The capture starts after the setup, so the counts below cover only what printPlot() logs.
    LogCapture log;
    plot.printPlot();

    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, TarvoDialogs::Request::SaveFile);
    QCOMPARE(requests[0].caption, QStringLiteral("Choose File"));
    QCOMPARE(requests[0].dir, dir.path() + QStringLiteral("/T1_head"));
    QCOMPARE(requests[0].filter, QStringLiteral("PNG (*.png);;JPEG (*.jpg);;TIFF (*.tif);;Bitmap (*.bmp);;All Files (*)"));

    const QStringList written = QDir(dir.path()).entryList(QDir::Files);
    if (format.isEmpty()) {
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
        // One warning, with the reason after the name.
        const QStringList warnings = log.texts(QtWarningMsg);
        // The fixed text around the name has 20 characters: the opening quote, "Could not write "
        // with 16, ": " with 2 and the closing quote. Only a message longer than that has a reason
        // in it.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(QStringLiteral("\"Could not write ") + file + QStringLiteral(": "))
                     && warnings.first().size() > file.size() + 20,
                 qPrintable(warnings.first()));
        return;
    }
    // Exactly one file under the chosen name: no suffix is added and no temporary file stays
    // behind.
    QCOMPARE(written, QStringList{name});
    QImageReader reader(file);
    QCOMPARE(reader.format(), format);
    // The image is saved at the size the plot was given, one pixel for each unit of the widget.
    QCOMPARE(reader.size(), QSize(320, 240));
    QCOMPARE(log.count(QtWarningMsg, QString()), 0);
}

void TestTarvoPlot2D::printPlotCancelled()
{
    QTemporaryDir dir;
    auto d = record(QStringLiteral("P1"));
    d->outDir = dir.path();
    TarvoPlot2D plot(noElement, d.get(), QStringLiteral("driveCons"));
    int asked = 0;
    // The chooser hands back a default Answer without setting accepted or a file name, which plays
    // the part of a user who cancels.
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &) {
        ++asked;
        return TarvoDialogs::Answer();
    });
    LogCapture log;
    plot.printPlot();
    QCOMPARE(asked, 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // Cancelling is not an error, so unlike a failed write it must not log a warning.
    QCOMPARE(log.count(), 0);
}

void TestTarvoPlot2D::colorMap()
{
    ColorMap map;
    const QwtInterval range(0, 1);
    // The five colours stand at equal quarters of the range. The raster and the colour bar use
    // maps of this same type, so a moved stop changes both.
    QCOMPARE(QColor(map.rgb(range, 0.0)), QColor(Qt::darkCyan));
    QCOMPARE(QColor(map.rgb(range, 0.25)), QColor(Qt::cyan));
    QCOMPARE(QColor(map.rgb(range, 0.5)), QColor(Qt::green));
    QCOMPARE(QColor(map.rgb(range, 0.75)), QColor(Qt::yellow));
    QCOMPARE(QColor(map.rgb(range, 1.0)), QColor(Qt::red));
    QCOMPARE(map.format(), QwtColorMap::RGB);
}

// This macro makes an application object before the tests run, which the widgets need. The moc
// file is included after it because the class with Q_OBJECT is defined in a source file, not in a
// header.
QTEST_MAIN(TestTarvoPlot2D)
#include "tst_tarvoplot2d.moc"
