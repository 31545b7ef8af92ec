// The compressor maps drawn in the characteristic window, offscreen: the
// items of every layer of the turbo map with their symbols, pens, colours
// and labels, the piston map's box and star, the working-point texts under
// the maps, and the map exports (with the save dialog and unattended),
// which leave the element's properties as they were.

#include "charact/compressormap.h"
#include "charact/tarvocharact2d.h"
#include "charact/tarvocharactdata.h"
#include "charactrecords.h"
#include "logcapture.h"
#include "services/tarvodialogs.h"
#include "services/units.h"
#include "wiringcheck.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <list>
#include <map>
#include <memory>

using namespace CharactRecords;

namespace {

// The static_cast relies on itemList() having filtered by the runtime type. Items come in
// ascending z order and, for equal z, in the order they were attached, which the tests use when
// they index into the result.
QList<QwtPlotCurve *> curvesOf(const QwtPlot *plot)
{
    QList<QwtPlotCurve *> out;
    for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve))
        out << static_cast<QwtPlotCurve *>(item);
    return out;
}

QList<QwtPlotMarker *> markersOf(const QwtPlot *plot)
{
    QList<QwtPlotMarker *> out;
    for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotMarker))
        out << static_cast<QwtPlotMarker *>(item);
    return out;
}

// The layer an item of the turbo map belongs to, told by its look.
QString layerOf(const QwtPlotItem *item)
{
    // Names ending in a question mark stand for a look that no layer should have. They turn up in
    // the counts and so make a comparison fail instead of dropping the item silently.
    if (item->rtti() == QwtPlotItem::Rtti_PlotCurve) {
        const auto *curve = static_cast<const QwtPlotCurve *>(item);
        // A curve that draws no line is used for the regions of constant efficiency, where only
        // the crosses at the samples are seen.
        if (curve->style() == QwtPlotCurve::NoCurve)
            return curve->symbol() && curve->symbol()->style() == QwtSymbol::Cross ? QStringLiteral("region")
                                                                                   : QStringLiteral("curve?");
        const QPen pen = curve->pen();
        if (pen.style() == Qt::DashLine && pen.color() == QColor(Qt::blue))
            return QStringLiteral("speedLine");
        // The red dotted line has to be tested before the general dotted case below, which accepts
        // any colour because data joins are dark cyan, magenta or black.
        if (pen.style() == Qt::DotLine && pen.color() == QColor(Qt::red))
            return QStringLiteral("surgeJoin");
        if (pen.style() == Qt::DotLine)
            return QStringLiteral("join");
        if (pen.style() == Qt::SolidLine && pen.color() == QColor(Qt::darkGreen))
            return QStringLiteral("effMax");
        return QStringLiteral("curve?");
    }
    if (item->rtti() == QwtPlotItem::Rtti_PlotMarker) {
        const auto *m = static_cast<const QwtPlotMarker *>(item);
        const QwtSymbol *s = m->symbol();
        // Markers without a symbol only carry text. The prefix eff= tells the efficiency labels
        // from the speed labels, which hold a bare number.
        if (!s || s->style() == QwtSymbol::NoSymbol)
            return m->label().text().startsWith(QLatin1String("eff=")) ? QStringLiteral("effLabel")
                                                                        : QStringLiteral("speedLabel");
        switch (s->style()) {
        case QwtSymbol::Cross:
            // Colour alone separates the two kinds of cross. This works as long as no data row is
            // drawn in red.
            return s->pen().color() == QColor(Qt::red) ? QStringLiteral("surgePoint") : QStringLiteral("point");
        case QwtSymbol::Star2:
            return QStringLiteral("star");
        case QwtSymbol::XCross:
            return QStringLiteral("workPoint");
        default:
            return QStringLiteral("marker?");
        }
    }
    if (item->rtti() == QwtPlotItem::Rtti_PlotGrid)
        return QStringLiteral("grid");
    return QStringLiteral("item?");
}

// "layer=count" for every layer present, in name order.
QString layerCounts(const QwtPlot *plot)
{
    // The sorted map makes the result independent of the drawing order, so the expected strings
    // list the layers alphabetically. A layer without items does not appear at all, not even as
    // =0.
    std::map<QString, int> counts;
    for (const QwtPlotItem *item : plot->itemList())
        ++counts[layerOf(item)];
    QStringList out;
    for (const auto &c : counts)
        out << c.first + QLatin1Char('=') + QString::number(c.second);
    return out.join(QLatin1Char(' '));
}

// Keeps the order of the plot's item list, so that entry n of a layer is the n-th item attached
// among those of equal z. The tests compute row and speed from that index.
QList<QwtPlotItem *> layer(const QwtPlot *plot, const QString &name)
{
    QList<QwtPlotItem *> out;
    for (QwtPlotItem *item : plot->itemList())
        if (layerOf(item) == name)
            out << item;
    return out;
}

// The cast is not checked. Pass only items from a layer that layerOf() finds among the markers,
// such as point, star or workPoint.
QwtPlotMarker *asMarker(QwtPlotItem *item)
{
    return static_cast<QwtPlotMarker *>(item);
}

// The counterpart for curves: speedLine, join, surgeJoin, effMax and region.
QwtPlotCurve *asCurve(QwtPlotItem *item)
{
    return static_cast<QwtPlotCurve *>(item);
}

// Names make a failed comparison readable. A colour outside the list comes back as its hex code,
// which matches no expected name and still shows what was drawn.
QString colorName(const QColor &c)
{
    static const std::pair<Qt::GlobalColor, const char *> names[] = {
        {Qt::black, "black"},   {Qt::red, "red"},         {Qt::green, "green"},
        {Qt::blue, "blue"},     {Qt::magenta, "magenta"}, {Qt::darkCyan, "darkCyan"},
        {Qt::darkGreen, "darkGreen"}, {Qt::white, "white"},
    };
    for (const auto &n : names)
        if (QColor(n.first) == c)
            return QString::fromLatin1(n.second);
    return c.name();
}

QString labelText(const QwtPlotMarker *m)
{
    return m->label().text();
}

} // namespace

// The tests open a window on a fixture record, switch layers through its slots and then read the
// items back from the plot, so nothing depends on rendered pixels except the image sizes of the
// exports. Several tests edit the record behind the window directly. Such an edit shows only after
// a redraw, which is why a set_ slot follows it even when the flag already has that value.
// Expected positions mostly come from CompressorMap or the record itself, so these tests check the
// drawing and not the computation.
class TestCharactMaps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void turboLayers_data();
    void turboLayers();
    void turboFrame();
    void speedLinesAndStars();
    void starWithoutSampleRightOfSurge();
    void dataPointsAndRows_data();
    void dataPointsAndRows();
    void zeroEntriesAtTheOrigin();
    void effLabelsOnlyForCompleteLastEntries();
    void singleSpeed();
    void surgeLine();
    void regionsOfConstantEfficiency();
    void workingPointMarker_data();
    void workingPointMarker();
    void turboWorkPointLabel();
    void pistonMap_data();
    void pistonMap();
    void exportWithTheSaveDialog();
    void unattendedExport();
    void unattendedExportUnwritable();
    void elementUnchangedByDrawingAndExports();

private:
    // A window over an element kept by the test, its record read from the
    // fixture file.
    std::unique_ptr<TarvoCharact2D> open(const QString &file, const QStringList &props);
    std::unique_ptr<TarvoCharact2D> openKey(const QString &key, const QStringList &extra = QStringList());

    std::unique_ptr<WiringCheck> m_check;
    std::list<element> m_elements;
};

// Runs once, before the first window is opened; the unit tables it fills are then there for every
// test.
void TestCharactMaps::initTestCase()
{
    initUnitTables();
}

void TestCharactMaps::init()
{
    m_check = std::make_unique<WiringCheck>();
}

// By now the test's window is destroyed. Widgets still queued for deletion are removed while the
// elements exist, and only then is the list cleared.
void TestCharactMaps::cleanup()
{
    QVERIFY_WIRED(*m_check);
    m_check.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_elements.clear();
}

// The element goes into the list first, because both the record and the window are made from the
// stored copy. The test can later look at m_elements.back() to see what the window did to it.
std::unique_ptr<TarvoCharact2D> TestCharactMaps::open(const QString &file, const QStringList &props)
{
    m_elements.push_back(elementOf(props));
    auto d = recordOf(file, m_elements.back());
    return std::make_unique<TarvoCharact2D>(m_elements.back(), d->dataFile, QStringLiteral("txtTARVO"),
                                            std::move(d));
}

// The extra properties are put behind those of the recipe, which lets a test add a working point
// to a known map without repeating its file and keys.
std::unique_ptr<TarvoCharact2D> TestCharactMaps::openKey(const QString &key, const QStringList &extra)
{
    const RecordRecipe recipe = recordRecipe(key);
    return open(recipe.file, recipe.props + extra);
}

void TestCharactMaps::turboLayers_data()
{
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("counts");

    // T1: 3 speeds, 5 rows, every cell complete; working point (3, 40).
    const QString all = "effLabel=5 effMax=1 grid=1 join=10 point=15 speedLabel=3 speedLine=3 star=3 "
                        "surgeJoin=2 surgePoint=3 workPoint=1";
    // The counts follow from the table size: 5 rows x 3 speeds = 15 points, 5 x 2 gaps between
    // speeds = 10 joins, one efficiency label per row, and 3 - 1 = 2 joins along the surge line.
    QTest::newRow("default layers") << "" << "" << all;
    // One flag covers three layers: points, joins and efficiency labels go together.
    QTest::newRow("Orig. Data off") << "OrigData" << ""
                                    << "effMax=1 grid=1 speedLabel=3 speedLine=3 star=3 surgeJoin=2 surgePoint=3 "
                                       "workPoint=1";
    // The stars stay although the lines they sit on are gone, and the next row shows the reverse.
    // Both layers are switched independently.
    QTest::newRow("Interpol. Lines off") << "InterpolLines" << ""
                                         << "effLabel=5 effMax=1 grid=1 join=10 point=15 speedLabel=3 star=3 "
                                            "surgeJoin=2 surgePoint=3 workPoint=1";
    QTest::newRow("Max. Eff. in Range off") << "EffMaxInRange" << ""
                                            << "effLabel=5 effMax=1 grid=1 join=10 point=15 speedLabel=3 "
                                               "speedLine=3 surgeJoin=2 surgePoint=3 workPoint=1";
    QTest::newRow("both sampled layers off") << "InterpolLines,EffMaxInRange" << ""
                                             << "effLabel=5 effMax=1 grid=1 join=10 point=15 speedLabel=3 "
                                                "surgeJoin=2 surgePoint=3 workPoint=1";
    // The speed labels belong to the surge line and vanish with its points and joins.
    QTest::newRow("Surge Line off") << "RevLine" << ""
                                    << "effLabel=5 effMax=1 grid=1 join=10 point=15 speedLine=3 star=3 workPoint=1";
    QTest::newRow("Max. Eff. Overall off") << "EffMax" << ""
                                           << "effLabel=5 grid=1 join=10 point=15 speedLabel=3 speedLine=3 star=3 "
                                              "surgeJoin=2 surgePoint=3 workPoint=1";
    QTest::newRow("Working Point off") << "WorkPoint" << ""
                                       << "effLabel=5 effMax=1 grid=1 join=10 point=15 speedLabel=3 speedLine=3 "
                                          "star=3 surgeJoin=2 surgePoint=3";
    // The grid has no switch among these flags and is what remains of the map.
    QTest::newRow("everything off") << "OrigData,InterpolLines,EffMaxInRange,RevLine,EffMax,WorkPoint" << ""
                                    << "grid=1";
}

void TestCharactMaps::turboLayers()
{
    QFETCH(QString, off);
    QFETCH(QString, on);
    QFETCH(QString, counts);
    auto w = openKey(QStringLiteral("T1"), {"had=40", "qvol=3"});
    // Maps the short flag names of the table to slot names, so that the slots are called the way a
    // signal or a script would reach them.
    const QMap<QString, const char *> slotOf = {
        {"OrigData", "set_OrigData"},       {"InterpolLines", "set_InterpolLines"},
        {"EffMaxInRange", "set_EffMaxInRange"}, {"RevLine", "set_RevLine"},
        {"EffMax", "set_EffMax"},           {"WorkPoint", "set_WorkPoint"},
        {"RegConstEff", "set_RegConstEff"},
    };
    // SkipEmptyParts turns an empty column into no calls at all. Without it the split would yield
    // one empty flag, which has no slot in the map.
    for (const QString &flag : off.split(QLatin1Char(','), Qt::SkipEmptyParts))
        QVERIFY(QMetaObject::invokeMethod(w.get(), slotOf.value(flag), Q_ARG(bool, false)));
    for (const QString &flag : on.split(QLatin1Char(','), Qt::SkipEmptyParts))
        QVERIFY(QMetaObject::invokeMethod(w.get(), slotOf.value(flag), Q_ARG(bool, true)));
    QCOMPARE(layerCounts(w->mapPlot()), counts);
    // No item of the map enters its legend.
    for (const QwtPlotItem *item : w->mapPlot()->itemList())
        if (item->rtti() == QwtPlotItem::Rtti_PlotCurve)
            QVERIFY(!item->testItemAttribute(QwtPlotItem::Legend));
}

void TestCharactMaps::turboFrame()
{
    auto w = openKey(QStringLiteral("T1"));
    QwtPlot *plot = w->mapPlot();
    QCOMPARE(plot->title().text(), QStringLiteral("Lines for Fixed Rpm Values"));
    QCOMPARE(plot->footer().text(), QStringLiteral("Characteristics T1 of Compressor C1"));
    QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("qVol [m^3/s]"));
    QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Head [kJ/kg]"));
    QVERIFY(qobject_cast<QwtLegend *>(plot->legend()));
    // The limits are computed by the same function as for the window. The test shows that the plot
    // takes them over unchanged, not that they are the right limits.
    const CompressorMap::Axes axes = CompressorMap::turboAxes(*w->charactData(), true, -1, -1);
    QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), axes.xMin);
    QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), axes.xMax);
    QCOMPARE(plot->axisScaleDiv(QwtPlot::yLeft).lowerBound(), axes.yMin);
    QCOMPARE(plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), axes.yMax);
    QCOMPARE(plot->canvasBackground(), QBrush(QColor(255, 255, 255), Qt::SolidPattern));
    // A redraw builds the same content anew.
    const QString before = layerCounts(plot);
    // The surge line is already on, so the call changes no flag and only triggers the redraw. If
    // old items were left attached, every count would double.
    w->set_RevLine(true);
    QCOMPARE(layerCounts(plot), before);
}

void TestCharactMaps::speedLinesAndStars()
{
    auto w = openKey(QStringLiteral("T1"));
    const TarvoCharactData &d = *w->charactData();
    const QList<QwtPlotItem *> lines = layer(w->mapPlot(), "speedLine");
    const QList<QwtPlotItem *> stars = layer(w->mapPlot(), "star");
    QCOMPARE(lines.size(), 3);
    QCOMPARE(stars.size(), 3);
    for (int j = 0; j < 3; ++j) {
        // Line j and star j belong to speed j, because the speeds are attached in ascending index
        // order.
        const CompressorMap::SpeedLine expected = CompressorMap::speedLine(d, j);
        QwtPlotCurve *c = asCurve(lines[j]);
        QCOMPARE(c->pen(), QPen(QColor(Qt::blue), 2, Qt::DashLine));
        // 1001 samples have the indices 0 to 1000, so the next line compares the end point of the
        // curve with the last computed one.
        QCOMPARE(int(c->dataSize()), 1001);
        QCOMPARE(c->sample(1000), expected.points.back());
        QwtPlotMarker *star = asMarker(stars[j]);
        // The star stands at the flow of best efficiency, with the head evaluated at that flow and
        // the line's own speed, so it lies on the speed line.
        QCOMPARE(star->value(), QPointF(expected.qBest, d.getHad(d.revs[size_t(j)], expected.qBest)));
        QCOMPARE(star->symbol()->size(), QSize(10, 10));
        QCOMPARE(colorName(star->symbol()->pen().color()), QStringLiteral("green"));
        QCOMPARE(colorName(star->symbol()->brush().color()), QStringLiteral("green"));
        // The label is rounded to three significant digits: an efficiency of 0.8612 would read
        // 0.861.
        QCOMPARE(labelText(star), QString::number(expected.etaBest, 'g', 3));
        QCOMPARE(colorName(star->label().color()), QStringLiteral("darkGreen"));
        QCOMPARE(star->label().backgroundBrush().color(), QColor(Qt::white));
        QCOMPARE(star->labelAlignment(), Qt::AlignBottom);
        QCOMPARE(star->spacing(), 10);
    }
    const QList<QwtPlotItem *> best = layer(w->mapPlot(), "effMax");
    QCOMPARE(best.size(), 1);
    QCOMPARE(asCurve(best[0])->pen(), QPen(QColor(Qt::darkGreen), 3, Qt::SolidLine));
    // 51 points, so index 50 in the next check is the last one.
    QCOMPARE(int(asCurve(best[0])->dataSize()), 51);
    QCOMPARE(asCurve(best[0])->sample(50), CompressorMap::bestEfficiencyCurve(d).back());
}

// A speed whose samples all lie left of its surge flow keeps its star at
// -1e10, outside the axes.
void TestCharactMaps::starWithoutSampleRightOfSurge()
{
    auto w = openKey(QStringLiteral("T1"));
    // Moving the surge flow of the third speed up to flowMax leaves no sample to the right of it.
    // Only index 2 is touched; the other two stars stay valid.
    w->charactData()->surgeFlows[2] = w->charactData()->flowMax;
    w->set_EffMaxInRange(true);
    const QList<QwtPlotItem *> stars = layer(w->mapPlot(), "star");
    QCOMPARE(stars.size(), 3);
    QCOMPARE(asMarker(stars[2])->xValue(), -1e10);
    // The label shows etaBest, which keeps the same start value as the flow when no sample
    // qualifies.
    QCOMPARE(labelText(asMarker(stars[2])), QStringLiteral("-1e+10"));
    // The marker is still attached and counted. It is invisible only because its x lies left of
    // the axis.
    QVERIFY(asMarker(stars[2])->xValue() < w->mapPlot()->axisScaleDiv(QwtPlot::xBottom).lowerBound());
}

void TestCharactMaps::dataPointsAndRows_data()
{
    QTest::addColumn<bool>("regions");
    QTest::newRow("row colours") << false;
    QTest::newRow("black with regions of constant efficiency") << true;
}

// Rows alternate dark cyan and magenta; with regions of constant efficiency
// the points and joins turn black, their labels keep the row colour.
void TestCharactMaps::dataPointsAndRows()
{
    QFETCH(bool, regions);
    auto w = openKey(QStringLiteral("T1"));
    w->set_RegConstEff(regions);
    const TarvoCharactData &d = *w->charactData();
    const QList<QwtPlotItem *> points = layer(w->mapPlot(), "point");
    const QList<QwtPlotItem *> joins = layer(w->mapPlot(), "join");
    const QList<QwtPlotItem *> labels = layer(w->mapPlot(), "effLabel");
    QCOMPARE(points.size(), 15);
    QCOMPARE(joins.size(), 10);
    QCOMPARE(labels.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // Row parity decides: rows 0, 2 and 4 are dark cyan, rows 1 and 3 magenta.
        const QString rowColour = i % 2 == 0 ? "darkCyan" : "magenta";
        const QString drawn = regions ? "black" : rowColour;
        for (int j = 0; j < 3; ++j) {
            // Points are attached row by row with the speeds inside, so row 1 at speed 2 is entry
            // 3*1+2 = 5.
            QwtPlotMarker *p = asMarker(points[3 * i + j]);
            QCOMPARE(p->value(), QPointF(d.flows[size_t(i)][size_t(j)], d.heads[size_t(i)][size_t(j)]));
            QCOMPARE(p->symbol()->size(), QSize(10, 10));
            QCOMPARE(p->symbol()->pen().widthF(), 3.0);
            QCOMPARE(colorName(p->symbol()->pen().color()), drawn);
            QCOMPARE(colorName(p->symbol()->brush().color()), drawn);
        }
        for (int j = 0; j < 2; ++j) {
            // Three speeds leave two joins per row, so the second join of the last row is entry
            // 2*4+1 = 9. Join j ends at the point of speed j+1, which the sample check below
            // relies on.
            QwtPlotCurve *c = asCurve(joins[2 * i + j]);
            QCOMPARE(colorName(c->pen().color()), drawn);
            QCOMPARE(c->pen().widthF(), 2.0);
            QCOMPARE(int(c->dataSize()), 2);
            QCOMPARE(c->sample(1), QPointF(d.flows[size_t(i)][size_t(j) + 1], d.heads[size_t(i)][size_t(j) + 1]));
        }
        QwtPlotMarker *l = asMarker(labels[i]);
        QCOMPARE(labelText(l), QStringLiteral("eff=\n") + QString::number(d.effs[size_t(i)]));
        // The label is placed at the last speed of its row, index 2 here.
        QCOMPARE(l->value(), QPointF(d.flows[size_t(i)][2], d.heads[size_t(i)][2]));
        QCOMPARE(colorName(l->label().color()), rowColour);
        QCOMPARE(l->label().backgroundBrush().color(), QColor(Qt::white));
        QCOMPARE(l->labelAlignment(), Qt::AlignTop);
        QCOMPARE(l->spacing(), 10);
    }
}

// A table entry marked 0 stands at the origin, without joins to it, and
// both axes start at 0.
void TestCharactMaps::zeroEntriesAtTheOrigin()
{
    auto w = open(QStringLiteral("fits.txt"), {"name=C1", "type=c", "cchar=T1Z"});
    const QList<QwtPlotItem *> points = layer(w->mapPlot(), "point");
    QCOMPARE(points.size(), 15);
    // Entry 12 is row 4 at speed 0, as 12 = 3*4+0.
    QCOMPARE(asMarker(points[12])->value(), QPointF(0, 0));
    // The marked entry is the first of its row and touches a single join, so 9 of the 10 remain.
    // An entry in the middle of a row would cost two.
    QCOMPARE(layer(w->mapPlot(), "join").size(), 9);
    QCOMPARE(w->mapPlot()->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 0.0);
    QCOMPARE(w->mapPlot()->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 0.0);
}

// Head and flow are zeroed in different rows, because either one alone marks the entry as missing
// and must suppress the label.
void TestCharactMaps::effLabelsOnlyForCompleteLastEntries()
{
    auto w = openKey(QStringLiteral("T1"));
    w->charactData()->heads[1][2] = 0;  // head 0 at the last speed
    w->charactData()->flows[3][2] = 0;  // flow 0 at the last speed
    // Redraws with the edited record; the layer itself was already on.
    w->set_OrigData(true);
    QStringList texts;
    // Cuts off eff= and the line break, five characters, and leaves the number.
    for (QwtPlotItem *item : layer(w->mapPlot(), "effLabel"))
        texts << labelText(asMarker(item)).mid(5);
    // Rows 1 and 3 lost their last entry, so the labels of rows 0, 2 and 4 remain, in this order.
    QCOMPARE(texts, QStringList({"0.78", "0.86", "0.74"}));
    // Each zeroed entry is the end of one join, which leaves 10 - 2 = 8.
    QCOMPARE(layer(w->mapPlot(), "join").size(), 8);
}

// One speed: no cells, so no joins and no regions; one surge point.
void TestCharactMaps::singleSpeed()
{
    auto w = openKey(QStringLiteral("T1"));
    // The tables still hold three speeds. The drawing has to go by numOfRev and must not take the
    // sizes from the vectors.
    w->charactData()->numOfRev = 1;
    w->set_RegConstEff(true);
    // Each of the 5 rows has one point, and that point is now also the last of its row, so all 5
    // efficiency labels are kept.
    QCOMPARE(layerCounts(w->mapPlot()),
             QStringLiteral("effLabel=5 effMax=1 grid=1 point=5 speedLabel=1 speedLine=1 star=1 surgePoint=1"));
}

void TestCharactMaps::surgeLine()
{
    auto w = openKey(QStringLiteral("T1"));
    const TarvoCharactData &d = *w->charactData();
    const QList<QwtPlotItem *> points = layer(w->mapPlot(), "surgePoint");
    const QList<QwtPlotItem *> labels = layer(w->mapPlot(), "speedLabel");
    const QList<QwtPlotItem *> joins = layer(w->mapPlot(), "surgeJoin");
    QCOMPARE(points.size(), 3);
    QCOMPARE(joins.size(), 2);
    QStringList speeds;
    for (int j = 0; j < 3; ++j) {
        QwtPlotMarker *p = asMarker(points[j]);
        QCOMPARE(p->value(), QPointF(d.surgeFlows[size_t(j)], d.surgeHeads[size_t(j)]));
        QCOMPARE(p->symbol()->pen(), QPen(QColor(Qt::red), 3));
        QCOMPARE(p->symbol()->size(), QSize(10, 10));
        QwtPlotMarker *l = asMarker(labels[j]);
        // Point and label are separate markers at the same position; the alignment lifts the text
        // above the cross.
        QCOMPARE(l->value(), p->value());
        QCOMPARE(l->labelAlignment(), Qt::AlignTop);
        QCOMPARE(l->label().backgroundBrush().color(), QColor(Qt::white));
        speeds << labelText(l);
    }
    QCOMPARE(speeds, QStringList({"6000", "7500", "9000"}));
    QCOMPARE(asCurve(joins[1])->pen(), QPen(QColor(Qt::red), 2, Qt::DotLine));
    // The second join ends at the third surge point, so the line reaches the highest speed.
    QCOMPARE(asCurve(joins[1])->sample(1), QPointF(d.surgeFlows[2], d.surgeHeads[2]));
}

// Each row's hits are one item of 3 x 3 crosses in the row's colour,
// without a line, drawn among the markers.
void TestCharactMaps::regionsOfConstantEfficiency()
{
    auto w = openKey(QStringLiteral("T1"));
    // This layer is off by default, unlike the others of the map.
    QVERIFY(layer(w->mapPlot(), "region").isEmpty());
    w->set_RegConstEff(true);
    const TarvoCharactData &d = *w->charactData();
    QStringList expected;
    // Collects the hits of all cells of a row, a cell lying between the speeds j and j+1, into one
    // list. That mirrors the drawing, where a row is a single item, and a row without hits gets no
    // item.
    for (int i = 0; i < d.numOfEff; ++i) {
        QVector<QPointF> hits;
        for (int j = 0; j + 1 < d.numOfRev; ++j)
            hits += CompressorMap::constEfficiencyPoints(d, i, j);
        if (!hits.isEmpty())
            expected << QStringLiteral("%1 %2 %3").arg(hits.size()).arg(hits.back().x()).arg(i % 2 == 0 ? "darkCyan" : "magenta");
    }
    QStringList drawn;
    for (QwtPlotItem *item : layer(w->mapPlot(), "region")) {
        QwtPlotCurve *c = asCurve(item);
        const QwtSymbol *s = c->symbol();
        QCOMPARE(s->size(), QSize(3, 3));
        QCOMPARE(colorName(s->brush().color()), colorName(s->pen().color()));
        QVERIFY(!c->testItemAttribute(QwtPlotItem::Legend));
        // A curve normally has a lower z than a marker. The regions are given the z of markers, so
        // that their crosses are not covered by the points drawn on the same map.
        QCOMPARE(c->z(), QwtPlotMarker().z());
        drawn << QStringLiteral("%1 %2 %3").arg(c->dataSize()).arg(c->sample(int(c->dataSize()) - 1).x()).arg(colorName(s->pen().color()));
    }
    // Keeps the comparison below from passing with two empty or nearly empty lists.
    QVERIFY(expected.size() >= 3);
    QCOMPARE(drawn, expected);
}

void TestCharactMaps::workingPointMarker_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<bool>("labels");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("label");

    QTest::newRow("inside") << QStringList{"had=40", "qvol=3"} << false << true << "";
    QTest::newRow("with its label") << QStringList{"had=40", "qvol=3"} << true << true << "(qVol,Head)=\n(3,40)";
    // Zero is a valid working point. Only a missing property, as in the next row, or a negative
    // value hides the marker.
    QTest::newRow("at the origin") << QStringList{"had=0", "qvol=0"} << false << true << "";
    QTest::newRow("no head") << QStringList{"qvol=3"} << true << false << "";
    QTest::newRow("negative flow") << QStringList{"had=40", "qvol=-1"} << false << false << "";
}

void TestCharactMaps::workingPointMarker()
{
    QFETCH(QStringList, props);
    QFETCH(bool, labels);
    QFETCH(bool, shown);
    QFETCH(QString, label);
    auto w = openKey(QStringLiteral("T1"), props);
    if (labels) {
        QToolButton *button = nullptr;
        // The button is looked up by its text on the first tab, and clicking it takes the way a
        // user would: it switches the labels on and redraws the map.
        for (QToolButton *b : w->widget(0)->findChildren<QToolButton *>())
            if (b->text() == QLatin1String("Labels"))
                button = b;
        QVERIFY(button);
        button->click();
    }
    const QList<QwtPlotItem *> points = layer(w->mapPlot(), "workPoint");
    QCOMPARE(points.size(), shown ? 1 : 0);
    // With no marker expected there is nothing more to compare, and points[0] would not exist.
    if (!shown)
        return;
    QwtPlotMarker *m = asMarker(points[0]);
    QCOMPARE(m->value(), QPointF(w->workPointQvol(), w->workPointHad()));
    QCOMPARE(m->symbol()->size(), QSize(12, 12));
    QCOMPARE(m->symbol()->pen(), QPen(QColor(Qt::blue), 3));
    QCOMPARE(colorName(m->symbol()->brush().color()), QStringLiteral("blue"));
    QCOMPARE(m->title().text(), QStringLiteral("Working point"));
    QCOMPARE(m->legendIconSize(), QSize(11, 11));
    QCOMPARE(labelText(m), label);
    // An empty label has no defined colour or alignment worth checking.
    if (!label.isEmpty()) {
        QCOMPARE(colorName(m->label().color()), QStringLiteral("blue"));
        QCOMPARE(m->labelAlignment(), Qt::AlignBottom);
        QCOMPARE(m->spacing(), 2);
    }
}

void TestCharactMaps::turboWorkPointLabel()
{
    // Only properties that the element has are listed, and the text ends with a blank after the
    // last one. The driven window below has no had, so that part is left out altogether.
    auto w = open(QStringLiteral("fits.txt"), {"name=C1", "type=c", "cchar=T1Z", "qvol=3.5", "had=40", "eta=0.8"});
    QCOMPARE(w->mapWorkPointLabel()->text(),
             QStringLiteral("Working point information: qvol: 3.5 m^3/s, had: 40 kJ/kg, eta: 0.8 "));
    // With the drive: its power at the working point, or "not known".
    auto driven = openKey(QStringLiteral("T1"), {"qvol=3.5"});
    QCOMPARE(driven->mapWorkPointLabel()->text(),
             QStringLiteral("Working point information: qvol: 3.5 m^3/s, powdrive(Tamb): not known [MW]"));
}

void TestCharactMaps::pistonMap_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<bool>("workPoint");
    QTest::addColumn<QString>("star");
    QTest::addColumn<QString>("text");

    // K1: 300..1000 1/min, 0.12 m^3 per revolution, torque 40 kNm.
    QTest::newRow("working point") << QStringList{"qvol=1.5", "Mt=12.25"} << true << "1.5 12.25 QVol=1.5\nMt=12.25"
                                   << "Working point: QVol: 1.5 [m^3/s], Mt: 12.25 [kNm]";
    // The flow axis starts at 0.4, so -0.5 lies outside it. The star is attached nevertheless,
    // whereas the turbo map drops a negative working point.
    QTest::newRow("negative values still drawn") << QStringList{"qvol=-0.5", "Mt=-3"} << true
                                                 << "-0.5 -3 QVol=-0.5\nMt=-3"
                                                 << "Working point: QVol: -0.5 [m^3/s], Mt: -3 [kNm]";
    // Missing properties are read as 0 here and still give a star, again unlike the turbo map.
    QTest::newRow("absent: at 0") << QStringList() << true << "0 0 QVol=0\nMt=0"
                                  << "Working point: QVol: 0 [m^3/s], Mt: 0 [kNm]";
    // The flag controls only the star; the text under the map does not depend on it.
    QTest::newRow("Working Point off: text still written") << QStringList{"qvol=1.5", "Mt=12.25"} << false << ""
                                                           << "Working point: QVol: 1.5 [m^3/s], Mt: 12.25 [kNm]";
}

void TestCharactMaps::pistonMap()
{
    QFETCH(QStringList, props);
    QFETCH(bool, workPoint);
    QFETCH(QString, star);
    QFETCH(QString, text);
    auto w = openKey(QStringLiteral("K1"), props);
    if (!workPoint)
        w->set_WorkPoint(false);
    QwtPlot *plot = w->mapPlot();
    QCOMPARE(plot->title().text(), QStringLiteral("Characteristics K1 of Compressor C2"));
    QVERIFY(plot->footer().isEmpty());
    QVERIFY(!plot->legend());
    QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("qVol [m^3/s]"));
    QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Mt [kNm]"));
    // Volume per revolution times revolutions per second: 0.12*300/60 = 0.6 and 0.12*1000/60 = 2.
    // With a margin of a tenth of the maximum the axis runs from 0.4 to 2.2, and the torque axis
    // likewise from -4 to 44.
    const double qMin = 0.12 * 300 / 60, qMax = 0.12 * 1000 / 60;
    QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), qMin - 0.1 * qMax);
    QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), 1.1 * qMax);
    QCOMPARE(plot->axisScaleDiv(QwtPlot::yLeft).lowerBound(), -4.0);
    QCOMPARE(plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 1.1 * 40);

    // The box: top, bottom, left, right.
    QStringList sides;
    // Each side is its own curve of two points. Collecting them as text checks coordinates, order
    // and number in a single comparison.
    for (QwtPlotCurve *c : curvesOf(plot)) {
        QCOMPARE(c->pen(), QPen(QColor(Qt::black), 2, Qt::DashLine));
        QCOMPARE(int(c->dataSize()), 2);
        sides << QStringLiteral("(%1,%2)-(%3,%4)")
                     .arg(c->sample(0).x())
                     .arg(c->sample(0).y())
                     .arg(c->sample(1).x())
                     .arg(c->sample(1).y());
    }
    QCOMPARE(sides, QStringList({"(0.6,40)-(2,40)", "(0.6,0)-(2,0)", "(0.6,0)-(0.6,40)", "(2,0)-(2,40)"}));

    const QList<QwtPlotMarker *> markers = markersOf(plot);
    // An empty star column means that no marker at all may be on the plot.
    QCOMPARE(markers.size(), star.isEmpty() ? 0 : 1);
    if (!star.isEmpty()) {
        QwtPlotMarker *m = markers.front();
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(m->xValue()).arg(m->yValue()).arg(labelText(m)), star);
        QCOMPARE(m->symbol()->style(), QwtSymbol::Star2);
        QCOMPARE(m->symbol()->size(), QSize(10, 10));
        QCOMPARE(colorName(m->symbol()->pen().color()), QStringLiteral("blue"));
        QCOMPARE(colorName(m->label().color()), QStringLiteral("blue"));
        QCOMPARE(m->labelAlignment(), Qt::AlignBottom);
    }
    QCOMPARE(w->mapWorkPointLabel()->text(), text);
}

void TestCharactMaps::exportWithTheSaveDialog()
{
    QTemporaryDir dir;
    auto w = open(QStringLiteral("fits.txt"), {"name=a|b", "type=c", "cchar=T1", "mode=x"});
    // Only shown as a suggestion in the dialog, so the directory need not exist. The answer points
    // to the temporary directory instead.
    w->charactData()->outDir = QStringLiteral("/work/out");
    w->show(); // the dialog's export grabs the plot as shown
    // The exported image takes its size from the plot on screen, which is settled only once the
    // window has been laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QStringList asked;
    const QString file = dir.filePath(QStringLiteral("map.png"));
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        asked << r.dir;
        TarvoDialogs::Answer a;
        a.accepted = true;
        a.fileName = file;
        return a;
    });
    w->printPlot_Rpm();
    // The proposal joins the cleaned name, the mode and Rpm, without an extension.
    QCOMPARE(asked, QStringList{"/work/out/a__b_x_Rpm"});
    QImage image(file);
    // QImage gives a null image when the file is missing or not readable, so this line also proves
    // that something was written.
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), w->mapPlot()->size());
}

// The unattended export writes the map alone at the given size and puts it
// back into its tab, where it keeps being drawn.
void TestCharactMaps::unattendedExport()
{
    QTemporaryDir dir;
    auto w = open(QStringLiteral("piston.txt"), {"name=c_K1", "type=c", "cchar=K1", "mode=x", "qvol=1"});
    w->resize(900, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QwtPlot *plot = w->mapPlot();
    // A QPointer turns null when its object is deleted. It shows below whether the canvas survived
    // while the plot was taken out of its tab.
    QPointer<QWidget> canvas(plot->canvas());
    QWidget *page = plot->parentWidget();
    auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
    QVERIFY(layout);
    // The plot's place is noted as a fact before the export, since index 0 is what the export has
    // to restore.
    QCOMPARE(layout->indexOf(plot), 0);

    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(w.get(), "printPlot_Rpm_auto", Q_ARG(int, 640), Q_ARG(int, 480),
                                      Q_ARG(QString, dir.path())));
    // The file name uses K1 and the mode, not the element name c_K1.
    const QImage image(dir.filePath(QStringLiteral("K1_x_Rpm.png")));
    // The size is the one asked for, independent of the 900 x 700 window.
    QCOMPARE(image.size(), QSize(640, 480));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"K1_x_Rpm.png"});
    QCOMPARE(log.consoleTexts(), QStringList());

    QVERIFY(canvas);
    QCOMPARE(plot->parentWidget(), page);
    QCOMPARE(layout->indexOf(plot), 0);
    // Putting the plot back only posts layout requests. They have to be processed before
    // visibility and size mean anything.
    QCoreApplication::processEvents();
    QVERIFY(plot->isVisible());
    // Waits until the layout has given the plot a width inside the 900 pixel window.
    QTRY_VERIFY(plot->width() > 100 && plot->width() < 900);
    // A redraw after the export must reach the same plot: exactly one marker, the star.
    w->set_WorkPoint(true);
    QCOMPARE(markersOf(plot).size(), 1);
}

void TestCharactMaps::unattendedExportUnwritable()
{
    QTemporaryDir dir;
    auto w = open(QStringLiteral("piston.txt"), {"name=c_K1", "type=c", "cchar=K1", "mode=x"});
    // Several missing levels below a directory that exists, so that opening the file fails for any
    // user.
    const QString missing = dir.filePath(QStringLiteral("no/such/dir"));
    LogCapture log;
    w->printPlot_Rpm_auto(64, 48, missing);
    // The unattended export reports on the console, with the plain path and no quotation marks.
    QCOMPARE(log.consoleTexts(),
             QStringList{QStringLiteral("Could not write ") + missing + "/K1_x_Rpm.png: No such file or directory"});
    // A failed write must not leave the map without its tab, so the plot has to be back at index 0
    // here as well.
    QVERIFY(w->mapPlot()->parentWidget());
    QCOMPARE(w->mapPlot()->parentWidget()->layout()->indexOf(w->mapPlot()), 0);
}

// Drawing every layer and exporting read the element with lookups only: no
// key such as "mode" is added.
void TestCharactMaps::elementUnchangedByDrawingAndExports()
{
    QTemporaryDir dir;
    // One turbo map and one piston map, as the two are drawn and labelled differently.
    for (const char *key : {"T1", "K1"}) {
        auto w = openKey(QString::fromLatin1(key), {"qvol=3", "had=40"});
        // A copy taken after the window is open, so that only changes made by the drawing and the
        // exports count.
        const element before = m_elements.back();
        // Cancels the dialog. The file name is still built for the proposal, and that is where the
        // mode is looked up.
        TarvoDialogs::ChooserGuard guard([](const TarvoDialogs::Request &) { return TarvoDialogs::Answer(); });
        for (const char *slot : {"set_OrigData", "set_RevLine", "set_EffMax", "set_InterpolLines", "set_EffMaxInRange",
                                 "set_RegConstEff", "set_WorkPoint"}) {
            QVERIFY(QMetaObject::invokeMethod(w.get(), slot, Q_ARG(bool, true)));
        }
        w->updateWorkingPoint();
        w->printPlot_Rpm();
        w->printPlot_Rpm_auto(64, 48, dir.path());
        QCOMPARE(m_elements.back(), before);
        // Checked by pointer, since reading the key with operator[] could itself insert it into a
        // map-like element.
        QVERIFY(!findPtr(m_elements.back(), QStringLiteral("mode")));
    }
}

// The plots are widgets and need the QApplication this macro creates. The moc output is included
// afterwards, as the test class lives in this source file.
QTEST_MAIN(TestCharactMaps)
#include "tst_charactmaps.moc"
