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

#include "netdata.h"
#include "stderrcapture.h"
#include "tarvogeneralprops.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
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

struct Report
{
    int count = 0;
    QStringList lines;
};
Report *currentReport = nullptr;

void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (!currentReport || type == QtDebugMsg)
        return;
    ++currentReport->count;
    if (currentReport->lines.size() < 5)
        currentReport->lines << text;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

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
        QByteArray input = readAll(path);
        if (relative.contains(QLatin1Char('/'))) {
            target = relative.section(QLatin1Char('/'), 0, 0);
        } else {
            for (const NamedFile &f : namedFiles) {
                if (name.startsWith(QLatin1String(f.prefix)) && name.endsWith(QLatin1String(f.suffix))) {
                    target = QLatin1String(f.target);
                    if (f.before)
                        input = readAll(QStringLiteral(TARVO_TEST_DATA "/") + QLatin1String(f.before))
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

    Report report;
    currentReport = &report;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    StderrCapture direct;
    reader->run(input);
    const QByteArray written = direct.take();
    qInstallMessageHandler(previous);
    currentReport = nullptr;
    if (!written.trimmed().isEmpty())
        ++report.count;

    QVERIFY2(report.count > 0, "the broken input was read without any report");
}

QTEST_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
