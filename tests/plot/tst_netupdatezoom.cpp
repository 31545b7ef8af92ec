// The update engine's view geometry and view slots: network extent, aspect
// fit, zoom to the selected element, mouse modes, the zoom answers, the first
// drawing, and entries that fail on a broken model.

#include "logcapture.h"
#include "viewfixture.h"

#include "plot/selection.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>

#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Leaves the model empty, so the engine has to fall back on its default extent.
void noNetwork(NetData &)
{
}

void oneNode(NetData &data)
{
    // The lone node at (5, 7) has no extent of its own. Widened by 10 on each side it gives -5..15
    // and -3..17, the bounds expected below.
    data.addElement(makeElement({{"name", "K"}, {"type", "n"}, {"x", "5"}, {"y", "7"}}));
}

// Two nodes and a text box, an edge 1000 apart in x, a short edge (8 in x,
// 40 in y), and a node at (-5, -3).
void spread(NetData &data)
{
    auto node = [&](const char *name, const char *x, const char *y) {
        data.addElement(makeElement({{"name", name}, {"type", "n"}, {"x", x}, {"y", y}}));
    };
    // Each outer bound comes from a different element: B sets the largest x, NEG the smallest y,
    // and the text box both the smallest x (-40) and the largest y (500). Moving one of them
    // changes the numbers in several tests.
    node("A", "0", "0");
    node("B", "1000", "20");
    node("C", "8", "40");
    node("NEG", "-5", "-3");
    // AB spans 1000 by 20 with its midpoint at (500, 10); AC spans 8 by 40 with its midpoint at
    // (4, 20). The zoom rows below expect these midpoints as centres.
    data.addElement(makeElement({{"name", "AB"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"}}));
    data.addElement(makeElement({{"name", "AC"}, {"type", "p"}, {"node1", "A"}, {"node2", "C"}}));
    data.addElement(makeElement({{"name", "BOX"}, {"type", "tBox"}, {"x", "-40"}, {"y", "500"}}));
}

QRectF zoomRect(ViewFixture &f)
{
    // This is the entry of the zoomer's stack at its current index, so it changes with each zoom
    // step.
    return f.control->netPlot()->zoomer->zoomRect();
}

double canvasRatio(ViewFixture &f)
{
    const QWidget *canvas = f.control->netPlot()->plot->canvas();
    // The cast comes before the division; two ints would cut the ratio down to a whole number.
    return double(canvas->width()) / canvas->height();
}

// Stores the result of find() unchecked, so the name must belong to a node already in the network.
// The entry refers into the model and must not be used after that node is erased.
void selectNode(ViewFixture &f, const char *name)
{
    Selection &sel = f.control->selection();
    sel.selectedNodes[QString::fromUtf8(name)] = f.data.nodes.find(QString::fromUtf8(name));
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot ending in _data first to
// supply the rows of its namesake. The tests share no fixture: each row builds its own
// ViewFixture.
class TestNetUpdateZoom : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and again for each data row, so the
        // defaults are registered before a test sets its own properties.
        tarvoGeneralProps::registerDefaults();
    }

    void networkBounds_data();
    void networkBounds();
    void fitToCanvasAspect_data();
    void fitToCanvasAspect();
    void zoomToElement_data();
    void zoomToElement();
    void mouseModes();
    void zoomToSelectedEleInSteps();
    void zoomToSelectedEleAtTarget();
    void zoomedStartsTestOnlyInZoomMode_data();
    void zoomedStartsTestOnlyInZoomMode();
    void zoominFitsTheNetworkAndOpensRecordsByView_data();
    void zoominFitsTheNetworkAndOpensRecordsByView();
    void resetViewToFullSize();
    void updateZoomLimits();
    void showSubnetSelection();
    void brokenModelEndsEntries_data();
    void brokenModelEndsEntries();
};

void TestNetUpdateZoom::networkBounds_data()
{
    // A void pointer is a type QVariant already handles, so the fill functions need no metatype
    // declaration. Each row must hold a function of the signature that networkBounds() casts back
    // to.
    QTest::addColumn<void *>("fill");
    QTest::addColumn<QList<double>>("expected"); // xmin xmax ymin ymax minDx minDy

    // With no edge to measure, the last two values stay at 1000, here and in the next row.
    QTest::newRow("empty network") << reinterpret_cast<void *>(&noNetwork)
                                   << QList<double>{0, 1000, 0, 1000, 1000, 1000};
    QTest::newRow("one node widened by 10") << reinterpret_cast<void *>(&oneNode)
                                            << QList<double>{-5, 15, -3, 17, 1000, 1000};
    // The text box widens the extent; the edge of 8 in x does not lower
    // minDx, its 40 in y lowers minDy.
    QTest::newRow("nodes, edges and a box") << reinterpret_cast<void *>(&spread)
                                            << QList<double>{-40, 1000, -3, 500, 1000, 20};
}

void TestNetUpdateZoom::networkBounds()
{
    QFETCH(void *, fill);
    QFETCH(QList<double>, expected);
    ViewFixture f(reinterpret_cast<void (*)(NetData &)>(fill));
    QList<double> b{0, 0, 0, 0, 0, 0};
    // The six results come back through reference parameters, in the order of the expected column.
    f.engine().networkBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    QCOMPARE(b, expected);
}

// Canvas ratio r; rectangles as (width, height) and the expected size.
void TestNetUpdateZoom::fitToCanvasAspect_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("grows"); // "height", "width" or "none"

    // 4000 by 10 is far flatter than the canvas. At a ratio of 2, for example, the width would
    // stay 4000 and the height become 2000.
    QTest::newRow("flat: the height grows") << QSizeF(4000, 10) << "height";
    QTest::newRow("tall: the width grows") << QSizeF(10, 100) << "width";
    // Wider than high but narrower than the canvas: the width grows, the
    // height is never cut.
    QTest::newRow("wide, yet narrower than the canvas") << QSizeF(110, 100) << "width";
    // A zero size has no ratio to correct, so it must come back unchanged and not as a division by
    // zero.
    QTest::newRow("empty stays empty") << QSizeF(0, 0) << "none";
}

void TestNetUpdateZoom::fitToCanvasAspect()
{
    QFETCH(QSizeF, size);
    QFETCH(QString, grows);
    ViewFixture f(oneNode, 900, 400);
    // The ratio is measured on the real canvas and not worked out from 900 and 400, as axes and
    // margins also take up room in a plot.
    const double r = canvasRatio(f);
    // The row of 110 by 100 has a ratio of 1.1 and only counts as narrower than the canvas if the
    // canvas ratio is above that.
    QVERIFY(r > 1.2);

    // The rectangle lies off the origin, so growth from a corner instead of the centre would show
    // up as a shifted centre.
    const QRectF in(QPointF(-7, 3), size);
    const QRectF out = f.engine().fitToCanvasAspect(in);
    QVERIFY(qAbs(out.center().x() - in.center().x()) < 1e-9);
    QVERIFY(qAbs(out.center().y() - in.center().y()) < 1e-9);
    if (grows == QLatin1String("height")) {
        QCOMPARE(out.width(), in.width());
        QCOMPARE(out.height(), in.width() / r);
    } else if (grows == QLatin1String("width")) {
        QCOMPARE(out.height(), in.height());
        QCOMPARE(out.width(), in.height() * r);
    } else {
        QCOMPARE(out.size(), QSizeF(0, 0));
    }
}

void TestNetUpdateZoom::zoomToElement_data()
{
    QTest::addColumn<QString>("kind"); // "none", "node", "edge", "box", "subnet"
    QTest::addColumn<QString>("name");
    // A null point also marks the rows in which the view must stay as it is, so a real target
    // centred on (0, 0) can't be expressed here.
    QTest::addColumn<QPointF>("centre"); // unused for "none"
    QTest::addColumn<double>("minWidth");

    QTest::newRow("nothing selected") << "none" << "" << QPointF() << 0.0;
    QTest::newRow("node") << "node" << "C" << QPointF(8, 40) << 0.0;
    QTest::newRow("node at negative x and y") << "node" << "NEG" << QPointF(-5, -3) << 0.0;
    // The edge is 1000 wide and the view must be at least 2000, so both end nodes stay well inside
    // it.
    QTest::newRow("edge 1000 apart in x") << "edge" << "AB" << QPointF(500, 10) << 2000.0;
    QTest::newRow("text box") << "box" << "BOX" << QPointF(-40, 500) << 0.0;
    // The test creates no record for S, so there is nothing to zoom to and the current view is
    // expected.
    QTest::newRow("sub-network without record") << "subnet" << "S" << QPointF() << 0.0;
    QTest::newRow("sub-network by its first edge") << "subnet" << "T" << QPointF(4, 20) << 0.0;
    // The centre follows from the extent set in the test: (0 + 20) / 2 = 10 and (20 + 40) / 2 =
    // 30.
    QTest::newRow("sub-network by its extent") << "subnet" << "U" << QPointF(10, 30) << 0.0;
}

void TestNetUpdateZoom::zoomToElement()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QPointF, centre);
    QFETCH(double, minWidth);

    ViewFixture f(spread);
    // Properties are stored as text. The value must match the 4.0 used for the minimum size at the
    // end of this test.
    tarvoGeneralProps::set(QStringLiteral("zoom to element: factor"), QStringLiteral("4.0"));
    NetUpdate &e = f.engine();
    // T gets an edge but no extent, and U an extent but no edge, so each record leaves only one
    // way to find its centre.
    SubnetRecord &t = e.subnetRecords[QStringLiteral("T")];
    t.edges << QStringLiteral("AC");
    SubnetRecord &u = e.subnetRecords[QStringLiteral("U")];
    u.xMin = 0;
    u.xMax = 20;
    u.yMin = 20;
    u.yMax = 40;

    Selection &sel = f.control->selection();
    if (kind == QLatin1String("node"))
        sel.selectedNodes[name] = f.data.nodes.find(name);
    else if (kind == QLatin1String("edge"))
        sel.selectedEdges[name] = f.data.edges.find(name);
    else if (kind == QLatin1String("box"))
        sel.selectedBoxes[name] = f.data.tBoxes.find(name);
    else if (kind == QLatin1String("subnet")) {
        // A sub-network is selected through two members: its name in the set and the same name as
        // the current one.
        sel.selectedSubnets.insert(name);
        sel.current = name;
    }

    // Taken before the call, as this is what zoomToElement() has to return when it finds no
    // target.
    const QRectF current = zoomRect(f);
    const QRectF r = e.zoomToElement();
    if (kind == QLatin1String("none") || centre.isNull()) {
        QCOMPARE(r, current);
        return;
    }
    QVERIFY(r != current);
    QVERIFY(qAbs(r.center().x() - centre.x()) < 1e-9);
    QVERIFY(qAbs(r.center().y() - centre.y()) < 1e-9);
    // The result must already have the canvas ratio; otherwise the zoom would show a different
    // area from the one computed.
    QVERIFY(qAbs(r.width() / r.height() - canvasRatio(f)) < 1e-9);
    // At least the minimum zoom size times the factor in both directions.
    const QSizeF min = f.settings().minZoomSize * 4.0;
    QVERIFY(r.width() >= min.width() - 1e-9);
    QVERIFY(r.height() >= min.height() - 1e-9);
    QVERIFY(r.width() >= minWidth);
}

void TestNetUpdateZoom::mouseModes()
{
    ViewFixture f(oneNode);
    NetUpdate &e = f.engine();
    NetPlot *plot = f.control->netPlot();
    // Packs the mode, zoomer, panner and cursor into one string, so a failed comparison shows all
    // four together.
    auto state = [&] {
        return QString::asprintf("%d %d %d %d", e.mouseMode, int(plot->zoomer->isEnabled()),
                                 int(plot->panner->isEnabled()),
                                 int(plot->plot->canvas()->cursor().shape()));
    };
    const QString zoom = QString::asprintf("0 1 0 %d", int(Qt::CrossCursor));
    const QString pick = QString::asprintf("1 0 1 %d", int(Qt::ArrowCursor));

    // The engine starts in pick and pan mode, before any call to setMouseMode().
    QCOMPARE(state(), pick);
    e.setMouseMode(0);
    QCOMPARE(state(), zoom);
    e.toggleMouseMode();
    QCOMPARE(state(), pick);
    e.toggleMouseMode();
    QCOMPARE(state(), zoom);
    // Another value is only stored; toggling then does nothing.
    e.setMouseMode(5);
    // The value 5 arrives while zoom mode is on, so the zoomer, panner and cursor keep that state.
    QCOMPARE(state(), QString::asprintf("5 1 0 %d", int(Qt::CrossCursor)));
    e.toggleMouseMode();
    QCOMPARE(state(), QString::asprintf("5 1 0 %d", int(Qt::CrossCursor)));
    e.setMouseMode(1);
    QCOMPARE(state(), pick);
}

void TestNetUpdateZoom::zoomToSelectedEleInSteps()
{
    ViewFixture f(spread);
    tarvoGeneralProps::set(QStringLiteral("pixtest delay"), QStringLiteral("20"));
    tarvoGeneralProps::set(QStringLiteral("perform label placement"), QStringLiteral("always"));
    NetUpdate &e = f.engine();
    selectNode(f, "C");
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    // The steps are counted from this index, so the test does not depend on how deep the fixture's
    // zoom stack already is.
    const uint index = zoomer->zoomRectIndex();
    const QRectF before = zoomRect(f);

    e.zoomToSelectedEle(3);
    QCOMPARE(zoomer->zoomRectIndex(), index + 3);
    const double step = f.settings().zoomFact;
    // Each step divides the width by the zoom factor, so three steps divide it by the cube. With a
    // factor of 2, a width of 1000 would become 125.
    QVERIFY(qAbs(zoomRect(f).width() - before.width() / (step * step * step)) < 1e-6);
    // One delayed pixel test, with the configured delay.
    QVERIFY(e.labelTimer.isActive());
    QCOMPARE(e.labelTimer.interval(), 20);
    QVERIFY(!e.noLabelTimer.isActive());
    // Without this stop, the timer would still be running from the first call and the last check
    // would prove nothing.
    e.labelTimer.stop();

    e.zoomToSelectedEle(-1);
    // Zooming out also pushes a new rectangle: the index goes from 3 to 4 above the start, not
    // back to 2.
    QCOMPARE(zoomer->zoomRectIndex(), index + 4);
    QVERIFY(zoomRect(f).width() > before.width() / (step * step * step) * 1.01);
    QVERIFY(e.labelTimer.isActive());
}

void TestNetUpdateZoom::zoomToSelectedEleAtTarget()
{
    ViewFixture f(spread);
    // "wait" admits a test by time-stamping it: a visible trace of a run.
    tarvoGeneralProps::set(QStringLiteral("perform label placement"), QStringLiteral("wait"));
    NetUpdate &e = f.engine();
    selectNode(f, "C");
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    const uint index = zoomer->zoomRectIndex();

    // -1 serves as a marker: any admitted test replaces it with a time of 0 or more.
    e.lastPixtestTime = -1;
    e.zoomToSelectedEle();
    // Without a step count the call reaches the target in a single zoom, hence one new stack
    // entry.
    QCOMPARE(zoomer->zoomRectIndex(), index + 1);
    QVERIFY(e.lastPixtestTime >= 0);
    QVERIFY(!e.labelTimer.isActive());

    // At the target already: neither a zoom nor a test.
    e.lastPixtestTime = -1;
    e.zoomToSelectedEle();
    QCOMPARE(zoomer->zoomRectIndex(), index + 1);
    QCOMPARE(e.lastPixtestTime, -1);
}

void TestNetUpdateZoom::zoomedStartsTestOnlyInZoomMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("test");

    QTest::newRow("pick and pan") << 1 << false << false;
    QTest::newRow("zoom") << 0 << false << true;
    QTest::newRow("zoom while busy") << 0 << true << false;
}

void TestNetUpdateZoom::zoomedStartsTestOnlyInZoomMode()
{
    QFETCH(int, mode);
    QFETCH(bool, busy);
    QFETCH(bool, test);

    ViewFixture f(spread);
    tarvoGeneralProps::set(QStringLiteral("perform label placement"), QStringLiteral("always"));
    NetUpdate &e = f.engine();
    e.setMouseMode(mode);
    e.busy = busy;
    QSignalSpy navigator(&e, &NetUpdate::updateNavigator);
    QRectF r = zoomRect(f);
    // The rectangle has to differ from the current one, as the zoomer emits no signal for an
    // unchanged view.
    r.setWidth(r.width() / 2);
    f.control->netPlot()->zoomer->zoom(r);
    // The navigator is told about the new view in each row, whatever the mode and the busy flag;
    // only the pixel test depends on them.
    QCOMPARE(navigator.count(), 1);
    QCOMPARE(e.labelTimer.isActive(), test);
    // No delay is set in this test, so 250 is the default, in milliseconds.
    if (test)
        QCOMPARE(e.labelTimer.interval(), 250);
    QCOMPARE(e.busy, busy);
}

void TestNetUpdateZoom::zoominFitsTheNetworkAndOpensRecordsByView_data()
{
    QTest::addColumn<bool>("subnetView");
    QTest::newRow("main view: closed") << false;
    QTest::newRow("sub-network window: opened") << true;
}

void TestNetUpdateZoom::zoominFitsTheNetworkAndOpensRecordsByView()
{
    QFETCH(bool, subnetView);
    ViewFixture f(spread);
    NetUpdate &e = f.engine();
    // Both records start in the state opposite to the expected one, so a record that is left
    // untouched fails the test. One of them is nested, which shows that the change isn't limited
    // to the top level.
    e.subnetRecords[QStringLiteral("S")].open = !subnetView;
    e.subnetRecords[QStringLiteral("S|T")].open = !subnetView;
    f.control->setSubnetView(subnetView);
    tarvoGeneralProps::set(QStringLiteral("perform label placement"), QStringLiteral("always"));
    e.busy = false;

    f.control->initGraph();
    for (const auto &entry : e.subnetRecords)
        QCOMPARE(entry.second.open, subnetView);
    // No pixel test was started and busy is back.
    QVERIFY(!e.labelTimer.isActive());
    QVERIFY(!e.noLabelTimer.isActive());
    QVERIFY(!e.busy);
    // The view shows the whole network as the zoom base.
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    // Index 0 is the zoom base, the view to which zooming out returns.
    QCOMPARE(zoomer->zoomRectIndex(), 0u);
    const QRectF view = zoomRect(f);
    QVERIFY(view.contains(QRectF(QPointF(-40, -3), QPointF(1000, 500))));
    // With autoscaling still on, the next replot would derive the scales from the plot items and
    // lose the fitted view.
    QVERIFY(!f.control->netPlot()->plot->axisAutoScale(QwtPlot::xBottom));
    QVERIFY(!f.control->netPlot()->plot->axisAutoScale(QwtPlot::yLeft));
}

void TestNetUpdateZoom::resetViewToFullSize()
{
    ViewFixture f(spread);
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    QRectF r = zoomRect(f);
    r.setWidth(r.width() / 4);
    zoomer->zoom(r);
    // Makes sure that the view really left the base; otherwise the reset below would have nothing
    // to undo.
    QVERIFY(zoomer->zoomRectIndex() > 0);
    // The network grows; the reset takes the new extent as base.
    f.data.nodes.at(QStringLiteral("B"))[QStringLiteral("x")] = QStringLiteral("3000");
    f.engine().resetViewToFullSize();
    QCOMPARE(zoomer->zoomRectIndex(), 0u);
    QVERIFY(zoomRect(f).contains(QPointF(3000, 20)));
    f.engine().resetViewToOriginalSize();
    QCOMPARE(zoomer->zoomRectIndex(), 0u);
}

void TestNetUpdateZoom::updateZoomLimits()
{
    ViewFixture f(spread);
    PlotSettings &s = f.settings();
    // Placeholder sizes far from the expected ones, so both must be overwritten.
    s.fullSize = QSizeF(1, 1);
    s.minZoomSize = QSizeF(1, 1);
    f.engine().updateZoomLimits();
    // 1.1 times the extent (-40 .. 1000, -3 .. 500); the minimum zoom is a
    // hundredth of it, or the smallest edge extent (1000, 20) above 10
    // where that is smaller.
    QCOMPARE(s.fullSize, QSizeF(1040 * 1.1, 503 * 1.1));
    // The limits are 1144 by 553.3 and 11.44 by 5.533. The hundredth wins in both directions, as
    // it is smaller than the edge extents of 1000 and 20.
    QCOMPARE(s.minZoomSize, QSizeF(1040 * 1.1 / 100, 503 * 1.1 / 100));
}

void TestNetUpdateZoom::showSubnetSelection()
{
    ViewFixture f(spread);
    NetUpdate &e = f.engine();
    QwtPlot *plot = f.control->netPlot()->plot;
    // Owns the curves, while the records hold plain pointers. Growing the vector moves only the
    // owners, so those pointers stay valid. Declared after the fixture, it is destroyed first, and
    // each curve detaches itself before the plot goes.
    std::vector<std::unique_ptr<QwtPlotCurve>> frames;
    auto record = [&](const char *path, const char *parent, bool visible) {
        SubnetRecord &r = e.subnetRecords[QString::fromUtf8(path)];
        frames.push_back(std::make_unique<QwtPlotCurve>());
        r.frameCurve = frames.back().get();
        r.frameCurve->attach(plot);
        r.frameCurve->setVisible(visible);
        r.parent = QString::fromUtf8(parent);
    };
    // A starts hidden and B visible, the reverse of what is expected, so the call has to change
    // both.
    record("A", "", false);
    record("B", "", true);
    record("A|C", "A", false);
    e.subnetRecords[QStringLiteral("D")]; // no frame
    Selection &sel = f.control->selection();
    // The lower-case name must still match record A. The nested A|C is selected too, but has a
    // parent and so must stay hidden.
    sel.selectedSubnets.insert(QStringLiteral("a"));
    sel.selectedSubnets.insert(QStringLiteral("A|C"));

    e.showSubnetSelection();
    // Top level only, names compared without regard to case.
    QVERIFY(e.subnetRecords.at(QStringLiteral("A")).frameCurve->isVisible());
    QVERIFY(!e.subnetRecords.at(QStringLiteral("B")).frameCurve->isVisible());
    QVERIFY(!e.subnetRecords.at(QStringLiteral("A|C")).frameCurve->isVisible());
    // The frames are destroyed before the fixture, so the records are dropped here and never hold
    // pointers to deleted curves.
    e.subnetRecords.clear();
}

// An end node erased after the check: the entries log and end, busy as it
// was.
void TestNetUpdateZoom::brokenModelEndsEntries_data()
{
    // The entry name both selects the call and forms the text looked up in the log, so it must
    // equal the method's name.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("busy");

    QTest::newRow("updatePlot") << "updatePlot" << false;
    QTest::newRow("updatePlot while busy") << "updatePlot" << true;
    QTest::newRow("zoomini") << "zoomini" << false;
    QTest::newRow("zoomini while busy") << "zoomini" << true;
    QTest::newRow("initZoomLimits") << "initZoomLimits" << false;
    QTest::newRow("zoomToSelectedEle") << "zoomToSelectedEle" << false;
}

void TestNetUpdateZoom::brokenModelEndsEntries()
{
    QFETCH(QString, entry);
    QFETCH(bool, busy);

    ViewFixture f(spread);
    NetUpdate &e = f.engine();
    // The selected edge gives zoomToSelectedEle() a target whose end node is about to vanish.
    // Erasing the node leaves AC in the edge map, still naming C as its second node.
    f.control->selection().selectedEdges[QStringLiteral("AC")] =
        f.data.edges.find(QStringLiteral("AC"));
    f.data.nodes.erase(QStringLiteral("C"));
    e.busy = busy;

    // Created after the setup, just before the call under test, as exactly one critical message is
    // expected from that call.
    LogCapture log;
    if (entry == QLatin1String("updatePlot"))
        e.updatePlot(true, 1, 1);
    else if (entry == QLatin1String("zoomini"))
        e.zoomini(true, false);
    else if (entry == QLatin1String("initZoomLimits"))
        e.initZoomLimits();
    else
        e.zoomToSelectedEle(2);
    QVERIFY2(log.count(QtCriticalMsg, QStringLiteral("NetUpdate::") + entry) == 1,
             qPrintable(log.texts(QtCriticalMsg).join(QLatin1Char('\n'))));
    // The rows with busy set show that the old value is restored and not simply cleared. They also
    // log the failure, so a set flag does not make these entries return early.
    QCOMPARE(e.busy, busy);
}

// The tests create widgets, which need the application object that this macro sets up before
// running them.
QTEST_MAIN(TestNetUpdateZoom)
#include "tst_netupdatezoom.moc"
