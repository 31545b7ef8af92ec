// The data steps of opening a workspace, run as the main window runs them:
// against the demo workspace and small fixture trees.

#include "logcapture.h"
#include "model/netdata.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "services/tarvoenv.h"
#include "services/tarvogeneralprops.h"
#include "loading/tarvoworkspace.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString fixtureRoot = QStringLiteral(TARVO_TEST_DATA "/openroad/ws");
const QString demoRoot = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");

element makeElement(const QString &name, const QString &type)
{
    element e;
    e.insertUnique(QStringLiteral("name"), name);
    e.insertUnique(QStringLiteral("type"), type);
    return e;
}

FormulaRecord record(const QString &expression)
{
    FormulaRecord r;
    r.category = QStringLiteral("results");
    r.expression = expression;
    return r;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &fi : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

class TestOpenRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void invalidChangesNothing_data();
    void invalidChangesNothing();
    void geometryOnly();
    void scenarioWithResults();
    void tablesClearedBeforeReading();
    void unreadableGeometryKeepsTheNetwork();
    void checkAndRepairRun();
    void perUserSettings();
    void demo_data();
    void demo();
};

void TestOpenRoad::initTestCase()
{
    // What the start-up does before any opening.
    tarvoGeneralProps::load(QString(), QString());
}

void TestOpenRoad::invalidChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("no network file") << fixtureRoot + "/caseA/caseA.geom.cfg";
    QTest::newRow("missing file") << fixtureRoot + "/caseA/sA/none.scen";
    QTest::newRow("style sheet in capitals") << fixtureRoot + "/style.QSS";
}

void TestOpenRoad::invalidChangesNothing()
{
    QFETCH(QString, file);

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/sA/sA.scen"), workspace, control));
    control.formulas.templateFormulas[QStringLiteral("p@S|A")] = record(QStringLiteral("1"));
    const QString previousPath = control.path();
    const QString previousRoot = workspace.root();
    TarvoCase *const previousCase = workspace.currentCase;
    const size_t nodes = net.nodes.size();
    QVERIFY(nodes > 0);

    LogCapture log;
    OpenWorkspaceTimes times;
    QVERIFY(!openWorkspace(file, workspace, control, &times));
    // The network on screen keeps the workspace it was read from.
    QCOMPARE(workspace.currentCase, previousCase);
    QCOMPARE(workspace.root(), previousRoot);
    QCOMPARE(workspace.fileInCaseDir(QStringLiteral("catdef.csv")),
             previousCase->caseDir() + QStringLiteral("/catdef.csv"));
    QCOMPARE(net.nodes.size(), nodes);
    QCOMPARE(net.edges.size(), size_t(1));
    QCOMPARE(control.path(), previousPath);
    QCOMPARE(control.formulas.templateFormulas.size(), size_t(1));
    QCOMPARE(times.initMs, qint64(0));
}

void TestOpenRoad::geometryOnly()
{
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/caseA.geom"), workspace, control));
    QCOMPARE(QDir(control.path()).canonicalPath(), QDir(fixtureRoot + "/caseA").canonicalPath());
    QCOMPARE(net.nodes.size(), size_t(2));
    QCOMPARE(net.edges.size(), size_t(1));
    // No scenario: neither its values nor the result file.
    QVERIFY(!findPtr(net.nodes.at(QStringLiteral("A")), QStringLiteral("pset")));
    QVERIFY(!findPtr(net.nodes.at(QStringLiteral("B")), QStringLiteral("p")));
    QCOMPARE(QFileInfo(control.formulas.topologyFormulaFile).fileName(), QStringLiteral("caseA.formulas"));
}

void TestOpenRoad::scenarioWithResults()
{
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    OpenWorkspaceTimes times;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/sA/sA.scen"), workspace, control, &times));
    QCOMPARE(QDir(control.path()).canonicalPath(), QDir(fixtureRoot + "/caseA/sA").canonicalPath());
    QCOMPARE(net.nodes.at(QStringLiteral("A")).value(QStringLiteral("pset")), QStringLiteral("60"));
    QCOMPARE(net.nodes.at(QStringLiteral("B")).value(QStringLiteral("p")), QStringLiteral("55.5"));
    QCOMPARE(QFileInfo(control.constraints.constraintFile).absolutePath(),
             QFileInfo(fixtureRoot + "/caseA/sA/x").absolutePath());
    QVERIFY(times.totalMs >= times.readMs);
}

void TestOpenRoad::tablesClearedBeforeReading()
{
    NetData net;
    NetDataControl control(&net, QString());
    control.formulas.fileFormulas[QStringLiteral("p@A")] = record(QStringLiteral("1"));
    control.formulas.templateFormulas[QStringLiteral("p@S|A")] = record(QStringLiteral("2"));
    control.constraints.fileConstraints[QStringLiteral("c0,p@A")] = record(QStringLiteral("3"));
    control.constraints.templateConstraints[QStringLiteral("c0,p@S|A")] = record(QStringLiteral("4"));
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/caseA.geom"), workspace, control));
    QVERIFY(control.formulas.fileFormulas.empty());
    QVERIFY(control.formulas.templateFormulas.empty());
    QVERIFY(control.constraints.fileConstraints.empty());
    QVERIFY(control.constraints.templateConstraints.empty());
}

void TestOpenRoad::unreadableGeometryKeepsTheNetwork()
{
    // A file that gives a case whose topology cannot be read is a failed
    // opening: the network read before stays with its workspace and path,
    // and the failure names the topology file and the reason.
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/sA/sA.scen"), workspace, control));
    const size_t nodes = net.nodes.size();
    QVERIFY(nodes > 0);
    const QString path = control.path();
    TarvoCase *const caseBefore = workspace.currentCase;
    LogCapture log;
    OpenWorkspaceTimes times;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseB/sB/sB.scen"), workspace, control, &times));
    QVERIFY(!times.topologyRead);
    QCOMPARE(times.topologyFile, fixtureRoot + QStringLiteral("/caseB/caseB.geom"));
    QVERIFY2(times.failure.contains(times.topologyFile + QStringLiteral(" does not exist")),
             qPrintable(times.failure));
    QCOMPARE(net.nodes.size(), nodes);
    QCOMPARE(workspace.currentCase, caseBefore);
    QCOMPARE(control.path(), path);
    QCOMPARE(times.initMs, qint64(0));
}

void TestOpenRoad::checkAndRepairRun()
{
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseC/caseC.geom"), workspace, control));
    QVERIFY(net.edges.find(QStringLiteral("P1")) != net.edges.end());
    QVERIFY(net.edges.find(QStringLiteral("P2")) == net.edges.end());
    QCOMPARE(log.consoleCount(QStringLiteral("ERROR for edge P2: Could not find node2 Z! Edge will be erased!")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("CRITICAL - 0 nodes and 1 edges had to be removed!")), 1);
}

void TestOpenRoad::perUserSettings()
{
    QTemporaryDir dir;
    QVERIFY(copyTree(fixtureRoot + QStringLiteral("/caseA"), dir.path() + QStringLiteral("/caseA")));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/generalsettings_") + userName() + QStringLiteral(".csv"),
                      "road probe;user keys;text;42;;\n"));

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(dir.path() + QStringLiteral("/caseA/caseA.geom"), workspace, control));
    QCOMPARE(tarvoGeneralProps::get(QStringLiteral("road probe")), QStringLiteral("42"));
}

void TestOpenRoad::demo_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("withResults");
    QTest::newRow("text scen1") << demoRoot + "/case1/scen1/scen1.scen" << true;
    QTest::newRow("text scen2") << demoRoot + "/case1/scen2/scen2.scen" << true;
    QTest::newRow("text geometry") << demoRoot + "/case1/demo.geom" << false;
    QTest::newRow("json scen1") << demoRoot + "/case1/scen1/scen1.scen.jsn" << true;
    QTest::newRow("json scen2") << demoRoot + "/case1/scen2/scen2.scen.jsn" << true;
    QTest::newRow("json geometry") << demoRoot + "/case1/demo.geom.jsn" << false;
}

void TestOpenRoad::demo()
{
    QFETCH(QString, file);
    QFETCH(bool, withResults);

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    QVERIFY(openWorkspace(file, workspace, control));

    QVERIFY(net.nodes.size() > 10);
    QVERIFY(net.edges.size() > 10);
    QVERIFY(net.assembledSubnets.find(QStringLiteral("CS2")) != net.assembledSubnets.end());
    // The demo network is sound: no finding, no removal.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Check with findings!")), 0);
    QCOMPARE(log.consoleCount(QStringLiteral("had to be removed")), 0);
    // The result file of the sub-networks is read only with a scenario.
    const QString *pIn = findPtr(net.assembledSubnets.at(QStringLiteral("CS2")), QStringLiteral("P_in"));
    QCOMPARE(pIn != nullptr, withResults);

    // Sub-network expanded, both formula files read and applied, template
    // formulas kept.
    QVERIFY(net.getElement(QStringLiteral("CS2|A1")));
    QCOMPARE(control.formulas.fileFormulas.size(), size_t(5));
    QCOMPARE(control.formulas.templateFormulas.size(), size_t(3));
    QCOMPARE(log.consoleCount(QStringLiteral("\nWorkspace formulas read and applied!\n")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("\nTopology formulas read and applied!\n")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("\nGeneral constraints read!\n")), withResults ? 1 : 0);
    QCOMPARE(control.constraints.fileConstraints.empty(), !withResults);
    // The "results" formulas ran after the result file of the sub-networks
    // was read: a template formula over two values only that file holds.
    if (withResults) {
        const element *unit = net.getElement(QStringLiteral("CS2|C_A"));
        const element *in = net.getElement(QStringLiteral("CS2|A1"));
        const element *out = net.getElement(QStringLiteral("CS2|A2"));
        QVERIFY(unit && in && out);
        const double expected = out->getDouble(QStringLiteral("p"), 0) - in->getDouble(QStringLiteral("p"), 0);
        QVERIFY(expected > 1);
        QCOMPARE(unit->getDouble(QStringLiteral("dp"), 0), expected);
    }
}

QTEST_GUILESS_MAIN(TestOpenRoad)
#include "tst_openroad.moc"
