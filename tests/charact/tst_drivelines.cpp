// The drive diagrams of the characteristic window, offscreen: the items of
// the drive lines plot and of the consumption plot per drive kind, the
// option flags, the working-point label, and the two exports.

#include "charact/drivediagram.h"
#include "charact/labelmarker.h"
#include "charact/tarvocharact2d.h"
#include "charact/tarvocharactdata.h"
#include "charactrecords.h"
#include "logcapture.h"
#include "services/tarvodialogs.h"
#include "services/units.h"
#include "wiringcheck.h"

#include <QBoxLayout>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

#include <list>
#include <memory>

using namespace CharactRecords;

namespace {

// The cast is unchecked, so `rtti` has to be the value Qwt gives T or a class derived from it: a
// LabelMarker, for instance, is found under Rtti_PlotMarker as a QwtPlotMarker. The result keeps
// the plot's own item order, which Qwt sorts by z value, and the lists of texts compared below
// depend on that order.
template <typename T>
QList<T *> itemsOf(const QwtPlot *plot, int rtti)
{
    QList<T *> out;
    for (QwtPlotItem *item : plot->itemList(rtti))
        out << static_cast<T *>(item);
    return out;
}

// A fitted curve is known by its pen alone. Another width, colour or style makes it invisible to
// these tests, so the curve counts fail as soon as the drawing code changes the pen.
bool isFitted(const QwtPlotCurve *c)
{
    return c->pen() == QPen(QColor(Qt::blue), 2, Qt::DashLine);
}

// Markers with a symbol of that style, as "(x,y) colour".
QStringList symbols(const QwtPlot *plot, QwtSymbol::Style style, int size)
{
    // The size matters as much as the style: data points and the power needed are both drawn as
    // Cross, 10 and 16 pixels wide. Coordinates are printed with six significant digits, so 100000
    // stays "100000" while a million would read "1e+06".
    QStringList out;
    for (QwtPlotMarker *m : itemsOf<QwtPlotMarker>(plot, QwtPlotItem::Rtti_PlotMarker)) {
        const QwtSymbol *s = m->symbol();
        if (s && s->style() == style && s->size() == QSize(size, size))
            out << QStringLiteral("(%1,%2) %3").arg(m->xValue()).arg(m->yValue()).arg(s->pen().color().name());
    }
    return out;
}

// Texts of the markers without symbol.
QStringList labelTexts(const QwtPlot *plot)
{
    // A marker with an empty label adds an empty string, so a stray marker without symbol shows up
    // in the comparison too.
    QStringList out;
    for (QwtPlotMarker *m : itemsOf<QwtPlotMarker>(plot, QwtPlotItem::Rtti_PlotMarker))
        if (!m->symbol() || m->symbol()->style() == QwtSymbol::NoSymbol)
            out << m->label().text();
    return out;
}

// The legend's entries in their order; "[icon]" after one with an icon.
QStringList legendEntries(const QwtPlot *plot)
{
    // A plot without a QwtLegend gives an empty list, the same as a legend without entries. An
    // untitled entry with an icon comes out as a bare "[icon]".
    QStringList out;
    const auto *legend = qobject_cast<const QwtLegend *>(plot->legend());
    if (!legend)
        return out;
    QLayout *layout = legend->contentsWidget()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *label = qobject_cast<QwtLegendLabel *>(layout->itemAt(i)->widget()))
            out << label->data().title().text() + (label->data().icon().isNull() ? QString() : QStringLiteral("[icon]"));
    }
    return out;
}

// The Labels button of the Drive Lines tab: its click redraws both plots.
void clickLabels(TarvoCharact2D &w)
{
    // The search covers the whole window, so every tool button with this text is clicked. A click
    // toggles a checkable button, so a second call would undo the first.
    for (QToolButton *b : w.findChildren<QToolButton *>())
        if (b->text() == QLatin1String("Labels"))
            b->click();
}

// Both ends are printed with six significant digits. Expected intervals are built with the same
// format, so smaller differences do not count.
QString interval(const QwtPlot *plot, int axis)
{
    const QwtScaleDiv &div = plot->axisScaleDiv(axis);
    return QStringLiteral("%1..%2").arg(div.lowerBound()).arg(div.upperBound());
}

// Where a marker's label is drawn on the canvas: a LabelMarker's placed
// rectangle, or, for a plain marker, the library's place beside its point.
QRectF drawnLabelRect(const QwtPlotMarker *m, const QwtScaleMap &x, const QwtScaleMap &y, const QRectF &canvas,
                      const QFont &font)
{
    // The cast tells the two kinds apart at run time, since the marker lists hold both as
    // QwtPlotMarker.
    if (const auto *placed = dynamic_cast<const LabelMarker *>(m))
        return placed->placedLabelRect(x, y, canvas, font);
    // The place of a plain marker's label is worked out by a LabelMarker set up like it. The twin
    // needs its own copy of the symbol: setSymbol() takes ownership, and passing `s` itself would
    // have it deleted twice, by the twin and by the marker.
    LabelMarker twin;
    if (const QwtSymbol *s = m->symbol())
        twin.setSymbol(new QwtSymbol(s->style(), s->brush(), s->pen(), s->size()));
    // Label, spacing and line pen go over to the twin as well, so that the rectangle is worked out
    // from the same settings as the marker's.
    twin.setLabel(m->label());
    twin.setSpacing(m->spacing());
    twin.setLinePen(m->linePen());
    // The point is handed over in canvas pixels, not in axis values, hence the two transforms.
    return twin.nominalLabelRect(QPointF(x.transform(m->xValue()), y.transform(m->yValue())), m->labelAlignment(),
                                 font);
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds each test the rows of its
// `_data` slot, with init() and cleanup() around every single row. Tests get their windows from
// open() and hold them in local pointers, so the windows are gone before cleanup() clears the
// elements.
class TestDriveLines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void linesPlotItems_data();
    void linesPlotItems();
    void workingPointMarkers_data();
    void workingPointMarkers();
    void linesPlotAxes_data();
    void linesPlotAxes();
    void consPerfPlot_data();
    void consPerfPlot();
    void optionFlags();
    void workingPointLabel();
    void unattendedExport_data();
    void unattendedExport();
    void unattendedExportToUnwritableDirectory();
    void saveDialogsOffered_data();
    void saveDialogsOffered();
    void elementUnchangedByDrawingAndExport();
    void labelsInsideTheCanvasAndApart_data();
    void labelsInsideTheCanvasAndApart();
    void temperatureLabelsNameTheirLines_data();
    void temperatureLabelsNameTheirLines();

private:
    // Gives null when no record can be made for `key`. The extra properties are "name=value"
    // strings.
    std::unique_ptr<TarvoCharact2D> open(const QString &key, const QStringList &props = QStringList(),
                                         const QString &outDir = QString());

    // Lives for one row: made in init(), evaluated and dropped in cleanup().
    std::unique_ptr<WiringCheck> m_check;
    // A std::list, because its elements keep their addresses when more are added: a test may call
    // open() twice, and what refers to the first element has to stay valid. The newest element is
    // at the back.
    std::list<element> m_elements;
};

void TestDriveLines::initTestCase()
{
    initUnitTables();
}

void TestDriveLines::init()
{
    // Made before the test body, so that it is in place when the row opens its windows.
    m_check = std::make_unique<WiringCheck>();
}

void TestDriveLines::cleanup()
{
    // Evaluated after the body has returned, when the row's local windows have already been
    // destroyed.
    QVERIFY_WIRED(*m_check);
    m_check.reset();
    // Objects given to deleteLater() would otherwise wait for an event loop that may not run
    // between two rows. They are deleted here, while the elements still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Comes last, so that no window or deferred object outlives the element it was opened with.
    m_elements.clear();
}

// A window over a fixture drive; `props` are added to (or, for "name",
// replace) its properties.
std::unique_ptr<TarvoCharact2D> TestDriveLines::open(const QString &key, const QStringList &props,
                                                     const QString &outDir)
{
    // The recipe supplies the data file and the base properties of the fixture drive.
    const RecordRecipe recipe = recordRecipe(key);
    QStringList all = recipe.props;
    for (const QString &p : props) {
        // The pattern keeps every entry that does not begin with "name=". With "name=d_D1" the
        // recipe's own name is dropped before the new one is added, so exactly one name remains;
        // of several names passed in, the last wins.
        if (p.startsWith(QLatin1String("name=")))
            all = all.filter(QRegularExpression(QStringLiteral("^(?!name=)")));
        all << p;
    }
    // The element is stored first, so that the record is made from the copy that lasts until
    // cleanup() and not from a temporary.
    m_elements.push_back(elementOf(all));
    auto d = recordOf(recipe.file, m_elements.back());
    if (!d)
        return nullptr;
    // Empty unless the caller gives a directory; only the save dialog test does so.
    d->outDir = outDir;
    // Reading `d->dataFile` beside std::move(d) is sound: the move is only a cast here, and
    // make_unique takes its arguments by reference, so `d` is still filled when the file name is
    // read.
    return std::make_unique<TarvoCharact2D>(m_elements.back(), d->dataFile, QStringLiteral("txtTARVO"),
                                            std::move(d));
}

void TestDriveLines::linesPlotItems_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("bottom");
    QTest::addColumn<int>("fitted");
    // Counts only the 10 pixel data crosses, not the marker of the power needed.
    QTest::addColumn<int>("dataPoints");
    QTest::addColumn<QStringList>("temperatureLabels");
    QTest::addColumn<QStringList>("legend");

    const QString lines = "Lines for Fixed Temperatures";
    const QString rpm = "Rpm [1/min]";
    const QStringList tLabels = {"T = -10", "T = 15", "T = 30"};
    // One fitted curve and one label for each of the three temperatures, and 9 crosses over all of
    // them. The M drive below has no temperatures, so a single curve with 3 crosses and no label.
    QTest::newRow("P") << "P1" << lines << rpm << 3 << 9 << tLabels << QStringList{"Characteristics P1 of Drive D1"};
    QTest::newRow("M") << "M1" << lines << rpm << 1 << 3 << QStringList()
                       << QStringList{"Characteristics M1 of Drive D2"};
    // An E drive has no expectations of its own: it has to give the same picture as the kind it is
    // read as, here P and in the next row M.
    QTest::newRow("E read as P") << "E2" << lines << rpm << 3 << 9 << tLabels
                                 << QStringList{"Characteristics E2 of Drive D3"};
    QTest::newRow("E read as M") << "E3" << lines << rpm << 1 << 3 << QStringList()
                                 << QStringList{"Characteristics E3 of Drive D4"};
    // The steam line keeps an untitled legend entry; the power limit falls
    // back to the record's maxima.
    QTest::newRow("S flag a") << "S1a" << "Power vs. Steam Consumption" << "Steam Cons [kW]" << 1 << 0
                              << QStringList()
                              << QStringList{"Characteristics S1 of Drive D5", "[icon]", "power limit[icon]"};
    // Without a fitted curve the bare "[icon]" entry of the row above disappears as well; the
    // power limit stays.
    QTest::newRow("S flag b") << "S3b" << "Power vs. Steam Consumption" << "Steam Cons [kW]" << 0 << 0
                              << QStringList() << QStringList{"Characteristics S3 of Drive D6", "power limit[icon]"};
}

void TestDriveLines::linesPlotItems()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(QString, bottom);
    QFETCH(int, fitted);
    QFETCH(int, dataPoints);
    QFETCH(QStringList, temperatureLabels);
    QFETCH(QStringList, legend);
    auto w = open(key);
    // open() gives null when the record cannot be made; stopping here keeps the lines below from
    // using a null window.
    QVERIFY(w);
    const QwtPlot *plot = w->driveLinesPlot();
    QVERIFY(plot);
    QCOMPARE(plot->title().text(), title);
    QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), bottom);
    QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Pow [kW]"));
    QCOMPARE(plot->itemList(QwtPlotItem::Rtti_PlotGrid).size(), 1);

    int fittedCurves = 0;
    for (QwtPlotCurve *c : itemsOf<QwtPlotCurve>(plot, QwtPlotItem::Rtti_PlotCurve)) {
        // Passes over curves with another pen, such as the red limit line of an S drive.
        if (!isFitted(c))
            continue;
        ++fittedCurves;
        QCOMPARE(int(c->dataSize()), 1001);
        // Only an S drive lists its fitted curve in the legend; for the other kinds the
        // temperature labels name the lines.
        QCOMPARE(c->testItemAttribute(QwtPlotItem::Legend), key.startsWith('S'));
    }
    QCOMPARE(fittedCurves, fitted);
    QCOMPARE(symbols(plot, QwtSymbol::Cross, 10).size(), dataPoints);
    QCOMPARE(labelTexts(plot), temperatureLabels);
    QCOMPARE(legendEntries(plot), legend);
}

void TestDriveLines::workingPointMarkers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<bool>("labels");
    // "(x,y) colour" of the power limit (x-cross 12) and the power needed
    // (cross 16), their label texts and "above"/"below".
    QTest::addColumn<QStringList>("limit");
    QTest::addColumn<QStringList>("needed");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("redCurves");

    // Powers are drawn at 1000 times the property: powdrive=5 stands at 5000, perf=4 at 4000. Tamb
    // is in kelvin and the label shows degrees Celsius: 300 - 273.15 = 26.85.
    const QStringList p = {"rev=6000", "powdrive=5", "perf=4", "Tamb=300"};
    QTest::newRow("P") << "P1" << p << false << QStringList{"(6000,5000) #ff0000"}
                       << QStringList{"(6000,4000) #0000ff"} << QStringList() << 0;
    QTest::newRow("P with labels") << "P1" << p << true << QStringList{"(6000,5000) #ff0000"}
                                   << QStringList{"(6000,4000) #0000ff"}
                                   << QStringList{"(Rpm,powdrive,T)=\n(6000,5000,26.85) @limit",
                                                  "(Rpm,perf,T)=\n(6000,4000,26.85) @needed"}
                                   << 0;
    // In this plot a power of 0 or below draws no marker, and so no label either. The consumption
    // plot differs: there 0 is still drawn.
    QTest::newRow("P values 0 and below") << "P1" << QStringList{"rev=6000", "powdrive=0", "perf=-1"} << true
                                          << QStringList() << QStringList() << QStringList() << 0;
    // Without powdrive an M drive simply has no limit marker; it does not fall back to the record
    // as an S drive does.
    QTest::newRow("M") << "M1" << QStringList{"rev=2000", "perf=1"} << false << QStringList()
                       << QStringList{"(2000,1000) #0000ff"} << QStringList() << 0;
    // With neither consdrive nor powdrive given, the limit marker stands at the fallback point,
    // and its label says that the values are not known. The red limit line is drawn all the same.
    QTest::newRow("S not known") << "S1a" << QStringList() << true << QStringList{"(100000,20000) #ff0000"}
                                 << QStringList()
                                 << QStringList{"(Consdrive,powdrive NOT KNOWN!)=\n(100000,20000) below"} << 1;
    // Consumptions are scaled like the powers: consdrive=50 stands at 50000, cons=40 at 40000.
    QTest::newRow("S both") << "S1a" << QStringList{"consdrive=50", "powdrive=8", "cons=40", "perf=7"} << true
                            << QStringList{"(50000,8000) #ff0000"} << QStringList{"(40000,7000) #0000ff"}
                            << QStringList{"(Consdrive,powdrive)=\n(50000,8000) below",
                                           "(Cons,perf)=\n(40000,7000) below"}
                            << 1;
    // A consdrive of 0 counts as given, so the fallback does not step in: marker, label and red
    // line are all left out.
    QTest::newRow("S values 0") << "S1a" << QStringList{"consdrive=0", "powdrive=8", "cons=0", "perf=7"} << true
                                << QStringList() << QStringList() << QStringList() << 0;
}

void TestDriveLines::workingPointMarkers()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    QFETCH(bool, labels);
    QFETCH(QStringList, limit);
    QFETCH(QStringList, needed);
    QFETCH(QStringList, texts);
    QFETCH(int, redCurves);
    auto w = open(key, props);
    QVERIFY(w);
    // Labels are off in a new window; the rows without a click expect no texts.
    if (labels)
        clickLabels(*w);
    const QwtPlot *plot = w->driveLinesPlot();
    QCOMPARE(symbols(plot, QwtSymbol::XCross, 12), limit);
    QCOMPARE(symbols(plot, QwtSymbol::Cross, 16), needed);

    // Titles, legend icons and labels of the drawn points.
    const DriveDiagram::Range power = DriveDiagram::powerRange(*w->charactData(), w->shownElement(), true);
    // The texts are collected in item order, so a row with both markers also fixes that the limit
    // comes before the power needed.
    QStringList gotTexts;
    for (QwtPlotMarker *m : itemsOf<QwtPlotMarker>(plot, QwtPlotItem::Rtti_PlotMarker)) {
        const QwtSymbol *s = m->symbol();
        // Leaves only the two working-point markers: temperature labels have no symbol of these
        // styles, and a width of 10 marks a data point.
        if (!s || (s->style() != QwtSymbol::XCross && s->style() != QwtSymbol::Cross) || s->size().width() == 10)
            continue;
        const bool isLimit = s->style() == QwtSymbol::XCross;
        QCOMPARE(m->title().text(), QString(isLimit ? "power limit" : "power needed"));
        QVERIFY(m->testItemAttribute(QwtPlotItem::Legend));
        QCOMPARE(m->legendIconSize(), QSize(11, 11));
        // Title, legend entry and icon size are checked with the labels off too; only the checks
        // below need a text.
        if (m->label().isEmpty())
            continue;
        // The label takes the colour of its symbol, red for the limit and blue for the power
        // needed.
        QCOMPARE(m->label().color(), s->pen().color());
        QCOMPARE(m->spacing(), 10);
        // Anything but exactly AlignBottom is reported as "above". This word is what the S rows
        // compare; for the other kinds it is replaced below.
        QString where = m->labelAlignment() == Qt::AlignBottom ? "below" : "above";
        if (!key.startsWith('S')) {
            // The placement rule over the widened range.
            const Qt::Alignment rule = DriveDiagram::lineLabelAlignment(
                isLimit ? DriveDiagram::PowerLimit : DriveDiagram::PowerNeeded, m->yValue(), power);
            QCOMPARE(m->labelAlignment(), rule);
            where = isLimit ? "@limit" : "@needed";
        }
        // For P and M drives the side depends on the power range and has just been checked against
        // the rule, so the text names only the marker: "@limit" or "@needed".
        gotTexts << m->label().text() + QLatin1Char(' ') + where;
    }
    QCOMPARE(gotTexts, texts);

    int red = 0;
    for (QwtPlotCurve *c : itemsOf<QwtPlotCurve>(plot, QwtPlotItem::Rtti_PlotCurve)) {
        // The limit line is known by its pen, as the fitted curves are; everything else is passed
        // over.
        if (c->pen() != QPen(QColor(Qt::red), 3, Qt::SolidLine))
            continue;
        ++red;
        QVERIFY(!c->testItemAttribute(QwtPlotItem::Legend));
        const auto *d = w->charactData();
        // Three points make a corner: level at the limit's power from consMin to consMax, then
        // straight down to powMin at consMax.
        QCOMPARE(int(c->dataSize()), 3);
        double y0 = 0;
        // The height is taken from the limit marker in the same plot, so line and marker have to
        // agree, whether the power was given or fell back to the record.
        for (QwtPlotMarker *m : itemsOf<QwtPlotMarker>(plot, QwtPlotItem::Rtti_PlotMarker))
            if (m->symbol() && m->symbol()->style() == QwtSymbol::XCross)
                y0 = m->yValue();
        QCOMPARE(c->sample(0), QPointF(d->consMin, y0));
        QCOMPARE(c->sample(1), QPointF(d->consMax, y0));
        QCOMPARE(c->sample(2), QPointF(d->consMax, d->powMin));
    }
    QCOMPARE(red, redCurves);
}

void TestDriveLines::linesPlotAxes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("bottom");
    QTest::newRow("P") << "P1" << QStringList() << "4925..8150";
    QTest::newRow("S") << "S1a" << QStringList() << "4500..100500";
    // consdrive=150 is drawn at 150000 and moves the right end from 100500 to 150500, that is 500
    // beyond the limit in both cases. The left end does not move.
    QTest::newRow("S consdrive beyond") << "S1a" << QStringList{"consdrive=150"} << "4500..150500";
}

void TestDriveLines::linesPlotAxes()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    QFETCH(QString, bottom);
    auto w = open(key, props);
    QVERIFY(w);
    const QwtPlot *plot = w->driveLinesPlot();
    QCOMPARE(interval(plot, QwtPlot::xBottom), bottom);
    // The power axis is compared with the scales DriveDiagram computes, not with fixed numbers.
    // The range passed in is the one widened by the working point, because the working point is
    // shown in a new window.
    const DriveDiagram::Scales s = DriveDiagram::driveLinesScales(
        *w->charactData(), w->shownElement(), DriveDiagram::powerRange(*w->charactData(), w->shownElement(), true));
    QCOMPARE(interval(plot, QwtPlot::yLeft), QStringLiteral("%1..%2").arg(s.y.min).arg(s.y.max));
}

void TestDriveLines::consPerfPlot_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QStringList>("workPoint");
    QTest::addColumn<QString>("label");
    QTest::newRow("none") << QStringList() << QStringList() << "";
    // Zero is a valid working point here. It lies at the bottom of the axis, so its label goes
    // above the point.
    QTest::newRow("zero drawn") << QStringList{"perf=0", "cons=0"} << QStringList{"(0,0) #0000ff"}
                                << "(perf,cons)=\n(0,0) above";
    // perf gives the x value and cons the y value, both times 1000. A cons of 1 lands at 1000,
    // close under the highest data point at 1050, so the label goes below.
    QTest::newRow("top of the range") << QStringList{"perf=2", "cons=1"} << QStringList{"(2000,1000) #0000ff"}
                                      << "(perf,cons)=\n(2000,1000) below";
    // One negative value is enough to drop the marker, even if it is as small as -0.001 and perf
    // is valid.
    QTest::newRow("negative left out") << QStringList{"perf=2", "cons=-0.001"} << QStringList() << "";
}

void TestDriveLines::consPerfPlot()
{
    QFETCH(QStringList, props);
    QFETCH(QStringList, workPoint);
    QFETCH(QString, label);
    auto w = open(QStringLiteral("P1"), props);
    QVERIFY(w);
    // Needed for the label column; with labels off every row would give an empty text.
    clickLabels(*w);
    const QwtPlot *plot = w->consPerfPlot();
    QVERIFY(plot);
    QCOMPARE(plot->title().text(), QStringLiteral("Consumption vs. Performance"));
    QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Perf [kW]"));
    QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Cons [kW]"));
    QVERIFY(!plot->legend());
    const QList<QwtPlotGrid *> grids = itemsOf<QwtPlotGrid>(plot, QwtPlotItem::Rtti_PlotGrid);
    QCOMPARE(grids.size(), 1);
    // Minor grid lines on the x axis only, which means extra vertical lines but no extra
    // horizontal ones.
    QVERIFY(grids.front()->xMinEnabled());
    QVERIFY(!grids.front()->yMinEnabled());

    const QList<QwtPlotCurve *> curves = itemsOf<QwtPlotCurve>(plot, QwtPlotItem::Rtti_PlotCurve);
    QCOMPARE(curves.size(), 1);
    QVERIFY(isFitted(curves.front()));
    QVERIFY(!curves.front()->testItemAttribute(QwtPlotItem::Legend));
    QCOMPARE(int(curves.front()->dataSize()), 1001);
    // The comparison includes the order, so the data points have to be attached in the order of
    // rising performance.
    QCOMPARE(symbols(plot, QwtSymbol::Cross, 10),
             (QStringList{"(1000,320) #ff00ff", "(2000,560) #ff00ff", "(3000,800) #ff00ff", "(4000,1050) #ff00ff"}));
    QCOMPARE(symbols(plot, QwtSymbol::XCross, 12), workPoint);
    // Holds the last label found. A label on a data point would show in the "none" row, where the
    // text has to be empty.
    QString gotLabel;
    for (QwtPlotMarker *m : itemsOf<QwtPlotMarker>(plot, QwtPlotItem::Rtti_PlotMarker))
        if (!m->label().isEmpty())
            gotLabel = m->label().text() + (m->labelAlignment() == Qt::AlignBottom ? " below" : " above");
    QCOMPARE(gotLabel, label);

    auto s = open(QStringLiteral("S1a"));
    // An S drive has no consumption plot at all: the pointer is null, and code going over both
    // plots has to test it first.
    QVERIFY(!s->consPerfPlot());
}

void TestDriveLines::optionFlags()
{
    // powdrive=50 puts the limit at 50000. It has to lie high enough to stretch the power axis,
    // because the comparison with `widened` relies on that.
    auto w = open(QStringLiteral("P1"), {"rev=6000", "powdrive=50", "perf=4"});
    QVERIFY(w);
    QwtPlot *lines = w->driveLinesPlot();
    QwtPlot *cons = w->consPerfPlot();
    const QString widened = interval(lines, QwtPlot::yLeft);

    // The flags are switched off one after another and stay off, so each step is checked on top of
    // the earlier ones. The setters redraw at once into the same plot objects, so both pointers
    // stay usable.
    w->set_drive_InterpolLines(false);
    QCOMPARE(itemsOf<QwtPlotCurve>(lines, QwtPlotItem::Rtti_PlotCurve).size(), 0);
    QCOMPARE(itemsOf<QwtPlotCurve>(cons, QwtPlotItem::Rtti_PlotCurve).size(), 0);
    // The temperature labels belong to the original data: they go away with the crosses, not with
    // the fitted lines.
    w->set_drive_OrigData(false);
    QCOMPARE(symbols(lines, QwtSymbol::Cross, 10).size(), 0);
    QCOMPARE(labelTexts(lines).size(), 0);
    QCOMPARE(symbols(cons, QwtSymbol::Cross, 10).size(), 0);
    w->set_drive_WorkPoint(false);
    QCOMPARE(symbols(lines, QwtSymbol::XCross, 12).size(), 0);
    QCOMPARE(symbols(lines, QwtSymbol::Cross, 16).size(), 0);
    // Without the working point its power no longer widens the axis.
    QVERIFY(interval(lines, QwtPlot::yLeft) != widened);
    // The entries of the two working-point markers are gone; what remains is the entry a P drive
    // has without a working point.
    QCOMPARE(legendEntries(lines), QStringList{"Characteristics P1 of Drive D1"});

    w->set_drive_WorkPoint(true);
    // Switching the point back on has to restore the very same axis, with the other two flags
    // still off.
    QCOMPARE(interval(lines, QwtPlot::yLeft), widened);
    QCOMPARE(symbols(lines, QwtSymbol::XCross, 12).size(), 1);
}

void TestDriveLines::workingPointLabel()
{
    auto p = open(QStringLiteral("P1"), {"rev=6000", "Tamb=288.15"});
    // The label has to show exactly what DriveDiagram composes from the same record and element;
    // the next check makes sure that this text does contain the power at ambient temperature.
    QCOMPARE(p->driveWorkPointLabel()->text(),
             DriveDiagram::workingPointText(*p->charactData(), p->shownElement()));
    QVERIFY(p->driveWorkPointLabel()->text().contains(QStringLiteral("powdrive(Tamb):")));
    // An S drive shows the placeholder until its next drawing.
    auto s = open(QStringLiteral("S1a"), {"powdrive=8"});
    QCOMPARE(s->driveWorkPointLabel()->text(), QStringLiteral("Working point information currently not available!"));
    // The flag was on already; setting it again is used here to force the drawing that fills the
    // label.
    s->set_drive_WorkPoint(true);
    // Only powdrive is given, so the unknown consdrive is printed as 1e+10.
    QVERIFY(s->driveWorkPointLabel()->text().endsWith(QStringLiteral("consdrive: 1e+10 [MW]")));
}

void TestDriveLines::unattendedExport_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    // The prefix "d_" is cut off the name: d_D1 gives D1_CPs.png and D1_lines.png.
    QTest::newRow("P") << "P1" << "d_D1" << QStringList{"D1_CPs.png", "D1_lines.png"};
    QTest::newRow("S: lines only") << "S1a" << "d_D5" << QStringList{"D5_lines.png"};
    // Each bar becomes two underscores: "a|b" turns into "a__b". A name without the prefix is
    // otherwise used as it is.
    QTest::newRow("bar and no prefix") << "M1" << "a|b" << QStringList{"a__b_CPs.png", "a__b_lines.png"};
    // Only a lower-case "d_" is cut off, so "D_X" stays whole.
    QTest::newRow("prefix case-sensitive") << "M1" << "D_X" << QStringList{"D_X_CPs.png", "D_X_lines.png"};
}

void TestDriveLines::unattendedExport()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    auto w = open(key, {"name=" + name});
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QwtPlot *lines = w->driveLinesPlot();
    QwtPlot *cons = w->consPerfPlot();
    QWidget *page = lines->parentWidget();
    auto *layout = qobject_cast<QBoxLayout *>(page->layout());
    QVERIFY(layout);
    // The places in the layout are noted before the export, to be compared with those afterwards;
    // -1 stands for an S drive without a consumption plot.
    const int linesAt = layout->indexOf(lines);
    const int consAt = cons ? layout->indexOf(cons) : -1;

    LogCapture log;
    // Called by name, so the slot has to stay known to the meta-object system with just these
    // argument types, or invokeMethod() returns false. Within one thread the call is direct, so
    // the files are written when it returns.
    QVERIFY(QMetaObject::invokeMethod(w.get(), "printPlot_driveChar_auto", Q_ARG(int, 640), Q_ARG(int, 480),
                                      Q_ARG(QString, dir.path())));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
    for (const QString &f : files) {
        const QImage image(dir.filePath(f));
        // A file that cannot be read gives a null image of size 0 x 0, so this also proves that
        // the picture can be loaded.
        QCOMPARE(image.size(), QSize(640, 480));
        // Not a blank picture: a white canvas with dark axes and texts.
        int white = 0, dark = 0;
        // Looks at every fourth pixel in both directions: 160 x 120 = 19200 samples, of which more
        // than 1000 have to be white and more than 10 dark.
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) {
                const QColor c = image.pixelColor(x, y);
                white += c == QColor(Qt::white);
                dark += c.lightness() < 100;
            }
        QVERIFY2(white > 1000 && dark > 10, qPrintable(QStringLiteral("%1 white, %2 dark").arg(white).arg(dark)));
    }
    QCOMPARE(log.consoleCount(QStringLiteral("Could not write")), 0);

    // Both plots back in their places, shown and drawn again on request.
    QCOMPARE(lines->parentWidget(), page);
    QCOMPARE(layout->indexOf(lines), linesAt);
    QVERIFY(lines->isVisibleTo(w.get()));
    if (cons) {
        QCOMPARE(cons->parentWidget(), page);
        QCOMPARE(layout->indexOf(cons), consAt);
    }
    // Any redraw would do. Still finding exactly one grid shows that the plot is cleared and drawn
    // anew after the export, with nothing left behind or doubled.
    w->set_drive_InterpolLines(false);
    QCOMPARE(lines->itemList(QwtPlotItem::Rtti_PlotGrid).size(), 1);
}

void TestDriveLines::unattendedExportToUnwritableDirectory()
{
    auto w = open(QStringLiteral("P1"), {"name=d_D1"});
    LogCapture log;
    w->printPlot_driveChar_auto(64, 48, QStringLiteral("/nonexistent/dir"));
    // A failed write does not end the export: the second file is still tried, and each gives one
    // message, consumption first. The comparison covers the whole captured list, so any further
    // message fails the test.
    QCOMPARE(log.consoleTexts(), (QStringList{"Could not write /nonexistent/dir/D1_CPs.png: No such file or directory",
                                              "Could not write /nonexistent/dir/D1_lines.png: No such file or directory"}));
}

void TestDriveLines::saveDialogsOffered_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("offered");
    // The interactive save uses other endings than the unattended export: "_cons" and "_pow" in
    // place of "_CPs" and "_lines".
    QTest::newRow("P: consumption, then power") << "P1" << "D1" << QStringList{"/out/D1_cons", "/out/D1_pow"};
    QTest::newRow("S: power only") << "S1a" << "D5" << QStringList{"/out/D5_pow"};
    QTest::newRow("bar in the name") << "M1" << "a|b" << QStringList{"/out/a__b_cons", "/out/a__b_pow"};
}

void TestDriveLines::saveDialogsOffered()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QStringList, offered);
    auto w = open(key, {"name=" + name}, QStringLiteral("/out"));
    QVERIFY(w);
    QStringList got;
    // While the guard lives it answers in place of a file dialog, which would block an offscreen
    // run. `r.dir` carries the full path offered, output directory and base name together.
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        got << r.dir;
        return TarvoDialogs::Answer(); // cancelled: nothing written
    });
    w->printPlot_driveLines();
    // Two entries for a P drive also show that cancelling the first dialog does not suppress the
    // second.
    QCOMPARE(got, offered);
}

void TestDriveLines::elementUnchangedByDrawingAndExport()
{
    auto w = open(QStringLiteral("P1"), {"name=d_D1"});
    QVERIFY(w);
    // A copy, taken once the window is open, so it covers drawing and export but not the opening.
    // The name has the "d_" prefix because the export builds its file names without it and must
    // not write the shortened name back.
    const element before = m_elements.back();
    QTemporaryDir dir;
    clickLabels(*w);
    w->printPlot_driveChar_auto(64, 48, dir.path());
    TarvoDialogs::ChooserGuard guard([](const TarvoDialogs::Request &) { return TarvoDialogs::Answer(); });
    w->printPlot_driveLines();
    const element &after = m_elements.back();
    // The loop below finds changed and removed properties; comparing the sizes is what finds added
    // ones.
    QCOMPARE(after.size(), before.size());
    for (const auto &kv : before)
        QCOMPARE(after.value(kv.first), kv.second);
}

void TestDriveLines::labelsInsideTheCanvasAndApart_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<int>("labels"); // labels drawn on the canvas, all plots together
    // The S drive's power limit stands at the right end of the consumption
    // axis; the P drive's temperature labels at the right end of the
    // speeds, close together; its power needed near the bottom.
    QTest::newRow("S power limit at the right edge") << "S1a" << QStringList() << 1;
    // The two points lie at (100000,20000) and (99000,19500), so close that their labels would
    // collide if each were placed without regard to the other.
    QTest::newRow("S power needed beside the limit")
        << "S1a" << QStringList{"consdrive=100", "powdrive=20", "cons=99", "perf=19.5"} << 2;
    // Six labels: three temperatures, the power limit at (8000,6000) and the power needed at
    // (8000,3600) in the lines plot, and the working point at (3600,320) in the consumption plot.
    QTest::newRow("P temperatures at the right end, points at the edges")
        << "P1" << QStringList{"rev=8000", "powdrive=6", "perf=3.6", "Tamb=300", "cons=0.32"} << 6;
    // -1 asks for no exact count; more than five labels are enough.
    QTest::newRow("T map") << "T1" << QStringList{"had=30", "qvol=2.5"} << -1;
}

// Every label drawn lies inside the canvas and covers no other label.
void TestDriveLines::labelsInsideTheCanvasAndApart()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    QFETCH(int, labels);
    auto w = open(key, props);
    QVERIFY(w);
    w->resize(800, 900);
    w->show();
    // Only buttons that are still off are clicked, since a click on a checked one would switch its
    // labels off.
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->text() == QLatin1String("Labels") && !b->isChecked())
            b->click();
    // Lets the resize and the layout take effect, so that the canvas sizes read below are the
    // final ones.
    QCoreApplication::processEvents();
    int drawn = 0;
    for (QwtPlot *plot : {w->driveLinesPlot(), w->consPerfPlot(), w->mapPlot()}) {
        // An S drive has no consumption plot, and a plot that exists may be hidden; neither has
        // labels to measure.
        if (!plot || plot->isHidden())
            continue;
        plot->replot();
        const QRectF canvas = plot->canvas()->contentsRect();
        const QFont font = plot->canvas()->font();
        // Kept per plot, because the rectangles are in each canvas's own coordinates and mean
        // nothing across plots.
        QVector<QRectF> rects;
        for (QwtPlotMarker *m : itemsOf<QwtPlotMarker>(plot, QwtPlotItem::Rtti_PlotMarker)) {
            if (m->label().isEmpty())
                continue;
            const QwtScaleMap x = plot->canvasMap(m->xAxis());
            const QwtScaleMap y = plot->canvasMap(m->yAxis());
            if (!canvas.contains(QPointF(x.transform(m->xValue()), y.transform(m->yValue()))))
                continue; // its point is off the canvas: nothing of it is drawn
            const QRectF r = drawnLabelRect(m, x, y, canvas, font);
            const QString what = QStringLiteral("%1 at (%2,%3): %4,%5 %6x%7 in %8x%9")
                                     .arg(m->label().text())
                                     .arg(m->xValue())
                                     .arg(m->yValue())
                                     .arg(r.x())
                                     .arg(r.y())
                                     .arg(r.width())
                                     .arg(r.height())
                                     .arg(canvas.width())
                                     .arg(canvas.height());
            // Half a pixel of tolerance on each side absorbs rounding in the coordinate
            // transforms.
            QVERIFY2(canvas.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r), qPrintable("cut: " + what));
            // Compares with the earlier labels only, so each pair is tested once. Rectangles that
            // merely touch do not count as intersecting.
            for (const QRectF &other : rects)
                QVERIFY2(!r.intersects(other), qPrintable("overlaps: " + what));
            rects << r;
            ++drawn;
        }
    }
    // Without the count the test would also pass if labels were left out instead of being placed
    // well.
    if (labels >= 0)
        QCOMPARE(drawn, labels);
    else
        QVERIFY(drawn > 5);
}

void TestDriveLines::temperatureLabelsNameTheirLines_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("clear"); // no other line runs through a label
    // The demo's working point: a power needed near 0 stretches the power
    // axis, so the lines end a label's height apart or closer.
    const QStringList demo{"rev=6329", "perf=0.9344", "powdrive=25.07", "Tamb=268.15", "cons=5.828"};
    // With the demo values the power needed lies at 934.4 and the limit at 25070, and the axis has
    // to span both.
    QTest::newRow("warmest lowest, 800 x 900") << "P7" << demo << QSize(800, 900) << true;
    QTest::newRow("warmest lowest, 1000 x 800") << "P7" << demo << QSize(1000, 800) << false;
    QTest::newRow("warmest lowest, 1400 x 1000") << "P7" << demo << QSize(1400, 1000) << true;
    QTest::newRow("warmest lowest, 1600 x 1000") << "P7" << demo << QSize(1600, 1000) << true;
    // The same size as the second row, but without a working point the axis fits the lines alone.
    // They spread out enough that no other line may cross a label.
    QTest::newRow("warmest lowest, axis of the lines") << "P7" << QStringList() << QSize(1000, 800) << true;
    // In P7R the warmest line ends highest, so labels placed simply by temperature would stand in
    // the wrong order in one of the two fixtures.
    QTest::newRow("warmest highest, 1000 x 800") << "P7R" << demo << QSize(1000, 800) << false;
    // Lines closer than half a label everywhere: other lines cross the
    // labels, each still centred on its own.
    QTest::newRow("warmest lowest, 1000 x 600") << "P7" << demo << QSize(1000, 600) << false;
    QTest::newRow("warmest lowest, 600 x 400") << "P7" << demo << QSize(600, 400) << false;
    QTest::newRow("warmest highest, 1600 x 1000") << "P7R" << demo << QSize(1600, 1000) << true;
    QTest::newRow("three lines apart, 1000 x 800") << "P1" << QStringList() << QSize(1000, 800) << true;
    QTest::newRow("three lines apart, 1600 x 1000") << "P1" << QStringList() << QSize(1600, 1000) << true;
}

// Seven "T = …" labels whose lines end close together: each label is
// centred on its own line (the line nearest to its middle is the one it
// names), covers no data point, and the labels stand in the order of the
// line ends from top to bottom, apart, and over the data points.
void TestDriveLines::temperatureLabelsNameTheirLines()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    QFETCH(QSize, size);
    QFETCH(bool, clear);
    auto w = open(key, props);
    QVERIFY(w);
    w->resize(size);
    w->show();
    QCoreApplication::processEvents();
    QwtPlot *plot = w->driveLinesPlot();
    QVERIFY(plot);
    // Brings the scales up to date before the canvas maps are taken from the plot; maps from an
    // older layout would shift every pixel computed below.
    plot->replot();
    const TarvoCharactData &d = *w->charactData();
    const QRectF canvas = plot->canvas()->contentsRect();
    const QFont font = plot->canvas()->font();
    const QwtScaleMap x = plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap y = plot->canvasMap(QwtPlot::yLeft);
    // Pixel row of the fitted line of temperature T at pixel column px.
    auto lineAt = [&](double T, qreal px) { return y.transform(1000 * d.getDrivePow(x.invTransform(px), T)); };

    // One label as drawn: `endY` is the pixel row where its line ends at rpmMax, and it decides
    // the expected order.
    struct Label
    {
        double temperature;
        qreal endY;
        QRectF rect;
    };
    std::vector<Label> labels;
    QVector<QRectF> points; // the data crosses, pen included
    // The start values lie beyond any real z, so the first point and the first label replace them.
    double highestPointZ = -1e300;
    double lowestLabelZ = 1e300;
    for (QwtPlotMarker *m : itemsOf<QwtPlotMarker>(plot, QwtPlotItem::Rtti_PlotMarker)) {
        // Takes in every upright cross whatever its size, so the marker of the power needed also
        // counts as a point that no label may cover.
        if (m->symbol() && m->symbol()->style() == QwtSymbol::Cross) {
            highestPointZ = std::max(highestPointZ, m->z());
            // The pen adds half its width on each side: a 10 pixel cross drawn with a 1 pixel pen
            // reaches 5.5 pixels from its centre.
            const qreal half = (m->symbol()->size().width() + m->symbol()->pen().widthF()) / 2;
            points << QRectF(x.transform(m->xValue()) - half, y.transform(m->yValue()) - half, 2 * half, 2 * half);
        }
        const QString text = m->label().text();
        if (!text.startsWith(QLatin1String("T = ")))
            continue;
        lowestLabelZ = std::min(lowestLabelZ, m->z());
        // Reads the number after "T = ", so "T = -10" gives -10. It has to equal the record's
        // temperature exactly, because the check of the other lines uses == to leave out the
        // label's own line.
        const double T = text.mid(4).toDouble();
        labels.push_back({T, lineAt(T, x.transform(d.rpmMax)), drawnLabelRect(m, x, y, canvas, font)});
    }
    // A missing label would otherwise go unnoticed, since the loop below sees only those that were
    // found.
    QCOMPARE(int(labels.size()), d.numOfTemp);

    // Pixel rows grow downwards, so ascending `endY` means from top to bottom.
    std::sort(labels.begin(), labels.end(), [](const Label &a, const Label &b) { return a.endY < b.endY; });
    QStringList order;
    QStringList problems;
    for (size_t i = 0; i < labels.size(); ++i) {
        const Label &l = labels[i];
        const QString what = QStringLiteral("T = %1 at %2,%3 %4x%5")
                                 .arg(l.temperature)
                                 .arg(l.rect.x())
                                 .arg(l.rect.y())
                                 .arg(l.rect.width())
                                 .arg(l.rect.height());
        order << what;
        // An empty rectangle stands for a label that was not placed; it would pass the checks for
        // overlap and crossing without effort.
        QVERIFY2(!l.rect.isEmpty(), qPrintable("left out: " + what));
        QVERIFY2(canvas.adjusted(-0.5, -0.5, 0.5, 0.5).contains(l.rect), qPrintable("cut: " + what));
        // Its own line runs through its middle, every other line farther;
        // no data point under it.  All such faults of all labels are told.
        const QPointF c = l.rect.center();
        // Measured at the label's own middle column, not at the end of the line, because the label
        // may sit further left where the line has another height.
        const qreal own = std::abs(lineAt(l.temperature, c.x()) - c.y());
        if (own > 2)
            problems << QStringLiteral("its line %1 px from the middle of %2").arg(own).arg(what);
        for (int t = 0; t < d.numOfTemp; ++t) {
            const double other = d.tempValues[size_t(t)];
            if (other == l.temperature)
                continue;
            const qreal distance = std::abs(lineAt(other, c.x()) - c.y());
            // Equal distances are a fault too: a reader could not tell which of the two lines is
            // meant. This holds even when the label's own line is within the 2 pixels allowed
            // above.
            if (distance <= own)
                problems << QStringLiteral("the line of T = %1 %2 px from the middle of %3")
                                .arg(other)
                                .arg(distance)
                                .arg(what);
            // Where the lines fan out far enough, no other line runs
            // through a label.
            bool crossed = false;
            // With `clear` false the loop never starts and nothing is reported as crossed.
            // Otherwise every whole pixel column under the label is tested.
            for (qreal px = std::ceil(l.rect.left()); clear && px <= std::floor(l.rect.right()); px += 1) {
                const qreal row = lineAt(other, px);
                // The extra pixel above and below allows for the 2 pixel wide pen, half of which
                // lies on each side of the computed row.
                crossed = crossed || (row > l.rect.top() - 1 && row < l.rect.bottom() + 1);
            }
            if (crossed)
                problems << QStringLiteral("the line of T = %1 runs through %2").arg(other).arg(what);
        }
        for (const QRectF &p : points)
            if (l.rect.intersects(p))
                problems << QStringLiteral("the data point at %1,%2 under %3")
                                .arg(p.center().x())
                                .arg(p.center().y())
                                .arg(what);
        // The labels are sorted by line end, so each earlier one has to stand higher. Overlap and
        // wrong order end the test at once, while the faults gathered in `problems` are reported
        // together.
        for (size_t j = 0; j < i; ++j) {
            QVERIFY2(!l.rect.intersects(labels[j].rect), qPrintable("overlaps: " + what));
            QVERIFY2(labels[j].rect.center().y() < l.rect.center().y(),
                     qPrintable("out of order: " + order.join(QLatin1String(" / "))));
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1String("; "))));
    // Qwt draws items with a higher z later. Comparing the lowest label with the highest cross
    // covers every pair of them.
    QVERIFY2(lowestLabelZ > highestPointZ, "a label is drawn under the data points");
}

// The Q_OBJECT class is defined in this source file and not in a header, so the moc output has to
// be included after it; without that the meta-object code is missing at link time.
QTEST_MAIN(TestDriveLines)
#include "tst_drivelines.moc"
