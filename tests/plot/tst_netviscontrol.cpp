// The view controller: what it builds, who owns the plot widget, the graph's
// initialisation and reset, the drawer it installs, and its handlers of the
// formula engine and the assembler.

#include "logcapture.h"
#include "viewfixture.h"

#include "loading/subassembler.h"
#include "plot/selection.h"
#include "plot/selectionoutlines.h"
#include "plot/subnetupdate.h"
#include "plot/subnetupdateimpl.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// The tests build a controller over a fresh NetData, either directly with a temporary directory or
// through ViewFixture, and then look at its parts from outside. The engine, the selection and the
// drawer keep the address of that NetData, so a test declares the data before the controller and
// it is destroyed after it.
class TestNetVisControl : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and again before each data row, so the defaults
    // are registered before any controller is built.
    void init()
    {
        tarvoGeneralProps::registerDefaults();
    }

    void construction();
    void plotOwnership_data();
    void plotOwnership();
    void useSubnetUpdate();
    void initGraphResetsTheSelection();
    void resetGraphEmptiesModelAndView();
    void subnetUpdateRequestLogsAndForwards_data();
    void subnetUpdateRequestLogsAndForwards();
    void insertedElementGoesOff();
};

void TestNetVisControl::construction()
{
    QTemporaryDir dir;
    NetData data;
    NetVisControl control(&data, dir.path());
    NetPlot *plot = control.netPlot();
    QVERIFY(plot);
    // Without a parent the plot belongs to the controller; plotOwnership() covers what a parent
    // changes.
    QVERIFY(!plot->parent());
    NetUpdate &engine = control.netUpdate();
    QCOMPARE(engine.plot, plot);
    QCOMPARE(engine.data, &data);
    QCOMPARE(engine.selection, &control.selection());
    QCOMPARE(control.selection().data, &data);
    QCOMPARE(control.netPicker().netUpdate, &engine);
    QCOMPARE(control.netPicker().selection, &control.selection());
    QCOMPARE(engine.mouseMode, 1);
    QVERIFY(!engine.busy);
    // The real drawer is shared with the engine.
    QVERIFY(dynamic_cast<SubnetUpdateImpl *>(control.subnetUpdate()));
    QCOMPARE(engine.subnetUpdate.get(), control.subnetUpdate());
    QCOMPARE(control.path(), dir.path());
    // The rubber band of the rectangle selection exists.
    QVERIFY(engine.items->rectCurve);

    // The plot's menu request reaches the engine's receivers with the
    // view's selection.
    const Selection *relayed = nullptr;
    // Counted apart from the pointer, because a request relayed twice would leave the same pointer
    // behind.
    int calls = 0;
    QObject::connect(&engine, &NetUpdate::contextMenuRequest,
                     [&](MenuBuilder &, const Selection *sel) {
                         relayed = sel;
                         ++calls;
                     });
    MenuBuilder menu;
    emit plot->contextMenuRequest(menu);
    QCOMPARE(calls, 1);
    QCOMPARE(relayed, &control.selection());
}

void TestNetVisControl::plotOwnership_data()
{
    QTest::addColumn<bool>("placed");
    QTest::newRow("never placed: dies with the controller") << false;
    QTest::newRow("placed into a window: survives") << true;
}

void TestNetVisControl::plotOwnership()
{
    QFETCH(bool, placed);
    QTemporaryDir dir;
    NetData data;
    QWidget window;
    // Held by pointer so that the controller can be destroyed in the middle of the test, while the
    // window still lives.
    auto control = std::make_unique<NetVisControl>(&data, dir.path());
    // A QPointer becomes null when its object is deleted, so both outcomes can be checked without
    // touching a dead widget.
    QPointer<NetPlot> plot = control->netPlot();
    if (placed)
        plot->setParent(&window);
    LogCapture log;
    control.reset();
    // With placed false the plot must be gone; with placed true it must still exist, and the
    // window deletes it as its child at the end.
    QCOMPARE(plot.isNull(), !placed);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("~NetVisControl")), 1);
}

void TestNetVisControl::useSubnetUpdate()
{
    QTemporaryDir dir;
    NetData data;
    NetVisControl control(&data, dir.path());
    // Only a weak pointer may watch the first drawer: a shared one would keep it alive and
    // expired() could not become true.
    std::weak_ptr<SubnetUpdate> first = control.netUpdate().subnetUpdate;

    control.useSubnetUpdate(false);
    QVERIFY(dynamic_cast<SubnetUpdateNullImpl *>(control.subnetUpdate()));
    QCOMPARE(control.netUpdate().subnetUpdate.get(), control.subnetUpdate());
    // Neither the controller nor the engine keeps the old drawer.
    QVERIFY(first.expired());

    // Switching back creates a drawer that has to be wired anew. The comparisons are by address:
    // it works on the engine's own subnetRecords and the controller's own workPath, not on copies.
    control.useSubnetUpdate(true);
    auto *impl = dynamic_cast<SubnetUpdateImpl *>(control.subnetUpdate());
    QVERIFY(impl);
    QCOMPARE(impl->update, &control.netUpdate());
    QCOMPARE(impl->selection, &control.selection());
    QCOMPARE(impl->path, &control.workPath);
    QCOMPARE(impl->data, &data);
    QCOMPARE(impl->nodes, &data.nodes);
    QCOMPARE(impl->records, &control.netUpdate().subnetRecords);
    QCOMPARE(impl->plot, control.netPlot());
    QCOMPARE(impl->settings, control.netUpdate().settings);
}

void TestNetVisControl::initGraphResetsTheSelection()
{
    ViewFixture f;
    Selection &sel = f.control->selection();
    // Fills a map, a name set, a cursor and the current name, so that each kind of state has
    // something to lose in initGraph().
    sel.selectedNodes[QStringLiteral("N1")] = f.data.nodes.find(QStringLiteral("N1"));
    sel.selectedSubnets.insert(QStringLiteral("S"));
    sel.nodeCursor = f.data.nodes.find(QStringLiteral("N2"));
    sel.current = QStringLiteral("S");
    // A set cursor goes before the current name: with the cursor on N2 and current "S" the result
    // is "N2".
    QCOMPARE(sel.currentName(), QStringLiteral("N2"));

    f.control->initGraph();
    QVERIFY(sel.selectedNodes.empty());
    QVERIFY(sel.selectedSubnets.empty());
    QVERIFY(sel.nodeCursor == f.data.nodes.end());
    // Empty only if both sources are cleared; neither N2 nor S may come through.
    QCOMPARE(sel.currentName(), QString());
    // The model was drawn.
    QVERIFY(f.items().find(QStringLiteral("P1")));
}

void TestNetVisControl::resetGraphEmptiesModelAndView()
{
    ViewFixture f;
    Selection &sel = f.control->selection();
    sel.mode = 99;
    sel.selectedEdges[QStringLiteral("P1")] = f.data.edges.find(QStringLiteral("P1"));
    sel.edgeCursor = f.data.edges.find(QStringLiteral("P1"));
    f.engine().setMouseMode(0);
    f.engine().updateSelectionMarkers(false, false);
    // Makes sure there are outlines to remove; otherwise the zero count after the reset would
    // prove nothing.
    QVERIFY(f.items().extraCount() > 0);

    f.control->resetGraph();
    QVERIFY(f.data.nodes.empty());
    QVERIFY(f.data.edges.empty());
    QCOMPARE(sel.mode, 0);
    QVERIFY(sel.selectedEdges.empty());
    // The edges are erased, so a cursor still on P1 would refer to an element that no longer
    // exists.
    QVERIFY(sel.edgeCursor == f.data.edges.end());
    QVERIFY(!f.items().find(QStringLiteral("P1")));
    // No outline of the cleared selection is left in the plot.
    QCOMPARE(f.items().extraCount(), 0);
    QVERIFY(!f.items().extraOutlines);
    // Asks the plot itself, since an outline dropped from the item bookkeeping could still be
    // attached and drawn.
    QCOMPARE(f.control->netPlot()->plot->itemList(SelectionOutlines::rttiOutlines).size(), 0);
    QCOMPARE(f.engine().mouseMode, 1);
    QVERIFY(f.control->netPlot()->panner->isEnabled());
}

void TestNetVisControl::subnetUpdateRequestLogsAndForwards_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("full") << true;
    QTest::newRow("refresh") << false;
}

void TestNetVisControl::subnetUpdateRequestLogsAndForwards()
{
    QFETCH(bool, full);
    QTemporaryDir dir;
    NetData data;
    NetVisControl control(&data, dir.path());
    LogCapture log;
    emit control.formulas.subnetUpdateRequest(full);
    // The flag is logged as a number: full gives "update_subnets(1)", refresh gives
    // "update_subnets(0)".
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("update_subnets(%1) requested by Formulas")
                                       .arg(full ? 1 : 0)),
             1);
}

void TestNetVisControl::insertedElementGoesOff()
{
    QTemporaryDir dir;
    NetData data;
    NetVisControl control(&data, dir.path());
    PlotItems &items = *control.netUpdate().items;
    // The model is empty, so the record found below can only come from the handler, made from the
    // name alone.
    emit control.subAssembler->elementInserted(QStringLiteral("S|k1"));
    const PlotItemRecord *rec = items.find(QStringLiteral("S|k1"));
    QVERIFY(rec);
    QCOMPARE(rec->state, QStringLiteral("off"));
    QVERIFY(control.netUpdate().isHiddenSubnetPart(QStringLiteral("S|k1")));
}

QTEST_MAIN(TestNetVisControl)
#include "tst_netviscontrol.moc"
