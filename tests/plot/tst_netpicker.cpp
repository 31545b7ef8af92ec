// The picker on a shown plot: which element a click picks under each setting,
// button and modifier, the rectangle selection and its follow loop, keys,
// marking from other windows and the signals.
//
// Mouse events are sent to the canvas as QMouseEvents carrying their buttons;
// the cursor position that a drag reads is set with QCursor::setPos.

#include "elementfixtures.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/menubuilder.h"
#include "plot/netpicker.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotitems.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Adds one element from name and value pairs. A zero EleType means the addition was refused.
// QVERIFY then records the failure and returns from this helper alone, so the calling test goes
// on.
void add(NetData &data, std::initializer_list<std::pair<const char *, const char *>> props)
{
    QVERIFY(data.addElement(makeElement(props)) != NetData::EleType(0));
}

// Coordinates go in as text, since elements hold their properties as strings; position() turns
// them back into numbers. The type decides the pick distance: "n" nodes are measured by nodeMag,
// the others by symMag.
void node(NetData &data, const char *name, const char *x, const char *y, const char *type = "n")
{
    add(data, {{"name", name}, {"type", type}, {"x", x}, {"y", y}});
}

// The ends are given by name and need not exist: rectangleOverAnEdgeWithAMissingEndNode adds an
// edge to a node that is not there.
void edge(NetData &data, const char *name, const char *n1, const char *n2)
{
    add(data, {{"name", name}, {"type", "p"}, {"node1", n1}, {"node2", n2}});
}

// A square A (0,0), B (100,0), C (100,100), D (0,100) with the edges AB, BC,
// CD; P, Q1 and Q2 (type pset) at (200,0) and twice at (200,100); the edges
// FG1 from (0,200) to (100,200) and HI 5 above it; the text box T1 at
// (200,200); S|n (300,0) inside the closed sub-network S, H|n (300,100)
// inside the layer-hidden H, U|V|w (300,200) two sub-networks deep and W|x
// (300,250) inside no drawn sub-network.
void pickNetwork(NetData &data)
{
    node(data, "A", "0", "0");
    node(data, "B", "100", "0");
    node(data, "C", "100", "100");
    node(data, "D", "0", "100");
    edge(data, "AB", "A", "B");
    edge(data, "BC", "B", "C");
    edge(data, "CD", "C", "D");
    node(data, "P", "200", "0", "pset");
    node(data, "Q1", "200", "100", "pset");
    node(data, "Q2", "200", "100", "pset");
    node(data, "F", "0", "200");
    node(data, "G", "100", "200");
    node(data, "H", "0", "205");
    node(data, "I", "100", "205");
    edge(data, "FG1", "F", "G");
    edge(data, "HI", "H", "I");
    add(data, {{"name", "T1"}, {"type", "tBox"}, {"x", "200"}, {"y", "200"}});
    node(data, "S|n", "300", "0");
    node(data, "H|n", "300", "100");
    node(data, "U|V|w", "300", "200");
    node(data, "W|x", "300", "250");
}

// Two edges 0.3 apart near 5,000,000: LA from L1 to L2, LB above it.
void farNetwork(NetData &data)
{
    // The distance of 0.3 is smaller than a float can hold here: near 5,000,000 its steps are 0.5.
    // The two edges can be told apart reliably only if the coordinates stay in double.
    node(data, "L1", "5000000", "5000000");
    node(data, "L2", "5000010", "5000000");
    node(data, "L3", "5000000", "5000000.3");
    node(data, "L4", "5000010", "5000000.3");
    edge(data, "LA", "L1", "L2");
    edge(data, "LB", "L3", "L4");
}

// The picker's view: the plot shown offscreen at 800 x 600 without a
// sub-network drawer (the records are made here), nodeMag 5, symMag 10,
// every symbol and curve visible.
struct PickView
{
    // Members are destroyed in reverse order, so the control goes first, while the data it points
    // to and the directory still exist. Keep control declared last.
    QTemporaryDir dir;
    NetData data;
    std::unique_ptr<NetVisControl> control;

    // Fills the data before the control is built on it, shows the plot, and builds the graph
    // before setting sizes, axes and visibility. A test that needs other elements passes its own
    // fill function.
    explicit PickView(void (*fill)(NetData &) = pickNetwork)
    {
        fill(data);
        control.reset(new NetVisControl(&data, dir.path()));
        control->useSubnetUpdate(false);
        // A right click's menu is not run.
        plot()->menuRunner = [](QMenu *, const QPoint &) {};
        plot()->resize(800, 600);
        plot()->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot()));
        control->initGraph();
        // These two values give the distances used in pickRules: nodeMag + 5 is 10 pixels for "n"
        // nodes, and twice symMag is 20 pixels for other nodes and text boxes.
        plot()->settings.nodeMag = 5;
        plot()->settings.symMag = 10;
        // The 400 by 350 units on a plot of 800 x 600 come to less than 2 pixels per unit. Nodes
        // 100 units apart are thus far outside each other's pick distance, while edges 5 units
        // apart are both within 10 pixels.
        setAxes(-50, 350, -50, 300);
        // Hidden symbols and curves are not picked, so everything is made visible here and a test
        // hides what it needs hidden.
        for (const elements *c : {&data.nodes, &data.tBoxes})
            for (const auto &e : *c)
                items().symbolMarker(e.first)->setVisible(true);
        for (const auto &e : data.edges)
            items().curve(e.first)->setVisible(true);
        // Set last, so that a mode read later comes from the test's own events and not from the
        // set-up.
        selection().mode = Selection::Idle;
    }

    // The accessors go through the control at each call. After control.reset(), as in
    // followLoopEndsWhenTheViewIsGone, none of them may be called.
    NetPlot *plot() { return control->netPlot(); }
    QWidget *canvas() { return plot()->plot->canvas(); }
    NetPicker &picker() { return control->netPicker(); }
    Selection &selection() { return control->selection(); }
    NetUpdate &engine() { return control->netUpdate(); }
    PlotItems &items() { return *plot()->plotItems; }

    // setAxisScale only stores the range. updateAxes works it into the scales at once, so that the
    // next pixel() converts with the new axes.
    void setAxes(double x0, double x1, double y0, double y1)
    {
        plot()->plot->setAxisScale(QwtPlot::xBottom, x0, x1);
        plot()->plot->setAxisScale(QwtPlot::yLeft, y0, y1);
        plot()->plot->updateAxes();
        plot()->plot->replot();
    }

    // A sub-network record; with a frame from (x0,y0) to (x1,y1).
    SubnetRecord &record(const QString &name, bool open)
    {
        // The record is created on first use. Another call with the same name returns the same
        // record and overwrites its open state.
        SubnetRecord &r = engine().subnetRecords[name];
        r.name = name;
        r.open = open;
        return r;
    }
    // Draws the frame as a closed line of five samples, the first corner repeated, and stores the
    // same limits in the record. The corners are not sorted, so (x0,y0) must be the lower left
    // one. The attached curve is left to the plot, which by default deletes its items.
    void frame(SubnetRecord &r, double x0, double y0, double x1, double y1)
    {
        auto *curve = new QwtPlotCurve;
        const double x[5] = {x0, x1, x1, x0, x0};
        const double y[5] = {y0, y0, y1, y1, y0};
        curve->setSamples(x, y, 5);
        curve->attach(plot()->plot);
        r.frameCurve = curve;
        r.xMin = x0;
        r.yMin = y0;
        r.xMax = x1;
        r.yMax = y1;
    }

    // Looks among the nodes, then the text boxes. Any other name gives a point far outside the
    // views used here, so a mistyped target hits nothing. Edges are not looked up; aim at them
    // with "x,y".
    QPointF position(const QString &name)
    {
        const element *e = findPtr(data.nodes, name);
        if (!e)
            e = findPtr(data.tBoxes, name);
        if (!e)
            return QPointF(1e9, 1e9);
        return QPointF(e->at(keyX).toDouble(), e->at(keyY).toDouble());
    }

    // "NAME", "x,y" (plot coordinates), either followed by "@dx,dy" (pixels).
    QPoint pixel(const QString &target)
    {
        // "50,0@0,-4" splits into the plot point (50,0) and an offset of 4 pixels up, as pixel y
        // grows downwards. "A@3,0" has no comma before the "@", so A is taken as a name. Names
        // with a comma or "@" cannot be targets.
        const QStringList parts = target.split(QLatin1Char('@'));
        QPointF p;
        const QStringList xy = parts.at(0).split(QLatin1Char(','));
        if (xy.size() == 2)
            p = QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
        else
            p = position(parts.at(0));
        // Rounding to whole pixels can shift the point by up to half a pixel. The rows of
        // pickRules therefore stay a full pixel away from a limit, such as 9 and 11 around 10.
        QPoint px = plot()->transform(p).toPoint();
        if (parts.size() == 2) {
            const QStringList d = parts.at(1).split(QLatin1Char(','));
            px += QPoint(d.at(0).toInt(), d.at(1).toInt());
        }
        return px;
    }

    // Here buttons is the state after the event, as Qt reports it: a press includes its own
    // button, a release no longer does. sendEvent returns only after the event has been handled,
    // so the results can be checked right away.
    bool mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods, const QPoint &px)
    {
        QMouseEvent ev(type, QPointF(px), QPointF(canvas()->mapToGlobal(px)), button, buttons,
                       mods);
        return QCoreApplication::sendEvent(canvas(), &ev);
    }
    bool press(const QString &target, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return mouse(QEvent::MouseButtonPress, button, button, mods, pixel(target));
    }
    bool release(const QString &target, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, mods, pixel(target));
    }
    // Moves the cursor to the canvas pixel and hands the move with the left
    // button held to the picker; true when the picker consumed it.
    bool dragTo(const QPoint &px, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The cursor moves first because the picker reads it while handling the drag. The event
        // then goes straight to the picker's filter rather than through the canvas, so the result
        // is the picker's answer alone.
        QCursor::setPos(canvas()->mapToGlobal(px));
        QMouseEvent ev(QEvent::MouseMove, QPointF(px), QPointF(canvas()->mapToGlobal(px)),
                       Qt::NoButton, Qt::LeftButton, mods);
        return picker().eventFilter(canvas(), &ev);
    }
    // A key press handed to the picker; true when it consumed it.
    bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent ev(QEvent::KeyPress, k, mods);
        return picker().eventFilter(canvas(), &ev);
    }

    // "n:A e:AB b:T1 s:S" in the selection's order.
    QString selected()
    {
        // Groups come as nodes, edges, boxes and sub-networks, each in its container's order.
        // Expected strings must list them the same way: picking AB gives "n:A n:B e:AB".
        QStringList out;
        for (const auto &e : selection().selectedNodes)
            out << QStringLiteral("n:") + e.first;
        for (const auto &e : selection().selectedEdges)
            out << QStringLiteral("e:") + e.first;
        for (const auto &e : selection().selectedBoxes)
            out << QStringLiteral("b:") + e.first;
        for (const auto &s : selection().selectedSubnets)
            out << QStringLiteral("s:") + s;
        return out.join(QLatin1Char(' '));
    }
    // Selects the tokens of `selected()`'s form directly.
    void preselect(const QString &tokens)
    {
        // Writes to the selection without a press, a signal or outlines. Nodes, edges and boxes
        // are stored as iterators into the data, so their names must exist there; a sub-network is
        // stored by name alone.
        Selection &sel = selection();
        for (const QString &t : tokens.split(QLatin1Char(' '), QString::SkipEmptyParts)) {
            // Cuts off the two characters of the prefix: "n:S|n" gives "S|n".
            const QString name = t.mid(2);
            if (t.startsWith(QLatin1String("n:")))
                sel.selectedNodes.insert_or_assign(name, data.nodes.find(name));
            else if (t.startsWith(QLatin1String("e:")))
                sel.selectedEdges.insert_or_assign(name, data.edges.find(name));
            else if (t.startsWith(QLatin1String("b:")))
                sel.selectedBoxes.insert_or_assign(name, data.tBoxes.find(name));
            else
                sel.selectedSubnets.insert(name);
        }
    }
};

} // namespace

// Each test builds its own PickView, sends it events and compares the selection, its mode and the
// signals. The picker's static flags are shared by all views of the process, which is why init()
// resets them.
class TestNetPicker : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each data row. Some tests end with flags
    // set: pickRules never releases its button, and followLoopScrollsUntilTheRelease leaves
    // following true, which would make the next test's drags disappear.
    void init()
    {
        tarvoGeneralProps::registerDefaults();
        NetPicker::pressPending = false;
        NetPicker::buttonDown = false;
        NetPicker::following = false;
    }

    void pointSegmentDistance_data();
    void pointSegmentDistance();
    void curveRectContains_data();
    void curveRectContains();
    void pickRules_data();
    void pickRules();
    void farCoordinatesPickTheNearEdge();
    void rectangleEitherWaySelectsTheSame_data();
    void rectangleEitherWaySelectsTheSame();
    void rectangleTogglesWithCtrl();
    void rectangleOverAnEdgeWithAMissingEndNode();
    void followLoopScrollsUntilTheRelease();
    void followLoopEndsWhenTheViewIsGone();
    void zoomModePicksOnReleaseWithoutMovement();
    void keys();
    void mouseModeKeyWaitsForTheButton();
    void markElement_data();
    void markElement();
    void markElementFromAPickReceiverDoesNothing();
    void markSearchResults_data();
    void markSearchResults();
    void doubleClick();
    void contextMenuOffersSelectAllOnAnEmptySpot();
};

// Despite its name the tested function answers yes or no: is the point within 10 pixels of the
// segment, with its foot between the two ends? The limit itself counts as near.
void TestNetPicker::pointSegmentDistance_data()
{
    QTest::addColumn<QVector<double>>("v"); // x, y, x1, y1, x2, y2
    QTest::addColumn<bool>("near");
    QTest::newRow("on the segment") << QVector<double>{50, 0, 0, 0, 100, 0} << true;
    QTest::newRow("first end") << QVector<double>{0, 0, 0, 0, 100, 0} << true;
    QTest::newRow("second end") << QVector<double>{100, 0, 0, 0, 100, 0} << true;
    QTest::newRow("10 pixels aside") << QVector<double>{50, 10, 0, 0, 100, 0} << true;
    QTest::newRow("10.5 pixels aside") << QVector<double>{50, -10.5, 0, 0, 100, 0} << false;
    // The point is just 1 pixel from the end but on the extension of the line. The reach has no
    // round caps, so it does not count.
    QTest::newRow("before the first end") << QVector<double>{-1, 0, 0, 0, 100, 0} << false;
    QTest::newRow("beyond the second end") << QVector<double>{101, 0, 0, 0, 100, 0} << false;
    // The distance is measured at right angles: (50,57) is 7 / sqrt(2), about 4.9 pixels, from the
    // diagonal, and (50,65) is 15 / sqrt(2), about 10.6.
    QTest::newRow("diagonal, near") << QVector<double>{50, 57, 0, 0, 100, 100} << true;
    QTest::newRow("diagonal, far") << QVector<double>{50, 65, 0, 0, 100, 100} << false;
    QTest::newRow("reversed segment") << QVector<double>{50, 5, 100, 0, 0, 0} << true;
    // A segment without length has no direction to project on and is never near, not even for a
    // point lying on it.
    QTest::newRow("zero length") << QVector<double>{0, 0, 5, 5, 5, 5} << false;
    QTest::newRow("zero length at the point") << QVector<double>{5, 5, 5, 5, 5, 5} << false;
    // 5,000,000 units at 100 pixels per unit: a float has steps of 32
    // pixels there.
    QTest::newRow("near 5e8 pixels, 9.5 aside")
        << QVector<double>{5e8 + 3, 5e8 + 9.5, 5e8, 5e8, 5e8 + 100, 5e8} << true;
    // Half a pixel on either side of the limit decides these rows. A double still has steps far
    // below a pixel at 5e8, so the answer must be the same as near zero.
    QTest::newRow("near 5e8 pixels, 10.5 aside")
        << QVector<double>{5e8 + 3, 5e8 + 10.5, 5e8, 5e8, 5e8 + 100, 5e8} << false;
    QTest::newRow("near 5e8 pixels, past the end")
        << QVector<double>{5e8 + 101, 5e8, 5e8, 5e8, 5e8 + 100, 5e8} << false;
}

void TestNetPicker::pointSegmentDistance()
{
    QFETCH(QVector<double>, v);
    QFETCH(bool, near);
    // The leading :: is needed, because inside the class the plain name means this test slot.
    QCOMPARE(::pointSegmentDistance(v[0], v[1], v[2], v[3], v[4], v[5]), near);
}

void TestNetPicker::curveRectContains_data()
{
    QTest::addColumn<QVector<double>>("xs");
    QTest::addColumn<QVector<double>>("ys");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<bool>("inside");
    const QVector<double> x{0, 10, 10, 0, 0};
    const QVector<double> y{0, 0, 20, 20, 0};
    QTest::newRow("inside") << x << y << QPointF(5, 5) << true;
    // The border belongs to the rectangle, corners included.
    QTest::newRow("corner") << x << y << QPointF(10, 20) << true;
    QTest::newRow("border") << x << y << QPointF(0, 7) << true;
    QTest::newRow("left of it") << x << y << QPointF(-0.1, 5) << false;
    QTest::newRow("above it") << x << y << QPointF(5, 20.1) << false;
    // The first sample is now the upper right corner, so the limits cannot simply be read from
    // fixed positions as lowest and highest.
    const QVector<double> rx{10, 0, 0, 10, 10};
    const QVector<double> ry{20, 20, 0, 0, 20};
    QTest::newRow("drawn the other way, inside") << rx << ry << QPointF(5, 5) << true;
    QTest::newRow("drawn the other way, outside") << rx << ry << QPointF(11, 5) << false;
    // The point lies between the two samples in x and y, yet the answer is false: a curve of two
    // samples is no frame.
    QTest::newRow("two samples") << QVector<double>{0, 10} << QVector<double>{0, 20}
                                 << QPointF(5, 5) << false;
}

void TestNetPicker::curveRectContains()
{
    QFETCH(QVector<double>, xs);
    QFETCH(QVector<double>, ys);
    QFETCH(QPointF, p);
    QFETCH(bool, inside);
    QwtPlotCurve curve;
    curve.setSamples(xs, ys);
    QCOMPARE(::curveRectContains(&curve, p), inside);
    // An item that is not a curve, and a null pointer, contain no point. This holds in each row,
    // also where p lies inside the curve.
    QwtPlotMarker marker;
    marker.setValue(5, 5);
    QVERIFY(!::curveRectContains(&marker, p));
    QVERIFY(!::curveRectContains(nullptr, p));
}

// Each row is a single press on a new view. The modes after it: 0 for a plain press that picks or
// just clears, 1 for a pick with Ctrl, 2 for a rectangle, 3 for a toggling rectangle, and 99 when
// the button or modifiers fit no action.
void TestNetPicker::pickRules_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("open");    // records drawn opened
    QTest::addColumn<QString>("hidden");  // symbols and curves hidden
    QTest::addColumn<QString>("before");  // selected before the press
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("mode");        // the selection's mode after the press
    QTest::addColumn<QString>("after");
    // Name sent with elementPicked. The signal comes once for each press, with an empty name when
    // nothing was picked.
    QTest::addColumn<QString>("emitted");
    // The sub-network the selection stands in, not the picked element: picking S|n inside the open
    // S gives S, and picking the closed S gives S as well.
    QTest::addColumn<QString>("current");

    const QString D = QStringLiteral("DirectSelect");
    const QString S = QStringLiteral("ShiftSelect");
    const int L = Qt::LeftButton;
    const int R = Qt::RightButton;
    const int M = Qt::MiddleButton;
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    // Further from A, the nearest element, than its 10 pixels, so a press here meets nothing.
    const QString empty = QStringLiteral("-30,-30");

    // Button and modifiers.
    QTest::newRow("node replaces") << D << L << none << "" << "" << "n:B" << "A@3,0" << 0
                                   << "n:A" << "A" << "";
    QTest::newRow("Alt alone replaces") << D << L << alt << "" << "" << "n:B" << "A@3,0" << 0
                                        << "n:A" << "A" << "";
    QTest::newRow("right button picks") << D << R << none << "" << "" << "n:B" << "A" << 0
                                        << "n:A" << "A" << "";
    // The other selected nodes stay selected, though the same press on an unselected node would
    // replace them.
    QTest::newRow("selected node keeps the selection") << D << L << none << "" << "" << "n:A n:B"
                                                       << "A" << 0 << "n:A n:B" << "A" << "";
    QTest::newRow("Ctrl adds") << D << L << ctrl << "" << "" << "n:B" << "A" << 1 << "n:A n:B"
                               << "A" << "";
    QTest::newRow("Ctrl removes") << D << L << ctrl << "" << "" << "n:A n:B" << "A" << 1
                                  << "n:B" << "A" << "";
    QTest::newRow("Ctrl+Alt picks nothing") << D << L << ctrl + alt << "" << "" << "n:B" << "A"
                                            << 99 << "" << "" << "";
    // The old selection is dropped at the press already, before the rectangle has a size.
    QTest::newRow("direct: empty press starts a rectangle")
        << D << L << none << "" << "" << "n:A" << empty << 2 << "" << "" << "";
    // With Ctrl the selection must survive the press, because the release toggles against it.
    QTest::newRow("direct: Ctrl on empty starts a toggling rectangle")
        << D << L << ctrl << "" << "" << "n:A" << empty << 3 << "n:A" << "" << "";
    QTest::newRow("direct: right button on empty starts a rectangle")
        << D << R << none << "" << "" << "n:A" << empty << 2 << "" << "" << "";
    QTest::newRow("direct: Shift clears") << D << L << shift << "" << "" << "n:B" << "A" << 99
                                          << "" << "" << "";
    QTest::newRow("middle button clears") << D << M << none << "" << "" << "n:B" << "A" << 99
                                          << "" << "" << "";
    QTest::newRow("shift: empty press clears") << S << L << none << "" << "" << "n:A" << empty
                                               << 0 << "" << "" << "";
    QTest::newRow("shift: plain press picks") << S << L << none << "" << "" << "n:B" << "A" << 0
                                              << "n:A" << "A" << "";
    // A stands under the cursor but is not picked: in this setting Shift decides before the
    // elements are looked at.
    QTest::newRow("shift: Shift starts a rectangle, even on a node")
        << S << L << shift << "" << "" << "n:B" << "A" << 2 << "" << "" << "";
    QTest::newRow("shift: Shift+Ctrl starts a toggling rectangle")
        << S << L << shift + ctrl << "" << "" << "n:B" << "A" << 3 << "n:B" << "" << "";
    QTest::newRow("shift: right button with Shift clears")
        << S << R << shift << "" << "" << "n:B" << "A" << 99 << "" << "" << "";

    // What lies under the cursor.
    QTest::newRow("closed frame before its node") << D << L << none << "" << "" << "" << "S|n"
                                                  << 0 << "s:S" << "S" << "S";
    QTest::newRow("open frame: the node inside") << D << L << none << "S" << "" << "" << "S|n"
                                                 << 0 << "n:S|n" << "S|n" << "S";
    // H has a closed frame around the node just as S has. Being layer-hidden, the frame is
    // skipped, the node gets the press and H does not become current.
    QTest::newRow("layer-hidden frame passed over") << D << L << none << "" << "" << "" << "H|n"
                                                    << 0 << "n:H|n" << "H|n" << "";
    // The limit is 5 + 5 = 10 pixels. At 9 the node is picked; at 11 the press counts as empty,
    // clears B and starts a rectangle.
    QTest::newRow("n node within nodeMag + 5") << D << L << none << "" << "" << "" << "A@-9,0"
                                               << 0 << "n:A" << "A" << "";
    QTest::newRow("n node beyond nodeMag + 5") << D << L << none << "" << "" << "n:B" << "A@-11,0"
                                               << 2 << "" << "" << "";
    // The limit is 2 * 10 = 20 pixels, tried at 19 and 21 for the node and again for the text box.
    QTest::newRow("other node within 2 symMag") << D << L << none << "" << "" << "" << "P@-19,0"
                                                << 0 << "n:P" << "P" << "";
    QTest::newRow("other node beyond 2 symMag") << D << L << none << "" << "" << "" << "P@-21,0"
                                                << 2 << "" << "" << "";
    QTest::newRow("box within 2 symMag") << D << L << none << "" << "" << "" << "T1@0,-19" << 0
                                         << "b:T1" << "T1" << "";
    QTest::newRow("box beyond 2 symMag") << D << L << none << "" << "" << "" << "T1@0,-21" << 2
                                         << "" << "" << "";
    QTest::newRow("hidden symbol is not picked") << D << L << none << "" << "P" << "" << "P" << 2
                                                 << "" << "" << "";
    // Among nodes the first match wins, among edges the last one, as the next row shows.
    QTest::newRow("the earlier of two nodes at one place")
        << D << L << none << "" << "" << "" << "Q1@3,0" << 0 << "n:Q1" << "Q1" << "";
    // At y 201 the press is 1 unit from FG1 and 4 units from HI, both within 10 pixels. HI is
    // picked although FG1 is nearer: the distance decides whether an edge matches, not which match
    // wins.
    QTest::newRow("the later of two edges within 10 pixels")
        << D << L << none << "" << "" << "" << "50,201" << 0 << "n:H n:I e:HI" << "HI" << "";
    // Picking an edge also selects its two end nodes, while P from the earlier selection is
    // dropped.
    QTest::newRow("edge with its ends") << D << L << none << "" << "" << "n:P" << "50,0@0,-4"
                                        << 0 << "n:A n:B e:AB" << "AB" << "";
    QTest::newRow("hidden curve is not picked") << D << L << none << "" << "AB" << ""
                                                << "50,0@0,-4" << 2 << "" << "" << "";
    // The outline of a selected element can be hit in its own right, so a hidden symbol or curve
    // stays pickable while it is selected.
    QTest::newRow("outline of a selected node with its symbol hidden")
        << D << L << none << "" << "A" << "n:A" << "A@3,3" << 0 << "n:A" << "A" << "";
    QTest::newRow("outline of a selected edge with its curve hidden")
        << D << L << none << "" << "AB" << "n:A n:B e:AB" << "50,0@0,-3" << 0 << "n:A n:B e:AB"
        << "AB" << "";

    // The innermost open sub-network around the picked element.
    QTest::newRow("two deep, both open") << D << L << none << "U U|V" << "" << "" << "U|V|w"
                                         << 0 << "n:U|V|w" << "U|V|w" << "U|V";
    QTest::newRow("two deep, outer open") << D << L << none << "U" << "" << "" << "U|V|w" << 0
                                          << "n:U|V|w" << "U|V|w" << "U";
    // The search runs from the inside outwards and does not ask whether the outer sub-network is
    // open: U is closed, U|V is still found.
    QTest::newRow("two deep, inner open") << D << L << none << "U|V" << "" << "" << "U|V|w" << 0
                                          << "n:U|V|w" << "U|V|w" << "U|V";
    QTest::newRow("two deep, both closed") << D << L << none << "" << "" << "" << "U|V|w" << 0
                                           << "n:U|V|w" << "U|V|w" << "";
    QTest::newRow("prefix without record") << D << L << none << "" << "" << "" << "W|x" << 0
                                           << "n:W|x" << "W|x" << "";
}

void TestNetPicker::pickRules()
{
    QFETCH(QString, setting);
    QFETCH(int, button);
    QFETCH(int, mods);
    QFETCH(QString, open);
    QFETCH(QString, hidden);
    QFETCH(QString, before);
    QFETCH(QString, target);
    QFETCH(int, mode);
    QFETCH(QString, after);
    QFETCH(QString, emitted);
    QFETCH(QString, current);

    tarvoGeneralProps::set(QStringLiteral("SelectionModifiers"), setting);
    PickView v;
    // The value is "0" and H still counts as layer-hidden in these rows, so having the property
    // matters, not what it holds.
    v.data.addElement(makeElement({{"name", "H"}, {"type", "sub"}, {"vis.layerhidden", "0"}}));
    // The frames surround S|n at (300,0) and H|n at (300,100). U and U|V get records but no frame,
    // so they can become current but cannot be hit themselves.
    v.frame(v.record(QStringLiteral("S"), false), 290, -10, 310, 10);
    v.frame(v.record(QStringLiteral("H"), false), 290, 90, 310, 110);
    v.record(QStringLiteral("U"), false);
    v.record(QStringLiteral("U|V"), false);
    // A name in the open column needs one of the four records above; at() throws for any other.
    for (const QString &o : open.split(QLatin1Char(' '), QString::SkipEmptyParts))
        v.engine().subnetRecords.at(o).open = true;
    // The column does not say whether a name is a node or an edge, so both calls are made for
    // each.
    for (const QString &h : hidden.split(QLatin1Char(' '), QString::SkipEmptyParts)) {
        v.items().setSymbolVisible(h, false);
        v.items().setCurveVisible(h, false);
    }
    v.preselect(before);
    // Draws the outlines of the preselected elements, which the two outline rows press on.
    // preselect() alone draws none.
    v.engine().updateSelectionMarkers(false, false);

    QSignalSpy picked(&v.picker(), &NetPicker::elementPicked);
    // No release follows, so the checks see the state while the button is held: buttonDown is
    // still true, but picking has ended.
    v.press(target, Qt::MouseButton(button), Qt::KeyboardModifiers(mods));
    QCOMPARE(v.selection().mode, mode);
    QCOMPARE(v.selected(), after);
    QCOMPARE(v.selection().current, current);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), emitted);
    QVERIFY(!v.picker().picking);
    QVERIFY(NetPicker::buttonDown);
    // clickSeen is set even when a left or right press only cleared the selection; the middle
    // button does not set it.
    QCOMPARE(v.engine().clickSeen, button != Qt::MiddleButton);
}

void TestNetPicker::farCoordinatesPickTheNearEdge()
{
    PickView v(farNetwork);
    // 100 pixels per unit; the edges lie 30 pixels apart.
    const double w = v.canvas()->width() / 100.0;
    const double h = v.canvas()->height() / 100.0;
    // The view spans a hundredth of the canvas size in units, which makes 100 pixels per unit. On
    // a canvas 700 pixels wide it runs from 0.7 left of 5,000,000 to 6.3 right of it, so x =
    // 5,000,005 is in view.
    v.setAxes(5000000 - w * 0.1, 5000000 + w * 0.9, 5000000 - h * 0.5, 5000000 + h * 0.5);
    double sx, sy;
    // Checks the scale first, since the pixel offsets below mean what they should only at 100
    // pixels per unit.
    v.plot()->pixelScale(sx, sy);
    QVERIFY(qAbs(sx - 100) < 1e-6 && qAbs(sy - 100) < 1e-6);

    // 5 pixels above LA is 25 below LB, and 4 below LB is 26 above LA. Each press has exactly one
    // edge within 10 pixels.
    v.press(QStringLiteral("5000005,5000000@0,-5"));
    QCOMPARE(v.selected(), QStringLiteral("n:L1 n:L2 e:LA"));
    v.press(QStringLiteral("5000005,5000000.3@0,4"));
    QCOMPARE(v.selected(), QStringLiteral("n:L3 n:L4 e:LB"));
}

// The rows drag between corners of the same area, from -30 to 150 both ways. It holds A to D but
// neither P at x 200 nor the edges from y 200 up.
void TestNetPicker::rectangleEitherWaySelectsTheSame_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("lower left to upper right") << "-30,-30" << "150,150";
    QTest::newRow("upper right to lower left") << "150,150" << "-30,-30";
    QTest::newRow("upper left to lower right") << "-30,150" << "150,-30";
}

void TestNetPicker::rectangleEitherWaySelectsTheSame()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    PickView v;
    // P lies outside the rectangle, so it shows that the rectangle replaces the old selection.
    v.preselect(QStringLiteral("n:P"));
    v.press(from);
    QCOMPARE(v.selection().mode, 2);
    // Inside the canvas the move is not consumed; the picker only updates the rectangle, which
    // stays visible until the release.
    QVERIFY(!v.dragTo(v.pixel(to)));
    QVERIFY(v.items().rectCurve->isVisible());
    v.release(to);
    QCOMPARE(v.selected(), QStringLiteral("n:A n:B n:C n:D e:AB e:BC e:CD"));
    QCOMPARE(v.selection().mode, 99);
    QVERIFY(!v.items().rectCurve->isVisible());
    QVERIFY(!NetPicker::buttonDown);
    // Outlines for the four nodes and three edges.
    QCOMPARE(v.items().extraCount(), 7);
}

void TestNetPicker::rectangleTogglesWithCtrl()
{
    PickView v;
    // Panning takes Ctrl with the left button by default.
    tarvoGeneralProps::set(QStringLiteral("MousePattern_Panning"), QStringLiteral("MidButton"));
    v.plot()->applyPanningPattern();
    v.preselect(QStringLiteral("n:P n:A"));
    v.press(QStringLiteral("-30,-30"), Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(v.selection().mode, 3);
    // The rectangle from -30 to 50 holds just A. The edge AB starts inside but ends at B outside,
    // and it is not selected.
    v.dragTo(v.pixel(QStringLiteral("50,50")), Qt::ControlModifier);
    v.release(QStringLiteral("50,50"), Qt::LeftButton, Qt::ControlModifier);
    // A toggled off, P kept.
    QCOMPARE(v.selected(), QStringLiteral("n:P"));
}

void TestNetPicker::rectangleOverAnEdgeWithAMissingEndNode()
{
    PickView v;
    edge(v.data, "GH", "A", "GHOST");
    v.items().curve(QStringLiteral("GH"))->setVisible(true);
    // Counted so that a lookup of the missing end which inserts an empty node would be noticed.
    const size_t nodes = v.data.nodes.size();
    // A click beside A along nothing but the broken edge.
    v.press(QStringLiteral("A@-3,-3"));
    v.release(QStringLiteral("A@-3,-3"));
    // A rectangle around the whole network. A is taken, but GH is left out because one of its ends
    // cannot be found.
    v.press(QStringLiteral("-40,-40"));
    v.dragTo(v.pixel(QStringLiteral("340,290")));
    v.release(QStringLiteral("340,290"));
    QVERIFY(v.selection().selectedNodes.count(QStringLiteral("A")));
    QVERIFY(!v.selection().selectedEdges.count(QStringLiteral("GH")));
    QCOMPARE(v.data.nodes.size(), nodes);
    QVERIFY(!findPtr(v.data.nodes, QStringLiteral("GHOST")));
}

void TestNetPicker::followLoopScrollsUntilTheRelease()
{
    PickView v;
    const double x0 = v.plot()->axesRect().left();
    v.press(QStringLiteral("-30,-30"));
    QCOMPARE(v.selection().mode, 2);
    // Held 40 pixels right of the canvas: the view follows until the
    // release arrives.
    const QPoint outside(v.canvas()->width() + 40, v.canvas()->height() * 3 / 4);
    int releases = 0;
    // dragTo does not return while the loop follows the cursor, so the release has to come from a
    // timer that fires inside that loop.
    QTimer::singleShot(100, [&] {
        ++releases;
        v.mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                outside);
    });
    v.dragTo(outside);
    QCOMPARE(releases, 1);
    QVERIFY(!NetPicker::following);
    QVERIFY(!NetPicker::buttonDown);
    // The left border must have moved by more than 20 units, so the view really scrolled and the
    // loop did not merely wait.
    QVERIFY(v.plot()->axesRect().left() > x0 + 20);
    QCOMPARE(v.selection().mode, 99);
    // The rectangle reached the right border of the moved view.
    QVERIFY(v.selection().selectedNodes.count(QStringLiteral("S|n")));
    QVERIFY(v.selection().selectedNodes.count(QStringLiteral("B")));
    // Three quarters down the canvas is about y = 300 - 0.75 * 350 = 37.5. The rectangle from y
    // -30 up to there takes B and S|n at y 0, but not D at y 100.
    QVERIFY(!v.selection().selectedNodes.count(QStringLiteral("D")));
    // Moves while the loop runs are swallowed.
    NetPicker::following = true;
    // The flag is set by hand to stand for a running loop; a true result means the picker consumed
    // the move.
    QVERIFY(v.dragTo(QPoint(10, 10)));
}

void TestNetPicker::followLoopEndsWhenTheViewIsGone()
{
    auto v = std::make_unique<PickView>();
    v->press(QStringLiteral("-30,-30"));
    const QPoint outside(v->canvas()->width() + 40, v->canvas()->height() / 2);
    QPointer<QWidget> canvas(v->canvas());
    // Destroys the plot, canvas and picker from inside the follow loop. The loop must notice this
    // and end without using them again; the PickView itself stays alive.
    QTimer::singleShot(50, [&] { v->control.reset(); });
    QCursor::setPos(canvas->mapToGlobal(outside));
    QMouseEvent ev(QEvent::MouseMove, QPointF(outside), QPointF(canvas->mapToGlobal(outside)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.data(), &ev);
    // Reaching this line shows that the loop has ended. The null QPointer shows that the canvas
    // was really destroyed meanwhile.
    QVERIFY(!v->control);
    QVERIFY(!canvas);
    QVERIFY(!NetPicker::following);
}

void TestNetPicker::zoomModePicksOnReleaseWithoutMovement()
{
    PickView v;
    // In mouse mode 0 a press may begin a zoom, so the picker only notes it in pressPending and
    // picks at the release.
    v.engine().setMouseMode(0);
    v.press(QStringLiteral("A"));
    QVERIFY(NetPicker::pressPending);
    QCOMPARE(v.selected(), QString());
    v.release(QStringLiteral("A"));
    QCOMPARE(v.selected(), QStringLiteral("n:A"));
    QVERIFY(!NetPicker::pressPending);

    // A drag in between belongs to the zoomer.
    v.press(QStringLiteral("B"));
    // A move with the button held cancels the noted press. The release then picks nothing and A
    // stays selected instead of B.
    v.mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
            v.pixel(QStringLiteral("B@20,20")));
    v.release(QStringLiteral("B@20,20"));
    QCOMPARE(v.selected(), QStringLiteral("n:A"));
    QVERIFY(!NetPicker::pressPending);
}

void TestNetPicker::keys()
{
    PickView v;
    v.data.addElement(makeElement({{"name", "H"}, {"type", "sub"}, {"vis.layerhidden", ""}}));
    QVERIFY(v.key(Qt::Key_A, Qt::ControlModifier));
    // Everything but the members of the layer-hidden H.
    QVERIFY(v.selection().selectedNodes.count(QStringLiteral("A")));
    QVERIFY(!v.selection().selectedNodes.count(QStringLiteral("H|n")));
    // The five edges are AB, BC, CD, FG1 and HI; the one box is T1.
    QCOMPARE(v.selection().selectedEdges.size(), size_t(5));
    QCOMPARE(v.selection().selectedBoxes.size(), size_t(1));
    QVERIFY(v.items().extraCount() > 0);

    QVERIFY(v.key(Qt::Key_Escape));
    QCOMPARE(v.selected(), QString());
    QCOMPARE(v.items().extraCount(), 0);

    // The action does the same as the key.
    v.picker().selectAllAction->trigger();
    QCOMPARE(v.selection().selectedEdges.size(), size_t(5));
    QCOMPARE(v.picker().selectAllAction->text(), QStringLiteral("Select All (Ctrl+A)"));
    // As a child of the canvas the action is deleted together with it.
    QCOMPARE(v.picker().selectAllAction->parent(), v.canvas());

    // A key without a meaning here is not consumed, so others can still handle it.
    QVERIFY(!v.key(Qt::Key_B));
}

void TestNetPicker::mouseModeKeyWaitsForTheButton()
{
    PickView v;
    // Mode 1 is the starting mode, in which a press picks at once. The key switches between it and
    // the zoom mode 0.
    QCOMPARE(v.engine().mouseMode, 1);
    QVERIFY(v.key(Qt::Key_Shift));
    QCOMPARE(v.engine().mouseMode, 0);
    QVERIFY(v.key(Qt::Key_Shift));
    QCOMPARE(v.engine().mouseMode, 1);

    // A button held on any canvas blocks the key.
    NetPicker::buttonDown = true;
    // The key is refused, not merely ignored, so the mode cannot change in the middle of a drag.
    QVERIFY(!v.key(Qt::Key_Shift));
    QCOMPARE(v.engine().mouseMode, 1);
    NetPicker::buttonDown = false;

    // The setting holds the key code as a decimal number. Once it names Z, Shift no longer
    // switches the mode.
    tarvoGeneralProps::set(QStringLiteral("UserKey_RectZoom"), QString::number(int(Qt::Key_Z)));
    QVERIFY(!v.key(Qt::Key_Shift));
    QVERIFY(v.key(Qt::Key_Z));
    QCOMPARE(v.engine().mouseMode, 0);

    // A setting that is no number matches no key.
    tarvoGeneralProps::set(QStringLiteral("UserKey_RectZoom"), QStringLiteral("shift"));
    QVERIFY(!v.key(Qt::Key_Z));
    // QString::toInt gives 0 for text that is no number. Key code 0 must therefore not match, or
    // an unusable setting would react to events without a key.
    QVERIFY(!v.key(0));
    QCOMPARE(v.engine().mouseMode, 0);
}

// Names are matched without regard to case: "a" finds the node A and "u" the record U. Only a
// sub-network becomes current.
void TestNetPicker::markElement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("current");
    QTest::newRow("node") << "a" << "n:A" << "";
    QTest::newRow("edge with its ends") << "BC" << "n:B n:C e:BC" << "";
    QTest::newRow("box") << "T1" << "b:T1" << "";
    QTest::newRow("sub-network record") << "u" << "s:U" << "U";
    QTest::newRow("unknown name clears") << "nothing" << "" << "";
}

void TestNetPicker::markElement()
{
    QFETCH(QString, name);
    QFETCH(QString, after);
    QFETCH(QString, current);
    PickView v;
    v.record(QStringLiteral("U"), false);
    // Something is selected beforehand so that each row also shows the old selection being
    // replaced, or cleared for an unknown name.
    v.preselect(QStringLiteral("n:P e:AB"));
    QSignalSpy picked(&v.picker(), &NetPicker::elementPicked);
    v.picker().markElement(name);
    QCOMPARE(v.selected(), after);
    QCOMPARE(v.selection().current, current);
    // Marking is silent, unlike a press, which emits elementPicked.
    QCOMPARE(picked.count(), 0);
}

void TestNetPicker::markElementFromAPickReceiverDoesNothing()
{
    PickView v;
    NetPicker &picker = v.picker();
    // The receiver runs directly inside the emission, while the press is still being handled. The
    // nested markElement must return without effect, or B would replace the A just picked.
    connect(&picker, &NetPicker::elementPicked, &picker,
            [&] { picker.markElement(QStringLiteral("B")); });
    v.press(QStringLiteral("A"));
    QCOMPARE(v.selected(), QStringLiteral("n:A"));
    // currentName() gives the picked element, whereas the field current holds a sub-network.
    QCOMPARE(v.selection().currentName(), QStringLiteral("A"));
}

// The edge AB is a result but its end B is not, and B stays unselected: search results do not
// bring in end nodes as a pick does.
void TestNetPicker::markSearchResults_data()
{
    QTest::addColumn<bool>("additive");
    QTest::addColumn<QString>("after");
    QTest::newRow("replacing") << false << "n:A e:AB b:T1";
    QTest::newRow("additive") << true << "n:A n:D e:AB e:CD b:T1";
}

void TestNetPicker::markSearchResults()
{
    QFETCH(bool, additive);
    QFETCH(QString, after);
    PickView v;
    auto flag = [&](elements &c, const char *name, const char *value) {
        c.at(QString::fromUtf8(name))[keyIsSearchResult] = QString::fromUtf8(value);
    };
    // Only a number other than zero marks a result: "1", "2" and "-1" count, "0" and "yes" do not.
    flag(v.data.nodes, "A", "1");
    flag(v.data.nodes, "B", "0");
    flag(v.data.nodes, "C", "yes");
    flag(v.data.edges, "AB", "2");
    flag(v.data.tBoxes, "T1", "-1");
    v.preselect(QStringLiteral("n:D e:CD"));
    v.selection().nodeCursor = v.data.nodes.find(QStringLiteral("D"));
    v.picker().markSearchResults(false, additive);
    QCOMPARE(v.selected(), after);
    // Replacing resets the cursor to the end, as the node it pointed to is no longer selected.
    // Adding leaves it on D.
    QCOMPARE(v.selection().nodeCursor == v.data.nodes.end(), !additive);
    QVERIFY(v.selection().current.isEmpty());
}

void TestNetPicker::doubleClick()
{
    PickView v;
    QSignalSpy twice(&v.picker(), &NetPicker::elementDoubleClicked);
    QSignalSpy picked(&v.picker(), &NetPicker::elementPicked);
    v.press(QStringLiteral("C"));
    v.release(QStringLiteral("C"));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("C"));
    // Set by hand to stand for a held button, which the double click has to clear.
    NetPicker::buttonDown = true;
    QVERIFY(v.mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                    v.pixel(QStringLiteral("C"))));
    QVERIFY(!NetPicker::buttonDown);
    QCOMPARE(twice.count(), 1);
    QCOMPARE(twice.at(0).at(0).toString(), QStringLiteral("C"));

    // Nothing current: the double click goes on to the canvas.
    v.picker().clearSelection();
    // False tells the caller that the double click was not used. Without a current element no
    // signal is sent either, so the count stays at 1.
    QVERIFY(!v.picker().onDoubleClick());
    QCOMPARE(twice.count(), 1);
}

void TestNetPicker::contextMenuOffersSelectAllOnAnEmptySpot()
{
    PickView v;
    auto entries = [&] {
        // The menu is declared after the builder and so is destroyed first, while the builder's
        // separators still exist.
        MenuBuilder builder;
        // The receivers add their entries to the builder during the emit, so it is complete when
        // createMenu is called.
        emit v.plot()->contextMenuRequest(builder);
        std::unique_ptr<QMenu> menu(builder.createMenu());
        QStringList out;
        for (const QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out.join(QStringLiteral(", "));
    };
    QCOMPARE(entries(), QStringLiteral("-, Save Plot, Select All (Ctrl+A), -"));
    // The right press picks A before the menu is asked for. With an element picked, the menu
    // offers its properties and no longer Select All.
    v.press(QStringLiteral("A"), Qt::RightButton);
    v.release(QStringLiteral("A"), Qt::RightButton);
    QCOMPARE(entries(), QStringLiteral("View Properties, -, Save Plot"));
}

// Creates the QApplication that the widgets need and runs the slots. The moc file below is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestNetPicker)
#include "tst_netpicker.moc"
