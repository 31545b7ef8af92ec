// The data steps of opening a workspace, run as the main window runs them:
// against the demo workspace and small fixture trees.

#include "logcapture.h"
#include "model/netdata.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "services/startup.h"
#include "services/tarvoenv.h"
#include "services/tarvogeneralprops.h"
#include "loading/tarvoworkspace.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both folders come from macros set by the build. Tests that add or change files work on a copy in
// a temporary folder, so these trees stay as they are.
const QString fixtureRoot = QStringLiteral(TARVO_TEST_DATA "/openroad/ws");
const QString demoRoot = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");

element makeElement(const QString &name, const QString &type)
{
    element e;
    e.insertUnique(QStringLiteral("name"), name);
    e.insertUnique(QStringLiteral("type"), type);
    return e;
}

// Gives the tables something to hold; the tests look at the number of records, not at their
// expressions.
FormulaRecord record(const QString &expression)
{
    FormulaRecord r;
    r.category = QStringLiteral("results");
    r.expression = expression;
    return r;
}


} // namespace

// The general settings are reached through static functions and so are shared by the tests of this
// process. Networks, controls and workspaces are local to each test.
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
    void removedElementsAreTold_data();
    void removedElementsAreTold();
    void perUserSettings();
    void failedOpeningKeepsEveryGeneralSetting();
    void refusalSaysWhy_data();
    void refusalSaysWhy();
    void unreadableFilesAreTold_data();
    void unreadableFilesAreTold();
    void demo_data();
    void demo();
};

// QtTest calls this slot once, before the first test.
void TestOpenRoad::initTestCase()
{
    // What the start-up does before any opening.
    tarvoGeneralProps::load(QString(), QString());
}

// None of these paths leads to a case. The first contains .geom, but not at its end. The plus
// binds tighter than the stream operator, so each path is complete before it is added to the row.
void TestOpenRoad::invalidChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("no network file") << fixtureRoot + "/caseA/caseA.geom.cfg";
    QTest::newRow("missing file") << fixtureRoot + "/caseA/sA/none.scen";
    QTest::newRow("style sheet in capitals") << fixtureRoot + "/style.QSS";
}

// A successful opening first builds a state worth losing, then the refused one must leave every
// part of it alone: workspace, network, path and tables.
void TestOpenRoad::invalidChangesNothing()
{
    QFETCH(QString, file);

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/sA/sA.scen"), workspace, control));
    // Added by hand after the first opening. A successful opening would empty this table, so the
    // record still being there shows that the refusal came before the clearing.
    control.formulas.templateFormulas[QStringLiteral("p@S|A")] = record(QStringLiteral("1"));
    const QString previousPath = control.path();
    const QString previousRoot = workspace.root();
    // The case is compared by address later on, so even an equal case built anew would be noticed.
    TarvoCase *const previousCase = workspace.currentCase;
    const size_t nodes = net.nodes.size();
    QVERIFY(nodes > 0);

    LogCapture log;
    OpenWorkspaceTimes times;
    // The return value tells whether the file led to a case. It is false here; for a case whose
    // topology cannot be read it is true, and times.topologyRead is what tells the failure.
    QVERIFY(!openWorkspace(file, workspace, control, &times));
    // The network on screen keeps the workspace it was read from.
    QCOMPARE(workspace.currentCase, previousCase);
    QCOMPARE(workspace.root(), previousRoot);
    // Looks up a file through the workspace to show that relative names still resolve to the
    // folder of the former case, not just that the pointer is unchanged.
    QCOMPARE(workspace.fileInCaseDir(QStringLiteral("catdef.csv")),
             previousCase->caseDir() + QStringLiteral("/catdef.csv"));
    QCOMPARE(net.nodes.size(), nodes);
    QCOMPARE(net.edges.size(), size_t(1));
    QCOMPARE(control.path(), previousPath);
    QCOMPARE(control.formulas.templateFormulas.size(), size_t(1));
    // Stays 0 because the opening ended before that step was reached.
    QCOMPARE(times.initMs, qint64(0));
}

// The counterpart to scenarioWithResults on the same case: what the scenario adds there must be
// absent here.
void TestOpenRoad::geometryOnly()
{
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/caseA.geom"), workspace, control));
    // The canonical form resolves links and dots on both sides, so two spellings of the same
    // folder compare as equal. For a geometry file the path is the case folder.
    QCOMPARE(QDir(control.path()).canonicalPath(), QDir(fixtureRoot + "/caseA").canonicalPath());
    QCOMPARE(net.nodes.size(), size_t(2));
    QCOMPARE(net.edges.size(), size_t(1));
    // No scenario: neither its values nor the result file.
    QVERIFY(!findPtr(net.nodes.at(QStringLiteral("A")), QStringLiteral("pset")));
    // findPtr gives a null pointer for a missing property, so this asks for its presence and not
    // for its value.
    QVERIFY(!findPtr(net.nodes.at(QStringLiteral("B")), QStringLiteral("p")));
    // The name is derived from the geometry, caseA.geom to caseA.formulas.
    QCOMPARE(QFileInfo(control.formulas.topologyFormulaFile).fileName(), QStringLiteral("caseA.formulas"));
}

// Opening the scenario file brings in three sources: the network from the case's geometry, pset of
// A from the scenario and p of B from the results.
void TestOpenRoad::scenarioWithResults()
{
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    OpenWorkspaceTimes times;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/sA/sA.scen"), workspace, control, &times));
    // With a scenario the path is the scenario folder, one level below the one geometryOnly
    // expects.
    QCOMPARE(QDir(control.path()).canonicalPath(), QDir(fixtureRoot + "/caseA/sA").canonicalPath());
    QCOMPARE(net.nodes.at(QStringLiteral("A")).value(QStringLiteral("pset")), QStringLiteral("60"));
    QCOMPARE(net.nodes.at(QStringLiteral("B")).value(QStringLiteral("p")), QStringLiteral("55.5"));
    // absolutePath drops the last part of a name. The "x" is a placeholder for a file name and
    // need not exist; what remains is the folder sA.
    QCOMPARE(QFileInfo(control.constraints.constraintFile).absolutePath(),
             QFileInfo(fixtureRoot + "/caseA/sA/x").absolutePath());
    // Reading is a part of the whole. Equal values are allowed, since a quick opening can round
    // both to the same millisecond.
    QVERIFY(times.totalMs >= times.readMs);
}

// Fills the four tables before any opening. The case brings no records of its own, so each table
// must end up empty. Unlike loadFormulasAndConstraints alone, an opening drops the template
// records too.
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
    // Returns true because sB.scen does give a case. A caller that looked at the return value
    // alone would take this for a success; topologyRead has to be checked as well.
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseB/sB/sB.scen"), workspace, control, &times));
    QVERIFY(!times.topologyRead);
    // Names the geometry of the case, not the scenario file that was asked for, since the geometry
    // is what is missing.
    QCOMPARE(times.topologyFile, fixtureRoot + QStringLiteral("/caseB/caseB.geom"));
    QVERIFY2(times.failure.contains(times.topologyFile + QStringLiteral(" does not exist")),
             qPrintable(times.failure));
    QCOMPARE(net.nodes.size(), nodes);
    // The new case was already found at this point, yet the workspace must still show the old one,
    // so that it fits the network that was kept.
    QCOMPARE(workspace.currentCase, caseBefore);
    QCOMPARE(control.path(), path);
    QCOMPARE(times.initMs, qint64(0));
}

// Shows that an opening runs the network check: P1 has both its ends and stays, P2 points to a
// missing node Z and goes. The opening itself still succeeds.
void TestOpenRoad::checkAndRepairRun()
{
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseC/caseC.geom"), workspace, control));
    QVERIFY(net.edges.find(QStringLiteral("P1")) != net.edges.end());
    QVERIFY(net.edges.find(QStringLiteral("P2")) == net.edges.end());
    // Two messages are expected for one removal, one for the edge with its reason and one summary
    // with the totals.
    QCOMPARE(log.consoleCount(QStringLiteral("ERROR for edge P2: Could not find node2 Z! Edge will be erased!")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("CRITICAL - 0 nodes and 1 edges had to be removed!")), 1);
}

// Elements the network check removes are counted in the one warning after
// the opening, which points to the log for each of them; the log lines of
// the check stay.  Both file forms; with and without skipped lines beside.
void TestOpenRoad::removedElementsAreTold_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<QByteArray>("lines");   // added to the topology of nodes A and B
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("logged");     // a console line of the check, "" for none
    QTest::addColumn<qint64>("skipped");     // lines of the topology the reader could not use

    // The baseline: an edge between A and B, which both exist, gives no removal and no message.
    QTest::newRow("text, nothing removed") << false << QByteArray("p, name=P1, node1=A, node2=B\n") << 0 << ""
                                           << qint64(0);
    QTest::newRow("text, edge to a missing node")
        << false << QByteArray("p, name=P2, node1=A, node2=Z\n") << 1
        << "ERROR for edge P2: Could not find node2 Z! Edge will be erased!" << qint64(0);
    // Both ends are missing, but the edge counts once and the message names node1, the end that is
    // checked first.
    QTest::newRow("text, self-loop at a missing node")
        << false << QByteArray("p, name=P3, node1=L, node2=L\n") << 1
        << "ERROR for edge P3: Could not find node1 L! Edge will be erased!" << qint64(0);
    // The length is given because a NUL byte ends a plain string: without it just the 19 bytes up
    // to "node1=A" would be left. The full line has 30 bytes, and the end's name is then A plus a
    // NUL, which is not node A.
    QTest::newRow("text, NUL byte in an end's name")
        << false << QByteArray("p, name=P4, node1=A\0, node2=B\n", 30) << 1 << "... edge was: P4" << qint64(0);
    // Three removals: the node with an empty name, the edge P5 whose node1 is empty, and the drive
    // D1 that has no ends. A name that is present but empty passes the reader, so no line counts
    // as skipped.
    QTest::newRow("text, node without name, its edge and a drive nowhere")
        << false << QByteArray("n, x=1, name=, y=1\np, name=P5, node1=, node2=A\nd, name=D1\n") << 3
        << "... drive was: D1" << qint64(0);
    // The two counts are separate. P2 and P6 enter the network and are removed by the check, 2 in
    // total; the zz line never becomes an element and counts as 1 skipped line.
    QTest::newRow("text, removed edges and a skipped line")
        << false << QByteArray("p, name=P2, node1=A, node2=Z\nzz, name=Q\np, name=P6, node1=Y, node2=B\n") << 2
        << "... edge was: P6" << qint64(1);
    // The comma stands at the start of the line because these lines continue the JSON object after
    // node B.
    QTest::newRow("JSON lines, nothing removed")
        << true << QByteArray(",\"P1\": {\"obj_type\": \"p\", \"node1\": \"A\", \"node2\": \"B\"}\n") << 0 << ""
        << qint64(0);
    QTest::newRow("JSON lines, edge to a missing node")
        << true << QByteArray(",\"P2\": {\"obj_type\": \"p\", \"node1\": \"A\", \"node2\": \"Z\"}\n") << 1
        << "ERROR for edge P2: Could not find node2 Z! Edge will be erased!" << qint64(0);
    // The entry for Q is not valid JSON. Just that one line is lost, and P2 on the line before it
    // is still read and then removed.
    QTest::newRow("JSON lines, removed edge and a skipped line")
        << true
        << QByteArray(",\"P2\": {\"obj_type\": \"p\", \"node1\": \"Z\", \"node2\": \"Z\"}\n,\"Q\": {oops}\n") << 1
        << "... edge was: P2" << qint64(1);
}

void TestOpenRoad::removedElementsAreTold()
{
    QFETCH(bool, json);
    QFETCH(QByteArray, lines);
    QFETCH(int, removed);
    QFETCH(QString, logged);
    QFETCH(qint64, skipped);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The geometry needs a case folder of its own, c, below the root. The ending decides which of
    // the two readers is used.
    const QString geom = dir.path() + (json ? QStringLiteral("/c/c.geom.jsn") : QStringLiteral("/c/c.geom"));
    // Both forms describe the same nodes A and B. The JSON text closes its object after the added
    // lines.
    QVERIFY(writeFile(geom, json ? "{\n\"A\": {\"obj_type\": \"n\", \"x\": 0, \"y\": 0}\n"
                                   ",\"B\": {\"obj_type\": \"n\", \"x\": 9, \"y\": 0}\n"
                                       + lines + "}\n"
                                 : "n, name=A, x=0, y=0\nn, name=B, x=9, y=0\n" + lines));

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    OpenWorkspaceTimes times;
    QVERIFY(openWorkspace(geom, workspace, control, &times));
    QVERIFY(times.topologyRead);
    QCOMPARE(times.removedByCheck, removed);
    // Each entry carries its own number of lines, so the total is their sum and not the number of
    // entries.
    qint64 unusable = 0;
    for (const TarvoReader::UnusableLines &u : times.unusable)
        unusable += u.lines;
    QCOMPARE(unusable, skipped);
    // An empty text marks the rows without a message to look for.
    if (!logged.isEmpty())
        QCOMPARE(log.consoleCount(logged), 1);

    const QString warning = unusableLinesWarning(times.unusable, times.unreadable, times.removedByCheck);
    // Nothing removed and nothing skipped must give no warning at all. The test ends here because
    // the checks below need a text.
    if (removed == 0 && skipped == 0) {
        QCOMPARE(warning, QString());
        return;
    }
    // Singular and plural differ: 1 gives "1 element was removed", 3 gives "3 elements were
    // removed".
    const QString count = removed == 1 ? QStringLiteral("1 element was removed by the network check.")
                                       : QStringLiteral("%1 elements were removed by the network check.").arg(removed);
    // Comparing the two truth values checks both directions: the sentence must be there when
    // something was removed and must be absent otherwise. The next line does the same for skipped
    // lines.
    QCOMPARE(warning.contains(count), removed > 0);
    QCOMPARE(warning.contains(QStringLiteral("could not be used and were skipped")), skipped > 0);
    // Alone, the sentence about removals follows the opening words directly. Beside skipped lines
    // it becomes a paragraph of its own that begins with "Besides,".
    if (removed > 0 && skipped == 0)
        QVERIFY2(warning.startsWith(QStringLiteral("The network was opened, but ") + count), qPrintable(warning));
    if (removed > 0 && skipped > 0)
        QVERIFY2(warning.contains(QStringLiteral("\n\nBesides, ") + count), qPrintable(warning));
    // One pointer to the log, at the end.
    const QString pointer = QStringLiteral("Each of them is in the log ") + QDir::toNativeSeparators(logFilePath());
    // Both parts of the warning share this pointer. If each part added its own, the count would be
    // 2.
    QCOMPARE(warning.count(QStringLiteral("Each of them is")), 1);
    QVERIFY2(warning.endsWith(QStringLiteral("\n\n") + pointer), qPrintable(warning));
}

// The settings file lies in the workspace root, the parent of the case folder, so the case is
// copied and the file is added to the copy.
void TestOpenRoad::perUserSettings()
{
    QTemporaryDir dir;
    QVERIFY(copyTree(fixtureRoot + QStringLiteral("/caseA"), dir.path() + QStringLiteral("/caseA")));
    // The name contains the current user's name, so the test works for whoever runs it. The first
    // field is the key and the fourth, 42, the value that get returns below.
    QVERIFY(writeFile(dir.path() + QStringLiteral("/generalsettings_") + userName() + QStringLiteral(".csv"),
                      "road probe;user keys;text;42;;\n"));

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(dir.path() + QStringLiteral("/caseA/caseA.geom"), workspace, control));
    QCOMPARE(tarvoGeneralProps::get(QStringLiteral("road probe")), QStringLiteral("42"));
}

void TestOpenRoad::failedOpeningKeepsEveryGeneralSetting()
{
    // A root whose per-user settings add a key and retype a built-in one,
    // and whose topology is empty: the opening is refused and the store of
    // general settings is as it was, every column of it.
    const QString bad = QStringLiteral(TARVO_TEST_DATA "/openroad/leakedsettings");
    QTemporaryDir dir;
    QVERIFY(copyTree(bad + QStringLiteral("/c"), dir.path() + QStringLiteral("/c")));
    // The prepared file has a neutral name and gets the user's name just in the copy.
    QVERIFY(QFile::copy(bad + QStringLiteral("/generalsettings.csv"),
                        dir.path() + QStringLiteral("/generalsettings_") + userName() + QStringLiteral(".csv")));

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    // A good opening comes first, because it may load settings itself. The snapshot is taken after
    // it, so the later comparison sees only what the failed opening did.
    QVERIFY(openWorkspace(fixtureRoot + QStringLiteral("/caseA/sA/sA.scen"), workspace, control));
    // Held by value, so that later changes to the store do not reach it.
    const tarvoGeneralProps::Store before = tarvoGeneralProps::snapshot();
    // If the key were already known, finding it afterwards would say nothing about the failed
    // opening.
    QVERIFY(before.value.find(QStringLiteral("leaked key")) == before.value.end());

    OpenWorkspaceTimes times;
    QVERIFY(openWorkspace(dir.path() + QStringLiteral("/c/c.geom"), workspace, control, &times));
    // The case exists, so openWorkspace returned true; the empty geometry shows up in topologyRead
    // and in the failure text.
    QVERIFY2(!times.topologyRead && times.failure.contains(QStringLiteral("is empty")), qPrintable(times.failure));
    const tarvoGeneralProps::Store after = tarvoGeneralProps::snapshot();
    // An unknown key gives an empty string. The comparison of the tables below also covers a key
    // stored with an empty value.
    QCOMPARE(tarvoGeneralProps::get(QStringLiteral("leaked key")), QString());
    // Compared before the contents because a failure here prints both sizes, while the checks
    // below print just the expression.
    QCOMPARE(after.value.size(), before.value.size());
    QVERIFY(after.value == before.value);
    // A setting has an entry in several tables. A retyped built-in key could keep its value and
    // still differ in type or category, so each table is compared.
    QVERIFY(after.category == before.category);
    QVERIFY(after.type == before.type);
    QVERIFY(after.defaultValue == before.defaultValue);
    QVERIFY(after.allowed == before.allowed);
}

void TestOpenRoad::refusalSaysWhy_data()
{
    QTest::addColumn<QString>("file");  // below a scratch folder holding ws/caseA
    // A %1 in this column is replaced by the scratch folder, whose name is known only when the row
    // runs.
    QTest::addColumn<QString>("words"); // what follows "the file "
    QTest::newRow("missing file") << "ws/caseA/sA/none.scen" << "does not exist";
    // The ending is right here, so judging by the name alone would accept it.
    QTest::newRow("directory named x.scen") << "ws/caseA/x.scen" << "is a directory, not a file";
    QTest::newRow("notes.txt") << "ws/caseA/notes.txt"
                               << "is neither a geometry nor a scenario file: its name must end in .geom, "
                                  ".scen, .geom.jsn or .scen.jsn";
    QTest::newRow("style sheet in capitals") << "ws/caseA/style.QSS"
                                             << "is neither a geometry nor a scenario file: its name must end "
                                                "in .geom, .scen, .geom.jsn or .scen.jsn";
    QTest::newRow("link to itself") << "ws/caseA/sA/loop.scen" << "is a loop of symbolic links";
    // For a link to a missing file the text also names the target; otherwise the user would see an
    // entry in the folder and be told that it does not exist.
    QTest::newRow("link to nothing") << "ws/caseA/sA/gone.scen"
                                     << "does not exist (a symbolic link to %1/ws/caseA/sA/nothing.scen)";
    // Read, a pipe would block the opening until something writes to it.
    QTest::newRow("named pipe") << "ws/caseA/sA/pipe.scen" << "is not a regular file (a device, pipe or socket)";
}

void TestOpenRoad::refusalSaysWhy()
{
    QFETCH(QString, file);
    QFETCH(QString, words);
    // The tree gets every special entry in every row, and the row then picks the one to open.
    QTemporaryDir dir;
    const QString ws = dir.path() + QStringLiteral("/ws");
    QVERIFY(copyTree(fixtureRoot + QStringLiteral("/caseA"), ws + QStringLiteral("/caseA")));
    QVERIFY(QDir().mkpath(ws + QStringLiteral("/caseA/x.scen")));
    QVERIFY(writeFile(ws + QStringLiteral("/caseA/notes.txt"), "notes\n"));
    QVERIFY(writeFile(ws + QStringLiteral("/caseA/style.QSS"), "QWidget {}\n"));
    // QFile::link takes the target first and the link second. The same name for both makes a link
    // that points to itself.
    QVERIFY(QFile::link(ws + QStringLiteral("/caseA/sA/loop.scen"), ws + QStringLiteral("/caseA/sA/loop.scen")));
    // The target nothing.scen is never created, so the link leads nowhere.
    QVERIFY(QFile::link(ws + QStringLiteral("/caseA/sA/nothing.scen"), ws + QStringLiteral("/caseA/sA/gone.scen")));
    // A POSIX call, so the path must be in the encoding of the file system. It returns 0 on
    // success.
    QVERIFY(::mkfifo(QFile::encodeName(ws + QStringLiteral("/caseA/sA/pipe.scen")).constData(), 0600) == 0);

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    OpenWorkspaceTimes times;
    const QString path = dir.path() + QLatin1Char('/') + file;
    QVERIFY(!openWorkspace(path, workspace, control, &times));
    // The whole text is compared, not a part of it. The path is shown as it was asked for, with
    // native separators, and for a row without %1 the inner arg leaves the words unchanged.
    QCOMPARE(times.failure, QStringLiteral("Could not open %1:\nthe file %2.")
                                .arg(QDir::toNativeSeparators(path), words.arg(dir.path())));
    // Plain words: no function of the program is named.
    QVERIFY(!times.failure.contains(QStringLiteral("::")));
}

void TestOpenRoad::unreadableFilesAreTold_data()
{
    // What is done to the copy of ws/caseA, and what the opening gives.
    QTest::addColumn<QString>("change");
    // The first two columns mirror the two stages of an opening: the file gave a case, and its
    // topology gave a network. Just the second stage can fail with the first one passed.
    QTest::addColumn<bool>("opened");    // the file gave a case
    QTest::addColumn<bool>("usable");    // the topology gave a network
    QTest::addColumn<QString>("failure"); // a part of the refusal, "" for none
    QTest::addColumn<QString>("warning"); // a part of the warning after the opening, "" for none
    QTest::addColumn<QString>("log");     // a part of the log lines

    // The reason in parentheses is the system's text for a refused permission.
    const QString denied = QStringLiteral("cannot be read (Permission denied)");
    // The missing sA.res is noted in the log but causes no warning. The rows below show that a
    // file which exists and cannot be read does.
    QTest::newRow("nothing changed") << "" << true << true << "" << "" << "caseA/sA/sA.res (does not exist)";
    // An unreadable scenario does not stop the opening: the network is shown, and the warning
    // names the file. The same goes for results and configuration files. The %1 stands for the
    // workspace root.
    QTest::newRow("scenario of mode 000") << "scen000" << true << true << ""
                                          << "caseA/sA/sA.scen " + denied
                                          << "cannot read file %1/caseA/sA/sA.scen (" + denied + ")";
    QTest::newRow("results of mode 000") << "res000" << true << true << "" << "caseA/sA/sA.res " + denied
                                         << "cannot read file %1/caseA/sA/sA.res (" + denied + ")";
    QTest::newRow("results are a directory") << "resdir" << true << true << ""
                                             << "caseA/sA/sA.res is a directory, not a file"
                                             << "sA.res (is a directory, not a file)";
    QTest::newRow("case configuration of mode 000")
        << "cfg000" << true << true << "" << "caseA/caseA.geom.cfg " + denied
        << "Case config file cannot be read (Permission denied): %1/caseA/caseA.geom.cfg";
    QTest::newRow("scenconfig.jsn of mode 000")
        << "scenconfig000" << true << true << "" << "caseA/sA/scenconfig.jsn " + denied
        << "readUnifiedScenConfig: cannot open file %1/caseA/sA/scenconfig.jsn: " + denied;
    // The topology is the one file the opening cannot do without. The case is found, the network
    // is not, so there is a failure text and no warning.
    QTest::newRow("topology links to itself") << "geomloop" << true << false
                                              << "caseA/caseA.geom is a loop of symbolic links" << ""
                                              << "caseA.geom (is a loop of symbolic links)";
    QTest::newRow("topology is a named pipe") << "geomfifo" << true << false
                                              << "caseA/caseA.geom is not a regular file" << ""
                                              << "TarvoWorkspace set to";
    // Without access to the folder it cannot even be said whether the scenario exists. No case is
    // found, so both flags are false.
    QTest::newRow("scenario folder of mode 000")
        << "folder000" << false << false
        << "the file cannot be reached: a folder on its path may not be entered (Permission denied)." << ""
        << "TarvoWorkspace::fromFile(): File cannot be reached";
}

// Runs the opening in a separate driver program, because permissions have no effect on a
// privileged user and the driver can change to another one. The test prepares the tree, starts the
// driver and reads the result from its output.
void TestOpenRoad::unreadableFilesAreTold()
{
    QFETCH(QString, change);
    QFETCH(bool, opened);
    QFETCH(bool, usable);
    QFETCH(QString, failure);
    QFETCH(QString, warning);
    QFETCH(QString, log);

    // Below /tmp, open to everyone: the driver reads it as another user.
    QTemporaryDir dir(QStringLiteral("/tmp/tarvo-unreadable-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString ws = dir.path() + QStringLiteral("/ws");
    QVERIFY(copyTree(fixtureRoot + QStringLiteral("/caseA"), ws + QStringLiteral("/caseA")));
    const QString scen = ws + QStringLiteral("/caseA/sA");
    QVERIFY(writeFile(scen + QStringLiteral("/solverconfig.jsn"), "{}\n"));
    // Written so that the row scenconfig000 has an existing file to lock.
    QVERIFY(writeFile(scen + QStringLiteral("/scenconfig.jsn"), "{}\n"));
    // QTemporaryDir makes its folder accessible to the owner alone. Each folder on the way down is
    // opened, since one closed level would block the other user from everything below it.
    for (const QString &d : {dir.path(), ws, ws + QStringLiteral("/caseA"), scen})
        QVERIFY(::chmod(QFile::encodeName(d).constData(), 0777) == 0);

    // Mode 0 takes every right away. On a folder this also prevents reaching the files in it.
    const auto noRead = [](const QString &path) { return ::chmod(QFile::encodeName(path).constData(), 0) == 0; };
    // The empty change of the first row matches no branch and leaves the copy as it is.
    if (change == QLatin1String("scen000")) {
        QVERIFY(noRead(scen + QStringLiteral("/sA.scen")));
    } else if (change == QLatin1String("res000")) {
        // The copied scenario has no sA.res, so the file is written first and locked afterwards.
        QVERIFY(writeFile(scen + QStringLiteral("/sA.res"), "name=N1, p=1\n"));
        QVERIFY(noRead(scen + QStringLiteral("/sA.res")));
    } else if (change == QLatin1String("resdir")) {
        QVERIFY(QDir().mkpath(scen + QStringLiteral("/sA.res")));
    } else if (change == QLatin1String("cfg000")) {
        QVERIFY(noRead(ws + QStringLiteral("/caseA/caseA.geom.cfg")));
    } else if (change == QLatin1String("scenconfig000")) {
        QVERIFY(noRead(scen + QStringLiteral("/scenconfig.jsn")));
    } else if (change == QLatin1String("geomloop")) {
        const QString geom = ws + QStringLiteral("/caseA/caseA.geom");
        // The old file must go first; neither a link nor a pipe can be created under a name that
        // is taken.
        QVERIFY(QFile::remove(geom));
        QVERIFY(QFile::link(geom, geom));
    } else if (change == QLatin1String("geomfifo")) {
        const QString geom = ws + QStringLiteral("/caseA/caseA.geom");
        QVERIFY(QFile::remove(geom));
        // The pipe is readable for everyone, so it must be refused for its kind and not for its
        // permissions.
        QVERIFY(::mkfifo(QFile::encodeName(geom).constData(), 0644) == 0);
    } else if (change == QLatin1String("folder000")) {
        QVERIFY(noRead(scen));
    }

    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home, data and runtime folders point into the scratch tree, so the driver does not depend on
    // or write to those of the person running the test.
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("TARVO_BATCH"), QStringLiteral("1"));
    driver.setProcessEnvironment(env);
    driver.start(QStringLiteral(OPENDRIVER_PATH), {scen + QStringLiteral("/sA.scen")});
    // Waits up to two minutes. An opening that blocked on the named pipe would end up here as a
    // failure.
    QVERIFY(driver.waitForFinished(120000));
    const QString out = QString::fromUtf8(driver.readAllStandardOutput());
    const QString err = QString::fromUtf8(driver.readAllStandardError());
    // Make the tree removable again.
    for (const QString &d : {scen, scen + QStringLiteral("/sA.scen"), scen + QStringLiteral("/sA.res"),
                             ws + QStringLiteral("/caseA/caseA.geom.cfg"), scen + QStringLiteral("/scenconfig.jsn")})
        ::chmod(QFile::encodeName(d).constData(), 0755);
    // Modes are restored before this point because a skip or a failed check leaves the function at
    // once. The scenario folder comes first in that loop, as its files cannot be reached before;
    // names that do not exist in a row are passed over.
    if (out.startsWith(QStringLiteral("NO-USER")))
        QSKIP("the driver cannot become a user that file permissions apply to");
    QCOMPARE(driver.exitCode(), 0);

    const auto field = [&out](const char *tag) {
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(tag)))
                return line.mid(int(qstrlen(tag))).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return QStringLiteral("<none>");
    };
    QCOMPARE(field("OPENED:"), opened ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(field("USABLE:"), usable ? QStringLiteral("1") : QStringLiteral("0"));
    // An empty column is a demand, not a gap: the driver must then report no failure. The warning
    // below is treated the same way.
    if (failure.isEmpty())
        QCOMPARE(field("FAILURE:"), QString());
    else
        QVERIFY2(field("FAILURE:").contains(failure), qPrintable(field("FAILURE:")));
    if (warning.isEmpty()) {
        QCOMPARE(field("WARNING:"), QString());
    } else {
        // The beginning is fixed, and the file with its reason follows somewhere after it.
        QVERIFY2(field("WARNING:").startsWith(QStringLiteral("The network was opened, but some of its files could not "
                                                             "be read:")),
                 qPrintable(field("WARNING:")));
        QVERIFY2(field("WARNING:").contains(warning), qPrintable(field("WARNING:")));
    }
    // The log lines come through the error output. On failure the last 3000 characters are shown,
    // enough to see the end of the opening.
    QVERIFY2(err.contains(log.arg(ws)), qPrintable(err.right(3000)));
}

// The same two scenarios and the geometry in both file forms. One set of expectations serves all
// rows, so text and JSON must give the same network.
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

// Checks the complete opening on a larger network, above all the order of its steps: read, expand
// the sub-networks, read their results, then apply the formulas.
void TestOpenRoad::demo()
{
    QFETCH(QString, file);
    QFETCH(bool, withResults);

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    QVERIFY(openWorkspace(file, workspace, control));

    // Lower bounds only, so the demo may grow without a change here.
    QVERIFY(net.nodes.size() > 10);
    QVERIFY(net.edges.size() > 10);
    // Checked first because CS2 is fetched with at() further down, which needs it to exist.
    QVERIFY(net.assembledSubnets.find(QStringLiteral("CS2")) != net.assembledSubnets.end());
    // The demo network is sound: no finding, no removal.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Check with findings!")), 0);
    QCOMPARE(log.consoleCount(QStringLiteral("had to be removed")), 0);
    // The result file of the sub-networks is read only with a scenario.
    const QString *pIn = findPtr(net.assembledSubnets.at(QStringLiteral("CS2")), QStringLiteral("P_in"));
    // The pointer is null exactly when a geometry was opened without a scenario.
    QCOMPARE(pIn != nullptr, withResults);

    // Sub-network expanded, both formula files read and applied, template
    // formulas kept.
    QVERIFY(net.getElement(QStringLiteral("CS2|A1")));
    // Five is the total from the workspace and the topology file together, and it is the same with
    // and without a scenario.
    QCOMPARE(control.formulas.fileFormulas.size(), size_t(5));
    QCOMPARE(control.formulas.templateFormulas.size(), size_t(3));
    QCOMPARE(log.consoleCount(QStringLiteral("\nWorkspace formulas read and applied!\n")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("\nTopology formulas read and applied!\n")), 1);
    // The constraint file belongs to the scenario folder, so a geometry alone has none to
    // announce.
    QCOMPARE(log.consoleCount(QStringLiteral("\nGeneral constraints read!\n")), withResults ? 1 : 0);
    QCOMPARE(control.constraints.fileConstraints.empty(), !withResults);
    // The "results" formulas ran after the result file of the sub-networks
    // was read: a template formula over two values only that file holds.
    if (withResults) {
        const element *unit = net.getElement(QStringLiteral("CS2|C_A"));
        const element *in = net.getElement(QStringLiteral("CS2|A1"));
        const element *out = net.getElement(QStringLiteral("CS2|A2"));
        QVERIFY(unit && in && out);
        // Works out the formula's result independently, as p at A2 minus p at A1, from the values
        // the result file supplied.
        const double expected = out->getDouble(QStringLiteral("p"), 0) - in->getDouble(QStringLiteral("p"), 0);
        // A missing p reads as 0. With both missing the expected value would be 0 and a dp that
        // was never computed would match it, so a real difference is demanded first.
        QVERIFY(expected > 1);
        // QCOMPARE compares doubles with a small relative tolerance, so rounding in the formula
        // does not matter.
        QCOMPARE(unit->getDouble(QStringLiteral("dp"), 0), expected);
    }
}

// The data steps of an opening run without a window system, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestOpenRoad)
#include "tst_openroad.moc"
