/*
 * Tests NetData, the network model that files elements by their type text into four containers:
 * nodes, edges, assembled sub-networks and boxes. The tests build their own models, many through
 * fill, and read results back both through the lookup functions and directly from the containers,
 * so that a wrong table entry shows up as a different address. Kinds are single bits (node 1, edge
 * 2, sub-assembly 4, box 8, none 0) that combine into masks, and -1e30 marks a value that is
 * missing or invalid. The type tables come from the shared NetMetaData instance, which is why some
 * checks choose their keys at run time.
 */
#include <QtTest>

#include "model/element.h"
#include "elementfixtures.h"
#include "model/keys.h"
#include "logcapture.h"
#include "model/netdata.h"
#include "model/netmetadata.h"

#include <functional>
#include <stdexcept>

namespace {

// Returns the container's keys in iteration order, so comparing with a fixed list checks the order
// and the stored spelling as well as the content.
QStringList namesOf(const elements &container)
{
    QStringList names;
    for (const auto &entry : container)
        names << entry.first;
    return names;
}

// A small network: nodes A (p=-3), B (p=5), C (p=abc); pipes P1 A-B,
// P2 A-C, P3 B-A with its own p=2; a box and a sub-assembly; and a node and
// an edge that share the name X.
void fill(NetData &net)
{
    // The values of p are chosen for the fallback of edges to their end nodes: A and B have the
    // mean 1, or 4 when the magnitudes are taken, and C's text is no number, which makes P2
    // invalid.
    net.addElement(makeElement({{"name", "A"}, {"type", "n"}, {"p", "-3"}}));
    net.addElement(makeElement({{"name", "B"}, {"type", "n"}, {"p", "5"}}));
    net.addElement(makeElement({{"name", "C"}, {"type", "n"}, {"p", "abc"}}));
    net.addElement(makeElement({{"name", "X"}, {"type", "n"}}));
    net.addElement(makeElement({{"name", "P1"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"}}));
    net.addElement(makeElement({{"name", "P2"}, {"type", "p"}, {"node1", "A"}, {"node2", "C"}}));
    net.addElement(makeElement({{"name", "P3"}, {"type", "p"}, {"node1", "B"}, {"node2", "A"}, {"p", "2"}}));
    // This edge has no p of its own, so it takes the mean of A and B just as P1 does. The node X
    // has none either and adds nothing to a scan of the nodes.
    net.addElement(makeElement({{"name", "X"}, {"type", "v"}, {"node1", "A"}, {"node2", "B"}}));
    net.addElement(makeElement({{"name", "T1"}, {"type", "tBox"}}));
    net.addElement(makeElement({{"name", "S1"}, {"type", "sub"}}));
}

// Checks that the model's type table points to its own four members. Swapping or moving must
// exchange the contents and leave these pointers alone; otherwise one model would file into
// another's containers. A failing QCOMPARE returns from this helper only, so the calling test
// records the failure and runs on.
void checkOwnTable(NetData &net)
{
    QCOMPARE(int(net.containerByType.size()), 4);
    QCOMPARE(net.containerByType.at(NetData::Node), &net.nodes);
    QCOMPARE(net.containerByType.at(NetData::Edge), &net.edges);
    QCOMPARE(net.containerByType.at(NetData::AssembledSubnet), &net.assembledSubnets);
    QCOMPARE(net.containerByType.at(NetData::TBox), &net.tBoxes);
    // The order matters as well as the content: containersOf and forEachElement are expected to go
    // through the kinds in this sequence.
    const std::vector<NetData::EleType> keys{NetData::Node, NetData::Edge, NetData::AssembledSubnet,
                                             NetData::TBox};
    QVERIFY(net.typeKeys == keys);
    QCOMPARE(net.nodes.name(), QStringLiteral("nodes"));
    QCOMPARE(net.edges.name(), QStringLiteral("edges"));
    QCOMPARE(net.tBoxes.name(), QStringLiteral("tBoxes"));
    QCOMPARE(net.assembledSubnets.name(), QStringLiteral("assembledSubnets"));
}

} // namespace

// Lets an element be a column of a test table: addColumn and QFETCH need the type known to Qt's
// meta-type system, and the declaration has to stand outside any namespace and before its first
// use.
Q_DECLARE_METATYPE(element)

class tst_netdata : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in this order. A slot ending in _data fills a table, and the slot of
    // the same name then runs once for each row.
    void newModel();
    void addElement_data();
    void addElement();
    void addElementDuplicate_data();
    void addElementDuplicate();
    void eleTypeOf_data();
    void eleTypeOf();
    void swapAndMove();
    void clear();
    void findElement_data();
    void findElement();
    void forEachAndContainers();
    void getOwnValue_data();
    void getOwnValue();
    void getValue_data();
    void getValue();
    void getValueThrows();
    void minMax();
    void nodeRole_data();
    void nodeRole();
    void typesAndLabels();
    void pluralOf_data();
    void pluralOf();
};

void tst_netdata::newModel()
{
    NetData net;
    checkOwnTable(net);
    QVERIFY(net.nodes.empty() && net.edges.empty() && net.tBoxes.empty() && net.assembledSubnets.empty());
    // Compares addresses: a model refers to the one shared metadata object and does not hold a
    // copy.
    QCOMPARE(net.metaData, NetMetaData::instance());
    const auto found = net.findElement(QStringLiteral("anything"), NetData::AllTypes);
    QCOMPARE(found.first, NetData::NoType);
    QVERIFY(found.second == nullptr);
    QVERIFY(net.getElement(QStringLiteral("anything")) == nullptr);
}

// The rows whose element is stored all use the name N1, because the test looks the element up
// under that name.
void tst_netdata::addElement_data()
{
    QTest::addColumn<element>("ele");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("warning"); // expected warning line, "" for none

    QTest::newRow("node") << makeElement({{"name", "N1"}, {"type", "n"}}) << 1 << QString();
    QTest::newRow("supply node") << makeElement({{"name", "N1"}, {"type", "pset"}}) << 1 << QString();
    QTest::newRow("edge") << makeElement({{"name", "N1"}, {"type", "p"}}) << 2 << QString();
    // Types are matched without regard to case, so a capital C is still filed as an edge, while
    // the element keeps its own spelling.
    QTest::newRow("edge type in capitals") << makeElement({{"name", "N1"}, {"type", "C"}}) << 2 << QString();
    QTest::newRow("sub-assembly") << makeElement({{"name", "N1"}, {"type", "sub"}}) << 4 << QString();
    QTest::newRow("box") << makeElement({{"name", "N1"}, {"type", "tBox"}}) << 8 << QString();
    QTest::newRow("subnet box") << makeElement({{"name", "N1"}, {"type", "subBox"}}) << 8 << QString();
    QTest::newRow("unknown type") << makeElement({{"name", "N1"}, {"type", "zz"}}) << 0
                                  << QStringLiteral("NetData::addElement failed for N1 with unknown type zz!");
    // A type that is present but empty counts as unknown and is warned about; the message then has
    // nothing between "type " and the exclamation mark.
    QTest::newRow("empty type") << makeElement({{"name", "N1"}, {"type", ""}}) << 0
                                << QStringLiteral("NetData::addElement failed for N1 with unknown type !");
    // An element that lacks the name or type key altogether is turned away without a warning,
    // unlike one with an unknown type.
    QTest::newRow("no name") << makeElement({{"type", "p"}}) << 0 << QString();
    QTest::newRow("no type") << makeElement({{"name", "N1"}}) << 0 << QString();
    QTest::newRow("nothing") << element() << 0 << QString();
}

// Runs each row through both overloads, first the copying and then the moving one, with a fresh
// model and log each time so that neither pass sees the other's element or messages.
void tst_netdata::addElement()
{
    QFETCH(element, ele);
    QFETCH(int, kind);
    QFETCH(QString, warning);

    for (bool moved : {false, true}) {
        NetData net;
        LogCapture log;
        // Only this copy is given away in the moving pass; the row's element must stay whole for
        // the comparison below.
        element copy = ele;
        const NetData::EleType got = moved ? net.addElement(std::move(copy)) : net.addElement(ele);
        QCOMPARE(int(got), kind);

        // Sums over all four containers, so an element filed twice, or left behind after a
        // refusal, is noticed too.
        int stored = 0;
        for (const elements *c : net.containersOf(NetData::AllTypes))
            stored += int(c->size());
        QCOMPARE(stored, kind ? 1 : 0);
        if (kind) {
            // Goes from the returned kind to its container, which proves that the result names the
            // place where the element really is.
            const elements *home = net.containerByType.at(got);
            const element *e = findPtr(*home, QStringLiteral("N1"));
            QVERIFY(e);
            QVERIFY(*e == ele);
        }
        if (warning.isEmpty()) {
            // value(0) gives a default entry when the list is empty, where at(0) would be out of
            // range, so the message can be built even if the check holds.
            QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.value(0).text));
        } else {
            QCOMPARE(log.lines.size(), 1);
            QCOMPARE(log.lines.at(0).type, QtWarningMsg);
            QCOMPARE(log.lines.at(0).text, warning);
        }
    }
}

void tst_netdata::addElementDuplicate_data()
{
    QTest::addColumn<bool>("moved");
    QTest::newRow("copied") << false;
    QTest::newRow("moved") << true;
}

// Adds a second edge whose name differs only in case. The second has no D, so equality with it
// shows that the old properties are replaced as a whole and not merged.
void tst_netdata::addElementDuplicate()
{
    QFETCH(bool, moved);
    NetData net;
    net.addElement(makeElement({{"name", "N1"}, {"type", "p"}, {"L", "1"}, {"D", "0.5"}}));
    element *first = net.getElement(QStringLiteral("N1"));
    QVERIFY(first);

    LogCapture log;
    element second = makeElement({{"name", "n1"}, {"type", "p"}, {"L", "2"}});
    // Taken before the call, since the moving overload may leave the second element empty.
    const element expected = second;
    const NetData::EleType got = moved ? net.addElement(std::move(second)) : net.addElement(second);
    QCOMPARE(got, NetData::Edge);

    // One element, under the first spelling, with the second's properties,
    // replaced in place.
    QCOMPARE(namesOf(net.edges), QStringList{QStringLiteral("N1")});
    // The address must not change: a pointer obtained before the overwrite still leads to the
    // element, now with its new content.
    QCOMPARE(net.getElement(QStringLiteral("N1")), first);
    QVERIFY(*first == expected);

    // The exception's debug line, then the warning.
    const auto &lines = log.lines;
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).type, QtDebugMsg);
    QVERIFY(lines.at(0).text.contains(QLatin1String("n1")));
    QCOMPARE(lines.at(1).type, QtWarningMsg);
    QCOMPARE(lines.at(1).text, QStringLiteral("Overwriting existing element \"n1\""));

    // Same name in another kind is no duplicate.
    QCOMPARE(net.addElement(makeElement({{"name", "N1"}, {"type", "n"}})), NetData::Node);
    // The edge N1 stays beside the new node N1, as names need to be unique only within one
    // container.
    QCOMPARE(int(net.nodes.size()), 1);
    QCOMPARE(int(net.edges.size()), 1);
}

// The numbers are the kinds' bits. Several type texts share a kind, capitals make no difference,
// and only a whole type text counts: "pipe" is unknown although "p" is an edge.
void tst_netdata::eleTypeOf_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::newRow("n") << "n" << 1;
    QTest::newRow("d") << "d" << 1;
    QTest::newRow("demand") << "demand" << 1;
    QTest::newRow("negqset") << "negqset" << 1;
    QTest::newRow("N capital") << "N" << 1;
    QTest::newRow("p") << "p" << 2;
    QTest::newRow("f") << "f" << 2;
    QTest::newRow("tBox") << "tBox" << 8;
    QTest::newRow("subBox") << "subBox" << 8;
    QTest::newRow("sub") << "sub" << 4;
    QTest::newRow("unknown") << "pipe" << 0;
    QTest::newRow("empty") << "" << 0;
}

void tst_netdata::eleTypeOf()
{
    QFETCH(QString, type);
    QFETCH(int, kind);
    NetData net;
    QCOMPARE(int(net.eleTypeOf(type)), kind);
}

void tst_netdata::swapAndMove()
{
    // Held by pointer so that this model can be destroyed halfway through, while the other is
    // still in use.
    auto a = std::make_unique<NetData>();
    NetData b;
    fill(*a);
    b.addElement(makeElement({{"name", "B1"}, {"type", "n"}}));

    // The contents change places: a now has only B1, and b has the whole small network with its
    // four edges.
    a->swap(b);
    checkOwnTable(*a);
    checkOwnTable(b);
    QCOMPARE(namesOf(a->nodes), QStringList{QStringLiteral("B1")});
    QVERIFY(a->edges.empty());
    QCOMPARE(int(b.edges.size()), 4);
    QCOMPARE(b.findElement(QStringLiteral("X"), NetData::Edge).first, NetData::Edge);

    // Each model files into and finds in its own containers.
    QCOMPARE(a->addElement(makeElement({{"name", "E9"}, {"type", "p"}})), NetData::Edge);
    QCOMPARE(int(a->edges.size()), 1);
    QCOMPARE(int(b.edges.size()), 4);
    // Comparing addresses shows that the search went through a's own containers; a table swapped
    // along with the contents would lead into b.
    QVERIFY(a->findElement(QStringLiteral("E9")).second == &a->edges.at(QStringLiteral("E9")));
    QVERIFY(b.findElement(QStringLiteral("E9")).second == nullptr);

    // Destroying one leaves the other usable.
    a.reset();
    QVERIFY(b.getElement(QStringLiteral("P1")));
    QCOMPARE(b.addElement(makeElement({{"name", "E10"}, {"type", "p"}})), NetData::Edge);

    // Moving: construction and assignment.
    NetData moved(std::move(b));
    checkOwnTable(moved);
    checkOwnTable(b);
    // Four edges from fill and E10, added after the swap.
    QCOMPARE(int(moved.edges.size()), 5);
    // The model promises more than the usual valid but unspecified state after a move: the source
    // is empty and its table still fits, so it can be filled again.
    QVERIFY(b.edges.empty() && b.nodes.empty());
    NetData target;
    target.addElement(makeElement({{"name", "old"}, {"type", "n"}}));
    target = std::move(moved);
    checkOwnTable(target);
    QCOMPARE(int(target.edges.size()), 5);
    QVERIFY(!target.getElement(QStringLiteral("old")));
    // The target's former node must not turn up here: an assignment that merely swapped the two
    // models would leave "old" in the source.
    QVERIFY(moved.nodes.empty() && moved.edges.empty() && moved.tBoxes.empty() && moved.assembledSubnets.empty());
    checkOwnTable(moved);
    QVERIFY(target.findElement(QStringLiteral("T1"), NetData::TBox).second == &target.tBoxes.at(QStringLiteral("T1")));

    // A memberwise copy would take over the table's pointers to the source's containers, so
    // copying is ruled out at compile time.
    static_assert(!std::is_copy_constructible<NetData>::value, "models are never copied");
    static_assert(!std::is_copy_assignable<NetData>::value, "models are never copied");
}

// Clearing empties the containers but keeps the table and the container names, and the model
// accepts elements again right away.
void tst_netdata::clear()
{
    NetData net;
    fill(net);
    net.clear();
    for (const elements *c : net.containersOf(NetData::AllTypes))
        QVERIFY(c->empty());
    checkOwnTable(net);
    QCOMPARE(net.addElement(makeElement({{"name", "A"}, {"type", "n"}})), NetData::Node);
}

void tst_netdata::findElement_data()
{
    QTest::addColumn<QString>("name");
    // The mask is the sum of the kinds to search, 15 being all four. With several kinds selected
    // nodes come before edges, so X with 15 gives the node and only mask 2 reaches the edge of
    // that name.
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("kind");

    QTest::newRow("shared name, all kinds") << "X" << 15 << 1;
    QTest::newRow("shared name, edges") << "X" << 2 << 2;
    QTest::newRow("shared name, other case") << "x" << 15 << 1;
    QTest::newRow("mask 0") << "X" << 0 << 0;
    QTest::newRow("node with edge mask") << "A" << 2 << 0;
    QTest::newRow("edge with node mask") << "P1" << 1 << 0;
    QTest::newRow("edge, nodes and edges") << "P1" << 3 << 2;
    QTest::newRow("box") << "T1" << 8 << 8;
    QTest::newRow("box, all kinds") << "T1" << 15 << 8;
    QTest::newRow("box, subnet mask") << "T1" << 4 << 0;
    QTest::newRow("sub-assembly") << "S1" << 4 << 4;
    // 16 | 4 is 20, of which only the 4 selects a container; 16 by itself selects none, so even
    // the existing node A is not found.
    QTest::newRow("bits outside 15 ignored") << "S1" << (16 | 4) << 4;
    QTest::newRow("only outside bits") << "A" << 16 << 0;
    QTest::newRow("missing") << "nope" << 15 << 0;
}

void tst_netdata::findElement()
{
    QFETCH(QString, name);
    QFETCH(int, mask);
    QFETCH(int, kind);

    NetData net;
    fill(net);
    const auto found = net.findElement(name, mask);
    QCOMPARE(int(found.first), kind);
    if (kind) {
        // The expected address comes from the container itself, independently of the search under
        // test.
        QVERIFY(found.second == findPtr(*net.containerByType.at(found.first), name));
    } else {
        QVERIFY(found.second == nullptr);
    }
    // The const overload must return the very same element, and nothing for a miss.
    const NetData &constNet = net;
    QVERIFY(constNet.findElement(name, mask).second == found.second);
}

void tst_netdata::forEachAndContainers()
{
    NetData net;
    fill(net);

    // getElement: nodes first.
    QCOMPARE(net.getElement(QStringLiteral("X")), &net.nodes.at(QStringLiteral("X")));
    QCOMPARE(net.getElement(QStringLiteral("s1")), &net.assembledSubnets.at(QStringLiteral("S1")));

    QStringList visited;
    net.forEachElement(NetData::AllTypes, [&](element &e) { visited << e.at(keyName); });
    // Containers follow in the table's order, so S1 comes before T1, and within a container the
    // elements come by name. The X after C is the node, the one after P3 the edge.
    QCOMPARE(visited, QString("A B C X P1 P2 P3 X S1 T1").split(' '));

    visited.clear();
    // The order in which the mask is put together has no effect: edges are still visited before
    // boxes. The callback writes to the elements, which the checks below use to show that it gets
    // them in place and that nodes are left out.
    net.forEachElement(NetData::TBox | NetData::Edge, [&](element &e) {
        visited << e.at(keyName);
        e[QStringLiteral("seen")] = QStringLiteral("1");
    });
    QCOMPARE(visited, QString("P1 P2 P3 X T1").split(' '));
    QCOMPARE(net.tBoxes.at(QStringLiteral("T1")).value(QStringLiteral("seen")), QStringLiteral("1"));
    QVERIFY(!findPtr(net.nodes.at(QStringLiteral("A")), QStringLiteral("seen")));

    // The braces make an empty std::function, which throws when it is called for the first node.
    QVERIFY_EXCEPTION_THROWN(net.forEachElement(NetData::Node, {}), std::bad_function_call);
    NetData empty;
    empty.forEachElement(NetData::AllTypes, {}); // nothing selected, nothing called

    const std::vector<elements *> all = net.containersOf(NetData::AllTypes);
    const std::vector<elements *> expectedAll{&net.nodes, &net.edges, &net.assembledSubnets, &net.tBoxes};
    QVERIFY(all == expectedAll);
    const std::vector<elements *> some = net.containersOf(NetData::TBox | NetData::Node);
    const std::vector<elements *> expectedSome{&net.nodes, &net.tBoxes};
    QVERIFY(some == expectedSome);
    QVERIFY(net.containersOf(0).empty());
}

// Numbers below 1e20 in magnitude are returned; from 1e20 on, and for text that is not wholly a
// finite number, the result is the marker -1e30. The marker is kept as it is when an absolute
// value is asked for and never becomes 1e30.
void tst_netdata::getOwnValue_data()
{
    QTest::addColumn<QString>("text"); // null: key absent
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<double>("expected");

    QTest::newRow("number") << "12.5" << false << 12.5;
    QTest::newRow("negative") << "-5" << false << -5.0;
    QTest::newRow("negative, absolute") << "-5" << true << 5.0;
    QTest::newRow("exponent") << "1.5e3" << false << 1500.0;
    QTest::newRow("just below limit") << "9.9e19" << false << 9.9e19;
    QTest::newRow("1e20") << "1e20" << false << -1e30;
    QTest::newRow("-1e20") << "-1e20" << false << -1e30;
    QTest::newRow("-1e20, absolute") << "-1e20" << true << -1e30;
    QTest::newRow("1e25") << "1e25" << false << -1e30;
    QTest::newRow("marker") << "-1e30" << false << -1e30;
    QTest::newRow("text") << "abc" << false << -1e30;
    QTest::newRow("number with text") << "5abc" << false << -1e30;
    QTest::newRow("decimal comma") << "2,5" << false << -1e30;
    QTest::newRow("empty") << "" << false << -1e30;
    QTest::newRow("nan") << "nan" << false << -1e30;
    QTest::newRow("inf") << "inf" << false << -1e30;
    QTest::newRow("absent") << QString() << false << -1e30;
}

void tst_netdata::getOwnValue()
{
    QFETCH(QString, text);
    QFETCH(bool, absolute);
    QFETCH(double, expected);

    element e = makeElement({{"name", "A"}, {"type", "n"}});
    // A null text leaves the key out, while the empty text of the "empty" row is not null and is
    // stored as an empty value. The key is written as "Val" and read as "val" to check that case
    // is ignored.
    if (!text.isNull())
        e[QStringLiteral("Val")] = text;
    QCOMPARE(NetData::getOwnValue(QStringLiteral("val"), e, absolute), expected);
    // For a key the element holds, getValue gives the same without fallback.
    if (!text.isNull()) {
        // This model has no nodes and the element no ends, so any attempt to fall back to end
        // nodes would throw. The row without the key is left out for that reason.
        NetData net;
        QCOMPARE(net.getValue(QStringLiteral("val"), e, absolute), expected);
    }
}

// For P1 the ends have -3 and 5: the mean is (-3 + 5) / 2 = 1, and with magnitudes (3 + 5) / 2 =
// 4, so the absolute value is taken per node and not of the mean. P2 ends at C, whose p is
// invalid, and one bad end makes the whole result the marker.
void tst_netdata::getValue_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<double>("expected");

    QTest::newRow("mean of the end nodes") << "P1" << false << 1.0;
    QTest::newRow("mean of the magnitudes") << "P1" << true << 4.0;
    QTest::newRow("one node without value") << "P2" << false << -1e30;
    QTest::newRow("own value wins") << "P3" << false << 2.0;
}

void tst_netdata::getValue()
{
    QFETCH(QString, edge);
    QFETCH(bool, absolute);
    QFETCH(double, expected);

    NetData net;
    fill(net);
    QCOMPARE(net.getValue(QStringLiteral("p"), net.edges.at(edge), absolute), expected);
}

// Tells the two exceptions apart: element_out_of_range when the element lacks a needed key such as
// its end nodes, elements_out_of_range when a container lacks the named element.
void tst_netdata::getValueThrows()
{
    NetData net;
    fill(net);

    // A node has no end nodes.
    QVERIFY_EXCEPTION_THROWN(net.getValue(QStringLiteral("q"), net.nodes.at(QStringLiteral("A")), false),
                             element_out_of_range);
    // An end node that the model lacks.
    element lost = makeElement({{"name", "L"}, {"type", "p"}, {"node1", "A"}, {"node2", "nowhere"}});
    QVERIFY_EXCEPTION_THROWN(net.getValue(QStringLiteral("p"), lost, false), elements_out_of_range);
    // Both nodes are looked up before any value is read.
    element lost1 = makeElement({{"name", "L"}, {"type", "p"}, {"node1", "nowhere"}, {"node2", "C"}});
    QVERIFY_EXCEPTION_THROWN(net.getValue(QStringLiteral("p"), lost1, false), elements_out_of_range);
    // An invalid own value gives the marker without looking at the nodes.
    lost[QStringLiteral("p")] = QStringLiteral("bad");
    QCOMPARE(net.getValue(QStringLiteral("p"), lost, false), -1e30);
}

void tst_netdata::minMax()
{
    double min = 0, max = 0;
    NetData empty;
    // The outputs are reset before the scan, so the zeros do not survive. With no valid value min
    // stays above max, which lets a caller recognise an empty range.
    empty.minMaxEdges(QStringLiteral("p"), min, max);
    QCOMPARE(min, 1e30);
    QCOMPARE(max, -1e30);
    empty.minMaxNodes(QStringLiteral("p"), min, max);
    QCOMPARE(min, 1e30);
    QCOMPARE(max, -1e30);

    NetData net;
    fill(net);
    // Edges: P1 1 (fallback), P2 none, P3 2, X 1 (fallback).
    net.minMaxEdges(QStringLiteral("p"), min, max);
    // P2's marker is skipped; if it counted, the minimum would be -1e30.
    QCOMPARE(min, 1.0);
    QCOMPARE(max, 2.0);
    // With magnitudes P1 and X give 4 and P3 gives its own 2.
    net.minMaxEdges(QStringLiteral("p"), min, max, true);
    QCOMPARE(min, 2.0);
    QCOMPARE(max, 4.0);
    // Nodes: own values only.
    net.minMaxNodes(QStringLiteral("p"), min, max);
    // A and B give -3 and 5; C's text and X's missing value are passed over.
    QCOMPARE(min, -3.0);
    QCOMPARE(max, 5.0);
    net.minMaxNodes(QStringLiteral("p"), min, max, true);
    QCOMPARE(min, 3.0);
    QCOMPARE(max, 5.0);
    // No valid value anywhere.
    net.minMaxNodes(QStringLiteral("none"), min, max);
    QCOMPARE(min, 1e30);
    QCOMPARE(max, -1e30);

    // minMax: nodes for a node function, edges otherwise.
    const QStringList nodeFunctions = net.metaData->getNodeFunctions();
    QVERIFY(!nodeFunctions.isEmpty());
    QString edgeOnly;
    // Looks for a key that is an edge function only. One that is also a node function would be
    // scanned over the nodes and could not show the other branch.
    for (const QString &k : net.metaData->getEdgeFunctions()) {
        if (!net.metaData->isNodeFunction(k)) {
            edgeOnly = k;
            break;
        }
    }
    QVERIFY(!edgeOnly.isEmpty());
    const QString nodeKey = nodeFunctions.first();
    NetData mm;
    mm.addElement(makeElement({{"name", "A"}, {"type", "n"}}));
    mm.addElement(makeElement({{"name", "B"}, {"type", "n"}}));
    mm.nodes.at(QStringLiteral("A"))[nodeKey] = QStringLiteral("7");
    mm.nodes.at(QStringLiteral("B"))[nodeKey] = QStringLiteral("9");
    // These values tell the branches apart. The edge E has no value of its own and falls back to
    // (100 + 200) / 2 = 150, whereas a scan of the nodes would give 100 and 200.
    mm.nodes.at(QStringLiteral("A"))[edgeOnly] = QStringLiteral("100");
    mm.nodes.at(QStringLiteral("B"))[edgeOnly] = QStringLiteral("200");
    mm.addElement(makeElement({{"name", "E"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"}}));
    // The key in capitals must still be recognised as a node function. The nodes give 7 and 9; a
    // scan of the edges would give the mean 8 for both.
    mm.minMax(nodeKey.toUpper(), min, max);
    QCOMPARE(min, 7.0);
    QCOMPARE(max, 9.0);
    mm.minMax(edgeOnly, min, max);
    QCOMPARE(min, 150.0);
    QCOMPARE(max, 150.0);

    // An interrupted scan throws and keeps what it had.
    NetData broken;
    broken.addElement(makeElement({{"name", "E"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"}}));
    QVERIFY_EXCEPTION_THROWN(broken.minMaxEdges(QStringLiteral("p"), min, max), elements_out_of_range);
    // The 150 of the previous call is gone: the reset reaches the caller's variable before the
    // first edge throws.
    QCOMPARE(min, 1e30);
}

// A positive number or a formula in pset makes a supply; otherwise the sign of qset or mset
// decides between demand and negqset. If nothing decides, the role is the element's own type.
void tst_netdata::nodeRole_data()
{
    QTest::addColumn<element>("node");
    QTest::addColumn<QString>("role");

    QTest::newRow("pset positive") << makeElement({{"type", "n"}, {"pset", "10"}}) << "pset";
    QTest::newRow("pset formula") << makeElement({{"type", "n"}, {"pset", "f(x)"}}) << "pset";
    QTest::newRow("pset 0, qset negative") << makeElement({{"type", "n"}, {"pset", "0"}, {"qset", "-2"}}) << "negqset";
    // A qset of 7 alone would give demand, but with a powset of 0 beside it the qset is not used
    // and the role remains the type n.
    QTest::newRow("powset first and not positive")
        << makeElement({{"type", "n"}, {"pset", "0"}, {"powset", "0"}, {"qset", "7"}}) << "n";
    QTest::newRow("qset positive") << makeElement({{"type", "n"}, {"qset", "7"}}) << "demand";
    QTest::newRow("qset formula") << makeElement({{"type", "n"}, {"qset", "f(x)"}}) << "demand";
    QTest::newRow("mset negative") << makeElement({{"type", "d"}, {"mset", "-0.5"}}) << "negqset";
    QTest::newRow("qset text") << makeElement({{"type", "n"}, {"qset", "abc"}}) << "n";
    QTest::newRow("pset text") << makeElement({{"type", "n"}, {"pset", "abc"}}) << "n";
    // No set value is present here, so the result is simply the text of the type property.
    QTest::newRow("none") << makeElement({{"type", "pset"}}) << "pset";
    QTest::newRow("keys in capitals") << makeElement({{"type", "n"}, {"QSET", "3"}}) << "demand";
}

void tst_netdata::nodeRole()
{
    QFETCH(element, node);
    QFETCH(QString, role);
    QCOMPARE(NetData::nodeRole(node), role);
}

void tst_netdata::typesAndLabels()
{
    // A qset of 0 decides nothing, so the type is needed, and its absence throws.
    QVERIFY_EXCEPTION_THROWN(NetData::nodeRole(makeElement({{"qset", "0"}})), element_out_of_range);
    QVERIFY_EXCEPTION_THROWN(NetData::nodeRole(element()), element_out_of_range);

    // The lists start with an old entry to show that the call replaces their content and does not
    // append to it.
    QStringList edgeTypes{QStringLiteral("old")}, edgeLabels{QStringLiteral("old")};
    QStringList otherTypes{QStringLiteral("old")}, otherLabels{QStringLiteral("old")};
    NetData::getTypesAndLabels(edgeTypes, edgeLabels, otherTypes, otherLabels);
    // Types and labels are parallel lists: a label belongs to the type at the same index.
    QCOMPARE(edgeTypes.size(), edgeLabels.size());
    QCOMPARE(otherTypes.size(), otherLabels.size());
    QVERIFY(!edgeTypes.contains(QStringLiteral("old")));

    const NetMetaData *meta = NetMetaData::instance();
    for (const QString &t : edgeTypes)
        QVERIFY(meta->isEdgeType(t));
    // Returns a null text for a type that is not listed, so the comparison fails cleanly instead
    // of indexing with -1.
    auto labelOf = [&](const QStringList &types, const QStringList &labels, const QString &t) {
        const int i = types.indexOf(t);
        return i < 0 ? QString() : labels.at(i);
    };
    // Which types exist depends on the loaded metadata, so a label is checked only if its type is
    // there.
    if (meta->getElementTypes().contains(QStringLiteral("p")))
        QCOMPARE(labelOf(edgeTypes, edgeLabels, QStringLiteral("p")), QStringLiteral("pipes"));
    if (meta->getElementTypes().contains(QStringLiteral("f")))
        QCOMPARE(labelOf(edgeTypes, edgeLabels, QStringLiteral("f")), QStringLiteral("flaptraps"));
    if (meta->getElementTypes().contains(QStringLiteral("tBox")))
        QCOMPARE(labelOf(otherTypes, otherLabels, QStringLiteral("tBox")), QStringLiteral("element info boxes"));
    if (meta->getElementTypes().contains(QStringLiteral("n")))
        QCOMPARE(labelOf(otherTypes, otherLabels, QStringLiteral("n")), QStringLiteral("nodes"));
    if (meta->getElementTypes().contains(QStringLiteral("demand")))
        QCOMPARE(labelOf(otherTypes, otherLabels, QStringLiteral("demand")), QStringLiteral("nodes: demands"));
    if (meta->getElementTypes().contains(QStringLiteral("pset")))
        QCOMPARE(labelOf(otherTypes, otherLabels, QStringLiteral("pset")), QStringLiteral("supplies"));
    if (meta->getElementTypes().contains(QStringLiteral("sub")))
        QCOMPARE(labelOf(otherTypes, otherLabels, QStringLiteral("sub")), QStringLiteral("subassemblies"));
    // Every type with a template is listed once (a type of several kinds
    // more often).
    for (const QString &t : meta->getElementTypes())
        QVERIFY2(edgeTypes.contains(t) || otherTypes.contains(t), qPrintable(t));
}

// Only the last letter counts, and only in lower case: y becomes ies, x gets es, anything else
// gets s, and an empty label stays empty. So "Sky" gives "Skies", but "SKY" gives "SKYs".
void tst_netdata::pluralOf_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("plural");
    QTest::newRow("supply") << "supply" << "supplies";
    QTest::newRow("box") << "box" << "boxes";
    QTest::newRow("valve") << "valve" << "valves";
    QTest::newRow("city") << "city" << "cities";
    QTest::newRow("several words") << "element info box" << "element info boxes";
    QTest::newRow("xy") << "xy" << "xies";
    QTest::newRow("Sky") << "Sky" << "Skies";
    QTest::newRow("SKY") << "SKY" << "SKYs";
    QTest::newRow("BOX") << "BOX" << "BOXs";
    QTest::newRow("y alone") << "y" << "ies";
    QTest::newRow("x alone") << "x" << "xes";
    QTest::newRow("empty") << "" << "";
}

void tst_netdata::pluralOf()
{
    QFETCH(QString, label);
    QFETCH(QString, plural);
    // The scope operator is needed because the test slot of the same name hides the free function
    // here.
    QCOMPARE(::pluralOf(label), plural);
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_netdata)
#include "tst_netdata.moc"
