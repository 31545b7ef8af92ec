// The drawn index: its grid answers every node and edge that a rectangle
// query must see (compared with a walk over all of them, on networks with
// long edges, a network of no width, missing and non-finite coordinates and
// a missing end node), and it never serves a record the registry removed.

#include "elementfixtures.h"

#include "model/netdata.h"
#include "plot/drawnindex.h"
#include "plot/plotitems.h"

#include <qwt_plot.h>

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void add(NetData &data, std::initializer_list<std::pair<const char *, const char *>> props)
{
    QVERIFY(data.addElement(makeElement(props)) != NetData::EleType(0));
}

void addNode(NetData &data, const QString &name, const QString &x, const QString &y)
{
    const QByteArray n = name.toUtf8(), xs = x.toUtf8(), ys = y.toUtf8();
    if (x.isEmpty())
        add(data, {{"name", n.constData()}, {"type", "n"}, {"y", ys.constData()}});
    else
        add(data, {{"name", n.constData()}, {"type", "n"}, {"x", xs.constData()}, {"y", ys.constData()}});
}

void addEdge(NetData &data, const QString &name, const QString &n1, const QString &n2)
{
    const QByteArray n = name.toUtf8(), a = n1.toUtf8(), b = n2.toUtf8();
    add(data, {{"name", n.constData()}, {"type", "p"}, {"node1", a.constData()}, {"node2", b.constData()}});
}

// The networks of the table: grid, gridWithOddities, line.
enum Network { Grid, GridWithOddities, Line };

// A 30 x 20 grid of nodes 10 apart, joined along rows and columns.
void grid(NetData &data)
{
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 20; ++j)
            addNode(data, QString("N%1_%2").arg(i).arg(j), QString::number(i * 10), QString::number(j * 10));
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 20; ++j) {
            if (i + 1 < 30)
                addEdge(data, QString("H%1_%2").arg(i).arg(j), QString("N%1_%2").arg(i).arg(j),
                        QString("N%1_%2").arg(i + 1).arg(j));
            if (j + 1 < 20)
                addEdge(data, QString("V%1_%2").arg(i).arg(j), QString("N%1_%2").arg(i).arg(j),
                        QString("N%1_%2").arg(i).arg(j + 1));
        }
}

// The grid with edges across the whole network and odd nodes.
void gridWithOddities(NetData &data)
{
    grid(data);
    addEdge(data, "LONG1", "N0_0", "N29_19");
    addEdge(data, "LONG2", "N29_0", "N0_19");
    addEdge(data, "LONG3", "N0_10", "N29_10");
    addNode(data, "NAN", "nan", "5");
    addNode(data, "INF", "inf", "5");
    addNode(data, "NOX", "", "5");
    addEdge(data, "TONAN", "N3_3", "NAN");
    addEdge(data, "TONOX", "N3_3", "NOX");
    addEdge(data, "TOMISSING", "N3_3", "GONE");
}

// Every node on one vertical line.
void line(NetData &data)
{
    for (int j = 0; j < 50; ++j)
        addNode(data, QString("L%1").arg(j), "7", QString::number(j * 3));
    for (int j = 0; j + 1 < 50; ++j)
        addEdge(data, QString("E%1").arg(j), QString("L%1").arg(j), QString("L%1").arg(j + 1));
}

// An item record for every node and edge, as the drawing makes them.
void recordEveryElement(const NetData &data, PlotItems &items)
{
    for (const auto &entry : data.nodes)
        items.record(entry.first);
    for (const auto &entry : data.edges)
        items.record(entry.first);
}

bool inClosed(double v, double a, double b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

bool rising(const std::vector<int> &v)
{
    return std::adjacent_find(v.begin(), v.end(), [](int a, int b) { return a >= b; }) == v.end();
}

} // namespace

class TestDrawnIndex : public QObject
{
    Q_OBJECT

private slots:
    void nearHoldsEverythingInTheRectangle_data();
    void nearHoldsEverythingInTheRectangle();
    void removedRecordsAreNeverServed();
    void anyShownWithin_data();
    void anyShownWithin();
    void recordsMadeThroughTheIndexKeepItCurrent();
};

void TestDrawnIndex::nearHoldsEverythingInTheRectangle_data()
{
    QTest::addColumn<int>("network");
    QTest::addColumn<QRectF>("rect");
    const int g = Grid, odd = GridWithOddities, l = Line;
    QTest::newRow("grid, inside") << g << QRectF(QPointF(42, 37), QPointF(118, 91));
    QTest::newRow("grid, on cell borders") << g << QRectF(QPointF(40, 30), QPointF(120, 90));
    QTest::newRow("grid, one point") << g << QRectF(QPointF(50, 50), QPointF(50, 50));
    QTest::newRow("grid, reversed corners") << g << QRectF(QPointF(118, 91), QPointF(42, 37));
    QTest::newRow("grid, whole and more") << g << QRectF(QPointF(-1000, -1000), QPointF(1000, 1000));
    QTest::newRow("grid, over the far corner") << g << QRectF(QPointF(280, 180), QPointF(400, 400));
    QTest::newRow("grid, outside") << g << QRectF(QPointF(500, 500), QPointF(600, 600));
    QTest::newRow("oddities, inside") << odd << QRectF(QPointF(42, 37), QPointF(118, 91));
    QTest::newRow("oddities, a corner") << odd << QRectF(QPointF(0, 0), QPointF(15, 15));
    QTest::newRow("oddities, outside") << odd << QRectF(QPointF(-50, -50), QPointF(-10, -10));
    QTest::newRow("line, across") << l << QRectF(QPointF(0, 20), QPointF(10, 40));
    QTest::newRow("line, beside") << l << QRectF(QPointF(8, 20), QPointF(10, 40));
    QTest::newRow("line, on it") << l << QRectF(QPointF(7, 20), QPointF(7, 20));
}

void TestDrawnIndex::nearHoldsEverythingInTheRectangle()
{
    QFETCH(int, network);
    QFETCH(QRectF, rect);
    NetData data;
    if (network == Grid)
        grid(data);
    else if (network == GridWithOddities)
        gridWithOddities(data);
    else
        line(data);
    QwtPlot plot;
    PlotItems items(&plot);
    recordEveryElement(data, items);
    DrawnIndex index;
    index.current(data, items);
    QCOMPARE(index.nodes().size(), data.nodes.size());
    QCOMPARE(index.edges().size(), data.edges.size());

    std::vector<int> near;
    index.nodesNear(rect, near);
    QVERIFY(rising(near));
    for (std::size_t i = 0; i < index.nodes().size(); ++i) {
        const DrawnNode &n = index.nodes()[i];
        const bool must = !(n.flags & DrawnIndex::HasXY) || !std::isfinite(n.x) || !std::isfinite(n.y)
                          || (inClosed(n.x, rect.left(), rect.right())
                              && inClosed(n.y, rect.top(), rect.bottom()));
        if (must)
            QVERIFY2(std::binary_search(near.begin(), near.end(), int(i)), qPrintable(*n.name));
    }

    index.edgesNear(rect, near);
    QVERIFY(rising(near));
    for (std::size_t i = 0; i < index.edges().size(); ++i) {
        const DrawnEdge &e = index.edges()[i];
        const bool finite = (e.flags & DrawnIndex::HasXY) && std::isfinite(e.x1) && std::isfinite(e.y1)
                            && std::isfinite(e.x2) && std::isfinite(e.y2);
        const double l = std::min(rect.left(), rect.right()), r = std::max(rect.left(), rect.right());
        const double b = std::min(rect.top(), rect.bottom()), t = std::max(rect.top(), rect.bottom());
        const bool meets = std::max(e.x1, e.x2) >= l && std::min(e.x1, e.x2) <= r
                           && std::max(e.y1, e.y2) >= b && std::min(e.y1, e.y2) <= t;
        if (!finite || meets)
            QVERIFY2(std::binary_search(near.begin(), near.end(), int(i)), qPrintable(*e.name));
    }
    // The edge to a node that is not there has no end and no coordinates.
    const auto missing = std::find_if(index.edges().begin(), index.edges().end(),
                                      [](const DrawnEdge &e) { return *e.name == "TOMISSING"; });
    if (missing != index.edges().end()) {
        QCOMPARE(missing->node2, -1);
        QVERIFY(!(missing->flags & DrawnIndex::HasXY));
    }
}

void TestDrawnIndex::removedRecordsAreNeverServed()
{
    NetData data;
    grid(data);
    QwtPlot plot;
    PlotItems items(&plot);
    for (const auto &entry : data.nodes)
        items.symbolMarker(entry.first);
    DrawnIndex index;
    auto recordOf = [&](const QString &name) -> PlotItemRecord * {
        for (const DrawnNode &n : index.current(data, items).nodes())
            if (*n.name == name)
                return n.record;
        return nullptr;
    };
    QVERIFY(recordOf("N3_4") != nullptr);
    QCOMPARE(recordOf("N3_4"), items.find("N3_4"));

    QVERIFY(items.remove("N3_4"));
    QCOMPARE(recordOf("N3_4"), nullptr);

    items.record("N3_4");
    QCOMPARE(recordOf("N3_4"), items.find("N3_4"));

    items.clear();
    for (const DrawnNode &n : index.current(data, items).nodes())
        QCOMPARE(n.record, nullptr);
}

// Whether a rectangle shows some of the drawn network: nodes in it, lines
// across it (short ones kept in the grid's cells, long ones apart), but not
// the box of a line that passes beside it, a line hidden by its layer or a
// node of a sub-network drawn closed.
void TestDrawnIndex::anyShownWithin_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("subnetOpen");
    QTest::addColumn<bool>("shown");

    auto rect = [](double x0, double y0, double x1, double y1) {
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    };
    QTest::newRow("a lone node") << rect(490, 490, 510, 510) << false << true;
    QTest::newRow("a point on a long line") << rect(300, 300, 300, 300) << false << true;
    QTest::newRow("across a long line") << rect(440, 450, 460, 520) << false << true;
    QTest::newRow("across a short line") << rect(4, -105, 6, -95) << false << true;
    QTest::newRow("reversed corners") << rect(6, -95, 4, -105) << false << true;
    QTest::newRow("beside a long line, in its box") << rect(600, 100, 700, 200) << false << false;
    QTest::newRow("between the short lines") << rect(10, -90, 990, -50) << false << false;
    QTest::newRow("only a line of a hidden layer") << rect(190, 790, 210, 810) << false << false;
    QTest::newRow("a closed sub-network's node") << rect(850, 50, 950, 150) << false << false;
    QTest::newRow("an open sub-network's node") << rect(850, 50, 950, 150) << true << true;
    QTest::newRow("beyond the network") << rect(2000, 2000, 3000, 3000) << false << false;
}

void TestDrawnIndex::anyShownWithin()
{
    QFETCH(QRectF, rect);
    QFETCH(bool, subnetOpen);
    QFETCH(bool, shown);

    NetData data;
    // A row of nodes 10 apart joined by short lines, below two long
    // diagonals (the second hidden by its layer), a lone node and a node of
    // a sub-network.
    for (int i = 0; i < 100; ++i)
        addNode(data, QString("B%1").arg(i), QString::number(i * 10), "-100");
    for (int i = 0; i + 1 < 100; ++i)
        addEdge(data, QString("S%1").arg(i), QString("B%1").arg(i), QString("B%1").arg(i + 1));
    addNode(data, "C0", "0", "0");
    addNode(data, "C1", "1000", "1000");
    addNode(data, "C2", "0", "1000");
    addNode(data, "C3", "1000", "0");
    addNode(data, "LONE", "500", "500");
    addNode(data, "M|n", "900", "100");
    addEdge(data, "D", "C0", "C1");
    add(data, {{"name", "H"}, {"type", "p"}, {"node1", "C2"}, {"node2", "C3"}, {"vis.layerHidden", ""}});

    QwtPlot plot;
    PlotItems items(&plot);
    recordEveryElement(data, items);
    items.find("M|n")->state = subnetOpen ? QStringLiteral("on") : QStringLiteral("off");
    DrawnIndex index;
    QCOMPARE(index.current(data, items).anyShownWithin(rect), shown);
}

// Records made or removed through the index keep it current; a record made
// behind its back leaves it out of date until it is built again, even when
// the index makes records of its own afterwards.
void TestDrawnIndex::recordsMadeThroughTheIndexKeepItCurrent()
{
    NetData data;
    grid(data);
    QwtPlot plot;
    PlotItems items(&plot);
    DrawnIndex index;
    index.current(data, items);
    auto at = [&](const QString &name) -> std::size_t {
        for (std::size_t i = 0; i < index.nodes().size(); ++i)
            if (*index.nodes()[i].name == name)
                return i;
        return std::size_t(-1);
    };

    PlotItemRecord &made = index.nodeRecord(at("N1_1"), items);
    QCOMPARE(&made, items.find("N1_1"));
    QVERIFY(index.isCurrent(data, items));
    PlotItemRecord *edgeRecord = &index.edgeRecord(0, items);
    QCOMPARE(edgeRecord, items.find(*index.edges()[0].name));
    QVERIFY(index.isCurrent(data, items));
    index.removeNodeRecord(at("N1_1"), items);
    QVERIFY(!items.find("N1_1"));
    QCOMPARE(index.nodes()[at("N1_1")].record, nullptr);
    QVERIFY(index.isCurrent(data, items));

    // A change by name of node i alone, reported as such.
    quint64 before = items.generation();
    items.symbolMarker(QStringLiteral("N2_2"));
    index.recordsChanged(true, at("N2_2"), items, before);
    QVERIFY(index.isCurrent(data, items));
    QCOMPARE(index.nodes()[at("N2_2")].record, items.find("N2_2"));
    // A box's record, reported as one of no node or edge.
    before = items.generation();
    items.record(QStringLiteral("BOX"));
    index.foreignRecordsChanged(items, before);
    QVERIFY(index.isCurrent(data, items));

    // A record of a node made behind the index's back.
    items.record(QStringLiteral("N3_3"));
    QVERIFY(!index.isCurrent(data, items));
    index.nodeRecord(at("N1_2"), items);
    before = items.generation();
    items.record(QStringLiteral("N1_3"));
    index.recordsChanged(true, at("N1_3"), items, before);
    index.foreignRecordsChanged(items, before);
    QVERIFY(!index.isCurrent(data, items));
    index.current(data, items);
    QCOMPARE(index.nodes()[at("N3_3")].record, items.find("N3_3"));
    QCOMPARE(index.nodes()[at("N1_2")].record, items.find("N1_2"));
}

QTEST_MAIN(TestDrawnIndex)
#include "tst_drawnindex.moc"
