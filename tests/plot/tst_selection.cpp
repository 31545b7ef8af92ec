// The selection of a view: how a pick changes it in each mode, how members
// of closed sub-networks follow their sub-network, the lists by type, the
// current name, hidden elements and selecting everything.
//
// Selections are written as texts of tokens "n:NAME" (node), "e:NAME"
// (edge), "b:NAME" (text box) and "s:PATH" (sub-network); a selection is
// compared as such a text, nodes, edges, boxes and sub-networks each in
// name order.

#include "elementfixtures.h"
#include "logcapture.h"

#include "model/netdata.h"
#include "plot/selection.h"
#include "services/tarvogeneralprops.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

void addNode(NetData &data, const char *name, std::initializer_list<std::pair<const char *, const char *>> extra = {})
{
    element e = makeElement({{"name", name}, {"type", "n"}, {"x", "0"}, {"y", "0"}});
    for (const auto &p : extra)
        e[QString::fromUtf8(p.first)] = QString::fromUtf8(p.second);
    QCOMPARE(data.addElement(e), NetData::Node);
}

void addEdge(NetData &data, const char *name, const char *type, const char *n1, const char *n2,
             std::initializer_list<std::pair<const char *, const char *>> extra = {})
{
    element e = makeElement({{"name", name}, {"type", type}, {"node1", n1}, {"node2", n2}});
    for (const auto &p : extra)
        e[QString::fromUtf8(p.first)] = QString::fromUtf8(p.second);
    QCOMPARE(data.addElement(e), NetData::Edge);
}

// Nodes A, B, C, D and "N.1+x"; edges AB (p), BC (c), CD (p) and GH from A
// to the missing node GHOST; text box T1; assembled sub-network S.
void pickNetwork(NetData &data)
{
    for (const char *n : {"A", "B", "C", "D", "N.1+x"})
        addNode(data, n);
    addEdge(data, "AB", "p", "A", "B");
    addEdge(data, "BC", "c", "B", "C");
    addEdge(data, "CD", "p", "C", "D");
    addEdge(data, "GH", "p", "A", "GHOST");
    QCOMPARE(data.addElement(makeElement({{"name", "T1"}, {"type", "tBox"}, {"x", "1"}, {"y", "1"}})),
             NetData::TBox);
    QCOMPARE(data.addElement(makeElement({{"name", "S"}, {"type", "sub"}})), NetData::AssembledSubnet);
}

// A plain sub-network A (records only) with A|B inside it, a path AB beside
// it, the assembled sub-network element K with a generated node K|g1
// ("doSave" "false") and a node of the user K|u1, a plain sub-network Z
// whose edge ends at a missing node, and a node X outside.
void subnetNetwork(NetData &data)
{
    for (const char *n : {"A|n1", "A|n2", "A|B|n3", "AB|n4", "K|u1", "X"})
        addNode(data, n);
    addNode(data, "K|g1", {{"doSave", "FALSE"}});
    addEdge(data, "A|e1", "p", "A|n1", "A|n2");
    addEdge(data, "A|B|e2", "p", "A|n2", "A|B|n3");
    addEdge(data, "K|e3", "p", "K|g1", "K|u1");
    addEdge(data, "e6", "p", "X", "K|u1");
    addEdge(data, "Z|e5", "p", "X", "GHOST");
    QCOMPARE(data.addElement(makeElement({{"name", "K"}, {"type", "sub"}})), NetData::AssembledSubnet);
}

QString describe(const Selection &sel)
{
    QStringList out;
    for (const auto &e : sel.selectedNodes)
        out << QStringLiteral("n:") + e.first;
    for (const auto &e : sel.selectedEdges)
        out << QStringLiteral("e:") + e.first;
    for (const auto &e : sel.selectedBoxes)
        out << QStringLiteral("b:") + e.first;
    for (const auto &s : sel.selectedSubnets)
        out << QStringLiteral("s:") + s;
    return out.join(QLatin1Char(' '));
}

// Puts the tokens' elements into the selection directly, as other parts of
// the view do.
void preselect(Selection &sel, NetData &data, const QString &tokens)
{
    for (const QString &t : tokens.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = t.mid(2);
        switch (t.at(0).toLatin1()) {
        case 'n':
            QVERIFY2(data.nodes.count(name), qPrintable(t));
            sel.selectedNodes[name] = data.nodes.find(name);
            break;
        case 'e':
            QVERIFY2(data.edges.count(name), qPrintable(t));
            sel.selectedEdges[name] = data.edges.find(name);
            break;
        case 'b':
            sel.selectedBoxes[name] = data.tBoxes.find(name);
            break;
        case 's':
            sel.selectedSubnets.insert(name);
            break;
        default:
            QFAIL(qPrintable(t));
        }
    }
}

// The counts kept per end node agree with a walk over the selected edges,
// for every node of the model and every end named by an edge.
void checkEndCounts(const Selection &sel, const NetData &data)
{
    QStringList names;
    for (const auto &n : data.nodes)
        names << n.first << n.first.toLower();
    for (const auto &e : data.edges)
        names << e.second.value(QStringLiteral("node1")) << e.second.value(QStringLiteral("node2"));
    for (const QString &node : names) {
        bool walked = false;
        for (const auto &e : sel.selectedEdges) {
            const element &edge = e.second->second;
            if (edge.value(QStringLiteral("node1")).compare(node, Qt::CaseInsensitive) == 0
                || edge.value(QStringLiteral("node2")).compare(node, Qt::CaseInsensitive) == 0)
                walked = true;
        }
        QVERIFY2(sel.nodeHasSelectedEdge(node) == walked, qPrintable(node));
    }
}

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    void init() { tarvoGeneralProps::registerDefaults(); }

    void pick_data();
    void pick();
    void pickTakesOneTargetByPrecedence();
    void selectSubnets_data();
    void selectSubnets();
    void selectSubnetsLogsItsTime();
    void selectByType_data();
    void selectByType();
    void refreshNames();
    void currentName_data();
    void currentName();
    void currentHasCharacteristics_data();
    void currentHasCharacteristics();
    void isHidden_data();
    void isHidden();
    void selectAll();
    void dropHidden();
    void toggleEverythingAfterSelectAll();
    void selectedEdgeMapKeepsCounts();
    void equalNamesHashAlike_data();
    void equalNamesHashAlike();
};

void TestSelection::pick_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("before");
    // Picks applied in turn, each a token or "-" for an empty pick.
    QTest::addColumn<QString>("picks");
    QTest::addColumn<QString>("after");

    // Replace.
    QTest::newRow("0: node into empty") << 0 << "" << "n:A" << "n:A";
    QTest::newRow("0: selected node keeps all") << 0 << "n:A n:B e:AB" << "n:A" << "n:A n:B e:AB";
    QTest::newRow("0: unselected node replaces") << 0 << "n:A b:T1 s:S" << "n:C" << "n:C";
    QTest::newRow("0: edge leaves edge and ends") << 0 << "n:D e:CD n:C" << "e:AB" << "n:A n:B e:AB";
    QTest::newRow("0: selected edge keeps all") << 0 << "n:A n:B n:D e:AB" << "e:AB"
                                                << "n:A n:B n:D e:AB";
    QTest::newRow("0: box replaces") << 0 << "n:A" << "b:T1" << "b:T1";
    QTest::newRow("0: selected box keeps all") << 0 << "n:A b:T1" << "b:T1" << "n:A b:T1";
    QTest::newRow("0: sub-network replaces") << 0 << "n:A" << "s:S" << "s:S";
    QTest::newRow("0: selected sub-network keeps all") << 0 << "n:A s:S" << "s:S" << "n:A s:S";
    QTest::newRow("0: empty pick clears") << 0 << "n:A n:B e:AB s:S" << "-" << "";
    QTest::newRow("0: edge with a missing end") << 0 << "n:C" << "e:GH" << "n:A e:GH";

    // Toggle.
    QTest::newRow("1: node added") << 1 << "n:A" << "n:C" << "n:A n:C";
    QTest::newRow("1: node removed") << 1 << "n:A n:C" << "n:C" << "n:A";
    QTest::newRow("1: end of a selected edge stays") << 1 << "n:A n:B e:AB" << "n:A"
                                                     << "n:A n:B e:AB";
    QTest::newRow("1: end stays, then its edge goes with both ends")
        << 1 << "n:A n:B e:AB" << "n:A e:AB" << "";
    QTest::newRow("1: edge removed, shared end stays") << 1 << "n:A n:B n:C e:AB e:BC" << "e:AB"
                                                       << "n:B n:C e:BC";
    QTest::newRow("1: edge added with its ends") << 1 << "n:D" << "e:AB" << "n:A n:B n:D e:AB";
    QTest::newRow("1: box toggled") << 1 << "n:A b:T1" << "b:T1" << "n:A";
    QTest::newRow("1: sub-network toggled off") << 1 << "s:S n:A" << "s:S" << "n:A";
    QTest::newRow("1: sub-network toggled on") << 1 << "n:A" << "s:S" << "n:A s:S";
    QTest::newRow("1: empty pick clears") << 1 << "n:A" << "-" << "";
    QTest::newRow("1: edge with a missing end off") << 1 << "n:A e:GH" << "e:GH" << "";
    QTest::newRow("1: twice the same edge") << 1 << "" << "e:CD e:CD" << "";

    // Rectangle: adds, never removes; an empty pick clears.
    QTest::newRow("2: node added") << 2 << "n:A" << "n:C" << "n:A n:C";
    QTest::newRow("2: selected node stays") << 2 << "n:A" << "n:A" << "n:A";
    QTest::newRow("2: edge added") << 2 << "b:T1" << "e:CD" << "n:C n:D e:CD b:T1";
    QTest::newRow("2: empty pick clears") << 2 << "n:A" << "-" << "";

    // Rectangle toggling: toggles; an empty pick keeps the selection.
    QTest::newRow("3: node removed") << 3 << "n:A n:C" << "n:C" << "n:A";
    QTest::newRow("3: end of a selected edge stays") << 3 << "n:B n:C e:BC" << "n:B"
                                                     << "n:B n:C e:BC";
    QTest::newRow("3: edge removed with its ends") << 3 << "n:A n:B e:AB" << "e:AB" << "";
    QTest::newRow("3: empty pick keeps") << 3 << "n:A e:AB n:B" << "-" << "n:A n:B e:AB";
    QTest::newRow("3: every edge, then every node")
        << 3 << "n:A n:B n:C n:D e:AB e:BC e:CD" << "e:AB e:BC e:CD n:A n:B n:C n:D"
        << "n:A n:B n:C n:D";

    // Idle: adds like a rectangle.
    QTest::newRow("99: node added") << 99 << "n:A" << "n:C" << "n:A n:C";
    QTest::newRow("99: empty pick clears") << 99 << "n:A" << "-" << "";
}

void TestSelection::pick()
{
    QFETCH(int, mode);
    QFETCH(QString, before);
    QFETCH(QString, picks);
    QFETCH(QString, after);

    NetData data;
    pickNetwork(data);
    const size_t nodes = data.nodes.size();
    Selection sel(&data);
    preselect(sel, data, before);
    sel.mode = mode;
    for (const QString &t : picks.split(QLatin1Char(' '))) {
        auto node = data.nodes.end();
        auto edge = data.edges.end();
        auto box = data.tBoxes.end();
        QString name;
        if (t.startsWith(QLatin1String("n:")))
            node = data.nodes.find(t.mid(2));
        else if (t.startsWith(QLatin1String("e:")))
            edge = data.edges.find(t.mid(2));
        else if (t.startsWith(QLatin1String("b:")))
            box = data.tBoxes.find(t.mid(2));
        else if (t.startsWith(QLatin1String("s:")))
            name = t.mid(2);
        sel.pick(node, edge, box, name);
    }
    QCOMPARE(describe(sel), after);
    QCOMPARE(sel.mode, mode);
    // A missing end node is never created.
    QCOMPARE(data.nodes.size(), nodes);
    QVERIFY(!data.nodes.count(QStringLiteral("GHOST")));
    checkEndCounts(sel, data);
}

void TestSelection::pickTakesOneTargetByPrecedence()
{
    NetData data;
    pickNetwork(data);
    Selection sel(&data);
    const auto node = data.nodes.find(QStringLiteral("D"));
    const auto edge = data.edges.find(QStringLiteral("AB"));
    const auto box = data.tBoxes.find(QStringLiteral("T1"));

    // A name is the whole pick; the positions are ignored.
    sel.pick(node, edge, box, QStringLiteral("S"));
    QCOMPARE(describe(sel), QStringLiteral("s:S"));
    // A node before an edge and a box.
    sel.pick(node, edge, box, QString());
    QCOMPARE(describe(sel), QStringLiteral("n:D"));
    // An edge before a box.
    sel.pick(data.nodes.end(), edge, box, QString());
    QCOMPARE(describe(sel), QStringLiteral("n:A n:B e:AB"));
    // In replace mode one selected target among those given keeps the
    // selection: the box is new, the edge is selected.
    sel.pick(data.nodes.end(), edge, data.tBoxes.end(), QString());
    sel.pick(data.nodes.find(QStringLiteral("A")), data.edges.end(), box, QString());
    QCOMPARE(describe(sel), QStringLiteral("n:A n:B e:AB"));
}

void TestSelection::selectSubnets_data()
{
    QTest::addColumn<bool>("deselect");
    QTest::addColumn<QString>("before");
    // Paths of the drawing records drawn opened; all others are closed.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("after");

    QTest::newRow("off: A selects its members and the paths inside, not AB")
        << false << "s:A" << ""
        << "n:A|B|n3 n:A|n1 n:A|n2 e:A|B|e2 e:A|e1 s:A s:A|B s:A|B|C";
    QTest::newRow("on: likewise") << true << "s:A" << ""
                                  << "n:A|B|n3 n:A|n1 n:A|n2 e:A|B|e2 e:A|e1 s:A s:A|B s:A|B|C";
    QTest::newRow("off: the paths inside are matched with their case")
        << false << "s:a" << "" << "n:A|B|n3 n:A|n1 n:A|n2 e:A|B|e2 e:A|e1 s:a";
    QTest::newRow("off: members of an unselected sub-network stay")
        << false << "n:A|n1 n:A|n2 e:A|e1" << "" << "n:A|n1 n:A|n2 e:A|e1";
    QTest::newRow("on: members of an unselected sub-network go")
        << true << "n:A|n1 n:A|n2 e:A|e1 n:X" << "" << "n:X";
    QTest::newRow("on: members of an opened sub-network stay")
        << true << "n:A|n1 n:A|n2 e:A|e1" << "A" << "n:A|n1 n:A|n2 e:A|e1";
    QTest::newRow("off: inside an opened A, the closed A|B is followed")
        << false << "s:A|B" << "A" << "n:A|B|n3 n:A|n2 e:A|B|e2 s:A|B s:A|B|C";
    QTest::newRow("off: an element's own node is not selected, its generated one is")
        << false << "s:K" << "" << "n:K|g1 e:K|e3 s:K";
    QTest::newRow("on: an element's own node is not deselected")
        << true << "n:K|u1 n:K|g1 n:X e:e6" << "" << "n:K|u1 n:X e:e6";
    QTest::newRow("on: an element's own node stays as end of a deselected edge")
        << true << "n:K|g1 n:K|u1 e:K|e3" << "" << "n:K|u1";
    QTest::newRow("off: an edge with a missing end node")
        << false << "s:Z" << "" << "n:X e:Z|e5 s:Z";
    QTest::newRow("off: an edge with a missing end node, nothing kept")
        << false << "s:Z" << "K" << "n:X e:Z|e5 s:Z";
    QTest::newRow("off: ends of selected edges are completed, the kept one not")
        << false << "e:A|e1 e:e6" << "A" << "n:A|n1 n:A|n2 n:X e:A|e1 e:e6";
    QTest::newRow("off: ends of selected edges are completed, nothing kept")
        << false << "e:A|e1 e:e6" << "A K" << "n:A|n1 n:A|n2 n:K|u1 n:X e:A|e1 e:e6";
}

void TestSelection::selectSubnets()
{
    QFETCH(bool, deselect);
    QFETCH(QString, before);
    QFETCH(QString, opened);
    QFETCH(QString, after);

    tarvoGeneralProps::set(QStringLiteral("subnet deselection to its nodes"),
                           deselect ? QStringLiteral("on") : QStringLiteral("off"));
    NetData data;
    subnetNetwork(data);
    const size_t nodes = data.nodes.size();
    Selection sel(&data);
    preselect(sel, data, before);

    Selection::OpenMap open;
    for (const char *path : {"A", "A|B", "A|B|C", "AB", "K", "Z"})
        open[QString::fromUtf8(path)] = false;
    for (const QString &path : opened.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        open[path] = true;
    sel.selectSubnets(open);

    QCOMPARE(describe(sel), after);
    QCOMPARE(data.nodes.size(), nodes);
    checkEndCounts(sel, data);
}

void TestSelection::selectSubnetsLogsItsTime()
{
    NetData data;
    subnetNetwork(data);
    Selection sel(&data);
    LogCapture log;
    sel.selectSubnets(Selection::OpenMap());
    const QStringList lines = log.texts(QtDebugMsg, QStringLiteral("Selection::selectSubnets()"));
    QCOMPARE(lines.size(), 1);
    static const QRegularExpression form(
        QStringLiteral("^Selection::selectSubnets\\(\\) took [0-9.e+-]+s$"));
    QVERIFY2(form.match(lines.first()).hasMatch(), qPrintable(lines.first()));
}

void TestSelection::selectByType_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("expected");

    // Selected: nodes A (n) and N.1+x (n), edges AB (p) and BC (c), box T1.
    const QString all = QStringLiteral("AB BC A N\\.1\\+x T1");
    QTest::newRow("empty: all, then current") << "" << "S"
                                              << (all + QStringLiteral(" S")).split(' ');
    QTest::newRow("empty without current") << "" << "" << all.split(' ');
    QTest::newRow("noSubnets alone") << "noSubnets" << "S" << all.split(' ');
    QTest::newRow("noSubnets|^c$: compressors, never current")
        << "noSubnets|^c$" << "S" << QStringList{"BC"};
    QTest::newRow("^c$: current only when subnet matches") << "^c$" << "S" << QStringList{"BC"};
    QTest::newRow("without regard to case") << "^C$" << "" << QStringList{"BC"};
    QTest::newRow("a match within the type") << "box" << "" << QStringList{"T1"};
    QTest::newRow("subnet matches: current") << "net" << "S" << QStringList{"S"};
    QTest::newRow("t: box and current") << "t" << "S|x" << QStringList{"T1", "S|x"};
    QTest::newRow("prefix needs its case") << "nosubnets|net" << "S" << QStringList{"S"};
    QTest::newRow("invalid expression matches nothing") << "^(c" << "S" << QStringList();
}

void TestSelection::selectByType()
{
    QFETCH(QString, pattern);
    QFETCH(QString, current);
    QFETCH(QStringList, expected);

    NetData data;
    pickNetwork(data);
    Selection sel(&data);
    preselect(sel, data, QStringLiteral("n:A n:N.1+x e:AB e:BC b:T1 s:S"));
    sel.current = current;
    QCOMPARE(sel.selectByType(pattern), expected);
}

void TestSelection::refreshNames()
{
    NetData data;
    pickNetwork(data);
    Selection sel(&data);
    sel.nameList = QStringList{QStringLiteral("old")};

    // Nothing selected: the list stays.
    sel.refreshNames();
    QCOMPARE(sel.nameList, QStringList{QStringLiteral("old")});

    preselect(sel, data, QStringLiteral("n:A e:AB"));
    sel.current = QStringLiteral("S");
    sel.refreshNames();
    QCOMPARE(sel.nameList, (QStringList{"AB", "A", "S"}));

    sel.clear();
    sel.current.clear();
    sel.refreshNames();
    QCOMPARE(sel.nameList, (QStringList{"AB", "A", "S"}));
}

void TestSelection::currentName_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("edge");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");

    QTest::newRow("node first") << "A" << "AB" << "T1" << "S" << "A";
    QTest::newRow("then edge") << "" << "AB" << "T1" << "S" << "AB";
    QTest::newRow("then box") << "" << "" << "T1" << "S" << "T1";
    QTest::newRow("then current") << "" << "" << "" << "S" << "S";
    QTest::newRow("nothing") << "" << "" << "" << "" << "";
}

void TestSelection::currentName()
{
    QFETCH(QString, node);
    QFETCH(QString, edge);
    QFETCH(QString, box);
    QFETCH(QString, current);
    QFETCH(QString, expected);

    NetData data;
    pickNetwork(data);
    Selection sel(&data);
    QCOMPARE(sel.currentName(), QString());
    if (!node.isEmpty())
        sel.nodeCursor = data.nodes.find(node);
    if (!edge.isEmpty())
        sel.edgeCursor = data.edges.find(edge);
    if (!box.isEmpty())
        sel.boxCursor = data.tBoxes.find(box);
    sel.current = current;
    QCOMPARE(sel.currentName(), expected);

    sel.resetCursor();
    QCOMPARE(sel.currentName(), QString());
    QCOMPARE(sel.current, QString());
}

void TestSelection::currentHasCharacteristics_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("edge");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("expected");

    // B has "echar", BC "cchar" (empty), T1 "echar".
    QTest::newRow("node with echar") << "B" << "" << "" << true;
    QTest::newRow("edge with empty cchar") << "" << "BC" << "" << true;
    QTest::newRow("node without, edge with: the node decides") << "A" << "BC" << "" << false;
    QTest::newRow("edge without") << "" << "AB" << "" << false;
    QTest::newRow("a box is not considered") << "" << "" << "T1" << false;
    QTest::newRow("no cursor") << "" << "" << "" << false;
}

void TestSelection::currentHasCharacteristics()
{
    QFETCH(QString, node);
    QFETCH(QString, edge);
    QFETCH(QString, box);
    QFETCH(bool, expected);

    NetData data;
    pickNetwork(data);
    data.nodes.at(QStringLiteral("B"))[QStringLiteral("echar")] = QStringLiteral("map1");
    data.edges.at(QStringLiteral("BC"))[QStringLiteral("CCHAR")] = QString();
    data.tBoxes.at(QStringLiteral("T1"))[QStringLiteral("echar")] = QStringLiteral("map1");
    Selection sel(&data);
    sel.current = QStringLiteral("S");
    if (!node.isEmpty())
        sel.nodeCursor = data.nodes.find(node);
    if (!edge.isEmpty())
        sel.edgeCursor = data.edges.find(edge);
    if (!box.isEmpty())
        sel.boxCursor = data.tBoxes.find(box);
    QCOMPARE(sel.currentHasCharacteristics(), expected);
}

void TestSelection::isHidden_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    // Layer-hidden: node H1 (""), node H2 ("0"), the sub-network element HS
    // and the inner element O|I; O itself is not hidden.
    QTest::newRow("own property, empty") << "H1" << true;
    QTest::newRow("own property, 0") << "H2" << true;
    QTest::newRow("no property") << "A" << false;
    QTest::newRow("in a hidden sub-network") << "HS|n" << true;
    QTest::newRow("deep in a hidden sub-network") << "HS|x|n" << true;
    QTest::newRow("inner hidden, outermost not") << "O|I|n" << false;
    QTest::newRow("own property inside a shown sub-network") << "O|own" << false;
    QTest::newRow("outermost without element") << "NONE|n" << false;
    QTest::newRow("hidden sub-network element itself") << "HS" << true;
    QTest::newRow("no prefix before the bar") << "|lead" << false;
}

void TestSelection::isHidden()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);

    NetData data;
    pickNetwork(data);
    addNode(data, "H1", {{"vis.layerhidden", ""}});
    addNode(data, "H2", {{"VIS.LayerHidden", "0"}});
    addNode(data, "HS|n");
    addNode(data, "HS|x|n");
    addNode(data, "O|I|n");
    addNode(data, "O|own", {{"vis.layerhidden", "1"}});
    addNode(data, "NONE|n");
    addNode(data, "|lead", {{"vis.layerhidden", "1"}});
    data.addElement(makeElement({{"name", "HS"}, {"type", "sub"}, {"vis.layerhidden", "1"}}));
    data.addElement(makeElement({{"name", "O"}, {"type", "sub"}}));
    data.addElement(makeElement({{"name", "O|I"}, {"type", "sub"}, {"vis.layerhidden", "1"}}));

    const Selection sel(&data);
    const elements &container = data.nodes.count(name) ? data.nodes : data.assembledSubnets;
    const auto found = container.find(name);
    QVERIFY(found != container.end());
    QCOMPARE(sel.isHidden(*found), expected);
}

void TestSelection::selectAll()
{
    NetData data;
    pickNetwork(data);
    addNode(data, "H1", {{"vis.layerhidden", ""}});
    addEdge(data, "HE", "p", "A", "H1", {{"vis.layerhidden", "x"}});
    addNode(data, "HS|n");
    data.addElement(makeElement({{"name", "HS"}, {"type", "sub"}, {"vis.layerhidden", "1"}}));
    data.addElement(makeElement({{"name", "HB"}, {"type", "tBox"}, {"vis.layerhidden", ""}}));

    Selection sel(&data);
    preselect(sel, data, QStringLiteral("n:H1 e:HE s:gone"));
    sel.nodeCursor = data.nodes.find(QStringLiteral("A"));
    sel.current = QStringLiteral("S");
    sel.selectAll();

    QCOMPARE(describe(sel),
             QStringLiteral("n:A n:B n:C n:D n:N.1+x e:AB e:BC e:CD e:GH b:T1 s:S"));
    QCOMPARE(sel.currentName(), QString());
    checkEndCounts(sel, data);
}

// A hidden layer takes its members out: a hidden edge leaves with the ends
// that no other selected edge holds, hidden nodes, boxes, sub-networks and
// members of a hidden sub-network leave; the cursor stays.
void TestSelection::dropHidden()
{
    NetData data;
    pickNetwork(data);
    addNode(data, "H1");
    addEdge(data, "HE", "p", "C", "H1");
    addEdge(data, "HF", "p", "D", "A");
    addNode(data, "HS|n");
    data.addElement(makeElement({{"name", "HS"}, {"type", "sub"}}));
    data.addElement(makeElement({{"name", "HB"}, {"type", "tBox"}}));

    Selection sel(&data);
    preselect(sel, data,
              QStringLiteral("e:AB e:HE e:HF n:A n:B n:C n:D n:H1 n:HS|n b:T1 b:HB s:S s:HS"));
    sel.edgeCursor = data.edges.find(QStringLiteral("HE"));
    QVERIFY(!sel.dropHidden());
    for (const char *name : {"HE", "HF"})
        data.edges.at(QString::fromLatin1(name))[QStringLiteral("vis.layerhidden")] = QStringLiteral("true");
    data.tBoxes.at(QStringLiteral("HB"))[QStringLiteral("vis.layerhidden")] = QString();
    data.assembledSubnets.at(QStringLiteral("HS"))[QStringLiteral("vis.layerhidden")] = QStringLiteral("1");
    QVERIFY(sel.dropHidden());
    // A stays for AB; C, D and H1 came only with the hidden edges.
    QCOMPARE(describe(sel), QStringLiteral("n:A n:B e:AB b:T1 s:S"));
    QCOMPARE(sel.currentName(), QStringLiteral("HE"));
    checkEndCounts(sel, data);
    QVERIFY(!sel.dropHidden());
}

// What a rectangle toggling over the whole network does after "select all":
// every edge goes with the ends that no other selected edge holds, then
// every node toggles.
void TestSelection::toggleEverythingAfterSelectAll()
{
    NetData data;
    pickNetwork(data);
    Selection sel(&data);
    sel.selectAll();
    sel.mode = Selection::RectangleToggle;
    for (auto it = data.edges.begin(); it != data.edges.end(); ++it)
        sel.pick(data.nodes.end(), it, data.tBoxes.end(), QString());
    QCOMPARE(describe(sel), QStringLiteral("n:N.1+x b:T1 s:S"));
    checkEndCounts(sel, data);
    for (auto it = data.nodes.begin(); it != data.nodes.end(); ++it)
        sel.pick(it, data.edges.end(), data.tBoxes.end(), QString());
    QCOMPARE(describe(sel), QStringLiteral("n:A n:B n:C n:D b:T1 s:S"));
}

// The counts follow every way of changing the selected edges, and end-node
// names compare without regard to case.
void TestSelection::selectedEdgeMapKeepsCounts()
{
    NetData data;
    pickNetwork(data);
    addEdge(data, "LOOP", "p", "c", "C");
    SelectedEdgeMap map;
    const auto ab = data.edges.find(QStringLiteral("AB"));
    const auto bc = data.edges.find(QStringLiteral("BC"));
    const auto loop = data.edges.find(QStringLiteral("LOOP"));

    map[QStringLiteral("AB")] = ab;
    map[QStringLiteral("ab")] = ab; // the same edge again
    QCOMPARE(map.size(), size_t(1));
    QCOMPARE(map.endCount(QStringLiteral("b")), 1);
    QVERIFY(map.insert({QStringLiteral("BC"), bc}).second);
    QVERIFY(!map.insert({QStringLiteral("bc"), bc}).second);
    QCOMPARE(map.endCount(QStringLiteral("B")), 2);
    map.insert_or_assign(QStringLiteral("LOOP"), loop);
    QCOMPARE(map.endCount(QStringLiteral("C")), 3);

    QCOMPARE(map.erase(QStringLiteral("loop")), size_t(1));
    QCOMPARE(map.erase(QStringLiteral("loop")), size_t(0));
    QCOMPARE(map.endCount(QStringLiteral("C")), 1);
    map.erase(map.find(QStringLiteral("AB")));
    QCOMPARE(map.endCount(QStringLiteral("A")), 0);
    QCOMPARE(map.endCount(QStringLiteral("B")), 1);
    map.clear();
    QVERIFY(map.empty());
    QCOMPARE(map.endCount(QStringLiteral("B")), 0);
}

void TestSelection::equalNamesHashAlike_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");

    QTest::newRow("ASCII") << "Node|A1" << "node|a1";
    QTest::newRow("umlaut") << QString::fromUtf8("Süd|Ä") << QString::fromUtf8("SÜD|ä");
    QTest::newRow("Kelvin sign and k") << QString::fromUtf8("\u212A1") << "k1";
    QTest::newRow("sharp s") << QString::fromUtf8("Straße") << QString::fromUtf8("STRAßE");
    QTest::newRow("empty") << "" << "";
}

// Names the selection treats as one (the map order's equality) share their
// end count.
void TestSelection::equalNamesHashAlike()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QCOMPARE(compareKeys(a, b), 0);
    QCOMPARE(CaseInsensitiveHash()(a), CaseInsensitiveHash()(b));
    QVERIFY(CaseInsensitiveEqual()(a, b));
}

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
