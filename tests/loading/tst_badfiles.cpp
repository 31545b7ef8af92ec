// Every broken input of tests/data/bad/ goes through its reader, which must
// report the fault (an information, warning or critical log line, which is
// also what a message box leaves in batch mode, or a text written straight to
// standard error, which is the log in the viewer) and go on without crashing.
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

// Readers of the files directly in tests/data/bad/, by name.  `before` names
// a fixture (below tests/data/) that forms the parts of a several-file input
// ahead of the broken file, or is null.
struct NamedFile
{
    const char *prefix;
    const char *suffix;
    const char *target;
    const char *before;
};

const NamedFile namedFiles[] = {
    {"attribute_", ".csv", "attributes", nullptr},
    {"custom_types", ".json", "customtypes", nullptr},
    {"netlist_templates", ".csv", "templates", nullptr},
    {"netlist_", ".geom", "netlist", nullptr},
    {"reader_", ".geom", "geom", nullptr},
    {"reader_", ".scen", "scen", "reader/net.geom"},
    {"gas_", ".txt", "gas", nullptr},
};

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
        QByteArray input = readFile(path);
        if (relative.contains(QLatin1Char('/'))) {
            target = relative.section(QLatin1Char('/'), 0, 0);
        } else {
            for (const NamedFile &f : namedFiles) {
                if (name.startsWith(QLatin1String(f.prefix)) && name.endsWith(QLatin1String(f.suffix))) {
                    target = QLatin1String(f.target);
                    if (f.before)
                        input = readFile(QStringLiteral(TARVO_TEST_DATA "/") + QLatin1String(f.before))
                                + Fuzz::separator + input;
                    break;
                }
            }
        }
        QTest::newRow(qPrintable(relative)) << target << input;
        ++rows;
    }
    QVERIFY2(rows > 0, "no broken fixtures found");
}

void TestBadFiles::reportsAndGoesOn()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, input);
    const Fuzz::Target *reader = Fuzz::findTarget(target);
    QVERIFY2(reader, qPrintable(QStringLiteral("no reader for this file (\"%1\")").arg(target)));

    LogCapture log;
    StderrCapture direct;
    reader->run(input);
    const QByteArray written = direct.take();
    int reports = 0;
    for (const LogCapture::Line &line : log.lines)
        if (line.type != QtDebugMsg)
            ++reports;
    if (!written.trimmed().isEmpty())
        ++reports;

    QVERIFY2(reports > 0, "the broken input was read without any report");
}

QTEST_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
