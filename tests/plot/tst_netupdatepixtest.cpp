// The pixel test of the update engine: which test a request runs, at once
// or through which timer, the "wait" gap, the labels hidden while a test
// waits, the pick rule, and the canvas background on a failing test.

#include "logcapture.h"
#include "viewfixture.h"

#include "plot/subnetupdate.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoomer.h>

#include <QtTest>

namespace {

const QString labelsRun = QStringLiteral("Pixtest (incl. last update_subnets)");
const QString noLabelsRun = QStringLiteral("Pixtest_noLabels (incl. last update_subnets)");

qint64 fakeNow = 0;
qint64 fakeClock()
{
    return fakeNow;
}

void setting(const char *name, const QString &value)
{
    tarvoGeneralProps::set(QString::fromUtf8(name), value);
}

// The view shows a tenth of its full extent about the centre: less than
// 0.4 of the full size in both directions.
void zoomIn(ViewFixture &f)
{
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    QRectF r = zoomer->zoomRect();
    const QPointF c = r.center();
    r.setSize(r.size() / 10);
    r.moveCenter(c);
    zoomer->zoom(r);
}

void stopTimers(NetUpdate &e)
{
    e.labelTimer.stop();
    e.noLabelTimer.stop();
}

// What a request did: a test run at once, a timer started, or nothing.
QString outcome(const LogCapture &log, const NetUpdate &e)
{
    QStringList what;
    if (log.count(QtDebugMsg, labelsRun))
        what << QStringLiteral("labels now");
    if (log.count(QtDebugMsg, noLabelsRun))
        what << QStringLiteral("no labels now");
    if (e.labelTimer.isActive())
        what << QStringLiteral("label timer %1").arg(e.labelTimer.interval());
    if (e.noLabelTimer.isActive())
        what << QStringLiteral("no-label timer %1").arg(e.noLabelTimer.interval());
    return what.isEmpty() ? QStringLiteral("nothing") : what.join(QLatin1String(", "));
}

// A drawer of sub-networks that counts its full and partial updates.
class CountingDrawer : public SubnetUpdateNullImpl
{
public:
    void update_subnets(bool full) override { ++(full ? fullUpdates : partialUpdates); }
    int fullUpdates = 0;
    int partialUpdates = 0;
};

} // namespace

class TestNetUpdatePixtest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        tarvoGeneralProps::registerDefaults();
        NetUpdate::pixtestClock = &fakeClock;
        fakeNow = 100000;
    }

    void decision_data();
    void decision();
    void waitGap_data();
    void waitGap();
    void hideOnce_data();
    void hideOnce();
    void burstRunsOneTest();
    void pickRule_data();
    void pickRule();
    void backgroundComesBack_data();
    void backgroundComesBack();
};

void TestNetUpdatePixtest::decision_data()
{
    QTest::addColumn<QString>("placement");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("zoomed"); // a tenth of the full extent shown
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("expected");

    QTest::newRow("always, at once") << "always" << -1 << "" << false << false << "labels now";
    QTest::newRow("always, delayed") << "always" << 300 << "" << false << false << "label timer 300";
    QTest::newRow("always, delay 0 starts the timer")
        << "always" << 0 << "" << false << false << "label timer 0";
    QTest::newRow("never, at once") << "never" << -1 << "" << true << false << "no labels now";
    QTest::newRow("never, a delay still runs at once")
        << "never" << 300 << "" << true << false << "no labels now";
    QTest::newRow("proximity, full view, at once")
        << "proximity" << -1 << "" << false << false << "no labels now";
    QTest::newRow("proximity, full view, delayed")
        << "proximity" << 300 << "" << false << false << "no-label timer 300";
    QTest::newRow("proximity, zoomed in, at once")
        << "proximity" << -1 << "" << true << false << "labels now";
    QTest::newRow("proximity, zoomed in, delayed")
        << "proximity" << 300 << "" << true << false << "label timer 300";
    QTest::newRow("proximity, sub-network window, full view")
        << "proximity" << 300 << "Subassembly K1" << false << false << "label timer 300";
    QTest::newRow("proximity, title in other letter case")
        << "proximity" << 300 << "subassembly K1" << false << false << "no-label timer 300";
    QTest::newRow("proximity, title without the blank")
        << "proximity" << 300 << "Subassembly" << false << false << "no-label timer 300";
    QTest::newRow("wait, first request, at once")
        << "wait" << -1 << "" << false << false << "labels now";
    QTest::newRow("wait, first request, delayed")
        << "wait" << 300 << "" << false << false << "label timer 300";
    QTest::newRow("another value places labels")
        << "sometimes" << 300 << "" << false << false << "label timer 300";
    QTest::newRow("busy, always") << "always" << -1 << "" << true << true << "nothing";
    QTest::newRow("busy, never") << "never" << 300 << "" << true << true << "nothing";
    QTest::newRow("busy, proximity delayed") << "proximity" << 300 << "" << false << true << "nothing";
}

void TestNetUpdatePixtest::decision()
{
    QFETCH(QString, placement);
    QFETCH(int, delay);
    QFETCH(QString, title);
    QFETCH(bool, zoomed);
    QFETCH(bool, busy);
    QFETCH(QString, expected);

    ViewFixture f;
    NetUpdate &e = f.engine();
    setting("perform label placement", placement);
    f.control->netPlot()->setWindowTitle(title);
    if (zoomed)
        zoomIn(f);
    stopTimers(e);
    e.busy = busy;

    LogCapture log;
    e.pixtest(delay, true);
    QCOMPARE(outcome(log, e), expected);
    QCOMPARE(e.busy, busy);
}

// "wait": a second request within the gap does nothing at all; the gap is
// the setting, at least 100 ms.
void TestNetUpdatePixtest::waitGap_data()
{
    QTest::addColumn<QString>("msec");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<bool>("admitted");

    QTest::newRow("50 ms: 60 ms later") << "50" << qint64(5000) << qint64(5060) << false;
    QTest::newRow("50 ms: 100 ms later") << "50" << qint64(5000) << qint64(5100) << true;
    QTest::newRow("250 ms: 249 ms later") << "250" << qint64(5000) << qint64(5249) << false;
    QTest::newRow("250 ms: 250 ms later") << "250" << qint64(5000) << qint64(5250) << true;
    QTest::newRow("not a number: 99 ms later") << "soon" << qint64(5000) << qint64(5099) << false;
    QTest::newRow("not a number: 100 ms later") << "soon" << qint64(5000) << qint64(5100) << true;
    // The clock beyond 2^31 ms (about 24.8 days after the first request).
    const qint64 wrap = qint64(1) << 31;
    QTest::newRow("across 2^31 ms: 60 ms later")
        << "50" << wrap - 30 << wrap + 30 << false;
    QTest::newRow("across 2^31 ms: 110 ms later")
        << "50" << wrap - 30 << wrap + 80 << true;
    QTest::newRow("long after 2^31 ms: 60 ms later")
        << "50" << 3 * wrap + 7 << 3 * wrap + 67 << false;
}

void TestNetUpdatePixtest::waitGap()
{
    QFETCH(QString, msec);
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(bool, admitted);

    ViewFixture f;
    NetUpdate &e = f.engine();
    setting("perform label placement", QStringLiteral("wait"));
    setting("perform label placement msec", msec);
    stopTimers(e);

    fakeNow = first;
    {
        LogCapture log;
        e.pixtest();
        QCOMPARE(outcome(log, e), QStringLiteral("labels now"));
    }
    fakeNow = second;
    for (int delay : {-1, 300}) {
        LogCapture log;
        e.pixtest(delay, true);
        QCOMPARE(outcome(log, e),
                 admitted ? (delay < 0 ? QStringLiteral("labels now") : QStringLiteral("label timer 300"))
                          : QStringLiteral("nothing"));
        if (!admitted)
            continue;
        // The admitted request is the new start of the gap.
        stopTimers(e);
        LogCapture again;
        e.pixtest();
        QCOMPARE(outcome(again, e), QStringLiteral("nothing"));
        break;
    }
}

// A delayed request hides the labels at once, but only when no timer of its
// branch is already waiting; the branch with labels asks hideItems, the one
// without does not.  Each branch stops the other's timer.
void TestNetUpdatePixtest::hideOnce_data()
{
    QTest::addColumn<bool>("labels");
    QTest::addColumn<bool>("timerWaiting");
    QTest::addColumn<bool>("hideItems");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("labels, idle, hide") << true << false << true << true;
    QTest::newRow("labels, idle, keep") << true << false << false << false;
    QTest::newRow("labels, waiting, hide") << true << true << true << false;
    QTest::newRow("no labels, idle, keep asked") << false << false << false << true;
    QTest::newRow("no labels, idle, hide") << false << false << true << true;
    QTest::newRow("no labels, waiting, hide") << false << true << true << false;
}

void TestNetUpdatePixtest::hideOnce()
{
    QFETCH(bool, labels);
    QFETCH(bool, timerWaiting);
    QFETCH(bool, hideItems);
    QFETCH(bool, hidden);

    ViewFixture f;
    NetUpdate &e = f.engine();
    setting("perform label placement", QStringLiteral("proximity"));
    if (labels)
        zoomIn(f);
    stopTimers(e);
    QTimer &own = labels ? e.labelTimer : e.noLabelTimer;
    QTimer &other = labels ? e.noLabelTimer : e.labelTimer;
    if (timerWaiting)
        own.start(60000);
    other.start(60000);

    QwtPlotMarker *edgeLabel = f.items().labelMarker(QStringLiteral("P1"));
    QwtPlotMarker *nodeLabel = f.items().labelMarker(QStringLiteral("N1"));
    edgeLabel->setVisible(true);
    nodeLabel->setVisible(true);

    e.pixtest(500, hideItems);
    QCOMPARE(!edgeLabel->isVisible(), hidden);
    QCOMPARE(!nodeLabel->isVisible(), hidden);
    QVERIFY(own.isActive());
    QCOMPARE(own.interval(), 500);
    QVERIFY(!other.isActive());
}

// Requests in a burst restart the timer: one test runs, after the last.
void TestNetUpdatePixtest::burstRunsOneTest()
{
    ViewFixture f;
    NetUpdate &e = f.engine();
    setting("perform label placement", QStringLiteral("proximity"));
    stopTimers(e);

    LogCapture log;
    e.pixtest(40, true);
    e.pixtest(40, true);
    zoomIn(f);
    e.pixtest(40, true);
    QVERIFY(!e.noLabelTimer.isActive());
    QTRY_VERIFY(!e.labelTimer.isActive());
    QCOMPARE(log.count(QtDebugMsg, labelsRun), 1);
    QCOMPARE(log.count(QtDebugMsg, noLabelsRun), 0);
}

// With "perform pixtest on click" a test runs only after a pick, which it
// then forgets; without it the pick is forgotten all the same.
void TestNetUpdatePixtest::pickRule_data()
{
    QTest::addColumn<bool>("labels");
    QTest::addColumn<QString>("onClick");
    QTest::addColumn<bool>("clickSeen");
    QTest::addColumn<bool>("runs");

    for (bool labels : {true, false}) {
        const char *kind = labels ? "labels" : "no labels";
        QTest::addRow("%s, on click, no pick", kind) << labels << "1" << false << false;
        QTest::addRow("%s, on click, after a pick", kind) << labels << "1" << true << true;
        QTest::addRow("%s, always, no pick", kind) << labels << "0" << false << true;
        QTest::addRow("%s, always, after a pick", kind) << labels << "0" << true << true;
    }
}

void TestNetUpdatePixtest::pickRule()
{
    QFETCH(bool, labels);
    QFETCH(QString, onClick);
    QFETCH(bool, clickSeen);
    QFETCH(bool, runs);

    ViewFixture f;
    NetUpdate &e = f.engine();
    auto drawer = std::make_shared<CountingDrawer>();
    e.subnetUpdate = drawer;
    setting("perform pixtest on click", onClick);
    e.clickSeen = clickSeen;
    // The symbol of a long edge's end node shows whether the test ran.
    f.items().setSymbolVisible(QStringLiteral("N1"), false);
    f.control->netPlot()->zoomer->zoom(QRectF(-10, -10, 120, 120));

    LogCapture log;
    if (labels)
        e.pixtest_labels();
    else
        e.pixtest_noLabels();
    QCOMPARE(log.count(QtDebugMsg, labels ? labelsRun : noLabelsRun), runs ? 1 : 0);
    QCOMPARE(f.items().isSymbolVisible(QStringLiteral("N1")), runs);
    QVERIFY(!e.clickSeen);
    // The sub-networks are brought up to date in any case, never rebuilt.
    QCOMPARE(drawer->partialUpdates, 1);
    QCOMPARE(drawer->fullUpdates, 0);
}

// The test with labels looks at the drawing on white; the background of the
// settings comes back also when the test fails on a broken model.  After a
// placement the canvas shows the background of the settings whatever it
// showed before (the settings changed since); with "build labels" "off" the
// test only takes its own white away again.
void TestNetUpdatePixtest::backgroundComesBack_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("shown"); // the canvas before the test
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QString>("buildLabels");
    QTest::addColumn<QColor>("expected");

    const QColor grey(Qt::darkGray);
    const QColor white(Qt::white);
    const QColor tinted(255, 250, 205);
    QTest::newRow("grey") << grey << grey << false << "on" << grey;
    QTest::newRow("grey, end node erased") << grey << grey << true << "on" << grey;
    QTest::newRow("white") << white << white << false << "on" << white;
    QTest::newRow("white, end node erased") << white << white << true << "on" << white;
    QTest::newRow("grey, labels not built") << grey << grey << false << "off" << grey;
    QTest::newRow("white on a tinted canvas") << white << tinted << false << "on" << white;
    QTest::newRow("white on a tinted canvas, labels not built")
        << white << tinted << false << "off" << tinted;
    // A colour the settings file does not spell readably: the canvas is
    // white, never the black of an invalid colour.
    QTest::newRow("no readable colour on a tinted canvas") << QColor() << tinted << false << "on" << white;
}

void TestNetUpdatePixtest::backgroundComesBack()
{
    QFETCH(QColor, background);
    QFETCH(QColor, shown);
    QFETCH(bool, broken);
    QFETCH(QString, buildLabels);
    QFETCH(QColor, expected);

    ViewFixture f;
    NetUpdate &e = f.engine();
    setting("perform label placement", QStringLiteral("always"));
    setting("build labels", buildLabels);
    f.settings().bgrColor = background;
    QwtPlot *plot = f.control->netPlot()->plot;
    f.control->netPlot()->applyCanvasBackground();
    QCOMPARE(plot->canvasBackground(), QBrush(background.isValid() ? background : QColor(Qt::white)));
    plot->setCanvasBackground(QBrush(shown));
    if (broken)
        f.data.nodes.erase(QStringLiteral("N2"));

    LogCapture log;
    e.pixtest();
    setting("build labels", QStringLiteral("on"));
    QCOMPARE(plot->canvasBackground(), QBrush(expected));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("NetUpdate::pixtest")), broken ? 1 : 0);
    QCOMPARE(log.count(QtDebugMsg, labelsRun), broken ? 0 : 1);
}

QTEST_MAIN(TestNetUpdatePixtest)
#include "tst_netupdatepixtest.moc"
