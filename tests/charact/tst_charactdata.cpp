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

// Rows write this directory as "{ctor}", and construction() puts it in, which keeps the expected
// messages free of the place of the sources.
const QString ctorDir = QStringLiteral(TARVO_TEST_DATA "/charact/ctor");

// Each text is cut at its first "=", so "cchar=T1" sets the key cchar to T1. A text without "="
// would become key and value at once, because left(-1) and mid(0) both give the whole text.
element elementOf(const QStringList &props)
{
    element e;
    for (const QString &p : props) {
        const int eq = p.indexOf(QLatin1Char('='));
        e.insertUnique(p.left(eq), p.mid(eq + 1));
    }
    return e;
}

// The properties of an element that names the record of section `name`: a
// compressor for a T or K section, a drive for any other.
QStringList recordProps(const QString &name)
{
    // The letter is compared in upper case, so "t1" names a compressor as "T1" does. The name must
    // not be empty, because its first character is read without a check.
    if (QStringLiteral("TK").contains(name.at(0).toUpper()))
        return {"name=C1", "type=c", "cchar=" + name};
    return {"name=D1", "type=d", "echar=" + name};
}

} // namespace

// Tests the record by building it: the constructor does the reading, so a test sets up its
// captures, constructs a TarvoCharactData and then looks at fields, log and message box. Each slot
// ending in _data fills the table for the slot of the same name without that ending, which Qt Test
// runs once for each row. The expected texts quote line numbers of the fixture files, so a line
// added to or taken from such a file shifts the numbers expected for the sections below it.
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
    void closingSlashAndWordsAfterValues_data();
    void closingSlashAndWordsAfterValues();
    void everyRecordAsBefore_data();
    void everyRecordAsBefore();
    void closingLineReadAsThePlainSection_data();
    void closingLineReadAsThePlainSection();
    void closingLineTold_data();
    void closingLineTold();
    void shortRowBeforeSlashReadAsWithoutIt_data();
    void shortRowBeforeSlashReadAsWithoutIt();
    void shortRowsAndRunOnSectionsTold_data();
    void shortRowsAndRunOnSectionsTold();

private:
    // Holds the directory tree made by initTestCase and the shortened files written by
    // shortRowBeforeSlashReadAsWithoutIt. It is removed when the test object goes.
    QTemporaryDir m_tmp;
    // Filled in initTestCase and then shared by the tests as the model handed to each record.
    // construction() checks that building a record leaves its edges and nodes as they were.
    NetData m_net;
};

void TestCharactData::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the test functions, so they can rely on
    // the directory, the edges and the copied file.
    QVERIFY(m_tmp.isValid());
    // Edges the generic rules look at.
    m_net.addElement(makeElement({{"name", "GenEdge"}, {"type", "c"}, {"model", "generic"}}));
    // The counterpart of GenEdge: a drive that names this edge as driven has to keep its own
    // echar, since the model is another one.
    m_net.addElement(makeElement({{"name", "FreeEdge"}, {"type", "c"}, {"model", "free"}}));
    // A node with the generic model. It shows that a driven name is looked for among the edges, so
    // this "generic" must have no effect on a drive.
    m_net.addElement(makeElement({{"name", "N1"}, {"type", "n"}, {"model", "generic"}}));
    // A database whose generic file lies one directory below it, as a path
    // "x/scen/../verdichter_daten.txt" names it (no data file there).
    QVERIFY(writeFile(m_tmp.path() + QStringLiteral("/x/scen/generic_daten.txt"),
                      readFile(ctorDir + QStringLiteral("/generic_daten.txt"))));
}

// The expected paths are plain text operations on the name of the database. The files and
// directories named here need not exist.
void TestCharactData::genericFilePath_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("generic");
    QTest::newRow("beside the database") << "/ws/case1/verdichter_daten.txt" << "/ws/case1/generic_daten.txt";
    // The last ".." is taken off the directory "x/scen/.." and leaves "x/scen/" with its slash;
    // joining the file name with another slash gives the double one. Resolving the path would have
    // given "x/generic_daten.txt", a different file.
    QTest::newRow("final .. dropped, not resolved") << "x/scen/../verdichter_daten.txt" << "x/scen//generic_daten.txt";
    // A name without a directory counts as lying in ".", which is why the result starts with "./".
    QTest::newRow("bare file name") << "verdichter_daten.txt" << "./generic_daten.txt";
    // The root directory already ends in a slash, and here no second one is added.
    QTest::newRow("root directory") << "/verdichter_daten.txt" << "/generic_daten.txt";
    // A ".." that is not the last part of the directory stays where it is: only the end of the
    // path is looked at.
    QTest::newRow("inner .. kept") << "a/../b/v.txt" << "a/../b/generic_daten.txt";
}

void TestCharactData::genericFilePath()
{
    QFETCH(QString, dataFile);
    QFETCH(QString, generic);
    QCOMPARE(TarvoCharactData::genericFilePath(dataFile), generic);
}

// `fields` holds the "name=text" entries for checkFields, `messages` the whole list of information
// messages in order. All texts but the properties may use the placeholders {ctor} and {tmp}, which
// construction() replaces.
void TestCharactData::construction_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("messages");

    const QString db = QStringLiteral("{ctor}/verdichter_daten.txt");
    // The tail shared by the reasons for a section found in neither file. It names the data file
    // first and the generic file second, the order in which they are searched.
    const QString bothFiles =
        QStringLiteral(" in files {ctor}/verdichter_daten.txt and {ctor}/generic_daten.txt");
    const QStringList none;

    QTest::newRow("compressor with its drive")
        << db << QStringList{"name=C1", "type=c", "cchar=T1", "echar=P1"}
        << QStringList{"cchar=T1", "echar=P1", "compType=T", "driveType=P", "compAvailable=1", "driveAvailable=1",
                       "revmin=6000", "revmax=9000", "numOfEff=5"}
        << none;
    // The letter case of the name is kept in cchar and compType, while the section is still found
    // and read as a T map. Without an echar no drive is available, and this is not a fault: no
    // message is expected.
    QTest::newRow("lower-case compressor name")
        << db << QStringList{"name=C1", "type=c", "cchar=t1"}
        << QStringList{"cchar=t1", "compType=t", "compAvailable=1", "driveAvailable=0"} << none;
    // For a drive element both names come from echar, and the type letter "D" counts like "d". Its
    // revmin of 0 and revmax of 15000 differ from the compressor's 6000 and 9000 although the
    // drive is the same P1.
    QTest::newRow("drive element of any letter case")
        << db << QStringList{"name=D1", "type=D", "echar=P1"}
        << QStringList{"cchar=P1", "echar=P1", "compType=P", "driveType=P", "compAvailable=0", "driveAvailable=1",
                       "revmin=0", "revmax=15000"}
        << none;
    // The cchar given here names a compressor that exists in the database. It must still be
    // replaced by echar, or a drive element would open a compressor map.
    QTest::newRow("drive element: its cchar gives way to echar")
        << db << QStringList{"name=D1", "type=d", "cchar=T1", "echar=M1"}
        << QStringList{"cchar=M1", "compType=M", "driveType=M", "compAvailable=0", "driveAvailable=1"} << none;
    // With the generic model the names are built from the element's own name, cut before its "_":
    // "C12_c" gives C12 and so T-GEN-C12 and P-GEN-C12. The T1 and P1 given as properties are not
    // used.
    QTest::newRow("generic compressor")
        << db << QStringList{"name=C12_c", "type=c", "model=Generic", "cchar=T1", "echar=P1"}
        << QStringList{"cchar=T-GEN-C12", "echar=P-GEN-C12", "compAvailable=1", "driveAvailable=1"} << none;
    // A drive is generic through the edge it drives. "genedge" finds the edge GenEdge, so letter
    // case does not count in that search, and "D7_d" gives P-GEN-D7.
    QTest::newRow("drive of a generic compressor")
        << db << QStringList{"name=D7_d", "type=d", "driven=genedge", "echar=P1"}
        << QStringList{"cchar=P-GEN-D7", "echar=P-GEN-D7", "compType=P", "driveAvailable=1"} << none;
    // The drive's own model does not stop this: "free" on the drive gives way to "generic" on the
    // driven edge, and the name is built even without an echar.
    QTest::newRow("own model not generic, driven edge generic")
        << db << QStringList{"name=D7_d", "type=d", "model=free", "driven=GenEdge"}
        << QStringList{"cchar=P-GEN-D7", "driveAvailable=1"} << none;
    // A driven name that finds nothing is not an error. The drive keeps its echar P1, and no
    // message is expected.
    QTest::newRow("driven names no edge: not generic")
        << db << QStringList{"name=D8_d", "type=d", "driven=Nowhere", "echar=P1"}
        << QStringList{"cchar=P1", "driveAvailable=1"} << none;
    QTest::newRow("driven names a node: not generic")
        << db << QStringList{"name=D8_d", "type=d", "driven=N1", "echar=P1"} << QStringList{"cchar=P1"} << none;
    QTest::newRow("driven edge of another model")
        << db << QStringList{"name=D8_d", "type=d", "driven=FreeEdge", "echar=P1"} << QStringList{"cchar=P1"}
        << none;
    // Without a cchar the reading stops before the drive, so driveAvailable stays 0 although the
    // echar names a drive that the first row can read. The reason names the element and the key it
    // lacks.
    QTest::newRow("no cchar: nothing read")
        << db << QStringList{"name=C1", "type=c", "echar=P1"}
        << QStringList{"cchar=", "compType=", "driveType=", "compAvailable=0", "driveAvailable=0", "driveRows=",
                       "reason=C1 names no compressor characteristic (no key \"cchar\")"}
        << none;
    // The cchar is no substitute for the echar of a drive element: it is cleared, and the reason
    // speaks of the key a drive needs.
    QTest::newRow("drive element without echar")
        << db << QStringList{"name=D1", "type=d", "cchar=T1"}
        << QStringList{"cchar=", "driveAvailable=0", "reason=D1 names no drive characteristic (no key \"echar\")"}
        << none;
    // The first letter of the name decides which reader is used. For a letter with no reader the
    // drive is not read either, as the empty driveRows shows.
    QTest::newRow("unsupported letter")
        << db << QStringList{"name=C1", "type=c", "cchar=X1", "echar=P1"}
        << QStringList{"compType=X", "compAvailable=0", "driveAvailable=0", "driveRows="}
        << QStringList{"warning: element X1 has wrong or unsupported type"};
    // The generic file serves as a second source for ordinary names too. For a T section the step
    // from the one file to the other is silent; compare the K section below, where the log tells
    // of it.
    QTest::newRow("T section in the generic file only")
        << db << QStringList{"name=C1", "type=c", "cchar=T2"} << QStringList{"compAvailable=1"} << none;
    // Both files are searched, but the message comes once. The drive P1 could be read, yet a
    // compressor that was not found leaves driveAvailable at 0.
    QTest::newRow("T section missing in both files")
        << db << QStringList{"name=C1", "type=c", "cchar=T9", "echar=P1"}
        << QStringList{"compAvailable=0", "driveAvailable=0", "reason=Could not find section: T9" + bothFiles}
        << QStringList{"Could not find section: T9"};
    // The section is found in the second file, and still the miss in the first one is logged once.
    // Since the whole list is compared, this line is part of what is expected.
    QTest::newRow("K section in the generic file only")
        << db << QStringList{"name=C1", "type=c", "cchar=K2"}
        << QStringList{"compAvailable=1", "driveAvailable=0", "revmin=400", "vol=0.05", "infoText=! only here\n"}
        << QStringList{"Could not find section: K2"};
    QTest::newRow("K compressor with its drive")
        << db << QStringList{"name=C1", "type=c", "cchar=K1", "echar=M1"}
        << QStringList{"compAvailable=1", "driveAvailable=1", "revmin=300", "revmax=1000"} << none;
    // The same message is expected three times for a K section that is in neither file, against
    // one time for a T section. Reading steps added or dropped for K sections change this count.
    QTest::newRow("K section missing in both files")
        << db << QStringList{"name=C1", "type=c", "cchar=K9"} << QStringList{"compAvailable=0"}
        << QStringList{"Could not find section: K9", "Could not find section: K9", "Could not find section: K9"};
    // A drive that fails does not refuse its compressor: `reason` stays empty, the cause goes to
    // driveReason, and the note repeats it with what follows from it. The logged message holds a
    // line break, which is written as \n in the log and turned back by unquoted.
    QTest::newRow("compressor whose drive has wrong data")
        << db << QStringList{"name=C1", "type=c", "cchar=T1", "echar=PW"}
        << QStringList{"compAvailable=1", "driveAvailable=0", "reason=",
                       "driveReason=PW, file {ctor}/verdichter_daten.txt, line 34: x is not a number",
                       "notes=PW, file {ctor}/verdichter_daten.txt, line 34: x is not a number; T1 is shown without "
                       "its drive"}
        << QStringList{"warning: wrong data in line 1000 2000 3000 x\nin File {ctor}/verdichter_daten.txt"};
    // A missing drive follows the same path as a wrong one: the map stays available, and
    // driveReason and the note carry the cause. Here no information message is expected.
    QTest::newRow("compressor whose drive is missing")
        << db << QStringList{"name=C1", "type=c", "cchar=T1", "echar=P9"}
        << QStringList{"compAvailable=1", "driveAvailable=0", "reason=",
                       "driveReason=Could not find drive: P9" + bothFiles,
                       "notes=Could not find drive: P9" + bothFiles + "; T1 is shown without its drive"}
        << none;
    // The same missing drive, now asked for by a drive element. It is the thing to be shown, so
    // the cause goes to `reason`, there is no note, and a message is logged.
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
    // The path is used as written, with its "..", both in the messages and to find the generic
    // file: dropping the last part leads to x/scen/, where initTestCase put the copy. The data
    // file cannot be opened, yet the record is complete because both generic sections come from
    // that copy.
    QTest::newRow("data file missing, generic file beside it")
        << "{tmp}/x/scen/../verdichter_daten.txt" << QStringList{"name=C12_c", "type=c", "model=generic"}
        << QStringList{"cchar=T-GEN-C12", "compAvailable=1", "driveAvailable=1"}
        << QStringList{"Could not open file: {tmp}/x/scen/../verdichter_daten.txt",
                       "cannot open {tmp}/x/scen/../verdichter_daten.txt"};
}

// Builds one record for a row and compares its fields, its messages and its effect on the
// arguments. The placeholders are replaced first, because the record and its messages hold real
// paths.
void TestCharactData::construction()
{
    QFETCH(QString, dataFile);
    QFETCH(QStringList, props);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, messages);

    // The text is taken by value since replace changes it in place; the fetched row stays as
    // written.
    auto expand = [this](QString s) {
        s.replace(QStringLiteral("{ctor}"), ctorDir);
        s.replace(QStringLiteral("{tmp}"), m_tmp.path());
        return s;
    };
    const QString path = expand(dataFile);
    const element ele = elementOf(props);
    // Copies from before the construction. They are compared at the end, so that a constructor
    // writing into the element or the shared model is noticed here and not in a later row.
    const element eleBefore = ele;
    const elements edgesBefore = m_net.edges;
    const elements nodesBefore = m_net.nodes;

    // The capture has to exist before the record: the messages come from the constructor, and
    // there is no later call that would repeat them.
    LogCapture log;
    TarvoCharactData data(path, QStringLiteral("txtTARVO"), ele, m_net);

    QCOMPARE(data.dataFile, path);
    QCOMPARE(data.sourceTag, QStringLiteral("txtTARVO"));
    // No output directory is handed in, and the record must not make one up.
    QCOMPARE(data.outDir, QString());
    QStringList expandedFields;
    for (const QString &f : fields)
        expandedFields << expand(f);
    checkFields(data, expandedFields);
    QStringList expected;
    for (const QString &m : messages)
        expected << expand(m);
    // Compared as a whole list: a missing, additional, repeated or reordered message fails the
    // row.
    QCOMPARE(infoMessages(log), expected);
    // Neither the element nor the model changed.
    QVERIFY(ele == eleBefore);
    QVERIFY(m_net.edges == edgesBefore);
    QVERIFY(m_net.nodes == nodesBefore);
}

// A record that reads nothing keeps the start values of every field.
void TestCharactData::startValues()
{
    // The element has no cchar, so the constructor stops before it looks for a section. The path
    // does not exist and need not.
    const element ele = elementOf({QStringLiteral("name=C1"), QStringLiteral("type=c")});
    TarvoCharactData d(QStringLiteral("/none/v.txt"), QStringLiteral("txtTARVO"), ele, m_net);
    checkFields(d, {"revmin=0", "revmax=0", "eff=0", "vol=0", "rr=0", "torque=0", "ratmax=0", "numOfRev=0",
                    "numOfEff=0", "revs=", "effs=", "heads=", "nExp=0", "nDummyEntries=0", "infoText=",
                    "driveType=", "driveTypeOrig=", "driveFlag=", "Fcmin=0", "Fcstart=0", "powMin=0",
                    "powMax=0", "consMin=0", "consMax=0", "rpmMin=0", "rpmMax=0", "numOfPow=0", "powValues=",
                    "numOfRpm=0", "numOfTemp=0", "tempValues="});
    QCOMPARE(d.headMin, 0.0);
    QCOMPARE(d.flowMax, 0.0);
    // The coefficients of the fits have no entry in the field table, so they are checked directly.
    // They must be 0 and not left without a value, as drawing code may read them for a record that
    // was never fitted.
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
    // `available` tells a kept record from a refused one. A refused row fills `reason` and leaves
    // `warning` empty, a kept one does the reverse; "{file}" stands for the fixture file in both.
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("warning");

    // The properties that rows add their cchar or echar to. No row names both, so a record here is
    // a compressor alone or a drive alone.
    const QStringList comp{"name=C1", "type=c"};
    const QStringList drive{"name=D1", "type=d"};
    // The rule is a strict increase, checked from left to right, and the first pair that breaks it
    // is named. The repeated speed that also occurs in the table is not mentioned.
    QTest::newRow("map speeds out of order and repeated")
        << comp + QStringList{"cchar=TREV"} << false
        << "TREV, file {file}, line 6: the speeds must increase, but 5500 follows 7200" << "";
    // For a drive the temperatures stand at the start of their lines, so equal values lie on two
    // lines; the line named is the one of the later value.
    QTest::newRow("drive temperature row repeated")
        << drive + QStringList{"echar=PREP"} << false
        << "PREP, file {file}, line 19: the temperatures must increase, but 20 follows 20" << "";
    QTest::newRow("motor speeds 1000 1000 2000")
        << drive + QStringList{"echar=MREP"} << false
        << "MREP, file {file}, line 25: the speeds must increase, but 1000 follows 1000" << "";
    // Equal values break a strict increase just as falling ones do: 500 after 500 is refused at
    // the first pair.
    QTest::newRow("motor power values all equal")
        << drive + QStringList{"echar=MEQ"} << false
        << "MEQ, file {file}, line 30: the power values must increase, but 500 follows 500" << "";
    // The "/" comes before the map is complete. The reason gives the line of that "/" and the part
    // that was due next, the surge line.
    QTest::newRow("map with speeds but no rows ends at its own /")
        << comp + QStringList{"cchar=TCUT"} << false
        << "TCUT, file {file}, line 39: the \"/\" closes the map before its surge line" << "";
    QTest::newRow("drive value that is no number")
        << drive + QStringList{"echar=PNAN"} << false << "PNAN, file {file}, line 52: nan is not a finite number"
        << "";
    // These values are finite numbers and pass the reading; it is the fit over the whole map that
    // cannot use them. The reason therefore has no line after the file name and gives the largest
    // value with its line at the end.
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
    // All three values lie above 1 and at most 100, the condition for the hint at percentages. The
    // first one is still named with its line.
    QTest::newRow("map efficiencies in percent")
        << comp + QStringList{"cchar=TPCT"} << false
        << "TPCT, file {file}, line 110: the efficiency 86.5 lies outside (0, 1]; all 3 efficiencies of the map lie "
           "above 1 and at most 100: they look like percentages"
        << "";
    // The value 101 is above 100 and one value is a proper fraction, so the table does not read as
    // percentages throughout. The count is given in place of the hint: 86.5 and 101 make 2 of 3.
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
    // 1e999 is too large for a double and would turn into infinity, so the message quotes the word
    // from the file. The "x" comes later and is not mentioned, as the first cause decides.
    QTest::newRow("map efficiencies written 1e999 and x")
        << comp + QStringList{"cchar=TEFFHUGE"} << false
        << "TEFFHUGE, file {file}, line 139: the efficiency 1e999 is not a finite number" << "";
    // The first line that did not read as written is kept as the cause of
    // the refusal it leads to; a later one is not.
    // A header written twice is read as the parameter line: its name is
    // the value that is no number.
    QTest::newRow("map header written twice")
        << comp + QStringList{"cchar=THEAD2"} << false << "THEAD2, file {file}, line 168: THEAD2 is not a number" << "";
    // Six values are a head and a flow for each of three speeds. With five the last pair is
    // incomplete, so the reason gives the count and then the speed that has lost its surge point.
    QTest::newRow("map surge line one value short")
        << comp + QStringList{"cchar=TSURGE5"} << false
        << "TSURGE5, file {file}, line 180: 6 values expected, 5 given; the surge point of speed 9000 has no head "
           "or no flow"
        << "";
    // Two faults in one table: the order of the speeds is found on the earlier line and is the one
    // told. The short row after it must not replace that reason.
    QTest::newRow("map speeds out of order, a short row after them")
        << comp + QStringList{"cchar=TREVLATE"} << false
        << "TREVLATE, file {file}, line 188: the speeds must increase, but 5500 follows 7200" << "";
    // Refused for what it has, without the fit's notes of a map never drawn.
    QTest::newRow("map of two speeds")
        << comp + QStringList{"cchar=TTWO"} << false
        << "TTWO, file {file}, line 117: the map has two speeds; it needs at least three speeds, each with a "
           "surge point with head and flow"
        << "";
    // The one row of this table that is kept. Seven values are the efficiency and a head and a
    // flow for each of three speeds; the seventh is read as 0, and the warning says so, since the
    // 0 was not in the file.
    QTest::newRow("short map row padded with 0")
        << comp + QStringList{"cchar=TSHORT"} << true << ""
        << "TSHORT, file {file}, line 84: 7 values expected, 6 given; the missing values read as 0";
}

void TestCharactData::refusedAndDoubtfulTables()
{
    // QFETCH makes local variables, so the placeholder can be replaced in them without changing
    // the row.
    QFETCH(QStringList, props);
    QFETCH(bool, available);
    QFETCH(QString, reason);
    QFETCH(QString, warning);
    const QString file = QStringLiteral(TARVO_TEST_DATA "/charact/axes.txt");
    reason.replace(QStringLiteral("{file}"), file);
    warning.replace(QStringLiteral("{file}"), file);

    LogCapture log;
    // Takes the texts meant for the message box, so that the test can count them and no box waits
    // for a click. Like the log capture it must stand before the record is built.
    TarvoMsg::BoxHold hold;
    const element ele = elementOf(props);
    TarvoCharactData d(file, QStringLiteral("txtTARVO"), ele, m_net);
    // Either flag will do because a row asks for a compressor or for a drive. A compressor's row
    // leaves driveAvailable at 0, and the reverse.
    QCOMPARE(d.compAvailable || d.driveAvailable, available);
    QCOMPARE(d.reason, reason);
    // The doubtful point: one warning naming the record, nothing else at
    // warning level apart from the reader's own log line of a short row.
    QStringList told;
    // The reader logs a warning of its own for a short row. It is left out here, so that `told`
    // holds the warnings that speak of the record as a whole.
    for (const QString &line : log.texts(QtWarningMsg))
        if (!line.contains(QLatin1String("Characteristic file")))
            told << line;
    if (warning.isEmpty()) {
        QCOMPARE(told, QStringList());
    } else {
        // The size is checked before front() is used: QCOMPARE leaves the function when it fails,
        // so front() is not called on an empty list.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().contains(warning), qPrintable(told.front()));
    }
    // A refused record shows nothing itself: its reason goes to the one
    // message of the opener or the window.  A kept one shows its warning
    // and nothing else.
    if (available) {
        // The number is enough here, as the words of the warning were compared in the log above.
        QCOMPARE(hold.texts().size(), warning.isEmpty() ? 0 : 1);
    } else {
        QVERIFY(!d.reason.isEmpty());
        QCOMPARE(hold.texts(), QStringList());
    }
}

// A "/" standing alone ends a section; one inside a token makes the token no
// number, and the record is refused for it when the line needs that value,
// naming the token as written.  Words after the values a line needs are not
// used, whatever they hold.
void TestCharactData::slashInsideAToken_data()
{
    // One section for each place a "/" can stand in. Rows with "compAvailable=1" also expect empty
    // notes where the word with the slash comes after the values, which shows that it was passed
    // over and not just tolerated.
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QStringList>("fields");

    const QStringList comp{"name=C1", "type=c"};
    const QStringList drive{"name=D1", "type=d"};
    QTest::newRow("map row holding a spreadsheet's #N/A")
        << comp + QStringList{"cchar=T_NA"}
        << QStringList{"compAvailable=0", "reason=T_NA, file {file}, line 11: #N/A is not a number"};
    // The same word as in the row above, but in the place of the efficiency. The message then says
    // which value it is, because the first value of a map row has a check of its own.
    QTest::newRow("map row's efficiency #N/A")
        << comp + QStringList{"cchar=T_NAEFF"}
        << QStringList{"compAvailable=0", "reason=T_NAEFF, file {file}, line 24: the efficiency #N/A is not a number"};
    // The line needs a fixed number of values, and a unit after them, which may hold a slash, is
    // not looked at. The record is complete: limits, efficiency and all five rows.
    QTest::newRow("map parameter line with a unit after its values")
        << comp + QStringList{"cchar=T_PARAM"}
        << QStringList{"compAvailable=1", "reason=", "notes=", "revmin=6000", "revmax=9000", "eff=0.86",
                       "numOfEff=5"};
    // A fraction is not worked out: 18000/2 would be 9000, but the token is refused as written.
    QTest::newRow("map speed written as a fraction")
        << comp + QStringList{"cchar=T_SPEED"}
        << QStringList{"compAvailable=0", "reason=T_SPEED, file {file}, line 41: 18000/2 is not a number"};
    QTest::newRow("map surge line with a unit after it")
        << comp + QStringList{"cchar=T_SURGE"}
        << QStringList{"compAvailable=1", "reason=", "notes=", "surgeFlows=1.667 2.083 2.5", "numOfEff=5"};
    QTest::newRow("map row followed by a lone / on its line: the row is read, the map ends there")
        << comp + QStringList{"cchar=T_ENDROW"}
        << QStringList{"compAvailable=1", "reason=", "numOfEff=5", "effs=0.78 0.84 0.86 0.82 0.74",
                       "notes=T_ENDROW, file {file}, line 70: the \"/\" there closes the section; the row after it "
                       "on line 71 is not read"};
    QTest::newRow("piston value line ending in a unit")
        << comp + QStringList{"cchar=K_UNIT"}
        << QStringList{"compAvailable=1", "reason=", "notes=", "vol=0.05", "eff=0.88"};
    // The seven values of a K section are all needed, so a fraction among them refuses the record,
    // unlike the unit after them in the row above.
    QTest::newRow("piston value written as a fraction")
        << comp + QStringList{"cchar=K_FRAC"}
        << QStringList{"compAvailable=0", "reason=K_FRAC, file {file}, line 79: 1/20 is not a number"};
    QTest::newRow("piston section ended by a lone / before its values")
        << comp + QStringList{"cchar=K_CUT"}
        << QStringList{"compAvailable=0", "vol=0",
                       "reason=K_CUT, file {file}, line 82: the \"/\" closes the section before its values; the row "
                       "after it on line 83 is not read"};
    // Drive sections are refused for such a word like the maps, with the same wording but through
    // driveAvailable.
    QTest::newRow("drive row holding #N/A")
        << drive + QStringList{"echar=P_NA"}
        << QStringList{"driveAvailable=0", "reason=P_NA, file {file}, line 90: #N/A is not a number"};
    // A drive row has no count of values of its own: every word of it is one.
    QTest::newRow("motor row with a unit")
        << drive + QStringList{"echar=M_UNIT"}
        << QStringList{"driveAvailable=0", "reason=M_UNIT, file {file}, line 97: 1/min is not a number"};
}

void TestCharactData::slashInsideAToken()
{
    QFETCH(QStringList, props);
    QFETCH(QStringList, fields);
    // The file lies outside tests/data/charact, the directory that charactFiles() searches. Its
    // sections are therefore no rows of everyRecordAsBefore and need no kept reading.
    const QString file = QStringLiteral(TARVO_TEST_DATA "/charactread/slash_in_values.txt");

    LogCapture log;
    TarvoMsg::BoxHold hold;
    TarvoCharactData d(file, QStringLiteral("txtTARVO"), elementOf(props), m_net);
    // The path goes along as third argument so that "{file}" in the expected reasons becomes the
    // name the record was given.
    checkFields(d, fields, file);
}

// Every reader (T, K and the drives P, M, S) with its section closed by a
// "/" on the line of its last values, on a middle row, right after its
// header lines; with words after the values a line needs; with a #N/A among
// the values; and as plain records.  A "/" of its own closes the section
// after the values before it on its line; rows after it are told, never
// dropped without a word; a section closed before its values is refused
// naming the line of the "/".  What follows the values a line needs is not
// used; a value the line needs that is not a number refuses the record.
void TestCharactData::closingSlashAndWordsAfterValues_data()
{
    // The section name is enough for a row: recordProps makes the matching element from its first
    // letter. The names say the kind of section and where the "/" or the odd word stands.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("fields");

    // These two texts are whole entries for checkFields, name included. They belong together:
    // seven efficiencies, and seven rows of heads with one value for each of the four speeds.
    const QString effs7 = "effs=0.771 0.798 0.815 0.82 0.815 0.798 0.76";
    const QString map7 = "heads=6.91 10.32 14.41 17.68 | 6.61 9.88 13.8 16.93 | 6.27 9.37 13.09 16.06 | "
                         "5.89 8.79 12.28 15.07 | 5.45 8.14 11.38 13.96 | 4.97 7.42 10.37 12.72 | "
                         "4.25 6.35 8.87 10.89";
    const QStringList drawn{"compAvailable=1", "reason=", "notes="};
    // The full reading of the plain map. The sections with the "/" after the last values or with
    // unit words have to give the same list, which is how the test shows that neither changes a
    // value.
    const QStringList mapPlain = drawn + QStringList{"revmin=4500", "revmax=7200", "eff=0.82", "numOfRev=4",
                                                    "surgeHeads=7.15 10.68 14.92 18.31", "numOfEff=7", effs7, map7};
    QTest::newRow("T plain") << "T_PLAIN" << mapPlain;
    QTest::newRow("T / after the last row's values") << "T_LAST" << mapPlain;
    QTest::newRow("T / after row 5 of 7")
        << "T_MID"
        << QStringList{"compAvailable=1", "reason=", "numOfEff=5", "effs=0.771 0.798 0.815 0.82 0.815",
                       "notes=T_MID, file {file}, line 38: the \"/\" there closes the section; the 2 rows after it "
                       "on lines 39 and 40 are not read"};
    QTest::newRow("T / right after the surge line")
        << "T_HEAD"
        << QStringList{"compAvailable=0", "numOfEff=0", "notes=",
                       "reason=T_HEAD, file {file}, line 47: the \"/\" closes the map before its efficiency rows; "
                       "the 7 rows after it on lines 48, 49, 50, 51, 52 and 2 more are not read"};
    // The parameter line before the "/" is read, as revmax=7200 shows, but numOfRev stays 0. Nine
    // lines follow, the speed line, the surge line and seven rows, so five are named and 4
    // counted.
    QTest::newRow("T / after the parameter line")
        << "T_PARAM"
        << QStringList{"compAvailable=0", "revmax=7200", "numOfRev=0", "notes=",
                       "reason=T_PARAM, file {file}, line 58: the \"/\" closes the map before its speed line; the "
                       "speed line, the surge line and the 7 rows after it on lines 59, 60, 61, 62, 63 and 4 more "
                       "are not read"};
    // One row over four speeds gives 4 points, fewer than the 9 the fit needs. The fault belongs
    // to the map as a whole, so no line follows the file name; the line of the "/" and the rows
    // after it come at the end.
    QTest::newRow("T / after the first row")
        << "T_FIRST"
        << QStringList{"compAvailable=0", "numOfEff=1", "notes=",
                       "reason=T_FIRST, file {file}: the map has 4 points with a head and a flow; the fit needs at "
                       "least 9; the section ends at the \"/\" on line 74; the 6 rows after it on lines 75, 76, 77, "
                       "78, 79 and 1 more are not read"};
    QTest::newRow("T unit words after the values") << "T_UNIT" << mapPlain;
    QTest::newRow("T #N/A among the values")
        << "T_NA"
        << QStringList{"compAvailable=0", "notes=", "reason=T_NA, file {file}, line 102: #N/A is not a number"};

    // The reading of the plain K section, shared by the sections that close after their values or
    // carry a unit. All values are compared, so a unit taken for a value would show.
    const QStringList pistonPlain{"compAvailable=1", "reason=",  "notes=",       "revmin=200",
                                  "revmax=1000",     "vol=0.05", "rr=0.06",      "torque=0",
                                  "ratmax=1.6",      "eff=0.88"};
    QTest::newRow("K plain") << "K_PLAIN" << pistonPlain;
    QTest::newRow("K / after the values") << "K_LAST" << pistonPlain;
    // Three of seven values were read before the "/", but none is taken over: revmax and vol stay
    // 0. A record must not hold half of a value line.
    QTest::newRow("K / among the values")
        << "K_MID"
        << QStringList{"compAvailable=0", "revmax=0", "vol=0", "notes=",
                       "reason=K_MID, file {file}, line 116: the \"/\" closes the section after 3 of its 7 values"};
    // Here the "/" stands on a line of its own before any value. The reason says "before its
    // values" in place of a count, and adds the row that it cuts off.
    QTest::newRow("K / right after the header")
        << "K_HEAD"
        << QStringList{"compAvailable=0", "revmax=0", "notes=",
                       "reason=K_HEAD, file {file}, line 119: the \"/\" closes the section before its values; the "
                       "row after it on line 120 is not read"};
    QTest::newRow("K torque unit after the values") << "K_UNIT" << pistonPlain;
    QTest::newRow("K volume unit after the values") << "K_UNITVOL" << pistonPlain;
    QTest::newRow("K #N/A among the values")
        << "K_NA" << QStringList{"compAvailable=0", "reason=K_NA, file {file}, line 129: #N/A is not a number"};

    // The order of a P section: power values, consumption values, speeds, then one line for each
    // temperature. Such a line starts with the temperature and has one value for each of the three
    // speeds, so "-10 4200 5200 6000" belongs to -10.
    const QString pRows = "driveRows=1000 2000 3000 4000 | 320 560 800 1050 | 5000 6500 8000 | -10 4200 5200 6000 | "
                          "5 4050 5020 5800 | 15 3900 4850 5600 | 30 3600 4500 5200";
    const QStringList drivePlain{"driveAvailable=1", "reason=", "notes="};
    QTest::newRow("P plain") << "P_PLAIN" << drivePlain + QStringList{pRows, "driveFlag=s"};
    QTest::newRow("P / after the last row's values") << "P_LAST" << drivePlain + QStringList{pRows, "driveFlag=s"};
    // Of the four rows before the "/" three are the power, consumption and speed rows, which
    // leaves one temperature line where three are needed. The drive is refused and driveRows stays
    // empty, although those rows were sound.
    QTest::newRow("P / after row 4 of 7")
        << "P_MID"
        << QStringList{"driveAvailable=0", "driveRows=", "notes=",
                       "reason=P_MID, file {file}, line 150: the section has one temperature line; a drive of type P "
                       "needs at least three; the section ends at the \"/\" on line 154; the 3 rows after it on lines "
                       "155, 156 and 157 are not read"};
    // With no row at all the reason lists what a P section must have. The line in front, 160, is
    // the header's; the "/" is on 161, and the seven rows after it are named up to 166 with 2 more
    // counted.
    QTest::newRow("P / right after the header")
        << "P_HEAD"
        << QStringList{"driveAvailable=0", "notes=",
                       "reason=P_HEAD, file {file}, line 160: the section has 0 rows; a drive of type P needs a row "
                       "of power values, one of consumption values, one of speeds and at least three temperature "
                       "lines; the section ends at the \"/\" on line 161; the 7 rows after it on lines 162, 163, 164, "
                       "165, 166 and 2 more are not read"};
    // The difference from the T and K sections: a drive row has no fixed number of values, so a
    // unit cannot be told from a value that belongs there, and the record is refused.
    QTest::newRow("P unit word after a row's values")
        << "P_UNIT" << QStringList{"driveAvailable=0", "reason=P_UNIT, file {file}, line 174: 1/min is not a number"};
    QTest::newRow("P #N/A among the values")
        << "P_NA" << QStringList{"driveAvailable=0", "reason=P_NA, file {file}, line 186: #N/A is not a number"};

    // The four rows of an M section. Each has three values, and the cases below close it after the
    // last row, after the second and before the first.
    const QString mRows = "driveRows=100 200 300 | 50 90 140 | 1000 2000 3000 | 110 220 310";
    QTest::newRow("M plain") << "M_PLAIN" << drivePlain + QStringList{mRows};
    QTest::newRow("M / after the last row's values") << "M_LAST" << drivePlain + QStringList{mRows};
    QTest::newRow("M / after row 2 of 4")
        << "M_MID"
        << QStringList{"driveAvailable=0", "notes=",
                       "reason=M_MID, file {file}, line 204: warning: wrong data structure in section M_MID; the "
                       "section ends at the \"/\" on line 206; the 2 rows after it on lines 207 and 208 are not "
                       "read"};
    // Four lines are within the limit of five, so all are named and joined by "and", with nothing
    // counted.
    QTest::newRow("M / right after the header")
        << "M_HEAD"
        << QStringList{"driveAvailable=0", "notes=",
                       "reason=M_HEAD, file {file}, line 211: warning: wrong data structure in section M_HEAD; the "
                       "section ends at the \"/\" on line 212; the 4 rows after it on lines 213, 214, 215 and 216 "
                       "are not read"};
    QTest::newRow("M unit word after a row's values")
        << "M_UNIT" << QStringList{"driveAvailable=0", "reason=M_UNIT, file {file}, line 220: kW is not a number"};
    QTest::newRow("M #N/A among the values")
        << "M_NA" << QStringList{"driveAvailable=0", "reason=M_NA, file {file}, line 228: #N/A is not a number"};

    // An S section without its flag has two rows of equal length. Closed after the first, in
    // S_MID, it has no second row and is refused.
    const QString sRows = "driveRows=100 200 300 400 | 150 270 400 540";
    QTest::newRow("S plain") << "S_PLAIN" << drivePlain + QStringList{sRows};
    QTest::newRow("S / after the last row's values") << "S_LAST" << drivePlain + QStringList{sRows};
    QTest::newRow("S / after row 1 of 2")
        << "S_MID"
        << QStringList{"driveAvailable=0", "notes=",
                       "reason=S_MID, file {file}, line 242: warning: wrong data structure in section S_MID; the "
                       "section ends at the \"/\" on line 243; the row after it on line 244 is not read"};
    QTest::newRow("S / right after the header")
        << "S_HEAD"
        << QStringList{"driveAvailable=0", "notes=",
                       "reason=S_HEAD, file {file}, line 247: warning: wrong data structure in section S_HEAD; the "
                       "section ends at the \"/\" on line 248; the 2 rows after it on lines 249 and 250 are not "
                       "read"};
    QTest::newRow("S unit word after a row's values")
        << "S_UNIT" << QStringList{"driveAvailable=0", "reason=S_UNIT, file {file}, line 254: kW is not a number"};
    QTest::newRow("S #N/A among the values")
        << "S_NA" << QStringList{"driveAvailable=0", "reason=S_NA, file {file}, line 260: #N/A is not a number"};
    // With flag a a single row is the whole section, so a "/" behind that row cuts nothing off:
    // the drive is available and has no note.
    QTest::newRow("S with flag, / after its one row")
        << "S_ALAST" << drivePlain + QStringList{"driveFlag=a", "driveRows=500 15000 -500 0.25 0"};
}

void TestCharactData::closingSlashAndWordsAfterValues()
{
    QFETCH(QString, name);
    QFETCH(QStringList, fields);
    const QString file = QStringLiteral(TARVO_TEST_DATA "/charactread/closing_slash.txt");
    // The type of element follows from the section's first letter, so T and K sections are opened
    // as compressors and the others as drives.
    const QStringList props = recordProps(name);
    LogCapture log;
    // Has to be there before the record, because the warning is raised while the record is built.
    TarvoMsg::BoxHold hold;
    const TarvoCharactData d(file, QStringLiteral("txtTARVO"), elementOf(props), m_net);
    checkFields(d, fields, file);
    // A record shown with notes gives them in its one warning; a refused
    // one shows nothing itself.
    QCOMPARE(hold.texts().size(), d.notes.isEmpty() ? 0 : 1);
}

namespace {

// Every file of characteristics the sources hold: the demo's database and
// the fixture databases.
QStringList charactFiles()
{
    // The demo's database comes first and the fixtures follow in sorted order.
    QStringList files{QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/verdichter_daten.txt")};
    // The search goes into subdirectories, so the databases in charact/ctor are found too. A new
    // .txt file below this directory gets rows in everyRecordAsBefore and needs its readings in
    // records.txt.
    QDirIterator it(QStringLiteral(TARVO_TEST_DATA "/charact"), {QStringLiteral("*.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList fixtures;
    while (it.hasNext())
        fixtures << it.next();
    // QDirIterator promises no order. Sorting keeps the rows of the test in the same order on each
    // system.
    fixtures.sort();
    return files + fixtures;
}

// Every name a line of the file may head a section with: the first word of a
// line that starts with a letter of a characteristic's kind.
QStringList sectionNames(const QString &path)
{
    // The file is searched without the reader under test: what counts is the first letter of a
    // line. A line of text that starts with one of these letters is therefore taken as a name too,
    // and its record, most likely a refusal, is compared like the others.
    QStringList names;
    for (const QByteArray &line : readFile(path).split('\n')) {
        // Comments are taken off with the record's own function, so a name is seen here as the
        // reader sees it.
        const QString stripped = TarvoCharactData::stripComment(QString::fromUtf8(line));
        const QString word = stripped.section(QLatin1Char(' '), 0, 0);
        if (word.isEmpty() || !QStringLiteral("TKPMES").contains(word.at(0).toUpper()))
            continue;
        // Names that differ in letter case are one section for this list, and the first spelling
        // is kept: after "T1" a "t1" is not added.
        if (!names.contains(word, Qt::CaseInsensitive))
            names << word;
    }
    return names;
}

// Messages hold full paths. With the source directory replaced by "{src}" the kept readings are
// the same wherever the sources lie.
QString sourceRelative(QString text)
{
    return text.replace(QStringLiteral(TARVO_SOURCE_DIR), QStringLiteral("{src}"));
}

// What an opening of the section makes of it, as one line of text.
QString recordText(const TarvoCharactData &d)
{
    // The order is part of the format of records.txt. shortRowBeforeSlashReadAsWithoutIt also
    // depends on it: it finds the reason by the "; driveReason=" after it and the notes by the ";
    // revmin=" after them, so these neighbours must stay together.
    static const char *const names[] = {
        "compAvailable", "driveAvailable", "reason", "driveReason", "notes", "revmin", "revmax", "eff",
        "vol", "rr", "torque", "ratmax", "numOfRev", "numOfEff", "revs", "surgeHeads", "surgeFlows", "effs",
        "heads", "flows", "infoText", "driveType", "driveTypeOrig", "driveFlag", "Fcmin", "Fcstart",
        "driveRows"};
    QStringList parts;
    for (const char *name : names) {
        bool known = false;
        QString value = field(d, QLatin1String(name), known);
        // infoText can hold line breaks. They are written as \n in two characters, because a
        // record has to stay on one line of records.txt, which is split at line ends.
        value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        parts << QLatin1String(name) + QLatin1Char('=') + value;
    }
    // The fits made from the tables, to 12 digits: what the diagrams draw.
    auto coefs = [](const double *c, int n) {
        // Fitted values are rounded to fewer digits than the fifteen that num gives for values
        // from the file, since their last digits come from calculation.
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QString::number(c[i], 'g', 12);
        return out.join(QLatin1Char(' '));
    };
    // The four groups are divided by " / " in the order head, efficiency, power, consumption. The
    // first three have nine coefficients each, the last has three. For a refused record they show
    // whether a fit was left half made.
    parts << QStringLiteral("fits=%1 / %2 / %3 / %4")
                 .arg(coefs(d.headCoef.data(), 9), coefs(d.effCoef.data(), 9), coefs(d.powCoef.data(), 9),
                      coefs(d.consCoef.data(), 3));
    // The counts and limits that go with the fits stand after them, so a kept line ends with
    // rpmMax.
    static const char *const ranges[] = {"nExp", "nDummyEntries", "headMin", "headMax", "flowMin", "flowMax",
                                         "powMin", "powMax", "consMin", "consMax", "rpmMin", "rpmMax"};
    for (const char *name : ranges) {
        bool known = false;
        parts << QLatin1String(name) + QLatin1Char('=') + field(d, QLatin1String(name), known);
    }
    // The path is replaced once over the finished line, since it can occur in the reason, in
    // driveReason and in the notes.
    return sourceRelative(parts.join(QStringLiteral("; ")));
}

} // namespace

// Every section of every database in the sources opens as it always did,
// values and fits: the table is built from the files as they are, and each
// record is compared with its reading kept in tests/data/charactread/records.txt (the
// tables with a "/" inside a value lie beside it, outside that table).
void TestCharactData::everyRecordAsBefore_data()
{
    // A row is a file and a section name. They are found by reading the files, so a new section
    // becomes a row without a change here.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    for (const QString &file : charactFiles()) {
        const QString shortName = sourceRelative(file);
        // The row is labelled with the shortened path, which makes a failure read the same on each
        // machine.
        for (const QString &name : sectionNames(file))
            QTest::addRow("%s %s", qPrintable(shortName), qPrintable(name)) << file << name;
    }
}

void TestCharactData::everyRecordAsBefore()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    // Read on the first row and then kept for the others, as the table is the same for the whole
    // run.
    static const QHash<QString, QString> expected = [] {
        QHash<QString, QString> map;
        const QString text =
            QString::fromUtf8(readFile(QStringLiteral(TARVO_TEST_DATA "/charactread/records.txt")));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // A kept line is "file | section | record", and the record has " | " inside its own
            // tables. So just the first two are looked for; the key is the text before the second,
            // such as "{src}/a.txt | T1", and the step of 3 passes over the separator itself.
            const int bar = line.indexOf(QStringLiteral(" | "));
            const int bar2 = bar < 0 ? -1 : line.indexOf(QStringLiteral(" | "), bar + 3);
            // Lines with fewer than two separators, such as the blank one after the last line end,
            // are no readings and are left out.
            if (bar2 > 0)
                map.insert(line.left(bar2), line.mid(bar2 + 3));
        }
        return map;
    }();

    const QStringList props = recordProps(name);
    LogCapture log;
    TarvoMsg::BoxHold hold;
    TarvoCharactData d(file, QStringLiteral("txtTARVO"), elementOf(props), m_net);
    // Must be built in the same way as the start of a line in records.txt, shortened path
    // included, or the reading is not found.
    const QString key = sourceRelative(file) + QStringLiteral(" | ") + name;
    const QString actual = recordText(d);
    // A section without a kept reading fails and does not pass unseen. The message prints the line
    // in the form the file needs, so a reading that was checked can be copied from it.
    QVERIFY2(expected.contains(key),
             qPrintable(QStringLiteral("no reading kept for this section; as read now:\n%1 | %2").arg(key, actual)));
    // The first field that differs, whole.
    const QStringList is = actual.split(QStringLiteral("; "));
    // Reasons and notes can hold "; " themselves, so a piece may be part of a field. Both texts
    // are cut in the same way, and the comparison stays complete; just the piece shown in a
    // failure can be shorter than its field.
    const QStringList was = expected.value(key).split(QStringLiteral("; "));
    // Running to the longer list with value(i), which gives an empty text past the end, reports an
    // additional or a lost piece as a difference instead of reading outside the list.
    for (int i = 0; i < qMax(is.size(), was.size()); ++i)
        QVERIFY2(is.value(i) == was.value(i),
                 qPrintable(QStringLiteral("read now: %1\nbefore:   %2").arg(is.value(i), was.value(i))));
}

// The lines stored files close a section with: words before the "/" that
// make no row of the section ("end /", "END OF MAP /", "*** /", "# end /",
// "0 /", "-1 /") close it, their words not read (the log says so), and the
// section reads as the plain one closed by "/" alone: the same values,
// fits and words.  After a "/", a text line that begins with a number and
// the next section named with a number are no rows of the section: nothing
// is told about them.  Every reader: T, K, P, M, E and S with and without
// its flag.
void TestCharactData::closingLineReadAsThePlainSection_data()
{
    // `plain` names the section whose reading must be matched and `unread` the words before the
    // "/" that the log has to mention. An empty `unread` expects that nothing is logged about such
    // words.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("unread");

    // Pairs of the ending of the section's name and the words in front of its "/". For T the first
    // pair gives T_END, compared with T_PLAIN, with "end" as the words not read.
    const char *const closings[][2] = {{"END", "end"},  {"ENDOFMAP", "END OF MAP"}, {"STARS", "***"},
                                       {"HASH", "# end"}, {"ZERO", "0"},            {"MINUS", "-1"}};
    // Two kinds by six closings make twelve rows. "0" and "-1" are numbers, but one number alone
    // is no row of a T or P section, so they count as closing words like the others.
    for (const char *kind : {"T", "P"})
        for (const auto &c : closings)
            QTest::addRow("%s closed by \"%s /\"", kind, c[1])
                << QStringLiteral("%1_%2").arg(QLatin1String(kind), QLatin1String(c[0]))
                << QStringLiteral("%1_PLAIN").arg(QLatin1String(kind)) << QString::fromLatin1(c[1]);
    QTest::newRow("T, a text line beginning with a number after the /") << "T_TEXT" << "T_PLAIN" << "";
    QTest::newRow("T, the next section named with a number after the /") << "T_NUMBERED" << "T_PLAIN" << "";
    QTest::newRow("T closed by \"end /\", a text line after it") << "T_ENDTEXT" << "T_PLAIN" << "end";
    // The line after the "/" holds numbers, but too few for a row of this map. It must not be told
    // as a row that was cut off, so the notes stay empty.
    QTest::newRow("T, a line of numbers short of a row after the /") << "T_SHORTROW" << "T_PLAIN" << "";
    QTest::newRow("K, a text line beginning with a number after the /") << "K_TEXT" << "K_PLAIN" << "";
    QTest::newRow("P, a text line beginning with a number after the /") << "P_TEXT" << "P_PLAIN" << "";
    QTest::newRow("P, the next section named with a number after the /") << "P_NUMBERED" << "P_PLAIN" << "";
    QTest::newRow("M closed by \"end /\"") << "M_END" << "M_PLAIN" << "end";
    QTest::newRow("M closed by \"0 /\"") << "M_ZERO" << "M_PLAIN" << "0";
    QTest::newRow("M closed by \"*** /\"") << "M_STARS" << "M_PLAIN" << "***";
    // An E section is read as another kind of drive, so its closing line is tried as well; "# end"
    // has two words, and both have to appear in the log.
    QTest::newRow("E with flag a closed by \"# end /\"") << "E_HASH" << "E_PLAIN" << "# end";
    QTest::newRow("S closed by \"END OF MAP /\"") << "S_END" << "S_PLAIN" << "END OF MAP";
    QTest::newRow("S closed by \"-1 /\"") << "S_MINUS" << "S_PLAIN" << "-1";
    QTest::newRow("S, a text line beginning with a number after the /") << "S_TEXT" << "S_PLAIN" << "";
    // With its flag the S section has a single row, and the closing words come right after it.
    // They must not be taken for a second row.
    QTest::newRow("S with flag closed by \"end /\"") << "S_AEND" << "S_APLAIN" << "end";
    QTest::newRow("S with flag closed by \"0 /\"") << "S_AZERO" << "S_APLAIN" << "0";
}

void TestCharactData::closingLineReadAsThePlainSection()
{
    QFETCH(QString, name);
    QFETCH(QString, plain);
    QFETCH(QString, unread);
    const QString file = QStringLiteral(TARVO_TEST_DATA "/charactread/closing_lines.txt");
    // Chooses compressor or drive by the first letter. The names in this file are in upper case,
    // so no conversion is needed.
    auto props = [](const QString &section) {
        return QStringLiteral("TK").contains(section.at(0))
            ? QStringList{"name=C1", "type=c", "cchar=" + section}
            : QStringList{"name=D1", "type=d", "echar=" + section};
    };

    // The plain section is opened first and under captures of its own. `log` and `hold` are made
    // afterwards, so what they contain comes from the section under test.
    LogCapture plainLog;
    TarvoMsg::BoxHold plainHold;
    const TarvoCharactData p(file, QStringLiteral("txtTARVO"), elementOf(props(plain)), m_net);
    // Without this check two sections refused alike could pass as equal. The comparison means
    // something once the plain one is available and has no notes.
    QVERIFY2(p.compAvailable || p.driveAvailable, qPrintable(p.reason));
    QVERIFY(p.notes.isEmpty());
    const QString plainText = recordText(p);

    LogCapture log;
    TarvoMsg::BoxHold hold;
    const TarvoCharactData d(file, QStringLiteral("txtTARVO"), elementOf(props(name)), m_net);
    // The two names differ, yet the whole texts can be equal: a name would show up in a reason or
    // a note, and both are empty here.
    QCOMPARE(recordText(d), plainText);
    QCOMPARE(hold.texts(), QStringList());
    // The words left unread are told at debug level: they belong in the log and not in the box,
    // which was found empty just above.
    const QStringList said = log.texts(QtDebugMsg, QStringLiteral("the words before it are not read"));
    if (unread.isEmpty()) {
        QCOMPARE(said, QStringList());
    } else {
        QCOMPARE(said.size(), 1);
        // The end of the line is compared, so the log must quote the words exactly, "# end" and
        // not "end".
        QVERIFY2(said.front().contains(file) && said.front().endsWith(QStringLiteral(": ") + unread),
                 qPrintable(said.front()));
    }
}

// What a closing line says when it leaves a section without the values it
// needs (a line cut by its "/" after some of its values, how many rows the
// section has, the lines after the "/" by what they are) and when the words
// before its "/" look like a row but hold a word that is no number.
void TestCharactData::closingLineTold_data()
{
    // Sections that end too early or whose last line is damaged. The fields show what was read,
    // the reason or the note how it is explained.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("fields");

    // For a K section one number before the "/" is the start of its value line, so the reason
    // counts it as 1 of 7. In a T or P section the same kind of line is just a closing line.
    QTest::newRow("K value line cut after its first value")
        << "K_ZERO"
        << QStringList{"compAvailable=0", "revmax=0", "notes=",
                       "reason=K_ZERO, file {file}, line 185: the \"/\" closes the section after 1 of its 7 values; "
                       "the row after it on line 186 is not read"};
    // "end" is no number, so here no value was begun, and the reason says "before its values"
    // where the row above gives a count.
    QTest::newRow("K closed by \"end /\" before its values")
        << "K_END"
        << QStringList{"compAvailable=0", "revmax=0", "notes=",
                       "reason=K_END, file {file}, line 189: the \"/\" closes the section before its values; the row "
                       "after it on line 190 is not read"};
    // Two of the three parameters were there, but revmax stays 0: a cut parameter line is not used
    // in part. Of the nine lines after it, from 167 on, five are named and 4 counted.
    QTest::newRow("T parameter line cut after 2 of its 3 values")
        << "T_CUTPARAM"
        << QStringList{"compAvailable=0", "revmax=0", "numOfRev=0", "notes=",
                       "reason=T_CUTPARAM, file {file}, line 166: the \"/\" closes the map after 2 of the 3 values "
                       "of its parameter line; the speed line, the surge line and the 7 rows after it on lines 167, "
                       "168, 169, 170, 171 and 4 more are not read"};
    // The number decides the form of the word: "1 row" here, "0 rows" for P_HEAD in the other
    // file.
    QTest::newRow("P of one row")
        << "P_ONEROW"
        << QStringList{"driveAvailable=0", "notes=",
                       "reason=P_ONEROW, file {file}, line 292: the section has 1 row; a drive of type P needs a row "
                       "of power values, one of consumption values, one of speeds and at least three temperature "
                       "lines"};
    // Words before the "/" that look like a row meant as one, but with a
    // word that is no number: not read, as for any closing line, and said.
    QTest::newRow("T last row with a decimal comma before its /")
        << "T_COMMA"
        << QStringList{"compAvailable=1", "reason=", "numOfEff=6",
                       "notes=T_COMMA, file {file}, line 387: the words before its \"/\" are not read as a row: 4,25 "
                       "is not a number (decimal comma?)"};
    // The K section has a single line of values, so losing it leaves nothing to show. What is a
    // note for the T map becomes part of the reason here, and the question about the decimal comma
    // is kept.
    QTest::newRow("K value line with a decimal comma before its /")
        << "K_COMMA"
        << QStringList{"compAvailable=0", "revmax=0", "notes=",
                       "reason=K_COMMA, file {file}, line 390: the \"/\" closes the section before its values; 0,88 "
                       "is not a number (decimal comma?)"};
    // Six rows are left: power, consumption, speeds and the temperatures -10, 5 and 15. Three
    // temperature lines are just enough, so the drive is kept and the lost row is told in a note.
    QTest::newRow("P last row with a unit before its /")
        << "P_UNITLAST"
        << QStringList{"driveAvailable=1", "reason=",
                       "driveRows=1000 2000 3000 4000 | 320 560 800 1050 | 5000 6500 8000 | -10 4200 5200 6000 | "
                       "5 4050 5020 5800 | 15 3900 4850 5600",
                       "notes=P_UNITLAST, file {file}, line 399: the words before its \"/\" are not read as a row: "
                       "kW is not a number"};
    // An M section needs its four rows. With the last one not read the structure is wrong, and the
    // cause, the word "kW", is added at the end of the reason.
    QTest::newRow("M last row with a unit before its /: refused, said why")
        << "M_UNITLAST"
        << QStringList{"driveAvailable=0",
                       "reason=M_UNITLAST, file {file}, line 401: warning: wrong data structure in section M_UNITLAST; "
                       "the section ends at the \"/\" on line 405; the words before it are not read as a row: kW is "
                       "not a number"};
}

void TestCharactData::closingLineTold()
{
    QFETCH(QString, name);
    QFETCH(QStringList, fields);
    const QString file = QStringLiteral(TARVO_TEST_DATA "/charactread/closing_lines.txt");
    const QStringList props = recordProps(name);
    LogCapture log;
    // The texts are not compared in this test, but the hold is needed all the same: the kept
    // records have notes and would raise a warning while they are built.
    TarvoMsg::BoxHold hold;
    const TarvoCharactData d(file, QStringLiteral("txtTARVO"), elementOf(props), m_net);
    checkFields(d, fields, file);
}

namespace {

// Read in two ways: rowsBeforeSlash finds its rows by their form, and the last test names the
// sections one by one.
const QString shortRowsFile = QStringLiteral(TARVO_TEST_DATA "/charactread/short_rows.txt");

// A row of two or more numbers with a "/" after them on the same line, in
// a section of a database: the section's name, the line of that row and the
// lines of the rows after it (up to a "/" alone or a blank line).
struct RowBeforeSlash
{
    QString name;
    // Counted from 1, as in the messages of the reader.
    int line = 0;
    // Also counted from 1. Empty when the "/" closes the last row, in which case no text about
    // rows after it is expected.
    QList<int> after;
};

QStringList wordsOf(const QByteArray &line)
{
    // Empty parts are skipped, so several spaces in a row make no empty words and a blank line
    // gives an empty list.
    return TarvoCharactData::stripComment(QString::fromUtf8(line)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool allNumbers(const QStringList &words)
{
    for (const QString &w : words) {
        bool ok = false;
        w.toDouble(&ok);
        if (!ok)
            return false;
    }
    // No words do not count as numbers. rowsBeforeSlash needs this, since a blank line has to end
    // the rows that follow a "/".
    return !words.isEmpty();
}

// Finds the rows by the form of the lines and without the reader under test, so that the expected
// line numbers have a source of their own. The search goes on right after a row that was found,
// and the rows in its `after` list are looked at in their turn.
QList<RowBeforeSlash> rowsBeforeSlash(const QString &path)
{
    QList<RowBeforeSlash> out;
    const QList<QByteArray> lines = readFile(path).split('\n');
    QString section;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList words = wordsOf(lines[i]);
        // Blank lines and lines that start with a "/" neither begin nor end a name here: `section`
        // keeps its value until the next line that starts with a word.
        if (words.isEmpty() || words.front() == QLatin1String("/"))
            continue;
        // A line whose first word is no number is taken as the head of a section. That covers
        // closing words too, which do no harm because a real header follows before the next rows.
        if (!allNumbers(words.mid(0, 1))) {
            section = words.front();
            continue;
        }
        // The "/" must be a word of its own, and at least two words must stand before it. The test
        // for less than 2 leaves out a line without "/", where the index is -1, and a line such as
        // "0 /". "2019 remeasured /" has two words, but not both are numbers, so it is left out as
        // well.
        const int slash = int(words.indexOf(QStringLiteral("/")));
        if (section.isEmpty() || slash < 2 || !allNumbers(words.mid(0, slash)))
            continue;
        // `i` counts from 0 and the line from 1, hence the + 1; the same holds for `j` below.
        RowBeforeSlash row{section, i + 1, {}};
        for (int j = i + 1; j < lines.size(); ++j) {
            const QStringList next = wordsOf(lines[j]);
            if (next.isEmpty() || !allNumbers(next))
                break;
            row.after << j + 1;
        }
        out << row;
    }
    return out;
}

// "the row after it on line 71 is not read", "the 7 rows after it on lines
// 38, 39, 40, 41, 42 and 2 more are not read".
QString rowsAfterWords(const QList<int> &lines)
{
    // The list must not be empty: further down the last line is taken off the list of names. Both
    // callers ask for this first.
    if (lines.size() == 1)
        return QStringLiteral("the row after it on line %1 is not read").arg(lines.front());
    QStringList named;
    // Five lines at most are named, the limit the reader's own messages have.
    for (int i = 0; i < lines.size() && i < 5; ++i)
        named << QString::number(lines[i]);
    // Up to five lines the last number moves behind the "and": 28, 29, 30 gives "28, 29 and 30".
    // Above five the names stay and the rest is counted: seven lines from 38 on give "38, 39, 40,
    // 41, 42 and 2 more".
    const QString last = lines.size() > 5 ? QStringLiteral("%1 more").arg(lines.size() - 5) : named.takeLast();
    return QStringLiteral("the %1 rows after it on lines %2 and %3 are not read")
        .arg(lines.size())
        .arg(named.join(QStringLiteral(", ")), last);
}

} // namespace

// A row of numbers short of the values it needs, closed by a "/" on its
// line, in every section kind (T, P with and without flag, M, E read as P
// and as M, S with and without flag), as the last row, a middle row and the
// first: it is a row, read as the same line without its "/" (the same file
// ending at that row) is read: the same values and fits, the same words in
// the box or the same refusal.  The "/" closes the section after it: a
// refusal names its line, and rows after it are told.
void TestCharactData::shortRowBeforeSlashReadAsWithoutIt_data()
{
    // The rows are found in the file, so a short row added there is tested without an entry here.
    // Just its wording needs one, in shortRowsAndRunOnSectionsTold.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<int>>("after");
    const QList<RowBeforeSlash> rows = rowsBeforeSlash(shortRowsFile);
    // A search that finds nothing fails here. Otherwise a changed file could leave the test
    // without rows, and nothing would be compared.
    QVERIFY(!rows.isEmpty());
    for (const RowBeforeSlash &r : rows)
        QTest::addRow("%s, row on line %d", qPrintable(r.name), r.line) << r.name << r.line << r.after;
}

void TestCharactData::shortRowBeforeSlashReadAsWithoutIt()
{
    QFETCH(QString, name);
    QFETCH(int, line);
    QFETCH(QList<int>, after);

    // The same file, ending at that row, without its "/".
    QList<QByteArray> lines = readFile(shortRowsFile).split('\n').mid(0, line);
    // `line` counts from 1, so taking that many lines ends the list with the row itself. The lines
    // before it stay, which keeps the line numbers in the messages equal in both files.
    QByteArray &row = lines.last();
    // Cut at the "/" and trimmed, so the row has the same values and nothing after them. It is
    // changed through the reference, inside `lines`.
    row = row.left(row.indexOf('/')).trimmed();
    // The section name in the file name keeps the files of different rows apart in the shared
    // directory.
    const QString plainFile = m_tmp.path() + QStringLiteral("/plain_") + name + QStringLiteral(".txt");
    QVERIFY(writeFile(plainFile, lines.join('\n') + '\n'));

    // What one opening gives, with the path taken out. The texts of two different files can then
    // be compared directly.
    struct Opened
    {
        QString text;
        QString reason;
        QStringList notes;
        QStringList box;
    };
    // Opens the section under captures of its own and copies what is needed, since the record and
    // the captures end with the call.
    auto open = [this, &name](const QString &path) {
        LogCapture log;
        TarvoMsg::BoxHold hold;
        const TarvoCharactData d(path, QStringLiteral("txtTARVO"), elementOf(recordProps(name)), m_net);
        auto relative = [&path](QString text) {
            // Two replacements, because the path comes in two forms: full in the reason, the notes
            // and the box, and with "{src}" in the text from recordText, which has already
            // replaced the source directory.
            return text.replace(path, QStringLiteral("{file}")).replace(sourceRelative(path), QStringLiteral("{file}"));
        };
        Opened o{relative(recordText(d)), relative(d.reason), {}, {}};
        for (const QString &n : d.notes)
            o.notes << relative(n);
        for (const QString &b : hold.texts())
            o.box << relative(b);
        return o;
    };
    const Opened plain = open(plainFile);
    const Opened read = open(shortRowsFile);

    // The short row is never lost without a word.
    QVERIFY2(!plain.reason.isEmpty() || plain.notes.join(QLatin1Char('\n')).contains(QStringLiteral(" given; ")),
             qPrintable(plain.text));

    // The expectation is made from the reading without the "/", by adding what the "/" must add. A
    // refusal gets the line of the "/" and the rows after it; a kept record gets a note of its own
    // when rows follow. When the short row is the last of a kept record nothing is added, and both
    // readings must be equal.
    QString reason = plain.reason;
    QStringList notes = plain.notes;
    if (!reason.isEmpty()) {
        reason += QStringLiteral("; the section ends at the \"/\" on line %1").arg(line);
        if (!after.isEmpty())
            reason += QStringLiteral("; ") + rowsAfterWords(after);
    } else if (!after.isEmpty()) {
        // The additional note comes after the one on the short row, as T_SR_MID shows: first the
        // missing values, then the rows cut off.
        notes << QStringLiteral("%1, file {file}, line %2: the \"/\" there closes the section; %3")
                     .arg(name)
                     .arg(line)
                     .arg(rowsAfterWords(after));
    }
    QString expected = plain.text;
    // The name in front and the next field behind make sure that the reason is replaced and not a
    // similar text elsewhere. With an empty reason the text is replaced by itself.
    expected.replace(QStringLiteral("reason=") + plain.reason + QStringLiteral("; driveReason="),
                     QStringLiteral("reason=") + reason + QStringLiteral("; driveReason="));
    // Here the notes are joined with " | ", as field joins them, while the box below has them on
    // separate lines.
    expected.replace(QStringLiteral("notes=") + plain.notes.join(QStringLiteral(" | ")) + QStringLiteral("; revmin="),
                     QStringLiteral("notes=") + notes.join(QStringLiteral(" | ")) + QStringLiteral("; revmin="));
    QCOMPARE(read.text, expected);
    QCOMPARE(read.notes, notes);
    // One box text for all notes together, and none for a record without notes, which includes the
    // refused ones.
    QCOMPARE(read.box, notes.isEmpty() ? QStringList() : QStringList{notes.join(QLatin1Char('\n'))});
}

// The words the short rows above are told with, whole; words before a "/"
// that begin with a number but are no row; sections without their "/" that
// run into the next section.
void TestCharactData::shortRowsAndRunOnSectionsTold_data()
{
    // These rows have the full words written out. The test above derives its expectation from a
    // second reading and would not notice a wording that changed in both.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("fields");

    // Eleven values are the efficiency and a head and a flow for each of five speeds. The row
    // closed by the "/" still counts, so there are eight efficiencies, and the missing value is
    // told as read as 0.
    QTest::newRow("T, last row one value short before its /")
        << "T_SR_LAST"
        << QStringList{"compAvailable=1",
                       "reason=",
                       "numOfEff=8",
                       "effs=0.778 0.818 0.84 0.844 0.831 0.8 0.752 0.686",
                       "notes=T_SR_LAST, file {file}, line 17: 11 values expected, 10 given; the missing values read "
                       "as 0"};
    QTest::newRow("T, middle row one value short before its /")
        << "T_SR_MID"
        << QStringList{"compAvailable=1",
                       "reason=",
                       "numOfEff=5",
                       "effs=0.778 0.818 0.84 0.844 0.831",
                       "notes=T_SR_MID, file {file}, line 27: 11 values expected, 10 given; the missing values read "
                       "as 0 | T_SR_MID, file {file}, line 27: the \"/\" there closes the section; the 3 rows after "
                       "it on lines 28, 29 and 30 are not read"};
    // One row over five speeds would give 5 points; the last lacks a value, so 4 are left and the
    // fit needs 9. The reason goes from the short row to its effect and then to the "/" that kept
    // the other seven rows out.
    QTest::newRow("T, first row one value short before its /")
        << "T_SR_FIRST"
        << QStringList{"compAvailable=0",
                       "numOfEff=1",
                       "notes=",
                       "reason=T_SR_FIRST, file {file}, line 37: 11 values expected, 10 given; the map has 4 points "
                       "with a head and a flow; the fit needs at least 9; the section ends at the \"/\" on line 37; "
                       "the 7 rows after it on lines 38, 39, 40, 41, 42 and 2 more are not read"};
    QTest::newRow("P, last temperature line one value short before its /")
        << "P_SR_LAST"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=P_SR_LAST, file {file}, line 47: warning: wrong data structure in section P_SR_LAST; "
                       "the section ends at the \"/\" on line 54"};
    QTest::newRow("P, middle temperature line one value short before its /")
        << "P_SR_MID"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=P_SR_MID, file {file}, line 56: the section has two temperature lines; a drive of "
                       "type P needs at least three; the section ends at the \"/\" on line 61; the 2 rows after it "
                       "on lines 62 and 63 are not read"};
    QTest::newRow("P without flag, a temperature line one value short before its /")
        << "P_SR_NOFLAG"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=P_SR_NOFLAG, file {file}, line 66: warning: wrong data structure in section "
                       "P_SR_NOFLAG; the section ends at the \"/\" on line 72; the row after it on line 73 is not "
                       "read"};
    QTest::newRow("M, last row one value short before its /")
        << "M_SR_LAST"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=M_SR_LAST, file {file}, line 76: warning: wrong data structure in section M_SR_LAST; "
                       "the section ends at the \"/\" on line 80"};
    QTest::newRow("M, speeds one value short before its /")
        << "M_SR_MID"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=M_SR_MID, file {file}, line 82: warning: wrong data structure in section M_SR_MID; "
                       "the section ends at the \"/\" on line 85; the row after it on line 86 is not read"};
    // The name starts with E, but the section has the seven rows of a P drive. The refusal is
    // worded as for P_SR_LAST with its own name.
    QTest::newRow("E read as P, last row one value short before its /")
        << "E_SR_P"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=E_SR_P, file {file}, line 89: warning: wrong data structure in section E_SR_P; the "
                       "section ends at the \"/\" on line 96"};
    QTest::newRow("E read as M, last row one value short before its /")
        << "E_SR_M"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=E_SR_M, file {file}, line 98: warning: wrong data structure in section E_SR_M; the "
                       "section ends at the \"/\" on line 102"};
    QTest::newRow("S, consumption values one short before its /")
        << "S_SR_LAST"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=S_SR_LAST, file {file}, line 104: warning: wrong data structure in section S_SR_LAST; "
                       "the section ends at the \"/\" on line 106"};
    // The short row is the first of two, so the second is cut off as well. The row for S_SR_LAST
    // has the same fault in the second row, with nothing after it.
    QTest::newRow("S, power values one short before its /")
        << "S_SR_MID"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=S_SR_MID, file {file}, line 108: warning: wrong data structure in section S_SR_MID; "
                       "the section ends at the \"/\" on line 109; the row after it on line 110 is not read"};
    // With a flag the section has a single row of fixed length. One value short leaves nothing to
    // compare it with, and it is refused as a wrong structure.
    QTest::newRow("S with flag a, its row one value short before its /")
        << "S_SR_A"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=S_SR_A, file {file}, line 113: warning: wrong data structure in section S_SR_A; the "
                       "section ends at the \"/\" on line 114"};
    QTest::newRow("S with flag b, its row one value short before its /")
        << "S_SR_B"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=S_SR_B, file {file}, line 116: warning: wrong data structure in section S_SR_B; the "
                       "section ends at the \"/\" on line 117"};
    // The line begins with a number, so it could be meant as a row, and its unread words are told
    // in a note. The eight rows before it are complete and the map is kept.
    QTest::newRow("T closed by \"2019 remeasured /\"")
        << "T_SR_WORDS"
        << QStringList{"compAvailable=1",
                       "reason=",
                       "numOfEff=8",
                       "notes=T_SR_WORDS, file {file}, line 131: the words before its \"/\" are not read as a row: "
                       "remeasured is not a number"};
    QTest::newRow("P closed by \"2019 remeasured /\"")
        << "P_SR_WORDS"
        << QStringList{"driveAvailable=1",
                       "reason=",
                       "driveRows=1200 2400 3600 4800 | 380 650 930 1210 | 4000 5500 7000 | -5 5100 6300 7400 | 10 "
                       "4900 6050 7150 | 20 4750 5850 6900 | 35 4500 5550 6550",
                       "notes=P_SR_WORDS, file {file}, line 141: the words before its \"/\" are not read as a row: "
                       "remeasured is not a number"};
    // Without a "/" the reader goes on into the next section and takes its name for the efficiency
    // of another row. The reason gives the word that failed and then the real cause, the "/" that
    // is not there.
    QTest::newRow("T without its /, running into the next map")
        << "T_SR_RUN"
        << QStringList{"compAvailable=0",
                       "notes=",
                       "reason=T_SR_RUN, file {file}, line 156: the efficiency T_SR_NEXT is not a number; no \"/\" "
                       "closes the map before T_SR_NEXT, the name of the next section"};
    // Also refused at the name of the next section, but worded without "the efficiency", because a
    // drive row has no such value at its start.
    QTest::newRow("P without its /, running into the next drive with its parameters")
        << "P_SR_RUN"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=P_SR_RUN, file {file}, line 179: P_SR_RUNNEXT is not a number; no \"/\" closes the "
                       "section before P_SR_RUNNEXT, the name of the next section"};
    // The section run into is of another kind. Its name is recognised all the same, although an E
    // section may be read in more than one way.
    QTest::newRow("M without its /, running into an E drive with its flag")
        << "M_SR_RUN"
        << QStringList{"driveAvailable=0",
                       "notes=",
                       "reason=M_SR_RUN, file {file}, line 195: E_SR_RUNNEXT is not a number; no \"/\" closes the "
                       "section before E_SR_RUNNEXT, the name of the next section"};
    // A K section has a fixed number of values and does not need a "/" to end it, so the reason
    // speaks of the values that are lacking and not of a "/".
    QTest::newRow("K without its values, running into the next section")
        << "K_SR_RUN"
        << QStringList{"compAvailable=0",
                       "notes=",
                       "reason=K_SR_RUN, file {file}, line 207: K_SR_NEXT is not a number; the section has no values "
                       "before K_SR_NEXT, the name of the next section"};
}

void TestCharactData::shortRowsAndRunOnSectionsTold()
{
    QFETCH(QString, name);
    QFETCH(QStringList, fields);
    LogCapture log;
    TarvoMsg::BoxHold hold;
    const TarvoCharactData d(shortRowsFile, QStringLiteral("txtTARVO"), elementOf(recordProps(name)), m_net);
    // A mismatch ends this check but not the test, so the box is compared as well and a failure
    // can show both.
    checkFields(d, fields, shortRowsFile);
    // The box has the same words as the notes, joined by line ends in one text. A refused record
    // has no notes and must leave the box empty.
    QCOMPARE(hold.texts(), d.notes.isEmpty() ? QStringList() : QStringList{d.notes.join(QLatin1Char('\n'))});
}

// Makes the main function that runs the slots of the class. The .moc file has to be included below
// because a class with Q_OBJECT is defined in this .cpp file and not in a header.
QTEST_MAIN(TestCharactData)
#include "tst_charactdata.moc"
