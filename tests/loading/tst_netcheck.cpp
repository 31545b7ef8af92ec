// Check and repair of broken networks: each fixture of tests/data/netcheck is
// a network (<name>.net), the console lines the check and repair must write
// (<name>.console) and the network they must leave (<name>.after).

#include "logcapture.h"
#include "loading/netcheck.h"
#include "model/netdata.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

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

} // namespace

class TestNetCheck : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void boxShowsBeginning();
    void checkEdgeAtDrive();
    void nodeCoordinatesOnce();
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

QTEST_GUILESS_MAIN(TestNetCheck)
#include "tst_netcheck.moc"
