// The fast plot: axes are never scaled from item bounds, only items with a
// scale interest are tracked and get scale divisions, no legend receiver.

#include "logcapture.h"

#include "plot/qwtfastplot.h"

#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_scaleitem.h>
#include <qwt_scale_div.h>

#include <QtTest>

#include <memory>

namespace {

// Counts the scale divisions it receives.
class CountingItem : public QwtPlotItem
{
public:
    CountingItem() { setItemInterest(QwtPlotItem::ScaleInterest, true); }
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
    void updateScaleDiv(const QwtScaleDiv &, const QwtScaleDiv &) override { ++calls; }
    int calls = 0;
};

// Exposes the receiver count of the legend signal.
class InspectedPlot : public QwtFastPlot
{
public:
    int legendReceivers() const
    {
        return receivers(SIGNAL(legendDataChanged(QVariant, QList<QwtLegendData>)));
    }
};

QwtPlotCurve *farCurve()
{
    auto *c = new QwtPlotCurve;
    c->setSamples(QVector<QPointF>{{100.0, 500.0}, {200.0, 900.0}});
    c->setItemAttribute(QwtPlotItem::AutoScale, true);
    return c;
}

enum Kind { Grid, ScaleItem, Curve, Marker, PlainCurve };

QwtPlotItem *makeItem(Kind kind)
{
    switch (kind) {
    case Grid:
        return new QwtPlotGrid;
    case ScaleItem:
        return new QwtPlotScaleItem;
    case Curve:
        return new QwtPlotCurve;
    case Marker:
        return new QwtPlotMarker;
    case PlainCurve:
        break;
    }
    auto *c = new QwtPlotCurve;
    c->setItemInterest(QwtPlotItem::ScaleInterest, false);
    return c;
}

} // namespace

class TestQwtFastPlot : public QObject
{
    Q_OBJECT

private slots:
    void autoScaledAxesKeepTheirScales_data();
    void autoScaledAxesKeepTheirScales();
    void trackedItemsFollowAttachment_data();
    void trackedItemsFollowAttachment();
    void detachedItemGetsNoScaleDiv();
    void noLegendReceiver();
    void constructionAndDestructionLines();
};

void TestQwtFastPlot::autoScaledAxesKeepTheirScales_data()
{
    QTest::addColumn<bool>("setScale");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    // The explicit scale stays although the axis scales automatically.
    QTest::newRow("explicit scale, then automatic") << true << -5.0 << 5.0;
    // A new plot's axes scale automatically from 0 to 1000.
    QTest::newRow("untouched axes") << false << 0.0 << 1000.0;
}

void TestQwtFastPlot::autoScaledAxesKeepTheirScales()
{
    QFETCH(bool, setScale);
    QFETCH(double, lo);
    QFETCH(double, hi);

    // The same set-up on a stock plot must move the axes (else the fixture
    // shows nothing).
    auto build = [&](QwtPlot &plot) {
        if (setScale) {
            plot.setAxisScale(QwtPlot::xBottom, lo, hi);
            plot.setAxisScale(QwtPlot::yLeft, lo, hi);
        }
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
            plot.setAxisAutoScale(axis, true);
        farCurve()->attach(&plot);
        plot.replot();
    };
    QwtPlot stock;
    build(stock);
    QVERIFY(stock.axisInterval(QwtPlot::xBottom).maxValue() != hi
            || stock.axisInterval(QwtPlot::xBottom).minValue() != lo);

    QwtFastPlot plot;
    build(plot);
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
        QCOMPARE(plot.axisInterval(axis).minValue(), lo);
        QCOMPARE(plot.axisInterval(axis).maxValue(), hi);
    }
    // The flags are what the caller set.
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        QVERIFY(plot.axisAutoScale(axis));

    // An explicit change of scale still reaches the axis.
    plot.setAxisScale(QwtPlot::xBottom, 3.0, 4.0);
    plot.replot();
    QCOMPARE(plot.axisInterval(QwtPlot::xBottom).minValue(), 3.0);
    QCOMPARE(plot.axisInterval(QwtPlot::xBottom).maxValue(), 4.0);
}

void TestQwtFastPlot::trackedItemsFollowAttachment_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("tracked");
    QTest::newRow("grid") << int(Grid) << true;
    QTest::newRow("scale item") << int(ScaleItem) << true;
    // A stock curve asks for scale divisions (its rectangle of interest).
    QTest::newRow("stock curve") << int(Curve) << true;
    QTest::newRow("curve without interest") << int(PlainCurve) << false;
    QTest::newRow("marker") << int(Marker) << false;
}

void TestQwtFastPlot::trackedItemsFollowAttachment()
{
    QFETCH(int, kind);
    QFETCH(bool, tracked);

    QwtFastPlot plot;
    auto *grid = new QwtPlotGrid; // tracked before the item under test
    grid->attach(&plot);
    QwtPlotItem *item = makeItem(Kind(kind));
    item->attach(&plot);
    const QList<QwtPlotItem *> attached = tracked ? QList<QwtPlotItem *>{grid, item}
                                                  : QList<QwtPlotItem *>{grid};
    QCOMPARE(plot.trackedItems, attached);

    item->detach();
    QCOMPARE(plot.trackedItems, QList<QwtPlotItem *>{grid});
    delete item;
    delete grid; // detaches itself
    QVERIFY(plot.trackedItems.isEmpty());
}

void TestQwtFastPlot::detachedItemGetsNoScaleDiv()
{
    QwtFastPlot plot;
    auto item = std::make_unique<CountingItem>();
    item->attach(&plot);
    plot.replot();
    QCOMPARE(item->calls, 1);
    item->detach();
    plot.replot();
    QCOMPARE(item->calls, 1);
    QVERIFY(plot.trackedItems.isEmpty());
}

void TestQwtFastPlot::noLegendReceiver()
{
    InspectedPlot plot;
    QCOMPARE(plot.legendReceivers(), 0);
    // A curve that still wants a legend entry attaches and detaches without one.
    auto *curve = new QwtPlotCurve(QStringLiteral("c"));
    curve->attach(&plot);
    plot.replot();
    curve->detach();
    delete curve;
    QCOMPARE(plot.legendReceivers(), 0);
}

void TestQwtFastPlot::constructionAndDestructionLines()
{
    LogCapture log;
    {
        QwtFastPlot plot;
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("QwtFastPlot: plot optimizations enabled")), 1);
        // Deleting the plot deletes its items without touching the list.
        (new QwtPlotGrid)->attach(&plot);
        farCurve()->attach(&plot);
    }
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("~QwtFastPlot()")), 1);
}

QTEST_MAIN(TestQwtFastPlot)
#include "tst_qwtfastplot.moc"
