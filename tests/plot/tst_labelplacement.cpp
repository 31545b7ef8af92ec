// Label placement of the pixel test on small networks in a view of one
// plot unit per pixel: the first free place of eight, what blocks a place
// (curves and placed labels, not grid lines), the canvas borders, forced
// labels, the order of priority and the background during the test.

#include "elementfixtures.h"
#include "viewfixture.h"

#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "services/tarvogeneralprops.h"

#include <qwt_panner.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <QMouseEvent>
#include <QScopeGuard>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The canvas of the views below, in pixels; the plot shows one unit per
// pixel with y upwards, so a point at plot (x, y) lies near pixel
// (x, canvasHeight - y).
int canvasWidth = 0;
int canvasHeight = 0;

void node(NetData &data, const char *name, double x, double y,
          std::initializer_list<std::pair<const char *, const char *>> more = {})
{
    element e = makeElement({{"name", name}, {"type", "n"}});
    e[QStringLiteral("x")] = QString::number(x);
    e[QStringLiteral("y")] = QString::number(y);
    for (const auto &p : more)
        e[QString::fromUtf8(p.first)] = QString::fromUtf8(p.second);
    data.addElement(std::move(e));
}

void pipe(NetData &data, const char *name, const char *n1, const char *n2,
          std::initializer_list<std::pair<const char *, const char *>> more = {})
{
    element e = makeElement({{"name", name}, {"type", "p"}, {"node1", n1}, {"node2", n2}});
    for (const auto &p : more)
        e[QString::fromUtf8(p.first)] = QString::fromUtf8(p.second);
    data.addElement(std::move(e));
}

// --- the small networks; S is the element whose label is looked at --------

void alone(NetData &d)
{
    node(d, "S", 200, 250);
}

void forcedAlone(NetData &d)
{
    node(d, "S", 300, 300, {{"vis", "ON"}});
}

// An edge runs from S to the right.
void edgeToTheRight(NetData &d)
{
    node(d, "S", 200, 250);
    node(d, "T", 400, 250);
    pipe(d, "E", "S", "T");
}

// As above, S at the left border of the canvas.
void leftBorderEdgeToTheRight(NetData &d)
{
    node(d, "S", 3, 250);
    node(d, "T", 300, 250);
    pipe(d, "E", "S", "T");
}

// S at the top border with edges to the right and downwards.
void topBorderEdgesRightAndDown(NetData &d)
{
    node(d, "S", 200, canvasHeight - 3);
    node(d, "T", 400, canvasHeight - 3);
    node(d, "U", 200, canvasHeight - 250);
    pipe(d, "E", "S", "T");
    pipe(d, "F", "S", "U");
}

void rightBorder(NetData &d)
{
    node(d, "S", canvasWidth - 12, 250);
}

void bottomBorder(NetData &d)
{
    node(d, "S", 200, 6);
}

// An edge whose midpoint lies far left of the canvas.
void edgeMidpointOutside(NetData &d)
{
    node(d, "A", -4000, 250);
    node(d, "B", 60, 250);
    pipe(d, "S", "A", "B");
}

void forcedEdgeMidpointOutside(NetData &d)
{
    node(d, "A", -4000, 250);
    node(d, "B", 60, 250);
    pipe(d, "S", "A", "B", {{"vis", "on"}});
}

// Two nodes on one spot; their "P" decides.
void contest(NetData &d)
{
    node(d, "S", 200, 250);
    node(d, "T", 200, 250);
}

using Fill = void (*)(NetData &);

// Where a label sits about its anchor, in canvas pixels (y downwards).
QString direction(double dx, double dy)
{
    const int sx = std::fabs(dx) < 0.5 ? 0 : (dx > 0 ? 1 : -1);
    const int sy = std::fabs(dy) < 0.5 ? 0 : (dy > 0 ? 1 : -1);
    static const char *names[3][3] = {{"above left", "left", "below left"},
                                      {"above", "on the anchor", "below"},
                                      {"above right", "right", "below right"}};
    return QString::fromLatin1(names[sx + 1][sy + 1]);
}

// A view of one of the networks, one plot unit per pixel, with label
// placement always on and a small label margin; only the labels given by
// `label` have a text.
struct LabelView
{
    explicit LabelView(Fill fill)
    {
        if (canvasWidth == 0) {
            // The canvas size of a view of this size, for the networks
            // that lie at its borders.
            ViewFixture probe(alone);
            canvasWidth = probe.control->netPlot()->plot->canvas()->width();
            canvasHeight = probe.control->netPlot()->plot->canvas()->height();
        }
        f.reset(new ViewFixture(fill));
        tarvoGeneralProps::set(QStringLiteral("perform label placement"), QStringLiteral("always"));
        settings().labelMargin = 4;
        QwtPlot *qwt = plot();
        qwt->setAxisScale(QwtPlot::xBottom, 0, canvasWidth);
        qwt->setAxisScale(QwtPlot::yLeft, 0, canvasHeight);
        qwt->replot();
        for (auto &entry : f->items().records) {
            if (entry.second.label)
                entry.second.label->setLabel(QwtText());
        }
    }

    QwtPlot *plot() { return f->control->netPlot()->plot; }
    PlotSettings &settings() { return f->settings(); }

    void label(const QString &name, const QString &text)
    {
        f->items().labelMarker(name, 0, 0, 150, false)->setLabel(QwtText(text));
    }

    // A curve of width `width` pixels across the given plot points.
    void blocker(const QPointF &a, const QPointF &b, int width)
    {
        auto *curve = new QwtPlotCurve;
        curve->setPen(QPen(Qt::darkGreen, width));
        curve->setSamples(QVector<QPointF>{a, b});
        curve->setZ(10);
        curve->attach(plot());
        blockers.emplace_back(curve);
    }

    void run() { f->engine().pixtest(); }

    QwtPlotMarker *marker(const QString &name) { return f->items().find(name)->label; }

    // The anchor of a node, or the pixel midpoint of an edge.
    QPointF anchor(const QString &name)
    {
        const QwtScaleMap xMap = plot()->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap yMap = plot()->canvasMap(QwtPlot::yLeft);
        auto pixel = [&](const element &n) {
            return QPointF(xMap.transform(n.at(QStringLiteral("x")).toDouble()),
                           yMap.transform(n.at(QStringLiteral("y")).toDouble()));
        };
        const auto edge = f->data.edges.find(name);
        if (edge != f->data.edges.end()) {
            return (pixel(f->data.nodes.at(edge->second.at(QStringLiteral("node1"))))
                    + pixel(f->data.nodes.at(edge->second.at(QStringLiteral("node2")))))
                   / 2;
        }
        return pixel(f->data.nodes.at(name));
    }

    // "hidden", or where the label sits about its anchor.
    QString where(const QString &name)
    {
        QwtPlotMarker *m = marker(name);
        if (!m->isVisible())
            return QStringLiteral("hidden");
        const QPointF p(plot()->canvasMap(QwtPlot::xBottom).transform(m->xValue()),
                        plot()->canvasMap(QwtPlot::yLeft).transform(m->yValue()));
        const QPointF a = anchor(name);
        return direction(p.x() - a.x(), p.y() - a.y());
    }

    std::unique_ptr<ViewFixture> f;
    std::vector<std::unique_ptr<QwtPlotCurve>> blockers;
};

} // namespace

Q_DECLARE_METATYPE(Fill)

class TestLabelPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init() { tarvoGeneralProps::registerDefaults(); }

    void firstFreePlace_data();
    void firstFreePlace();
    void allPlacesBlocked_data();
    void allPlacesBlocked();
    void gridLines_data();
    void gridLines();
    void priority_data();
    void priority();
    void placedLabelsAreNotMoved_data();
    void placedLabelsAreNotMoved();
};

// The first free place of the eight, in order: right, below, left, above,
// below right, ...; a box crossing the right or bottom border is not used,
// one crossing the left or top border is tested on its part inside; a box
// wholly outside the canvas is not free.
void TestLabelPlacement::firstFreePlace_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("expected");

    const QColor white(Qt::white);
    QTest::newRow("nothing about it: right") << Fill(alone) << white << "right";
    QTest::newRow("grey background: the test sees white") << Fill(alone) << QColor(Qt::darkGray)
                                                          << "right";
    QTest::newRow("an edge on the right: below") << Fill(edgeToTheRight) << white << "below";
    QTest::newRow("at the right border: right and below cross it, left")
        << Fill(rightBorder) << white << "left";
    QTest::newRow("at the bottom border: above") << Fill(bottomBorder) << white << "above";
    QTest::newRow("at the left border, an edge on the right: below, inside part white")
        << Fill(leftBorderEdgeToTheRight) << white << "below";
    QTest::newRow("at the top border, edges right and below: left, inside part white")
        << Fill(topBorderEdgesRightAndDown) << white << "left";
    QTest::newRow("edge midpoint far outside: no place is free")
        << Fill(edgeMidpointOutside) << white << "hidden";
    QTest::newRow("forced, edge midpoint far outside: above right")
        << Fill(forcedEdgeMidpointOutside) << white << "above right";
}

void TestLabelPlacement::firstFreePlace()
{
    QFETCH(Fill, fill);
    QFETCH(QColor, background);
    QFETCH(QString, expected);

    LabelView v(fill);
    v.settings().bgrColor = background;
    v.plot()->setCanvasBackground(QBrush(background));
    v.label(QStringLiteral("S"), QStringLiteral("Label"));
    v.run();
    QCOMPARE(v.where(QStringLiteral("S")), expected);
    QCOMPARE(v.plot()->canvasBackground(), QBrush(background));
    // Left of the anchor the text is aligned right, else left.
    if (expected != QLatin1String("hidden")) {
        const int flags = v.marker(QStringLiteral("S"))->label().renderFlags();
        QCOMPARE(flags, int(expected.contains(QLatin1String("left")) ? Qt::AlignRight
                                                                     : Qt::AlignLeft));
    }
}

// A thick curve over all eight places: a forced label sits above right,
// aligned left; any other stays hidden.
void TestLabelPlacement::allPlacesBlocked_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("expected");

    QTest::newRow("forced") << Fill(forcedAlone) << "above right";
    QTest::newRow("not forced") << Fill(alone) << "hidden";
}

void TestLabelPlacement::allPlacesBlocked()
{
    QFETCH(Fill, fill);
    QFETCH(QString, expected);

    LabelView v(fill);
    const QPointF s = v.anchor(QStringLiteral("S"));
    const QwtScaleMap xMap = v.plot()->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = v.plot()->canvasMap(QwtPlot::yLeft);
    const QPointF centre(xMap.invTransform(s.x()), yMap.invTransform(s.y()));
    v.blocker(centre - QPointF(60, 0), centre + QPointF(60, 0), 160);
    v.label(QStringLiteral("S"), QStringLiteral("Label"));
    v.run();
    QCOMPARE(v.where(QStringLiteral("S")), expected);
    if (expected != QLatin1String("hidden"))
        QCOMPARE(v.marker(QStringLiteral("S"))->label().renderFlags(), int(Qt::AlignLeft));
}

// Pixels of the grid's colours count as free; the same lines in another
// colour than the settings name block.
void TestLabelPlacement::gridLines_data()
{
    QTest::addColumn<bool>("settingsColours");
    QTest::addColumn<QString>("expected");

    QTest::newRow("grid in the settings' colours") << true << "right";
    QTest::newRow("grid in other colours") << false << "hidden";
}

void TestLabelPlacement::gridLines()
{
    QFETCH(bool, settingsColours);
    QFETCH(QString, expected);

    LabelView v(alone);
    QwtPlotGrid *grid = v.f->control->netPlot()->grid;
    // Lines every 10 pixels in both directions, so every place has some.
    v.plot()->setAxisScale(QwtPlot::xBottom, 0, canvasWidth, 50);
    v.plot()->setAxisScale(QwtPlot::yLeft, 0, canvasHeight, 50);
    v.plot()->setAxisMaxMinor(QwtPlot::xBottom, 5);
    v.plot()->setAxisMaxMinor(QwtPlot::yLeft, 5);
    v.f->control->netPlot()->showGrid(true);
    if (!settingsColours) {
        grid->setMajorPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0, Qt::DashLine));
        grid->setMinorPen(QPen(QColor(0xC8, 0xC8, 0xC8), 0, Qt::DotLine));
    }
    v.label(QStringLiteral("S"), QStringLiteral("Label"));
    v.run();
    QCOMPARE(v.where(QStringLiteral("S")), expected);
}

// Two labels contest the place right of one spot: the larger colour value
// wins it; a forced label beats every value; equal ones go in name order; a
// label switched off takes part in nothing.
void TestLabelPlacement::priority_data()
{
    QTest::addColumn<QString>("sValue");
    QTest::addColumn<QString>("tValue");
    QTest::addColumn<QString>("sVis");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QString>("winner");

    QTest::newRow("T larger") << "5" << "10" << "" << false << "T";
    QTest::newRow("S larger") << "10" << "5" << "" << false << "S";
    QTest::newRow("negative values") << "-10" << "-5" << "" << false << "T";
    QTest::newRow("negative values, absolute") << "-10" << "-5" << "" << true << "S";
    QTest::newRow("S without a value") << "" << "-1e6" << "" << false << "T";
    QTest::newRow("equal: name order") << "7" << "7" << "" << false << "S";
    QTest::newRow("S forced, smaller") << "1" << "1e10" << "on" << false << "S";
    QTest::newRow("S switched off, larger") << "100" << "1" << "Off" << false << "T";
}

void TestLabelPlacement::priority()
{
    QFETCH(QString, sValue);
    QFETCH(QString, tValue);
    QFETCH(QString, sVis);
    QFETCH(bool, absolute);
    QFETCH(QString, winner);

    LabelView v(contest);
    v.settings().nodeColorFunc = QStringLiteral("P");
    v.settings().absNodeColor = absolute;
    element &s = v.f->data.nodes.at(QStringLiteral("S"));
    element &t = v.f->data.nodes.at(QStringLiteral("T"));
    if (!sValue.isEmpty())
        s[QStringLiteral("P")] = sValue;
    t[QStringLiteral("P")] = tValue;
    if (!sVis.isEmpty())
        s[QStringLiteral("vis")] = sVis;
    v.label(QStringLiteral("S"), QStringLiteral("Label S"));
    v.label(QStringLiteral("T"), QStringLiteral("Label T"));
    v.run();

    const QString loser = winner == QLatin1String("S") ? QStringLiteral("T") : QStringLiteral("S");
    QCOMPARE(v.where(winner), QStringLiteral("right"));
    const QString other = v.where(loser);
    if (sVis.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        QCOMPARE(other, QStringLiteral("hidden"));
    else
        QVERIFY2(other != QLatin1String("right") && other != QLatin1String("hidden"),
                 qPrintable(other));
}

// Columns: whether the right button, which pans, is held during the second
// run, and how far it has dragged the view by then.
void TestLabelPlacement::placedLabelsAreNotMoved_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QPoint>("drag");
    QTest::newRow("no button held") << false << QPoint();
    // The panner shows its picture of the canvas, labels and all, over it
    // from the press on: held without moving, and dragged a little.
    QTest::newRow("right button held") << true << QPoint();
    QTest::newRow("right button dragged") << true << QPoint(3, 2);
}

// A second run over an unchanged view places every label as before: the
// labels placed by the first are hidden again before the grab, and what
// lies over the canvas (the panner's picture while the view is dragged) is
// no drawing that takes their places.
void TestLabelPlacement::placedLabelsAreNotMoved()
{
    QFETCH(bool, held);
    QFETCH(QPoint, drag);
    tarvoGeneralProps::set(QStringLiteral("MousePattern_Panning"), QStringLiteral("RightButton"));
    LabelView v(contest);
    v.f->control->netPlot()->applyPanningPattern();
    // A release without a drag opens the context menu: not run here.
    v.f->control->netPlot()->menuRunner = [](QMenu *, const QPoint &) {};
    QWidget *canvas = v.plot()->canvas();
    QVERIFY(QTest::qWaitForWindowExposed(v.f->control->netPlot()));
    v.label(QStringLiteral("S"), QStringLiteral("Label S"));
    v.label(QStringLiteral("T"), QStringLiteral("Label T"));
    v.run();
    const QString s = v.where(QStringLiteral("S"));
    const QString t = v.where(QStringLiteral("T"));
    const QPointF sAt = v.marker(QStringLiteral("S"))->value();
    QVERIFY(s != QLatin1String("hidden") && t != QLatin1String("hidden"));

    const QPoint from(10, 10);
    auto send = [&](QEvent::Type type, const QPoint &at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    };
    const QList<QwtPanner *> panners = canvas->findChildren<QwtPanner *>();
    QCOMPARE(panners.size(), 1);
    if (held) {
        send(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        if (drag != QPoint())
            send(QEvent::MouseMove, from + drag, Qt::NoButton, Qt::RightButton);
        QVERIFY2(panners.first()->isVisible(), "the panner shows no picture");
    }
    auto release = qScopeGuard([&] {
        if (held)
            send(QEvent::MouseButtonRelease, from + drag, Qt::RightButton, Qt::NoButton);
    });
    v.run();
    // The picture stays until the button is released.
    QCOMPARE(panners.first()->isVisible(), held);
    QCOMPARE(v.where(QStringLiteral("S")), s);
    QCOMPARE(v.where(QStringLiteral("T")), t);
    QCOMPARE(v.marker(QStringLiteral("S"))->value(), sAt);
}

QTEST_MAIN(TestLabelPlacement)
#include "tst_labelplacement.moc"
