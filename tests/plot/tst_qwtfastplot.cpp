// The fast plot: axes are never scaled from item bounds, only items with a
// scale interest are tracked and get scale divisions, no legend receiver.

#include "logcapture.h"

#include "plot/netmarker.h"
#include "plot/netsvgmarker.h"
#include "plot/qwtfastplot.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_scaleitem.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <QtTest>

#include <memory>
#include <numeric>
#include <random>

namespace {

// Counts the scale divisions it receives.
class CountingItem : public QwtPlotItem
{
public:
    // The interest is set in the constructor, so the item already has it when a plot attaches it
    // and decides whether to track it.
    CountingItem() { setItemInterest(QwtPlotItem::ScaleInterest, true); }
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
    // Only the number of deliveries counts; the divisions themselves are ignored.
    void updateScaleDiv(const QwtScaleDiv &, const QwtScaleDiv &) override { ++calls; }
    int calls = 0;
};

// Exposes the receiver count of the legend signal.
class InspectedPlot : public QwtFastPlot
{
public:
    // QObject::receivers() is protected, hence the subclass. The signal is looked up by its text
    // at run time, so the string must follow the signal's signature.
    int legendReceivers() const
    {
        return receivers(SIGNAL(legendDataChanged(QVariant, QList<QwtLegendData>)));
    }
};

// The samples lie in x 100 to 200 and y 500 to 900, which fits neither a scale of -5 to 5 nor one
// of 0 to 1000, so a plot that scales from item bounds must move its axes. The caller owns the
// curve until it is attached.
QwtPlotCurve *farCurve()
{
    auto *c = new QwtPlotCurve;
    c->setSamples(QVector<QPointF>{{100.0, 500.0}, {200.0, 900.0}});
    c->setItemAttribute(QwtPlotItem::AutoScale, true);
    return c;
}

// Unscoped, so that the values convert to int for the test data columns; the test casts them back
// to Kind.
enum Kind { Grid, ScaleItem, Curve, Marker, PlainCurve };

// Returns a new, unattached item that the caller must attach or delete. PlainCurve leaves the
// switch and gets a curve whose scale interest is switched off before anything can attach it.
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

// The same scene on a stock plot and on a fast plot: every change is made
// to both, and both must paint the same picture.
class TwinScene
{
public:
    TwinScene()
    {
        // Both plots get identical geometry and scales, so a differing pixel can come only from
        // how the items are drawn. The casts give the list one element type.
        for (QwtPlot *plot : {static_cast<QwtPlot *>(&stock), static_cast<QwtPlot *>(&fast)}) {
            for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
                plot->enableAxis(axis, false);
            plot->plotLayout()->setCanvasMargin(0);
            plot->setCanvasBackground(Qt::white);
            // An explicit scale also ends automatic scaling for that axis. Without it the stock
            // plot would fit its axes to the items while the fast plot would not, and the two
            // pictures could not be compared.
            plot->setAxisScale(QwtPlot::xBottom, 0.0, 100.0);
            plot->setAxisScale(QwtPlot::yLeft, 0.0, 60.0);
            plot->resize(240, 150);
            // The plots are not shown here, so the layout is computed directly to give the canvas
            // its size before the replot and before render() reads its contents rectangle.
            plot->updateLayout();
            plot->replot();
        }
    }

    // A curve (hooked on the fast plot unless plain) with those samples.
    std::pair<QwtPlotCurve *, QwtPlotCurve *> curve(const QVector<QPointF> &points, const QPen &pen, double z,
                                                    bool plain = false)
    {
        // The first half of a pair belongs to the stock plot, the second to the fast one. Both
        // have the base type, so the same setters run on both whether or not the second is hooked.
        std::pair<QwtPlotCurve *, QwtPlotCurve *> pair(new QwtPlotCurve,
                                                       plain ? new QwtPlotCurve : new QwtFastCurve);
        for (QwtPlotCurve *c : {pair.first, pair.second}) {
            c->setItemAttribute(QwtPlotItem::Legend, false);
            c->setSamples(points);
            c->setPen(pen);
            c->setZ(z);
        }
        // Attaching hands the item to its plot, which deletes it on destruction unless it is
        // detached before. Items of equal z are drawn in the order they were attached, so both
        // plots must receive their pairs in the same order.
        pair.first->attach(&stock);
        pair.second->attach(&fast);
        return pair;
    }

    // A marker with a symbol of that look (hooked on the fast plot unless plain).
    std::pair<QwtPlotMarker *, QwtPlotMarker *> marker(const QPointF &at, QwtSymbol::Style style, const QColor &fill,
                                                       int size, double z, bool plain = false)
    {
        std::pair<QwtPlotMarker *, QwtPlotMarker *> pair(new QwtPlotMarker,
                                                         plain ? new QwtPlotMarker : new QwtFastMarker);
        for (QwtPlotMarker *m : {pair.first, pair.second}) {
            m->setValue(at);
            m->setZ(z);
            // Each marker gets a symbol of its own because setSymbol() takes ownership; one shared
            // symbol would be deleted twice. With NoSymbol the marker is left without one, as the
            // cross of lines needs.
            if (style != QwtSymbol::NoSymbol)
                m->setSymbol(new QwtSymbol(style, QBrush(fill), QPen(Qt::black), QSize(size, size)));
        }
        pair.first->attach(&stock);
        pair.second->attach(&fast);
        return pair;
    }

    template <typename Item, typename Change>
    static void change(const std::pair<Item *, Item *> &pair, Change f)
    {
        // The change runs once for each half. A function that hands over an object, such as a new
        // symbol, must therefore create it inside its body and not capture one made outside.
        f(pair.first);
        f(pair.second);
    }

    static QImage render(QwtPlot &plot)
    {
        // The items are painted straight into a white image, without the canvas widget's paint
        // event or its background. White thus means "nothing drawn", which same() relies on when
        // it counts ink.
        QImage image(plot.canvas()->contentsRect().size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        plot.drawCanvas(&painter);
        return image;
    }

    // Both pictures agree and show something.
    bool same(QString *why = nullptr)
    {
        const QImage a = render(stock), b = render(fast);
        // Sizes are compared first because the loop below reads both images with the bounds of the
        // first.
        if (a.size() != b.size()) {
            if (why)
                *why = QStringLiteral("sizes differ");
            return false;
        }
        int differing = 0, inked = 0;
        QPoint first;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                // The counter is raised only where the pixels differ, and the position is stored
                // only while it was still 0. With differences at (5, 2) and (7, 2) the count ends
                // at 2 and the first position stays (5, 2).
                if (a.pixel(x, y) != b.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
                if (a.pixel(x, y) != qRgb(255, 255, 255))
                    ++inked;
            }
        }
        if (why)
            *why = QStringLiteral("%1 pixels differ, first at %2,%3; %4 inked")
                       .arg(differing).arg(first.x()).arg(first.y()).arg(inked);
        // Two empty pictures would agree as well, so at least one pixel of the stock picture must
        // not be white.
        return differing == 0 && inked > 0;
    }

    // Public, so that tests can attach items that have no helper, or attach one to a single plot.
    QwtPlot stock;
    QwtFastPlot fast;
};

// A macro and not a function, because QVERIFY2 returns from the function it stands in: this way a
// failure ends the test itself and reports the line of the call. The loop makes it a single
// statement.
#define QVERIFY_SAME_PICTURE(scene)                                                                      \
    do {                                                                                                \
        QString why;                                                                                    \
        QVERIFY2((scene).same(&why), qPrintable(why));                                                  \
    } while (false)

} // namespace

// QtTest runs the private slots as tests, and a slot named with _data supplies the rows for its
// namesake. The first group checks scales, tracking, legend and log lines on a fast plot; the
// drawing group mostly compares the two plots of a TwinScene; the last test asks when the canvas's
// picture may still be used.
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

    // Drawing
    void linesAsTheStockPlot_data();
    void linesAsTheStockPlot();
    void symbolsAsTheStockPlot();
    void drawingOrderOfEqualZ();
    void otherItemsAsTheStockPlot();
    void changesReachThePicture();
    void manyChangesAtOnce();
    void paintedCanvasAsTheStockPlot();
    void pictureTrustedAsShown_data();
    void pictureTrustedAsShown();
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
        // The order matters: setAxisScale() switches automatic scaling off, and the loop below
        // switches it on again. The axis then holds an explicit scale and is still marked
        // automatic.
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
    // The stock plot rescales to cover x from 100 to 200, so its interval can be neither -5 to 5
    // nor 0 to 1000. One differing end is enough.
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
    // Setting the scale took the x axis out of automatic scaling; the replot must leave 3 to 4 in
    // place.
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
    // With a second tracked item in the list, the test sees that detaching removes the right entry
    // and leaves the other alone.
    auto *grid = new QwtPlotGrid; // tracked before the item under test
    grid->attach(&plot);
    QwtPlotItem *item = makeItem(Kind(kind));
    item->attach(&plot);
    // The lists are compared with their order, so a tracked item must come after the grid that was
    // attached before it.
    const QList<QwtPlotItem *> attached = tracked ? QList<QwtPlotItem *>{grid, item}
                                                  : QList<QwtPlotItem *>{grid};
    QCOMPARE(plot.trackedItems, attached);

    // Detaching gives the item back to the test, which must then delete it.
    item->detach();
    QCOMPARE(plot.trackedItems, QList<QwtPlotItem *>{grid});
    delete item;
    delete grid; // detaches itself
    // The grid was deleted while still attached. Its entry must go with it, or the list would keep
    // a pointer to a destroyed item.
    QVERIFY(plot.trackedItems.isEmpty());
}

void TestQwtFastPlot::detachedItemGetsNoScaleDiv()
{
    QwtFastPlot plot;
    // Declared after the plot and so destroyed before it; a check that fails early still leaves
    // the item to detach from a living plot.
    auto item = std::make_unique<CountingItem>();
    item->attach(&plot);
    plot.replot();
    // Exactly one delivery is expected from attaching and one replot. The count must then stay at
    // 1, although the plot is replotted after the detach.
    QCOMPARE(item->calls, 1);
    item->detach();
    plot.replot();
    QCOMPARE(item->calls, 1);
    QVERIFY(plot.trackedItems.isEmpty());
}

void TestQwtFastPlot::noLegendReceiver()
{
    InspectedPlot plot;
    // A stock plot connects this signal to a slot of its own during construction, so a count of 0
    // shows that the connection is gone.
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
    // The capture outlives the inner block, and the plot does not: its destructor has run by the
    // time the second line is counted.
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

void TestQwtFastPlot::linesAsTheStockPlot_data()
{
    QTest::addColumn<double>("spread"); // how far lines reach beyond the view
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("antialiased");
    QTest::newRow("inside, hairlines") << 0.0 << 0.0 << false;
    QTest::newRow("across the border") << 40.0 << 1.0 << false;
    QTest::newRow("far outside, wide") << 400.0 << 3.5 << false;
    QTest::newRow("across the border, antialiased") << 40.0 << 2.0 << true;
}

void TestQwtFastPlot::linesAsTheStockPlot()
{
    QFETCH(double, spread);
    QFETCH(double, width);
    QFETCH(bool, antialiased);

    TwinScene scene;
    // The fixed seed gives the same scene on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    // Spreads a value evenly over the view and a border on both sides. With spread 40 and span 100
    // it is -40 plus up to 180, so from -40 to just under 140.
    auto coordinate = [&](double span) { return -spread + random.generateDouble() * (span + 2 * spread); };
    for (int i = 0; i < 300; ++i) {
        QVector<QPointF> points{{coordinate(100), coordinate(60)}, {coordinate(100), coordinate(60)}};
        if (i % 50 == 0)
            points[1] = points[0] + QPointF(0.1, 0.1); // one pixel: a repeated point
        if (i % 37 == 0)
            points[1] = QPointF(points[0].x() + 12.5, points[0].y()); // on half pixels
        QPen pen(QColor::fromHsv((i * 37) % 360, 255, 200), width);
        auto pair = scene.curve(points, pen, 20.0 + i % 3, i % 7 == 0);
        // The hint is set after attaching, so the fast plot has to notice it on an item it already
        // holds.
        TwinScene::change(pair, [&](QwtPlotCurve *c) { c->setRenderHint(QwtPlotItem::RenderAntialiased, antialiased); });
    }
    QVERIFY_SAME_PICTURE(scene);
}

void TestQwtFastPlot::symbolsAsTheStockPlot()
{
    TwinScene scene;
    QRandomGenerator random(11);
    const QwtSymbol::Style styles[] = {QwtSymbol::Ellipse, QwtSymbol::Rect, QwtSymbol::Diamond,
                                       QwtSymbol::Triangle, QwtSymbol::Star1, QwtSymbol::Hexagon};
    for (int i = 0; i < 300; ++i) {
        // Positions on and between pixels, some beyond the border.
        const QPointF at(-5.0 + random.bounded(220) * 0.5, -5.0 + random.bounded(140) * 0.5);
        // Coordinates move in steps of 0.5: x runs from -5 to 104.5 and y from -5 to 64.5, around
        // a view of 100 by 60. Sizes from 5 to 8 cover odd and even widths, and the shared z of
        // 100 leaves the order to attachment.
        auto pair = scene.marker(at, styles[i % 6], QColor::fromHsv((i * 53) % 360, 200, 250), 5 + i % 4, 100.0,
                                 i % 9 == 0);
        if (i % 5 == 0)
            TwinScene::change(pair, [](QwtPlotMarker *m) { m->setRenderHint(QwtPlotItem::RenderAntialiased, true); });
    }
    QVERIFY_SAME_PICTURE(scene);
}

void TestQwtFastPlot::drawingOrderOfEqualZ()
{
    TwinScene scene;
    // Wide lines over one another, hooked and plain in turn, some of equal z.
    for (int i = 0; i < 12; ++i) {
        QPen pen(QColor::fromHsv(i * 30, 255, 255), 8.0);
        // Curves and markers meet at z 20, where attachment decides: plain marker 0, hooked curve
        // 1, plain curve 2, plain curve 4, hooked marker 4 and so on. The wide pens overlap, so a
        // swapped pair shows up in the colours.
        scene.curve({{10.0 + i * 5, 5.0}, {60.0 - i * 3, 55.0}}, pen, i % 3 == 0 ? 10.0 : 20.0, i % 2 == 0);
        scene.marker(QPointF(30.0 + i * 2, 30.0), QwtSymbol::Rect, QColor::fromHsv(i * 30, 100, 255), 14,
                     i % 4 == 0 ? 20.0 : 15.0, i % 3 == 0);
    }
    QVERIFY_SAME_PICTURE(scene);
}

void TestQwtFastPlot::otherItemsAsTheStockPlot()
{
    TwinScene scene;
    // A filled outline, a polyline with symbols, a labelled marker, a line
    // marker and a turned arrow: drawn by the items themselves.
    auto box = scene.curve({{20, 10}, {60, 10}, {60, 40}, {20, 40}, {20, 10}}, QPen(Qt::red, 2), 5.0);
    // The fill is translucent, so an outline painted twice would come out darker than on the stock
    // plot.
    TwinScene::change(box, [](QwtPlotCurve *c) { c->setBrush(QColor(0, 0, 255, 80)); });
    auto dotted = scene.curve({{5, 50}, {30, 55}, {70, 45}}, QPen(Qt::darkGreen), 6.0);
    TwinScene::change(dotted, [](QwtPlotCurve *c) {
        c->setSymbol(new QwtSymbol(QwtSymbol::XCross, QBrush(), QPen(Qt::black), QSize(7, 7)));
    });
    auto labelled = scene.marker(QPointF(80, 20), QwtSymbol::Ellipse, Qt::yellow, 9, 50.0);
    TwinScene::change(labelled, [](QwtPlotMarker *m) {
        QwtText text(QStringLiteral("<b>N1</b><br />p 45"), QwtText::RichText);
        m->setLabel(text);
        m->setLabelAlignment(Qt::AlignRight | Qt::AlignBottom);
    });
    auto cross = scene.marker(QPointF(50, 30), QwtSymbol::NoSymbol, Qt::black, 0, 1.0);
    TwinScene::change(cross, [](QwtPlotMarker *m) {
        m->setLineStyle(QwtPlotMarker::Cross);
        m->setLinePen(QPen(Qt::gray, 1, Qt::DashLine));
    });
    auto *stockArrow = new NetMarker;
    auto *fastArrow = new NetMarker;
    for (NetMarker *a : {stockArrow, fastArrow}) {
        a->setSymbol(new QwtSymbol(QwtSymbol::RTriangle, QBrush(Qt::black), QPen(Qt::black), QSize(9, 9)));
        a->setValue(40, 25);
        a->rotationMode = 1;
        a->endPoint1 = QPointF(30, 15);
        a->endPoint2 = QPointF(50, 35);
        a->setZ(60.0);
    }
    stockArrow->attach(&scene.stock);
    fastArrow->attach(&scene.fast);
    auto *stockSvg = new NetSVGMarker;
    auto *fastSvg = new NetSVGMarker;
    for (NetSVGMarker *s : {stockSvg, fastSvg}) {
        // Checked, because a symbol that failed to load on both sides would leave the pictures
        // equal without testing it.
        QVERIFY(s->setSymbol(QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/c.svg")));
        s->position = QPointF(75, 45);
        s->size = 24.0;
        s->rotationMode = 1;
        s->endPoint1 = QPointF(70, 40);
        s->endPoint2 = QPointF(80, 40);
    }
    stockSvg->attach(&scene.stock);
    fastSvg->attach(&scene.fast);
    // An SVG symbol off the canvas is skipped, and still the picture agrees.
    auto *farSvg = new NetSVGMarker;
    farSvg->setSymbol(QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/v.svg"));
    farSvg->position = QPointF(500, 500);
    farSvg->size = 24.0;
    // Attached to the fast plot only: the pictures can agree only if this marker paints nothing
    // into the view.
    farSvg->attach(&scene.fast);
    QVERIFY_SAME_PICTURE(scene);
}

void TestQwtFastPlot::changesReachThePicture()
{
    TwinScene scene;
    std::vector<std::pair<QwtPlotCurve *, QwtPlotCurve *>> lines;
    std::vector<std::pair<QwtPlotMarker *, QwtPlotMarker *>> nodes;
    for (int i = 0; i < 40; ++i) {
        lines.push_back(scene.curve({{2.0 * i, 5.0}, {2.0 * i + 10, 50.0}}, QPen(Qt::blue, 2), 20.0));
        nodes.push_back(scene.marker(QPointF(2.0 * i, 5.0), QwtSymbol::Ellipse, Qt::green, 7, 100.0));
    }
    // Paints the scene once, so that the changes below fall on items that have already been drawn.
    QVERIFY_SAME_PICTURE(scene);

    // A few changes at a time, then many (the whole index is rebuilt).
    for (int round = 0; round < 2; ++round) {
        // A step of 13 changes items 0, 13, 26 and 39; a step of 1 changes all 40.
        const int step = round == 0 ? 13 : 1;
        for (size_t i = 0; i < lines.size(); i += step) {
            TwinScene::change(lines[i], [&](QwtPlotCurve *c) { c->setPen(QPen(Qt::red, 1 + int(i) % 3)); });
            // Relative to the present value, so item 13 moves from y 5 to 25 in the first round
            // and to 45 in the second.
            TwinScene::change(nodes[i], [&](QwtPlotMarker *m) { m->setValue(m->value() + QPointF(0, 20)); });
        }
        QVERIFY_SAME_PICTURE(scene);
        // Runs over 1, 15 and 29 in the first round and over the odd numbers in the second. Since
        // visibility is toggled, those three lines are hidden first and shown again later.
        for (size_t i = 1; i < lines.size(); i += step + 1) {
            TwinScene::change(lines[i], [](QwtPlotCurve *c) { c->setVisible(!c->isVisible()); });
            TwinScene::change(nodes[i], [&](QwtPlotMarker *m) {
                m->setSymbol(new QwtSymbol(QwtSymbol::Rect, QBrush(Qt::magenta), QPen(Qt::black), QSize(5, 5)));
            });
        }
        QVERIFY_SAME_PICTURE(scene);
    }
    // A new z moves an item in the drawing order; deleting and adding items.
    TwinScene::change(lines[3], [](QwtPlotCurve *c) { c->setZ(200.0); });
    // The item leaves its plot as it is destroyed. The vector keeps the old pointers, so entry 5
    // must not be used afterwards.
    delete lines[5].first;
    delete lines[5].second;
    // A detached marker no longer belongs to a plot, which is why the test deletes both halves at
    // the end.
    TwinScene::change(nodes[6], [](QwtPlotMarker *m) { m->detach(); });
    scene.curve({{0, 0}, {100, 60}}, QPen(Qt::black, 3), 20.0);
    QVERIFY_SAME_PICTURE(scene);
    delete nodes[6].first;
    delete nodes[6].second;
}

void TestQwtFastPlot::manyChangesAtOnce()
{
    // More changes between two paints than the index mends one by one.
    TwinScene scene;
    std::vector<std::pair<QwtPlotCurve *, QwtPlotCurve *>> lines;
    QRandomGenerator random(3);
    for (int i = 0; i < 12000; ++i) {
        const QPointF a(random.generateDouble() * 100, random.generateDouble() * 60);
        lines.push_back(scene.curve({a, a + QPointF(3, 2)}, QPen(QColor::fromHsv(i % 360, 255, 200)), 20.0));
    }
    QVERIFY_SAME_PICTURE(scene);

    // Hide most, then show some again.
    for (size_t i = 0; i < lines.size(); ++i) {
        // Leaves each fifth line, 2400 of 12000. The next loop shows each third one; 800 of those
        // 4000 are visible already, so 5600 are then drawn.
        if (i % 5)
            TwinScene::change(lines[i], [](QwtPlotCurve *c) { c->setVisible(false); });
    }
    QVERIFY_SAME_PICTURE(scene);
    for (size_t i = 0; i < lines.size(); i += 3)
        TwinScene::change(lines[i], [](QwtPlotCurve *c) { c->setVisible(true); });
    QVERIFY_SAME_PICTURE(scene);

    // Delete most in no particular order, add a few.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // A seeded shuffle, so that removals hit scattered entries and not a run from one end.
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    // Deletes 10800 of the 12000 pairs. The entries are set to null so that no pointer to a
    // deleted curve stays in the vector.
    for (size_t k = 0; k < order.size() * 9 / 10; ++k) {
        delete lines[order[k]].first;
        delete lines[order[k]].second;
        lines[order[k]] = {nullptr, nullptr};
    }
    for (int i = 0; i < 50; ++i)
        scene.curve({{2.0 * i, 0}, {2.0 * i, 60}}, QPen(Qt::black), 20.0);
    QVERIFY_SAME_PICTURE(scene);
}

void TestQwtFastPlot::paintedCanvasAsTheStockPlot()
{
    TwinScene scene;
    for (int i = 0; i < 30; ++i) {
        scene.curve({{3.0 * i, 0.0}, {100.0 - 3 * i, 60.0}}, QPen(QColor::fromHsv(i * 12, 255, 200), 1.5), 20.0);
        scene.marker(QPointF(3.0 * i, 30.0), QwtSymbol::Diamond, Qt::cyan, 8, 100.0);
    }
    // Unlike render(), this test goes through the canvas widgets: grab() runs their paint event,
    // so the background and frame are compared too.
    scene.stock.replot();
    scene.fast.replot();
    const QImage a = scene.stock.canvas()->grab().toImage();
    const QImage b = scene.fast.canvas()->grab().toImage();
    // Two null images would compare equal, so one is ruled out first.
    QVERIFY(!a.isNull());
    QCOMPARE(a, b);
}

// The canvas's picture stands for the view only when it was painted for the
// screen and the view still looks as it did then: a changed background, an
// item without change reports shown or hidden, and a paint made for a grab
// end that, however they are undone.
enum LookChange {
    NoChange,
    Background,
    BackgroundForAPaint,
    PlainHidden,
    PlainHiddenForAPaint,
    GrabOfThePicture,
    ReplotPaintedByAGrab,
    ReplotPaintedForTheScreen
};

// A change that is undone after a paint still expects false, since the canvas then holds a picture
// of the changed state. A grab keeps the trust only if no replot was waiting to be painted.
void TestQwtFastPlot::pictureTrustedAsShown_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("nothing") << int(NoChange) << true;
    QTest::newRow("background changed") << int(Background) << false;
    QTest::newRow("background changed for a paint, then back") << int(BackgroundForAPaint) << false;
    QTest::newRow("plain item hidden") << int(PlainHidden) << false;
    QTest::newRow("plain item hidden for a paint, then shown") << int(PlainHiddenForAPaint) << false;
    QTest::newRow("grab of the picture") << int(GrabOfThePicture) << true;
    QTest::newRow("replot painted by a grab") << int(ReplotPaintedByAGrab) << false;
    QTest::newRow("replot painted for the screen") << int(ReplotPaintedForTheScreen) << true;
}

void TestQwtFastPlot::pictureTrustedAsShown()
{
    QFETCH(int, change);
    QFETCH(bool, trusted);

    QwtFastPlot plot;
    // Without automatic replots the setters below do not replot by themselves, so each case
    // decides when the canvas is painted.
    plot.setAutoReplot(false);
    plot.plotLayout()->setCanvasMargin(0);
    plot.enableAxis(QwtPlot::xBottom, false);
    plot.enableAxis(QwtPlot::yLeft, false);
    plot.setAxisScale(QwtPlot::xBottom, 0, 100);
    plot.setAxisScale(QwtPlot::yLeft, 0, 100);
    const QBrush background(QColor(255, 250, 205));
    plot.setCanvasBackground(background);
    auto *hooked = new QwtFastCurve;
    hooked->setSamples(QVector<QPointF>{{10, 10}, {90, 90}});
    hooked->attach(&plot);
    // A plain curve among the hooked ones: it does not report its changes, so hiding it has to be
    // noticed in another way.
    auto *plain = new QwtPlotCurve;
    plain->setSamples(QVector<QPointF>{{10, 90}, {50, 50}, {90, 90}});
    plain->attach(&plot);
    plot.resize(200, 150);
    plot.show();
    // The baseline needs a real paint on the screen, which a window gets only once it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    auto *canvas = qobject_cast<QwtPlotCanvas *>(plot.canvas());
    QVERIFY(canvas);
    plot.replot();
    // repaint() paints at once and does not wait for the event loop, so the picture is current
    // when the next line checks it. Without this baseline the rows that expect false would prove
    // nothing.
    canvas->repaint();
    QVERIFY(plot.paintIsCurrent());

    switch (LookChange(change)) {
    case NoChange:
        break;
    case Background:
        plot.setCanvasBackground(QBrush(Qt::white));
        break;
    case BackgroundForAPaint:
        plot.setCanvasBackground(QBrush(Qt::white));
        plot.replot();
        canvas->repaint();
        // The background is back to its first colour, but the last paint was made with white and
        // none follows.
        plot.setCanvasBackground(background);
        break;
    case PlainHidden:
        plain->setVisible(false);
        break;
    case PlainHiddenForAPaint:
        plain->setVisible(false);
        plot.replot();
        canvas->repaint();
        // The curve is visible again, yet the last painted picture lacks it.
        plain->setVisible(true);
        break;
    case GrabOfThePicture:
        // No replot came before, so the grab has nothing new to paint and the picture keeps its
        // standing.
        QVERIFY(!canvas->grab().isNull());
        break;
    case ReplotPaintedByAGrab:
        plot.replot();
        // Here the grab is the first paint after the replot, so the new picture was not made for
        // the screen.
        QVERIFY(!canvas->grab().isNull());
        break;
    case ReplotPaintedForTheScreen:
        plot.replot();
        canvas->repaint();
        break;
    }
    // Both answers must agree: whether the picture counts as current, and whether a partial
    // repaint built on it is accepted.
    QCOMPARE(plot.paintIsCurrent(), trusted);
    // A partial repaint works on a trusted picture only.
    QCOMPARE(plot.repaintRegion(QRect(5, 5, 10, 10)), trusted);
}

// Supplies a main() with the application object that widgets need. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestQwtFastPlot)
#include "tst_qwtfastplot.moc"
