// Building and updating the drawn sub-networks: the dispatcher and its
// timing lines, the records and pins a full update makes, open and closed
// records with their members' states, the z order of frames and labels,
// small symbols, layer-hidden elements, the three routines' items, and what
// a failed update leaves behind.

#include "elementfixtures.h"
#include "logcapture.h"
#include "subnetfixture.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "plot/subnetupdateimpl.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The lines that time the update, without their figures.
QStringList timingLinesOf(const QStringList &lines)
{
    // Matches the time at the end of a line, plain or in exponent form, so ": 0.0123 sec." and ":
    // 1.2e-05 sec." both become ": # sec." and the lines can be compared as fixed text. The match
    // is anchored to the end, so a figure inside the line, as in "(full=1)", stays.
    static const QRegularExpression figure(QStringLiteral(": [0-9.e+-]+ sec\\.$"));
    QStringList out;
    for (const QString &line : lines) {
        // Other debug output is dropped, so a test does not depend on what else the update logs.
        // "update_subnets_noRebuild" passes too, as it contains the first of the two names.
        if (!line.contains(QLatin1String("update_subnets")) && !line.contains(QLatin1String("build_subnets")))
            continue;
        // The input is const and replace() edits in place, so the work is done on a copy.
        QString stripped = line;
        stripped.replace(figure, QStringLiteral(": # sec."));
        out << stripped;
    }
    return out;
}

// The tests of failing updates count critical messages by this text and expect exactly one for
// each failed update.
const QString criticalText = QStringLiteral("Caught an exception in SubnetUpdateImpl::update_subnets.");

} // namespace

// QtTest runs each private slot as a test, except init(), cleanup() and the _data slots, which
// supply rows to the test of the same name. Each test makes its own Fixture, so plot, records and
// network data are not shared. The general properties are set through static calls and outlive a
// Fixture, so init() and cleanup() bring them back to a known state.
class TestSubnetBuild : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blockedUpdateDoesNothing();
    void timingLines_data();
    void timingLines();
    void recordsAndPins();
    void membersFollowOpenAndClosed_data();
    void membersFollowOpenAndClosed();
    void closedInsideClosedShowsNothing();
    void framesAndLabelsInKeyOrder();
    void smallSubnetGetsHalfSizeOne();
    void layerHiddenStaysHidden_data();
    void layerHiddenStaysHidden();
    void symbolPositionInDoublePrecision();
    void vanishedSubnetLosesItems();
    void erasedSubElementReportedOnce();
    void noRebuildFailureKeepsOneOwner();
    void oldRoutineReplacesItems();
    void oldRoutineFailureDropsNewItems();
    void malformedEdgesSkipped();
    void missingEndNodeReported();
};

// Runs before each test and before each data row. A test that needs another routine or the block
// sets it after this, ahead of the update it checks.
void TestSubnetBuild::init()
{
    tarvoGeneralProps::registerDefaults();
    tarvoGeneralProps::set(QStringLiteral("block update subnets"), QStringLiteral("false"));
    tarvoGeneralProps::set(QStringLiteral("subnet update routine"), QStringLiteral("build version"));
    // Factor behind the half size of 16 pixels in smallSubnetGetsHalfSizeOne: 0.8 x 2 x 10.
    tarvoGeneralProps::set(QStringLiteral("subnet selection size factor"), QStringLiteral("0.8"));
    // No rings: the symbols show as the drawing leaves them.
    tarvoGeneralProps::set(QStringLiteral("show subnet ring colors"), QStringLiteral("off"));
}

// Undoes the two properties that tests change. A failed QVERIFY or QCOMPARE returns from the test
// at once, so a reset at the end of the test itself would be skipped; QtTest calls this slot all
// the same.
void TestSubnetBuild::cleanup()
{
    tarvoGeneralProps::set(QStringLiteral("block update subnets"), QStringLiteral("false"));
    tarvoGeneralProps::set(QStringLiteral("subnet update routine"), QStringLiteral("build version"));
}

// Compares the plot's items before and after both kinds of update. The block is set before the
// first update, so records that are still empty show that even the full one made nothing, and the
// missing timing lines show that it ended before any timing was logged.
void TestSubnetBuild::blockedUpdateDoesNothing()
{
    Fixture f;
    tarvoGeneralProps::set(QStringLiteral("block update subnets"), QStringLiteral("true"));
    const int itemsBefore = f.plot()->itemList().size();
    LogCapture log;
    f.drawer().update_subnets(true);
    f.drawer().update_subnets(false);
    QVERIFY(f.records().empty());
    QCOMPARE(f.plot()->itemList().size(), itemsBefore);
    QCOMPARE(timingLinesOf(log.texts(QtDebugMsg)), QStringList());
    QVERIFY(log.console.isEmpty());
}

// Each row gives a routine, the kind of update and the lines expected, in order. A full update of
// the build version logs build_subnets, then the noRebuild pass, then the total; its light update
// logs the total alone. The new and old versions log only the total as debug output and write
// their stages to the console.
void TestSubnetBuild::timingLines_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QStringList>("debugLines");
    QTest::addColumn<bool>("oldConsoleLines");

    const QString build = QStringLiteral("   ... build_subnets: # sec.");
    const QString noRebuild = QStringLiteral("   ... update_subnets_noRebuild: # sec.");
    const QString full1 = QStringLiteral("   update_subnets (full=1): # sec.");
    const QString full0 = QStringLiteral("   update_subnets (full=0): # sec.");
    QTest::newRow("build, full") << "build version" << true << QStringList{build, noRebuild, full1}
                                 << false;
    QTest::newRow("build, light") << "build version" << false << QStringList{full0} << false;
    QTest::newRow("new, full") << "new version" << true << QStringList{full1} << true;
    QTest::newRow("new, light") << "new version" << false << QStringList{full0} << false;
    QTest::newRow("old, full") << "old version" << true << QStringList{full1} << true;
    QTest::newRow("old, not full") << "old version" << false << QStringList{full0} << true;
}

void TestSubnetBuild::timingLines()
{
    QFETCH(QString, routine);
    QFETCH(bool, full);
    QFETCH(QStringList, debugLines);
    QFETCH(bool, oldConsoleLines);

    Fixture f;
    tarvoGeneralProps::set(QStringLiteral("subnet update routine"), routine);
    // A light update works on records that exist already, so they are made first. This happens
    // before the LogCapture is created, which keeps the lines of this preparing update out of the
    // comparison.
    if (!full)
        f.drawer().update_subnets(true);
    LogCapture log;
    f.drawer().update_subnets(full);
    QCOMPARE(timingLinesOf(log.texts(QtDebugMsg)), debugLines);
    // The six stages in the order they are written. The list is the same for full and light
    // updates of the new and old versions, and empty for the build version.
    const QStringList expectedConsole =
        oldConsoleLines ? QStringList{QStringLiteral("   ... START update_subnets: # sec."),
                                      QStringLiteral("   ... STRUCTURE update_subnets: # sec."),
                                      QStringLiteral("   ... STRUCTURE and ISOPEN update_subnets: # sec."),
                                      QStringLiteral("   ... MAIN update_subnets: # sec."),
                                      QStringLiteral("   ... CLEANUP update_subnets: # sec."),
                                      QStringLiteral("   ... CLEAR update_subnets: # sec.")}
                        : QStringList();
    QCOMPARE(timingLinesOf(log.consoleTexts()), expectedConsole);
    QCOMPARE(log.count(QtCriticalMsg, QString()), 0);
}

void TestSubnetBuild::recordsAndPins()
{
    Fixture f;
    f.drawer().update_subnets(true);
    QStringList paths;
    for (const auto &entry : f.records())
        paths << entry.first;
    // The records come out sorted by path, so a parent such as S stands before its child S|T. The
    // tests on z order and on failures rely on this order.
    QCOMPARE(paths, (QStringList{"H", "S", "S|T", "V"}));

    // An edge between equal depths makes no pin; p -> S|k gives S the pin
    // p, S|k -> S|T|m gives S|T the pin S|k, S|T|n -> q gives S the pin q.
    QCOMPARE(f.record("S").pins, (QStringList{"p", "q"}));
    // Runs parallel to pins: entry i is the inner end of the edge that made pin i. The inner end
    // keeps its whole path, so the edge S|T|n -> q gives S|T|n for S, although that node lies one
    // level deeper.
    QCOMPARE(f.record("S").pinInner, (QStringList{"S|k", "S|T|n"}));
    QCOMPARE(f.record("S").pinFlow, 5.0);
    QCOMPARE(f.record("S|T").pins, QStringList{"S|k"});
    // V is backed by an element, and its pins come from that element's "pins" entry, a list parted
    // by semicolons. S and S|T get theirs from the edges that cross their border.
    QCOMPARE(f.record("V").pins, (QStringList{"p", "q"}));
    QCOMPARE(f.record("V").subassembly, QStringLiteral("tpl"));

    // Only direct members are listed: S|T|m is missing here, and S reaches it through its child
    // S|T.
    QCOMPARE(f.record("S").nodes, (QStringList{"S|j", "S|k"}));
    QCOMPARE(f.record("S").edges, QStringList{"S|a"});
    QCOMPARE(f.record("S").children, QStringList{"S|T"});
    QCOMPARE(f.record("S|T").parent, QStringLiteral("S"));
    QCOMPARE(f.record("S|T").edges, QStringList{"S|T|b"});
    // The extent of S|T: the centroid of its pins and the pins.
    QCOMPARE(f.record("S|T").xMin, 200.0);
    // S|T has the single pin S|k at x = 200, so the centroid falls on the pin and the extent has
    // no width.
    QCOMPARE(f.record("S|T").xMax, 200.0);

    // Every record has its items, one pin line per pin, all attached.
    for (const auto &entry : f.records()) {
        const SubnetRecord &r = entry.second;
        QVERIFY(r.frameCurve && r.areaCurve && r.labelMarker && r.symbolMarker && r.svgMarker);
        QCOMPARE(r.pinCurves.size(), r.pins.size());
        QCOMPARE(r.name, entry.first);
    }
    QVERIFY(f.allAttached());

    // A second full update keeps the records and their items.
    const QSet<QwtPlotItem *> before = f.recordItems();
    // The set compares pointers, so it shows that the same item objects are reused. The count adds
    // what the set cannot see, namely items left on the plot that no record holds.
    const int count = f.plot()->itemList().size();
    f.drawer().update_subnets(true);
    QCOMPARE(f.recordItems(), before);
    QCOMPARE(f.plot()->itemList().size(), count);
}

// The light and the full update of the build version take different paths to the same member
// states, so both are run, as are both kinds of the old version.
void TestSubnetBuild::membersFollowOpenAndClosed_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("full");
    QTest::newRow("light") << "build version" << false;
    QTest::newRow("noRebuild") << "build version" << true;
    QTest::newRow("old") << "old version" << false;
    QTest::newRow("old, full") << "old version" << true;
}

void TestSubnetBuild::membersFollowOpenAndClosed()
{
    QFETCH(QString, routine);
    QFETCH(bool, full);

    Fixture f;
    tarvoGeneralProps::set(QStringLiteral("subnet update routine"), routine);
    // The routine is chosen before this first update, so the records are made by the same routine
    // that later opens and closes them.
    f.drawer().update_subnets(true);
    // Opened records switch their members on.
    for (auto &entry : f.records())
        entry.second.open = true;
    f.drawer().update_subnets(full);
    QVERIFY(f.record("S").open);
    for (const char *member : {"S|k", "S|j", "S|a", "S|T|m", "S|T|b"})
        QVERIFY2(f.items().isOn(QString::fromUtf8(member)), member);

    // A drawn member is hidden when its sub-network closes.
    f.engine().updatePlot(true, 1, 0);
    QVERIFY(f.items().isCurveVisible(QStringLiteral("S|a")));
    // Only S is closed by hand. The update has to carry this down: it closes S|T and switches off
    // the members of both.
    f.record("S").open = false;
    f.drawer().update_subnets(full);
    QVERIFY(!f.record("S").open);
    QVERIFY(!f.record("S|T").open); // inside a closed one
    for (const char *member : {"S|k", "S|j", "S|a", "S|T|m", "S|T|b"})
        QVERIFY2(!f.items().isOn(QString::fromUtf8(member)), member);
    QVERIFY(!f.items().isCurveVisible(QStringLiteral("S|a")));
    // V was left open, so its edge stays on; closing S must not reach beyond S.
    QVERIFY(f.items().isOn(QStringLiteral("V|e")));
    // The closed S shows its pin lines, dashed, from each pin to the symbol.
    const SubnetRecord &s = f.record("S");
    QCOMPARE(s.pinCurves.size(), 2);
    QVERIFY(s.pinCurves[0]->isVisible());
    QCOMPARE(s.pinCurves[0]->pen().style(), Qt::DashLine);
    // Sample 0 of a pin line is the pin and sample 1 the symbol. With the pins at x = 0 and x =
    // 1000, the symbol stands at (0 + 1000) / 2 = 500.
    QCOMPARE(s.pinCurves[0]->sample(0), QPointF(0, 0));
    QCOMPARE(s.pinCurves[1]->sample(0), QPointF(1000, 0));
    QCOMPARE(s.pinCurves[0]->sample(1), QPointF(500, 0)); // the pins' centroid
    QCOMPARE(s.pinCurves[0]->z(), 1.0);

    // Opened again: the members are on.
    f.record("S").open = true;
    f.record("S|T").open = true;
    f.drawer().update_subnets(full);
    for (const char *member : {"S|k", "S|j", "S|a", "S|T|m", "S|T|b"})
        QVERIFY2(f.items().isOn(QString::fromUtf8(member)), member);
    // An open record shows its area and hides the symbol and pin lines, the reverse of the closed
    // state.
    QVERIFY(f.record("S").areaCurve->isVisible());
    QVERIFY(!f.record("S").symbolMarker->isVisible());
    QVERIFY(!f.record("S").pinCurves[0]->isVisible());
}

void TestSubnetBuild::closedInsideClosedShowsNothing()
{
    Fixture f;
    f.drawer().update_subnets(true);
    for (auto &entry : f.records())
        entry.second.open = false;
    // The x range of this view holds S|T's pin at x = 200.
    f.setView(150, 450, -50, 250);
    f.drawer().update_subnets(false);
    QVERIFY(Fixture::anyShown(f.record("S")));
    QVERIFY(!Fixture::anyShown(f.record("S|T")));
    // S|T's pin S|k lies inside the closed S: not switched on by S|T.
    QVERIFY(!f.items().isOn(QStringLiteral("S|k")));
}

// With four records, the first frame lies at 400 + 10 / 4 = 402.5 and the last at 300 + 110 / 4 =
// 327.5, with the others falling strictly between. Qwt draws higher z later, so a parent's frame
// lies above its child's, as the parent's path sorts first.
void TestSubnetBuild::framesAndLabelsInKeyOrder()
{
    Fixture f;
    f.drawer().update_subnets(true);
    const double n = double(f.records().size());
    QCOMPARE(f.records().begin()->second.frameCurve->z(), 400 + 10 / n);
    QCOMPARE(f.records().rbegin()->second.frameCurve->z(), 300 + 110 / n);
    // Starts above every frame, so the first record passes the comparison.
    double previous = 1e9;
    for (const auto &entry : f.records()) {
        const SubnetRecord &r = entry.second;
        QVERIFY(r.frameCurve->z() < previous);
        previous = r.frameCurve->z();
        // Each label lies 10 / n above its own frame, 2.5 with four records. The difference of two
        // doubles is not exact, hence the fuzzy comparison.
        QVERIFY(qFuzzyCompare(r.labelMarker->z() - r.frameCurve->z(), 10 / n));
        QCOMPARE(r.symbolMarker->z(), 0.0);
        QCOMPARE(r.areaCurve->z(), 1.0);
    }
    // The plot's item list holds them sorted by z.
    const QwtPlotItemList list = f.plot()->itemList();
    // Neighbours may be equal, since all symbols share z = 0 and all areas z = 1.
    for (int i = 1; i < list.size(); ++i)
        QVERIFY(list[i - 1]->z() <= list[i]->z());
}

void TestSubnetBuild::smallSubnetGetsHalfSizeOne()
{
    Fixture f;
    f.drawer().update_subnets(true);
    f.record("S").open = false;

    // Zoomed out: S spans a few pixels, below 2 x 10.
    f.setView(-50000, 50000, -50000, 50000);
    f.drawer().update_subnets(false);
    // Pixels per unit of the x axis. It changes with the view, so it is read again after each
    // setView() that a size check depends on.
    double xs = f.xScale();
    const SubnetRecord &s = f.record("S");
    // Makes sure that the small case is really met: S is 1000 units wide and must cover less than
    // 20 pixels on the canvas in use.
    QVERIFY(1000 * xs < 20);
    // A half size of one pixel is 1 / xs in axis units, measured to the left of the centre at 500.
    QCOMPARE(s.frameCurve->sample(0).x(), 500 - 1 / xs);
    QVERIFY(!s.symbolMarker->isVisible());
    QVERIFY(!s.svgMarker->isVisible());

    // Zoomed in: half size 0.8 x 2 x 10 pixels, symbol shown.
    f.setView(-100, 1100, -600, 600);
    f.drawer().update_subnets(false);
    xs = f.xScale();
    // 16 pixels in axis units: at 0.5 pixels per unit, for instance, the frame would begin at 500
    // - 32 = 468.
    QVERIFY(qFuzzyCompare(s.frameCurve->sample(0).x(), 500 - 16 / xs));
    QVERIFY(s.symbolMarker->isVisible());
    // The plain symbol keeps the full 2 x 10 pixels, while the SVG marker below takes the 16 that
    // result from the size factor.
    QCOMPARE(s.symbolMarker->symbol()->size(), QSize(20, 20));
    QCOMPARE(s.symbolMarker->value(), QPointF(500, 0));
    QVERIFY(s.svgMarker->isVisible());
    QCOMPARE(s.svgMarker->symbolFile,
             QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/sub.svg"));
    QCOMPARE(s.svgMarker->size, 16.0);

    // Zoomed out again: the symbol drawn before does not stay behind.
    f.setView(-50000, 50000, -50000, 50000);
    f.drawer().update_subnets(false);
    QVERIFY(!s.svgMarker->isVisible());
}

void TestSubnetBuild::layerHiddenStaysHidden_data()
{
    QTest::addColumn<QString>("routine");
    QTest::newRow("build version") << "build version";
    QTest::newRow("old version") << "old version";
}

void TestSubnetBuild::layerHiddenStaysHidden()
{
    QFETCH(QString, routine);
    Fixture f;
    tarvoGeneralProps::set(QStringLiteral("subnet update routine"), routine);
    f.drawer().update_subnets(true);
    for (auto &entry : f.records())
        entry.second.open = false;
    f.setView(700, 900, 400, 600);
    // The light update is run before and after a full one, as neither may bring the hidden H back.
    for (bool full : {false, true, false}) {
        f.drawer().update_subnets(full);
        QVERIFY(!Fixture::anyShown(f.record("H")));
        // V is closed and not layer-hidden, so its items show that this view does draw records and
        // that H is absent for its own reason. The old version is exempt from this check.
        QVERIFY(Fixture::anyShown(f.record("V")) || routine == QLatin1String("old version"));
    }
}

// Near 10000000 a float can hold only whole numbers, so 10000000.25 would become 10000000. The
// quarters in these coordinates reveal a detour through single precision.
void TestSubnetBuild::symbolPositionInDoublePrecision()
{
    Fixture f([](NetData &data) {
        auto node = [&](const char *name, const char *x, const char *y) {
            data.addElement(makeElement({{"name", name}, {"type", "n"}, {"x", x}, {"y", y}}));
        };
        node("a", "10000000.25", "2000000.75");
        node("b", "10000002.25", "2000000.75");
        node("W|k", "10000001.25", "2000001.75");
        // The edges e1 and e2 cross the border of W and give it the pins a and b. W has no element
        // of its own; the record follows from the path of W|k.
        data.addElement(makeElement({{"name", "e1"}, {"type", "p"}, {"node1", "a"}, {"node2", "W|k"}}));
        data.addElement(makeElement({{"name", "e2"}, {"type", "p"}, {"node1", "W|k"}, {"node2", "b"}}));
    });
    f.setView(10000000, 10000003, 1999999.25, 2000002.25);
    f.drawer().update_subnets(true);
    f.record("W").open = false;
    f.drawer().update_subnets(false);
    const NetSVGMarker *svg = f.record("W").svgMarker;
    QVERIFY(svg->isVisible());
    // The centre of the two pins, x = (10000000.25 + 10000002.25) / 2 = 10000001.25. The y value
    // is that of the pins, not of the inner node W|k, which lies one unit higher.
    QCOMPARE(svg->position, QPointF(10000001.25, 2000000.75));
    QCOMPARE(svg->endPoint1, QPointF(10000000.25, 2000000.75));
    QCOMPARE(svg->endPoint2, QPointF(10000002.25, 2000000.75));
}

void TestSubnetBuild::vanishedSubnetLosesItems()
{
    Fixture f;
    f.drawer().update_subnets(true);
    const int count = f.plot()->itemList().size();
    // Five items that each record has (frame, area, label, symbol and SVG marker) and one line per
    // pin. They are counted now because the record is gone after the update.
    const int itemsOfV = 5 + f.record("V").pinCurves.size();
    // Element and members all have to go. With members left, a full update would keep V as a plain
    // sub-network, as erasedSubElementReportedOnce shows.
    f.data.assembledSubnets.erase(QStringLiteral("V"));
    for (const char *name : {"V|x", "V|y"})
        f.data.nodes.erase(QString::fromUtf8(name));
    f.data.edges.erase(QStringLiteral("V|e"));

    LogCapture log;
    f.drawer().update_subnets(true);
    QCOMPARE(f.records().count(QStringLiteral("V")), size_t(0));
    QCOMPARE(f.plot()->itemList().size(), count - itemsOfV);
    QVERIFY(f.allAttached());
    QCOMPARE(log.count(QtCriticalMsg, QString()), 0);
}

void TestSubnetBuild::erasedSubElementReportedOnce()
{
    Fixture f;
    f.drawer().update_subnets(true);
    for (auto &entry : f.records())
        entry.second.open = false;
    f.drawer().update_subnets(false);
    const QSet<QwtPlotItem *> itemsBefore = f.recordItems();
    const int count = f.plot()->itemList().size();

    // The element goes, its members stay: the next update does not find it.
    f.data.assembledSubnets.erase(QStringLiteral("V"));
    {
        LogCapture log;
        f.drawer().update_subnets(false);
        QCOMPARE(log.count(QtCriticalMsg, criticalText), 1);
        // The hiding of layer-hidden elements and the timing line still run.
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("update_subnets (full=0)")), 1);
        QVERIFY(!Fixture::anyShown(f.record("H")));
    }
    // A failed light update leaves each record with the items it had, and adds none to the plot.
    QCOMPARE(f.recordItems(), itemsBefore);
    QCOMPARE(f.plot()->itemList().size(), count);

    // A full update draws V as a plain sub-network; later updates run clean.
    LogCapture log;
    f.drawer().update_subnets(true);
    f.drawer().update_subnets(false);
    QCOMPARE(log.count(QtCriticalMsg, QString()), 0);
    QVERIFY(f.record("V").subassembly.isEmpty());
    // V's two pin lines went with its element's pins.
    QCOMPARE(f.record("V").pinCurves.size(), 0);
    QCOMPARE(f.plot()->itemList().size(), count - 2);
    QVERIFY(f.allAttached());
}

void TestSubnetBuild::noRebuildFailureKeepsOneOwner()
{
    Fixture f;
    // H shown with the pins p and q, closed.
    element &h = f.data.assembledSubnets.at(QStringLiteral("H"));
    h.erase(QStringLiteral("vis.layerhidden"));
    h[QStringLiteral("pins")] = QStringLiteral("p;q");
    f.drawer().update_subnets(true);
    QCOMPARE(f.record("H").pinCurves.size(), 2);
    for (auto &entry : f.records())
        entry.second.open = false;
    // H loses a pin, so its pin lines are made anew; then V's only pin
    // names no node, and its pin line fails after H was drawn.
    h[QStringLiteral("pins")] = QStringLiteral("q");
    // V comes after H in key order, so H has its new pin line by the time the update fails.
    f.data.assembledSubnets.at(QStringLiteral("V"))[QStringLiteral("pins")] = QStringLiteral("ghost");

    {
        LogCapture log;
        f.drawer().update_subnets(true);
        QCOMPARE(log.count(QtCriticalMsg, criticalText), 1);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("##### rebuilding subPinCurves for H")), 1);
    }
    // The records hold the pin lines made anew, none deleted under them.
    QCOMPARE(f.record("H").pinCurves.size(), 1);
    QVERIFY(f.allAttached());

    f.data.assembledSubnets.at(QStringLiteral("V"))[QStringLiteral("pins")] = QStringLiteral("p;q");
    LogCapture log;
    f.drawer().update_subnets(true);
    f.drawer().update_subnets(false);
    QCOMPARE(log.count(QtCriticalMsg, QString()), 0);
    QVERIFY(f.allAttached());
}

void TestSubnetBuild::oldRoutineReplacesItems()
{
    Fixture f;
    tarvoGeneralProps::set(QStringLiteral("subnet update routine"), QStringLiteral("old version"));
    // Items that the plot has before any record exists; the first update must add to them.
    const int empty = f.plot()->itemList().size();
    f.drawer().update_subnets(true);
    const int count = f.plot()->itemList().size();
    QVERIFY(count > empty);
    const QSet<QwtPlotItem *> first = f.recordItems();
    QVERIFY(f.allAttached());
    f.drawer().update_subnets(true);
    QCOMPARE(f.plot()->itemList().size(), count);
    // Compares addresses, so it relies on the new items being made while the old ones still exist;
    // memory freed earlier could be handed out again. The equal count above shows that the old
    // items then left the plot.
    QVERIFY(!f.recordItems().intersects(first));
    QVERIFY(f.allAttached());
    // The label of a record large enough shows its path in bold Times (an
    // opened record's label stays so with the label mode "no label").
    f.settings().label_mode = QStringLiteral("no label");
    f.drawer().update_subnets(true);
    const SubnetRecord &s = f.record("S");
    QVERIFY(s.open);
    QVERIFY(s.labelMarker);
    QCOMPARE(s.labelMarker->label().text(), QStringLiteral("S"));
    QCOMPARE(s.labelMarker->label().font().family(), QStringLiteral("Times"));
    // 75 is the weight of bold on the Qt 5 scale.
    QCOMPARE(s.labelMarker->label().font().weight(), 75);
}

void TestSubnetBuild::oldRoutineFailureDropsNewItems()
{
    Fixture f;
    tarvoGeneralProps::set(QStringLiteral("subnet update routine"), QStringLiteral("old version"));
    f.drawer().update_subnets(true);
    const QSet<QwtPlotItem *> before = f.recordItems();
    const int count = f.plot()->itemList().size();
    f.data.assembledSubnets.erase(QStringLiteral("V"));
    LogCapture log;
    // The old version makes new items in a light update as well. When it fails on V, the items
    // made so far must go and the records keep their earlier ones, which the set and the count
    // below check.
    f.drawer().update_subnets(false);
    QCOMPARE(log.count(QtCriticalMsg, criticalText), 1);
    QCOMPARE(f.recordItems(), before);
    QCOMPARE(f.plot()->itemList().size(), count);
}

void TestSubnetBuild::malformedEdgesSkipped()
{
    Fixture f;
    // An edge of S without node2, and one into a name beginning with "|".
    f.data.addElement(makeElement({{"name", "S|bad"}, {"type", "p"}, {"node1", "S|k"}}));
    f.data.addElement(makeElement({{"name", "x1"}, {"type", "p"}, {"node1", "p"}, {"node2", "|k"}}));
    LogCapture log;
    f.drawer().update_subnets(true);
    QCOMPARE(log.count(QtCriticalMsg, QString()), 0);
    // One full update reports the edge three times. The exact count also catches a pass that stops
    // checking for missing ends.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("edge S|bad has no node1 or node2")), 3);
    QVERIFY(log.count(QtDebugMsg, QStringLiteral("edge x1 has the inner end |k")) >= 1);
    QCOMPARE(f.record("S").edges, QStringList{"S|a"});
    // The edge x1 starts at p, but its skipped inner end gives S no further pin.
    QCOMPARE(f.record("S").pins, (QStringList{"p", "q"}));
}

void TestSubnetBuild::missingEndNodeReported()
{
    Fixture f;
    // Both ends are named, so this edge is not skipped like S|bad in malformedEdgesSkipped. The
    // name S|none leads to no node, which makes the update fail.
    f.data.addElement(makeElement({{"name", "S|ghost"}, {"type", "p"}, {"node1", "S|k"}, {"node2", "S|none"}}));
    LogCapture log;
    f.drawer().update_subnets(true);
    QCOMPARE(log.count(QtCriticalMsg, criticalText), 1);
    // The total is logged even though the update failed.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("update_subnets (full=1)")), 1);
    // The records made before the failure keep their items attached.
    QVERIFY(f.allAttached());
}

// Supplies main() with the application object that widgets such as QwtPlot need. The moc file is
// included below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestSubnetBuild)
#include "tst_subnetbuild.moc"
