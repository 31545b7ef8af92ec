// Check and repair of broken networks: each fixture of tests/data/netcheck is
// a network (<name>.net), the console lines the check and repair must write
// (<name>.console) and the network they must leave (<name>.after).  Many
// findings of one kind: the lines of the first few hundred, one line for the
// rest, every removal done and counted.

#include "logcapture.h"
#include "services/findingbound.h"
#include "loading/netcheck.h"
#include "model/netdata.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace {

const QString fixtureDir = QStringLiteral(TARVO_TEST_DATA "/netcheck/");

struct ContainerName
{
    const char *word;
    elements NetData::*container;
};
const ContainerName containerNames[] = {{"node", &NetData::nodes},
                                        {"edge", &NetData::edges},
                                        {"tbox", &NetData::tBoxes},
                                        {"sub", &NetData::assembledSubnets}};

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("cannot open ") + path};
    QStringList out;
    QTextStream in(&f);
    while (!in.atEnd())
        out << in.readLine();
    return out;
}

// Builds the containers directly (not through addElement), so that elements
// without name or type, with an ID that differs from their name, or with a
// blank key can be set up.
bool loadFixture(const QString &path, NetData &net)
{
    for (const QString &line : readLines(path)) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() < 2)
            return false;
        elements *target = nullptr;
        for (const ContainerName &c : containerNames)
            if (fields[0] == QLatin1String(c.word))
                target = &(net.*c.container);
        if (!target)
            return false;
        element ele;
        for (int i = 2; i < fields.size(); ++i) {
            const int eq = fields[i].indexOf(QLatin1Char('='));
            if (eq < 0)
                return false;
            ele.insertUnique(fields[i].left(eq), fields[i].mid(eq + 1));
        }
        (*target)[fields[1]] = ele;
    }
    return true;
}

QStringList dump(const NetData &net)
{
    QStringList out;
    for (const ContainerName &c : containerNames) {
        for (const auto &entry : net.*c.container) {
            QString line = QLatin1String(c.word) + QLatin1Char(';') + entry.first;
            for (const auto &kv : entry.second)
                line += QLatin1Char(';') + kv.first + QLatin1Char('=') + kv.second;
            out << line;
        }
    }
    return out;
}

// Adds n elements of one kind of finding to the network.
using NetMaker = std::function<void(int n, NetData &net)>;

// Key of the i-th generated element: key order is generation order.
QString genKey(const char *prefix, int i)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
}

// One text per property key, shared by all elements (as the readers do), to
// keep a million elements small.
const QString &sharedKey(const char *key)
{
    static std::map<std::string, QString> keys;
    QString &k = keys[key];
    if (k.isNull())
        k = QString::fromLatin1(key);
    return k;
}

element makeElement(std::initializer_list<std::pair<const char *, QString>> props)
{
    element e;
    for (const auto &p : props)
        e.emplace(sharedKey(p.first), p.second);
    return e;
}

// n elements "<prefix>0000000"... built by `make` from their key, appended in
// key order.
void addMany(elements &container, const char *prefix, int n, const std::function<element(const QString &)> &make)
{
    for (int i = 0; i < n; ++i) {
        const QString key = genKey(prefix, i);
        container.emplace_hint(container.end(), key, make(key));
    }
}

void addNode(NetData &net, const QString &key, double x, double y)
{
    net.nodes[key] = makeElement({{"name", key}, {"type", QStringLiteral("n")},
                                  {"x", QString::number(x)}, {"y", QString::number(y)}});
}

} // namespace

Q_DECLARE_METATYPE(NetMaker)

class TestNetCheck : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void boxShowsBeginning();
    void checkEdgeAtDrive();
    void nodeCoordinatesOnce();
    void boundedFindings_data();
    void boundedFindings();
};

void TestNetCheck::fixtures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checkResult");

    QTest::newRow("sound network") << "clean" << true;
    QTest::newRow("names, types, keys, references") << "names" << false;
    QTest::newRow("missing ends and coordinates") << "ends" << false;
    QTest::newRow("drives") << "drives" << false;
    QTest::newRow("edges at excluded drive") << "dangling" << true;
    QTest::newRow("removal counts") << "counts" << false;
    QTest::newRow("nodes at several edges") << "shared" << false;
}

void TestNetCheck::fixtures()
{
    QFETCH(QString, name);
    QFETCH(bool, checkResult);

    NetData net;
    QVERIFY(loadFixture(fixtureDir + name + QStringLiteral(".net"), net));

    LogCapture log;
    QCOMPARE(checkNetData(net), checkResult);
    repairNetData(net);

    const QStringList console = log.consoleTexts();
    QCOMPARE(console, readLines(fixtureDir + name + QStringLiteral(".console")));
    QCOMPARE(dump(net), readLines(fixtureDir + name + QStringLiteral(".after")));

    // One box exactly when the check found something; it starts with the
    // first finding.
    const QStringList shown = log.texts(QtWarningMsg, QStringLiteral("Check with findings!"));
    QCOMPARE(shown.size(), checkResult ? 0 : 1);
    if (!checkResult) {
        QVERIFY(shown.first().contains(QLatin1String("Check with findings! See log! Beginning:")));
        const QString firstFinding = console.first().section(QStringLiteral("<br/>"), 0, 0);
        QVERIFY2(shown.first().contains(firstFinding), qPrintable(shown.first()));
    }
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("after checkNetData")), 1);
}

void TestNetCheck::boxShowsBeginning()
{
    // Forty nodes whose name differs from their ID: the box shows the start,
    // the console line all forty findings.
    NetData net;
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0'));
        element e;
        e.insertUnique(QStringLiteral("name"), id.toLower());
        e.insertUnique(QStringLiteral("type"), QStringLiteral("n"));
        net.nodes[id] = e;
    }
    LogCapture log;
    QVERIFY(!checkNetData(net));
    const QStringList shown = log.texts(QtWarningMsg, QStringLiteral("Check with findings!"));
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().contains(QLatin1String("not identical: N00, n00")));
    QVERIFY(!shown.first().contains(QLatin1String("N39")));
    QCOMPARE(log.console.size(), 1);
    QCOMPARE(log.console.first().count(QLatin1String("<br/>")), 40);
    QVERIFY(log.console.first().contains(QLatin1String("not identical: N39, n39<br/>")));
}

void TestNetCheck::checkEdgeAtDrive()
{
    // An end at an existing drive is accepted, without touching the drive.
    NetData net;
    QVERIFY(loadFixture(fixtureDir + QStringLiteral("dangling.net"), net));
    LogCapture log;
    QVERIFY(checkEdge(net.edges.at(QStringLiteral("S1")), net));
    QVERIFY(!findPtr(net.nodes.at(QStringLiteral("DR")), QStringLiteral("x")));
    QVERIFY(log.console.isEmpty());
}

void TestNetCheck::nodeCoordinatesOnce()
{
    // A node without coordinates touched by two edges is completed at the
    // first, reported once; a present but empty "x" stays empty.
    NetData net;
    QVERIFY(loadFixture(fixtureDir + QStringLiteral("ends.net"), net));
    LogCapture log;
    repairNetData(net);
    QCOMPARE(log.consoleCount(QStringLiteral("Node B did not possess x-value")), 1);
    QCOMPARE(net.nodes.at(QStringLiteral("C")).value(QStringLiteral("x"), QStringLiteral("absent")),
             QString());
    QVERIFY(checkNode(net.nodes.at(QStringLiteral("C"))));
}

void TestNetCheck::boundedFindings_data()
{
    QTest::addColumn<NetMaker>("make");
    QTest::addColumn<int>("n");           // findings of the kind
    QTest::addColumn<QString>("prefix");  // of the keys of the elements found
    QTest::addColumn<QString>("marker");  // in one line of each finding
    QTest::addColumn<int>("linesPer");    // lines of one finding
    QTest::addColumn<QString>("closing"); // the closing line after "... and N more such "
    QTest::addColumn<int>("otherLines");  // lines of other findings
    QTest::addColumn<int>("removedNodes");
    QTest::addColumn<int>("removedEdges");
    QTest::addColumn<int>("nodesLeft");
    QTest::addColumn<int>("edgesLeft");

    // All shared, to keep a million elements small.
    const QString pipe = QStringLiteral("p");
    const QString drive = QStringLiteral("d");
    const QString missing1 = QStringLiteral("M1");
    const QString missing2 = QStringLiteral("M2");

    struct Kind
    {
        const char *name;
        NetMaker make;
        const char *prefix;
        const char *marker;
        int linesPer;
        const char *closing;
        int otherLines;
        int nodesRemovedEach, edgesRemovedEach, nodesRemovedOnce;
        int nodesLeftEach, nodesLeftOnce;
    };
    const Kind kinds[] = {
        {"edges to missing nodes",
         [=](int n, NetData &net) {
             addMany(net.edges, "E", n, [&](const QString &key) {
                 return makeElement({{"name", key}, {"type", pipe}, {"node1", missing1}, {"node2", missing2}});
             });
         },
         "E", "... edge was: ", 3, "edges in the network check: ERROR for edge ... Edge will be erased!", 0,
         0, 1, 0, 0, 0},
        {"edges without end keys",
         [=](int n, NetData &net) {
             addMany(net.edges, "E", n, [&](const QString &key) { return makeElement({{"name", key}, {"type", pipe}}); });
         },
         "E", "Could not find property node2", 3, "edges in the network check: ERROR for edge ... Edge will be erased!",
         0, 0, 1, 0, 0, 0},
        {"edges without name",
         [=](int n, NetData &net) {
             addNode(net, QStringLiteral("A"), 0, 0);
             addNode(net, QStringLiteral("B"), 1, 0);
             addMany(net.edges, "E", n, [&](const QString &) {
                 return makeElement({{"type", pipe}, {"node1", QStringLiteral("A")}, {"node2", QStringLiteral("B")}});
             });
         },
         "E", "... edge was: ", 3, "edges in the network check: ERROR for edge ... Edge will be erased!", 0,
         0, 1, 0, 0, 2},
        {"edges at a node without name",
         [=](int n, NetData &net) {
             addNode(net, QStringLiteral("A"), 0, 0);
             net.nodes[QStringLiteral("X")] = makeElement({{"type", QStringLiteral("n")}, {"x", "0"}, {"y", "0"}});
             addMany(net.edges, "E", n, [&](const QString &key) {
                 return makeElement({{"name", key}, {"type", pipe}, {"node1", QStringLiteral("X")},
                                     {"node2", QStringLiteral("A")}});
             });
         },
         "E", "Node1 X not ok", 4, "edges in the network check: ERROR for edge ... Edge will be erased!", 3,
         0, 1, 1, 0, 1},
        {"nodes without name",
         [=](int n, NetData &net) {
             addMany(net.nodes, "N", n, [&](const QString &) { return makeElement({{"type", pipe}, {"x", "1"}, {"y", "2"}}); });
         },
         "N", "... node was: ", 3,
         "nodes in the network check: ERROR for current node: Could not find property name! Node will be erased!", 0,
         1, 0, 0, 0, 0},
        {"nodes without coordinates",
         [=](int n, NetData &net) {
             addMany(net.nodes, "N", n, [&](const QString &key) { return makeElement({{"name", key}, {"type", pipe}}); });
         },
         "N", "did not possess y-value. Set to 0.", 2,
         "nodes in the network check: Node ... did not possess x- or y-value. Set to 0.", 0, 0, 0, 0, 1, 0},
        {"drives without references",
         [=](int n, NetData &net) {
             addMany(net.nodes, "D", n, [&](const QString &key) { return makeElement({{"name", key}, {"type", drive}}); });
         },
         "D", "... drive was: ", 2, "drives in the network check: Drive ... Drive is excluded!", 0, 1, 0, 0, 0, 0},
        {"drives whose references are missing",
         [=](int n, NetData &net) {
             addMany(net.nodes, "D", n, [&](const QString &key) {
                 return makeElement({{"name", key}, {"type", drive}, {"gasnode", missing1}, {"driven", missing2}});
             });
         },
         "D", "Neither GASNODE M1 nor DRIVEN M2", 2, "drives in the network check: Drive ... Drive is excluded!", 0,
         1, 0, 0, 0, 0},
        {"drives placed at their gas node",
         [=](int n, NetData &net) {
             addNode(net, QStringLiteral("G"), 10, 20);
             addMany(net.nodes, "D", n, [&](const QString &key) {
                 return makeElement({{"name", key}, {"type", drive}, {"gasnode", QStringLiteral("G")}, {"driven", missing2}});
             });
         },
         "D", "did not possess x- or y-value. Set to (60,70).", 2,
         "drives in the network check: Drive ... did not possess x- or y-value. Set to (...).", 0, 0, 0, 0, 1, 1},
    };

    const int bound = int(FindingBound::perKind);
    for (const Kind &k : kinds) {
        std::vector<int> counts = {3, bound, bound + 1, 1234};
        // The flood as it was found: a million edges to missing nodes.
        if (QByteArray(k.name) == "edges to missing nodes")
            counts.push_back(1000000);
        for (const int n : counts) {
            QTest::addRow("%s, %d", k.name, n)
                << k.make << n << QString::fromLatin1(k.prefix) << QString::fromLatin1(k.marker) << k.linesPer
                << QString::fromLatin1(k.closing) << k.otherLines << n * k.nodesRemovedEach + k.nodesRemovedOnce
                << n * k.edgesRemovedEach << n * k.nodesLeftEach + k.nodesLeftOnce << 0;
        }
    }
}

void TestNetCheck::boundedFindings()
{
    QFETCH(NetMaker, make);
    QFETCH(int, n);
    QFETCH(QString, prefix);
    QFETCH(QString, marker);
    QFETCH(int, linesPer);
    QFETCH(QString, closing);
    QFETCH(int, otherLines);
    QFETCH(int, removedNodes);
    QFETCH(int, removedEdges);
    QFETCH(int, nodesLeft);
    QFETCH(int, edgesLeft);

    NetData net;
    make(n, net);
    const int bound = int(FindingBound::perKind);
    const int shown = std::min(n, bound);

    LogCapture log;
    int removed = -1;
    repairNetData(net, &removed);
    const QStringList console = log.consoleTexts();

    // The lines of the first findings, in key order; of a few, every line.
    QStringList marked;
    for (const QString &line : console)
        if (line.contains(marker))
            marked << line;
    QCOMPARE(marked.size(), shown);
    QVERIFY2(marked.first().contains(genKey(qPrintable(prefix), 0)), qPrintable(marked.first()));
    QVERIFY2(marked.last().contains(genKey(qPrintable(prefix), shown - 1)), qPrintable(marked.last()));

    // One line for the rest, with their exact number, before the sum of
    // the removals.
    const QStringList closingLines = console.filter(QStringLiteral("more such"));
    if (n <= bound)
        QCOMPARE(closingLines, QStringList());
    else
        QCOMPARE(closingLines, QStringList(QStringLiteral("... and %1 more such %2").arg(n - bound).arg(closing)));
    const bool anyRemoved = removedNodes + removedEdges > 0;
    if (anyRemoved) {
        QCOMPARE(console.last(), QStringLiteral("CRITICAL - %1 nodes and %2 edges had to be removed!")
                                     .arg(removedNodes)
                                     .arg(removedEdges));
    }
    const int expected = shown * linesPer + otherLines + (n > bound ? 1 : 0) + (anyRemoved ? 1 : 0);
    QCOMPARE(console.size(), expected);
    // The log holds the same lines, in the window and in the log alike.
    QCOMPARE(log.lines.size(), expected);

    // Every removal is done and counted.
    QCOMPARE(removed, removedNodes + removedEdges);
    QCOMPARE(int(net.nodes.size()), nodesLeft);
    QCOMPARE(int(net.edges.size()), edgesLeft);
    for (const auto &node : net.nodes) {
        QVERIFY(findPtr(node.second, QStringLiteral("x")));
        QVERIFY(findPtr(node.second, QStringLiteral("y")));
    }
}

QTEST_GUILESS_MAIN(TestNetCheck)
#include "tst_netcheck.moc"
