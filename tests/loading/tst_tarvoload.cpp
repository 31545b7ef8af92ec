// The headless load tool (bench/tarvo_load) as a user meets it: the demo
// workspaces load without findings, a topology that cannot be read is a
// failure that names the file, and --verbose shows what the readers and the
// network check found, with the reasons.

#include "testfiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString tool = QStringLiteral(TARVO_BINARY_DIR "/bench/tarvo_load");
const QString demo = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1");
// Stands for the scratch workspace in the table.
const QString scratchMark = QStringLiteral("<ws>");

// The default status of -1 is no exit code that a row expects (the table uses 0, 1 and 2), so a
// run that never finished cannot pass the status check in load().
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Runs the tool to its end and collects its output. If the tool does not start, crashes or needs
// longer than 120000 ms (two minutes), the Run comes back untouched, with status -1 and both texts
// empty.
Run runTool(const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestTarvoLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void load_data();
    void load();

private:
    // The scratch workspace is filled once in initTestCase(), shared by the rows and removed
    // together with the test object.
    QTemporaryDir m_ws;
};

void TestTarvoLoad::initTestCase()
{
    QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool));
    QVERIFY(m_ws.isValid());
    const QString ws = m_ws.path();
    // A topology with an unknown type and an edge to a node that is not there.
    QVERIFY(writeFile(ws + "/broken/broken.geom",
                      "n, name=A, x=0, y=0\n"
                      "n, name=B, x=1, y=0\n"
                      "p, name=P1, node1=A, node2=B\n"
                      "p, name=P9, node1=A, node2=NX\n"
                      "qq, name=Q1\n"));
    // Cases whose configuration names a geometry that is not there.
    QVERIFY(writeFile(ws + "/moved/moved.geom", "n, name=A, x=0, y=0\n"));
    // The third line of the configuration names gone.geom in the same folder, so the error has to
    // name that file and not the moved.geom given on the command line.
    QVERIFY(writeFile(ws + "/moved/moved.geom.cfg", "1\nmoved\ngone.geom\n"));
    // The JSON lines case uses the same kind of configuration, without .jsn in the geometry name.
    // The row for it expects gone.geom.jsn in the error.
    QVERIFY(writeFile(ws + "/movedjsn/movedjsn.geom.jsn", "{\n\"A\": {\"obj_type\": \"n\"}\n}\n"));
    QVERIFY(writeFile(ws + "/movedjsn/movedjsn.geom.cfg", "1\nmovedjsn\ngone.geom\n"));
}

void TestTarvoLoad::load_data()
{
    QTest::addColumn<QStringList>("args");       // <ws> stands for the scratch workspace
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("outLines");   // whole lines of standard output
    QTest::addColumn<QStringList>("errParts");   // fragments of standard error
    QTest::addColumn<QStringList>("errAbsent");  // fragments that must not be there

    // These are whole lines of output, compared as such: a count of 10 would not satisfy
    // "findings: 0".
    const QStringList clean{"findings: 0", "removed_nodes: 0", "removed_edges: 0"};
    QTest::newRow("demo scenario, text") << QStringList{demo + "/scen1/scen1.scen"} << 0 << clean
                                         << QStringList() << QStringList();
    QTest::newRow("demo scenario, JSON lines") << QStringList{demo + "/scen2/scen2.scen.jsn"} << 0 << clean
                                               << QStringList() << QStringList();
    QTest::newRow("demo topology, text") << QStringList{demo + "/demo.geom"} << 0 << clean << QStringList()
                                         << QStringList();
    QTest::newRow("demo topology, JSON lines") << QStringList{demo + "/demo.geom.jsn"} << 0 << clean
                                               << QStringList() << QStringList();

    QTest::newRow("configuration names a missing geometry")
        << QStringList{"<ws>/moved/moved.geom"} << 2 << QStringList()
        << QStringList{"tarvo_load: cannot read the topology file <ws>/moved/gone.geom\n"}
        << QStringList{"nodes:"};
    QTest::newRow("configuration names a missing geometry, JSON lines")
        << QStringList{"<ws>/movedjsn/movedjsn.geom.jsn"} << 2 << QStringList()
        << QStringList{"tarvo_load: cannot read the topology file <ws>/movedjsn/gone.geom.jsn\n"}
        << QStringList();
    QTest::newRow("missing geometry, verbose: the reader's own line too")
        << QStringList{"--verbose", "<ws>/moved/moved.geom"} << 2 << QStringList()
        << QStringList{"readTopoAndScen: cannot read <ws>/moved/gone.geom",
                       "tarvo_load: cannot read the topology file <ws>/moved/gone.geom"}
        << QStringList();

    QTest::newRow("broken topology, verbose: every removal with its reason")
        << QStringList{"--verbose", "<ws>/broken/broken.geom"} << 0
        << QStringList{"nodes: 2", "edges: 1", "removed_edges: 1"}
        << QStringList{"ERROR: Type qq of element Q1 not known! Element will be ignored! (<ws>/broken/broken.geom:5)",
                       "ERROR for edge P9: Could not find node2 NX! Edge will be erased!",
                       "... edge was: P9"}
        << QStringList();
    // Without --verbose the removal still shows in the figures and the exit status stays 0; the
    // reasons are held back.
    QTest::newRow("broken topology, quiet")
        << QStringList{"<ws>/broken/broken.geom"} << 0 << QStringList{"removed_edges: 1"} << QStringList()
        << QStringList{"... edge was: P9", "Element will be ignored!"};

    QTest::newRow("unknown option") << QStringList{"--loud", demo + "/demo.geom"} << 2 << QStringList()
                                    << QStringList{"usage: tarvo_load"} << QStringList();
    QTest::newRow("no case") << QStringList{"<ws>/nothing.txt"} << 1 << QStringList()
                             << QStringList{"Invalid Workspace"} << QStringList();
}

// The mark <ws> is replaced in args and errParts. The texts in outLines and errAbsent are compared
// as they stand, so a row must not use the mark there.
void TestTarvoLoad::load()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, outLines);
    QFETCH(QStringList, errParts);
    QFETCH(QStringList, errAbsent);
    // The string is taken by value because replace() changes it in place; the fetched row text
    // stays as it was.
    const auto scratch = [this](QString s) { return s.replace(scratchMark, m_ws.path()); };
    for (QString &a : args)
        a = scratch(a);

    const Run r = runTool(args);
    QCOMPARE(r.status, status);
    // Splitting into lines keeps "nodes: 2" from matching inside "removed_nodes: 2" or "nodes:
    // 20", which a plain substring search would accept.
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    for (const QString &line : outLines)
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" missing in:\n") + r.out));
    for (const QString &part : errParts)
        QVERIFY2(r.err.contains(scratch(part)), qPrintable(scratch(part) + QStringLiteral(" missing in:\n") + r.err));
    // The parts that must be absent are looked for in both streams. The first moved row relies on
    // this: "nodes:" belongs to the figures on standard output.
    for (const QString &part : errAbsent)
        QVERIFY2(!r.err.contains(part) && !r.out.contains(part), qPrintable(part));
}

QTEST_MAIN(TestTarvoLoad)
#include "tst_tarvoload.moc"
