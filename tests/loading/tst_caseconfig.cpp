// Case configuration, unified and legacy scenario configuration: what they
// read, what they correct and how they report under the "BRESK mode" values.

#include "logcapture.h"
#include "loading/tarvogasparams.h"
#include "services/fileaccess.h"
#include "services/tarvogeneralprops.h"
#include "loading/tarvoworkspace.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Stands for "no mode set" in the mode columns. setMode() compares against it, so it must differ
// from every real mode value in the tables. isOff() finds it not to be "off", so such rows expect
// the behaviour of the modes that show no box.
const char *const unset = "<unset>";

// The first test function runs its unset rows before any row sets the mode,
// so they see a store without the setting. Later unset rows empty the value,
// which the readers see the same way: get() gives the empty text for both.
void setMode(const QString &mode)
{
    // Lives across rows and test functions. While it is false the store is left untouched, so the
    // first unset rows test a setting that is absent and not one that is merely empty.
    static bool everSet = false;
    if (mode == QLatin1String(unset)) {
        if (everSet)
            tarvoGeneralProps::set("BRESK mode", QString());
        QVERIFY(tarvoGeneralProps::get("BRESK mode").isEmpty());
    } else {
        everSet = true;
        tarvoGeneralProps::set("BRESK mode", mode);
    }
}

// Gives the expected side of the mode rows: "off" and "OFF" count as off, while "on", "yes" and
// the unset marker do not.
bool isOff(const QString &mode)
{
    return mode.compare("off", Qt::CaseInsensitive) == 0;
}

// A legacy multi-line configuration with a distinct value on every line
// (lines 0 to 33); line 0 names the directory "S1".
QStringList legacyLines()
{
    // The position in this list is the line number of the file, and the tests change entries by
    // index: 0 is the directory, 1 the scenario file, 22 tsoil, 31 comprDatabase and 33 tamb.
    // Inserting or removing an entry shifts every later field and breaks the tables below.
    return {"S1", "s.scen", "g.gas", "aux.txt", "2", "1", "2", "3", "1", "0", "10", "7200", "300",
            "1", "1", "2", "line16", "17", "18", "19", "20.5", "21", "290.5", "23", "24.5", "25", "26",
            "27", "py.py", "log.log", "resroot", "db.txt", "stat.stat", "295.5"};
}

QString num(double v)
{
    // Sets the spelling that the expected texts must use: up to 16 significant digits, no trailing
    // zeros, and an exponent below 0.0001. So 1e-4 is compared as "0.0001", 2e-6 as "2e-06" and
    // 290.5 as "290.5". Integers pass through double and come out plain, as "7200".
    return QString::number(v, 'g', 16);
}

// The value of a named field of the scenario or the gas parameters, as text;
// "props.<key>" names an entry of generalProps ("<none>" when absent).
QString field(const TarvoScenario &s, const TarvoGasParams &g, const QString &name)
{
    // Built once, on the first call. Each entry takes both objects, so that scenario and gas
    // fields can be looked up by one name; numbers go through num(). A field that a table is to
    // check needs its entry here.
    static const QMap<QString, std::function<QString(const TarvoScenario &, const TarvoGasParams &)>> fields = {
        {"workDir", [](auto &s, auto &) { return s.workDir; }},
        {"scenFile", [](auto &s, auto &) { return s.scenFile; }},
        {"gasFile", [](auto &s, auto &) { return s.gasFile; }},
        {"auxFile", [](auto &s, auto &) { return s.auxFile; }},
        {"pyFile", [](auto &s, auto &) { return s.pyFile; }},
        {"logFile", [](auto &s, auto &) { return s.logFile; }},
        {"resRoot", [](auto &s, auto &) { return s.resRoot; }},
        {"comprDatabase", [](auto &s, auto &) { return s.comprDatabase; }},
        {"statusFile", [](auto &s, auto &) { return s.statusFile; }},
        {"versionUsed", [](auto &s, auto &) { return s.versionUsed; }},
        {"ntype_gasLaw", [](auto &, auto &g) { return num(g.ntype_gasLaw); }},
        {"ntype_hydraulicsFormula", [](auto &, auto &g) { return num(g.ntype_hydraulicsFormula); }},
        {"ntype_gasMix", [](auto &, auto &g) { return num(g.ntype_gasMix); }},
        {"ntype_temperature", [](auto &, auto &g) { return num(g.ntype_temperature); }},
        {"ntype_transient", [](auto &, auto &g) { return QString(g.ntype_transient ? "true" : "false"); }},
        {"ntype_steady", [](auto &, auto &g) { return QString(g.ntype_steady ? "true" : "false"); }},
        {"timeIntegration_start", [](auto &, auto &g) { return num(g.timeIntegration_start); }},
        {"timeIntegration_end", [](auto &, auto &g) { return num(g.timeIntegration_end); }},
        {"timeIntegration_scal", [](auto &, auto &g) { return num(g.timeIntegration_scal); }},
        {"ntype_nonlinsolver", [](auto &, auto &g) { return num(g.ntype_nonlinsolver); }},
        {"ntype_jacobian", [](auto &, auto &g) { return num(g.ntype_jacobian); }},
        {"ntype_linsolver", [](auto &, auto &g) { return num(g.ntype_linsolver); }},
        {"legacyLine16", [](auto &, auto &g) { return g.legacyLine16; }},
        {"legacyLine17", [](auto &, auto &g) { return num(g.legacyLine17); }},
        {"legacyLine18", [](auto &, auto &g) { return num(g.legacyLine18); }},
        {"legacyLine19", [](auto &, auto &g) { return num(g.legacyLine19); }},
        {"legacyLine20", [](auto &, auto &g) { return num(g.legacyLine20); }},
        {"legacyLine21", [](auto &, auto &g) { return num(g.legacyLine21); }},
        {"tsoil", [](auto &, auto &g) { return num(g.tsoil); }},
        {"legacyLine23", [](auto &, auto &g) { return num(g.legacyLine23); }},
        {"legacyLine24", [](auto &, auto &g) { return num(g.legacyLine24); }},
        {"legacyLine25", [](auto &, auto &g) { return num(g.legacyLine25); }},
        {"legacyLine26", [](auto &, auto &g) { return num(g.legacyLine26); }},
        {"legacyLine27", [](auto &, auto &g) { return num(g.legacyLine27); }},
        {"tamb", [](auto &, auto &g) { return num(g.tamb); }},
        {"ntype_HTC", [](auto &, auto &g) { return num(g.ntype_HTC); }},
        {"HTC_value", [](auto &, auto &g) { return num(g.HTC_value); }},
        {"CompThermo", [](auto &, auto &g) { return num(g.CompThermo); }},
        {"CompAdvanced", [](auto &, auto &g) { return num(g.CompAdvanced); }},
        {"solver_simtol", [](auto &, auto &g) { return num(g.solver_simtol); }},
        {"solver_opttol", [](auto &, auto &g) { return num(g.solver_opttol); }},
        {"solver_mixtol", [](auto &, auto &g) { return num(g.solver_mixtol); }},
        {"solver_transtol", [](auto &, auto &g) { return num(g.solver_transtol); }},
        {"FACT_OBJ_COMP_P", [](auto &, auto &g) { return num(g.FACT_OBJ_COMP_P); }},
        {"FACT_OBJ_REG_M", [](auto &, auto &g) { return num(g.FACT_OBJ_REG_M); }},
        {"REG_PAR_eps", [](auto &, auto &g) { return num(g.REG_PAR_eps); }},
        {"REG_PAR_stalled_tol", [](auto &, auto &g) { return num(g.REG_PAR_stalled_tol); }},
        {"REG_PAR_eps2", [](auto &, auto &g) { return num(g.REG_PAR_eps2); }},
        {"delta_flap", [](auto &, auto &g) { return num(g.delta_flap); }},
    };
    if (name.startsWith("props.")) {
        const auto it = s.generalProps.find(name.mid(6));
        return it == s.generalProps.end() ? QString("<none>") : it->second;
    }
    const auto it = fields.find(name);
    // A misspelt name returns a text that no row expects, so the row fails with that name in its
    // message.
    return it == fields.end() ? QString("<unknown field %1>").arg(name) : it.value()(s, g);
}

// Reads a scenario configuration from files in a fresh scenario directory
// "S1" and compares the listed fields ("name=value").
struct ScenResult
{
    int result = 0;
    QStringList mismatches;
};

} // namespace

// The tests write configuration files into a temporary directory, or leave them out, read them
// through TarvoCase, TarvoScenario or TarvoWorkspace, and compare the return value, the fields and
// the captured messages. Qt Test runs the slots in the order of their declaration, and the mode is
// shared by all of them through tarvoGeneralProps. A test that depends on the mode therefore sets
// it itself before it reads.
class TestCaseConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: its rows without a mode need a store in which nothing set it.
    void missingFileReports_data();
    void missingFileReports();
    void directoryCorrections_data();
    void directoryCorrections();
    void caseConfig_data();
    void caseConfig();
    void unifiedAndLegacy_data();
    void unifiedAndLegacy();
    void unifiedNotObject_data();
    void unifiedNotObject();
    void scenconfigMembers();
    void legacyMultiLine_data();
    void legacyMultiLine();
    void legacyOneLine_data();
    void legacyOneLine();
    void workspaceCallers();

private:
    // Not a slot, because Qt Test would otherwise run it as a test function.
    void checkFields(const TarvoScenario &s, const TarvoGasParams &g, const QStringList &expected);
};

// Collects every mismatch before it fails, so one run of a row shows all the fields that went
// wrong.
void TestCaseConfig::checkFields(const TarvoScenario &s, const TarvoGasParams &g, const QStringList &expected)
{
    QStringList wrong;
    for (const QString &e : expected) {
        // Only the first "=" separates name and value, so a value may hold further ones:
        // "resRoot=TarvoVersion_used=x" asks for resRoot with the value "TarvoVersion_used=x".
        // Nothing after the sign means that an empty text is wanted.
        const int eq = e.indexOf('=');
        const QString name = e.left(eq), want = e.mid(eq + 1), got = field(s, g, name);
        if (got != want)
            wrong << QString("%1: got '%2', want '%3'").arg(name, got, want);
    }
    // By default a failing QVERIFY2 returns from this helper only. The calling test goes on with
    // its log checks and is still recorded as failed.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TestCaseConfig::missingFileReports_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("box");
    // The mode is the outer loop and the unset marker its first value, so both unset rows run
    // before "off" is stored. Swapping the loops would put a set mode ahead of the second unset
    // row.
    for (const char *mode : {unset, "off", "OFF", "on", "yes"}) {
        for (const char *kind : {"case", "scenario"}) {
            QTest::addRow("%s %s", kind, mode) << QString(mode) << QString(kind) << isOff(mode);
        }
    }
}

// A missing file gives -1 in either reader and is reported once. The mode decides only where: as a
// warning in the log for "off" in any case, otherwise on the console.
void TestCaseConfig::missingFileReports()
{
    QFETCH(QString, mode);
    QFETCH(QString, kind);
    QFETCH(bool, box);
    setMode(mode);
    QTemporaryDir tmp;
    // The directories exist and stay empty, so it is the file that is missing and not its folder.
    QDir(tmp.path()).mkpath("caseA/S1");
    LogCapture log;

    QString text;
    if (kind == "case") {
        TarvoCase c(tmp.path());
        c.init("caseA");
        c.workDir = "caseA";
        const QString path = tmp.path() + "/caseA/missing.geom.cfg";
        // A wrong name is put in on purpose. It must be back to "caseA" after the failed read,
        // which shows that the directory is taken from the path before the file is opened.
        c.workDir = "wrong";
        QCOMPARE(c.readCaseConfigFile(path), -1);
        QCOMPARE(c.workDir, QString("caseA"));
        QCOMPARE(c.geomFile, QString("caseA.geom"));
        text = "Case config file does not exist: " + path;
        QCOMPARE(log.count(QtDebugMsg, "Case workDir is now = "), 1);
    } else {
        TarvoCase c(tmp.path());
        c.init("caseA");
        TarvoScenario *s = c.addScenario("S1");
        s->configFile = "x.scen.cfg";
        s->scenFile = "x.scen";
        s->workDir = "S1";
        TarvoGasParams gas;
        QCOMPARE(c.readScenarioConfig(gas), -1);
        QCOMPARE(s->workDir, QString("S1"));
        QCOMPARE(s->scenFile, QString("x.scen"));
        QCOMPARE(s->configFile, QString("x.scen.cfg"));
        text = "Scenario config file does not exist: " + tmp.path() + "/caseA/S1/x.scen.cfg";
        QCOMPARE(log.count(QtDebugMsg, "Scenario workDir is now = "), 1);
        // The unified pair is tried before the scenario's own file, so the absent solverconfig.jsn
        // is logged first. This line is expected in every mode, unlike the report about the
        // scenario file.
        QCOMPARE(log.count(QtCriticalMsg, "TarvoGasParams::readFromFile: cannot open file"), 1);
    }
    // Exactly one of the two places gets the text. Both counts are checked, so a report that
    // appears twice or in the wrong place fails.
    QCOMPARE(log.count(QtWarningMsg, text), box ? 1 : 0);
    QCOMPARE(log.consoleCount(text), box ? 0 : 1);
}

// Five modes, four file forms and two outcomes make 40 rows. The match rows make sure that a
// correct directory name causes no message.
void TestCaseConfig::directoryCorrections_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("match");
    for (const char *mode : {unset, "off", "OFF", "on", "yes"}) {
        for (const char *kind : {"case", "legacy", "one-line", "unified"}) {
            QTest::addRow("%s %s mismatch", kind, mode) << QString(mode) << QString(kind) << false;
            QTest::addRow("%s %s match", kind, mode) << QString(mode) << QString(kind) << true;
        }
    }
}

// The directory that holds the file wins over the name written in it, for every form and mode.
// Only the message differs: the case reader reports every mismatch, the scenario reader only when
// the mode is off.
void TestCaseConfig::directoryCorrections()
{
    QFETCH(QString, mode);
    QFETCH(QString, kind);
    QFETCH(bool, match);
    setMode(mode);
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/Real";
    // The files always lie in "Real", so "Stale" is the name that must be corrected.
    const QByteArray name = match ? "Real" : "Stale";
    LogCapture log;

    if (kind == "case") {
        QVERIFY(writeFile(dir + "/n.geom.cfg", "1\n" + name + "\nnet.geom\n"));
        TarvoCase c(tmp.path());
        QCOMPARE(c.readCaseConfigFile(dir + "/n.geom.cfg"), 0);
        QCOMPARE(c.workDir, QString("Real"));
        QCOMPARE(c.geomFile, QString("net.geom"));
        // The geometry warning is shown whatever the mode.
        QCOMPARE(log.count(QtWarningMsg, "Directory of geometry\\nReal\\nand config value for it\\nStale\\ndid not match!"),
                 match ? 0 : 1);
        // It names the file and the line of the directory name.
        QCOMPARE(log.count(QtWarningMsg, "Perform a save yourself! (" + dir + "/n.geom.cfg:2)"), match ? 0 : 1);
        // The checks below concern the scenario reader, whose message depends on the mode.
        return;
    }

    if (kind == "legacy") {
        QVERIFY(writeFile(dir + "/x.scen.cfg", name + "\nx.scen\n"));
    } else if (kind == "one-line") {
        // Builds the one-line form: the 34 values joined by single blanks, with the version item
        // as the last field.
        QStringList fields = legacyLines();
        fields[0] = name;
        fields << "TarvoVersion_used=1";
        QVERIFY(writeFile(dir + "/x.scen.cfg", fields.join(' ').toUtf8() + "\n"));
    } else {
        // No x.scen.cfg is written for this form, so the result 0 below has to come from the pair.
        // An empty object is enough for the solver file.
        QVERIFY(writeFile(dir + "/solverconfig.jsn", "{}"));
        QVERIFY(writeFile(dir + "/scenconfig.jsn", "{\"workDir\": \"" + name + "\"}"));
    }
    TarvoScenario s;
    TarvoGasParams gas;
    QCOMPARE(s.readScenConfig(dir + "/x.scen.cfg", gas), 0);
    QCOMPARE(s.workDir, QString("Real"));
    const int shown = log.count(QtInfoMsg, "Directory of scenario and config value for it did not match!");
    // With "Stale", the modes "off" and "OFF" give one message and "on" gives none, although
    // workDir has been corrected in each of them.
    QCOMPARE(shown, !match && isOff(mode) ? 1 : 0);
    // The scenario message is of the info level. The same words as a warning would belong to the
    // case reader.
    QCOMPARE(log.count(QtWarningMsg, "did not match"), 0);
    // The legacy forms name the line of the directory name; the JSON file has
    // no lines to name.
    const int placed = log.count(QtInfoMsg, "Perform a save yourself! (" + dir + "/x.scen.cfg:1)");
    // The directory name is the first line of both legacy forms, hence ":1"; in the case
    // configuration it is the second.
    QCOMPARE(placed, kind == "unified" ? 0 : shown);
}

// The lines are number, directory, geometry file, flag and JSON. Each row changes one aspect of
// them, and each must be read with the result 0, even the empty file. The last column concerns the
// directory warning only.
void TestCaseConfig::caseConfig_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("geomFile");
    QTest::addColumn<bool>("configFlag");
    QTest::addColumn<QString>("json");       // compact JSON of jsonConfig
    QTest::addColumn<bool>("warned");

    QTest::newRow("all five lines") << QByteArray("1\ncaseA\nnet.geom\n1\n{\"a\": 1, \"b\": \"x\"}\nignored\n")
                                    << "caseA" << "net.geom" << true << "{\"a\":1,\"b\":\"x\"}" << false;
    // Blanks around the names are removed but the one inside "other name.geom" stays. Without a
    // fourth and fifth line the flag is false and the JSON object empty.
    QTest::newRow("trimmed names, rest of line 1 dropped")
        << QByteArray("  7 rest of the line\n  caseA \t\n  other name.geom  \n") << "caseA" << "other name.geom"
        << false << "{}" << false;
    // A missing third line empties geomFile. The name that init() derived from the directory does
    // not survive the read.
    QTest::newRow("two lines: empty geometry") << QByteArray("1\ncaseA\n") << "caseA" << "" << false << "{}" << false;
    // Blank lines ahead of the number are skipped, so the directory is the line after the number
    // and not simply the second line of the file.
    QTest::newRow("number after blank lines") << QByteArray("\n  \n3\ncaseA\nnet.geom\n") << "caseA" << "net.geom"
                                              << false << "{}" << false;
    // A first line without a number still uses up its place: "abc" is passed over and "caseA" is
    // read as the directory.
    QTest::newRow("first line without number") << QByteArray("abc\ncaseA\nnet.geom\n") << "caseA" << "net.geom"
                                               << false << "{}" << false;
    // The flag is set by the exact text "1" and, unlike the names, is not trimmed. This row and
    // the next one pin that down: " 1" and "true" both give false.
    QTest::newRow("flag with blank") << QByteArray("1\ncaseA\nnet.geom\n 1\n") << "caseA" << "net.geom" << false
                                     << "{}" << false;
    QTest::newRow("flag true") << QByteArray("1\ncaseA\nnet.geom\ntrue\n") << "caseA" << "net.geom" << false
                               << "{}" << false;
    // The carriage returns must be gone before the flag is compared, since "1" followed by one
    // would not equal "1".
    QTest::newRow("CR LF line ends") << QByteArray("1\r\ncaseA\r\nnet.geom\r\n1\r\n{\"k\":\"v\"}\r\n") << "caseA"
                                     << "net.geom" << true << "{\"k\":\"v\"}" << false;
    // Valid JSON without an object leaves jsonConfig empty, just as the broken text of the next
    // row does. Neither makes the read fail.
    QTest::newRow("json not an object") << QByteArray("1\ncaseA\nnet.geom\n0\n[1,2]\n") << "caseA" << "net.geom"
                                        << false << "{}" << false;
    QTest::newRow("json broken") << QByteArray("1\ncaseA\nnet.geom\n0\n{\"a\":\n") << "caseA" << "net.geom"
                                 << false << "{}" << false;
    QTest::newRow("other directory") << QByteArray("1\ncaseB\nnet.geom\n") << "caseA" << "net.geom" << false
                                     << "{}" << true;
    // With no second line the directory name is empty, which differs from "caseA". So the warning
    // comes here too, and workDir is still corrected.
    QTest::newRow("empty file") << QByteArray() << "caseA" << "" << false << "{}" << true;
}

void TestCaseConfig::caseConfig()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, workDir);
    QFETCH(QString, geomFile);
    QFETCH(bool, configFlag);
    QFETCH(QString, json);
    QFETCH(bool, warned);
    QTemporaryDir tmp;
    QVERIFY(writeFile(tmp.path() + "/caseA/c.geom.cfg", content));

    TarvoCase c(tmp.path());
    c.init("caseA");
    c.configFile = "c.geom.cfg";
    LogCapture log;
    QCOMPARE(c.readCaseConfig(), 0);
    QCOMPARE(c.workDir, workDir);
    QCOMPARE(c.geomFile, geomFile);
    QCOMPARE(c.configFlag, configFlag);
    // Compact output makes the objects comparable as text. QJsonObject keeps its keys sorted, so
    // the expected text must list them in that order.
    QCOMPARE(QString::fromUtf8(QJsonDocument(c.jsonConfig).toJson(QJsonDocument::Compact)), json);
    QCOMPARE(log.count(QtWarningMsg, "did not match!"), warned ? 1 : 0);
    // With an empty name the path ends at the slash after the directory, so it names a folder and
    // not a file.
    if (geomFile.isEmpty())
        QVERIFY(c.geomFilePath().endsWith('/'));
}

// The order of reading explains the rows: first solverconfig.jsn, then scenconfig.jsn, and the
// legacy file only if one of the two could not be read. Values taken before such a failure are not
// undone.
void TestCaseConfig::unifiedAndLegacy_data()
{
    QTest::addColumn<bool>("solver");
    QTest::addColumn<bool>("scen");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("unified beats legacy") << true << true << true << 0
        << QStringList{"scenFile=u.scen", "tsoil=290", "REG_PAR_eps2=2e-06", "pyFile=u.py", "ntype_gasLaw=4"};
    // Without the solver file scenconfig.jsn is not used either: scenFile is "l.scen" and not
    // "u.scen". REG_PAR_eps2 has no line in the legacy file and keeps its default of 1e-06.
    QTest::newRow("solverconfig missing: legacy") << false << true << true << 0
        << QStringList{"scenFile=l.scen", "tsoil=281", "REG_PAR_eps2=1e-06", "pyFile=py.py", "ntype_gasLaw=2"};
    // The solver file has been read by the time its partner is found missing. The legacy file then
    // replaces tsoil (290 becomes 281) and ntype_gasLaw (4 becomes 2), but REG_PAR_eps2 stays at
    // 2e-06 because the legacy file does not hold it.
    QTest::newRow("scenconfig missing: legacy over solverconfig") << true << false << true << 0
        << QStringList{"scenFile=l.scen", "tsoil=281", "REG_PAR_eps2=2e-06", "ntype_gasLaw=2"};
    QTest::newRow("unified alone") << true << true << false << 0
        << QStringList{"scenFile=u.scen", "tsoil=290"};
    // The result is -1, yet tsoil is already 290 from the solver file. A caller that sees the
    // failure must not assume untouched gas parameters.
    QTest::newRow("solverconfig alone") << true << false << false << -1
        << QStringList{"scenFile=test.scen", "tsoil=290", "workDir=S1"};
    // Nothing is taken from scenconfig.jsn, so tsoil and scenFile show their defaults. workDir
    // still comes from the directory.
    QTest::newRow("scenconfig alone") << false << true << false << -1
        << QStringList{"scenFile=test.scen", "tsoil=283.15", "workDir=S1"};
}

void TestCaseConfig::unifiedAndLegacy()
{
    QFETCH(bool, solver);
    QFETCH(bool, scen);
    QFETCH(bool, legacy);
    QFETCH(int, result);
    QFETCH(QStringList, expected);
    // With the mode off, a missing scenario file is reported as a warning in the log, where the
    // last check below counts it. In another mode the text would go to the console.
    tarvoGeneralProps::set("BRESK mode", "off");
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/S1";
    QDir().mkpath(dir);
    if (solver)
        QVERIFY(writeFile(dir + "/solverconfig.jsn", "{\"tsoil\": 290, \"REG_PAR_eps2\": 2e-6, \"ntype_gasLaw\": 4}"));
    if (scen)
        QVERIFY(writeFile(dir + "/scenconfig.jsn",
                          "{\"workDir\": \"S1\", \"scenFile\": \"u.scen\", \"gasFile\": \"\", \"pyFile\": \"u.py\","
                          " \"logFile\": \"u.log\", \"resRoot\": \"u\", \"comprDatabase\": \"../v.txt\","
                          " \"statusFile\": \"u.stat\", \"TarvoVersion_used\": \"4.8.6\"}"));
    if (legacy) {
        // The legacy values differ from those of the pair (281 against 290, "l.scen" against
        // "u.scen"), so each expected field tells which file it came from.
        QStringList lines = legacyLines();
        lines[1] = "l.scen";
        lines[22] = "281";
        QVERIFY(writeFile(dir + "/x.scen.cfg", lines.join('\n').toUtf8() + "\n"));
    }
    TarvoScenario s;
    TarvoGasParams gas;
    LogCapture log;
    QCOMPARE(s.readScenConfig(dir + "/x.scen.cfg", gas), result);
    checkFields(s, gas, expected);
    // The second file is opened only after the first was read, so its absence is logged only when
    // the solver file is there.
    QCOMPARE(log.count(QtWarningMsg, "readUnifiedScenConfig: cannot open file"), solver && !scen ? 1 : 0);
    QCOMPARE(log.count(QtCriticalMsg, "TarvoGasParams::readFromFile: cannot open file"), solver ? 0 : 1);
    QCOMPARE(log.count(QtWarningMsg, "TarvoScenario::fromJson: key"), 0);
    QCOMPARE(log.count(QtWarningMsg, "Scenario config file does not exist"), result == -1 ? 1 : 0);
}

// Valid JSON that holds no object is no configuration: either file of the
// pair, whatever it holds instead, is refused with why and listed for the
// warning after the opening, and the scenario's own configuration file is
// read in the pair's place.
void TestCaseConfig::unifiedNotObject_data()
{
    // Six contents for each of the two files make 12 rows. The array that wraps an object checks
    // that the object inside is not taken out and used.
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("held");
    const QList<QPair<QByteArray, QString>> contents{
        {"[1, 2, 3]", "an array"}, {"[{\"tsoil\": 290}]", "an array"}, {"\"S1\"", "a text"},
        {" 5\n", "a number"},      {"null", "null"},                   {"true", "a truth value"}};
    for (const char *file : {"solverconfig.jsn", "scenconfig.jsn"})
        for (const auto &c : contents)
            QTest::addRow("%s as %s", file, c.first.trimmed().constData()) << QString(file) << c.first << c.second;
}

// Both files are first written as valid ones, then the one under test is overwritten, so the
// refusal can only come from that file.
void TestCaseConfig::unifiedNotObject()
{
    QFETCH(QString, refused);
    QFETCH(QByteArray, json);
    QFETCH(QString, held);
    tarvoGeneralProps::set("BRESK mode", "off");
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/S1";
    QDir().mkpath(dir);
    QVERIFY(writeFile(dir + "/solverconfig.jsn", "{\"tsoil\": 290, \"REG_PAR_eps2\": 2e-6}"));
    QVERIFY(writeFile(dir + "/scenconfig.jsn", "{\"workDir\": \"S1\", \"scenFile\": \"u.scen\"}"));
    QVERIFY(writeFile(dir + "/" + refused, json));
    QStringList lines = legacyLines();
    lines[1] = "l.scen";
    lines[22] = "281";
    QVERIFY(writeFile(dir + "/x.scen.cfg", lines.join('\n').toUtf8() + "\n"));

    // Has to exist before the read, because it is asked afterwards for what was refused in the
    // meantime.
    UnreadableFilesRecorder recorder;
    TarvoScenario s;
    TarvoGasParams gas;
    LogCapture log;
    QCOMPARE(s.readScenConfig(dir + "/x.scen.cfg", gas), 0);
    // The legacy file was read; a refused solver file gave nothing of its own.
    QStringList expected{"scenFile=l.scen", "tsoil=281"};
    // The valid solver file would have given 2e-06, so the default of 1e-06 shows that nothing of
    // it was used. When scenconfig.jsn is the refused one, the solver file was read before it and
    // this expectation would not hold.
    if (refused == "solverconfig.jsn")
        expected << "REG_PAR_eps2=1e-06";
    checkFields(s, gas, expected);

    const QString path = dir + "/" + refused;
    const QString words = "is not a JSON object (it holds " + held + ")";
    const std::vector<UnreadableFile> files = recorder.files();
    // The refused file is listed once, with the bare reason. The log line carries the same reason
    // behind the path and the name of the reader.
    QCOMPARE(files.size(), size_t(1));
    QCOMPARE(files.front().file, path);
    QCOMPARE(files.front().reason, words);
    // The level depends on the file: critical for the solver file, a warning for the scenario
    // file.
    if (refused == "solverconfig.jsn")
        QCOMPARE(log.count(QtCriticalMsg, "TarvoGasParams::readFromFile: cannot open file " + path + ": " + words), 1);
    else
        QCOMPARE(log.count(QtWarningMsg, "readUnifiedScenConfig: cannot open file " + path + ": " + words), 1);
    // A warning about a missing key would mean that the refused content was treated as an empty
    // object.
    QCOMPARE(log.count(QtWarningMsg, "TarvoScenario::fromJson: key"), 0);
}

void TestCaseConfig::scenconfigMembers()
{
    tarvoGeneralProps::set("BRESK mode", "off");
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/S1";
    QVERIFY(writeFile(dir + "/solverconfig.jsn", "{}"));
    QVERIFY(writeFile(dir + "/scenconfig.jsn",
                      "{\"workDir\": \"S1\", \"scenFile\": 5, \"gasFile\": \"gas.txt\", \"TarvoVersion_used\": \"v\","
                      " \"GeneralProps\": {\"a\": 1, \"b\": \"x\"}}"));
    TarvoScenario s;
    // Entries set beforehand show that GeneralProps is merged into the map: "b" is overwritten,
    // "kept" stays because the file does not name it, and "a", whose value is a number, becomes an
    // empty entry.
    s.generalProps["kept"] = "yes";
    s.generalProps["b"] = "old";
    TarvoGasParams gas;
    LogCapture log;
    QCOMPARE(s.readScenConfig(dir + "/x.scen.cfg", gas), 0);
    QCOMPARE(s.scenFile, QString("test.scen"));   // not a string: kept, no warning
    QCOMPARE(s.gasFile, QString("gas.txt"));
    QCOMPARE(s.versionUsed, QString("v"));
    QCOMPARE(s.generalProps.at("a"), QString());
    QCOMPARE(s.generalProps.at("b"), QString("x"));
    QCOMPARE(s.generalProps.at("kept"), QString("yes"));
    for (const char *key : {"pyFile", "logFile", "resRoot", "comprDatabase", "statusFile"})
        QCOMPARE(log.count(QtWarningMsg, QString("TarvoScenario::fromJson: key \"%1\" does not exist").arg(key)), 1);
    // The total rules out further reports. The number in scenFile adds no sixth warning, and
    // neither does the absent x.scen.cfg, which is not needed once the pair has been read.
    QCOMPARE(log.count(QtWarningMsg, "does not exist"), 5);

    // Malformed text is refused, saying where it stops, and never read as an
    // object without keys: every field keeps its value, and the reading goes
    // on to the configuration file of the scenario.
    QVERIFY(writeFile(dir + "/scenconfig.jsn", "{\"workDir\": "));
    // A fresh scenario, so that the values read above cannot hide a default that was lost.
    TarvoScenario t;
    t.workDir = "S1";
    LogCapture log2;
    // The result is -1 because the fallback, x.scen.cfg, does not exist either.
    QCOMPARE(t.readScenConfig(dir + "/x.scen.cfg", gas), -1);
    QCOMPARE(t.scenFile, QString("test.scen"));
    // The text written above is 12 bytes long: the brace, nine bytes for the quoted key, the colon
    // and a blank. Byte 12 is therefore its end, where a value should follow.
    QCOMPARE(log2.count(QtWarningMsg, "readUnifiedScenConfig: cannot open file " + dir
                                          + "/scenconfig.jsn: is not valid JSON (at byte 12: "),
             1);
    QCOMPARE(log2.count(QtWarningMsg, "TarvoScenario::fromJson: key"), 0);
    QCOMPARE(log2.count(QtWarningMsg, "Scenario config file does not exist: " + dir + "/x.scen.cfg"), 1);
}

void TestCaseConfig::legacyMultiLine_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("readError");

    QStringList full = legacyLines();
    full << "TARVO_ntype_HTC=3" << "solver_simtol=1e-6" << "solver_opttol=2e-6" << "solver_mixtol=3e-6"
         << "solver_transtol=4e-6" << "TARVO_HTC_value=2.5" << "FACT_OBJ_COMP_P=500" << "FACT_OBJ_REG_M=2"
         << "REG_PAR_eps=1e-4" << "REG_PAR_stalled_tol=1e-9" << "CompThermo=1" << "CompAdvanced=2"
         << "TarvoVersion_used=4.8.6 (64bit) x" << "myKey=5" << "a=b=c" << "empty=" << "SOLVER_SIMTOL=7"
         << "REG_PAR_eps2=5";
    QTest::newRow("every line and item") << full
        << QStringList{"workDir=S1", "scenFile=s.scen", "gasFile=g.gas", "auxFile=aux.txt", "ntype_gasLaw=2",
                       "ntype_hydraulicsFormula=1", "ntype_gasMix=2", "ntype_temperature=3", "ntype_transient=true",
                       "ntype_steady=false", "timeIntegration_start=10", "timeIntegration_end=7200",
                       "timeIntegration_scal=300", "ntype_nonlinsolver=1", "ntype_jacobian=1", "ntype_linsolver=2",
                       "legacyLine16=line16", "legacyLine17=17", "legacyLine18=18", "legacyLine19=19",
                       "legacyLine20=20.5", "legacyLine21=21", "tsoil=290.5", "legacyLine23=23",
                       "legacyLine24=24.5", "legacyLine25=25", "legacyLine26=26", "legacyLine27=27",
                       "pyFile=py.py", "logFile=log.log", "resRoot=resroot", "comprDatabase=db.txt",
                       "statusFile=stat.stat", "tamb=295.5", "ntype_HTC=3", "solver_simtol=1e-06",
                       "solver_opttol=2e-06", "solver_mixtol=3e-06", "solver_transtol=4e-06", "HTC_value=2.5",
                       "FACT_OBJ_COMP_P=500", "FACT_OBJ_REG_M=2", "REG_PAR_eps=0.0001",
                       "REG_PAR_stalled_tol=1e-09", "CompThermo=1", "CompAdvanced=2",
                       "versionUsed=4.8.6 (64bit) x", "props.myKey=5", "props.a=b", "props.empty=",
                       "props.SOLVER_SIMTOL=7", "props.REG_PAR_eps2=5", "REG_PAR_eps2=1e-06"}
        << false;

    QTest::newRow("ends after line 5") << QStringList(legacyLines().mid(0, 6))
        << QStringList{"ntype_hydraulicsFormula=1", "ntype_gasMix=0", "ntype_temperature=0", "ntype_transient=false",
                       "ntype_steady=false", "timeIntegration_end=0", "legacyLine16=", "tsoil=0", "pyFile=",
                       "logFile=", "resRoot=", "comprDatabase=../verdichter_daten.txt",
                       "statusFile=tarvo_run.stat", "tamb=285.15"}
        << false;

    QStringList flags(legacyLines().mid(0, 31));
    // A flag is true when its line ends in 1, so "11" is true and "10" false. The " 1" of the next
    // row is true for the same reason.
    flags[8] = "11";
    flags[9] = "10";
    QTest::newRow("flags end in 1; lines 31 to 33 optional") << flags
        << QStringList{"ntype_transient=true", "ntype_steady=false", "resRoot=resroot",
                       "comprDatabase=../verdichter_daten.txt", "tamb=285.15"}
        << false;

    QStringList bad(legacyLines().mid(0, 32));
    bad[4] = "abc";
    // A comma is no decimal sign here, and the leading 1 is not rescued: the whole text counts as
    // malformed and gives 0.
    bad[10] = "1,5";
    bad[9] = " 1";
    QTest::newRow("malformed numbers give 0; line 31 alone") << bad
        << QStringList{"ntype_gasLaw=0", "timeIntegration_start=0", "ntype_steady=true", "comprDatabase=db.txt",
                       "statusFile=tarvo_run.stat"}
        << false;

    // The item after the empty line is not read, so solver_mixtol stays at its default of 1e-05.
    QStringList stop = legacyLines();
    stop << "solver_opttol=2e-5" << "" << "solver_mixtol=3e-5";
    QTest::newRow("empty line ends the items") << stop
        << QStringList{"solver_opttol=2e-05", "solver_mixtol=1e-05"} << false;

    QStringList noEq = legacyLines();
    noEq << "a=1" << "no equals sign" << "b=2";
    QTest::newRow("item without = ends the items") << noEq << QStringList{"props.a=1", "props.b=<none>"} << false;

    // Blanks and tabs become part of the names here, whereas the case configuration trims its
    // names.
    QStringList blanks = legacyLines();
    blanks[1] = " s.scen ";
    blanks[16] = "  line16";
    blanks[29] = "log.log\t";
    QTest::newRow("lines are not trimmed") << blanks
        << QStringList{"workDir=S1", "scenFile= s.scen ", "legacyLine16=  line16", "logFile=log.log\t"} << false;

    QTest::newRow("only line 0") << QStringList{"S1"}
        << QStringList{"workDir=S1", "scenFile=test.scen", "ntype_gasLaw=1", "tsoil=283.15"} << false;
}

void TestCaseConfig::legacyMultiLine()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QFETCH(bool, readError);
    tarvoGeneralProps::set("BRESK mode", "off");
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/S1/x.scen.cfg";
    QVERIFY(writeFile(path, lines.join('\n').toUtf8() + "\n"));
    TarvoScenario s;
    TarvoGasParams gas;
    LogCapture log;
    QCOMPARE(s.readScenConfig(path, gas), 0);
    checkFields(s, gas, expected);
    QCOMPARE(log.count(QtInfoMsg, "Scenario config file was read with errors"), readError ? 1 : 0);
    QCOMPARE(log.count(QtDebugMsg, "Reading scenario config file: "), 1);
}

// Here the fields are split at single blanks and have the same positions as the lines of the long
// form. An item counts as such only behind the 34 fixed fields.
void TestCaseConfig::legacyOneLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("readError");

    const QStringList base = legacyLines();
    // The version takes everything up to the end of the line, blanks included. It must therefore
    // be the last item: "more=1" ends up in its text and not in generalProps.
    QTest::newRow("all fields, version takes the rest")
        << (base + QStringList{"solver_simtol=1e-6", "TARVO_ntype_HTC=4", "k=v",
                               "TarvoVersion_used=4.8.6", "(64bit)", "x", "more=1"}).join(' ')
        << QStringList{"workDir=S1", "scenFile=s.scen", "gasFile=g.gas", "ntype_temperature=3", "tsoil=290.5",
                       "resRoot=resroot", "comprDatabase=db.txt", "statusFile=stat.stat", "tamb=295.5",
                       "solver_simtol=1e-06", "ntype_HTC=4", "props.k=v", "versionUsed=4.8.6 (64bit) x more=1",
                       "props.more=<none>"}
        << false;

    QStringList blanks = base;
    // Joining leaves two blanks in a row, which hold the place of the empty field, so aux.txt and
    // all later fields keep their positions.
    blanks[2] = "";
    QTest::newRow("two blanks give an empty field") << (blanks + QStringList{"TarvoVersion_used=1"}).join(' ')
        << QStringList{"gasFile=", "auxFile=aux.txt", "ntype_gasLaw=2", "versionUsed=1"} << false;

    // The version is an item like the others. Whatever ends the items early also loses it, and
    // versionUsed stays "not known".
    QTest::newRow("field without = ends the items")
        << (base + QStringList{"a=1", "stop", "b=2", "TarvoVersion_used=9"}).join(' ')
        << QStringList{"props.a=1", "props.b=<none>", "versionUsed=not known"} << false;

    QTest::newRow("empty field ends the items")
        << (base + QStringList{"a=1", "", "b=2", "TarvoVersion_used=9"}).join(' ')
        << QStringList{"props.a=1", "props.b=<none>", "versionUsed=not known"} << false;

    // Only 33 fixed fields precede the items, so the first item falls on position 33. Read as a
    // number it gives 0 for tamb, and solver_simtol keeps its default. The version behind it is at
    // position 34 and is read normally.
    QStringList atTamb(base.mid(0, 33));
    QTest::newRow("item in the tamb slot is read as tamb")
        << (atTamb + QStringList{"solver_simtol=1e-6", "TarvoVersion_used=2"}).join(' ')
        << QStringList{"tamb=0", "solver_simtol=1e-05", "statusFile=stat.stat", "versionUsed=2"} << false;

    // The version item is the 31st field and is taken literally as resRoot. This length counts as
    // complete, so no read error is reported.
    QTest::newRow("31 fields") << (QStringList(base.mid(0, 30)) + QStringList{"TarvoVersion_used=x"}).join(' ')
        << QStringList{"resRoot=TarvoVersion_used=x", "comprDatabase=../verdichter_daten.txt",
                       "versionUsed=not known"} << false;

    // Three fields are too few: those present are taken by position, the others keep their values,
    // and the error is reported. A short multi-line file behaves differently, setting its missing
    // numbers to 0 without a report.
    QTest::newRow("short line read to its end") << QString("S1 s.scen TarvoVersion_used=1")
        << QStringList{"workDir=S1", "scenFile=s.scen", "gasFile=TarvoVersion_used=1", "auxFile=",
                       "ntype_gasLaw=1", "ntype_steady=true", "pyFile=tarvo_run.py", "tsoil=283.15",
                       "versionUsed=not known"}
        << true;

    // The lone item is taken as the directory name and then corrected to S1, so the version it
    // holds is not read.
    QTest::newRow("version alone") << QString("TarvoVersion_used=4.8.6")
        << QStringList{"workDir=S1", "scenFile=test.scen", "versionUsed=not known"} << true;
}

void TestCaseConfig::legacyOneLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QFETCH(bool, readError);
    // With this mode the corrected directory gives no message, but the read-error line checked
    // below is expected all the same.
    tarvoGeneralProps::set("BRESK mode", "on");
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/S1/x.scen.cfg";
    // Lines after line 0 are not read in the one-line form.
    QVERIFY(writeFile(path, line.toUtf8() + "\nsolver_mixtol=9\n"));
    TarvoScenario s;
    // Cleared so that the short row can tell a kept value from a read one: it expects auxFile to
    // be still empty.
    s.auxFile.clear();
    TarvoGasParams gas;
    LogCapture log;
    QCOMPARE(s.readScenConfig(path, gas), 0);
    // Added to every row: had the second line of the file been read, solver_mixtol would be 9 and
    // not its default.
    checkFields(s, gas, expected + QStringList{"solver_mixtol=1e-05"});
    QCOMPARE(log.count(QtInfoMsg, "Scenario config file was read with errors, default values kept: " + path),
             readError ? 1 : 0);
}

// The calls of the main window: case configuration, then the scenario's.
void TestCaseConfig::workspaceCallers()
{
    tarvoGeneralProps::set("BRESK mode", "off");
    QTemporaryDir tmp;
    // The expected paths start from the resolved path, so they also hold where the temporary
    // directory is reached through a symbolic link.
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    QVERIFY(writeFile(root + "/caseA/net.geom", ""));
    // Names a geometry file other than the one on disk. The path must follow the configuration
    // even though renamed.geom was never created.
    QVERIFY(writeFile(root + "/caseA/net.geom.cfg", "1\ncaseA\nrenamed.geom\n"));
    QStringList lines = legacyLines();
    lines[0] = "Run7";
    lines[1] = "other.scen";
    // A path with a drive must come back unchanged from compressorDataPath() and not be appended
    // to the scenario directory.
    lines[31] = "D:/db/v.txt";
    // No line end follows the last value, so the check of tamb further down also covers a last
    // line that is not terminated.
    QVERIFY(writeFile(root + "/caseA/Run7/base.scen.cfg", lines.join('\n').toUtf8()));
    QVERIFY(writeFile(root + "/caseA/Run7/base.scen", ""));

    LogCapture log;
    // Only the scenario file is given. The workspace has to find the case and both configuration
    // files from its path, as this test sets no configFile.
    TarvoWorkspace ws = TarvoWorkspace::fromScenFile(root + "/caseA/Run7/base.scen");
    TarvoCase *c = ws.currentCase;
    QCOMPARE(c->readCaseConfig(), 0);
    QCOMPARE(c->geomFilePath(), root + "/caseA/renamed.geom");
    TarvoGasParams gas;
    QCOMPARE(c->readScenarioConfig(gas), 0);
    QCOMPARE(c->scenarioFilePath(), root + "/caseA/Run7/other.scen");
    QCOMPARE(c->compressorDataPath(), QString("D:/db/v.txt"));
    QCOMPARE(gas.tamb, 295.5);
    QVERIFY2(log.findings().count() == 1, qPrintable(log.findings().join('\n')));   // no solverconfig.jsn
    QCOMPARE(log.count(QtCriticalMsg, "TarvoGasParams::readFromFile: cannot open file"), 1);
}

// Runs on QCoreApplication without a display. Widgets cannot be shown there, so the tests look for
// a message box by the line it leaves in the log.
QTEST_GUILESS_MAIN(TestCaseConfig)
#include "tst_caseconfig.moc"
