// Every broken input of tests/data/bad/ goes through its reader, which must
// report the fault and go on without crashing.  What a report is, is stated
// per folder (and per fixture file) below: a fragment of the finding that the
// reader writes for such an input, found in a log line (a message box leaves
// one in batch mode), a console line or a text written straight to standard
// error (the log in the viewer).  The reader's routine lines (timings,
// companion files that are not there) never hold it, so a valid file put
// among the bad ones fails.
//
// The reader of a file is the name of its folder, tests/data/bad/<reader>/,
// one of the readers of fuzz/fuzztargets.h (the libFuzzer harnesses run the
// same code, so a crashing input found by fuzzing is saved there as it was
// found).  Files directly in tests/data/bad/ are the fixtures of the readers'
// own tests; their reader follows from the file name (table below).

#include "../../fuzz/fuzzcommon.h"
#include "../../fuzz/fuzztargets.h"

#include "logcapture.h"
#include "model/netdata.h"
#include "stderrcapture.h"
#include "services/tarvogeneralprops.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest>

namespace {

const QString badDir = QStringLiteral(TARVO_TEST_DATA "/bad");

// The finding that every file of a folder tests/data/bad/<reader>/ must
// produce.  A new folder needs its row.
struct FolderFinding
{
    const char *folder;
    const char *finding;
};

const FolderFinding folderFindings[] = {
    {"expression", "(Errc: "},                     // the parser's error, on standard error
    {"geomjsn", "!!!!!!!!!!!!! Problem with JSON at "},
    {"scenconfig", "TarvoScenario::fromJson: key"}, // a member that is not a string is missing
    {"scenjsn", "!!!!!!!!!!!!! Problem with JSON at "},
};

// Readers of the files directly in tests/data/bad/, by name (the first row
// that matches), with their finding.  `before` names a fixture (below
// tests/data/) that forms the parts of a several-file input ahead of the
// broken file, or is null.  A null finding: the reader reports nothing for
// this file by design, and only its surviving is tested.
struct NamedFile
{
    const char *prefix;
    const char *suffix;
    const char *target;
    const char *before;
    const char *finding;
};

const NamedFile namedFiles[] = {
    // The attribute catalogue does not count a row's fields (nothing to report).
    {"attribute_short_rows", ".csv", "attributes", nullptr, nullptr},
    // A file without the marker line has no rows; its closing line says so.
    {"attribute_", ".csv", "attributes", nullptr, "CSVProperties: reading 0 lines"},
    {"custom_types", ".json", "customtypes", nullptr, "cannot be parsed"},
    {"netlist_templates", ".csv", "templates", nullptr, "contains at least one invalid line! Stopped!"},
    {"netlist_", ".geom", "netlist", nullptr, "not known! Element will be erased!"},
    {"reader_", ".geom", "geom", nullptr, "not known! Element will be ignored!"},
    // Names in Latin-1: read as Latin-1, so that they stay apart.
    {"latin1_names", ".geom", "geom", nullptr, "Text is not valid UTF-8; the file is read as Latin-1"},
    {"latin1_names", ".geom.jsn", "geomjsn", nullptr, "Text is not valid UTF-8; the file is read as Latin-1"},
    // UTF-8 first, Latin-1 later: the lines that do not decode are refused.
    {"mixed_encodings", ".geom", "geom", nullptr, "ERROR: Line is not valid UTF-8! Line will be ignored"},
    {"duplicate_names", ".geom", "geom", nullptr, "Overwriting existing element \"n1\""},
    {"duplicate_names", ".geom.jsn", "geomjsn", nullptr, "Overwriting existing element \"n1\""},
    // Control bytes are shown, not written raw.
    {"control_bytes", ".geom", "geom", nullptr, "Line will be ignored: bin\\0ary\\x1b[0m"},
    {"control_bytes", ".scen", "scen", "reader/net.geom", "name not found, is no valid node or element: N\\0X"},
    {"reader_", ".scen", "scen", "reader/net.geom", "name not found, is no valid node or element: "},
    {"gas_", ".txt", "gas", nullptr, "TarvoReader::readGas(): wrong line: "},
};

// A null finding stands for "none by design"; a missing row for a folder is
// told by this text.
const QString noRow = QStringLiteral("<no row>");

} // namespace

class TestBadFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reportsAndGoesOn_data();
    void reportsAndGoesOn();
};

void TestBadFiles::initTestCase()
{
    Fuzz::init();
    tarvoGeneralProps::load(QString(), QString());
    for (const Fuzz::Target &t : Fuzz::targets())
        if (t.setUp)
            t.setUp();
    // The catalogue reports about its user files once, when first built.
    NetData warmUp;
    Q_UNUSED(warmUp);
}

void TestBadFiles::reportsAndGoesOn_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("finding"); // null: none by design

    int rows = 0;
    QDirIterator it(badDir, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &path : files) {
        const QString relative = QDir(badDir).relativeFilePath(path);
        const QString name = QFileInfo(path).fileName();
        QString target;
        QString finding = noRow;
        QByteArray input = readFile(path);
        if (relative.contains(QLatin1Char('/'))) {
            target = relative.section(QLatin1Char('/'), 0, 0);
            for (const FolderFinding &f : folderFindings)
                if (target == QLatin1String(f.folder))
                    finding = QString::fromUtf8(f.finding);
        } else {
            for (const NamedFile &f : namedFiles) {
                if (name.startsWith(QLatin1String(f.prefix)) && name.endsWith(QLatin1String(f.suffix))) {
                    target = QLatin1String(f.target);
                    finding = f.finding ? QString::fromUtf8(f.finding) : QString();
                    if (f.before)
                        input = readFile(QStringLiteral(TARVO_TEST_DATA "/") + QLatin1String(f.before))
                                + Fuzz::separator + input;
                    break;
                }
            }
        }
        QTest::newRow(qPrintable(relative)) << target << input << finding;
        ++rows;
    }
    QVERIFY2(rows > 0, "no broken fixtures found");
}

void TestBadFiles::reportsAndGoesOn()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, input);
    QFETCH(QString, finding);
    const Fuzz::Target *reader = Fuzz::findTarget(target);
    QVERIFY2(reader, qPrintable(QStringLiteral("no reader for this file (\"%1\")").arg(target)));
    QVERIFY2(finding != noRow,
             qPrintable(QStringLiteral("state the finding of tests/data/bad/%1/ in folderFindings").arg(target)));

    LogCapture log;
    StderrCapture direct;
    reader->run(input);
    const QString written = QString::fromUtf8(direct.take());
    if (finding.isNull())
        return; // no report by design: surviving is the test

    bool found = written.contains(finding);
    for (const LogCapture::Line &line : log.lines)
        found = found || line.text.contains(finding);
    for (const QString &line : log.console)
        found = found || line.contains(finding);
    QVERIFY2(found, qPrintable(QStringLiteral("the broken input was read without its finding \"%1\"").arg(finding)));
}

QTEST_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
