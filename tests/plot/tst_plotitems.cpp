// The plot-item registry: records by name without regard to case, the
// get-or-create operations, visibility and state, clearing, the selection
// curves with their containment test, and the rubber band.

#include "logcapture.h"

#include "plot/netmarker.h"
#include "plot/netsvgmarker.h"
#include "plot/plotitems.h"
#include "plot/qwtfastplot.h"
#include "plot/selectionoutlines.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

// Counts the deleted instances.  (A node's symbol slot holds a SymbolMarker.)
class CountedMarker : public SymbolMarker
{
public:
    // The counter is borrowed, not owned, so it must outlive each marker that points to it. The
    // tests declare it ahead of the registry and the plots for that reason.
    explicit CountedMarker(int *deleted) : m_deleted(deleted) {}
    // The count rises on deletion through a base pointer too, so it shows whether the registry
    // destroyed a marker that it holds only as a plot item.
    ~CountedMarker() override { ++*m_deleted; }

private:
    int *m_deleted;
};

// Each value picks one get-or-create call in getOrCreate() and the record's slot for its result in
// slotOf(). A new value needs a case in both, as they end in a null pointer for anything they
// don't list. Label and LabelAt are two ways to fill the same slot.
enum Operation { Symbol, Label, LabelAt, Svg, Curve, Arrow };

// Gives the six get-or-create calls one signature, so that one test body can run over them as
// table rows. The name and the rebuild flag are passed on as they are; the other arguments are
// fixed here, and the expected values in newItems_data() depend on them.
QwtPlotItem *getOrCreate(PlotItems &items, Operation op, const QString &name, bool rebuild)
{
    switch (op) {
    case Symbol:
        return items.symbolMarker(name, rebuild);
    case Label:
        return items.labelMarker(name, rebuild);
    case LabelAt:
        // Position (3, 4) and z 200. The z differs from the 150 of the plain label call, so the
        // rows can tell whether the given z was used.
        return items.labelMarker(name, 3.0, 4.0, 200.0, rebuild);
    case Svg:
        return items.svgMarker(name, QStringLiteral("c"), rebuild);
    case Curve:
        return items.curve(name, rebuild);
    case Arrow:
        // The size has to be a real one: with -1 the arrow would have no symbol and stay out of
        // the plot, and newItems() checks that the item is attached.
        return items.arrowMarker(name, rebuild, 8);
    }
    return nullptr;
}

// Reads back the slot that getOrCreate() should have filled. Turning the arrow slot into a pointer
// makes an arrow that is only due, so this is for arrows already made; PlotItemRecord's
// arrow.made() looks without making.
QwtPlotItem *slotOf(const PlotItemRecord &r, Operation op)
{
    switch (op) {
    case Symbol:
        return r.symbol;
    case Label:
    case LabelAt:
        return r.label;
    case Svg:
        return r.svg;
    case Curve:
        return r.curve;
    case Arrow:
        return r.arrow;
    }
    return nullptr;
}

// The four corners of a square of side `side` at (x0, y0), closed, in the
// given turning sense.
struct Outline
{
    double x[5];
    double y[5];
};

// Builds the corners from (x0, y0), which is the first point in both turning senses. For
// square(10, 10, 4, false) the points are (10, 10), (10, 14), (14, 14), (14, 10) and (10, 10)
// again.
Outline square(double x0, double y0, double side, bool counterClockwise)
{
    Outline o{};
    const double xs[4] = {x0, x0 + side, x0 + side, x0};
    const double ys[4] = {y0, y0, y0 + side, y0 + side};
    for (int k = 0; k < 4; ++k) {
        // Clockwise walks the same corners backwards: k = 0, 1, 2, 3 gives i = 0, 3, 2, 1. Without
        // the modulo, k = 0 would read index 4, one past the end of xs and ys.
        const int i = counterClockwise ? k : (4 - k) % 4;
        o.x[k] = xs[i];
        o.y[k] = ys[i];
    }
    // The closing point is copied, not calculated again, so it equals the first one exactly and a
    // comparison of the two ends sees a closed outline.
    o.x[4] = o.x[0];
    o.y[4] = o.y[0];
    return o;
}

} // namespace

// Lets an Operation travel through the test table, since addColumn and QFETCH need a registered
// type. The macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestPlotItems : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration. A slot ending in _data is not a test
    // of its own: it fills the rows for the slot of the same name, which then runs once for each
    // row.
    void namesIgnoreCase_data();
    void namesIgnoreCase();
    void newItems_data();
    void newItems();
    void existingItemUntouched_data();
    void existingItemUntouched();
    void labelKeepsItsPlace();
    void arrowWithoutSymbolStaysUnattached();
    void dueArrowIsMadeWhenAskedFor();
    void dueArrowsMadeTogetherKeepTheOrderOfAttaching_data();
    void dueArrowsMadeTogetherKeepTheOrderOfAttaching();
    void defaultSvgFileFollowsType();
    void currentSvgFileLoadsNothing();
    void noRecordGivesFalseOrZero();
    void stateOnAndOff();
    void visibility_data();
    void visibility();
    void hideSymbolsAndLabelFollowsState_data();
    void hideSymbolsAndLabelFollowsState();
    void symbolExtent();
    void deleteSingleItems();
    void removeDeletesTheRecordsItems();
    void clearKeepsExtraItemsAndRubberBand();
    void clearDeletesItemsOutsideThePlot();
    void destructorDeletesEverything();
    void attachWithoutPlot();
    void selectionStyle_data();
    void selectionStyle();
    void extraCurves();
    void outlinesDrawAsCurvesDid_data();
    void outlinesDrawAsCurvesDid();
    void extraCurveContains_data();
    void extraCurveContains();
    void extraCurveContainsNeedsAnOutline();
    void rubberBand();
};

void TestPlotItems::namesIgnoreCase_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("Pipe1 / PIPE1") << "Pipe1" << "PIPE1" << true;
    // The bar and the parts around it belong to one name, and the case is ignored in all of it,
    // not just in the last part.
    QTest::newRow("sub-network member") << "A|B|k7" << "a|b|K7" << true;
    QTest::newRow("umlauts") << QStringLiteral("Ölförderung") << QStringLiteral("ÖLFÖRDERUNG") << true;
    QTest::newRow("other name") << "Pipe1" << "Pipe2" << false;
    QTest::newRow("prefix") << "Pipe1" << "Pipe10" << false;
}

void TestPlotItems::namesIgnoreCase()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);

    QwtFastPlot plot;
    PlotItems items(&plot);
    // The record is made under the first spelling. find() must then reach it by the second, while
    // record() either returns this same object or adds another, which the number of records shows:
    // 1 or 2.
    PlotItemRecord &r = items.record(first);
    QCOMPARE(items.find(second) == &r, same);
    QCOMPARE(&items.record(second) == &r, same);
    QCOMPARE(items.records.size(), same ? size_t(1) : size_t(2));
    // Names that count as equal must hash alike, or a lookup would search the wrong bucket. The
    // reverse is no general rule, as different names may share a hash; the rows with other names
    // hold because these particular ones don't collide.
    QCOMPARE(PlotItems::NameHash()(first) == PlotItems::NameHash()(second), same);
}

void TestPlotItems::newItems_data()
{
    QTest::addColumn<Operation>("op");
    QTest::addColumn<int>("rtti");
    QTest::addColumn<double>("z");
    QTest::addColumn<bool>("visible");
    // The columns are the item's type, its z and whether it starts visible. The z values set the
    // drawing order from curves at 20 through arrows at 30 and symbols at 100 to labels at 150.
    // The curve is the one kind that is shown from the start.
    QTest::newRow("symbol marker") << Symbol << int(QwtPlotItem::Rtti_PlotMarker) << 100.0 << false;
    QTest::newRow("label marker") << Label << int(QwtPlotItem::Rtti_PlotMarker) << 150.0 << false;
    QTest::newRow("label marker at") << LabelAt << int(QwtPlotItem::Rtti_PlotMarker) << 200.0 << false;
    QTest::newRow("svg marker") << Svg << int(QwtPlotItem::Rtti_PlotSVG) << 100.0 << false;
    QTest::newRow("curve") << Curve << int(QwtPlotItem::Rtti_PlotCurve) << 20.0 << true;
    QTest::newRow("arrow") << Arrow << int(QwtPlotItem::Rtti_PlotMarker) << 30.0 << false;
}

void TestPlotItems::newItems()
{
    QFETCH(Operation, op);
    QFETCH(int, rtti);
    QFETCH(double, z);
    QFETCH(bool, visible);

    QwtFastPlot plot;
    PlotItems items(&plot);
    QwtPlotItem *item = getOrCreate(items, op, QStringLiteral("E1"), false);
    QVERIFY(item);
    QCOMPARE(item->rtti(), rtti);
    QCOMPARE(item->z(), z);
    QCOMPARE(item->isVisible(), visible);
    QCOMPARE(item->plot(), static_cast<QwtPlot *>(&plot));
    QVERIFY(!item->testItemAttribute(QwtPlotItem::Legend));
    QVERIFY(!item->testItemAttribute(QwtPlotItem::AutoScale));
    QVERIFY(!item->testItemInterest(QwtPlotItem::ScaleInterest));
    // Nothing of the registry joins the plot's scale bookkeeping.
    QVERIFY(plot.trackedItems.isEmpty());
    // The item was made as "E1" and is looked up as "e1", so this checks both the slot and the
    // name rule. Dereferencing find() relies on the creating call having made the record too.
    QCOMPARE(slotOf(*items.find(QStringLiteral("e1")), op), item);
    QCOMPARE(items.find(QStringLiteral("E1"))->state, QStringLiteral("on"));
}

void TestPlotItems::existingItemUntouched_data()
{
    // Uses the same rows for the sake of the op column; the expected type, z and visibility are
    // not fetched by the test.
    newItems_data();
}

void TestPlotItems::existingItemUntouched()
{
    QFETCH(Operation, op);

    QwtFastPlot plot;
    PlotItems items(&plot);
    QwtPlotItem *first = getOrCreate(items, op, QStringLiteral("E1"), false);
    // Marks the item with a state that most kinds don't start with. A second request that made a
    // new item or reset the old one would show up as hidden again.
    first->setVisible(true);
    QCOMPARE(getOrCreate(items, op, QStringLiteral("e1"), false), first);
    QVERIFY(first->isVisible());
    QCOMPARE(plot.itemList().size(), 1);

    // Rebuilding replaces the item: the old one leaves the plot.
    QwtPlotItem *second = getOrCreate(items, op, QStringLiteral("E1"), true);
    // The plot's whole list is compared, not the two pointers: the new item may be given the
    // address of the deleted one, so unequal pointers can't be demanded.
    QCOMPARE(plot.itemList(), QwtPlotItemList{second});
    QCOMPARE(slotOf(*items.find(QStringLiteral("E1")), op), second);
}

void TestPlotItems::labelKeepsItsPlace()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    QwtPlotMarker *label = items.labelMarker(QStringLiteral("P1"), 1.0, 2.0, 200.0, false);
    QCOMPARE(label->value(), QPointF(1.0, 2.0));
    // An existing label is returned as it is, and the position and z passed along are ignored.
    // They take effect just when the label is made, which the rebuild further down does with (7,
    // 8) and 150.
    QCOMPARE(items.labelMarker(QStringLiteral("p1"), 7.0, 8.0, 150.0, false), label);
    QCOMPARE(label->value(), QPointF(1.0, 2.0));
    QCOMPARE(label->z(), 200.0);

    QwtPlotMarker *rebuilt = items.labelMarker(QStringLiteral("P1"), 7.0, 8.0, 150.0, true);
    QCOMPARE(rebuilt->value(), QPointF(7.0, 8.0));
    QCOMPARE(rebuilt->z(), 150.0);
}

void TestPlotItems::arrowWithoutSymbolStaysUnattached()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    // A size of -1 means no symbol. The caller still gets a marker, which the record holds, but it
    // is kept out of the plot; clearing therefore can't rely on the plot's list alone to find the
    // items.
    NetMarker *none = items.arrowMarker(QStringLiteral("P1"), false, -1);
    QVERIFY(none);
    QVERIFY(!none->plot());
    QVERIFY(!none->symbol());
    QVERIFY(plot.itemList().isEmpty());

    NetMarker *arrow = items.arrowMarker(QStringLiteral("P2"), false, 9);
    QCOMPARE(arrow->plot(), static_cast<QwtPlot *>(&plot));
    // Attached but hidden: whoever asked for the arrow has to show it.
    QVERIFY(!arrow->isVisible());
    const QwtSymbol *symbol = arrow->symbol();
    QVERIFY(symbol);
    QCOMPARE(symbol->style(), QwtSymbol::RTriangle);
    QCOMPARE(symbol->size(), QSize(9, 9));
    QCOMPARE(symbol->brush().color(), QColor(Qt::black));
    QCOMPARE(symbol->brush().style(), Qt::SolidPattern);
    QCOMPARE(symbol->pen().color(), QColor(Qt::black));
}

// An arrow that is due counts as the record's arrow, is made hidden and
// attached with what it was given when first asked for, and goes with its
// record unmade.
void TestPlotItems::dueArrowIsMadeWhenAskedFor()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    PlotItemRecord &r = items.record(QStringLiteral("P1"));
    QVERIFY(!r.arrow);
    // A slot with neither a made nor a due arrow answers 0, which differs from the modes 1 and -1
    // used below.
    QCOMPARE(r.arrow.rotationMode(), 0);
    // The arguments after the record are the symbol size, the rotation mode, the two end points
    // and the position. The answer is true as long as the values could be noted for a due arrow,
    // and false once the arrow is made.
    QVERIFY(items.setDueArrow(r, 9, 1, QPointF(0, 0), QPointF(4, 0), QPointF(3, 0)));
    // Brought up to date while due.
    QVERIFY(items.setDueArrow(r, 7, -1, QPointF(1, 2), QPointF(5, 6), QPointF(3, 4)));
    // Testing the slot for truth counts a due arrow as present but doesn't make it. The order of
    // the checks matters, since the conversion to a pointer below makes the arrow for good.
    QVERIFY(r.arrow);
    QVERIFY(!r.arrow.made());
    QCOMPARE(r.arrow.rotationMode(), -1);
    QVERIFY(plot.itemList().isEmpty());

    // This conversion is the request that makes the arrow. It is built from the values of the
    // second setDueArrow() call, so the size is 7 and not 9, and the mode is -1 and not 1.
    NetMarker *arrow = r.arrow;
    QVERIFY(arrow);
    QCOMPARE(r.arrow.made(), arrow);
    QCOMPARE(r.arrow.get(), arrow);
    QCOMPARE(plot.itemList(), QwtPlotItemList{arrow});
    QVERIFY(!arrow->isVisible());
    QCOMPARE(arrow->rotationMode, -1);
    QCOMPARE(arrow->endPoint1, QPointF(1, 2));
    QCOMPARE(arrow->endPoint2, QPointF(5, 6));
    QCOMPARE(arrow->value(), QPointF(3, 4));
    QVERIFY(arrow->symbol());
    QCOMPARE(arrow->symbol()->size(), QSize(7, 7));
    QCOMPARE(arrow->symbol()->style(), QwtSymbol::RTriangle);
    QVERIFY(!arrow->testItemAttribute(QwtPlotItem::Legend));
    QVERIFY(!arrow->testItemAttribute(QwtPlotItem::AutoScale));
    // A made arrow is left to its owner.
    QVERIFY(!items.setDueArrow(r, 5, 1, QPointF(), QPointF(), QPointF()));
    // The refused call passed mode 1 and empty points, and none of it may reach the arrow. In the
    // same way arrowMarker() below returns the existing arrow in spite of the other size.
    QCOMPARE(arrow->rotationMode, -1);
    QCOMPARE(items.arrowMarker(QStringLiteral("P1"), false, 5), arrow);

    // Due arrows leave with their records, by every way of deleting.
    PlotItemRecord &due = items.record(QStringLiteral("P2"));
    items.setDueArrow(due, 5, 1, QPointF(), QPointF(1, 1), QPointF());
    // Deleting takes back the noted values without making an arrow first. The slot is empty
    // afterwards and can be given a due arrow again.
    items.deleteArrow(due);
    QVERIFY(!due.arrow);
    items.setDueArrow(due, 5, 1, QPointF(), QPointF(1, 1), QPointF());
    QVERIFY(items.remove(QStringLiteral("P2")));
    items.setDueArrow(items.record(QStringLiteral("P3")), 5, 1, QPointF(), QPointF(1, 1), QPointF());
    // A rebuild over a due arrow gives a real, attached one at once.
    QCOMPARE(items.arrowMarker(QStringLiteral("P3"), true, 5)->plot(), static_cast<QwtPlot *>(&plot));
    // The two items are the arrows of P1 and P3. Those of P2 were dropped while due and so didn't
    // reach the plot.
    QCOMPARE(plot.itemList().size(), 2);
    items.setDueArrow(items.record(QStringLiteral("P4")), 5, 1, QPointF(), QPointF(1, 1), QPointF());
    items.clear();
    QVERIFY(plot.itemList().isEmpty());
    QVERIFY(items.records.empty());
}

void TestPlotItems::dueArrowsMadeTogetherKeepTheOrderOfAttaching_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("a few") << 3;   // attached one by one
    QTest::newRow("many") << 20;   // merged into the plot's list at once
}

// The arrows made together stand in the plot's list where attaching them
// one by one in that order would have put them: after every item of z 30
// and below, before the items above.
void TestPlotItems::dueArrowsMadeTogetherKeepTheOrderOfAttaching()
{
    QFETCH(int, count);
    QwtFastPlot plot;
    PlotItems items(&plot);
    // Items on both sides of the arrows' z: the curve at 20 below, an arrow and a plain marker at
    // 30, the symbol at 100 and the label at 150 above. They are made out of z order, so the list
    // has to be sorted by z and, for equal z, by the order of attaching.
    QwtPlotCurve *line = items.curve(QStringLiteral("L"));
    QwtPlotMarker *symbol = items.symbolMarker(QStringLiteral("N"));
    NetMarker *made = items.arrowMarker(QStringLiteral("A"), false, 5);
    QwtPlotMarker *label = items.labelMarker(QStringLiteral("N"));
    auto *other = new QwtPlotMarker; // z 30 too, attached after the arrow above
    other->attach(&plot);

    // Holds pointers to records while more records are being added, so it depends on the registry
    // leaving a record at its address as it grows.
    std::vector<PlotItemRecord *> due;
    for (int i = 0; i < count; ++i) {
        PlotItemRecord &r = items.record(QStringLiteral("E%1").arg(i));
        items.setDueArrow(r, 5, 1, QPointF(i, 0), QPointF(i + 1, 0), QPointF(i + 0.5, 0));
        // Every third asked for twice; an arrow made already is passed over.
        due.push_back(&r);
        // For a count of 20 this repeats i = 0, 3, ... 18, so 27 entries stand for 20 arrows. An
        // entry met a second time must not make a second arrow or put the same one into the list
        // twice.
        if (i % 3 == 0)
            due.push_back(&r);
    }
    // A null entry is allowed in the list and is skipped.
    due.push_back(nullptr);
    due.push_back(&items.record(QStringLiteral("A")));
    items.makeDueArrows(due);

    // The new arrows are expected between these three and the symbol: they share z 30 with two of
    // them but were attached later.
    QwtPlotItemList expected{line, made, other};
    for (int i = 0; i < count; ++i) {
        const PlotItemRecord *r = items.find(QStringLiteral("E%1").arg(i));
        // made() is used here, as plain use of the slot would make a missing arrow on the spot and
        // hide that makeDueArrows() had left it out.
        QVERIFY(r->arrow.made());
        QCOMPARE(r->arrow.made()->value(), QPointF(i + 0.5, 0));
        QVERIFY(!r->arrow.made()->isVisible());
        expected << r->arrow.made();
    }
    expected << symbol << label;
    QCOMPARE(plot.itemList(), expected);

    // The plot knows them as its own: an arrow attached afterwards goes
    // after them, and deleting them leaves the rest.
    NetMarker *later = items.arrowMarker(QStringLiteral("Z"), false, 5);
    // Three items and then the new arrows stand before it, so with 20 arrows the index is 23.
    QCOMPARE(plot.itemList().indexOf(later), 3 + count);
    items.clear();
    QCOMPARE(plot.itemList(), QwtPlotItemList{other});
    // This marker was attached by the test and is in no record, so clear() leaves it. Deleting it
    // also takes it out of the plot's list.
    delete other;
}

void TestPlotItems::defaultSvgFileFollowsType()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    LogCapture log;
    // The type is given as a capital C, while the default file name is built with a small one.
    NetSVGMarker *typed = items.svgMarker(QStringLiteral("C1"), QStringLiteral("C"), false);
    QCOMPARE(typed->symbolFile, QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/c.svg"));
    // The box is fixed at 50 x 50; symbolExtent() works from it and not from the drawn size.
    QCOMPARE(typed->boundingRect(), QRectF(0, 0, 50, 50));
    NetSVGMarker *given = items.svgMarker(QStringLiteral("C2"), QStringLiteral("C"), false,
                                          QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/v.svg"));
    QCOMPARE(given->symbolFile, QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/v.svg"));
    // Both embedded symbols exist.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("error: cannot open file")), 0);
}

void TestPlotItems::currentSvgFileLoadsNothing()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    LogCapture log;
    const QString missing = QStringLiteral("/nonexistent/symbol.svg");
    NetSVGMarker *marker = items.svgMarker(QStringLiteral("C1"), QStringLiteral("c"), false, missing);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("error: cannot open file /nonexistent/symbol.svg")), 1);
    // The same name again: nothing is read and the answer is true.
    QVERIFY(marker->setSymbol(missing));
    // The shorter text also matches the earlier message with its path, so the count stays at 1 if
    // the second setSymbol() call logged nothing. The file name is kept although loading failed,
    // and that is what the second call is compared with.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("error: cannot open file")), 1);
    QCOMPARE(marker->symbolFile, missing);
}

void TestPlotItems::noRecordGivesFalseOrZero()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    const QString name = QStringLiteral("ghost");
    QVERIFY(!items.find(name));
    QVERIFY(!items.remove(name));
    QVERIFY(!items.hasLabel(name));
    QVERIFY(!items.hasSymbol(name));
    QVERIFY(!items.isOn(name));
    QVERIFY(!items.isCurveVisible(name));
    QVERIFY(!items.isSymbolVisible(name));
    QVERIFY(!items.setSymbolVisible(name, true));
    QVERIFY(!items.setCurveVisible(name, true));
    QCOMPARE(items.symbolExtent(name), 0.0);
    // The hide calls must pass over an unknown name without adding a record for it, as the empty
    // registry below shows.
    items.hideSymbolsAndLabel(name);
    items.hideElement(name);
    QVERIFY(items.records.empty());

    // A record without items answers the same.
    items.record(name);
    // The same questions for a record whose slots are all empty. isOn() is left out, since an
    // existing record starts as on and would answer true.
    QVERIFY(!items.hasLabel(name));
    QVERIFY(!items.hasSymbol(name));
    QVERIFY(!items.isCurveVisible(name));
    QVERIFY(!items.isSymbolVisible(name));
    QVERIFY(!items.setSymbolVisible(name, true));
    QVERIFY(!items.setCurveVisible(name, true));
    QCOMPARE(items.symbolExtent(name), 0.0);
    // The answer tells whether there was a record, not whether it held any items.
    QVERIFY(items.remove(name));
    QVERIFY(items.records.empty());
}

void TestPlotItems::stateOnAndOff()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    // A new record is on: a sub-network member never switched off is drawn.
    items.record(QStringLiteral("A|k1"));
    QVERIFY(items.isOn(QStringLiteral("a|K1")));
    // Each call spells the name in another case, yet all of them work on the one record; with B|k2
    // the registry ends up with two.
    items.setStateOff(QStringLiteral("A|K1"));
    QVERIFY(!items.isOn(QStringLiteral("A|k1")));
    QCOMPARE(items.find(QStringLiteral("A|k1"))->state, QStringLiteral("off"));
    items.setStateOn(QStringLiteral("a|k1"));
    QVERIFY(items.isOn(QStringLiteral("A|k1")));
    // The setters make missing records.
    items.setStateOff(QStringLiteral("B|k2"));
    QVERIFY(items.find(QStringLiteral("B|k2")));
    QVERIFY(!items.isOn(QStringLiteral("B|k2")));
    QCOMPARE(items.records.size(), size_t(2));
}

void TestPlotItems::visibility_data()
{
    QTest::addColumn<bool>("withSymbol");
    QTest::addColumn<bool>("withSvg");
    QTest::newRow("symbol marker") << true << false;
    QTest::newRow("svg marker") << false << true;
    QTest::newRow("both: the symbol marker counts") << true << true;
}

void TestPlotItems::visibility()
{
    QFETCH(bool, withSymbol);
    QFETCH(bool, withSvg);

    QwtFastPlot plot;
    PlotItems items(&plot);
    const QString name = QStringLiteral("N1");
    QwtPlotMarker *symbol = withSymbol ? items.symbolMarker(name) : nullptr;
    NetSVGMarker *svg = withSvg ? items.svgMarker(name, QStringLiteral("c")) : nullptr;
    // The two branches have unrelated pointer types, so one is cast to their common base and the
    // other follows. With both markers present the symbol marker is the one expected to react.
    QwtPlotItem *shown = symbol ? static_cast<QwtPlotItem *>(symbol) : svg;

    QVERIFY(!items.isSymbolVisible(name));
    QVERIFY(items.setSymbolVisible(name, true));
    QVERIFY(shown->isVisible());
    QVERIFY(items.isSymbolVisible(name));
    if (symbol && svg)
        QVERIFY(!svg->isVisible());
    QVERIFY(items.setSymbolVisible(name, false));
    QVERIFY(!items.isSymbolVisible(name));

    // No curve yet.
    QVERIFY(!items.setCurveVisible(name, true));
    QwtPlotCurve *curve = items.curve(name);
    // A curve is visible as soon as it is made, unlike the other items, so no call to show it
    // comes first.
    QVERIFY(items.isCurveVisible(name));
    QVERIFY(items.setCurveVisible(name, false));
    QVERIFY(!curve->isVisible());
    QVERIFY(!items.isCurveVisible(name));
}

void TestPlotItems::hideSymbolsAndLabelFollowsState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("curveShown");
    QTest::newRow("on") << "on" << true;
    QTest::newRow("off") << "off" << false;
}

void TestPlotItems::hideSymbolsAndLabelFollowsState()
{
    QFETCH(QString, state);
    QFETCH(bool, curveShown);

    QwtFastPlot plot;
    PlotItems items(&plot);
    const QString name = QStringLiteral("A|P1");
    // All four items belong to one record and no rebuild follows, so these pointers stay good for
    // the whole test.
    QwtPlotItem *all[] = {items.curve(name), items.labelMarker(name), items.arrowMarker(name, false, 5),
                          items.svgMarker(name, QStringLiteral("v"))};
    for (QwtPlotItem *item : all)
        item->setVisible(true);
    if (state == QLatin1String("off"))
        items.setStateOff(name);
    else
        items.setStateOn(name);
    // Puts the curve into the opposite of the expected state, so the test can't pass by the call
    // doing nothing. With state "on" the curve starts hidden and must come out shown; with "off"
    // it is the other way round.
    items.curve(name)->setVisible(!curveShown);

    items.hideSymbolsAndLabel(name);
    const PlotItemRecord *r = items.find(name);
    // The call sets the curve by the record's state, while label, arrow and SVG marker are hidden
    // whatever the state is.
    QCOMPARE(r->curve->isVisible(), curveShown);
    QVERIFY(!r->label->isVisible());
    QVERIFY(!r->arrow->isVisible());
    QVERIFY(!r->svg->isVisible());

    // hideElement hides the curve too and leaves the arrow alone.
    for (QwtPlotItem *item : all)
        item->setVisible(true);
    items.hideElement(name);
    QVERIFY(!r->curve->isVisible());
    QVERIFY(!r->label->isVisible());
    QVERIFY(!r->svg->isVisible());
    QVERIFY(r->arrow->isVisible());
}

void TestPlotItems::symbolExtent()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    // Only an SVG marker: its 50 x 50 box, whatever its drawn size.
    for (double size : {5.0, 200.0}) {
        // The second pass gets the same marker back and just changes its size. Both passes must
        // give 0.7 * 50 = 35.
        items.svgMarker(QStringLiteral("D1"), QStringLiteral("c"))->size = size;
        QCOMPARE(items.symbolExtent(QStringLiteral("D1")), 35.0);
    }
    // A symbol marker without symbol has no extent, even beside an SVG marker.
    items.symbolMarker(QStringLiteral("D1"));
    // The symbol marker takes precedence once it exists. As it has no symbol the result is 0, and
    // the SVG marker's 35 is not used instead.
    QCOMPARE(items.symbolExtent(QStringLiteral("D1")), 0.0);
    // With a symbol: 0.7 times the larger side of its box.
    QwtPlotMarker *node = items.symbolMarker(QStringLiteral("N1"));
    // The marker takes ownership of the symbol, so it must not be deleted here.
    node->setSymbol(new QwtSymbol(QwtSymbol::Rect, QBrush(Qt::red), QPen(Qt::NoPen), QSize(20, 10)));
    const QRect box = node->symbol()->boundingRect();
    // The symbol's box may be larger than its nominal 20 x 10, so the expected extent is worked
    // out from the box and not fixed at 0.7 * 20 = 14.
    QVERIFY(box.width() >= 20 && box.height() >= 10);
    QCOMPARE(items.symbolExtent(QStringLiteral("N1")), 0.7 * qMax(box.width(), box.height()));
}

void TestPlotItems::deleteSingleItems()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    const QString name = QStringLiteral("C1");
    items.labelMarker(name);
    items.arrowMarker(name, false, 5);
    items.svgMarker(name, QStringLiteral("c"));
    QwtPlotCurve *curve = items.curve(name);
    PlotItemRecord &r = *items.find(name);
    // These calls take the record by reference, delete the item and empty its slot. The record
    // itself stays, and so does its curve.
    items.deleteLabel(r);
    items.deleteArrow(r);
    items.deleteSvgMarker(r);
    QVERIFY(!r.label && !r.arrow && !r.svg);
    QCOMPARE(plot.itemList(), QwtPlotItemList{curve});
    // Deleting what is gone already is harmless.
    items.deleteLabel(r);
    QCOMPARE(r.curve, curve);
}

void TestPlotItems::removeDeletesTheRecordsItems()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    items.curve(QStringLiteral("P1"));
    items.labelMarker(QStringLiteral("P1"));
    QwtPlotCurve *kept = items.curve(QStringLiteral("P2"));
    QVERIFY(items.remove(QStringLiteral("p1")));
    QVERIFY(!items.find(QStringLiteral("P1")));
    QCOMPARE(plot.itemList(), QwtPlotItemList{kept});
    // The first call took the whole record away, so there is nothing left to remove.
    QVERIFY(!items.remove(QStringLiteral("P1")));
}

void TestPlotItems::clearKeepsExtraItemsAndRubberBand()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    items.createRectCurve();
    const double x[5] = {0, 1, 1, 0, 0};
    const double y[5] = {0, 0, 1, 1, 0};
    items.addExtraOutline(x, y, 5);
    // Items of many elements and kinds, in no particular order.
    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("E%1").arg(i);
        items.labelMarker(name);
        items.curve(name);
        // The uneven steps mix the kinds: 50 labels, 50 curves, 25 symbol markers, 33 arrows and
        // 10 SVG markers, which makes 168 items for clear() to pick out.
        if (i % 2)
            items.symbolMarker(name);
        if (i % 3)
            items.arrowMarker(name, false, 4);
        if (i % 5 == 0)
            items.svgMarker(name, QStringLiteral("c"));
    }
    // Items of the plot that the registry does not hold, below, among and
    // above the elements' items, two of them of equal z.
    QList<QwtPlotItem *> foreign;
    // The value 0 equals the z of the outline item and 150 that of the labels, so clear() can't
    // tell its items by z. The two at 150 show whether equal items keep their order, and 1e6 lies
    // above the rubber band's 500.
    for (double z : {-100.0, 0.0, 150.0, 150.0, 1e6}) {
        auto *marker = new QwtPlotMarker;
        marker->setZ(z);
        marker->attach(&plot);
        foreign.append(marker);
    }
    // Taken from the plot's own list before clearing, as that list holds the true order. It has
    // seven entries: the rubber band, the outline item and the five foreign markers.
    QwtPlotItemList keptOrder;
    for (QwtPlotItem *item : plot.itemList())
        if (item == items.rectCurve || item == items.extraOutlines || foreign.contains(item))
            keptOrder.append(item);

    LogCapture log;
    QVERIFY(items.clear());
    QVERIFY(items.records.empty());
    // The others stay, in the plot's order as before.
    QCOMPARE(plot.itemList(), keptOrder);
    QVERIFY(plot.itemList().contains(items.rectCurve));
    QVERIFY(plot.itemList().contains(items.extraOutlines));
    qDeleteAll(foreign);
    // Asked before the second clear() below, which could log the same message again.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("PlotItems::clear() took")), 1);
    // A cleared registry starts afresh.
    QVERIFY(items.clear());
    items.curve(QStringLiteral("E1"));
    // The new curve, the rubber band and the outline item; the foreign markers left the plot when
    // they were deleted.
    QCOMPARE(plot.itemList().size(), 3);
}

void TestPlotItems::clearDeletesItemsOutsideThePlot()
{
    // Declared outside the block so that it can still be read, and still be written by a marker's
    // destructor, while the registry and the plots go.
    int deleted = 0;
    {
        QwtFastPlot plot;
        QwtFastPlot other;
        // Declared after both plots and therefore destroyed before them, so the registry deletes
        // its items while the plots they are attached to still exist.
        PlotItems items(&plot);
        items.arrowMarker(QStringLiteral("P1"), false, -1); // never attached
        PlotItemRecord &r = items.record(QStringLiteral("N1"));
        // An item put straight into a slot belongs to the registry from then on, whether it is
        // attached to its plot, to another one or to none.
        r.symbol = new CountedMarker(&deleted); // not attached
        r.label = new CountedMarker(&deleted);
        r.label->attach(&other); // elsewhere
        PlotItemRecord &s = items.record(QStringLiteral("N2"));
        s.symbol = new CountedMarker(&deleted);
        s.symbol->attach(&plot);
        items.clear();
        // The unattached symbol, the label in the other plot and the attached symbol each count
        // once. The arrow of P1 is no CountedMarker and isn't included.
        QCOMPARE(deleted, 3);
        QVERIFY(other.itemList().isEmpty());
        QVERIFY(plot.itemList().isEmpty());

        // Far more of them than the plot holds, besides attached ones.
        deleted = 0;
        // Makes 300 symbols and, at every third record, a label: 400 markers in all. The symbols
        // at i = 0, 50, ... 250 are attached, which gives six, and the curve below makes seven
        // items in the plot.
        for (int i = 0; i < 300; ++i) {
            PlotItemRecord &t = items.record(QStringLiteral("T%1").arg(i));
            t.symbol = new CountedMarker(&deleted);
            if (i % 50 == 0)
                t.symbol->attach(&plot);
            if (i % 3 == 0)
                t.label = new CountedMarker(&deleted);
        }
        items.curve(QStringLiteral("E1"));
        QCOMPARE(plot.itemList().size(), 7);
        items.clear();
        QCOMPARE(deleted, 400);
        QVERIFY(plot.itemList().isEmpty());
        QVERIFY(items.records.empty());
    }
    // Unchanged after the registry and both plots are gone, so clear() had left no marker for
    // their destructors.
    QCOMPARE(deleted, 400);
}

void TestPlotItems::destructorDeletesEverything()
{
    int deleted = 0;
    QwtFastPlot plot;
    {
        // The inner block ends the registry while the plot lives on, so the plot can be checked
        // for leftovers.
        PlotItems items(&plot);
        items.createRectCurve();
        const double x[5] = {0, 1, 1, 0, 0};
        items.addExtraOutline(x, x, 5);
        items.curve(QStringLiteral("P1"));
        // This label is not attached and so is missing from the count of three below. The
        // registry's destructor has to find it through its record.
        items.record(QStringLiteral("N1")).label = new CountedMarker(&deleted);
        QCOMPARE(plot.itemList().size(), 3);
    }
    QVERIFY(plot.itemList().isEmpty());
    QCOMPARE(deleted, 1);
}

void TestPlotItems::attachWithoutPlot()
{
    LogCapture log;
    PlotItems items(nullptr);
    // Without a plot the curve is still made and recorded. It just stays unattached, with one
    // warning for each item.
    QwtPlotCurve *curve = items.curve(QStringLiteral("P1"));
    QVERIFY(curve);
    QVERIFY(!curve->plot());
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral(" !!! warning: plot not known")), 1);
    items.symbolMarker(QStringLiteral("N1"));
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral(" !!! warning: plot not known")), 2);
    // Unattached items are the registry's all the same and deleted by clear.
    QVERIFY(items.clear());
}

void TestPlotItems::selectionStyle_data()
{
    QTest::addColumn<QString>("penColor");
    QTest::addColumn<QString>("penAlpha");
    QTest::addColumn<QString>("brushColor");
    QTest::addColumn<QString>("brushAlpha");
    QTest::addColumn<QString>("brushStyle");
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<QBrush>("brush");

    // Colour and alpha are separate settings, so the expected colours are put together here in the
    // same way: the colour first, then its alpha.
    QColor red(Qt::red);
    red.setAlpha(128);
    QColor blue(Qt::blue);
    blue.setAlpha(40);
    QBrush blueBrush(blue, Qt::SolidPattern);
    QBrush hatched = blueBrush;
    hatched.setStyle(Qt::Dense4Pattern);
    QBrush styledNone; // "none", then the style of the setting
    styledNone.setStyle(Qt::SolidPattern);

    QTest::newRow("colours") << "red" << "128" << "blue" << "40" << "1" << QPen(red) << blueBrush;
    // Style 5 is Qt::Dense4Pattern. The hexadecimal colours must give the same pen as the names in
    // the row above.
    QTest::newRow("pattern") << "#ff0000" << "128" << "#0000ff" << "40" << "5" << QPen(red) << hatched;
    QTest::newRow("none") << "none" << "128" << "none" << "40" << "0" << QPen(Qt::NoPen) << QBrush(Qt::NoBrush);
    QTest::newRow("blank") << "  " << "128" << "" << "40" << "0" << QPen(Qt::NoPen) << QBrush(Qt::NoBrush);
    QTest::newRow("style after none") << "none" << "" << "none" << "" << "1" << QPen(Qt::NoPen) << styledNone;
    // A number that names no pattern keeps the brush of the colour.
    QTest::newRow("no such style") << "red" << "128" << "blue" << "40" << "99" << QPen(red) << blueBrush;
    // 15 is Qt::LinearGradientPattern, a true brush style but not a pattern for a plain colour, so
    // the brush stays solid just as with 99.
    QTest::newRow("gradient style") << "red" << "128" << "blue" << "40" << "15" << QPen(red) << blueBrush;
}

void TestPlotItems::selectionStyle()
{
    QFETCH(QString, penColor);
    QFETCH(QString, penAlpha);
    QFETCH(QString, brushColor);
    QFETCH(QString, brushAlpha);
    QFETCH(QString, brushStyle);
    QFETCH(QPen, pen);
    QFETCH(QBrush, brush);

    // The settings are kept outside the registry and outlast a row, so each row writes all five
    // before setSelectionStyle() is called.
    tarvoGeneralProps::set(QStringLiteral("element selection pen color"), penColor);
    tarvoGeneralProps::set(QStringLiteral("element selection pen alpha"), penAlpha);
    tarvoGeneralProps::set(QStringLiteral("element selection brush color"), brushColor);
    tarvoGeneralProps::set(QStringLiteral("element selection brush alpha"), brushAlpha);
    tarvoGeneralProps::set(QStringLiteral("element selection brush style"), brushStyle);
    QwtFastPlot plot;
    PlotItems items(&plot);
    items.setSelectionStyle();
    QCOMPARE(items.selectionPen, pen);
    QCOMPARE(items.selectionBrush.style(), brush.style());
    // With Qt::NoBrush nothing is filled and the brush's colour doesn't matter, so it is compared
    // for the other styles alone.
    if (brush.style() != Qt::NoBrush)
        QCOMPARE(items.selectionBrush.color(), brush.color());
}

void TestPlotItems::extraCurves()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    QVERIFY(!items.clearExtraItems());
    QCOMPARE(items.extraCount(), 0);
    // Set before the outlines are added; the item that holds them is expected to carry this pen
    // and brush.
    items.selectionPen = QPen(Qt::green, 3);
    items.selectionBrush = QBrush(Qt::yellow);
    const double x[3] = {0, 1, 2};
    const double y[3] = {5, 6, 7};
    items.addExtraOutline(x, y, 3);
    // Moves the pointers, not the coordinates: the second outline is made of the last two points,
    // (1, 6) and (2, 7).
    items.addExtraOutline(x + 1, y + 1, 2);
    // One item holds both outlines, in their order.
    QCOMPARE(items.extraCount(), 2);
    SelectionOutlines *outlines = items.extraOutlines;
    QVERIFY(outlines);
    QCOMPARE(plot.itemList(), QwtPlotItemList{outlines});
    QCOMPARE(outlines->pen(), QPen(Qt::green, 3));
    QCOMPARE(outlines->brush(), QBrush(Qt::yellow));
    QCOMPARE(outlines->z(), 0.0);
    QCOMPARE(outlines->outline(0), QPolygonF(QVector<QPointF>{QPointF(0, 5), QPointF(1, 6), QPointF(2, 7)}));
    QCOMPARE(outlines->outline(1), QPolygonF(QVector<QPointF>{QPointF(1, 6), QPointF(2, 7)}));
    // An index past the last outline gives an empty polygon.
    QVERIFY(outlines->outline(2).isEmpty());
    // The box spans both outlines: x from 0 to 2 and y from 5 to 7, which is a width and a height
    // of 2.
    QCOMPARE(outlines->boundingRect(), QRectF(0, 5, 2, 2));
    QVERIFY(outlines->isVisible());
    QVERIFY(!outlines->testItemInterest(QwtPlotItem::ScaleInterest));
    QVERIFY(!outlines->testItemAttribute(QwtPlotItem::AutoScale));

    items.hideExtraItems();
    QVERIFY(!outlines->isVisible());
    // True because there was something to clear; the same call on the empty registry at the start
    // gave false. The item itself is deleted and its pointer set to null.
    QVERIFY(items.clearExtraItems());
    QCOMPARE(items.extraCount(), 0);
    QVERIFY(!items.extraOutlines);
    QVERIFY(plot.itemList().isEmpty());
}

// One item draws the outlines as one curve each with the same pen and
// brush drew them: the same pixels, also where an outline crosses the
// canvas's edge (the fill reaches towards the baseline there) or lies off
// it, and for thick pens, no pen and no brush.
void TestPlotItems::outlinesDrawAsCurvesDid_data()
{
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<QBrush>("brush");
    // The view is lower..lower + 100 on both axes: the curves' fill is
    // closed towards 0, at the canvas's edge, across its middle or far
    // outside it.
    QTest::addColumn<double>("lower");
    const QColor fill(167, 95, 236, 200);
    // The views are 0..100, -50..50 and 400..500. With five looks each this makes 15 rows, and the
    // view is part of the row name to keep the names distinct.
    for (double lower : {0.0, -50.0, 400.0}) {
        const char *view = lower == 0.0 ? "baseline at the edge"
                           : lower < 0.0 ? "baseline in the middle"
                                         : "baseline far outside";
        QTest::addRow("default look, %s", view)
            << QPen(QColor(0, 0, 0, 127)) << QBrush(fill, Qt::Dense1Pattern) << lower;
        QTest::addRow("solid brush, %s", view)
            << QPen(QColor(255, 0, 0, 127)) << QBrush(fill, Qt::SolidPattern) << lower;
        QTest::addRow("thick pen, no brush, %s", view)
            << QPen(Qt::blue, 4) << QBrush(Qt::NoBrush) << lower;
        QTest::addRow("no pen, %s", view) << QPen(Qt::NoPen) << QBrush(fill, Qt::SolidPattern) << lower;
        QTest::addRow("pen of 2, dense brush, %s", view)
            << QPen(QColor(0, 128, 0, 90), 2) << QBrush(fill, Qt::Dense3Pattern) << lower;
    }
}

void TestPlotItems::outlinesDrawAsCurvesDid()
{
    QFETCH(QPen, pen);
    QFETCH(QBrush, brush);
    QFETCH(double, lower);
    // Squares both ways round and two slanted edge outlines, inside, across
    // the edges and wholly outside the view of 0..100 x 0..100 (moved with
    // the view).
    std::vector<Outline> shapes;
    // Twenty squares, their turning sense chosen by the whole part of x0 + y0: 10 + 12 = 22 is
    // even and gives counter-clockwise, 47.3 + 60.6 = 107.9 is cut to 107 and gives clockwise.
    for (double x0 : {10.0, 47.3, 95.0, -3.0, 130.0})
        for (double y0 : {12.0, 60.6, -4.0, 97.5})
            shapes.push_back(square(x0, y0, 6.5, int(x0 + y0) % 2 == 0));
    Outline slanted{{20, 80, 83, 23, 20}, {30, 70, 66, 26, 30}};
    Outline across{{-10, 50, 52, -8, -10}, {90, 110, 106, 86, 90}};
    shapes.push_back(slanted);
    shapes.push_back(across);
    // Many small overlapping ones as a large selection has them: squares
    // and slanted quadrilaterals from a fixed seed, down to below a pixel
    // (their points fall together when rounded), near and across the edges.
    QRandomGenerator random(62);
    // Maps a random number from 0 up to but not including 1 onto the range from low to high.
    auto within = [&random](double low, double high) { return low + random.generateDouble() * (high - low); };
    for (int i = 0; i < 400; ++i) {
        const double x0 = within(-8.0, 108.0);
        const double y0 = within(-8.0, 108.0);
        // The plot is 300 pixels wide for 100 units, so a side of 0.2 is at most 0.6 of a pixel.
        // Every fifth shape is drawn from this small range.
        const double side = i % 5 == 0 ? within(0.0, 0.6) : within(0.6, 9.0);
        if (i % 3 == 0) {
            shapes.push_back(square(x0, y0, side, i % 2 == 0));
        } else {
            // Each random number is drawn in a statement of its own, which fixes the order of the
            // draws and so gives the same shapes on each run. As dx and dy can have either sign,
            // the quadrilaterals turn both ways.
            const double dx = within(-12.0, 12.0);
            const double dy = within(-12.0, 12.0);
            Outline o{{x0, x0 + dx, x0 + dx + side, x0 + side, x0},
                      {y0, y0 + dy, y0 + dy + side * 0.5, y0 + side * 0.5, y0}};
            shapes.push_back(o);
        }
    }
    // Moves the shapes along with the view, so they keep their place on the canvas while the
    // baseline at 0 moves relative to them.
    for (Outline &o : shapes) {
        for (int k = 0; k < 5; ++k) {
            o.x[k] += lower;
            o.y[k] += lower;
        }
    }

    // Draws the shapes on a new plot of fixed size and scales, so the two images differ in nothing
    // but the kind of item: one outline item for all, or one curve for each.
    auto render = [&](bool oneItem) {
        QwtFastPlot plot;
        plot.resize(300, 240);
        plot.setAxisScale(QwtPlot::xBottom, lower, lower + 100);
        plot.setAxisScale(QwtPlot::yLeft, lower, lower + 100);
        plot.setCanvasBackground(Qt::white);
        PlotItems items(&plot);
        items.selectionPen = pen;
        items.selectionBrush = brush;
        for (const Outline &o : shapes) {
            if (oneItem) {
                items.addExtraOutline(o.x, o.y, 5);
            } else {
                // What each outline once was.
                auto *curve = new QwtFastCurve;
                curve->setItemAttribute(QwtPlotItem::Legend, false);
                curve->setItemAttribute(QwtPlotItem::AutoScale, false);
                // No fitter, so that the points are joined by straight lines.
                curve->setCurveFitter(nullptr);
                curve->setPen(pen);
                curve->setBrush(brush);
                curve->setSamples(o.x, o.y, 5);
                curve->attach(&plot);
            }
        }
        // Comes before the canvas's size is read and its content drawn, so that both go by the
        // axis scales set above.
        plot.replot();
        QImage image(plot.canvas()->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled before anything is drawn on it.
        image.fill(Qt::white);
        plot.canvas()->render(&image);
        // The curves were attached by hand and are in no record, so they are detached and deleted
        // here. The outline item is left to the registry, which goes before the plot.
        if (!oneItem)
            plot.detachItems(QwtPlotItem::Rtti_PlotCurve, true);
        return image;
    };
    const QImage curves = render(false);
    const QImage one = render(true);
    QCOMPARE(one.size(), curves.size());
    int differing = 0;
    // Counts the pixels that differ instead of comparing whole images, so a failure reports how
    // far apart they are.
    for (int yy = 0; yy < one.height(); ++yy)
        for (int xx = 0; xx < one.width(); ++xx)
            differing += one.pixel(xx, yy) != curves.pixel(xx, yy);
    QCOMPARE(differing, 0);
    // Something was drawn.
    QVERIFY(one != QImage(one.size(), one.format()));
}

void TestPlotItems::extraCurveContains_data()
{
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("side");
    QTest::addColumn<bool>("counterClockwise");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");

    for (bool ccw : {true, false}) {
        const char *sense = ccw ? "counter-clockwise" : "clockwise";
        QTest::addRow("%s: centre", sense) << 10.0 << 4.0 << ccw << QPointF(12, 12) << true;
        QTest::addRow("%s: outside", sense) << 10.0 << 4.0 << ccw << QPointF(15, 12) << false;
        // The border doesn't belong to the inside: x = 14 is the right edge of a square from 10 to
        // 14, and the corner in the next row is outside as well.
        QTest::addRow("%s: on an edge", sense) << 10.0 << 4.0 << ccw << QPointF(14, 12) << false;
        QTest::addRow("%s: a corner", sense) << 10.0 << 4.0 << ccw << QPointF(10, 10) << false;
        // Products far below one unit (a close zoom on small coordinates).
        QTest::addRow("%s: tiny, inside", sense) << 1e-4 << 1e-4 << ccw << QPointF(1.5e-4, 1.5e-4) << true;
        // An edge of 1e-4 times a distance of 0.5e-4 gives 5e-9. Rounding to whole numbers, or a
        // fixed tolerance above that, would lose the sign that tells inside from outside.
        QTest::addRow("%s: tiny, outside", sense) << 1e-4 << 1e-4 << ccw << QPointF(2.5e-4, 1.5e-4) << false;
        // Products far beyond 32 bits.
        QTest::addRow("%s: huge, inside", sense) << 1e9 << 1e9 << ccw << QPointF(1.5e9, 1.5e9) << true;
        // Here the product is about 1e9 * 0.5e9 = 5e17, while a signed 32-bit number ends near
        // 2.1e9.
        QTest::addRow("%s: huge, outside", sense) << 1e9 << 1e9 << ccw << QPointF(2.5e9, 1.5e9) << false;
    }
}

void TestPlotItems::extraCurveContains()
{
    QFETCH(double, x0);
    QFETCH(double, side);
    QFETCH(bool, counterClockwise);
    QFETCH(QPointF, point);
    QFETCH(bool, inside);

    QwtFastPlot plot;
    PlotItems items(&plot);
    // x0 serves for both coordinates, so the squares lie on the diagonal.
    const Outline o = square(x0, x0, side, counterClockwise);
    items.addExtraOutline(o.x, o.y, 5);
    QCOMPARE(items.extraCurveContains(0, point), inside);
}

void TestPlotItems::extraCurveContainsNeedsAnOutline()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    const Outline o = square(0.0, 0.0, 10.0, true);
    const QPointF centre(5.0, 5.0);
    QVERIFY(!items.extraCurveContains(0, centre)); // no outline at all
    items.addExtraOutline(o.x, o.y, 3); // an open line of three points
    // An outline without points still takes an index, which is why the closed square added next is
    // number 2 and not 1.
    items.addExtraOutline(o.x, o.y, 0); // nothing
    items.addExtraOutline(o.x, o.y, 5);
    QVERIFY(!items.extraCurveContains(0, centre));
    QVERIFY(!items.extraCurveContains(1, centre));
    QVERIFY(items.extraCurveContains(2, centre));
    // One past the last index and a negative index both answer false, so callers needn't check the
    // range.
    QVERIFY(!items.extraCurveContains(3, centre));
    QVERIFY(!items.extraCurveContains(-1, centre));
}

void TestPlotItems::rubberBand()
{
    QwtFastPlot plot;
    PlotItems items(&plot);
    const double x[5] = {0, 2, 2, 0, 0};
    const double y[5] = {0, 0, 3, 3, 0};
    // Without a rubber band both calls do nothing, and in particular don't create one.
    // createRectCurve() has to come first.
    items.setRectCurve(x, y); // no rubber band yet: nothing
    items.hideRectCurve();
    QVERIFY(!items.rectCurve);

    items.createRectCurve();
    QwtPlotCurve *band = items.rectCurve;
    QCOMPARE(band->pen().color(), QColor(Qt::red));
    // Above the registry's other items, whose z goes up to 200 in these tests, so the band is
    // drawn over them.
    QCOMPARE(band->z(), 500.0);
    QVERIFY(!band->isVisible());
    QCOMPARE(band->plot(), static_cast<QwtPlot *>(&plot));
    // Sets the points and shows the curve in one step. No count is passed: both arrays must hold
    // the five points of a closed rectangle.
    items.setRectCurve(x, y);
    QVERIFY(band->isVisible());
    QCOMPARE(band->dataSize(), size_t(5));
    QCOMPARE(band->sample(2), QPointF(2, 3));
    items.hideRectCurve();
    QVERIFY(!band->isVisible());

    // A new one replaces the old.
    items.createRectCurve();
    // The old curve was deleted, so just the new one is in the plot. The pointer band is no longer
    // valid from here on.
    QCOMPARE(plot.itemList(), QwtPlotItemList{items.rectCurve});
}

// Supplies main() with an application object, which the plots need as they are widgets. The
// include below brings in the meta-object code for the test class, since that class is declared in
// a source file and not in a header.
QTEST_MAIN(TestPlotItems)
#include "tst_plotitems.moc"
