// Resolution of an opened file into workspace, case and scenario; the records'
// defaults and path operations; the demo workspace in both forms.

#include "logcapture.h"
#include "loading/tarvogasparams.h"
#include "loading/tarvoworkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <unistd.h>

namespace {

// Makes a file with its parent directories. Most callers leave it empty, because the resolution
// goes by file names. An existing file is truncated.
void touch(const QString &path, const QByteArray &content = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY2 returns from the enclosing function only, so touch has to return void, and after a
    // failure the calling test runs on, already marked as failed.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

QString demoRoot()
{
    // The macro must be a string literal, as the compiler joins it with the path that follows.
    return QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");
}

} // namespace

// Most slots build small trees in a temporary directory and open a file there; the last two pairs
// use the demo workspace in the source tree instead. Functions ending in _data supply the rows for
// the slot of the same name. Failure is recognised by comparing currentCase with the address of
// emptyCase(), which stands in for a null pointer.
class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void emptyWorkspace();
    void recordDefaults();
    void resolution_data();
    void resolution();
    void rejectedOpenings_data();
    void rejectedOpenings();
    void unlistableCaseDir();
    void hasNoScenario_data();
    void hasNoScenario();
    void compressorData_data();
    void compressorData();
    void moveAndAssign();
    void demoResolves_data();
    void demoResolves();
    void demoFilesAgree_data();
    void demoFilesAgree();
};

void TestWorkspace::emptyWorkspace()
{
    TarvoWorkspace ws;
    QVERIFY(ws.root().isEmpty());
    QCOMPARE(ws.currentCase, TarvoWorkspace::emptyCase());
    // The empty case is in the list but not in the map, so a fresh workspace has sizes 1 and 0; an
    // opened one has 2 and 1.
    QCOMPARE(ws.cases.size(), size_t(1));
    QCOMPARE(ws.cases.front(), TarvoWorkspace::emptyCase());
    QVERIFY(ws.caseMap.empty());
    // With no root there is no directory to put in front, and the name comes back unchanged.
    QCOMPARE(ws.fileInCaseDir("vfd.csv"), QString("vfd.csv"));

    TarvoCase *empty = TarvoWorkspace::emptyCase();
    QCOMPARE(empty->workDir, QString("."));
    QCOMPARE(empty->geomFile, QString("test.geom"));
    QCOMPARE(empty->configFile, QString("test.geom.cfg"));
    QVERIFY(empty->rootDir.isEmpty());
    QVERIFY(empty->hasNoScenario());
    QCOMPARE(empty->currentScenario->workDir, QString("EMPTY"));

    // Every call puts the empty scenario back.
    TarvoScenario *s = empty->currentScenario;
    // The empty case is shared by all workspaces, so damage done through one pointer would reach
    // the others. Here it loses its scenario on purpose, and the next call must bring back the
    // same object.
    empty->currentScenario = nullptr;
    empty->scenarios.clear();
    QCOMPARE(TarvoWorkspace::emptyCase()->currentScenario, s);
    QCOMPARE(TarvoWorkspace::emptyCase()->scenarios.size(), size_t(1));
    // The empty case has no such file, so the fallback is returned as given.
    QCOMPARE(ws.compressorDataFile("/fallback/v.txt"), QString("/fallback/v.txt"));
}

void TestWorkspace::recordDefaults()
{
    TarvoScenario s;
    QCOMPARE(s.configFile, QString("test.scen.cfg"));
    QCOMPARE(s.workDir, QString("EMPTY"));
    QCOMPARE(s.scenFile, QString("test.scen"));
    QVERIFY(s.gasFile.isEmpty() && s.auxFile.isEmpty());
    QCOMPARE(s.comprDatabase, QString("../verdichter_daten.txt"));
    QCOMPARE(s.pyFile, QString("tarvo_run.py"));
    QCOMPARE(s.logFile, QString("tarvo_run.log"));
    QCOMPARE(s.resRoot, QString("tarvo_run"));
    QCOMPARE(s.statusFile, QString("tarvo_run.stat"));
    QCOMPARE(s.versionUsed, QString("not known"));
    QVERIFY(s.generalProps.empty());
    QCOMPARE(s.resultFiles.size(), 9);
    QCOMPARE(s.resultFiles.first(), QString("boundsviolations.csv"));
    QCOMPARE(s.resultFiles.last(), QString("regulatorInfo.csv"));
    // The solver values before any run has been read.
    QCOMPARE(s.solverInfo.iterations, qint64(-1));
    QCOMPARE(s.solverInfo.evaluations, qint64(0));
    QCOMPARE(s.solverInfo.duration, -1.0);
    QCOMPARE(s.solverInfo.status, -1);
    QVERIFY(!s.solverInfo.converged && s.solverInfo.available && !s.solverInfo.warnings && !s.solverInfo.errors);
    QCOMPARE(s.solverInfo.text, QString("Solver info not available."));

    // A case that has only its root still carries placeholder names; init replaces them with names
    // built from the case directory.
    TarvoCase c("/r");
    QCOMPARE(c.rootDir, QString("/r"));
    QCOMPARE(c.favFile, QString("test.fav"));
    QVERIFY(!c.configFlag);
    c.init("caseX");
    QCOMPARE(c.geomFile, QString("caseX.geom"));
    QCOMPARE(c.configFile, QString("caseX.geom.cfg"));
    QVERIFY(c.favFile.isEmpty());
    // init also makes the placeholder scenario "EMPTY", so currentScenario can be used straight
    // away. Its empty scenFile marks that there is nothing to read.
    QCOMPARE(c.scenarios.size(), size_t(1));
    QVERIFY(c.currentScenario->scenFile.isEmpty());
    QVERIFY(c.hasNoScenario());
    QCOMPARE(c.caseDir(), QString("/r/caseX"));
    // The path is put together without regard to the placeholder; callers have to ask
    // hasNoScenario() first.
    QCOMPARE(c.scenarioDir(), QString("/r/caseX/EMPTY"));
    QCOMPARE(c.geomFilePath(), QString("/r/caseX/caseX.geom"));
    // The new scenario becomes the current one. Its files are named after the case and not after
    // the scenario directory: caseX.scen in S1.
    TarvoScenario *s2 = c.addScenario("S1");
    QCOMPARE(c.currentScenario, s2);
    QCOMPARE(s2->scenFile, QString("caseX.scen"));
    QCOMPARE(s2->configFile, QString("caseX.scen.cfg"));
    QCOMPARE(c.scenarioFilePath(), QString("/r/caseX/S1/caseX.scen"));
    // "EMPTY" and "S1".
    QCOMPARE(c.scenarioMap.size(), size_t(2));
    // A second scenario of the same name replaces the map entry; both stay owned.
    c.addScenario("S1");
    QCOMPARE(c.scenarios.size(), size_t(3));
    QCOMPARE(c.scenarioMap.size(), size_t(2));
}

// Files of a temporary tree (relative paths), the file to open, and what the
// resolution must give. Paths in the expectations are relative to the tree.
struct ResolutionRow
{
    // The rows are filled by position, so a new or moved field means changing every row in
    // resolution_data.
    QStringList files;
    QString open;
    QString root, caseName, geomFile, configFile, favFile;
    bool text;
    QString scenName, scenFile, scenConfig, resRoot;   // scenName empty: no scenario made
    QString wsWorkDir;
};
// Lets the struct travel through the QVariant-based columns of the test table. It has to stand
// outside any namespace and after the full definition.
Q_DECLARE_METATYPE(ResolutionRow)

void TestWorkspace::resolution_data()
{
    QTest::addColumn<ResolutionRow>("row");
    // A braced list cannot follow the << operator; passing it as a parameter of known type lets
    // the rows be written that way.
    auto add = [](const char *name, const ResolutionRow &r) { QTest::newRow(name) << r; };

    // Without a configuration file in the case directory its name is built from the directory
    // (caseA.geom.cfg), while geometry and favourites follow the file found (net).
    add("geom text", {{"ws/caseA/net.geom"}, "ws/caseA/net.geom",
                      "ws", "caseA", "net.geom", "caseA.geom.cfg", "net", true, {}, {}, {}, {}, "ws/caseA"});
    // The stored name drops ".jsn"; the format is remembered in textFormat, and readers add the
    // ending again.
    add("geom jsn", {{"ws/caseA/net.geom.jsn"}, "ws/caseA/net.geom.jsn",
                     "ws", "caseA", "net.geom", "caseA.geom.cfg", "net", false, {}, {}, {}, {}, "ws/caseA"});
    // A ".json" geometry may be opened, but the search of the case directory does not take it up.
    // The geometry name therefore falls back to that of the directory, and the favourites name is
    // empty.
    add("geom json", {{"ws/caseA/net.geom.json"}, "ws/caseA/net.geom.json",
                      "ws", "caseA", "caseA.geom", "caseA.geom.cfg", "", false, {}, {}, {}, {}, "ws/caseA"});
    // For a scenario file the case is one directory up and the root two. The geometry and its
    // configuration are still looked for in the case directory.
    add("scen text", {{"ws/caseA/net.geom", "ws/caseA/net.geom.cfg", "ws/caseA/S5/S5.scen"}, "ws/caseA/S5/S5.scen",
                      "ws", "caseA", "net.geom", "net.geom.cfg", "net", true,
                      "S5", "S5.scen", "S5.scen.cfg", "S5", "ws/caseA/S5"});
    add("scen jsn", {{"ws/caseA/net.geom.jsn", "ws/caseA/S5/S5.scen.jsn"}, "ws/caseA/S5/S5.scen.jsn",
                     "ws", "caseA", "net.geom", "caseA.geom.cfg", "net", false,
                     "S5", "S5.scen", "S5.scen.cfg", "S5", "ws/caseA/S5"});
    // The scenario is named after its directory (S5), while its files and the result root follow
    // the opened file (x).
    add("scen json", {{"ws/caseA/S5/x.scen.json"}, "ws/caseA/S5/x.scen.json",
                      "ws", "caseA", "caseA.geom", "caseA.geom.cfg", "", false,
                      "S5", "x.scen", "x.scen.cfg", "x", "ws/caseA/S5"});
    // Everything after the first dot is dropped, so my.net.scen gives my.scen and not my.net.scen.
    add("base name ends at first dot", {{"ws/c/S/my.net.scen"}, "ws/c/S/my.net.scen",
                                        "ws", "c", "c.geom", "c.geom.cfg", "", true,
                                        "S", "my.scen", "my.scen.cfg", "my", "ws/c/S"});
    // The scenario is made and keeps its names, but since its directory bears the placeholder's
    // name it counts as none, and the working directory is that of the case.
    add("scenario directory EMPTY", {{"ws/c/EMPTY/x.scen"}, "ws/c/EMPTY/x.scen",
                                     "ws", "c", "c.geom", "c.geom.cfg", "", true,
                                     "EMPTY", "x.scen", "x.scen.cfg", "x", "ws/c"});
    // The last match in name order wins: b.geom.jsn after a.geom and y.cfg after x.cfg. The opened
    // file gets no preference, although it settles the text format.
    add("several files, listed by name", {{"ws/c/b.geom.jsn", "ws/c/a.geom", "ws/c/y.cfg", "ws/c/x.cfg",
                                          "ws/c/notes.txt"}, "ws/c/a.geom",
                                         "ws", "c", "b.geom", "y.cfg", "b", true, {}, {}, {}, {}, "ws/c"});
    // The directories z.geom and zz.cfg would win by name order if they were counted, and
    // .hidden.cfg would be the only configuration file.
    add("no hidden files, no directories", {{"ws/c/n.geom", "ws/c/.hidden.cfg", "ws/c/z.geom/keep",
                                            "ws/c/zz.cfg/keep"}, "ws/c/n.geom",
                                           "ws", "c", "n.geom", "c.geom.cfg", "n", true, {}, {}, {}, {}, "ws/c"});
    // Neither n.geom.CFG nor m.GEOM is recognised, so the configuration name falls back to that of
    // the directory.
    add("cfg ending is case-sensitive", {{"ws/c/n.geom", "ws/c/n.geom.CFG", "ws/c/m.GEOM"}, "ws/c/n.geom",
                                         "ws", "c", "n.geom", "c.geom.cfg", "n", true, {}, {}, {}, {}, "ws/c"});
    // The name q.geom.cfg contains ".geom" as well and sorts after n.geom, yet must not replace it
    // as the geometry.
    add("cfg wins over geometry ending", {{"ws/c/n.geom", "ws/c/q.geom.cfg"}, "ws/c/n.geom",
                                          "ws", "c", "n.geom", "q.geom.cfg", "n", true, {}, {}, {}, {}, "ws/c"});
}

void TestWorkspace::resolution()
{
    QFETCH(ResolutionRow, row);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Symbolic links in the temporary path are resolved first, because the paths below are
    // compared as text.
    const QString base = QFileInfo(tmp.path()).canonicalFilePath();
    for (const QString &f : row.files)
        touch(base + "/" + f);

    LogCapture log;
    TarvoWorkspace ws = TarvoWorkspace::fromScenFile(base + "/" + row.open);
    QVERIFY(ws.currentCase != TarvoWorkspace::emptyCase());
    QCOMPARE(ws.root(), base + "/" + row.root);
    QCOMPARE(log.count(QtInfoMsg, "TarvoWorkspace set to"), 1);
    QCOMPARE(ws.textFormat, row.text);
    // The shared empty case stays at the front of the list and the opened case follows; only the
    // latter is in the map.
    QCOMPARE(ws.cases.size(), size_t(2));
    QCOMPARE(ws.caseMap.size(), size_t(1));
    QCOMPARE(ws.caseMap.begin()->second, ws.currentCase);

    TarvoCase *c = ws.currentCase;
    QCOMPARE(c->workDir, row.caseName);
    QCOMPARE(c->rootDir, ws.root());
    QCOMPARE(c->geomFile, row.geomFile);
    QCOMPARE(c->configFile, row.configFile);
    QCOMPARE(c->favFile, row.favFile);
    QCOMPARE(c->caseDir(), base + "/" + row.root + "/" + row.caseName);
    QCOMPARE(c->geomFilePath(), c->caseDir() + "/" + row.geomFile);
    // The placeholder's key remains even when a scenario was added. In the row with a directory
    // called EMPTY, the new scenario takes over that key, so the count is still 1.
    QCOMPARE(c->scenarioMap.count("EMPTY"), size_t(1));

    if (row.scenName.isEmpty()) {
        QCOMPARE(c->scenarios.size(), size_t(1));
        QVERIFY(c->hasNoScenario());
        QVERIFY(c->currentScenario->scenFile.isEmpty());
    } else {
        // The placeholder from init and the scenario of the opened file, which is appended last
        // and made current.
        QCOMPARE(c->scenarios.size(), size_t(2));
        TarvoScenario *s = c->currentScenario;
        QCOMPARE(s, c->scenarios.back());
        QCOMPARE(s->workDir, row.scenName);
        QCOMPARE(s->scenFile, row.scenFile);
        QCOMPARE(s->configFile, row.scenConfig);
        QCOMPARE(s->resRoot, row.resRoot);
        QCOMPARE(c->scenarioDir(), c->caseDir() + "/" + row.scenName);
        QCOMPARE(c->scenarioFilePath(), c->scenarioDir() + "/" + row.scenFile);
    }
    // The scenario directory if there is a real scenario, otherwise the case directory.
    QCOMPARE(ws.workDir(), base + "/" + row.wsWorkDir);
    // Always the case directory, even when a scenario is open.
    QCOMPARE(ws.fileInCaseDir("plotsettings.ini"), c->caseDir() + "/plotsettings.ini");
    QVERIFY(log.findings().isEmpty());
}

void TestWorkspace::rejectedOpenings_data()
{
    QTest::addColumn<QString>("create");   // file made in the tree, may be empty
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("message");

    // The ending is checked before the file is looked for: the rows with a line end and with an
    // empty path create no file and still expect the format message.
    const QString format = "TarvoWorkspace::fromScenFile(): invalid file format";
    const QString missing = "TarvoWorkspace::fromFile(): File does not exist";
    QTest::newRow("capital GEOM") << "ws/c/n.GEOM" << "ws/c/n.GEOM" << format;
    QTest::newRow("geom.txt") << "ws/c/n.geom.txt" << "ws/c/n.geom.txt" << format;
    QTest::newRow("bare jsn") << "ws/c/n.jsn" << "ws/c/n.jsn" << format;
    QTest::newRow("scen.JSN") << "ws/c/s/n.scen.JSN" << "ws/c/s/n.scen.JSN" << format;
    QTest::newRow("geom.js") << "ws/c/n.geom.js" << "ws/c/n.geom.js" << format;
    QTest::newRow("geom.jsn.bak") << "ws/c/n.geom.jsn.bak" << "ws/c/n.geom.jsn.bak" << format;
    QTest::newRow("geomx") << "ws/c/n.geomx" << "ws/c/n.geomx" << format;
    QTest::newRow("cfg") << "ws/c/n.geom.cfg" << "ws/c/n.geom.cfg" << format;
    // A pattern whose end anchor tolerates a final line break would let this name through.
    QTest::newRow("line end after ending") << "" << "ws/c/n.geom\n" << format;
    QTest::newRow("empty path") << "" << "" << format;
    // Another file is created in the same place, so that only the file is missing and not its
    // directories.
    QTest::newRow("missing file, directories exist") << "ws/c/other.geom" << "ws/c/n.geom" << missing;
    QTest::newRow("missing scenario file") << "ws/c/s/a.scen" << "ws/c/s/b.scen.jsn" << missing;
    QTest::newRow("missing directories and root") << "" << "nowhere/c/s/x.scen" << missing;
    const QString directory = "TarvoWorkspace::fromFile(): File is a directory, not a file";
    // Creating "keep" inside makes d.geom a directory; its ending is valid and it exists, so this
    // needs a check of its own.
    QTest::newRow("directory with a geometry name") << "ws/c/d.geom/keep" << "ws/c/d.geom" << directory;
    QTest::newRow("directory with a scenario name") << "ws/c/d.scen/keep" << "ws/c/d.scen" << directory;
}

void TestWorkspace::rejectedOpenings()
{
    QFETCH(QString, create);
    QFETCH(QString, open);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    const QString base = tmp.path();
    if (!create.isEmpty())
        touch(base + "/" + create);

    LogCapture log;
    // The empty path has to stay empty; with the base in front it would name the temporary
    // directory.
    const QString path = open.isEmpty() ? QString() : base + "/" + open;
    TarvoWorkspace ws = TarvoWorkspace::fromScenFile(path);
    // A refused opening returns a complete empty workspace, not a half-filled one, so callers can
    // go on using it.
    QCOMPARE(ws.currentCase, TarvoWorkspace::emptyCase());
    QVERIFY(ws.root().isEmpty());
    QCOMPARE(ws.cases.size(), size_t(1));
    QVERIFY(ws.caseMap.empty());
    QCOMPARE(log.count(QtCriticalMsg, message), 1);
    // The message counted above is also the only finding; one refusal must not be reported twice.
    QCOMPARE(log.findings().size(), 1);
}

void TestWorkspace::unlistableCaseDir()
{
    // Root can list the directory whatever its permissions are, so the case cannot be set up.
    if (::geteuid() == 0)
        QSKIP("permissions do not bind the superuser");
    QTemporaryDir tmp;
    touch(tmp.path() + "/ws/c/n.geom");
    touch(tmp.path() + "/ws/c/other.geom.cfg");
    const QString caseDir = tmp.path() + "/ws/c";
    // Execute permission alone allows access to a file whose name is known but not a listing. The
    // opened file is thus found, while the search for geometry and configuration sees nothing.
    QVERIFY(QFile::setPermissions(caseDir, QFileDevice::ExeOwner));
    TarvoWorkspace ws = TarvoWorkspace::fromScenFile(caseDir + "/n.geom");
    // Restored before the checks, since a failing check returns at once and the temporary
    // directory could then not be cleared.
    QFile::setPermissions(caseDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(ws.currentCase != TarvoWorkspace::emptyCase());
    // Neither n.geom nor other.geom.cfg was seen, so both names are built from the directory c.
    QCOMPARE(ws.currentCase->configFile, QString("c.geom.cfg"));
    QCOMPARE(ws.currentCase->geomFile, QString("c.geom"));
}

void TestWorkspace::hasNoScenario_data()
{
    QTest::addColumn<QString>("scenDir");
    QTest::addColumn<bool>("none");
    // Three spellings mean "no scenario": the placeholder name, a dot and an empty text. The
    // comparison respects case, and ".." is taken as a name like others.
    QTest::newRow("EMPTY") << "EMPTY" << true;
    QTest::newRow("dot") << "." << true;
    QTest::newRow("empty text") << "" << true;
    QTest::newRow("empty in small letters") << "empty" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("name") << "S1" << false;
}

void TestWorkspace::hasNoScenario()
{
    QFETCH(QString, scenDir);
    QFETCH(bool, none);
    TarvoWorkspace ws;
    // Backslashes are turned into slashes on every platform, as the paths are put together with
    // slashes.
    ws.setRoot("C:\\ws\\x");
    QCOMPARE(ws.root(), QString("C:/ws/x"));
    TarvoCase *c = ws.addCase("caseA");
    QCOMPARE(ws.currentCase, c);
    c->addScenario(scenDir);
    QCOMPARE(c->hasNoScenario(), none);
    // The scenario name is appended as it stands, so ".." gives C:/ws/x/caseA/.. without being
    // resolved.
    QCOMPARE(ws.workDir(), none ? QString("C:/ws/x/caseA") : "C:/ws/x/caseA/" + scenDir);
}

void TestWorkspace::compressorData_data()
{
    QTest::addColumn<QString>("scenDir");      // empty: no scenario
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("path");         // relative to the root, or absolute with a colon
    QTest::addColumn<QString>("existing");     // file to create, relative to the root

    // Without a scenario the file is expected in the case directory itself.
    QTest::newRow("no scenario") << "" << "" << "caseA/verdichter_daten.txt" << "caseA/verdichter_daten.txt";
    // The default database path leads from the scenario back to the case directory.
    // compressorDataPath() keeps the ".." in its result, so path and existing name the same file
    // differently.
    QTest::newRow("default, case directory") << "S1" << "../verdichter_daten.txt"
                                             << "caseA/S1/../verdichter_daten.txt" << "caseA/verdichter_daten.txt";
    // A colon marks the path as absolute, and it is used unchanged.
    QTest::newRow("drive letter") << "S1" << "D:/data/c.txt" << "D:/data/c.txt" << "";
    QTest::newRow("relative") << "S1" << "data/c.txt" << "caseA/S1/data/c.txt" << "";
    // A leading slash alone does not make the path absolute; it is appended to the scenario
    // directory, which leaves a double slash.
    QTest::newRow("slash without colon") << "S1" << "/abs/c.txt" << "caseA/S1//abs/c.txt" << "";
}

void TestWorkspace::compressorData()
{
    QFETCH(QString, scenDir);
    QFETCH(QString, database);
    QFETCH(QString, path);
    QFETCH(QString, existing);
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    // The scenario directory has to exist on disk, because "S1/.." can only be followed through a
    // real S1.
    QDir().mkpath(root + "/caseA/S1");

    TarvoWorkspace ws;
    ws.setRoot(root);
    TarvoCase *c = ws.addCase("caseA");
    if (!scenDir.isEmpty())
        c->addScenario(scenDir)->comprDatabase = database;
    const QString expected = path.contains(':') ? path : root + "/" + path;
    QCOMPARE(c->compressorDataPath(), expected);

    // The file does not exist yet, so the fallback is returned although the expected path is
    // known.
    QCOMPARE(ws.compressorDataFile("fallback.txt"), QString("fallback.txt"));
    if (!existing.isEmpty()) {
        touch(root + "/" + existing);
        QCOMPARE(ws.compressorDataFile("fallback.txt"), root + "/" + existing);
    }
}

void TestWorkspace::moveAndAssign()
{
    QTemporaryDir tmp;
    const QString base = QFileInfo(tmp.path()).canonicalFilePath();
    touch(base + "/ws/a/a.geom");
    touch(base + "/ws/b/S/b.scen.jsn");

    TarvoWorkspace first = TarvoWorkspace::fromScenFile(base + "/ws/a/a.geom");
    TarvoCase *caseA = first.currentCase;
    TarvoWorkspace moved(std::move(first));
    // The case object itself is handed over, so pointers to it taken before the move remain valid.
    QCOMPARE(moved.currentCase, caseA);
    QCOMPARE(moved.root(), base + "/ws");
    // Read after the move on purpose: the source must be a usable empty workspace and must not
    // share the case with its new owner.
    QCOMPARE(first.currentCase, TarvoWorkspace::emptyCase());
    QVERIFY(first.caseMap.empty());
    QCOMPARE(first.cases.size(), size_t(1));

    // A failed opening replaces the workspace with an empty one.
    moved = TarvoWorkspace::fromScenFile(base + "/ws/a/none.geom");
    QCOMPARE(moved.currentCase, TarvoWorkspace::emptyCase());
    QVERIFY(moved.root().isEmpty());

    // An emptied workspace can be filled again by assignment. The format flag follows the new
    // file, which is JSON lines.
    moved = TarvoWorkspace::fromScenFile(base + "/ws/b/S/b.scen.jsn");
    QCOMPARE(moved.currentCase->workDir, QString("b"));
    QCOMPARE(moved.currentCase->currentScenario->workDir, QString("S"));
    QVERIFY(!moved.textFormat);

    // Leads to the same state as a new workspace: the empty case in the list and nothing in the
    // map.
    moved.clear();
    QCOMPARE(moved.currentCase, TarvoWorkspace::emptyCase());
    QCOMPARE(moved.cases.size(), size_t(1));
    QVERIFY(moved.caseMap.empty());
}

void TestWorkspace::demoResolves_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("scen");
    // An empty scenario name in the last two rows means that the geometry itself is opened.
    QTest::newRow("scen1 text") << "case1/scen1/scen1.scen" << true << "scen1";
    QTest::newRow("scen1 json lines") << "case1/scen1/scen1.scen.jsn" << false << "scen1";
    QTest::newRow("scen2 text") << "case1/scen2/scen2.scen" << true << "scen2";
    QTest::newRow("scen2 json lines") << "case1/scen2/scen2.scen.jsn" << false << "scen2";
    QTest::newRow("geometry text") << "case1/demo.geom" << true << "";
    QTest::newRow("geometry json lines") << "case1/demo.geom.jsn" << false << "";
}

// The opening road of the main window up to the configuration, and the files
// that the readers will look for: all present, nothing reported.
void TestWorkspace::demoResolves()
{
    QFETCH(QString, file);
    QFETCH(bool, text);
    QFETCH(QString, scen);
    const QString root = QFileInfo(demoRoot()).canonicalFilePath();
    // canonicalFilePath() gives an empty text for a path that does not exist, so this catches a
    // missing demo directory.
    QVERIFY(!root.isEmpty());

    LogCapture log;
    TarvoWorkspace ws = TarvoWorkspace::fromScenFile(root + "/" + file);
    QVERIFY(ws.currentCase != TarvoWorkspace::emptyCase());
    TarvoCase *c = ws.currentCase;
    QCOMPARE(ws.root(), root);
    QCOMPARE(ws.textFormat, text);
    QCOMPARE(c->workDir, QString("case1"));
    QCOMPARE(c->geomFile, QString("demo.geom"));
    QCOMPARE(c->configFile, QString("demo.geom.cfg"));

    // Reading the configuration may overwrite names found by the resolution, so case and geometry
    // are compared again afterwards.
    QCOMPARE(c->readCaseConfig(), 0);
    QCOMPARE(c->workDir, QString("case1"));
    QCOMPARE(c->geomFile, QString("demo.geom"));
    QCOMPARE(c->hasNoScenario(), scen.isEmpty());
    // Added to the names below, because the stored names never carry ".jsn".
    const QString jsn = text ? QString() : QString(".jsn");
    QVERIFY(QFile::exists(c->geomFilePath() + jsn));
    // chopped(5) takes off ".geom", so that demo.geom leads to demo.formulas.
    QVERIFY(QFile::exists(c->geomFilePath().chopped(5) + ".formulas"));
    QVERIFY(QFile::exists(ws.root() + "/workspace.formulas"));
    QVERIFY(QFile::exists(ws.root() + "/net_subassemblies/compstation.geom"));

    if (!scen.isEmpty()) {
        TarvoGasParams gas;
        // Fills both the scenario and the gas parameters, so this must run before versionUsed and
        // the coefficients are checked. versionUsed would otherwise still be "not known".
        QCOMPARE(c->readScenarioConfig(gas), 0);
        TarvoScenario *s = c->currentScenario;
        QCOMPARE(s->workDir, scen);
        QCOMPARE(s->scenFile, scen + ".scen");
        QCOMPARE(s->versionUsed, QString("4.8.6 (64bit)"));
        QCOMPARE(s->resRoot, scen);
        QVERIFY(!gas.coefficients.isEmpty());
        QCOMPARE(ws.workDir(), root + "/case1/" + scen);
        const QString d = c->scenarioDir() + "/" + scen;
        for (const char *ending : {".scen", ".fix", ".gaspar", ".res", ".res.sub"})
            QVERIFY2(QFile::exists(d + ending + jsn), qPrintable(d + ending + jsn));
        QVERIFY(QFile::exists(c->scenarioDir() + "/new_constraints.csv"));
    } else {
        QCOMPARE(ws.workDir(), root + "/case1");
    }
    // The log has been open since before the workspace was resolved, so a complaint from any step
    // above shows up here.
    QVERIFY2(log.findings().isEmpty(), qPrintable(log.findings().join('\n')));
}

namespace {

using Props = QMap<QString, QString>;           // lower-case key -> value
using Elements = QMap<QString, Props>;          // element name -> properties

// A file that cannot be opened gives an empty list and no error. demoFilesAgree therefore has to
// check for emptiness itself.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QTextStream(&f).readAll().split('\n');
}

// Text network file: "type, key=value, ..." (geometry) or "name=N, key=value, ...".
Elements readText(const QString &path, bool geometry, QStringList &problems)
{
    Elements out;
    for (QString line : fileLines(path)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith('*'))
            continue;
        // Empty parts are skipped, so a comma at the end of a line is not a field.
        const QStringList fields = line.split(',', Qt::SkipEmptyParts);
        Props props;
        QString name;
        for (int i = 0; i < fields.size(); ++i) {
            const QStringList kv = fields[i].split('=');
            // In a geometry line the first field is the bare type: "n, name=IN, x=0" gives type n,
            // name IN and x 0. Other files have no such field.
            if (i == 0 && geometry) {
                props["type"] = fields[i].trimmed();
                continue;
            }
            // A value that itself contains an equals sign is reported too, as it would split into
            // more than two parts.
            if (kv.size() != 2) {
                problems << path + ": field without one '=': " + fields[i];
                continue;
            }
            const QString key = kv[0].trimmed().toLower();
            // The name becomes the key of the element and is left out of its properties. In the
            // JSON form it is the member name, so storing it here would make the key lists differ.
            if (key == "name")
                name = kv[1].trimmed();
            else
                props[key] = kv[1].trimmed();
        }
        if (name.isEmpty())
            problems << path + ": line without name: " + line;
        if (out.contains(name))
            problems << path + ": element twice: " + name;
        // Stored even after a complaint, so that one run gathers the problems of the whole file;
        // of two elements with the same name the later one stays.
        out[name] = props;
    }
    return out;
}

// JSON-lines file as the readers see it: one member a line.
Elements readJsonLines(const QString &path, bool geometry, QStringList &problems)
{
    Elements out;
    for (QString line : fileLines(path)) {
        line = line.trimmed();
        // The outer braces stand on lines of their own and hold no element.
        if (line.isEmpty() || line.startsWith('{') || line.startsWith('}'))
            continue;
        if (line.startsWith('"') && !geometry && path.endsWith(".gaspar.jsn"))
            problems << path + ": gas-percentage line would lose its first quote: " + line;
        // The separating comma may stand at the start of a line. It is blanked so that the line is
        // a JSON member by itself: ,"N1": {...} becomes { "N1": {...}} once the braces are added.
        if (line.startsWith(','))
            line[0] = ' ';
        const QJsonDocument doc = QJsonDocument::fromJson("{" + line.toUtf8() + "}");
        // Each line has to hold exactly one element; two on a line, or one spread over several,
        // are reported.
        if (!doc.isObject() || doc.object().size() != 1) {
            problems << path + ": invalid line: " + line;
            continue;
        }
        const QString name = doc.object().begin().key();
        const QJsonObject obj = doc.object().begin().value().toObject();
        Props props;
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            // The type has another key in the JSON form and is renamed so that both forms have
            // equal key lists.
            const QString key = it.key().toLower() == "obj_type" ? QString("type") : it.key().toLower();
            // Numbers become text with 16 digits, to be compared as numbers later. A value that is
            // neither text nor number would come out as 0.
            props[key] = it.value().isString() ? it.value().toString()
                                               : QString::number(it.value().toDouble(), 'g', 16);
        }
        if (out.contains(name))
            problems << path + ": element twice: " + name;
        out[name] = props;
    }
    return out;
}

bool sameValue(const QString &a, const QString &b)
{
    // Two numbers are equal by value, so "1.0" matches "1", with no tolerance. If either side is
    // not a number, the texts have to be identical.
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    return okA && okB ? x == y : a == b;
}

} // namespace

void TestWorkspace::demoFilesAgree_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("geometry") << "case1/demo.geom";
    // Two scenarios with five files each, together with the geometry eleven rows.
    for (const char *s : {"scen1", "scen2"}) {
        for (const char *e : {".scen", ".fix", ".gaspar", ".res", ".res.sub"}) {
            // %1 stands for both directory and file name: case1/scen1/scen1.scen.
            const QString f = QString("case1/%1/%1%2").arg(s, e);
            QTest::newRow(qPrintable(f)) << f;
        }
    }
}

// Text and JSON-lines forms hold the same elements and values; the geometry
// has no dangling reference; scenario-like files name only elements that exist
// when they are read (".res.sub" after the sub-network expansion).
void TestWorkspace::demoFilesAgree()
{
    QFETCH(QString, file);
    const QString root = demoRoot();
    QStringList problems;
    // Read for every row, since the other files are checked against the names in the geometry.
    const Elements geom = readText(root + "/case1/demo.geom", true, problems);
    const bool isGeom = file.endsWith(".geom");
    const Elements textForm = isGeom ? geom : readText(root + "/" + file, false, problems);
    const Elements jsonForm = readJsonLines(root + "/" + file + ".jsn", isGeom, problems);

    // Two unreadable files would both give empty maps and pass as equal.
    QVERIFY(!textForm.isEmpty());
    QCOMPARE(jsonForm.keys(), textForm.keys());
    for (auto it = textForm.begin(); it != textForm.end(); ++it) {
        // The key lists have just been compared, so this access finds an entry and adds none.
        const Props &j = jsonForm[it.key()];
        QCOMPARE(j.keys(), it.value().keys());
        for (auto p = it.value().begin(); p != it.value().end(); ++p)
            if (!sameValue(p.value(), j.value(p.key())))
                problems << it.key() + "." + p.key() + ": " + p.value() + " vs " + j.value(p.key());
    }

    // An unknown name yields an empty type and so counts as no node. Type "d" counts as a node
    // here, although it also refers to other elements.
    auto isNode = [&](const QString &n) {
        const QString t = geom.value(n).value("type");
        return t == "n" || t == "d";
    };
    // Edges are found by exclusion: an existing element that is neither a node nor one of the
    // three listed types. A new type that is not an edge has to be added to this list.
    auto isEdge = [&](const QString &n) {
        return geom.contains(n) && !isNode(n) && !QStringList{"sub", "tBox", "subBox"}.contains(geom[n]["type"]);
    };

    // Names the sub-network expansion generates: instance "|" template element.
    QSet<QString> generated;
    for (auto it = geom.begin(); it != geom.end(); ++it) {
        if (it.value().value("type") != "sub")
            continue;
        const Elements tpl = readText(root + "/net_subassemblies/" + it.value()["variant"] + ".geom", true, problems);
        QVERIFY(tpl.contains("SUB"));
        // Template and instance list their pins in the same form, and the two counts must match.
        // Template pins are left out of the generated names, so an instance S with template
        // elements IN, OUT and P, of which IN and OUT are pins, generates only S|P.
        const QStringList pins = tpl["SUB"]["pins"].split(';');
        const QStringList instancePins = it.value()["pins"].split(';');
        QCOMPARE(pins.size(), instancePins.size());
        for (const QString &p : instancePins)
            QVERIFY2(isNode(p), qPrintable(p));
        for (auto t = tpl.begin(); t != tpl.end(); ++t)
            if (t.key() != "SUB" && !pins.contains(t.key()))
                generated << it.key() + "|" + t.key();
    }

    if (isGeom) {
        for (auto it = geom.begin(); it != geom.end(); ++it) {
            const Props &p = it.value();
            const QString type = p.value("type");
            // Only plain nodes need coordinates; type "d" is not asked for them.
            if (type == "n" && (!p.contains("x") || !p.contains("y")))
                problems << it.key() + " has no coordinates";
            if (isEdge(it.key()) && (!isNode(p.value("node1")) || !isNode(p.value("node2"))))
                problems << it.key() + " has a missing end node";
            // A "d" element needs both ends: a node to take gas from and an edge to drive.
            if (type == "d" && (!isNode(p.value("gasnode")) || !isEdge(p.value("driven"))))
                problems << it.key() + " drives nothing";
            // These references are optional. Only one that is present must name an existing
            // element, of whatever type.
            for (const char *ref : {"drive", "driven", "entry", "exit"})
                if (p.contains(ref) && !geom.contains(p[ref]))
                    problems << it.key() + "." + ref + " names nothing";
        }
    } else {
        // Names with "|" exist only once the sub-networks are expanded, so they are accepted in
        // ".res.sub" alone.
        const bool afterExpansion = file.endsWith(".res.sub");
        // Gas parameters belong to nodes, so a known edge is also a problem in this file.
        const bool nodesOnly = file.endsWith(".gaspar");
        for (const QString &name : textForm.keys()) {
            const bool known = geom.contains(name) || (afterExpansion && generated.contains(name));
            if (!known || (nodesOnly && !isNode(name)))
                problems << file + " names " + name;
        }
    }
    // Checked once at the end, so that a failure lists the gathered disagreements together.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

// Runs with a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
