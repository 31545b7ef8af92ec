// Building the characteristic record of an element: the names of its
// characteristics (generic models, drive elements), the generic file beside
// the database, the reading order with its messages, the availability flags.

#include "charact/tarvocharactdata.h"
#include "charactfields.h"
#include "elementfixtures.h"
#include "logcapture.h"
#include "model/element.h"
#include "model/netdata.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

using namespace CharactFields;

namespace {

const QString ctorDir = QStringLiteral(TARVO_TEST_DATA "/charact/ctor");

element elementOf(const QStringList &props)
{
    element e;
    for (const QString &p : props) {
        const int eq = p.indexOf(QLatin1Char('='));
        e.insertUnique(p.left(eq), p.mid(eq + 1));
    }
    return e;
}

} // namespace

class TestCharactData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void genericFilePath_data();
    void genericFilePath();
    void construction_data();
    void construction();
    void startValues();
    void refusedAndDoubtfulTables_data();
    void refusedAndDoubtfulTables();
    void slashInsideAToken_data();
    void slashInsideAToken();
    void everyRecordAsBefore_data();
    void everyRecordAsBefore();

private:
    QTemporaryDir m_tmp;
    NetData m_net;
};

void TestCharactData::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Edges the generic rules look at.
    m_net.addElement(makeElement({{"name", "GenEdge"}, {"type", "c"}, {"model", "generic"}}));
    m_net.addElement(makeElement({{"name", "FreeEdge"}, {"type", "c"}, {"model", "free"}}));
    m_net.addElement(makeElement({{"name", "N1"}, {"type", "n"}, {"model", "generic"}}));
    // A database whose generic file lies one directory below it, as a path
    // "x/scen/../verdichter_daten.txt" names it (no data file there).
    QVERIFY(writeFile(m_tmp.path() + QStringLiteral("/x/scen/generic_daten.txt"),
                      readFile(ctorDir + QStringLiteral("/generic_daten.txt"))));
}

void TestCharactData::genericFilePath_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("generic");
    QTest::newRow("beside the database") << "/ws/case1/verdichter_daten.txt" << "/ws/case1/generic_daten.txt";
    QTest::newRow("final .. dropped, not resolved") << "x/scen/../verdichter_daten.txt" << "x/scen//generic_daten.txt";
    QTest::newRow("bare file name") << "verdichter_daten.txt" << "./generic_daten.txt";
    QTest::newRow("root directory") << "/verdichter_daten.txt" << "/generic_daten.txt";
    QTest::newRow("inner .. kept") << "a/../b/v.txt" << "a/../b/generic_daten.txt";
}

void TestCharactData::genericFilePath()
{
    QFETCH(QString, dataFile);
    QFETCH(QString, generic);
    QCOMPARE(TarvoCharactData::genericFilePath(dataFile), generic);
}

void TestCharactData::construction_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("messages");

    const QString db = QStringLiteral("{ctor}/verdichter_daten.txt");
    const QString bothFiles =
        QStringLiteral(" in files {ctor}/verdichter_daten.txt and {ctor}/generic_daten.txt");
    const QStringList none;

    QTest::newRow("compressor with its drive")
        << db << QStringList{"name=C1", "type=c", "cchar=T1", "echar=P1"}
        << QStringList{"cchar=T1", "echar=P1", "compType=T", "driveType=P", "compAvailable=1", "driveAvailable=1",
                       "revmin=6000", "revmax=9000", "numOfEff=5"}
        << none;
    QTest::newRow("lower-case compressor name")
        << db << QStringList{"name=C1", "type=c", "cchar=t1"}
        << QStringList{"cchar=t1", "compType=t", "compAvailable=1", "driveAvailable=0"} << none;
    QTest::newRow("drive element of any letter case")
        << db << QStringList{"name=D1", "type=D", "echar=P1"}
        << QStringList{"cchar=P1", "echar=P1", "compType=P", "driveType=P", "compAvailable=0", "driveAvailable=1",
                       "revmin=0", "revmax=15000"}
        << none;
    QTest::newRow("drive element: its cchar gives way to echar")
        << db << QStringList{"name=D1", "type=d", "cchar=T1", "echar=M1"}
        << QStringList{"cchar=M1", "compType=M", "driveType=M", "compAvailable=0", "driveAvailable=1"} << none;
    QTest::newRow("generic compressor")
        << db << QStringList{"name=C12_c", "type=c", "model=Generic", "cchar=T1", "echar=P1"}
        << QStringList{"cchar=T-GEN-C12", "echar=P-GEN-C12", "compAvailable=1", "driveAvailable=1"} << none;
    QTest::newRow("drive of a generic compressor")
        << db << QStringList{"name=D7_d", "type=d", "driven=genedge", "echar=P1"}
        << QStringList{"cchar=P-GEN-D7", "echar=P-GEN-D7", "compType=P", "driveAvailable=1"} << none;
    QTest::newRow("own model not generic, driven edge generic")
        << db << QStringList{"name=D7_d", "type=d", "model=free", "driven=GenEdge"}
        << QStringList{"cchar=P-GEN-D7", "driveAvailable=1"} << none;
    QTest::newRow("driven names no edge: not generic")
        << db << QStringList{"name=D8_d", "type=d", "driven=Nowhere", "echar=P1"}
        << QStringList{"cchar=P1", "driveAvailable=1"} << none;
    QTest::newRow("driven names a node: not generic")
        << db << QStringList{"name=D8_d", "type=d", "driven=N1", "echar=P1"} << QStringList{"cchar=P1"} << none;
    QTest::newRow("driven edge of another model")
        << db << QStringList{"name=D8_d", "type=d", "driven=FreeEdge", "echar=P1"} << QStringList{"cchar=P1"}
        << none;
    QTest::newRow("no cchar: nothing read")
        << db << QStringList{"name=C1", "type=c", "echar=P1"}
        << QStringList{"cchar=", "compType=", "driveType=", "compAvailable=0", "driveAvailable=0", "driveRows=",
                       "reason=C1 names no compressor characteristic (no key \"cchar\")"}
        << none;
    QTest::newRow("drive element without echar")
        << db << QStringList{"name=D1", "type=d", "cchar=T1"}
        << QStringList{"cchar=", "driveAvailable=0", "reason=D1 names no drive characteristic (no key \"echar\")"}
        << none;
    QTest::newRow("unsupported letter")
        << db << QStringList{"name=C1", "type=c", "cchar=X1", "echar=P1"}
        << QStringList{"compType=X", "compAvailable=0", "driveAvailable=0", "driveRows="}
        << QStringList{"warning: element X1 has wrong or unsupported type"};
    QTest::newRow("T section in the generic file only")
        << db << QStringList{"name=C1", "type=c", "cchar=T2"} << QStringList{"compAvailable=1"} << none;
    QTest::newRow("T section missing in both files")
        << db << QStringList{"name=C1", "type=c", "cchar=T9", "echar=P1"}
        << QStringList{"compAvailable=0", "driveAvailable=0", "reason=Could not find section: T9" + bothFiles}
        << QStringList{"Could not find section: T9"};
    QTest::newRow("K section in the generic file only")
        << db << QStringList{"name=C1", "type=c", "cchar=K2"}
        << QStringList{"compAvailable=1", "driveAvailable=0", "revmin=400", "vol=0.05", "infoText=! only here\n"}
        << QStringList{"Could not find section: K2"};
    QTest::newRow("K compressor with its drive")
        << db << QStringList{"name=C1", "type=c", "cchar=K1", "echar=M1"}
        << QStringList{"compAvailable=1", "driveAvailable=1", "revmin=300", "revmax=1000"} << none;
    QTest::newRow("K section missing in both files")
        << db << QStringList{"name=C1", "type=c", "cchar=K9"} << QStringList{"compAvailable=0"}
        << QStringList{"Could not find section: K9", "Could not find section: K9", "Could not find section: K9"};
    QTest::newRow("compressor whose drive has wrong data")
        << db << QStringList{"name=C1", "type=c", "cchar=T1", "echar=PW"}
        << QStringList{"compAvailable=1", "driveAvailable=0", "reason=",
                       "driveReason=PW, file {ctor}/verdichter_daten.txt, line 34: x is not a number",
                       "notes=PW, file {ctor}/verdichter_daten.txt, line 34: x is not a number; T1 is shown without "
                       "its drive"}
        << QStringList{"warning: wrong data in line 1000 2000 3000 x\nin File {ctor}/verdichter_daten.txt"};
    QTest::newRow("compressor whose drive is missing")
        << db << QStringList{"name=C1", "type=c", "cchar=T1", "echar=P9"}
        << QStringList{"compAvailable=1", "driveAvailable=0", "reason=",
                       "driveReason=Could not find drive: P9" + bothFiles,
                       "notes=Could not find drive: P9" + bothFiles + "; T1 is shown without its drive"}
        << none;
    QTest::newRow("drive missing in both files")
        << db << QStringList{"name=D1", "type=d", "echar=P9"}
        << QStringList{"driveAvailable=0", "reason=Could not find drive: P9" + bothFiles, "notes="}
        << QStringList{"Could not find drive: P9"};
    // The data file's section is refused, the generic file's is drawn: said
    // in a note, not a refusal.
    QTest::newRow("drive refused in the data file, whole in the generic file")
        << db << QStringList{"name=D1", "type=d", "echar=PG"}
        << QStringList{"driveAvailable=1", "numOfTemp=3", "reason=",
                       "notes=PG, file {ctor}/verdichter_daten.txt, line 37: the section has two temperature lines; "
                       "a drive of type P needs at least three; the section of {ctor}/generic_daten.txt is used "
                       "instead"}
        << QStringList{"warning: too short section PG"};
    QTest::newRow("data file missing, generic file beside it")
        << "{tmp}/x/scen/../verdichter_daten.txt" << QStringList{"name=C12_c", "type=c", "model=generic"}
        << QStringList{"cchar=T-GEN-C12", "compAvailable=1", "driveAvailable=1"}
        << QStringList{"Could not open file: {tmp}/x/scen/../verdichter_daten.txt",
                       "cannot open {tmp}/x/scen/../verdichter_daten.txt"};
}

void TestCharactData::construction()
{
    QFETCH(QString, dataFile);
    QFETCH(QStringList, props);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, messages);

    auto expand = [this](QString s) {
        s.replace(QStringLiteral("{ctor}"), ctorDir);
        s.replace(QStringLiteral("{tmp}"), m_tmp.path());
        return s;
    };
    const QString path = expand(dataFile);
    const element ele = elementOf(props);
    const element eleBefore = ele;
    const elements edgesBefore = m_net.edges;
    const elements nodesBefore = m_net.nodes;

    LogCapture log;
    TarvoCharactData data(path, QStringLiteral("txtTARVO"), ele, m_net);

    QCOMPARE(data.dataFile, path);
    QCOMPARE(data.sourceTag, QStringLiteral("txtTARVO"));
    QCOMPARE(data.outDir, QString());
    QStringList expandedFields;
    for (const QString &f : fields)
        expandedFields << expand(f);
    checkFields(data, expandedFields);
    QStringList expected;
    for (const QString &m : messages)
        expected << expand(m);
    QCOMPARE(infoMessages(log), expected);
    // Neither the element nor the model changed.
    QVERIFY(ele == eleBefore);
    QVERIFY(m_net.edges == edgesBefore);
    QVERIFY(m_net.nodes == nodesBefore);
}

// A record that reads nothing keeps the start values of every field.
void TestCharactData::startValues()
{
    const element ele = elementOf({QStringLiteral("name=C1"), QStringLiteral("type=c")});
    TarvoCharactData d(QStringLiteral("/none/v.txt"), QStringLiteral("txtTARVO"), ele, m_net);
    checkFields(d, {"revmin=0", "revmax=0", "eff=0", "vol=0", "rr=0", "torque=0", "ratmax=0", "numOfRev=0",
                    "numOfEff=0", "revs=", "effs=", "heads=", "nExp=0", "nDummyEntries=0", "infoText=",
                    "driveType=", "driveTypeOrig=", "driveFlag=", "Fcmin=0", "Fcstart=0", "powMin=0",
                    "powMax=0", "consMin=0", "consMax=0", "rpmMin=0", "rpmMax=0", "numOfPow=0", "powValues=",
                    "numOfRpm=0", "numOfTemp=0", "tempValues="});
    QCOMPARE(d.headMin, 0.0);
    QCOMPARE(d.flowMax, 0.0);
    for (double c : d.headCoef)
        QCOMPARE(c, 0.0);
    for (double c : d.powCoef)
        QCOMPARE(c, 0.0);
}

// Tables whose axes do not increase, a map cut short, values that are not
// finite: a refused record says why (record, file, line, what) in `reason`;
// a doubtful one that is kept says it once as a warning.
void TestCharactData::refusedAndDoubtfulTables_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("warning");

    const QStringList comp{"name=C1", "type=c"};
    const QStringList drive{"name=D1", "type=d"};
    QTest::newRow("map speeds out of order and repeated")
        << comp + QStringList{"cchar=TREV"} << false
        << "TREV, file {file}, line 6: the speeds must increase, but 5500 follows 7200" << "";
    QTest::newRow("drive temperature row repeated")
        << drive + QStringList{"echar=PREP"} << false
        << "PREP, file {file}, line 19: the temperatures must increase, but 20 follows 20" << "";
    QTest::newRow("motor speeds 1000 1000 2000")
        << drive + QStringList{"echar=MREP"} << false
        << "MREP, file {file}, line 25: the speeds must increase, but 1000 follows 1000" << "";
    QTest::newRow("motor power values all equal")
        << drive + QStringList{"echar=MEQ"} << false
        << "MEQ, file {file}, line 30: the power values must increase, but 500 follows 500" << "";
    QTest::newRow("map with speeds but no rows ends at its own /")
        << comp + QStringList{"cchar=TCUT"} << false << "TCUT, file {file}: the map has no entry with a head and a flow"
        << "";
    QTest::newRow("drive value that is no number")
        << drive + QStringList{"echar=PNAN"} << false << "PNAN, file {file}, line 52: nan is not a finite number"
        << "";
    QTest::newRow("map values too large to fit")
        << comp + QStringList{"cchar=THUGE"} << false
        << "THUGE, file {file}: the map cannot be fitted: its values are too large (1e+200 on line 62)" << "";
    // A value that is not a whole finite number is never read as another.
    QTest::newRow("map value not finite")
        << comp + QStringList{"cchar=TNAN"} << false << "TNAN, file {file}, line 73: inf is not a finite number"
        << "";
    // Efficiencies out of range: the first named, how many there are, and
    // "percentages" only for a table that reads as one throughout.
    QTest::newRow("map efficiency above 1, another below 0")
        << comp + QStringList{"cchar=TEFFHIGH"} << false
        << "TEFFHIGH, file {file}, line 92: the efficiency 1.85 lies outside (0, 1]; 2 of the map's 4 efficiencies "
           "are not in (0, 1] (also line 93: -0.59)"
        << "";
    QTest::newRow("map efficiency below 0")
        << comp + QStringList{"cchar=TEFFNEG"} << false
        << "TEFFNEG, file {file}, line 102: the efficiency -0.59 lies outside (0, 1]" << "";
    QTest::newRow("map efficiencies in percent")
        << comp + QStringList{"cchar=TPCT"} << false
        << "TPCT, file {file}, line 110: the efficiency 86.5 lies outside (0, 1]; all 3 efficiencies of the map lie "
           "above 1 and at most 100: they look like percentages"
        << "";
    QTest::newRow("map efficiencies in percent but one above 100, one a fraction")
        << comp + QStringList{"cchar=TPCT101"} << false
        << "TPCT101, file {file}, line 148: the efficiency 86.5 lies outside (0, 1]; 2 of the map's 3 efficiencies "
           "are not in (0, 1] (also line 149: 101)"
        << "";
    QTest::newRow("map with seven efficiencies out of range")
        << comp + QStringList{"cchar=TMANY"} << false
        << "TMANY, file {file}, line 158: the efficiency 1.5 lies outside (0, 1]; 7 of the map's 8 efficiencies "
           "are not in (0, 1] (also line 159: -0.1, line 160: 0, line 161: 1.01, line 162: 2, line 163: 3, 1 more)"
        << "";
    // An efficiency that is no finite number is named as the file writes it.
    QTest::newRow("map efficiency written nan")
        << comp + QStringList{"cchar=TEFFNAN"} << false
        << "TEFFNAN, file {file}, line 131: the efficiency nan is not a finite number" << "";
    QTest::newRow("map efficiencies written 1e999 and x")
        << comp + QStringList{"cchar=TEFFHUGE"} << false
        << "TEFFHUGE, file {file}, line 139: the efficiency 1e999 is not a finite number" << "";
    // The first line that did not read as written is kept as the cause of
    // the refusal it leads to; a later one is not.
    // A header written twice is read as the parameter line: its name is
    // the value that is no number.
    QTest::newRow("map header written twice")
        << comp + QStringList{"cchar=THEAD2"} << false << "THEAD2, file {file}, line 168: THEAD2 is not a number" << "";
    QTest::newRow("map surge line one value short")
        << comp + QStringList{"cchar=TSURGE5"} << false
        << "TSURGE5, file {file}, line 180: 6 values expected, 5 given; the surge point of speed 9000 has no head "
           "or no flow"
        << "";
    QTest::newRow("map speeds out of order, a short row after them")
        << comp + QStringList{"cchar=TREVLATE"} << false
        << "TREVLATE, file {file}, line 188: the speeds must increase, but 5500 follows 7200" << "";
    // Refused for what it has, without the fit's notes of a map never drawn.
    QTest::newRow("map of two speeds")
        << comp + QStringList{"cchar=TTWO"} << false
        << "TTWO, file {file}, line 117: the map has two speeds; it needs at least three speeds, each with a "
           "surge point with head and flow"
        << "";
    QTest::newRow("short map row padded with 0")
        << comp + QStringList{"cchar=TSHORT"} << true << ""
        << "TSHORT, file {file}, line 84: 7 values expected, 6 given; the missing values read as 0";
}

void TestCharactData::refusedAndDoubtfulTables()
{
    QFETCH(QStringList, props);
    QFETCH(bool, available);
    QFETCH(QString, reason);
    QFETCH(QString, warning);
    const QString file = QStringLiteral(TARVO_TEST_DATA "/charact/axes.txt");
    reason.replace(QStringLiteral("{file}"), file);
    warning.replace(QStringLiteral("{file}"), file);

    LogCapture log;
    TarvoMsg::BoxHold hold;
    const element ele = elementOf(props);
    TarvoCharactData d(file, QStringLiteral("txtTARVO"), ele, m_net);
    QCOMPARE(d.compAvailable || d.driveAvailable, available);
    QCOMPARE(d.reason, reason);
    // The doubtful point: one warning naming the record, nothing else at
    // warning level apart from the reader's own log line of a short row.
    QStringList told;
    for (const QString &line : log.texts(QtWarningMsg))
        if (!line.contains(QLatin1String("Characteristic file")))
            told << line;
    if (warning.isEmpty()) {
        QCOMPARE(told, QStringList());
    } else {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().contains(warning), qPrintable(told.front()));
    }
    // A refused record shows nothing itself: its reason goes to the one
    // message of the opener or the window.  A kept one shows its warning
    // and nothing else.
    if (available) {
        QCOMPARE(hold.texts().size(), warning.isEmpty() ? 0 : 1);
    } else {
        QVERIFY(!d.reason.isEmpty());
        QCOMPARE(hold.texts(), QStringList());
    }
}

// A "/" standing alone ends a section; one inside a token makes the token no
// number, and the record is refused for it, naming the token as written.
void TestCharactData::slashInsideAToken_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("reason");

    const QStringList comp{"name=C1", "type=c"};
    const QStringList drive{"name=D1", "type=d"};
    QTest::newRow("map row holding a spreadsheet's #N/A")
        << comp + QStringList{"cchar=T_NA"} << false << "T_NA, file {file}, line 11: #N/A is not a number";
    QTest::newRow("map row's efficiency #N/A")
        << comp + QStringList{"cchar=T_NAEFF"} << false
        << "T_NAEFF, file {file}, line 24: the efficiency #N/A is not a number";
    QTest::newRow("map parameter line with a unit")
        << comp + QStringList{"cchar=T_PARAM"} << false << "T_PARAM, file {file}, line 29: 1/min is not a number";
    QTest::newRow("map speed written as a fraction")
        << comp + QStringList{"cchar=T_SPEED"} << false << "T_SPEED, file {file}, line 41: 18000/2 is not a number";
    QTest::newRow("map surge line with a unit after it")
        << comp + QStringList{"cchar=T_SURGE"} << false << "T_SURGE, file {file}, line 54: kJ/kg is not a number";
    QTest::newRow("map row followed by a lone / on its line: the map ends there")
        << comp + QStringList{"cchar=T_ENDROW"} << true << "";
    QTest::newRow("piston value line ending in a unit")
        << comp + QStringList{"cchar=K_UNIT"} << false << "K_UNIT, file {file}, line 76: m3/rev is not a number";
    QTest::newRow("piston value written as a fraction")
        << comp + QStringList{"cchar=K_FRAC"} << false << "K_FRAC, file {file}, line 79: 1/20 is not a number";
    QTest::newRow("piston section ended by a lone / before its values")
        << comp + QStringList{"cchar=K_CUT"} << true << "";
    QTest::newRow("drive row holding #N/A")
        << drive + QStringList{"echar=P_NA"} << false << "P_NA, file {file}, line 90: #N/A is not a number";
    QTest::newRow("motor row with a unit")
        << drive + QStringList{"echar=M_UNIT"} << false << "M_UNIT, file {file}, line 97: 1/min is not a number";
}

void TestCharactData::slashInsideAToken()
{
    QFETCH(QStringList, props);
    QFETCH(bool, available);
    QFETCH(QString, reason);
    const QString file = QStringLiteral(TARVO_TEST_DATA "/charactread/slash_in_values.txt");
    reason.replace(QStringLiteral("{file}"), file);

    LogCapture log;
    TarvoMsg::BoxHold hold;
    TarvoCharactData d(file, QStringLiteral("txtTARVO"), elementOf(props), m_net);
    QCOMPARE(d.reason, reason);
    QCOMPARE(d.compAvailable || d.driveAvailable, available);
    if (available) {
        // What was read before the lone "/" is all there is.
        if (d.compType == QLatin1String("T")) {
            QCOMPARE(d.numOfEff, 4);
            QCOMPARE(d.effs.back(), 0.82);
        } else {
            QCOMPARE(d.vol, 0.0);
            QCOMPARE(d.revmax, 0.0);
        }
    }
}

namespace {

// Every file of characteristics the sources hold: the demo's database and
// the fixture databases.
QStringList charactFiles()
{
    QStringList files{QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/verdichter_daten.txt")};
    QDirIterator it(QStringLiteral(TARVO_TEST_DATA "/charact"), {QStringLiteral("*.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList fixtures;
    while (it.hasNext())
        fixtures << it.next();
    fixtures.sort();
    return files + fixtures;
}

// Every name a line of the file may head a section with: the first word of a
// line that starts with a letter of a characteristic's kind.
QStringList sectionNames(const QString &path)
{
    QStringList names;
    for (const QByteArray &line : readFile(path).split('\n')) {
        const QString stripped = TarvoCharactData::stripComment(QString::fromUtf8(line));
        const QString word = stripped.section(QLatin1Char(' '), 0, 0);
        if (word.isEmpty() || !QStringLiteral("TKPMES").contains(word.at(0).toUpper()))
            continue;
        if (!names.contains(word, Qt::CaseInsensitive))
            names << word;
    }
    return names;
}

QString sourceRelative(QString text)
{
    return text.replace(QStringLiteral(TARVO_SOURCE_DIR), QStringLiteral("{src}"));
}

// What an opening of the section makes of it, as one line of text.
QString recordText(const TarvoCharactData &d)
{
    static const char *const names[] = {
        "compAvailable", "driveAvailable", "reason", "driveReason", "notes", "revmin", "revmax", "eff",
        "vol", "rr", "torque", "ratmax", "numOfRev", "numOfEff", "revs", "surgeHeads", "surgeFlows", "effs",
        "heads", "flows", "infoText", "driveType", "driveTypeOrig", "driveFlag", "Fcmin", "Fcstart",
        "driveRows"};
    QStringList parts;
    for (const char *name : names) {
        bool known = false;
        QString value = field(d, QLatin1String(name), known);
        value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        parts << QLatin1String(name) + QLatin1Char('=') + value;
    }
    // The fits made from the tables, to 12 digits: what the diagrams draw.
    auto coefs = [](const double *c, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QString::number(c[i], 'g', 12);
        return out.join(QLatin1Char(' '));
    };
    parts << QStringLiteral("fits=%1 / %2 / %3 / %4")
                 .arg(coefs(d.headCoef.data(), 9), coefs(d.effCoef.data(), 9), coefs(d.powCoef.data(), 9),
                      coefs(d.consCoef.data(), 3));
    static const char *const ranges[] = {"nExp", "nDummyEntries", "headMin", "headMax", "flowMin", "flowMax",
                                         "powMin", "powMax", "consMin", "consMax", "rpmMin", "rpmMax"};
    for (const char *name : ranges) {
        bool known = false;
        parts << QLatin1String(name) + QLatin1Char('=') + field(d, QLatin1String(name), known);
    }
    return sourceRelative(parts.join(QStringLiteral("; ")));
}

} // namespace

// Every section of every database in the sources opens as it always did,
// values and fits: the table is built from the files as they are, and each
// record is compared with its reading kept in tests/data/charactread/records.txt (the
// tables with a "/" inside a value lie beside it, outside that table).
void TestCharactData::everyRecordAsBefore_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    for (const QString &file : charactFiles()) {
        const QString shortName = sourceRelative(file);
        for (const QString &name : sectionNames(file))
            QTest::addRow("%s %s", qPrintable(shortName), qPrintable(name)) << file << name;
    }
}

void TestCharactData::everyRecordAsBefore()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    static const QHash<QString, QString> expected = [] {
        QHash<QString, QString> map;
        const QString text =
            QString::fromUtf8(readFile(QStringLiteral(TARVO_TEST_DATA "/charactread/records.txt")));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const int bar = line.indexOf(QStringLiteral(" | "));
            const int bar2 = bar < 0 ? -1 : line.indexOf(QStringLiteral(" | "), bar + 3);
            if (bar2 > 0)
                map.insert(line.left(bar2), line.mid(bar2 + 3));
        }
        return map;
    }();

    const bool drive = !QStringLiteral("TK").contains(name.at(0).toUpper());
    const QStringList props = drive ? QStringList{"name=D1", "type=d", "echar=" + name}
                                    : QStringList{"name=C1", "type=c", "cchar=" + name};
    LogCapture log;
    TarvoMsg::BoxHold hold;
    TarvoCharactData d(file, QStringLiteral("txtTARVO"), elementOf(props), m_net);
    const QString key = sourceRelative(file) + QStringLiteral(" | ") + name;
    const QString actual = recordText(d);
    QVERIFY2(expected.contains(key),
             qPrintable(QStringLiteral("no reading kept for this section; as read now:\n%1 | %2").arg(key, actual)));
    // The first field that differs, whole.
    const QStringList is = actual.split(QStringLiteral("; "));
    const QStringList was = expected.value(key).split(QStringLiteral("; "));
    for (int i = 0; i < qMax(is.size(), was.size()); ++i)
        QVERIFY2(is.value(i) == was.value(i),
                 qPrintable(QStringLiteral("read now: %1\nbefore:   %2").arg(is.value(i), was.value(i))));
}

QTEST_MAIN(TestCharactData)
#include "tst_charactdata.moc"
