// The three readers of the characteristic database and the comment rule,
// each on a table of sections in fixture files (tests/data/charact/) and a
// few generated files (over-long lines, many rows, the line limit).

#include "charact/tarvocharactdata.h"
#include "charactfields.h"
#include "logcapture.h"
#include "model/element.h"
#include "model/netdata.h"
#include "testfiles.h"
#include "unreadablekinds.h"

#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <memory>

using namespace CharactFields;

namespace {

// The database of a kind that cannot be read, in the folder of generated files.
QString unreadableFileName(const UnreadableKind &kind)
{
    // A "/" in the kind's name would be taken as a folder separator, so it becomes "_".
    // initTestCase() and the data tables both build the name here, so the file made and the file
    // read agree.
    return QString(kind.name).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".txt");
}

// The closing "/" lets pathOf() append a bare file name. TARVO_TEST_DATA has to be a string
// literal, because it is joined with the text after it at compile time.
const QString dataDir = QStringLiteral(TARVO_TEST_DATA "/charact/");

enum class Reader { Turbo, Piston, Drive };

} // namespace

// Qt Test runs a slot such as turbo() once per row of its turbo_data() table. The three reader
// tables share the columns of addColumns() and are checked by runReader(), so a new case normally
// needs just a new row. The folder of generated files is shared by the tests and filled once,
// before the first of them.
class TestCharactReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stripComment_data();
    void stripComment();
    void turbo_data();
    void turbo();
    void piston_data();
    void piston();
    void drive_data();
    void drive();
    void driveFlagsOfAnEarlierRead();
    void commaDecimalLocale();

private:
    // A record with nothing read, named as a reader needs.
    std::unique_ptr<TarvoCharactData> blankRecord(const QString &cchar, const QString &echar);
    // The fixture file, or a generated file ("gen:" + name).
    QString pathOf(const QString &file) const;
    // Works only inside a test whose table was set up with addColumns(), since it fetches those
    // columns by name.
    void runReader(Reader reader);
    void addColumns();

    // Holds the generated files that "gen:" names refer to. The folder is removed with its
    // contents when the test object is destroyed.
    QTemporaryDir m_tmp;
    // One network serves the records of all tests. As a member it outlives them, since they are
    // local to the test functions.
    NetData m_net;
};

void TestCharactReaders::initTestCase()
{
    // Qt Test runs initTestCase() before the other slots and, if a check fails here, runs none of
    // the tests, so no table row meets a half-filled folder.
    QVERIFY(m_tmp.isValid());
    const QString t = m_tmp.path() + QLatin1Char('/');

    // Databases that are there but cannot be read, one of each kind.
    for (const UnreadableKind &k : unreadableKinds(false).mid(0, 2))
        QVERIFY(makeUnreadable(t + unreadableFileName(k), k.name, 0));

    // A map whose lines exceed any fixed line buffer: a long comment line, a
    // row whose values are spread over 3000 characters, and rows after them.
    QByteArray longLines = "TLONG\n! " + QByteArray(4000, 'c') + "\n6000 9000 0.86\n6000 7500 9000\n"
                           "20 1.5 32 2.0 45 2.5\n"
                           "0.80" + QByteArray(3000, ' ') + "22 2 34 2.6 48 3.1\n"
                           "0.82 20 2.5 31 3.1 44 3.7 ! " + QByteArray(2000, 'x') + "\n"
                           "0.84 18 3 29 3.6 42 4.3\n/\n";
    // The first row has 3000 blanks between its efficiency 0.80 and its first head 22. A reader
    // that cut lines into pieces would take the rest as a row of its own, with 22 as the
    // efficiency. The table row "over-long lines" therefore expects exactly three rows, beginning
    // with 0.8 and heads 22 34 48.
    QVERIFY(writeFile(t + QStringLiteral("long.txt"), longLines));

    // A line of 600 MiB (sparse) before the section: passed over, never
    // held, and named in the log.
    {
        QFile f(t + QStringLiteral("toolong.txt"));
        const qint64 length = qint64(600) << 20;
        // The leading line end closes the huge line. Without it THUGE would be the tail of that
        // line and not a header.
        const QByteArray section = "\nTHUGE\n6000 9000 0.86\n6000 7500 9000\n";
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Growing the file by resize() leaves a gap that reads as zero bytes and, where the file
        // system supports it, takes no disk space. resize() does not move the write position,
        // which is still 4, so the seek is needed to put the section after the gap.
        QVERIFY(f.write("! x\n") == 4 && f.resize(4 + length) && f.seek(4 + length));
        QVERIFY(f.write(section) == section.size());
    }

    // 105 efficiency rows: the first 100 are kept.
    QByteArray many = "TMANY\n6000 9000 0.86\n6000 7500 9000\n20 1.5 32 2.0 45 2.5\n";
    // Row i has efficiency i, heads 1 3 5 and flows 2 4 6. The efficiency thus tells which rows
    // were kept: turbo() expects the first to be 1 and the last to be 100.
    for (int i = 1; i <= 105; ++i)
        many += QByteArray::number(i) + " 1 2 3 4 5 6\n";
    many += "/\n";
    QVERIFY(writeFile(t + QStringLiteral("many.txt"), many));

    // The header search examines at most 1,000,000 lines.
    const QByteArray section = "TLIM\n6000 9000 0.86\n6000 7500 9000\n";
    QVERIFY(writeFile(t + QStringLiteral("limit_in.txt"), QByteArray(999999, '\n') + section));
    QVERIFY(writeFile(t + QStringLiteral("limit_out.txt"), QByteArray(1000000, '\n') + section));
}

// The turbo and piston readers take the section name from cchar, the drive reader takes it from
// echar. The caller leaves the other one empty.
std::unique_ptr<TarvoCharactData> TestCharactReaders::blankRecord(const QString &cchar, const QString &echar)
{
    auto d = std::make_unique<TarvoCharactData>(QString(), QString(), element(), m_net);
    d->cchar = cchar;
    d->echar = echar;
    return d;
}

QString TestCharactReaders::pathOf(const QString &file) const
{
    // The mark is four characters long, so "gen:long.txt" gives "long.txt" in the temporary
    // folder. Other names, also the absent "none.txt", are looked up among the fixtures.
    if (file.startsWith(QLatin1String("gen:")))
        return m_tmp.path() + QLatin1Char('/') + file.mid(4);
    return dataDir + file;
}

// ---------------------------------------------------------------------------

void TestCharactReaders::stripComment_data()
{
    // The values of each row below must follow the order and types of these columns.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("comment at the end") << "P1 s 0.3 0.9 ! gas turbine" << "P1 s 0.3 0.9";
    QTest::newRow("only a comment") << "! 1 2 3" << "";
    // Inner runs of blanks and tabs shrink to one blank and both ends are trimmed. The trailing
    // "\r" goes as well, as it would be left over from a CR LF line end.
    QTest::newRow("white space runs") << " \t 1  2\t\t3 \r" << "1 2 3";
    QTest::newRow("second mark inside the comment") << "1 ! a ! b" << "1";
    QTest::newRow("empty") << "" << "";
    // What remains is a bare "/", so a section's closing line is still recognised when it carries
    // a comment.
    QTest::newRow("terminator with comment") << "/ ! end" << "/";
}

void TestCharactReaders::stripComment()
{
    QFETCH(QString, line);
    QFETCH(QString, stripped);
    QCOMPARE(TarvoCharactData::stripComment(line), stripped);
}

// ---------------------------------------------------------------------------

void TestCharactReaders::addColumns()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    // For the turbo and piston readers 0 means read, 1 a missing file and 99 a section not found,
    // which includes a database that is there but unreadable. The drive reader gives 1 for every
    // failure in its table.
    QTest::addColumn<int>("code");
    // Entries are written "field=values", with blanks between values and " | " between rows, as in
    // "heads=22 34 48 | 20 31 44".
    QTest::addColumn<QStringList>("fields");
    // Counts warnings only. Information messages are listed in full in the next column, in the
    // order they are expected.
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QStringList>("messages");
}

// Reads the row's section with one reader and checks its result, fields,
// log warnings and information messages (`{file}` stands for the path).
void TestCharactReaders::runReader(Reader reader)
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QStringList, fields);
    QFETCH(int, warnings);
    QFETCH(QStringList, messages);

    const QString path = pathOf(file);
    auto d = reader == Reader::Drive ? blankRecord(QString(), name) : blankRecord(name, QString());
    // Has to exist before the read, or the reader's messages would be missed.
    LogCapture log;
    // No table row expects -1, so a reader kind that the switch does not handle fails the
    // comparison below.
    int result = -1;
    switch (reader) {
    case Reader::Turbo: result = d->readTurboCompressor(path); break;
    case Reader::Piston: result = d->readPistonCompressor(path); break;
    case Reader::Drive: result = d->readDrive(path); break;
    }
    QCOMPARE(result, code);
    checkFields(*d, fields, path);
    // A failed check inside a called function returns from that function only. Without this test
    // the log checks would go on and add failures that follow from the first.
    if (QTest::currentTestFailed())
        return;

    const QStringList warningLines = log.texts(QtWarningMsg);
    QCOMPARE(warningLines.size(), warnings);
    // Warnings are checked by number and by the path they name, not by their wording, whereas
    // information messages must match word for word.
    for (const QString &w : warningLines)
        QVERIFY2(w.contains(path), qPrintable(w));
    QStringList expected;
    // The loop variable is a copy, so replace() changes neither the table nor the fetched list.
    // The path is filled in here because the temporary folder's name is known only at run time.
    for (QString m : messages)
        expected << m.replace(QStringLiteral("{file}"), path);
    QCOMPARE(infoMessages(log), expected);
}

void TestCharactReaders::turbo_data()
{
    addColumns();
    const QStringList none;
    const QString t = QStringLiteral("turbo.txt");

    // After the efficiency a row holds pairs of head and flow, one pair per speed: "0.84 18 3 29
    // 3.6 42 4.3" gives heads 18 29 42 and flows 3 3.6 4.3. The dummy pair stays as 0 and 0, and
    // the two rows of efficiency 0.8 both stay. infoText gathers the section's lines that carry a
    // comment, whole, but not the header line.
    const QStringList c1{"revmin=6000", "revmax=9000", "eff=0.86", "numOfRev=3", "numOfEff=3",
                         "revs=6000 7500 9000", "surgeHeads=20 32 45", "surgeFlows=1.5 2 2.5",
                         "effs=0.8 0.8 0.84", "heads=22 34 48 | 12.5 0 10.2 | 18 29 42",
                         "flows=2 2.6 3.1 | 1.1 0 1.3 | 3 3.6 4.3",
                         "infoText=! revmin revmax eff\n6000 7500 9000   ! speeds\n/ ! end of map\n"};
    // The line "C1 ! station A" heads the section; the comment-led decoy
    // before it, the row after "/" and the later section C1 are not read:
    // the row after the "/" is told.
    auto rowAfter = [](const char *section) {
        // The message starts with the name as it was asked for, not as the file spells it, so the
        // caller passes "C1" or "c1".
        return QStringList{QLatin1String(section)
                           + QStringLiteral(", file {file}, line 14: the \"/\" there closes the section; the row "
                                            "after it on line 15 is not read")};
    };
    QTest::newRow("header with comment, dummy entry, terminator with comment")
        << t << "C1" << 0 << c1 << 0 << rowAfter("C1");
    QTest::newRow("name in other letter case") << t << "c1" << 0 << c1 << 0 << rowAfter("c1");
    QTest::newRow("blank lines between the lines")
        << t << "T2" << 0
        << QStringList{"numOfRev=3", "numOfEff=1", "surgeHeads=10 17 26", "effs=0.82", "infoText="} << 0
        << none;
    QTest::newRow("rows up to the end of the file")
        << t << "END" << 0 << QStringList{"numOfEff=2", "effs=0.78 0.8", "flows=1.4 1.7 2 | 1.8 2.1 2.5"}
        << 0 << none;
    // Three lines are short: one lacks eff, the surge line has two of its three pairs, and a row
    // stops after its second head. That makes three warnings, yet the read still counts as
    // successful.
    QTest::newRow("short lines: missing values read as 0")
        << t << "SHORT" << 0
        << QStringList{"revmin=6000", "revmax=9000", "eff=0", "surgeHeads=20 32 0", "surgeFlows=1.5 2 0",
                       "effs=0.8", "heads=22 34 0", "flows=2 0 0"}
        << 3 << none;
    // This reader takes the number a token starts with and turns non-finite tokens into 0, without
    // a warning. The drive reader refuses such tokens, see "12x", "nan" and "inf" in its table.
    QTest::newRow("leading numbers, non-finite tokens")
        << t << "ODD" << 0
        << QStringList{"revmin=0", "revmax=0", "eff=0.85", "revs=12 0 9000", "surgeHeads=0 2 4",
                       "surgeFlows=1 3 5", "heads=0 3 5", "flows=2 4 6"}
        << 0 << none;
    // The arrays of the surge line are still sized by the number of speeds, so four speeds give
    // four zeros even though no such line was read.
    QTest::newRow("speeds but no rows: the section ends at its own /")
        << "axes.txt" << "TCUT" << 0
        << QStringList{"numOfRev=4", "revs=4500 5500 6500 7200", "surgeHeads=0 0 0 0", "numOfEff=0", "effs=",
                       "infoText=/ ! end of TCUT\n"}
        << 0 << none;
    QTest::newRow("section missing") << t << "T9" << 99 << QStringList{"numOfRev=0", "infoText="} << 0 << none;
    // A missing file gives 1. The unreadable databases below give 99 although their message starts
    // the same way, so the two cases differ in the result and not just in the text.
    QTest::newRow("file missing") << "none.txt" << "C1" << 1 << QStringList{"numOfRev=0"} << 0
                                  << QStringList{"Could not open file: {file}"};
    // There but not readable: like a file without the section, with why.
    for (const UnreadableKind &k : unreadableKinds(false).mid(0, 2))
        QTest::addRow("database a %s", qPrintable(k.name))
            << "gen:" + unreadableFileName(k) << "C1" << 99 << QStringList{"numOfRev=0"} << 0
            << QStringList{"Could not open file: {file} (" + k.words + " (a device, pipe or socket))"};
    // The expected infoText ends in "\n" alone: the "\r" must not be kept with the line.
    QTest::newRow("CR LF line ends")
        << "turbo_crlf.txt" << "T3" << 0
        << QStringList{"revs=4000 5500 7000", "numOfEff=1", "flows=1.4 1.7 2",
                       "infoText=0.78 9 1.4 15 1.7 23 2.0 ! row\n"}
        << 0 << none;
    QTest::newRow("header on the last line")
        << "turbo_crlf.txt" << "EMPTY" << 0 << QStringList{"numOfRev=0", "numOfEff=0", "revmax=0"} << 0 << none;
    QTest::newRow("over-long lines")
        << "gen:long.txt" << "TLONG" << 0
        << QStringList{"numOfRev=3", "numOfEff=3", "effs=0.8 0.82 0.84", "heads=22 34 48 | 20 31 44 | 18 29 42"}
        << 0 << none;
    // The single warning is for the huge line. The section behind it is still found, so the result
    // is 0.
    QTest::newRow("a line too long to hold before the section")
        << "gen:toolong.txt" << "THUGE" << 0 << QStringList{"revs=6000 7500 9000", "revmax=9000"} << 1 << none;
    // All kept rows have the same heads, so this list shows how many rows there are but not which
    // ones. turbo() checks that separately.
    QTest::newRow("more than 100 rows")
        << "gen:many.txt" << "TMANY" << 0 << QStringList{"numOfEff=100", "heads=" + QVector<QString>(100, "1 3 5").toList().join(" | ")}
        << 1 << none;
    QTest::newRow("header on line 1,000,000") << "gen:limit_in.txt" << "TLIM" << 0
                                              << QStringList{"revs=6000 7500 9000"} << 0 << none;
    QTest::newRow("header after line 1,000,000") << "gen:limit_out.txt" << "TLIM" << 99
                                                 << QStringList{"numOfRev=0"} << 0 << none;
}

void TestCharactReaders::turbo()
{
    runReader(Reader::Turbo);
    QFETCH(QString, name);
    // Reads the generated file again to see that the rows kept are the first 100 and not the last,
    // and that the warning names the section, since runReader() looks only for the path in it.
    if (name == QLatin1String("TMANY")) {
        auto d = blankRecord(name, QString());
        LogCapture log;
        QCOMPARE(d->readTurboCompressor(pathOf(QStringLiteral("gen:many.txt"))), 0);
        QCOMPARE(d->effs.front(), 1.0);
        QCOMPARE(d->effs.back(), 100.0);
        QCOMPARE(d->heads.size(), size_t(100));
        QVERIFY(log.texts(QtWarningMsg).value(0).contains(QLatin1String("TMANY")));
    }
}

// ---------------------------------------------------------------------------

void TestCharactReaders::piston_data()
{
    addColumns();
    const QStringList none;
    const QString p = QStringLiteral("piston.txt");
    const QStringList k1{"revmin=300", "revmax=1000", "vol=0.12", "rr=0.05", "torque=40", "ratmax=1.8", "eff=0.9",
                         "infoText=! booster of the storage\n! revmin revmax vol rr torque ratmax eff\n"
                         "300 1000 0.12 0.05 40 1.8 0.9   ! as delivered\n"};
    QTest::newRow("comments before and on the value line") << p << "K1" << 0 << k1 << 0 << none;
    QTest::newRow("name in other letter case") << p << "k1" << 0 << k1 << 0 << none;
    // The turbo reader accepts a header followed by a comment, the piston reader does not. That is
    // why the same kind of header line is found there and gives 99 here.
    QTest::newRow("a comment on the header line prevents the match")
        << p << "C1" << 99 << QStringList{"revmin=0"} << 0 << QStringList{"Could not find section: C1"};
    QTest::newRow("header with blanks around, leading numbers")
        << p << "K2" << 0
        << QStringList{"revmin=12", "revmax=0", "vol=0.2", "rr=0.1", "torque=0", "ratmax=-5", "eff=0.88", "infoText="}
        << 0 << none;
    // The seven values stand on one line, so a short line gives one warning however many of them
    // are missing. The result stays 0.
    QTest::newRow("short line: missing values read as 0")
        << p << "KSHORT" << 0 << QStringList{"revmin=300", "revmax=1000", "vol=0.12", "rr=0", "eff=0"} << 1 << none;
    QTest::newRow("header on the last line") << p << "KEND" << 0 << QStringList{"revmax=0", "eff=0"} << 0 << none;
    QTest::newRow("section missing")
        << p << "K9" << 99 << QStringList{} << 0 << QStringList{"Could not find section: K9"};
    QTest::newRow("file missing") << "none.txt" << "K1" << 1 << QStringList{} << 0
                                  << QStringList{"Could not open file: {file}"};
    // Two messages are expected in this order, since the piston reader reports the failed opening
    // and then the section it could not find. The turbo reader writes only the first.
    for (const UnreadableKind &k : unreadableKinds(false).mid(0, 2))
        QTest::addRow("database a %s", qPrintable(k.name))
            << "gen:" + unreadableFileName(k) << "K1" << 99 << QStringList{} << 0
            << QStringList{"Could not open file: {file} (" + k.words + " (a device, pipe or socket))",
                           "Could not find section: K1"};
}

void TestCharactReaders::piston()
{
    runReader(Reader::Piston);
}

// ---------------------------------------------------------------------------

void TestCharactReaders::drive_data()
{
    addColumns();
    const QStringList none;
    const QString d1 = QStringLiteral("drives.txt");
    const QString d2 = QStringLiteral("drives2.txt");
    const QString d3 = QStringLiteral("drives3.txt");
    // Six rows make a P drive: rows 1 and 2 have equal length, and rows 4 to 6 each have one value
    // more than row 3, here four against three.
    const QString p6rows = QStringLiteral("1000 2000 3000 | 300 500 700 | 5000 6500 8000 | 0 100 200 300 | "
                                          "10 100 200 300 | 20 100 200 300");
    // Four rows make an M drive: rows 1 and 2 are of equal length, and so are rows 3 and 4.
    const QString m4rows = QStringLiteral("100 200 300 | 50 90 140 | 1000 2000 3000 | 110 220 310");
    auto structure = [](const char *s) {
        return QStringList{QStringLiteral("warning: wrong data structure in section ") + QLatin1String(s)};
    };
    auto dimensions = [](const char *s) {
        return QStringList{QStringLiteral("warning: too small data dimensions in section ") + QLatin1String(s)};
    };
    auto wrongData = [](const char *line) {
        return QStringList{QStringLiteral("warning: wrong data in line ") + QLatin1String(line)
                           + QStringLiteral("\nin File {file}")};
    };

    // The row after the "/" of P1 is told.
    auto rowAfterP1 = [](const char *section) {
        return QStringList{QLatin1String(section)
                           + QStringLiteral(", file {file}, line 10: the \"/\" there closes the section; the row "
                                            "after it on line 11 is not read")};
    };
    QTest::newRow("P1 s 0.3 0.9")
        << d1 << "P1" << 0
        << QStringList{"driveFlag=s", "Fcmin=0.3", "Fcstart=0.9", "driveType=P", "driveTypeOrig=P",
                       "driveRows=1000 2000 3000 4000 | 320 560 800 1050 | 5000 6500 8000 | "
                       "-10 4200 5200 6000 | 15 3900 4850 5600 | 30 3600 4500 5200"}
        << 0 << rowAfterP1("P1");
    QTest::newRow("name in other letter case: type as written")
        << d1 << "p1" << 0 << QStringList{"driveType=p", "driveTypeOrig=p", "driveFlag=s"} << 0 << rowAfterP1("p1");
    // Parameters that are not understood do not fail the read. They are reported, the flag stays
    // empty, both start values stay 0 and the rows are read as usual.
    QTest::newRow("P1 x 1 2: read without flag")
        << d2 << "P1" << 0 << QStringList{"driveFlag=", "Fcmin=0", "Fcstart=0", "driveType=P", "driveRows=" + p6rows}
        << 0 << QStringList{"unsupported parameters: P1 x 1 2"};
    QTest::newRow("P7 s low high: start values must be numbers")
        << d3 << "P7" << 0 << QStringList{"driveFlag=", "Fcmin=0"} << 0
        << QStringList{"unsupported parameters: P7 s low high"};
    QTest::newRow("P of five rows: too short before a wrong row")
        << d1 << "P5" << 1 << QStringList{"driveRows="} << 0 << QStringList{"warning: too short section P5"};
    // The section breaks both rules, but the list holds one message, so the structure check has to
    // come first and end the read.
    QTest::newRow("P row 4 too short: structure before dimensions")
        << d1 << "PLEN" << 1 << QStringList{"driveRows="} << 0 << structure("PLEN");
    QTest::newRow("P rows 1 and 2 unequal: structure before dimensions")
        << d1 << "PEQ" << 1 << QStringList{"driveRows="} << 0 << structure("PEQ");
    QTest::newRow("P rows 1 and 2 of two values") << d1 << "PDIM" << 1 << QStringList{} << 0 << dimensions("PDIM");
    QTest::newRow("M of four rows")
        << d1 << "M1" << 0 << QStringList{"driveType=M", "driveFlag=", "driveRows=" + m4rows} << 0 << none;
    QTest::newRow("M of five rows") << d1 << "M5" << 1 << QStringList{} << 0 << structure("M5");
    QTest::newRow("M rows 3 and 4 unequal") << d1 << "MLEN" << 1 << QStringList{} << 0 << structure("MLEN");
    QTest::newRow("M rows of two values") << d1 << "MDIM" << 1 << QStringList{} << 0 << dimensions("MDIM");
    QTest::newRow("M rows up to the end of the file")
        << d3 << "M9" << 0 << QStringList{"driveRows=" + m4rows} << 0 << none;
    // driveTypeOrig keeps the letter of the name, while driveType tells how the rows were read.
    // For E the flag A selects the six rows of P; without it, or with an unknown parameter as in
    // "E2 x", the four rows of M are read.
    QTest::newRow("E2 A: read as P")
        << d1 << "E2" << 0
        << QStringList{"driveTypeOrig=E", "driveType=P", "driveFlag=A", "driveRows=" + p6rows} << 0 << none;
    QTest::newRow("E2: read as M")
        << d2 << "E2" << 0 << QStringList{"driveTypeOrig=E", "driveType=M", "driveFlag="} << 0 << none;
    QTest::newRow("E2 x: read as M")
        << d3 << "E2" << 0 << QStringList{"driveTypeOrig=E", "driveType=M", "driveFlag=", "driveRows=" + m4rows}
        << 0 << QStringList{"unsupported parameters: E2 x"};
    // With a flag an S section is a single row of five values. Without one it is two rows of equal
    // length with more than two values each, as the rows below show.
    QTest::newRow("S3 b: five values")
        << d1 << "S3" << 0 << QStringList{"driveType=S", "driveFlag=b", "driveRows=1000 20000 50 0.8 0"} << 0
        << none;
    QTest::newRow("S3 without flag, rows of 2 and 3 values")
        << d2 << "S3" << 1 << QStringList{"driveRows="} << 0 << structure("S3");
    // The flag is set from the header before the rows are checked, so it remains after the
    // failure. driveFlagsOfAnEarlierRead() starts from this state.
    QTest::newRow("S with flag, two rows") << d1 << "S4" << 1 << QStringList{"driveFlag=a"} << 0 << structure("S4");
    QTest::newRow("S with flag, four values") << d1 << "S5" << 1 << QStringList{} << 0 << structure("S5");
    QTest::newRow("S without flag, rows of two values") << d1 << "S6" << 1 << QStringList{} << 0 << dimensions("S6");
    QTest::newRow("S without flag, two rows")
        << d2 << "S4" << 0 << QStringList{"driveFlag=", "driveRows=1000 2000 3000 | 4000 7000 9500"} << 0 << none;
    QTest::newRow("word in a row") << d1 << "PBAD" << 1 << QStringList{"driveRows="} << 0
                                   << wrongData("1200 1400 abc");
    QTest::newRow("number followed by letters") << d1 << "PPART" << 1 << QStringList{} << 0
                                                << wrongData("1200 1400 12x");
    // 1e999 is beyond the range of a double and would become infinite, so it is refused like a
    // word.
    QTest::newRow("overflowing number") << d1 << "PINF" << 1 << QStringList{} << 0 << wrongData("1200 1e999 1400");
    QTest::newRow("nan") << d1 << "PNAN" << 1 << QStringList{} << 0 << wrongData("nan 1200 1400");
    QTest::newRow("inf") << d1 << "PINFTOKEN" << 1 << QStringList{} << 0 << wrongData("1200 inf 1400");
    // Unlike the piston reader, this one says nothing about a missing section. Only the result
    // tells.
    QTest::newRow("section missing") << d1 << "P99" << 1 << QStringList{"driveRows="} << 0 << none;
    QTest::newRow("file missing") << "none.txt" << "P1" << 1 << QStringList{} << 0 << QStringList{"cannot open {file}"};
    for (const UnreadableKind &k : unreadableKinds(false).mid(0, 2))
        QTest::addRow("database a %s", qPrintable(k.name))
            << "gen:" + unreadableFileName(k) << "P1" << 1 << QStringList{} << 0
            << QStringList{"cannot open {file} (" + k.words + " (a device, pipe or socket))"};
    QTest::newRow("unknown letter") << d1 << "X1" << 1 << QStringList{} << 0
                                    << QStringList{"warning: drive X1 has unknown type"};
    QTest::newRow("no name") << d1 << "" << 1 << QStringList{"driveType="} << 0 << none;
}

void TestCharactReaders::drive()
{
    runReader(Reader::Drive);
}

// A failed read of the data file leaves no flag or start value for the read
// of the generic file.
void TestCharactReaders::driveFlagsOfAnEarlierRead()
{
    LogCapture log;
    // The same record is read twice on purpose. In drives.txt S4 has the flag a and fails, in
    // drives2.txt it has no flag and two valid rows, so an "a" left over would have them judged by
    // the one-row rule.
    auto s = blankRecord(QString(), QStringLiteral("S4"));
    QCOMPARE(s->readDrive(dataDir + QStringLiteral("drives.txt")), 1);
    QCOMPARE(s->driveFlag, QStringLiteral("a"));
    QCOMPARE(s->readDrive(dataDir + QStringLiteral("drives2.txt")), 0);
    QCOMPARE(s->driveFlag, QString());
    QCOMPARE(s->driveRows.size(), size_t(2));

    // Here the first read succeeds with 0.3 and 0.9, and the second meets "P1 x 1 2", which sets
    // no values. Zeros afterwards show that the reader clears the old ones itself.
    auto p = blankRecord(QString(), QStringLiteral("P1"));
    QCOMPARE(p->readDrive(dataDir + QStringLiteral("drives.txt")), 0);
    QCOMPARE(p->Fcmin, 0.3);
    QCOMPARE(p->readDrive(dataDir + QStringLiteral("drives2.txt")), 0);
    QCOMPARE(p->driveFlag, QString());
    QCOMPARE(p->Fcmin, 0.0);
    QCOMPARE(p->Fcstart, 0.0);
}

// Numbers use "." whatever the process's numeric locale says.
void TestCharactReaders::commaDecimalLocale()
{
    // The byte array copies the name. The pointer returned by setlocale() may no longer be valid
    // after the next call, and the name is needed to restore the locale.
    const QByteArray before = setlocale(LC_NUMERIC, nullptr);
    const char *const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                                      "nl_NL.UTF-8", "ru_RU.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8"};
    bool comma = false;
    for (const char *name : candidates) {
        // setlocale() returns null for a locale that is not installed and then changes nothing.
        // The decimal point is checked too, as the name alone does not prove a comma. The first
        // match stays active for the reads below.
        if (setlocale(LC_NUMERIC, name) && localeconv()->decimal_point[0] == ',') {
            comma = true;
            break;
        }
    }
    if (!comma) {
        // QSKIP leaves the function at once, so the locale is restored first. A candidate without
        // a comma may have been set by the loop.
        setlocale(LC_NUMERIC, before.constData());
        QSKIP("no locale with a decimal comma is installed");
    }

    auto t = blankRecord(QStringLiteral("C1"), QString());
    // Results are stored and compared only after the locale is restored. A failing QCOMPARE
    // returns at once and would leave the comma locale to whatever runs next.
    const int turbo = t->readTurboCompressor(dataDir + QStringLiteral("turbo.txt"));
    auto d = blankRecord(QString(), QStringLiteral("P1"));
    const int drive = d->readDrive(dataDir + QStringLiteral("drives.txt"));
    setlocale(LC_NUMERIC, before.constData());

    QCOMPARE(turbo, 0);
    // A conversion that followed the locale would stop at the "." and read 0.86 as 0, so
    // fractional values are the ones that show the difference.
    QCOMPARE(t->eff, 0.86);
    QCOMPARE(t->effs.back(), 0.84);
    QCOMPARE(drive, 0);
    QCOMPARE(d->Fcmin, 0.3);
}

// Supplies main(), which runs the private slots as tests. The moc file has to be included after
// the class because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCharactReaders)
#include "tst_charactreaders.moc"
