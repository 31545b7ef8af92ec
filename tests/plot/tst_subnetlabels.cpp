// Labels, rings and the selection look of the drawn sub-networks: the
// "no label" mode, the "BV status" ring and member texts, the ring mode
// "off", the proximity rule in a sub-network window, a SUB label's offset,
// and one record redrawn alone with or without its selection look.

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
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Drives the sub-network drawer through whole updates and single-record redraws and checks the
// plot items that each record holds. A test typically sets the global properties and the model,
// lets closeAll build and close the records, then changes one thing, updates again and compares.
// The properties are shared by the whole process, so init() sets the common ones before each test.
// Several tests first put an item into the opposite state or give it a marker value, so that an
// update that did nothing would be noticed.
class TestSubnetLabels : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void noLabelModeEmptiesLabels_data();
    void noLabelModeEmptiesLabels();
    void bvStatus_data();
    void bvStatus();
    void ringModeOffHidesLabels();
    void subassemblyWindowKeepsLabels();
    void offsetWithNetRatio();
    void allPlacesTakenFallsBackByRotation_data();
    void allPlacesTakenFallsBackByRotation();
    void freePlaceBelowOnScreen();
    void selectionLeavesCoveringBoxAlone();
    void selectionInClosedParent();
    void selectionSmallPlain();
    void selectionLook();
    void selectionUnknownOrMissing();
};

// Qt Test runs this before every test function and every data row, so a ring mode set by one row
// does not reach the next. The placement tests further down build on the proximity and pixtest
// settings made here.
void TestSubnetLabels::init()
{
    tarvoGeneralProps::registerDefaults();
    tarvoGeneralProps::set(QStringLiteral("subnet update routine"), QStringLiteral("build version"));
    tarvoGeneralProps::set(QStringLiteral("show subnet ring colors"), QStringLiteral("BV status"));
    tarvoGeneralProps::set(QStringLiteral("perform label placement"), QStringLiteral("proximity"));
    tarvoGeneralProps::set(QStringLiteral("perform pixtest"), QStringLiteral("1"));
}

namespace {

// All records closed and drawn in a view around S and V.
void closeAll(Fixture &f)
{
    // The full update comes first so that the loop runs over records built from the current model;
    // the second update then draws them closed.
    f.drawer().update_subnets(true);
    for (auto &entry : f.records())
        entry.second.open = false;
    // A full size this large keeps the proximity rule from hiding labels;
    // subassemblyWindowKeepsLabels sets 10 x 10 to get the opposite.
    f.settings().fullSize = QSizeF(1e6, 1e6);
    f.drawer().update_subnets(false);
}

} // namespace

void TestSubnetLabels::noLabelModeEmptiesLabels_data()
{
    QTest::addColumn<QString>("ringMode");
    for (const char *mode : {"BV status", "search results", "SP/SM control", "off"})
        QTest::newRow(mode) << QString::fromLatin1(mode);
}

void TestSubnetLabels::noLabelModeEmptiesLabels()
{
    QFETCH(QString, ringMode);
    tarvoGeneralProps::set(QStringLiteral("show subnet ring colors"), ringMode);
    Fixture f;
    // The first pass runs with a label mode that shows properties, so the later change to "No
    // Label" has to clear existing labels and not just leave new ones empty.
    f.settings().label_mode = QStringLiteral("selected properties");
    closeAll(f);
    f.settings().label_mode = QStringLiteral("No Label");
    f.drawer().update_subnets(false);
    for (const auto &entry : f.records()) {
        const SubnetRecord &r = entry.second;
        QVERIFY(r.labelMarker->label().text().isEmpty());
        QVERIFY(!r.labelMarker->isVisible());
    }
    QVERIFY(!f.record("V").symbolMarker->isVisible());
}

void TestSubnetLabels::bvStatus_data()
{
    QTest::addColumn<QString>("cbInfo"); // null: no key
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ringSetting");
    QTest::addColumn<bool>("symbolShown");

    // The brackets go and the semicolon becomes a line break, so "major(3;4)" turns into
    // "major3\n4". The edge name stands in front, and the note on minor elements follows with no
    // separator.
    QTest::newRow("major") << "major(3;4)" << "S|a: major3\n4and element(s) with minor BV(s)"
                           << "subnet ring color BV major" << true;
    QTest::newRow("minor") << "minor(1)" << "minor BV(s) only" << "subnet ring color BV minor" << true;
    QTest::newRow("none") << QString() << "" << "" << false;
}

void TestSubnetLabels::bvStatus()
{
    QFETCH(QString, cbInfo);
    QFETCH(QString, text);
    QFETCH(QString, ringSetting);
    QFETCH(bool, symbolShown);

    Fixture f;
    // A null column leaves the key out of the edge altogether, which is how the "none" row gets
    // its empty text and its hidden ring.
    if (!cbInfo.isNull())
        f.data.edges.at(QStringLiteral("S|a"))[QStringLiteral("cb_info")] = cbInfo;
    closeAll(f);
    f.setView(-100, 1100, -600, 600);
    f.drawer().update_subnets(false);
    const SubnetRecord &s = f.record("S");
    QCOMPARE(s.cbInfo, text);
    QCOMPARE(s.symbolMarker->isVisible(), symbolShown);
    if (!ringSetting.isEmpty()) {
        QColor ring(tarvoGeneralProps::get(ringSetting));
        QCOMPARE(s.symbolMarker->symbol()->pen().color(), ring);
        QCOMPARE(s.symbolMarker->symbol()->pen().width(), 3);
    }
    QVERIFY(s.toolTipText().endsWith(text.isEmpty() ? QStringLiteral("\nNO CB_info")
                                                    : QStringLiteral("\nCB_info:\n") + text));
}

// The labels are switched on by hand after closeAll, so their being hidden at the end can only
// come from the last update.
void TestSubnetLabels::ringModeOffHidesLabels()
{
    Fixture f;
    tarvoGeneralProps::set(QStringLiteral("show subnet ring colors"), QStringLiteral("off"));
    closeAll(f);
    for (auto &entry : f.records())
        entry.second.labelMarker->setVisible(true);
    f.setView(100, 300, -100, 100);
    f.drawer().update_subnets(false);
    for (const auto &entry : f.records())
        QVERIFY2(!entry.second.labelMarker->isVisible(), qPrintable(entry.first));
}

// Between the second and the third update only the window title changes, so the title alone must
// bring the label back.
void TestSubnetLabels::subassemblyWindowKeepsLabels()
{
    Fixture f;
    f.settings().label_mode = QStringLiteral("name only");
    closeAll(f);
    // Zoomed far out: the proximity rule hides the labels ...
    f.settings().fullSize = QSizeF(10, 10);
    f.drawer().update_subnets(false);
    QVERIFY(!f.record("V").labelMarker->isVisible());
    // ... except in a sub-network window.
    f.control->netPlot()->setWindowTitle(QStringLiteral("Subassembly V"));
    f.drawer().update_subnets(false);
    QVERIFY(f.record("V").labelMarker->isVisible());
}

void TestSubnetLabels::offsetWithNetRatio()
{
    Fixture f;
    f.settings().label_mode = QStringLiteral("name only");
    element &v = f.data.assembledSubnets.at(QStringLiteral("V"));
    v[QStringLiteral("offsetx")] = QStringLiteral("5");
    v[QStringLiteral("netratio")] = QStringLiteral("1000");
    closeAll(f);
    QVERIFY(f.record("V").svgMarker->isVisible());
    QVERIFY(f.record("V").labelMarker->isVisible());
    // V's label belongs at (600, 500); "offsetx" 5 is added in plot units and gives 605, while y
    // stays as it is without a y offset.
    QCOMPARE(f.record("V").labelMarker->value(), QPointF(605, 500));
}

namespace {

// V's label placed with the canvas painted in one colour: white leaves
// every place free, grey takes them all.
void placeOn(Fixture &f, const QColor &canvas)
{
    f.settings().label_mode = QStringLiteral("name only");
    QwtPlotCanvas *c = qobject_cast<QwtPlotCanvas *>(f.plot()->canvas());
    QPalette palette = c->palette();
    palette.setColor(QPalette::Window, canvas);
    c->setPalette(palette);
    // Without this the canvas would not fill itself from the palette, and the colour set above
    // would not reach the pixels the placement looks at. The palette has to be set before
    // closeAll, which already places labels.
    c->setAutoFillBackground(true);
    closeAll(f);
}

} // namespace

void TestSubnetLabels::allPlacesTakenFallsBackByRotation_data()
{
    QTest::addColumn<QString>("vis");
    QTest::addColumn<QString>("netratio");
    QTest::addColumn<bool>("moved");
    // One reason is enough for the fallback place: "vis" set to on, or a ratio below "netratio".
    // With neither, the label keeps the position it had.
    QTest::newRow("vis on") << "on" << "0" << true;
    QTest::newRow("ratio below netratio") << "auto" << "1000" << true;
    QTest::newRow("neither") << "auto" << "0" << false;
}

void TestSubnetLabels::allPlacesTakenFallsBackByRotation()
{
    QFETCH(QString, vis);
    QFETCH(QString, netratio);
    QFETCH(bool, moved);
    Fixture f;
    element &v = f.data.assembledSubnets.at(QStringLiteral("V"));
    v[QStringLiteral("rotation")] = QStringLiteral("90");
    v[QStringLiteral("vis")] = vis;
    v[QStringLiteral("netratio")] = netratio;
    v[QStringLiteral("vis.size")] = QStringLiteral("12");
    placeOn(f, QColor(Qt::gray));
    QwtPlotMarker *label = f.record("V").labelMarker;
    // A position no placement would yield, so the "neither" row can tell an untouched label from
    // one moved back to the same spot.
    label->setValue(-7, -7);
    f.drawer().update_subnets(false);
    if (!moved) {
        QCOMPARE(label->value(), QPointF(-7, -7));
        return;
    }
    // The fallback shifts by half the text width plus the 12 of "vis.size", in pixels, and xScale
    // turns that into plot units. A text 40 pixels wide at 2 pixels per unit would give (20 + 12)
    // / 2 = 16, so x = 616.
    const double w = QFontMetrics(QFont()).size(0, label->label().text()).width();
    QVERIFY(qAbs(label->value().x() - (600 + (w / 2 + 12) / f.xScale())) < 1e-6);
    QCOMPARE(label->value().y(), 500.0);
}

void TestSubnetLabels::freePlaceBelowOnScreen()
{
    Fixture f;
    f.data.assembledSubnets.at(QStringLiteral("V"))[QStringLiteral("vis.size")] = QStringLiteral("12");
    placeOn(f, QColor(Qt::white));
    // A wide black bar to the right of V takes the first place.
    auto *bar = new QwtPlotCurve;
    QPen barPen(Qt::black, 20);
    // A flat cap ends the bar exactly at x = 620. Qt's default square cap would extend it by half
    // the pen width, 10 pixels, towards V.
    barPen.setCapStyle(Qt::FlatCap);
    bar->setPen(barPen);
    const double xs[] = {620, 1000};
    const double ys[] = {500, 500};
    bar->setSamples(xs, ys, 2);
    // Once attached, the curve belongs to the plot, which by default deletes its items when it is
    // destroyed.
    bar->attach(f.plot());
    f.drawer().update_subnets(false);
    QwtPlotMarker *label = f.record("V").labelMarker;
    QVERIFY(label->isVisible());
    QCOMPARE(label->value().x(), 600.0);
    QVERIFY(label->value().y() < 500.0); // below on screen
}

// --- one record redrawn alone ------------------------------------------------------------

void TestSubnetLabels::selectionLeavesCoveringBoxAlone()
{
    // V's symbol sized by its width: 100 units x 0.8 about the middle of its
    // pins, (500, 0).
    tarvoGeneralProps::set(QStringLiteral("subassembly size"), QStringLiteral("width"));
    Fixture f;
    closeAll(f);
    SubnetRecord &v = f.record("V");
    f.setView(450, 550, -10, 10);
    f.control->selection().selectedSubnets.insert(QStringLiteral("V"));
    const QPen pen = v.frameCurve->pen();
    const QPointF first = v.frameCurve->sample(0);
    f.drawer().updateSubnetSelection(QStringLiteral("V"), false);
    QCOMPARE(v.frameCurve->pen(), pen);
    QCOMPARE(v.frameCurve->sample(0), first);
    // With full the record is redrawn with its selection look.
    f.drawer().updateSubnetSelection(QStringLiteral("V"), true);
    QVERIFY(v.frameCurve->pen() != pen);
    // The half width is 100 x 0.8 = 80, so the left edge is 500 - 80 = 420. The box thus spans 420
    // to 580 and covers the view of 450 to 550, which is why the call without full changed
    // nothing.
    QVERIFY(qAbs(v.frameCurve->sample(0).x() - 420.0) < 1e-6);
    tarvoGeneralProps::set(QStringLiteral("subassembly size"), QStringLiteral("take vis.size"));
}

// The child is marked open and its items are shown by hand, although its parent S is closed. The
// redraw has to notice the closed parent, close the child and hide all but its pin lines.
void TestSubnetLabels::selectionInClosedParent()
{
    Fixture f;
    closeAll(f);
    f.record("S").open = false;
    SubnetRecord &t = f.record("S|T");
    t.open = true;
    t.pinCurves[0]->setVisible(true);
    t.symbolMarker->setVisible(true);
    f.drawer().updateSubnetSelection(QStringLiteral("S|T"), true);
    QVERIFY(!t.open);
    QVERIFY(!t.symbolMarker->isVisible());
    QVERIFY(!t.frameCurve->isVisible());
    QVERIFY(!t.svgMarker->isVisible());
    QVERIFY(t.pinCurves[0]->isVisible()); // pin lines stay
    // The depth step shrinks with the number of records: with three of them z would be 400 - 30 =
    // 370. The literal 90.0 keeps the division in floating point.
    QCOMPARE(t.frameCurve->z(), 400 - 90.0 / f.records().size());
}

void TestSubnetLabels::selectionSmallPlain()
{
    Fixture f;
    closeAll(f);
    f.setView(-50000, 50000, -50000, 50000);
    SubnetRecord &s = f.record("S");
    s.symbolMarker->setVisible(true);
    f.drawer().updateSubnetSelection(QStringLiteral("S"), true);
    // At this zoom the frame shrinks to one pixel on either side of x = 500. At 0.005 pixels per
    // unit, for instance, one pixel is 200 units and the left edge lies at 300.
    QCOMPARE(s.frameCurve->sample(0).x(), 500 - 1 / f.xScale());
    QVERIFY(!s.symbolMarker->isVisible());
}

void TestSubnetLabels::selectionLook()
{
    tarvoGeneralProps::set(QStringLiteral("subnet selection pen color"), QStringLiteral("black"));
    tarvoGeneralProps::set(QStringLiteral("subnet selection pen alpha"), QStringLiteral("127"));
    tarvoGeneralProps::set(QStringLiteral("subnet selection brush color"), QStringLiteral("#A75FEC"));
    tarvoGeneralProps::set(QStringLiteral("subnet selection brush alpha"), QStringLiteral("200"));
    // The property holds the number of a Qt::BrushStyle; 1 is Qt::SolidPattern, as checked below.
    tarvoGeneralProps::set(QStringLiteral("subnet selection brush style"), QStringLiteral("1"));
    Fixture f;
    closeAll(f);
    f.control->selection().selectedSubnets.insert(QStringLiteral("S"));
    f.drawer().updateSubnetSelection(QStringLiteral("S"), true);
    // The pointer is kept over all later redraws, so the test also needs the record to go on using
    // the same curve object.
    const QwtPlotCurve *frame = f.record("S").frameCurve;
    QColor pen(Qt::black);
    pen.setAlpha(127);
    QCOMPARE(frame->pen().color(), pen);
    QColor brush(QStringLiteral("#A75FEC"));
    brush.setAlpha(200);
    QCOMPARE(frame->brush().color(), brush);
    QCOMPARE(frame->brush().style(), Qt::SolidPattern);
    // Deselected later: the look stays.
    f.control->selection().selectedSubnets.clear();
    f.drawer().updateSubnetSelection(QStringLiteral("S"), true);
    QCOMPARE(frame->pen().color(), pen);

    // The blanks around "none" must not matter, and an empty colour counts as none for the brush.
    tarvoGeneralProps::set(QStringLiteral("subnet selection pen color"), QStringLiteral(" none "));
    tarvoGeneralProps::set(QStringLiteral("subnet selection brush color"), QString());
    f.control->selection().selectedSubnets.insert(QStringLiteral("S"));
    f.drawer().updateSubnetSelection(QStringLiteral("S"), true);
    QCOMPARE(frame->pen().style(), Qt::NoPen);
    QCOMPARE(frame->brush().style(), Qt::NoBrush);
}

void TestSubnetLabels::selectionUnknownOrMissing()
{
    Fixture f;
    closeAll(f);
    const QSet<QwtPlotItem *> items = f.recordItems();
    const QString iconBefore = f.record("S").icon;
    // A marker on a record that is not asked for: if either call below redrew more than its own
    // record, this icon would be replaced.
    f.record("S").icon = QStringLiteral("stale.svg");
    {
        LogCapture log;
        f.drawer().updateSubnetSelection(QStringLiteral("nothing"), true);
        QCOMPARE(log.count(QtCriticalMsg, QString()), 0);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("nothing")), 1);
    }
    QCOMPARE(f.record("S").icon, QStringLiteral("stale.svg"));

    // The record outlives its element here. The redraw must report V once as critical and leave
    // its frame and the set of plot items as they were.
    f.data.assembledSubnets.erase(QStringLiteral("V"));
    const QPointF frame = f.record("V").frameCurve->sample(0);
    LogCapture log;
    f.drawer().updateSubnetSelection(QStringLiteral("V"), true);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("V")), 1);
    QCOMPARE(f.record("S").icon, QStringLiteral("stale.svg"));
    QCOMPARE(f.record("V").frameCurve->sample(0), frame);
    QCOMPARE(f.recordItems(), items);
    Q_UNUSED(iconBefore)
}

// The plot needs a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSubnetLabels)
#include "tst_subnetlabels.moc"
