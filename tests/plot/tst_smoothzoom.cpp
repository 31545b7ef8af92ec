// The animated wheel zoom: pending steps and the factor of each tick, a
// reversal, the step factor lent to the plot, the fixed point, settings
// that would divide by 0 or give no valid factor, and the pixel-test
// requests at the start of every request and after the last time line.

#include "viewfixture.h"

#include "plot/smoothzoom.h"
#include "services/tarvogeneralprops.h"

#include <QApplication>
#include <QCursor>
#include <QWheelEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTimeLine>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_zoomer.h>

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

void setting(const char *name, const QString &value)
{
    tarvoGeneralProps::set(QString::fromUtf8(name), value);
}

QRectF zoomRect(ViewFixture &f)
{
    return f.control->netPlot()->zoomer->zoomRect();
}

// Shows a rectangle of the given fraction of the base's size about its
// centre, past the plot's own zoom limits.
void showFraction(ViewFixture &f, double fraction)
{
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    QRectF r = zoomer->zoomBase();
    const QPointF c = r.center();
    r.setSize(r.size() * fraction);
    r.moveCenter(c);
    zoomer->zoom(r);
}

// The delays of the pixel-test requests seen by the spy.
QList<long> delays(const QSignalSpy &spy)
{
    QList<long> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).value<long>();
    return out;
}

// The cursor over the canvas at a fraction of its size.
void cursorAt(ViewFixture &f, double fx, double fy)
{
    QWidget *canvas = f.control->netPlot()->plot->canvas();
    QCursor::setPos(canvas->mapToGlobal(QPoint(int(canvas->width() * fx), int(canvas->height() * fy))));
}

// Where a plot point lies in the view, as fractions of the view's size.
QPointF relative(ViewFixture &f, const QPointF &p)
{
    const QRectF r = zoomRect(f);
    return QPointF((p.x() - r.left()) / r.width(), (p.y() - r.top()) / r.height());
}

} // namespace

class TestSmoothZoom : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        tarvoGeneralProps::registerDefaults();
        // Time lines that run long: nothing finishes by itself while a test
        // drives the object by hand.
        setting("smooth zoom duration", QStringLiteral("60000"));
        setting("smooth zoom steps", QStringLiteral("20"));
        setting("smooth zoom pixtest delay", QStringLiteral("35"));
    }

    void notchesAddUp();
    void tickFactor_data();
    void tickFactor();
    void reversalStopsTheRunningOnes();
    void zoomCentre_data();
    void zoomCentre();
    void timeLineSettings_data();
    void timeLineSettings();
    void finishedOutOfOrder();
    void animationEndsWithOneRequest();
    void wheelKeepsThePointUnderTheCursor_data();
    void wheelKeepsThePointUnderTheCursor();
    void wheelInAndOutReturns_data();
    void wheelInAndOutReturns();
    void wheelStopsBeforeAnEmptyView_data();
    void wheelStopsBeforeAnEmptyView();
};

// Three quick notches in: pending 1, 2, 3 with ticks of 1.02, 1.02^2, 1.02^3;
// the time lines finish oldest first and the last one asks for the test.
void TestSmoothZoom::notchesAddUp()
{
    ViewFixture f;
    SmoothZoom zoom(f.control->netPlot());
    QSignalSpy spy(&zoom, QOverload<long, bool>::of(&SmoothZoom::pixtest));
    cursorAt(f, 0.5, 0.5);

    for (int notch = 1; notch <= 3; ++notch) {
        zoom.zoom(1);
        QCOMPARE(zoom.pending, notch);
        QCOMPARE(int(zoom.timelines.size()), notch);
        QCOMPARE(zoom.timelines.back().second, 1);
        QCOMPARE(zoom.timelines.back().first->parent(), &zoom);
        QVERIFY(zoom.timelines.back().first->state() == QTimeLine::Running);
        const double before = zoomRect(f).width();
        zoom.zoomTicks(zoom.pending, 1);
        QCOMPARE(before / zoomRect(f).width(), std::pow(1.02, notch));
    }
    QCOMPARE(delays(spy), (QList<long>{1000, 1000, 1000}));
    QVERIFY(spy.at(0).at(1).toBool());

    QPointer<QTimeLine> oldest = zoom.timelines.front().first;
    zoom.zoomFinished();
    QCOMPARE(zoom.pending, 2);
    QCOMPARE(int(zoom.timelines.size()), 2);
    QVERIFY(zoom.timelines.front().first != oldest);
    zoom.zoomFinished();
    QCOMPARE(zoom.pending, 1);
    QCOMPARE(spy.count(), 3);
    zoom.zoomFinished();
    QCOMPARE(zoom.pending, 0);
    QVERIFY(zoom.timelines.empty());
    QCOMPARE(delays(spy), (QList<long>{1000, 1000, 1000, 35}));
    QVERIFY(spy.last().at(1).toBool());
    // The finished time lines go once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(oldest.isNull());
    QVERIFY(zoom.findChildren<QTimeLine *>().isEmpty());
}

// The factor of one tick from the pending steps, and the step factor of
// the settings the same before and after the tick.
void TestSmoothZoom::tickFactor_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<double>("growth"); // width after / width before

    // 1.02 for each step pending.
    QTest::newRow("1 in") << 1 << 1 / 1.02;
    QTest::newRow("3 in") << 3 << 1 / std::pow(1.02, 3);
    QTest::newRow("25 in") << 25 << 1 / std::pow(1.02, 25);
    // Out by the same factor as in, so that a tick out undoes a tick in;
    // the factor stays above 1 however many steps are pending.
    QTest::newRow("1 out") << -1 << 1.02;
    QTest::newRow("10 out") << -10 << std::pow(1.02, 10);
    QTest::newRow("49 out") << -49 << std::pow(1.02, 49);
    QTest::newRow("50 out") << -50 << std::pow(1.02, 50);
    QTest::newRow("60 out") << -60 << std::pow(1.02, 60);
    // Up to the zoom base.
    QTest::newRow("far out") << -2000000000 << 0.0;
}

void TestSmoothZoom::tickFactor()
{
    QFETCH(int, pending);
    QFETCH(double, growth);

    ViewFixture f;
    SmoothZoom zoom(f.control->netPlot());
    cursorAt(f, 0.3, 0.6);
    // Room for the step: a small view to zoom out of, the whole base to
    // zoom into.
    if (pending < 0)
        showFraction(f, 1e-3);
    double &zoomFact = f.control->netPlot()->settings.zoomFact;
    zoomFact = 1.7;
    zoom.pending = pending;

    const QRectF before = zoomRect(f);
    zoom.zoomTicks(zoom.pending, 1);
    const QRectF after = zoomRect(f);
    QCOMPARE(zoomFact, 1.7);
    QVERIFY(std::isfinite(after.width()) && std::isfinite(after.height()));
    QVERIFY(after.width() > 0 && after.height() > 0);
    if (growth == 0.0) {
        QVERIFY(after.width() > before.width());
        return;
    }
    QCOMPARE(after.width() / before.width(), growth);
    QCOMPARE(after.height() / before.height(), growth);
}

// A notch out while zooming in: the running time lines stop and go at once,
// only the new one runs, and its ticks zoom out.
void TestSmoothZoom::reversalStopsTheRunningOnes()
{
    ViewFixture f;
    SmoothZoom zoom(f.control->netPlot());
    QSignalSpy spy(&zoom, QOverload<long, bool>::of(&SmoothZoom::pixtest));
    showFraction(f, 0.1);
    cursorAt(f, 0.5, 0.5);

    zoom.zoom(1);
    zoom.zoom(2);
    QCOMPARE(zoom.pending, 3);
    QPointer<QTimeLine> first = zoom.timelines.at(0).first;
    QPointer<QTimeLine> second = zoom.timelines.at(1).first;

    zoom.zoom(-1);
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
    QCOMPARE(zoom.pending, -1);
    QCOMPARE(int(zoom.timelines.size()), 1);
    QCOMPARE(zoom.timelines.front().second, -1);
    QCOMPARE(zoom.findChildren<QTimeLine *>().size(), 1);
    QCOMPARE(delays(spy), (QList<long>{1000, 1000, 1000}));

    const double before = zoomRect(f).width();
    zoom.zoomTicks(zoom.pending, 1);
    QCOMPARE(zoomRect(f).width() / before, 1.02);

    // Another notch out adds to it.
    zoom.zoom(-1);
    QCOMPARE(zoom.pending, -2);
    QCOMPARE(int(zoom.timelines.size()), 2);
}

// The zoom stays about the fixed point however the cursor moves; without
// it, about the cursor of each tick.
void TestSmoothZoom::zoomCentre_data()
{
    QTest::addColumn<bool>("useFixedPoint");
    QTest::addColumn<int>("pending");

    QTest::newRow("fixed point, in") << true << 2;
    QTest::newRow("fixed point, out") << true << -2;
    QTest::newRow("cursor, in") << false << 2;
    QTest::newRow("cursor, out") << false << -2;
}

void TestSmoothZoom::zoomCentre()
{
    QFETCH(bool, useFixedPoint);
    QFETCH(int, pending);

    ViewFixture f;
    NetPlot *plot = f.control->netPlot();
    SmoothZoom zoom(plot);
    showFraction(f, 0.5);
    const QRectF view = zoomRect(f);
    zoom.useFixedPoint = useFixedPoint;
    zoom.fixedPoint = QPointF(view.left() + 0.2 * view.width(), view.top() + 0.7 * view.height());
    zoom.pending = pending;

    const QList<QPointF> cursor{{0.1, 0.1}, {0.8, 0.4}, {0.5, 0.9}};
    for (const QPointF &c : cursor) {
        cursorAt(f, c.x(), c.y());
        const QPointF centre = useFixedPoint ? zoom.fixedPoint : plot->cursorPlotPos();
        const QPointF where = relative(f, centre);
        const double width = zoomRect(f).width();
        zoom.zoomTicks(zoom.pending, 1);
        QVERIFY(zoomRect(f).width() != width);
        const QPointF now = relative(f, centre);
        QVERIFY2(std::fabs(now.x() - where.x()) < 1e-9 && std::fabs(now.y() - where.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)")
                                .arg(where.x())
                                .arg(where.y())
                                .arg(now.x())
                                .arg(now.y())));
    }
}

// The time line of a request from the settings: duration, and the update
// interval duration / ticks; fewer than one tick counts as one, and neither
// the duration nor the interval falls below 1 ms.
void TestSmoothZoom::timeLineSettings_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<int>("expectedDuration");
    QTest::addColumn<int>("expectedInterval");

    QTest::newRow("shipped") << "200" << "20" << 200 << 10;
    QTest::newRow("built-in") << "150" << "10" << 150 << 15;
    QTest::newRow("truncated") << "100" << "3" << 100 << 33;
    QTest::newRow("0 ticks") << "150" << "0" << 150 << 150;
    QTest::newRow("no number of ticks") << "150" << "many" << 150 << 150;
    QTest::newRow("negative ticks") << "150" << "-4" << 150 << 150;
    QTest::newRow("more ticks than ms") << "5" << "10" << 5 << 1;
    QTest::newRow("no duration") << "" << "10" << 1 << 1;
    QTest::newRow("duration 0") << "0" << "0" << 1 << 1;
}

void TestSmoothZoom::timeLineSettings()
{
    QFETCH(QString, duration);
    QFETCH(QString, ticks);
    QFETCH(int, expectedDuration);
    QFETCH(int, expectedInterval);

    ViewFixture f;
    SmoothZoom zoom(f.control->netPlot());
    setting("smooth zoom duration", duration);
    setting("smooth zoom steps", ticks);
    zoom.zoom(1);
    QCOMPARE(int(zoom.timelines.size()), 1);
    QTimeLine *timeline = zoom.timelines.front().first;
    QCOMPARE(timeline->duration(), expectedDuration);
    QCOMPARE(timeline->updateInterval(), expectedInterval);
    zoom.stopAll();
    QVERIFY(zoom.timelines.empty());
    QVERIFY(zoom.findChildren<QTimeLine *>().isEmpty());
}

// A short time line started after a long one finishes first: its own entry
// goes, and the long one keeps running and counting.
void TestSmoothZoom::finishedOutOfOrder()
{
    setting("smooth zoom duration", QStringLiteral("60000"));
    ViewFixture f;
    SmoothZoom zoom(f.control->netPlot());
    QSignalSpy spy(&zoom, QOverload<long, bool>::of(&SmoothZoom::pixtest));
    cursorAt(f, 0.5, 0.5);
    zoom.zoom(1);
    QPointer<QTimeLine> longOne = zoom.timelines.front().first;
    setting("smooth zoom duration", QStringLiteral("20"));
    setting("smooth zoom steps", QStringLiteral("2"));
    zoom.zoom(2);
    QCOMPARE(zoom.pending, 3);

    QTRY_COMPARE(int(zoom.timelines.size()), 1);
    QCOMPARE(zoom.timelines.front().first, longOne.data());
    QCOMPARE(zoom.pending, 1);
    QCOMPARE(spy.count(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!longOne.isNull());
    QCOMPARE(zoom.findChildren<QTimeLine *>().size(), 1);
    zoom.stopAll();
    QVERIFY(longOne.isNull());
}

// Real time lines of a few ticks: three requests, then exactly one request
// with the settings' delay after the last one has ended.
void TestSmoothZoom::animationEndsWithOneRequest()
{
    setting("smooth zoom duration", QStringLiteral("40"));
    setting("smooth zoom steps", QStringLiteral("4"));
    ViewFixture f;
    SmoothZoom zoom(f.control->netPlot());
    QSignalSpy spy(&zoom, QOverload<long, bool>::of(&SmoothZoom::pixtest));
    cursorAt(f, 0.5, 0.5);
    const double width = zoomRect(f).width();
    const double zoomFact = f.control->netPlot()->settings.zoomFact;

    zoom.zoom(1);
    zoom.zoom(1);
    zoom.zoom(1);
    QTRY_VERIFY(zoom.timelines.empty());
    QCOMPARE(zoom.pending, 0);
    QVERIFY(zoomRect(f).width() < width);
    QCOMPARE(f.control->netPlot()->settings.zoomFact, zoomFact);
    QCOMPARE(delays(spy), (QList<long>{1000, 1000, 1000, 35}));
    // Nothing further arrives once it is idle: its time lines are gone.
    QTRY_VERIFY(zoom.findChildren<QTimeLine *>().isEmpty());
    QCOMPARE(spy.count(), 4);
}

// Wheel notches posted to the canvas with the given spacing, through the
// event loop and real timers, like a wheel turned by hand.  Returns the
// count of notches posted so far, which reaches `notches` once all are.
std::shared_ptr<int> postNotches(QWidget *canvas, const QPoint &local, int notches, int spacing,
                                 int direction)
{
    auto posted = std::make_shared<int>(0);
    for (int k = 0; k < notches; ++k) {
        auto post = [canvas, local, direction, posted] {
            QCoreApplication::postEvent(
                canvas, new QWheelEvent(QPointF(local), QPointF(canvas->mapToGlobal(local)),
                                        QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                                        Qt::NoModifier, Qt::NoScrollPhase, false));
            ++*posted;
        };
        if (spacing == 0)
            post();
        else
            QTimer::singleShot(k * spacing, canvas, post);
    }
    return posted;
}

// Notches at a given spacing, then as many back out at the same spacing.
struct WheelRun
{
    ViewFixture f;
    NetPlot *plot;
    SmoothZoom &zoom;
    QWidget *canvas;
    QPoint local;

    WheelRun(const QPointF &cursor, QSize resizedTo)
        : f()
        , plot(f.control->netPlot())
        , zoom(f.engine().smoothZoom)
        , canvas(plot->plot->canvas())
    {
        if (resizedTo.width() < 0) {
            plot->resize(400, 800);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            resizedTo.setWidth(-resizedTo.width());
        }
        if (resizedTo.isValid()) {
            plot->resize(resizedTo);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        setting("smooth zoom", QStringLiteral("1"));
        setting("zoom to element", QStringLiteral("0"));
        setting("smooth zoom duration", QStringLiteral("200"));
        setting("smooth zoom steps", QStringLiteral("20"));
        NetUpdate::accumulatedWheelAngle = 0;
        cursorAt(f, cursor.x(), cursor.y());
        local = canvas->mapFromGlobal(QCursor::pos());
    }

    // Turns the wheel and waits until the last time line has ended.
    bool turn(int notches, int spacing, int direction)
    {
        // Each notch that arrives asks for a delayed pixel test at once.
        QSignalSpy requests(&zoom, QOverload<long, bool>::of(&SmoothZoom::pixtest));
        const std::shared_ptr<int> posted = postNotches(canvas, local, notches, spacing, direction);
        auto done = [&] {
            return delays(requests).count(1000) == notches && zoom.timelines.empty();
        };
        const bool ended = QTest::qWaitFor(done, 20000);
        Q_UNUSED(ended);
        return done() && zoom.pending == 0;
    }

    // Where a plot point is drawn, as canvas pixels.
    QPointF pixel(const QPointF &p) const { return plot->transform(p); }
};

QString pixelText(const QPointF &p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

void TestSmoothZoom::wheelKeepsThePointUnderTheCursor_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QPointF>("cursor");
    QTest::addColumn<QSize>("resizedTo"); // the view's size after the opening

    for (const int spacing : {0, 50, 300}) {
        for (const int notches : {4, 8}) {
            QTest::addRow("%d ms, %d notches, left", spacing, notches)
                << spacing << notches << QPointF(0.3, 0.6) << QSize();
            QTest::addRow("%d ms, %d notches, right edge", spacing, notches)
                << spacing << notches << QPointF(0.97, 0.2) << QSize();
        }
        QTest::addRow("%d ms, wider view", spacing)
            << spacing << 8 << QPointF(0.8, 0.7) << QSize(1200, 500);
        QTest::addRow("%d ms, higher view", spacing)
            << spacing << 8 << QPointF(0.15, 0.8) << QSize(500, 700);
    }
}

// Real wheel events through the event loop with real time lines: the plot
// point under the cursor stays under it, and the notches zoom as deep
// whatever their spacing: as deep as the same notches one after the other,
// never down to the smallest extent.
void TestSmoothZoom::wheelKeepsThePointUnderTheCursor()
{
    QFETCH(int, spacing);
    QFETCH(int, notches);
    QFETCH(QPointF, cursor);
    QFETCH(QSize, resizedTo);

    WheelRun run(cursor, resizedTo);
    // The zoom's own course: most of these points lie beside the small
    // network, where the stop before an empty view (tested below) would end
    // the zoom early.
    run.plot->showsNetwork = nullptr;
    const QPointF target = run.plot->cursorPlotPos();
    const double width = run.plot->axesRect().width();

    QVERIFY(run.turn(notches, spacing, 1));

    const QPointF now = run.pixel(target);
    QVERIFY2(QLineF(now, QPointF(run.local)).length() <= 2.0,
             qPrintable(QStringLiteral("the point under the cursor at %1 is drawn at %2")
                            .arg(pixelText(QPointF(run.local)), pixelText(now))));
    const double depth = width / run.plot->axesRect().width();
    const double oneByOne = std::pow(1.02, 20 * notches);
    QVERIFY2(depth > 0.99 * oneByOne && depth < 1.01 * oneByOne,
             qPrintable(QStringLiteral("zoomed %1 times; one notch after the other: %2")
                            .arg(depth)
                            .arg(oneByOne)));
}

// N notches in and N out give back the view they started from, at any
// spacing of either: zoomed in to start with, so that neither way meets a limit,
// and from the whole network.
void TestSmoothZoom::wheelInAndOutReturns_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("outSpacing"); // of the notches out
    QTest::addColumn<int>("steps"); // plain zoom steps in before the wheel
    QTest::addColumn<QSize>("resizedTo"); // the view's size after the opening

    for (const int spacing : {0, 50, 300}) {
        QTest::addRow("%d ms, zoomed in", spacing) << spacing << spacing << 2 << QSize();
        QTest::addRow("%d ms, whole network", spacing) << spacing << spacing << 0 << QSize();
        // Higher first, then wider, as the docks of the main window come:
        // the last notch out returns to the zoom base, which shows the view
        // of the opening.
        QTest::addRow("%d ms, whole network, resized", spacing)
            << spacing << spacing << 0 << QSize(-1200, 500);
    }
    // Notches in that overlap wholly, out one after the other, and the
    // reverse: the time lines overlap differently each way.
    QTest::addRow("in at 0 ms, out at 300 ms") << 0 << 300 << 2 << QSize();
    QTest::addRow("in at 300 ms, out at 0 ms") << 300 << 0 << 2 << QSize();
    QTest::addRow("in at 50 ms, out at 0 ms") << 50 << 0 << 2 << QSize();
}

void TestSmoothZoom::wheelInAndOutReturns()
{
    QFETCH(int, spacing);
    QFETCH(int, outSpacing);
    QFETCH(int, steps);
    QFETCH(QSize, resizedTo);

    WheelRun run(QPointF(0.3, 0.6), resizedTo);
    // Zoomed in by plain steps about the middle of the view.
    for (int step = 0; step < steps; ++step)
        run.plot->zoomOneStepIn(run.plot->axesRect().center());
    const QRectF start = run.plot->axesRect();
    const int notches = 4;

    QVERIFY(run.turn(notches, spacing, 1));
    QVERIFY(run.plot->axesRect().width() < start.width() / 3);
    QVERIFY(run.turn(notches, outSpacing, -1));

    for (const QPointF &corner : {start.topLeft(), start.bottomRight()}) {
        const QPointF now = run.pixel(corner);
        const QPointF then(corner == start.topLeft() ? 0.0 : run.canvas->width() - 1.0,
                           corner == start.topLeft() ? run.canvas->height() - 1.0 : 0.0);
        QVERIFY2(QLineF(now, then).length() <= 2.0,
                 qPrintable(QStringLiteral("the corner drawn at %1 is drawn at %2")
                                .arg(pixelText(then), pixelText(now))));
    }
}

// Many fast notches on a point beside the network's lines, with a smallest
// extent far below the network's size (as on a large network): the zoom
// stops while some of the network is still drawn in the view's middle, and
// further notches zoom no deeper.
void TestSmoothZoom::wheelStopsBeforeAnEmptyView_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QPointF>("point"); // under the cursor, plot coordinates

    for (const int spacing : {0, 50}) {
        // Inside the square N1-N4, about 25 units from the diagonal R1.
        QTest::addRow("%d ms, inside the square", spacing) << spacing << QPointF(25, 60);
        // Between N3 and NQ, about 10 units below the line P3-A|b.
        QTest::addRow("%d ms, between the lines", spacing) << spacing << QPointF(150, 88);
    }
}

void TestSmoothZoom::wheelStopsBeforeAnEmptyView()
{
    QFETCH(int, spacing);
    QFETCH(QPointF, point);

    WheelRun run(QPointF(0.5, 0.5), QSize());
    run.plot->settings.minZoomSize = QSizeF(1e-9, 1e-9);
    run.local = run.pixel(point).toPoint();
    QCursor::setPos(run.canvas->mapToGlobal(run.local));
    const QImage before = run.canvas->grab().toImage();
    const QRgb background = before.pixel(run.local);

    QVERIFY(run.turn(30, spacing, 1));
    const QRectF shown = run.plot->axesRect();
    QVERIFY2(shown.width() < run.plot->settings.fullSize.width() / 10,
             qPrintable(QStringLiteral("only zoomed to a width of %1").arg(shown.width())));

    // Something of the network is drawn: not only background pixels.
    run.plot->plot->replot();
    const QImage after = run.canvas->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            drawn += after.pixel(x, y) != background;
    QVERIFY2(drawn > 0, qPrintable(QStringLiteral("an empty view %1 x %2 wide")
                                       .arg(shown.width())
                                       .arg(shown.height())));

    // More notches do not go past it (the stop is found to a millionth).
    QVERIFY(run.turn(5, spacing, 1));
    QVERIFY(run.plot->axesRect().width() > shown.width() * (1 - 1e-5));
    QVERIFY(run.plot->axesRect().intersects(shown));
}

QTEST_MAIN(TestSmoothZoom)
#include "tst_smoothzoom.moc"
