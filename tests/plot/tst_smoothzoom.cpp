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

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_zoomer.h>

#include <QtTest>

#include <cmath>
#include <map>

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
};

// Three quick notches in: pending 1, 2, 3 with ticks of 1.02, 1.04, 1.06;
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
        zoom.zoomAction();
        QCOMPARE(before / zoomRect(f).width(), 1.0 + 0.02 * notch);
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

    QTest::newRow("1 in") << 1 << 1 / 1.02;
    QTest::newRow("3 in") << 3 << 1 / 1.06;
    QTest::newRow("25 in") << 25 << 1 / 1.5;
    QTest::newRow("1 out") << -1 << 1 / 0.98;
    QTest::newRow("10 out") << -10 << 1 / 0.8;
    QTest::newRow("49 out") << -49 << 50.0;
    QTest::newRow("50 out: as 49") << -50 << 50.0;
    QTest::newRow("60 out: as 49") << -60 << 50.0;
    QTest::newRow("far out: as 49") << -2000000000 << 50.0;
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
    zoom.zoomAction();
    const QRectF after = zoomRect(f);
    QCOMPARE(zoomFact, 1.7);
    QVERIFY(std::isfinite(after.width()) && std::isfinite(after.height()));
    QVERIFY(after.width() > 0 && after.height() > 0);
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
    zoom.zoomAction();
    QCOMPARE(zoomRect(f).width() / before, 1 / 0.98);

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
        zoom.zoomAction();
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

// Wheel notches on the canvas at a given spacing, their time lines driven
// by a clock of the test's own (10 ms ticks, no event loop): the plot point
// under the cursor stays under it, also when overlapping notches zoom the
// view to its smallest size.
void TestSmoothZoom::wheelKeepsThePointUnderTheCursor_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QPointF>("cursor");
    QTest::addColumn<QSize>("resizedTo"); // the window's size after the opening

    for (const int spacing : {0, 50, 300}) {
        for (const int notches : {4, 9}) {
            QTest::addRow("%d ms, %d notches, left", spacing, notches)
                << spacing << notches << QPointF(0.3, 0.6) << QSize();
            QTest::addRow("%d ms, %d notches, right", spacing, notches)
                << spacing << notches << QPointF(0.85, 0.2) << QSize();
        }
        QTest::addRow("%d ms, wider window", spacing)
            << spacing << 4 << QPointF(0.8, 0.7) << QSize(1200, 500);
        QTest::addRow("%d ms, higher window", spacing)
            << spacing << 4 << QPointF(0.15, 0.8) << QSize(500, 700);
        // Higher first, then wider: what is shown is no longer the zoom
        // rectangle fitted to the canvas.
        QTest::addRow("%d ms, higher then wider window", spacing)
            << spacing << 4 << QPointF(0.7, 0.3) << QSize(-1200, 500);
    }
}

void TestSmoothZoom::wheelKeepsThePointUnderTheCursor()
{
    QFETCH(int, spacing);
    QFETCH(int, notches);
    QFETCH(QPointF, cursor);
    QFETCH(QSize, resizedTo);

    setting("smooth zoom", QStringLiteral("1"));
    setting("zoom to element", QStringLiteral("0"));
    setting("smooth zoom duration", QStringLiteral("200"));
    setting("smooth zoom steps", QStringLiteral("20"));
    NetUpdate::accumulatedWheelAngle = 0;
    ViewFixture f;
    NetPlot *plot = f.control->netPlot();
    SmoothZoom &zoom = f.engine().smoothZoom;
    QWidget *canvas = plot->plot->canvas();
    if (resizedTo.width() < 0) {
        plot->resize(400, 800);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        resizedTo.setWidth(-resizedTo.width());
    }
    if (resizedTo.isValid()) {
        plot->resize(resizedTo);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(plot->size(), resizedTo);
    }
    cursorAt(f, cursor.x(), cursor.y());
    const QPoint local = canvas->mapFromGlobal(QCursor::pos());
    const QPointF target = plot->cursorPlotPos();
    const double width = plot->axesRect().width();

    std::map<QTimeLine *, int> startedAt;
    const int end = (notches - 1) * spacing + 400;
    for (int t = 0; t <= end; t += 10) {
        if (t % qMax(spacing, 10) == 0 && (spacing == 0 ? t == 0 : t / spacing < notches)) {
            for (int k = 0; k < (spacing == 0 ? notches : 1); ++k) {
                QWheelEvent wheel(QPointF(local), QPointF(canvas->mapToGlobal(local)), QPoint(),
                                  QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(canvas, &wheel);
                for (const auto &entry : zoom.timelines)
                    startedAt.emplace(entry.first, t);
            }
        }
        const auto running = zoom.timelines;
        for (const auto &entry : running)
            entry.first->setCurrentTime(t - startedAt.at(entry.first));
    }
    QVERIFY(zoom.timelines.empty());
    QCOMPARE(zoom.pending, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The view has zoomed in, and the point is where it was on the screen.
    QVERIFY(plot->axesRect().width() < width / 3);
    const QPointF now = plot->transform(target);
    QVERIFY2(std::fabs(now.x() - local.x()) < 1.0 && std::fabs(now.y() - local.y()) < 1.0,
             qPrintable(QStringLiteral("(%1, %2) drawn at (%3, %4)")
                            .arg(local.x())
                            .arg(local.y())
                            .arg(now.x())
                            .arg(now.y())));
}

QTEST_MAIN(TestSmoothZoom)
#include "tst_smoothzoom.moc"
