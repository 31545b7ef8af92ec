// The sub-network record: defaults, its items, hiding them and the
// information text; the drawer that draws nothing.

#include "logcapture.h"

#include "plot/netsvgmarker.h"
#include "plot/qwtfastplot.h"
#include "plot/subnetupdate.h"

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Returns the five single items first, then the pin curves. Null pointers are kept, so the size is
// 5 plus the number of pins even if an item is missing: three pins give 8, one pin gives 6.
QList<QwtPlotItem *> itemsOf(const SubnetRecord &r)
{
    QList<QwtPlotItem *> items{r.frameCurve, r.areaCurve, r.labelMarker, r.symbolMarker, r.svgMarker};
    for (QwtPlotCurve *pin : r.pinCurves)
        items << pin;
    return items;
}

} // namespace

// Each test builds its own record and, where items are needed, its own plot, so the tests share no
// state and can run in any order. The slots ending in _data supply the rows for the test of the
// same name.
class TestSubnetUpdate : public QObject
{
    Q_OBJECT

private slots:
    void freshRecord();
    void createItems();
    void recordsShareTheirItems();
    void hideItems_data();
    void hideItems();
    void hideItemsWithoutItems();
    void toolTipText_data();
    void toolTipText();
    void nullDrawerChangesNothing();
    void layerHidden_data();
    void layerHidden();
};

void TestSubnetUpdate::freshRecord()
{
    SubnetRecord r;
    // The extent starts inverted, minimum above maximum, so that the first coordinate replaces
    // both ends: min(1e30, -3.5) and max(-1e30, -3.5) both give -3.5. Starting at 0 would leave
    // xMax at 0 here.
    QCOMPARE(r.xMin, 1e30);
    QCOMPARE(r.yMin, 1e30);
    QCOMPARE(r.xMax, -1e30);
    QCOMPARE(r.yMax, -1e30);
    // The first point sets the extent.
    const double x = -3.5, y = 7.0;
    r.xMin = std::min(r.xMin, x);
    r.xMax = std::max(r.xMax, x);
    r.yMin = std::min(r.yMin, y);
    r.yMax = std::max(r.yMax, y);
    QCOMPARE(r.xMin, x);
    QCOMPARE(r.xMax, x);
    QCOMPARE(r.yMin, y);
    QCOMPARE(r.yMax, y);

    QVERIFY(!r.open);
    // isNull() is stricter than isEmpty(): a default of "" would fail.
    QVERIFY(r.name.isNull() && r.state.isNull() && r.icon.isNull());
    QVERIFY(!r.frameCurve && !r.areaCurve && !r.labelMarker && !r.symbolMarker && !r.svgMarker);
    QVERIFY(!r.color.isValid());
    QCOMPARE(r.rotationMode, 0);
    QCOMPARE(r.pinFlow, 0.0);
    const QStringList counters{"c-bp", "c-flow", "c-off", "c-on", "c-press",
                               "r-bp", "r-flow", "r-off", "r-on", "r-press"};
    // The lists are compared in order and length, so a key added to or dropped from the defaults
    // must be changed here too.
    QCOMPARE(r.stateCounters.keys(), counters);
    // Iterating a Qt map yields its values, not key and value pairs.
    for (int v : r.stateCounters)
        QCOMPARE(v, 0);
}

void TestSubnetUpdate::createItems()
{
    QwtFastPlot plot;
    SubnetRecord r;
    r.createItems(QStringLiteral("A|B"), &plot, {QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("s")});
    QCOMPARE(r.name, QStringLiteral("A|B"));
    QCOMPARE(r.pinCurves.size(), 3);
    QVERIFY(r.pins.isEmpty()); // the pin names are not stored
    const QList<QwtPlotItem *> items = itemsOf(r);
    // Five single items and three pin curves make 8. The equal count shows that nothing else was
    // attached to the plot; a null entry would still be counted, hence the check in the loop.
    QCOMPARE(plot.itemList().size(), items.size());
    for (QwtPlotItem *item : items) {
        QVERIFY(item);
        // QCOMPARE needs the same type on both sides, and plot() returns the base class pointer.
        QCOMPARE(item->plot(), static_cast<QwtPlot *>(&plot));
        QVERIFY(!item->isVisible());
        QVERIFY(item->title().isEmpty());
        QVERIFY(!item->testItemAttribute(QwtPlotItem::Legend));
        QVERIFY(!item->testItemInterest(QwtPlotItem::ScaleInterest));
    }
    QVERIFY(plot.trackedItems.isEmpty());
}

void TestSubnetUpdate::recordsShareTheirItems()
{
    QwtFastPlot plot;
    {
        auto r = std::make_unique<SubnetRecord>();
        r->createItems(QStringLiteral("A"), &plot, {QStringLiteral("p")});
        // A plain copy takes over the pointers, so the comparison below is of addresses, not of
        // item contents. A destructor in the record that deleted its items would leave the copy
        // dangling.
        SubnetRecord copy = *r;
        QCOMPARE(itemsOf(copy), itemsOf(*r));
        r.reset();
    }
    // Neither destroying the record nor its copy deleted an item; the plot
    // deletes them when it goes.
    QCOMPARE(plot.itemList().size(), 6);
}

void TestSubnetUpdate::hideItems_data()
{
    QTest::addColumn<bool>("withPins");
    QTest::newRow("with pins") << true;
    QTest::newRow("without pins") << false;
}

void TestSubnetUpdate::hideItems()
{
    QFETCH(bool, withPins);

    QwtFastPlot plot;
    SubnetRecord r;
    r.createItems(QStringLiteral("A"), &plot, {QStringLiteral("p"), QStringLiteral("q")});
    // createItems leaves the items hidden. Without showing them first, the checks below would pass
    // even if hideItems did nothing.
    for (QwtPlotItem *item : itemsOf(r))
        item->setVisible(true);
    r.hideItems(withPins);
    // The casts give the braced list one common element type, which the loop needs to deduce it.
    // The pins are checked apart because their result depends on withPins.
    for (QwtPlotItem *item : {static_cast<QwtPlotItem *>(r.frameCurve), static_cast<QwtPlotItem *>(r.areaCurve),
                              static_cast<QwtPlotItem *>(r.labelMarker), static_cast<QwtPlotItem *>(r.symbolMarker),
                              static_cast<QwtPlotItem *>(r.svgMarker)}) {
        QVERIFY(!item->isVisible());
        // Hiding must not detach the item.
        QCOMPARE(item->plot(), static_cast<QwtPlot *>(&plot));
    }
    // withPins true expects hidden pins, false expects them still visible. qAsConst keeps the loop
    // from detaching the shared container.
    for (QwtPlotCurve *pin : qAsConst(r.pinCurves))
        QCOMPARE(pin->isVisible(), !withPins);
}

void TestSubnetUpdate::hideItemsWithoutItems()
{
    QwtFastPlot plot;
    SubnetRecord r;
    // Every item pointer is still null; the call passes by returning without a crash.
    r.hideItems(true);
    // Some items only.
    r.frameCurve = new QwtPlotCurve;
    // A new curve is visible by default, so the final check needs no setVisible(true) beforehand.
    r.frameCurve->attach(&plot);
    r.pinCurves << nullptr;
    r.hideItems(true);
    QVERIFY(!r.frameCurve->isVisible());
}

void TestSubnetUpdate::toolTipText_data()
{
    QTest::addColumn<QString>("cbInfo");
    QTest::addColumn<QStringList>("pins");
    // The part of the text after the main element line, which varies with the pins and cbInfo.
    QTest::addColumn<QString>("ending");

    QTest::newRow("no CB_info") << QString() << QStringList{"p", "q"}
                                << "\npins: p q\nentry for control: N1\nexit for control: N2"
                                   "\nline 1\nline 2\nNO CB_info";
    QTest::newRow("CB_info") << "limits\nreached" << QStringList{"p"}
                             << "\npins: p\nentry for control: N1\nexit for control: N2"
                                "\nline 1\nline 2\nCB_info:\nlimits\nreached";
}

void TestSubnetUpdate::toolTipText()
{
    QFETCH(QString, cbInfo);
    QFETCH(QStringList, pins);
    QFETCH(QString, ending);

    SubnetRecord r;
    r.name = QStringLiteral("A|B");
    r.subassembly = QStringLiteral("cs2");
    // The percent sign is deliberate test data: if the text were built with chained arg() calls, a
    // later one would replace this %1.
    r.constraints = QStringLiteral("%1 max");
    r.state = QStringLiteral("FlowCtrl");
    r.mainElement = QStringLiteral("A|B");
    r.pins = pins;
    r.entry = QStringLiteral("N1");
    r.exit = QStringLiteral("N2");
    r.summary = QStringList{QStringLiteral("line 1"), QStringLiteral("line 2")};
    r.cbInfo = cbInfo;
    QCOMPARE(r.toolTipText(), QStringLiteral("name of subnet: A|B\nsubassembly: cs2\nconstraints: %1 max"
                                             "\nstate: FlowCtrl\nmain element: A|B")
                                  + ending);

    // A record never filled prints its empty texts.
    QCOMPARE(SubnetRecord().toolTipText(),
             QStringLiteral("name of subnet: \nsubassembly: \nconstraints: \nstate: \nmain element: \npins: "
                            "\nentry for control: \nexit for control: \n\nNO CB_info"));
}

void TestSubnetUpdate::nullDrawerChangesNothing()
{
    QwtFastPlot plot;
    SubnetRecord r;
    r.createItems(QStringLiteral("A"), &plot, {});
    // One item is made visible so that a drawer hiding it would be noticed.
    r.frameCurve->setVisible(true);
    const QwtPlotItemList before = plot.itemList();

    // Starts after the set-up, so that the count covers the drawer's calls and its destruction.
    LogCapture log;
    std::unique_ptr<SubnetUpdate> drawer = std::make_unique<SubnetUpdateNullImpl>();
    drawer->update_subnets(true);
    drawer->update_subnets(false);
    drawer->updateSubnetSelection(QStringLiteral("A"), true);
    drawer->updateSubnetLabels();
    drawer->readSvgSymbols();
    drawer.reset();
    QCOMPARE(plot.itemList(), before);
    QVERIFY(r.frameCurve->isVisible());
    QCOMPARE(log.count(), 0);
}

void TestSubnetUpdate::layerHidden_data()
{
    // Nodes a, b (pins of the plain P), c; the element S; P|Q inside P.
    // `marked` lists the elements that carry the layer mark.
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("plain, no pin marked") << QStringList() << "P" << false;
    QTest::newRow("plain, one of two pins marked") << QStringList{"a"} << "P" << false;
    // "B" and "p" differ in case from the stored "b" and "P", so this row also tests the
    // case-insensitive lookup.
    QTest::newRow("plain, both pins marked") << QStringList{"a", "B"} << "p" << true;
    // The only pin of P|Q, "P|x", is not among the nodes; the result comes from the parent P,
    // whose pins a and b are both marked.
    QTest::newRow("plain inside a hidden plain one") << QStringList{"a", "b"} << "P|Q" << true;
    // With no pins, "all pins marked" would hold trivially; the expected result is still false.
    QTest::newRow("plain without pins") << QStringList{"a", "b", "c"} << "R" << false;
    QTest::newRow("element, marked") << QStringList{"S"} << "S" << true;
    // For an element its own mark decides, although both pins in its record are marked.
    QTest::newRow("element, only its pins marked") << QStringList{"a", "b"} << "S" << false;
    QTest::newRow("no record") << QStringList{"a", "b"} << "X" << false;
}

void TestSubnetUpdate::layerHidden()
{
    QFETCH(QStringList, marked);
    QFETCH(QString, path);
    QFETCH(bool, hidden);
    elements nodes;
    elements assembled;
    for (const char *name : {"a", "b", "c"})
        nodes[QString::fromLatin1(name)][QStringLiteral("name")] = QString::fromLatin1(name);
    assembled[QStringLiteral("S")][QStringLiteral("name")] = QStringLiteral("S");
    for (const QString &name : marked) {
        element *e = findPtr(nodes, name);
        if (!e)
            e = findPtr(assembled, name);
        // Stops the row if a marked name is neither a node nor an assembled element.
        QVERIFY(e);
        (*e)[QStringLiteral("vis.layerhidden")] = QStringLiteral("true");
    }
    std::map<QString, SubnetRecord, CaseInsensitiveLess> records;
    records[QStringLiteral("P")].pins = QStringList{"a", "b"};
    records[QStringLiteral("P")].children = QStringList{"P|Q"};
    records[QStringLiteral("P|Q")].parent = QStringLiteral("P");
    records[QStringLiteral("P|Q")].pins = QStringList{"P|x"};
    // The subscript alone inserts a default record, one without pins or parent.
    records[QStringLiteral("R")];
    records[QStringLiteral("S")].pins = QStringList{"a", "b"};
    QCOMPARE(isSubnetLayerHidden(records, path, assembled, nodes), hidden);
}

// The plots are widgets, so an application object must exist before a test creates one; this
// macro's main() provides it.
QTEST_MAIN(TestSubnetUpdate)
#include "tst_subnetupdate.moc"
