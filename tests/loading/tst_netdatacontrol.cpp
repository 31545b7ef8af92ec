// The data side of a view: construction, path, reset, completion of a read
// model, clearing of the formula tables and the loading of the workspace's
// formula and constraint files.

#include "elementfixtures.h"
#include "logcapture.h"
#include "model/netdata.h"
#include "loading/netdatacontrol.h"
#include "loading/subassembler.h"
#include "loading/tarvocase.h"
#include "loading/tarvoworkspace.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sets just the category and the expression; the remaining fields keep what a default-constructed
// FormulaRecord holds.
FormulaRecord record(const QString &expression)
{
    FormulaRecord r;
    r.category = QStringLiteral("all");
    r.expression = expression;
    return r;
}

// One record in each formula and constraint table, and one dependency.
void fillTables(NetDataControl &control)
{
    // A key is the property, an at sign and the element, so "p@A" is property p of element A.
    // Constraint keys put "c0," in front. The tests count on exactly one record per table, so that
    // empty() tells cleared from kept.
    control.formulas.fileFormulas[QStringLiteral("p@A")] = record(QStringLiteral("1"));
    control.formulas.templateFormulas[QStringLiteral("p@S|A")] = record(QStringLiteral("2"));
    control.constraints.fileConstraints[QStringLiteral("c0,p@A")] = record(QStringLiteral("3"));
    control.constraints.templateConstraints[QStringLiteral("c0,p@S|A")] = record(QStringLiteral("4"));
    control.formulas.dependencies[QStringLiteral("q@b")].insert(QStringLiteral("p@a"));
}

// A workspace root with case "c1" (geometry "net.geom") and scenario "s1",
// without any file: the caller writes the files it needs.
struct WorkspaceTree
{
    // Declared before the workspace and therefore destroyed after it: the directory is deleted
    // from disk when the tree goes out of scope.
    QTemporaryDir dir;
    TarvoWorkspace workspace;

    WorkspaceTree()
    {
        // One mkpath call makes both c1 and c1/s1, so a file can be written at either level
        // afterwards.
        QDir(dir.path()).mkpath(QStringLiteral("c1/s1"));
        workspace.setRoot(dir.path());
        // No test selects a case or scenario by hand. The paths expected below, such as
        // /c1/net.formulas, hold because the case and scenario added here are the ones the loader
        // uses.
        TarvoCase *c = workspace.addCase(QStringLiteral("c1"));
        c->geomFile = QStringLiteral("net.geom");
        c->addScenario(QStringLiteral("s1"));
    }
    QString root() const { return dir.path(); }
};

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot ending in _data is no
// test of its own; it supplies the rows for the slot of the same name. The class has no data
// members, so a test builds its network and control locally.
class TestNetDataControl : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void destructorLogsOnce();
    void resetGraph();
    void initGraphRepairs();
    void clearFormulas_data();
    void clearFormulas();
    void topologyFormulaPath_data();
    void topologyFormulaPath();
    void loadWithoutFiles();
    void loadConstraintsAlwaysAnnounced();
    void loadWorkspaceFormulaWins();
    void loadFaultyThirdLine();
};

// Checks the wiring by address, not by content: control, formula part and assembler must all point
// to the same network, otherwise one would work on data the others never see.
void TestNetDataControl::construction()
{
    // The control keeps a plain pointer to the network. Declaring the network first makes it
    // outlive the control, since locals are destroyed in reverse order.
    NetData net;
    NetDataControl control(&net, QStringLiteral("/tmp/one"));
    QCOMPARE(control.netData, &net);
    QCOMPARE(control.path(), QStringLiteral("/tmp/one"));
    QCOMPARE(control.formulas.netData, &net);
    QCOMPARE(control.formulas.scannedFormulaCount, quint64(0));
    QVERIFY(control.formulas.fileFormulas.empty());
    QVERIFY(control.constraints.constraintFile.isEmpty());
    // The formula part is reached as a member of the control. With a QObject parent, that parent
    // would also try to delete it.
    QVERIFY(control.formulas.parent() == nullptr);

    // The assembler is a pointer that the following lines dereference, hence the check before
    // them.
    QVERIFY(control.subAssembler);
    QCOMPARE(control.subAssembler->network, &net);
    QCOMPARE(control.subAssembler->formulas, &control.formulas);
    QCOMPARE(control.subAssembler->constraints, &control.constraints);

    // The assembler always sees the directory last given to setPath.
    control.setPath(QStringLiteral("/tmp/two"));
    QCOMPARE(control.path(), QStringLiteral("/tmp/two"));
    // The assembler holds a pointer to the path. Had it taken a copy when it was constructed, this
    // would still read "/tmp/one" after the change.
    QCOMPARE(*control.subAssembler->path, QStringLiteral("/tmp/two"));
}

void TestNetDataControl::destructorLogsOnce()
{
    NetData net;
    LogCapture log;
    {
        // The inner block ends the control while the capture is still active. A count of exactly 1
        // rules out both a missing and a doubled message.
        NetDataControl control(&net, QString());
    }
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("~NetDataControl")), 1);
}

// Nodes and edges are filled through addElement, the other two containers directly by key, so that
// all four hold something before the reset and an empty container afterwards proves that it was
// cleared.
void TestNetDataControl::resetGraph()
{
    NetData net;
    net.addElement(makeElement({{"name", "A"}, {"type", "n"}}));
    net.addElement(makeElement({{"name", "B"}, {"type", "n"}}));
    net.addElement(makeElement({{"name", "P"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"}}));
    net.tBoxes[QStringLiteral("T")] = makeElement({{"name", "T"}, {"type", "tBox"}});
    net.assembledSubnets[QStringLiteral("S")] = makeElement({{"name", "S"}, {"type", "sub"}});
    NetDataControl control(&net, QString());
    control.resetGraph();
    QVERIFY(net.nodes.empty() && net.edges.empty() && net.tBoxes.empty()
            && net.assembledSubnets.empty());
    // The reset must empty the containers in place. Replacing one by a fresh, nameless container
    // would pass the checks for emptiness but lose the name.
    QCOMPARE(net.nodes.name(), QStringLiteral("nodes"));
    QCOMPARE(net.assembledSubnets.name(), QStringLiteral("assembledSubnets"));
}

void TestNetDataControl::initGraphRepairs()
{
    // initGraph ends with the check and repair: the pipe to a missing node
    // goes, the node without coordinates gets them.
    NetData net;
    net.addElement(makeElement({{"name", "A"}, {"type", "n"}}));
    // addElement takes the pipe although node Z does not exist; the ends are looked at later, in
    // initGraph.
    net.addElement(makeElement({{"name", "P"}, {"type", "p"}, {"node1", "A"}, {"node2", "Z"}}));
    NetDataControl control(&net, QString());
    LogCapture log;
    control.initGraph();
    QVERIFY(net.edges.empty());
    // Coordinates are properties like the others and are stored as text, hence the comparison with
    // the string "0".
    QCOMPARE(net.nodes.at(QStringLiteral("A")).value(QStringLiteral("x")), QStringLiteral("0"));
    // Node A is repaired and stays, pipe P is removed: 0 nodes and 1 edge in the summary.
    QCOMPARE(log.consoleCount(QStringLiteral("CRITICAL - 0 nodes and 1 edges had to be removed!")), 1);
}

// The columns stand in the order of the parameters of clearFormulas. True means both "clear this
// table" and "expect it to be empty".
void TestNetDataControl::clearFormulas_data()
{
    QTest::addColumn<bool>("fileFormulas");
    QTest::addColumn<bool>("fileConstraints");
    QTest::addColumn<bool>("templateFormulas");
    QTest::addColumn<bool>("templateConstraints");
    QTest::newRow("all") << true << true << true << true;
    QTest::newRow("none") << false << false << false << false;
    QTest::newRow("templates only") << false << false << true << true;
    QTest::newRow("files only") << true << true << false << false;
    // The rows with a single flag catch exchanged arguments. If file formulas and file constraints
    // were swapped, "all", "none", "templates only" and "files only" would still pass, because
    // these two flags are equal there.
    QTest::newRow("file formulas") << true << false << false << false;
    QTest::newRow("template constraints") << false << false << false << true;
}

void TestNetDataControl::clearFormulas()
{
    QFETCH(bool, fileFormulas);
    QFETCH(bool, fileConstraints);
    QFETCH(bool, templateFormulas);
    QFETCH(bool, templateConstraints);

    NetData net;
    NetDataControl control(&net, QString());
    fillTables(control);
    // These values differ from the ones a new control has, so the comparisons at the end would
    // notice if clearing also reset them.
    control.formulas.scannedFormulaCount = 2;
    control.formulas.topologyFormulaFile = QStringLiteral("/t.formulas");
    control.constraints.constraintFile = QStringLiteral("/new_constraints.csv");

    control.clearFormulas(fileFormulas, fileConstraints, templateFormulas, templateConstraints);

    // Each table starts with one record, so empty() must equal the flag: true leaves 0 records,
    // false leaves the 1.
    QCOMPARE(control.formulas.fileFormulas.empty(), fileFormulas);
    QCOMPARE(control.constraints.fileConstraints.empty(), fileConstraints);
    QCOMPARE(control.formulas.templateFormulas.empty(), templateFormulas);
    QCOMPARE(control.constraints.templateConstraints.empty(), templateConstraints);
    // Dependencies, counter and file names are not covered by the flags and must survive every
    // combination, even "all". The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(control.formulas.dependencies.size(), size_t(1));
    QCOMPARE(control.formulas.scannedFormulaCount, quint64(2));
    QCOMPARE(control.formulas.topologyFormulaFile, QStringLiteral("/t.formulas"));
    QCOMPARE(control.constraints.constraintFile, QStringLiteral("/new_constraints.csv"));
}

// An ending .geom or .net is replaced by .formulas; with another ending .formulas is appended. The
// match respects case, so NET.GEOM becomes NET.GEOM.formulas, and only one ending is taken off:
// a.net.geom gives a.net.formulas.
void TestNetDataControl::topologyFormulaPath_data()
{
    QTest::addColumn<QString>("geom");
    QTest::addColumn<QString>("formulas");
    QTest::newRow("geom") << "/w/c/net.geom" << "/w/c/net.formulas";
    QTest::newRow("net") << "/w/c/net.net" << "/w/c/net.formulas";
    QTest::newRow("capitals") << "/w/c/NET.GEOM" << "/w/c/NET.GEOM.formulas";
    QTest::newRow("geom wins over net") << "/w/c/a.net.geom" << "/w/c/a.net.formulas";
    QTest::newRow("other") << "/w/c/net.txt" << "/w/c/net.txt.formulas";
    QTest::newRow("empty") << "" << ".formulas";
}

void TestNetDataControl::topologyFormulaPath()
{
    QFETCH(QString, geom);
    QFETCH(QString, formulas);
    QCOMPARE(NetDataControl::topologyFormulaPath(geom), formulas);
}

// Loading starts by emptying the file tables, so old records go even when no file replaces them.
// Template records stay. The dependencies are emptied as well, which clearFormulas alone does not
// do.
void TestNetDataControl::loadWithoutFiles()
{
    WorkspaceTree tree;
    NetData net;
    NetDataControl control(&net, QString());
    fillTables(control);

    LogCapture log;
    control.loadFormulasAndConstraints(tree.workspace);

    QVERIFY(control.formulas.fileFormulas.empty());
    QVERIFY(control.constraints.fileConstraints.empty());
    QCOMPARE(control.formulas.templateFormulas.size(), size_t(1));
    QCOMPARE(control.constraints.templateConstraints.size(), size_t(1));
    QVERIFY(control.formulas.dependencies.empty());
    // The three file names are set although none of the files exists: one lies in the root, one
    // beside the geometry and one in the scenario folder.
    QCOMPARE(control.formulas.workspaceFormulaFile, tree.root() + QStringLiteral("/workspace.formulas"));
    QCOMPARE(control.formulas.topologyFormulaFile, tree.root() + QStringLiteral("/c1/net.formulas"));
    QCOMPARE(control.constraints.constraintFile, tree.root() + QStringLiteral("/c1/s1/new_constraints.csv"));
    // A missing file is a normal case and prints nothing. On failure the captured lines are shown
    // as the message.
    QVERIFY2(log.console.isEmpty(), qPrintable(log.console.join(QLatin1Char('\n'))));
}

void TestNetDataControl::loadConstraintsAlwaysAnnounced()
{
    WorkspaceTree tree;
    QVERIFY(writeFile(tree.root() + QStringLiteral("/c1/s1/new_constraints.csv"), "limits;K7;p;1;2;3\n"));
    // The network stays empty, so the announcement does not depend on an element K7 being there.
    NetData net;
    NetDataControl control(&net, QString());
    LogCapture log;
    control.loadFormulasAndConstraints(tree.workspace);
    QCOMPARE(log.consoleCount(QStringLiteral("\nGeneral constraints read!\n")), 1);
    // No formula file was written, so neither of the two "read and applied!" messages may appear.
    QCOMPARE(log.consoleCount(QStringLiteral("read and applied!")), 0);
}

void TestNetDataControl::loadWorkspaceFormulaWins()
{
    WorkspaceTree tree;
    QVERIFY(writeFile(tree.root() + QStringLiteral("/workspace.formulas"), "results;K7;p;1\n"));
    // The first line names the same target as the workspace file in other letter case, the second
    // a new one.
    QVERIFY(writeFile(tree.root() + QStringLiteral("/c1/net.formulas"), "results;k7;P;2\nresults;K8;p;3\n"));
    NetData net;
    NetDataControl control(&net, QString());
    LogCapture log;
    control.loadFormulasAndConstraints(tree.workspace);
    // Three lines give two records, since k7;P falls on the key p@K7. The workspace expression "1"
    // stays and the later "2" is dropped.
    QCOMPARE(control.formulas.fileFormulas.size(), size_t(2));
    QCOMPARE(control.formulas.fileFormulas.at(QStringLiteral("p@K7")).expression, QStringLiteral("1"));
    QCOMPARE(log.consoleCount(QStringLiteral("\nWorkspace formulas read and applied!\n")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("\nTopology formulas read and applied!\n")), 1);
}

void TestNetDataControl::loadFaultyThirdLine()
{
    WorkspaceTree tree;
    // The third line has three fields instead of four. Reading stops there: K1 and K2 are kept, K4
    // is not reached although its own line is complete.
    QVERIFY(writeFile(tree.root() + QStringLiteral("/workspace.formulas"),
                      "results;K1;p;1\nresults;K2;p;2\nresults;K3;p\nresults;K4;p;4\n"));
    NetData net;
    // The elements exist here, so a missing property p shows that nothing was applied, not that
    // there was no target.
    for (const char *name : {"K1", "K2", "K3", "K4"})
        net.addElement(makeElement({{"name", name}, {"type", "n"}}));
    NetDataControl control(&net, QString());
    LogCapture log;
    control.loadFormulasAndConstraints(tree.workspace);
    QCOMPARE(control.formulas.fileFormulas.size(), size_t(2));
    // After a faulty line the file is neither announced as applied nor are the formulas read so
    // far run.
    QCOMPARE(log.consoleCount(QStringLiteral("Workspace formulas read and applied!")), 0);
    QCOMPARE(log.consoleCount(QStringLiteral("Applying formulas of category")), 0);
    for (const char *name : {"K1", "K2", "K3", "K4"})
        QVERIFY2(!findPtr(net.nodes.at(QString::fromLatin1(name)), QStringLiteral("p")), name);

    // The two formulas read take effect at the next application of their
    // category; the lines from the faulty one on stay without effect.
    control.formulas.applyFormulas(QStringLiteral("results"), true, false, QStringList());
    QCOMPARE(log.consoleCount(QStringLiteral("Done applying 2 formulas")), 1);
    checkProperties(net.nodes.at(QStringLiteral("K1")), {QStringLiteral("p=1")});
    checkProperties(net.nodes.at(QStringLiteral("K2")), {QStringLiteral("p=2")});
    checkProperties(net.nodes.at(QStringLiteral("K3")), {QStringLiteral("!p")});
    checkProperties(net.nodes.at(QStringLiteral("K4")), {QStringLiteral("!p")});
}

// No window system is needed. The moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNetDataControl)
#include "tst_netdatacontrol.moc"
