// The update engine's view: symbols shown by the on-screen length of the
// edges, drives with their compressors, unconnected nodes, the outlines of
// the selection, centring and following a point, wheel and keys on the
// canvas, and the two full redraws.

#include "logcapture.h"
#include "viewfixture.h"

#include "model/keys.h"
#include "plot/netmarker.h"
#include "plot/netpicker.h"
#include "plot/netsvgmarker.h"
#include "plot/selection.h"
#include "plot/selectionoutlines.h"
#include "plot/subnetupdate.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoomer.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPolygonF>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

QWidget *canvasOf(ViewFixture &f)
{
    return f.control->netPlot()->plot->canvas();
}

QRectF zoomRect(ViewFixture &f)
{
    return f.control->netPlot()->zoomer->zoomRect();
}

// Axes from (x0, y0) such that one plot unit is sx pixels wide and sy
// pixels high on the canvas.
void setScale(ViewFixture &f, double x0, double y0, double sx, double sy)
{
    QwtPlot *plot = f.control->netPlot()->plot;
    const QWidget *canvas = plot->canvas();
    plot->setAxisScale(QwtPlot::xBottom, x0, x0 + canvas->width() / sx);
    plot->setAxisScale(QwtPlot::yLeft, y0, y0 + canvas->height() / sy);
    plot->replot();
}

void setting(const char *name, const QString &value)
{
    tarvoGeneralProps::set(QString::fromUtf8(name), value);
}

bool near(const QPointF &a, const QPointF &b)
{
    return std::fabs(a.x() - b.x()) < 1e-9 && std::fabs(a.y() - b.y()) < 1e-9;
}

// The drawing gave the edge its arrow, and its SVG symbol unless it acts
// as a pipe.
bool hasEdgeSymbols(ViewFixture &f, const QString &name)
{
    const PlotItemRecord *r = f.items().find(name);
    if (!r || !r->arrow)
        return false;
    const bool pipe =
        activeType(f.data.edges.at(name)).compare(QLatin1String("p"), Qt::CaseInsensitive) == 0;
    return pipe ? !r->svg : r->svg != nullptr;
}

// --- one edge of a given length ---------------------------------------------

struct LengthCase
{
    QString type;
    QString act;
    double length = 0;
    QString flow;
    bool visSize = false;
    bool layerHidden = false;
};
LengthCase lengthCase;

// Nodes A (0, 0) and B (length, 0), the edge E from A to B.
void lengthNetwork(NetData &data)
{
    data.addElement(makeElement({{"name", "A"}, {"type", "n"}, {"x", "0"}, {"y", "0"}}));
    data.addElement(makeElement({{"name", "B"}, {"type", "n"}, {"y", "0"}}));
    data.nodes.at(QStringLiteral("B"))[keyX] = QString::number(lengthCase.length, 'g', 17);
    data.addElement(
        makeElement({{"name", "E"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"}}));
    element &e = data.edges.at(QStringLiteral("E"));
    e[keyType] = lengthCase.type;
    if (!lengthCase.act.isEmpty())
        e[keyAct] = lengthCase.act;
    e[QStringLiteral("M")] = lengthCase.flow;
    if (lengthCase.visSize)
        e[keyVisSize] = QStringLiteral("10");
    if (lengthCase.layerHidden)
        e[keyVisLayerHidden] = QString();
}

// --- the fixture network with a few more nodes --------------------------------

// LONE an unconnected node of type n, DRX a drive without compressor, Z1 and
// Z2 two nodes at one place joined by the edge Z, BOX and FAR text boxes.
void extendedNetwork(NetData &data)
{
    addFixtureNetwork(data);
    data.addElement(makeElement({{"name", "LONE"}, {"type", "n"}, {"x", "60"}, {"y", "20"}}));
    data.addElement(makeElement({{"name", "DRX"}, {"type", "d"}, {"x", "70"}, {"y", "30"}}));
    data.addElement(makeElement({{"name", "Z1"}, {"type", "n"}, {"x", "20"}, {"y", "20"}}));
    data.addElement(makeElement({{"name", "Z2"}, {"type", "n"}, {"x", "20"}, {"y", "20"}}));
    data.addElement(makeElement({{"name", "Z"}, {"type", "p"}, {"node1", "Z1"}, {"node2", "Z2"}}));
    data.addElement(makeElement({{"name", "BOX"}, {"type", "tBox"}, {"x", "10"}, {"y", "10"}}));
    data.addElement(makeElement({{"name", "FAR"}, {"type", "tBox"}, {"x", "5000"}, {"y", "5000"}}));
}

// --- a drawer of sub-networks that watches the full redraws -------------------

class WatchingDrawer : public SubnetUpdateNullImpl
{
public:
    explicit WatchingDrawer(NetUpdate *engine) : engine(engine) {}
    void update_subnets(bool full) override
    {
        if (!full)
            return;
        placementSeen << tarvoGeneralProps::get(QStringLiteral("perform label placement"));
        busySeen << engine->busy;
        if (failing)
            throw std::runtime_error("drawer failed");
    }
    NetUpdate *engine;
    bool failing = false;
    QStringList placementSeen;
    QList<bool> busySeen;
};

// Zoom steps between two widths of the view: positive in, negative out.
int stepsBetween(double before, double after, double factor)
{
    return int(std::lround(std::log(before / after) / std::log(factor)));
}

void sendWheel(QWidget *canvas, int eighths)
{
    const QPoint local(canvas->width() / 2, canvas->height() / 2);
    QWheelEvent wheel(QPointF(local), QPointF(canvas->mapToGlobal(local)), QPoint(),
                      QPoint(0, eighths), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
}

} // namespace

class TestNetUpdateView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        tarvoGeneralProps::registerDefaults();
        NetUpdate::accumulatedWheelAngle = 0;
    }

    void symbolsByLength_data();
    void symbolsByLength();
    void drivesFollowTheirCompressor_data();
    void drivesFollowTheirCompressor();
    void visibleSymbolsAfterTheTest_data();
    void arrowsAreMadeWhenFirstShown();
    void labelsAreMadeWhenFirstShown();
    void visibleSymbolsAfterTheTest();
    void selectionOutlines_data();
    void selectionOutlines();
    void outlinesStandInFrontOfThePlot();
    void noOutlinesInHiddenLayers();
    void noOutlinesWithoutScale();
    void outlinesRepaintWhereTheyChange();
    void outlinesByIndexAndByName();
    void outlinesRepaintAllAfterOtherChanges();
    void picturesAfterThePixelTest_data();
    void picturesAfterThePixelTest();
    void centring();
    void extendZoomBase();
    void followPoint_data();
    void followPoint();
    void wheel_data();
    void wheel();
    void wheelCentre_data();
    void wheelCentre();
    void keys_data();
    void keys();
    void resizeOfThePlot();
    void plotGoesBeforeEngine_data();
    void plotGoesBeforeEngine();
    void fullRedrawsRestore_data();
    void fullRedrawsRestore();
};

// One unit one pixel: the squared lengths against T1 144 (end nodes), T3
// 324 (arrow of a pipe), T4 576 (symbol of another edge) and T2 3364 (its
// arrow), with the default magnitudes.
void TestNetUpdateView::symbolsByLength_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("act");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("extra"); // "", "vis.size", "layerhidden", "off", "node off"
    QTest::addColumn<QString>("shown"); // of "A", "B", "arrow", "symbol"

    QTest::newRow("pipe at T1") << "p" << "" << 12.0 << "5" << "" << "";
    QTest::newRow("pipe beyond T1") << "p" << "" << 12.01 << "5" << "" << "A B";
    QTest::newRow("pipe at T3") << "p" << "" << 18.0 << "5" << "" << "A B";
    QTest::newRow("pipe beyond T3") << "p" << "" << 18.01 << "5" << "" << "A B arrow";
    QTest::newRow("pipe beyond T3, backward flow") << "p" << "" << 18.01 << "-5" << "" << "A B arrow";
    QTest::newRow("pipe without flow") << "p" << "" << 60.0 << "0" << "" << "A B";
    QTest::newRow("compressor at T4") << "c" << "" << 24.0 << "5" << "" << "A B";
    QTest::newRow("compressor beyond T4") << "c" << "" << 24.01 << "5" << "" << "A B symbol";
    QTest::newRow("compressor at T2") << "c" << "" << 58.0 << "5" << "" << "A B symbol";
    QTest::newRow("compressor beyond T2") << "c" << "" << 58.01 << "5" << "" << "A B arrow symbol";
    QTest::newRow("compressor without flow") << "c" << "" << 70.0 << "0" << "" << "A B symbol";
    QTest::newRow("valve acting as pipe") << "v" << "p" << 30.0 << "5" << "" << "A B arrow";
    QTest::newRow("pipe acting as valve") << "p" << "v" << 30.0 << "5" << "" << "A B symbol";
    QTest::newRow("short edge with vis.size") << "p" << "" << 1.0 << "5" << "vis.size" << "A B";
    QTest::newRow("vis.size, end node off") << "p" << "" << 1.0 << "5" << "vis.size node off" << "A";
    QTest::newRow("long edge switched off") << "c" << "" << 70.0 << "5" << "off" << "A B";
    QTest::newRow("short edge switched off") << "p" << "" << 1.0 << "5" << "off" << "A B";
    QTest::newRow("long edge on a hidden layer") << "c" << "" << 70.0 << "5" << "layerhidden" << "A B";
    QTest::newRow("long edge beyond the view") << "c" << "" << 70.0 << "5" << "beyond the view" << "";
}

void TestNetUpdateView::symbolsByLength()
{
    QFETCH(QString, type);
    QFETCH(QString, act);
    QFETCH(double, length);
    QFETCH(QString, flow);
    QFETCH(QString, extra);
    QFETCH(QString, shown);

    lengthCase = LengthCase{type, act, length, flow, extra.contains(QLatin1String("vis.size")),
                            extra == QLatin1String("layerhidden")};
    ViewFixture f(lengthNetwork);
    PlotItems &items = f.items();
    const QString e = QStringLiteral("E");
    if (!extra.contains(QLatin1String("layerhidden")))
        QVERIFY(hasEdgeSymbols(f, e));
    if (extra == QLatin1String("off"))
        items.setStateOff(e);
    if (extra.contains(QLatin1String("node off")))
        items.setStateOff(QStringLiteral("B"));
    setScale(f, extra == QLatin1String("beyond the view") ? 1000 : -20, -100, 1, 1);

    f.engine().determineVisibleSymbols();
    QStringList seen;
    if (items.isSymbolVisible(QStringLiteral("A")))
        seen << QStringLiteral("A");
    if (items.isSymbolVisible(QStringLiteral("B")))
        seen << QStringLiteral("B");
    const PlotItemRecord *r = items.find(e);
    if (r && r->arrow && r->arrow->isVisible())
        seen << QStringLiteral("arrow");
    if (items.isSymbolVisible(e))
        seen << QStringLiteral("symbol");
    QCOMPARE(seen.join(QLatin1Char(' ')), shown);
}

// --- a row of pipes ------------------------------------------------------------

// Nodes R0 .. R12 10 units apart on the x axis, the pipes P0 .. P11 between
// them with flow, P5 without.
void rowNetwork(NetData &data)
{
    for (int i = 0; i <= 12; ++i) {
        element node = makeElement({{"type", "n"}, {"y", "0"}});
        node[keyName] = QStringLiteral("R%1").arg(i);
        node[keyX] = QString::number(10 * i);
        data.addElement(node);
    }
    for (int i = 0; i < 12; ++i) {
        element edge = makeElement({{"type", "p"}});
        edge[keyName] = QStringLiteral("P%1").arg(i);
        edge[keyNode1] = QStringLiteral("R%1").arg(i);
        edge[keyNode2] = QStringLiteral("R%1").arg(i + 1);
        edge[QStringLiteral("M")] = i == 5 ? QStringLiteral("0") : QStringLiteral("-3");
        data.addElement(edge);
    }
}

// The arrows that the drawing gives the edges appear as soon as an edge is
// long enough on screen: made then, attached among the plot's items where
// making them with the drawing would have put them, shown, turned by the
// flow and drawn at the pipe's middle.
void TestNetUpdateView::arrowsAreMadeWhenFirstShown()
{
    ViewFixture f(rowNetwork);
    PlotItems &items = f.items();
    QwtPlot *plot = f.control->netPlot()->plot;
    auto arrowOf = [&](int i) { return items.find(QStringLiteral("P%1").arg(i))->arrow.made(); };
    // Short on screen: every edge has its arrow, none is shown.
    setScale(f, -5, -50, 0.5, 0.5);
    f.engine().determineVisibleSymbols();
    for (int i = 0; i < 12; ++i) {
        QVERIFY(items.find(QStringLiteral("P%1").arg(i))->arrow);
        QVERIFY(!arrowOf(i) || !arrowOf(i)->isVisible());
    }

    // Long on screen (50 pixels each).
    setScale(f, -5, -50, 5, 5);
    f.engine().determineVisibleSymbols();
    QwtPlotItemList arrows;
    for (int i = 0; i < 12; ++i) {
        NetMarker *arrow = arrowOf(i);
        if (i == 5) {
            QVERIFY(!arrow || !arrow->isVisible());
            continue;
        }
        QVERIFY2(arrow, qPrintable(QString::number(i)));
        QVERIFY(arrow->isVisible());
        QCOMPARE(arrow->plot(), plot);
        QCOMPARE(arrow->rotationMode, -1);
        QCOMPARE(arrow->value(), QPointF(10 * i + 5, 0));
        QCOMPARE(arrow->endPoint1, QPointF(10 * i, 0));
        QCOMPARE(arrow->endPoint2, QPointF(10 * i + 10, 0));
        QCOMPARE(arrow->symbol()->size(),
                 QSize(f.settings().arrowMag, f.settings().arrowMag));
    }
    for (const auto &entry : f.data.edges) {
        if (NetMarker *arrow = items.find(entry.first)->arrow.made())
            arrows << arrow;
    }
    QCOMPARE(arrows.size(), 11);
    // In the plot's list sorted by z, in the order of the model's edges,
    // after the lines.
    const QwtPlotItemList list = plot->itemList();
    for (int i = 1; i < list.size(); ++i)
        QVERIFY(list[i - 1]->z() <= list[i]->z());
    QwtPlotItemList inList;
    for (QwtPlotItem *item : list) {
        if (arrows.contains(item))
            inList << item;
    }
    QCOMPARE(inList, arrows);
    QVERIFY(list.indexOf(items.find(QStringLiteral("P11"))->curve) < list.indexOf(inList.first()));

    // Drawn: the arrow's black shows at the middle of a pipe.
    plot->replot();
    const QImage image = plot->canvas()->grab().toImage();
    const QwtScaleMap xMap = plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = plot->canvasMap(QwtPlot::yLeft);
    const QPoint middle(qRound(xMap.transform(35)), qRound(yMap.transform(0)));
    QCOMPARE(QColor(image.pixel(middle)), QColor(Qt::black));
}

// The labels of a drawing are made when the placement first shows them:
// none is made by the drawing itself, each is made with the text of its
// element as it is then, and it stands among the labels of its z in the
// order of the model's elements, whichever was shown first.
void TestNetUpdateView::labelsAreMadeWhenFirstShown()
{
    ViewFixture f(rowNetwork);
    PlotItems &items = f.items();
    QwtPlot *plot = f.control->netPlot()->plot;
    for (auto &entry : f.data.edges)
        entry.second[QStringLiteral("tag")] = QStringLiteral("old");
    f.settings().templateContents[QStringLiteral("p")] = QStringLiteral("(tag)");
    f.engine().updatePlot(true, 1, 4);
    auto labelItems = [plot] {
        QwtPlotItemList out;
        for (QwtPlotItem *item : plot->itemList()) {
            if (item->rtti() == QwtPlotItem::Rtti_PlotMarker && (item->z() == 150.0 || item->z() == 200.0))
                out << item;
        }
        return out;
    };
    for (const auto &entry : f.data.edges)
        QVERIFY2(items.hasLabel(entry.first), qPrintable(entry.first));
    QVERIFY(labelItems().isEmpty());

    // Changed after the drawing, before they are shown.
    f.data.edges.at(QStringLiteral("P3"))[QStringLiteral("tag")] = QStringLiteral("new 3");
    f.data.edges.at(QStringLiteral("P7"))[QStringLiteral("tag")] = QStringLiteral("new 7");
    setting("perform label placement", QStringLiteral("always"));
    auto shown = [&](const char *name) {
        QwtPlotMarker *label = items.find(QString::fromLatin1(name))->label.made();
        return label && label->isVisible() ? label->label().text() : QString();
    };

    // P7 in view, P3 not.
    setScale(f, 68, -20, 20, 20);
    f.engine().pixtest();
    QCOMPARE(shown("P7"), QStringLiteral("new 7"));
    QVERIFY(!items.find(QStringLiteral("P3"))->label.made());
    const int afterFirst = labelItems().size();
    QVERIFY(afterFirst > 0 && afterFirst < 12);

    // Then P3.
    setScale(f, 15, -20, 20, 20);
    f.engine().pixtest();
    QCOMPARE(shown("P3"), QStringLiteral("new 3"));
    QVERIFY(!items.find(QStringLiteral("P11"))->label.made());

    // In the plot's list sorted by z, the edges' labels in the order of the
    // model's edges.
    const QwtPlotItemList list = plot->itemList();
    for (int i = 1; i < list.size(); ++i)
        QVERIFY(list[i - 1]->z() <= list[i]->z());
    QwtPlotItemList expected;
    for (const auto &entry : f.data.edges) {
        if (QwtPlotMarker *label = items.find(entry.first)->label.made())
            expected << label;
    }
    QwtPlotItemList inList;
    for (QwtPlotItem *item : labelItems()) {
        if (item->z() == 200.0)
            inList << item;
    }
    QVERIFY(expected.size() > 2);
    QCOMPARE(inList, expected);
}

// A drive shows with its connector exactly when the symbol of the
// compressor it drives shows; a drive whose record is not "on" is hidden;
// a drive without a compressor is left as it is.
void TestNetUpdateView::drivesFollowTheirCompressor_data()
{
    QTest::addColumn<QString>("driven"); // "" for none
    QTest::addColumn<bool>("compressorShown");
    QTest::addColumn<bool>("driveOn");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("shown");

    QTest::newRow("compressor shown") << "C1" << true << true << false << true;
    QTest::newRow("compressor hidden") << "C1" << false << true << true << false;
    QTest::newRow("drive off, compressor shown") << "C1" << true << false << true << false;
    QTest::newRow("driven named in other letter case") << "c1" << true << true << false << true;
    QTest::newRow("drives a pipe: left shown") << "P1" << false << true << true << true;
    QTest::newRow("drives a pipe: left hidden") << "P1" << true << true << false << false;
    QTest::newRow("drives nothing that exists") << "NOPE" << false << true << true << true;
    QTest::newRow("no driven") << "" << false << true << true << true;
}

void TestNetUpdateView::drivesFollowTheirCompressor()
{
    QFETCH(QString, driven);
    QFETCH(bool, compressorShown);
    QFETCH(bool, driveOn);
    QFETCH(bool, shownBefore);
    QFETCH(bool, shown);

    ViewFixture f;
    PlotItems &items = f.items();
    element &drive = f.data.nodes.at(QStringLiteral("DR"));
    if (driven.isEmpty())
        drive.erase(keyDriven);
    else
        drive[keyDriven] = driven;
    QVERIFY(hasEdgeSymbols(f, QStringLiteral("C1")));
    items.setSymbolVisible(QStringLiteral("C1"), compressorShown);
    if (!driveOn)
        items.setStateOff(QStringLiteral("DR"));
    items.setSymbolVisible(QStringLiteral("DR"), shownBefore);
    items.setCurveVisible(QStringLiteral("DR"), shownBefore);
    QVERIFY(items.find(QStringLiteral("DR"))->svg);

    // Far out: no edge is long enough to change a symbol.
    setScale(f, -1e6, -1e6, 1e-4, 1e-4);
    f.engine().showSymbolsByLength();
    QCOMPARE(items.isSymbolVisible(QStringLiteral("DR")), shown);
    QCOMPARE(items.isCurveVisible(QStringLiteral("DR")), shown);
}

// After the pixel test's decision: far out only what stands alone shows,
// close in the end nodes, arrows and symbols by length and the drive with
// its compressor.  Labels are hidden either way.
void TestNetUpdateView::visibleSymbolsAfterTheTest_data()
{
    QTest::addColumn<bool>("closeIn"); // 4 pixels a unit, else 1/10000
    QTest::addColumn<QString>("name"); // a node or an edge, or an edge's " arrow"
    QTest::addColumn<bool>("shown");

    for (bool closeIn : {false, true}) {
        const char *view = closeIn ? "close in" : "far out";
        QTest::addRow("%s: unconnected node", view) << closeIn << "LONE" << true;
        QTest::addRow("%s: drive without compressor", view) << closeIn << "DRX" << true;
        QTest::addRow("%s: unconnected node of another type", view) << closeIn << "SUP" << false;
        QTest::addRow("%s: connected node", view) << closeIn << "N1" << closeIn;
        QTest::addRow("%s: compressor", view) << closeIn << "C1" << closeIn;
        QTest::addRow("%s: its drive", view) << closeIn << "DR" << closeIn;
        QTest::addRow("%s: valve", view) << closeIn << "V1" << closeIn;
        QTest::addRow("%s: arrow of a pipe with flow", view) << closeIn << "P1 arrow" << closeIn;
        QTest::addRow("%s: arrow of a valve without flow", view) << closeIn << "V1 arrow" << false;
    }
}

void TestNetUpdateView::visibleSymbolsAfterTheTest()
{
    QFETCH(bool, closeIn);
    QFETCH(QString, name);
    QFETCH(bool, shown);

    ViewFixture f(extendedNetwork);
    PlotItems &items = f.items();
    // Everything shown before, labels and arrows too.
    for (auto &entry : items.records) {
        items.setSymbolVisible(entry.first, true);
        items.labelMarker(entry.first)->setVisible(true);
        if (entry.second.arrow)
            entry.second.arrow->setVisible(true);
    }
    if (closeIn)
        setScale(f, -10, -10, 4, 4);
    else
        setScale(f, -1e6, -1e6, 1e-4, 1e-4);

    LogCapture log;
    f.engine().determineVisibleSymbols();
    if (name.endsWith(QLatin1String(" arrow"))) {
        const PlotItemRecord *r = items.find(name.section(QLatin1Char(' '), 0, 0));
        QVERIFY(r && r->arrow);
        QCOMPARE(r->arrow->isVisible(), shown);
        return;
    }
    QCOMPARE(items.isSymbolVisible(name), shown);
    const PlotItemRecord *r = items.find(name);
    QVERIFY(!r || !r->label || !r->label->isVisible());
    // The connector of the drive goes with its compressor's symbol; the
    // drive without one has no connector to show.
    if (name == QLatin1String("DR"))
        QCOMPARE(items.isCurveVisible(name), shown);
    if (name == QLatin1String("DRX"))
        QVERIFY(!items.isCurveVisible(name));
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("determineVisibleSymbols() took")), 1);
}

// Outlines with 2 pixels a unit in x and 4 in y: a node square of nodeMag
// + 1 pixels (type n) or symMag / 2 + 3; an edge's band 5 pixels beyond
// its ends and to each side; a diamond for an edge of length 0; a square
// about a text box after its text.
void TestNetUpdateView::selectionOutlines_data()
{
    QTest::addColumn<QStringList>("selected"); // kind:name
    QTest::addColumn<QList<QPolygonF>>("outlines");

    auto square = [](double x, double y, double ax, double ay) {
        return QPolygonF({QPointF(x - ax, y - ay), QPointF(x + ax, y - ay), QPointF(x + ax, y + ay),
                          QPointF(x - ax, y + ay), QPointF(x - ax, y - ay)});
    };
    QTest::newRow("node of type n") << QStringList{"node:N1"}
                                    << QList<QPolygonF>{square(0, 0, 2.5, 1.25)};
    QTest::newRow("drive") << QStringList{"node:DR"}
                           << QList<QPolygonF>{square(150, 50, 6.5, 3.25)};
    QTest::newRow("node outside the view") << QStringList{"node:N3"} << QList<QPolygonF>{};
    QTest::newRow("pipe") << QStringList{"edge:P1"}
                          << QList<QPolygonF>{QPolygonF({QPointF(-2.5, 1.25), QPointF(102.5, 1.25),
                                                         QPointF(102.5, -1.25), QPointF(-2.5, -1.25),
                                                         QPointF(-2.5, 1.25)})};
    const double h = 5 / std::sqrt(2.0);
    QTest::newRow("edge of length 0")
        << QStringList{"edge:Z"}
        << QList<QPolygonF>{QPolygonF({QPointF(20 - h, 20), QPointF(20, 20 + h / 2),
                                       QPointF(20 + h, 20), QPointF(20, 20 - h / 2),
                                       QPointF(20 - h, 20)})};
    QTest::newRow("edge above the view") << QStringList{"edge:P3"} << QList<QPolygonF>{};
    QTest::newRow("hidden sub-network member") << QStringList{"edge:A|b"} << QList<QPolygonF>{};
    // The box's half-size is worked out in the test from its text.
    QTest::newRow("text box") << QStringList{"box:BOX"} << QList<QPolygonF>{QPolygonF()};
    QTest::newRow("text box outside the view") << QStringList{"box:FAR"} << QList<QPolygonF>{QPolygonF()};
    QTest::newRow("nodes, then edges, then boxes")
        << QStringList{"box:BOX", "edge:P1", "node:N1", "node:N3"}
        << QList<QPolygonF>{square(0, 0, 2.5, 1.25),
                            QPolygonF({QPointF(-2.5, 1.25), QPointF(102.5, 1.25),
                                       QPointF(102.5, -1.25), QPointF(-2.5, -1.25),
                                       QPointF(-2.5, 1.25)}),
                            QPolygonF()};
}

void TestNetUpdateView::selectionOutlines()
{
    QFETCH(QStringList, selected);
    QFETCH(QList<QPolygonF>, outlines);

    ViewFixture f(extendedNetwork);
    PlotItems &items = f.items();
    items.setStateOff(QStringLiteral("A|b"));
    Selection &sel = f.control->selection();
    QHash<QString, QPolygonF> boxes;
    for (const QString &entry : selected) {
        const QString kind = entry.section(QLatin1Char(':'), 0, 0);
        const QString name = entry.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("node")) {
            sel.selectedNodes[name] = f.data.nodes.find(name);
        } else if (kind == QLatin1String("edge")) {
            sel.selectedEdges[name] = f.data.edges.find(name);
        } else {
            sel.selectedBoxes[name] = f.data.tBoxes.find(name);
            QwtPlotMarker *marker = items.symbolMarker(name);
            marker->setLabel(QwtText(QStringLiteral("Gas quality %1").arg(name)));
            const QSizeF text = marker->label().textSize(QFont());
            const double half = 0.5 * qMax(text.width(), text.height()) + 3;
            QVERIFY(half > 10);
            const element &box = f.data.tBoxes.at(name);
            const double x = box.at(keyX).toDouble();
            const double y = box.at(keyY).toDouble();
            boxes[name] = QPolygonF({QPointF(x - half / 2, y - half / 4),
                                     QPointF(x + half / 2, y - half / 4),
                                     QPointF(x + half / 2, y + half / 4),
                                     QPointF(x - half / 2, y + half / 4),
                                     QPointF(x - half / 2, y - half / 4)});
        }
    }
    // The boxes' outlines stand last, in the order of their names.
    int nextBox = 0;
    QStringList boxNames = boxes.keys();
    boxNames.sort(Qt::CaseInsensitive);
    for (QPolygonF &outline : outlines) {
        if (outline.isEmpty())
            outline = boxes.value(boxNames.value(nextBox++));
    }
    // x from -50 at 2 pixels a unit, y from -50 at 4: N3 at (100, 100) lies
    // above the view.
    setScale(f, -50, -50, 2, 4);
    QVERIFY(!f.control->netPlot()->axesRect().contains(QPointF(100, 100)));
    QVERIFY(!f.control->netPlot()->axesRect().contains(QPointF(0, 100)));
    QVERIFY(f.control->netPlot()->axesRect().contains(QPointF(150, 50)));

    f.engine().updateSelectionMarkers(false, false);
    QCOMPARE(items.extraCount(), outlines.size());
    const SelectionOutlines *drawn = items.extraOutlines;
    QCOMPARE(drawn != nullptr, !outlines.isEmpty());
    if (!drawn)
        return;
    QCOMPARE(drawn->pen(), items.selectionPen);
    QVERIFY(drawn->isVisible());
    for (int i = 0; i < outlines.size(); ++i) {
        const QPolygonF outline = drawn->outline(i);
        QCOMPARE(outline.size(), 5);
        for (int k = 0; k < 5; ++k)
            QVERIFY2(near(outline.at(k), outlines.at(i).at(k)),
                     qPrintable(QStringLiteral("outline %1 point %2: (%3, %4)")
                                    .arg(i)
                                    .arg(k)
                                    .arg(outline.at(k).x())
                                    .arg(outline.at(k).y())));
    }
}

// The outlines lie below everything else: their one item stands at the
// front of the plot's item list; a second update replaces it.
void TestNetUpdateView::outlinesStandInFrontOfThePlot()
{
    // Without sub-network drawing: no sub-network symbol shares the
    // outlines' z, and the member A|b stays off.
    ViewFixture f(extendedNetwork, 800, 600, false);
    Selection &sel = f.control->selection();
    for (auto it = f.data.nodes.begin(); it != f.data.nodes.end(); ++it)
        sel.selectedNodes[it->first] = it;
    for (auto it = f.data.edges.begin(); it != f.data.edges.end(); ++it)
        sel.selectedEdges[it->first] = it;
    setScale(f, -1000, -1000, 0.2, 0.2);
    PlotItems &items = f.items();
    QwtPlot *plot = f.control->netPlot()->plot;

    // All lie in the view; the member A|b of a sub-network without a
    // drawing record counts as hidden, and HID lies in a hidden layer.
    QVERIFY(!items.isOn(QStringLiteral("A|b")));
    const int expected = int(f.data.nodes.size() + f.data.edges.size()) - 2;
    for (int round = 0; round < 2; ++round) {
        f.engine().updateSelectionMarkers(false, false);
        QCOMPARE(items.extraCount(), expected);
        const QwtPlotItemList list = plot->itemList();
        QCOMPARE(list.value(0), static_cast<QwtPlotItem *>(items.extraOutlines));
        QCOMPARE(list.count(items.extraOutlines), 1);
        double lowestOther = 1e300;
        for (int i = 1; i < list.size(); ++i)
            lowestOther = qMin(lowestOther, list.at(i)->z());
        QCOMPARE(items.extraOutlines->z(), 0.0);
        QVERIFY(items.extraOutlines->z() < lowestOther);
    }
}

// An element of a hidden layer (the current element too) loses its
// outline, and gets it back when the layer is shown.
void TestNetUpdateView::noOutlinesInHiddenLayers()
{
    ViewFixture f(extendedNetwork);
    Selection &sel = f.control->selection();
    sel.selectedNodes[QStringLiteral("N1")] = f.data.nodes.find(QStringLiteral("N1"));
    sel.selectedEdges[QStringLiteral("P1")] = f.data.edges.find(QStringLiteral("P1"));
    sel.selectedBoxes[QStringLiteral("BOX")] = f.data.tBoxes.find(QStringLiteral("BOX"));
    setScale(f, -50, -50, 2, 2);
    f.engine().updateSelectionMarkers(false, false);
    QCOMPARE(f.items().extraCount(), 3);

    QList<element *> members{&f.data.nodes.at(QStringLiteral("N1")),
                             &f.data.edges.at(QStringLiteral("P1")),
                             &f.data.tBoxes.at(QStringLiteral("BOX"))};
    for (int hidden = 1; hidden <= 3; ++hidden) {
        (*members.at(hidden - 1))[QStringLiteral("vis.layerhidden")] = QStringLiteral("true");
        f.engine().updateSelectionMarkers(false, false);
        QCOMPARE(f.items().extraCount(), 3 - hidden);
    }
    for (element *member : members)
        member->erase(QStringLiteral("vis.layerhidden"));
    f.engine().updateSelectionMarkers(false, false);
    QCOMPARE(f.items().extraCount(), 3);
}

// A canvas without scale (an axis without span) gets no outline.
void TestNetUpdateView::noOutlinesWithoutScale()
{
    ViewFixture f(extendedNetwork);
    Selection &sel = f.control->selection();
    sel.selectedNodes[QStringLiteral("N1")] = f.data.nodes.find(QStringLiteral("N1"));
    sel.selectedBoxes[QStringLiteral("BOX")] = f.data.tBoxes.find(QStringLiteral("BOX"));
    setScale(f, -50, -50, 2, 2);
    f.engine().updateSelectionMarkers(false, false);
    QCOMPARE(f.items().extraCount(), 2);

    QwtPlot *plot = f.control->netPlot()->plot;
    plot->setAxisScale(QwtPlot::xBottom, 5, 5);
    plot->replot();
    f.engine().updateSelectionMarkers(false, false);
    QCOMPARE(f.items().extraCount(), 0);
}

// The outlines are the same whether they are read from the drawn index or,
// for a few elements while the index is out of date, by name.
void TestNetUpdateView::outlinesByIndexAndByName()
{
    ViewFixture f(extendedNetwork);
    Selection &sel = f.control->selection();
    for (auto it = f.data.nodes.begin(); it != f.data.nodes.end(); ++it)
        sel.selectedNodes[it->first] = it;
    for (auto it = f.data.edges.begin(); it != f.data.edges.end(); ++it)
        sel.selectedEdges[it->first] = it;
    setScale(f, -50, -50, 2, 3);
    auto outlines = [&]() {
        QList<QPolygonF> all;
        const SelectionOutlines *drawn = f.items().extraOutlines;
        for (int i = 0; drawn && i < drawn->count(); ++i)
            all << drawn->outline(i);
        return all;
    };
    // By name: a redraw drops the index.
    f.engine().updatePlot(false, 1, 1);
    f.engine().updateSelectionMarkers(false, false);
    const QList<QPolygonF> byName = outlines();
    QVERIFY(byName.size() > 5);
    // From the index.
    QVERIFY(!f.engine().drawnIndex().nodes().empty());
    f.engine().updateSelectionMarkers(false, false);
    QCOMPARE(outlines(), byName);
}

// A change of the outlines alone paints the canvas anew where they change,
// and the picture is the one a full paint gives.
void TestNetUpdateView::outlinesRepaintWhereTheyChange()
{
    ViewFixture f;
    QwtFastPlot *plot = f.control->netPlot()->plot;
    auto *canvas = qobject_cast<QwtPlotCanvas *>(plot->canvas());
    QVERIFY(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(f.control->netPlot()));
    setScale(f, -20, -40, 2.5, 2.5);
    Selection &sel = f.control->selection();
    auto painted = [&]() {
        canvas->repaint();
        return canvas->backingStore()->toImage();
    };
    auto fullPaint = [&]() {
        plot->replot();
        return painted();
    };
    QImage before = fullPaint();
    QVERIFY(plot->paintIsCurrent());

    // Each step: the selected nodes and edges.
    const QList<QPair<QStringList, QStringList>> steps{
        {{"N1"}, {}},
        {{"N1", "N2"}, {"P1"}},
        {{"N3"}, {}},
        {{"N3", "PS"}, {"C1"}},
        {{}, {}},
        {{}, {}},
    };
    for (int i = 0; i < steps.size(); ++i) {
        sel.clear();
        for (const QString &name : steps.at(i).first)
            sel.selectedNodes[name] = f.data.nodes.find(name);
        for (const QString &name : steps.at(i).second)
            sel.selectedEdges[name] = f.data.edges.find(name);
        f.engine().updateSelectionMarkers(false, false);
        // Not replotted: the backing store was painted where the outlines changed.
        QVERIFY2(canvas->backingStore() && !canvas->backingStore()->isNull(),
                 qPrintable(QStringLiteral("step %1").arg(i)));
        QVERIFY(plot->paintIsCurrent());
        const QImage part = painted();
        const QImage whole = fullPaint();
        QCOMPARE(part.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += part.pixel(x, y) != whole.pixel(x, y);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("step %1: %2 pixels differ")
                                                .arg(i)
                                                .arg(differing)));
        // The outlines showed, and went.
        QCOMPARE(whole != before, i != 5);
        before = whole;
    }
}

// Other changes since the last paint (a curve hidden, the axes moved) leave
// the canvas to a full paint.
void TestNetUpdateView::outlinesRepaintAllAfterOtherChanges()
{
    ViewFixture f;
    QwtFastPlot *plot = f.control->netPlot()->plot;
    auto *canvas = qobject_cast<QwtPlotCanvas *>(plot->canvas());
    QVERIFY(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(f.control->netPlot()));
    setScale(f, -20, -40, 2.5, 2.5);
    Selection &sel = f.control->selection();
    for (int change = 0; change < 3; ++change) {
        plot->replot();
        canvas->repaint();
        QVERIFY(plot->paintIsCurrent());
        if (change == 0)
            f.items().curve(QStringLiteral("P2"))->setVisible(false);
        else if (change == 1)
            plot->setAxisScale(QwtPlot::xBottom, -10, -10 + canvas->width() / 2.5);
        else
            plot->replot();
        QVERIFY(!plot->paintIsCurrent());
        sel.clear();
        sel.selectedNodes[QStringLiteral("N1")] = f.data.nodes.find(QStringLiteral("N1"));
        f.engine().updateSelectionMarkers(false, false);
        QVERIFY2(!canvas->backingStore() || canvas->backingStore()->isNull(),
                 qPrintable(QStringLiteral("change %1").arg(change)));
    }
}

// The pixel test paints the canvas for its own use (white, without the
// selection's outlines) and grabs it.  What the canvas shows afterwards, and
// after a click that repaints the outlines, is a full paint of the view as
// it is, whether or not the test placed labels and whatever the background.
void TestNetUpdateView::picturesAfterThePixelTest_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("labels");
    QTest::addColumn<bool>("click");

    const QColor tinted(255, 250, 205);
    QTest::newRow("white, labels") << QColor(Qt::white) << true << false;
    QTest::newRow("white, no labels") << QColor(Qt::white) << false << false;
    QTest::newRow("tinted, labels") << tinted << true << false;
    QTest::newRow("tinted, no labels") << tinted << false << false;
    QTest::newRow("white, labels, click") << QColor(Qt::white) << true << true;
    QTest::newRow("white, no labels, click") << QColor(Qt::white) << false << true;
    QTest::newRow("tinted, labels, click") << tinted << true << true;
    QTest::newRow("tinted, no labels, click") << tinted << false << true;
}

void TestNetUpdateView::picturesAfterThePixelTest()
{
    QFETCH(QColor, background);
    QFETCH(bool, labels);
    QFETCH(bool, click);

    ViewFixture f;
    // The pipes are labelled with their "tag"; elements whose "vis" is
    // "off" get no label.
    for (auto &entry : f.data.edges) {
        entry.second[QStringLiteral("tag")] = QStringLiteral("label ") + entry.first;
        if (!labels)
            entry.second[keyVis] = QStringLiteral("off");
    }
    for (auto &entry : f.data.nodes) {
        if (!labels)
            entry.second[keyVis] = QStringLiteral("off");
    }
    f.settings().templateContents[QStringLiteral("p")] = QStringLiteral("(tag)");
    f.engine().updatePlot(true, 1, 4);
    setting("perform label placement", QStringLiteral("always"));
    NetPlot *netPlot = f.control->netPlot();
    netPlot->settings.bgrColor = background;
    QwtFastPlot *plot = netPlot->plot;
    plot->setCanvasBackground(QBrush(background));
    auto *canvas = qobject_cast<QwtPlotCanvas *>(plot->canvas());
    QVERIFY(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(netPlot));
    setScale(f, -20, -40, 2.5, 2.5);
    Selection &sel = f.control->selection();
    sel.selectedNodes[QStringLiteral("N3")] = f.data.nodes.find(QStringLiteral("N3"));
    sel.selectedEdges[QStringLiteral("P1")] = f.data.edges.find(QStringLiteral("P1"));
    f.engine().updateSelectionMarkers(false, false);

    // What the canvas shows: its picture, painted anew only when it has none.
    auto shown = [&]() {
        canvas->repaint();
        return canvas->backingStore()->toImage();
    };
    auto labelsShown = [&]() {
        int n = 0;
        for (const elements *container : {&f.data.nodes, &f.data.edges}) {
            for (const auto &entry : *container) {
                const PlotItemRecord *r = f.items().find(entry.first);
                QwtPlotMarker *label = r ? r->label.made() : nullptr;
                n += label && label->isVisible();
            }
        }
        return n;
    };
    const QStringList picks{"N1", "N4", "N2"};
    for (int round = 0; round < 3; ++round) {
        const QString step = QStringLiteral("round %1").arg(round);
        // A restyle as a change of layers runs it.
        f.engine().updatePlot(false, 1, 1);
        f.engine().pixtest(-1, true);
        QCOMPARE(labelsShown() > 0, labels);
        QCOMPARE(plot->canvasBackground(), QBrush(background));
        if (click) {
            // A click on a node selects it alone.
            const element &node = f.data.nodes.at(picks.at(round));
            const QPointF at = netPlot->transform(QPointF(node.at(keyX).toDouble(), node.at(keyY).toDouble()));
            QMouseEvent press(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at.toPoint()), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            f.control->netPicker().pickAt(&press);
            QVERIFY2(sel.selectedNodes.count(picks.at(round)), qPrintable(step));
        }
        const QImage part = shown();
        plot->replot();
        const QImage whole = shown();
        QCOMPARE(part.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += part.pixel(x, y) != whole.pixel(x, y);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1: %2 pixels differ").arg(step).arg(differing)));
        // The view's own background, not the test's white.
        QVERIFY2(whole.pixelColor(2, 2) == background, qPrintable(step));
    }
}

void TestNetUpdateView::centring()
{
    ViewFixture f;
    NetUpdate &e = f.engine();
    setting("perform label placement", QStringLiteral("never"));
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    zoomer->zoom(QRectF(0, 0, 40, 30));
    const uint index = zoomer->zoomRectIndex();

    // Onto the selected node, same size, one test at once.
    f.control->selection().selectedNodes[QStringLiteral("N3")] =
        f.data.nodes.find(QStringLiteral("N3"));
    {
        LogCapture log;
        e.centerToMarkedElement();
        QVERIFY(near(zoomRect(f).center(), QPointF(100, 100)));
        QVERIFY(std::fabs(zoomRect(f).width() - 40) < 1e-9);
        QCOMPARE(zoomer->zoomRectIndex(), index + 1);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Pixtest_noLabels")), 1);
    }
    // There already: nothing.
    {
        LogCapture log;
        e.centerToMarkedElement();
        QCOMPARE(zoomer->zoomRectIndex(), index + 1);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Pixtest_noLabels")), 0);
    }
    // Exactly the rectangle given (inside the zoom base), once.
    const QRectF target(10, 10, 60, 45);
    {
        LogCapture log;
        e.centerViewTo(target);
        QCOMPARE(zoomRect(f), target);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Pixtest_noLabels")), 1);
        e.centerViewTo(target);
        QCOMPARE(zoomer->zoomRectIndex(), index + 2);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Pixtest_noLabels")), 1);
    }
}

void TestNetUpdateView::extendZoomBase()
{
    ViewFixture f;
    NetUpdate &e = f.engine();
    setting("perform label placement", QStringLiteral("never"));
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    const QRectF base = zoomer->zoomBase();
    zoomer->zoom(QRectF(0, 0, 40, 30));

    LogCapture log;
    const QRectF far(1000, -500, 10, 10);
    e.extendZoomBaseToInclude(far);
    const QRectF united = base.united(far);
    QCOMPARE(zoomer->zoomBase(), united);
    QCOMPARE(zoomer->zoomRect(), united);
    QCOMPARE(zoomer->zoomStack().size(), 1);
    QCOMPARE(f.settings().fullSize, QSizeF(united.width() * 1.1, united.height() * 1.1));
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Pixtest_noLabels")), 1);
}

// Four pixels a unit, the view in the middle of the zoom base.  A point
// less than pixThr pixels outside goes onto the border and the view stays;
// one further out shifts the view by as much and a delayed test follows.
void TestNetUpdateView::followPoint_data()
{
    QTest::addColumn<QPointF>("outside"); // pixels beyond the border, 0 inside
    QTest::addColumn<int>("pixThr");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QPointF>("shift"); // of the view, pixels

    QTest::newRow("inside") << QPointF(0, 0) << 1 << false << QPointF(0, 0);
    QTest::newRow("0.2 pixels right") << QPointF(0.2, 0) << 1 << true << QPointF(0, 0);
    QTest::newRow("0.2 pixels below") << QPointF(0, -0.2) << 1 << true << QPointF(0, 0);
    QTest::newRow("50 pixels right") << QPointF(50, 0) << 1 << true << QPointF(50, 0);
    QTest::newRow("50 pixels left") << QPointF(-50, 0) << 1 << true << QPointF(-50, 0);
    QTest::newRow("30 above, 20 left") << QPointF(-20, 30) << 1 << true << QPointF(-20, 30);
    QTest::newRow("2 pixels below a threshold of 3") << QPointF(0, -2) << 3 << true << QPointF(0, 0);
    QTest::newRow("3 pixels below a threshold of 3") << QPointF(0, -3) << 3 << true << QPointF(0, -3);
}

void TestNetUpdateView::followPoint()
{
    QFETCH(QPointF, outside);
    QFETCH(int, pixThr);
    QFETCH(bool, moved);
    QFETCH(QPointF, shift);

    ViewFixture f;
    NetUpdate &e = f.engine();
    setting("perform label placement", QStringLiteral("always"));
    QWidget *canvas = canvasOf(f);
    const double scale = 4;
    QRectF view(0, 0, canvas->width() / scale, canvas->height() / scale);
    view.moveCenter(f.control->netPlot()->zoomer->zoomBase().center());
    f.control->netPlot()->zoomer->zoom(view);
    QCOMPARE(zoomRect(f), view);
    e.labelTimer.stop();
    e.noLabelTimer.stop();
    double sx = 0, sy = 0;
    f.control->netPlot()->pixelScale(sx, sy);
    QVERIFY(std::fabs(sx - scale) < 1e-9 && std::fabs(sy - scale) < 1e-9);

    const QPointF beyondBy = outside / scale;
    auto beyond = [](double d, double low, double high) {
        return d > 0 ? high + d : d < 0 ? low + d : (low + high) / 2;
    };
    const QPointF start(beyond(beyondBy.x(), view.left(), view.right()),
                        beyond(beyondBy.y(), view.top(), view.bottom()));
    QPointF pos = start;
    QCOMPARE(pixThr == 1 ? e.followPoint(pos) : e.followPoint(pos, pixThr), moved);

    const QPointF shifted = view.topLeft() + shift / scale;
    QVERIFY2(near(zoomRect(f).topLeft(), shifted),
             qPrintable(QStringLiteral("view at (%1, %2)").arg(zoomRect(f).left()).arg(zoomRect(f).top())));
    const QRectF axes = f.control->netPlot()->axesRect();
    QVERIFY(near(axes.topLeft(), shifted));
    // The point comes back by what it lay outside.
    QVERIFY(near(pos, start - beyondBy));
    // A view that moved asks for one test a second later.
    QCOMPARE(e.labelTimer.isActive(), !shift.isNull());
    if (!shift.isNull())
        QCOMPARE(e.labelTimer.interval(), 1000);
    QVERIFY(!e.busy);
}

// Wheel turns in eighths of a degree, to view 0 or 1: 15 degrees make a
// step, a remainder waits for more, also from another view.
void TestNetUpdateView::wheel_data()
{
    QTest::addColumn<QList<QPoint>>("turns"); // (view, eighths)
    QTest::addColumn<QPoint>("steps");        // per view, positive in
    QTest::addColumn<QString>("smooth");

    for (const char *smooth : {"1", "0"}) {
        const QString s = QString::fromLatin1(smooth);
        QTest::addRow("smooth %s: one notch in", smooth) << QList<QPoint>{{0, 120}} << QPoint(1, 0) << s;
        QTest::addRow("smooth %s: one notch out", smooth) << QList<QPoint>{{0, -120}} << QPoint(-1, 0) << s;
        QTest::addRow("smooth %s: two notches at once", smooth)
            << QList<QPoint>{{0, 240}} << QPoint(2, 0) << s;
        QTest::addRow("smooth %s: 10 degrees, then 5 in the other view", smooth)
            << QList<QPoint>{{0, 80}, {1, 40}} << QPoint(0, 1) << s;
        QTest::addRow("smooth %s: 10 degrees only", smooth) << QList<QPoint>{{0, 80}} << QPoint(0, 0) << s;
        QTest::addRow("smooth %s: 14.5 degrees round up", smooth)
            << QList<QPoint>{{0, 116}} << QPoint(1, 0) << s;
        QTest::addRow("smooth %s: 14.375 degrees round down", smooth)
            << QList<QPoint>{{0, 115}} << QPoint(0, 0) << s;
        QTest::addRow("smooth %s: -14.5 degrees round up", smooth)
            << QList<QPoint>{{0, -116}} << QPoint(0, 0) << s;
        QTest::addRow("smooth %s: -14.625 degrees", smooth)
            << QList<QPoint>{{0, -117}} << QPoint(-1, 0) << s;
        QTest::addRow("smooth %s: opposite turns cancel", smooth)
            << QList<QPoint>{{0, 80}, {1, -80}, {0, 80}} << QPoint(0, 0) << s;
        QTest::addRow("smooth %s: 29 degrees, one step, the rest dropped", smooth)
            << QList<QPoint>{{0, 232}, {0, 8}} << QPoint(1, 0) << s;
    }
}

void TestNetUpdateView::wheel()
{
    QFETCH(QList<QPoint>, turns);
    QFETCH(QPoint, steps);
    QFETCH(QString, smooth);

    setting("smooth zoom", smooth);
    setting("pixtest delay", QStringLiteral("70"));
    setting("smooth zoom pixtest delay", QStringLiteral("90"));
    setting("perform label placement", QStringLiteral("always"));
    ViewFixture a;
    ViewFixture b;
    ViewFixture *views[2] = {&a, &b};
    double before[2];
    for (int v = 0; v < 2; ++v) {
        NetPlot *plot = views[v]->control->netPlot();
        // One step in first, so that there is room to zoom out.
        plot->zoomOneStepIn(zoomRect(*views[v]).center());
        before[v] = zoomRect(*views[v]).width();
        views[v]->engine().labelTimer.stop();
    }

    for (const QPoint &turn : turns) {
        QWidget *canvas = canvasOf(*views[turn.x()]);
        QCursor::setPos(canvas->mapToGlobal(QPoint(canvas->width() / 3, canvas->height() / 3)));
        sendWheel(canvas, turn.y());
    }
    const int expected[2] = {steps.x(), steps.y()};
    for (int v = 0; v < 2; ++v) {
        NetUpdate &e = views[v]->engine();
        QCOMPARE(e.labelTimer.isActive(), expected[v] != 0);
        if (smooth == QLatin1String("1")) {
            // The animation takes the steps and asks for a delayed test at
            // its start; it zooms on its own ticks.
            QCOMPARE(e.smoothZoom.pending, expected[v]);
            QCOMPARE(int(e.smoothZoom.timelines.size()), expected[v] != 0 ? 1 : 0);
            if (expected[v] != 0)
                QCOMPARE(e.labelTimer.interval(), 1000);
            e.smoothZoom.stopAll();
        } else {
            const double factor = views[v]->settings().zoomFact;
            QCOMPARE(stepsBetween(before[v], zoomRect(*views[v]).width(), factor), expected[v]);
            if (expected[v] != 0)
                QCOMPARE(e.labelTimer.interval(), 70);
        }
    }
}

// The zoom keeps the point under the cursor in its place, or with "zoom
// to element" the selected element's centre.
void TestNetUpdateView::wheelCentre_data()
{
    QTest::addColumn<QString>("smooth");
    QTest::addColumn<bool>("toElement");

    QTest::newRow("plain steps about the cursor") << "0" << false;
    QTest::newRow("plain steps about the element") << "0" << true;
    QTest::newRow("smooth zoom about the cursor") << "1" << false;
    QTest::newRow("smooth zoom about the element") << "1" << true;
}

void TestNetUpdateView::wheelCentre()
{
    QFETCH(QString, smooth);
    QFETCH(bool, toElement);

    setting("smooth zoom", smooth);
    setting("zoom to element", toElement ? QStringLiteral("1") : QStringLiteral("0"));
    ViewFixture f;
    NetUpdate &e = f.engine();
    f.control->selection().selectedNodes[QStringLiteral("N3")] =
        f.data.nodes.find(QStringLiteral("N3"));
    QWidget *canvas = canvasOf(f);
    QCursor::setPos(canvas->mapToGlobal(QPoint(canvas->width() / 4, canvas->height() * 3 / 4)));
    const QPointF fixed = toElement ? e.zoomToElement().center()
                                    : f.control->netPlot()->cursorPlotPos();
    auto relative = [&] {
        const QRectF r = zoomRect(f);
        return QPointF((fixed.x() - r.left()) / r.width(), (fixed.y() - r.top()) / r.height());
    };
    const QPointF where = relative();
    const double width = zoomRect(f).width();

    setting("smooth zoom duration", QStringLiteral("30"));
    setting("smooth zoom steps", QStringLiteral("3"));
    sendWheel(canvas, 120);
    if (smooth == QLatin1String("1")) {
        // However many ticks the animation got, each zoomed in.
        QTRY_VERIFY(e.smoothZoom.timelines.empty());
        QVERIFY(zoomRect(f).width() < width / 1.019);
    } else {
        QVERIFY(zoomRect(f).width() < width / 1.4);
    }
    QVERIFY2(near(relative(), where), qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)")
                                                     .arg(where.x())
                                                     .arg(where.y())
                                                     .arg(relative().x())
                                                     .arg(relative().y())));
    if (smooth == QLatin1String("1")) {
        QCOMPARE(e.smoothZoom.useFixedPoint, toElement);
        if (toElement)
            QCOMPARE(e.smoothZoom.fixedPoint, fixed);
    }
}

// Keys on the canvas: "+" and "-" zoom a step about the middle, the arrows
// shift by a quarter of the view (step factor 1.5); a delayed test follows
// the press and a shorter one the release.  Every release that is not a
// repeat is taken; presses of other keys are passed on.
void TestNetUpdateView::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QPointF>("shift"); // in views
    QTest::addColumn<int>("delay");     // of the test asked for, -1 none

    QTest::newRow("+") << int(Qt::Key_Plus) << false << false << true << 1 << QPointF() << 2000;
    QTest::newRow("-") << int(Qt::Key_Minus) << false << false << true << -1 << QPointF() << 2000;
    QTest::newRow("left") << int(Qt::Key_Left) << false << false << true << 0 << QPointF(-0.25, 0) << 2000;
    QTest::newRow("right") << int(Qt::Key_Right) << false << false << true << 0 << QPointF(0.25, 0) << 2000;
    QTest::newRow("up") << int(Qt::Key_Up) << false << false << true << 0 << QPointF(0, 0.25) << 2000;
    QTest::newRow("down") << int(Qt::Key_Down) << false << false << true << 0 << QPointF(0, -0.25) << 2000;
    QTest::newRow("a pressed") << int(Qt::Key_A) << false << false << false << 0 << QPointF() << -1;
    QTest::newRow("release of +") << int(Qt::Key_Plus) << true << false << true << 0 << QPointF() << 250;
    QTest::newRow("release of left") << int(Qt::Key_Left) << true << false << true << 0 << QPointF() << 250;
    QTest::newRow("release of a") << int(Qt::Key_A) << true << false << true << 0 << QPointF() << -1;
    QTest::newRow("repeated release of +")
        << int(Qt::Key_Plus) << true << true << false << 0 << QPointF() << -1;
}

void TestNetUpdateView::keys()
{
    QFETCH(int, key);
    QFETCH(bool, release);
    QFETCH(bool, repeat);
    QFETCH(bool, consumed);
    QFETCH(int, steps);
    QFETCH(QPointF, shift);
    QFETCH(int, delay);

    setting("perform label placement", QStringLiteral("always"));
    ViewFixture f;
    NetUpdate &e = f.engine();
    NetPlot *plot = f.control->netPlot();
    // Two steps in: room for a step out and for shifts within the zoom base.
    plot->zoomOneStepIn(zoomRect(f).center());
    plot->zoomOneStepIn(zoomRect(f).center());
    e.labelTimer.stop();
    const QRectF before = zoomRect(f);
    QWidget *canvas = canvasOf(f);
    const QPointF middle = plot->invTransform(QPointF(canvas->width() / 2, canvas->height() / 2));

    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::NoModifier,
                    QString(), repeat);
    QCOMPARE(e.eventFilter(canvas, &event), consumed);

    const QRectF after = zoomRect(f);
    QCOMPARE(stepsBetween(before.width(), after.width(), f.settings().zoomFact), steps);
    if (steps != 0) {
        // The middle of the canvas keeps its place.
        QVERIFY(std::fabs((middle.x() - before.left()) / before.width()
                          - (middle.x() - after.left()) / after.width())
                < 1e-9);
    } else {
        QVERIFY(std::fabs(after.left() - (before.left() + shift.x() * before.width())) < 1e-9);
        QVERIFY(std::fabs(after.top() - (before.top() + shift.y() * before.height())) < 1e-9);
        QVERIFY(std::fabs(after.width() - before.width()) < 1e-9);
    }
    QCOMPARE(e.labelTimer.isActive(), delay >= 0);
    if (delay >= 0)
        QCOMPARE(e.labelTimer.interval(), delay);
}

// A resize of the plot widget is taken; events of other widgets pass.
void TestNetUpdateView::resizeOfThePlot()
{
    ViewFixture f;
    NetUpdate &e = f.engine();
    NetPlot *plot = f.control->netPlot();
    QResizeEvent resize(plot->size(), plot->size());
    QVERIFY(e.eventFilter(plot, &resize));
    QVERIFY(!e.eventFilter(plot->plot, &resize));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QVERIFY(!e.eventFilter(plot, &press));
    QWheelEvent wheel(QPointF(), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QVERIFY(!e.eventFilter(plot->plot, &wheel));
    QCOMPARE(NetUpdate::accumulatedWheelAngle, 0);

    // A real resize keeps one plot unit equally long on both axes.
    plot->resize(plot->width() + 150, plot->height());
    QApplication::processEvents();
    double sx = 0, sy = 0;
    plot->pixelScale(sx, sy);
    QVERIFY(sx > 0);
    QVERIFY(std::fabs(sx / sy - 1) < 0.01);
}

// The plot widget may go before its engine: its controller deletes it, or a
// window it was placed in is closed.  The engine stops filtering its events
// and reads nothing of it while it goes (under AddressSanitizer a read of
// the half-destroyed plot ends the test).
void TestNetUpdateView::plotGoesBeforeEngine_data()
{
    QTest::addColumn<bool>("inWindow");
    QTest::newRow("controller deletes its plot") << false;
    QTest::newRow("window deletes the plot") << true;
}

void TestNetUpdateView::plotGoesBeforeEngine()
{
    QFETCH(bool, inWindow);
    auto f = std::make_unique<ViewFixture>();
    NetUpdate &e = f->engine();
    QPointer<NetPlot> plot = f->control->netPlot();
    QWidget *canvas = canvasOf(*f);
    // An eighth of a turn step: counted by the engine, no zoom yet.
    QWheelEvent wheel(QPointF(), QPointF(), QPoint(), QPoint(0, 8), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    NetUpdate::accumulatedWheelAngle = 0;
    QCoreApplication::sendEvent(canvas, &wheel);
    QCOMPARE(NetUpdate::accumulatedWheelAngle, 1);
    NetUpdate::accumulatedWheelAngle = 0;

    if (inWindow) {
        auto *window = new QWidget;
        plot->setParent(window);
        delete window;
        QVERIFY(!plot);
        QVERIFY(!f->control->netPlot());
        QResizeEvent resize(QSize(10, 10), QSize(20, 20));
        QWidget other;
        QVERIFY(!e.eventFilter(&other, &resize));
    } else {
        // The controller's first step in its destructor.
        e.stopWatchingPlot();
        QCoreApplication::sendEvent(canvas, &wheel);
        QCOMPARE(NetUpdate::accumulatedWheelAngle, 0);
    }
    f.reset();
    QVERIFY(!plot);
}

// Both full redraws run with label placement "always" and `busy` clear,
// and give back the setting and `busy` on every way out.
void TestNetUpdateView::fullRedrawsRestore_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("placement");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("failure"); // "", "end node erased", "drawer fails"

    for (const char *slot : {"plot update", "replot"}) {
        QTest::addRow("%s", slot) << slot << "never" << false << "";
        QTest::addRow("%s while busy", slot) << slot << "proximity" << true << "";
        QTest::addRow("%s, end node erased", slot) << slot << "never" << false << "end node erased";
        QTest::addRow("%s, end node erased, busy", slot) << slot << "wait" << true << "end node erased";
        QTest::addRow("%s, drawer fails", slot) << slot << "never" << false << "drawer fails";
        QTest::addRow("%s, drawer fails, busy", slot) << slot << "proximity" << true << "drawer fails";
    }
}

void TestNetUpdateView::fullRedrawsRestore()
{
    QFETCH(QString, slot);
    QFETCH(QString, placement);
    QFETCH(bool, busy);
    QFETCH(QString, failure);

    ViewFixture f;
    NetUpdate &e = f.engine();
    auto drawer = std::make_shared<WatchingDrawer>(&e);
    e.subnetUpdate = drawer;
    drawer->failing = failure == QLatin1String("drawer fails");
    if (failure == QLatin1String("end node erased"))
        f.data.nodes.erase(QStringLiteral("N2"));
    setting("perform label placement", placement);
    e.busy = busy;

    LogCapture log;
    if (slot == QLatin1String("plot update"))
        e.do_plotupdate_and_pixtest();
    else
        e.do_replot_and_pixtest();

    QCOMPARE(tarvoGeneralProps::get(QStringLiteral("perform label placement")), placement);
    QCOMPARE(e.busy, busy);
    QCOMPARE(drawer->placementSeen.value(0), QStringLiteral("always"));
    QCOMPARE(drawer->busySeen.value(0, true), false);
    const QString entry = slot == QLatin1String("plot update")
                              ? QStringLiteral("NetUpdate::do_plotupdate_and_pixtest")
                              : QStringLiteral("NetUpdate::do_replot_and_pixtest");
    QCOMPARE(log.count(QtCriticalMsg, entry), failure == QLatin1String("drawer fails") ? 1 : 0);
    if (failure.isEmpty()) {
        // The forced test places labels; the plot update's last test
        // follows the user's setting again, unless the view is busy.
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Pixtest (incl.")), 1);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Pixtest_noLabels")),
                 slot == QLatin1String("plot update") && !busy ? 1 : 0);
    } else if (failure == QLatin1String("end node erased")) {
        QVERIFY(log.count(QtCriticalMsg, QStringLiteral("NetUpdate::updatePlot")) >= 1);
        QVERIFY(log.count(QtCriticalMsg, QStringLiteral("NetUpdate::pixtest")) >= 1);
    }
}

QTEST_MAIN(TestNetUpdateView)
#include "tst_netupdateview.moc"
