// Writing files through the safe-write helper: the helper itself, and every
// file the viewer writes on a full disk.
//
// The full disk is a file-size limit of 0 bytes (RLIMIT_FSIZE) in a child
// process that ignores SIGXFSZ, so that every write into a regular file
// fails with EFBIG, as on a full disk.  The child is this executable started
// with "--full-disk WRITER TARGET": it runs one writer on TARGET and prints
// "REPORTED" when the writer told of the failure (by its result or by a
// warning naming the file), "SILENT" otherwise.  The parent checks that the
// previous file is still there, byte for byte, and that no save file was
// left beside it.

#include "app/viewfuncdialog.h"
#include "charact/tarvocharact2d.h"
#include "docks/tarvonetobjectcats.h"
#include "docks/tarvosearch.h"
#include "docks/tarvovectable.h"
#include "logcapture.h"
#include "model/netdata.h"
#include "plot/plotexport.h"
#include "plot/plotsettings.h"
#include "plot/selection.h"
#include "services/safewrite.h"
#include "services/tarvodialogs.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"
#include "testfiles.h"

#include "../charact/charactrecords.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <qwt_plot.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace {

// A writer of the viewer run on `target`; true when it reported the
// failure.  The log lines written meanwhile are in `log`.
using Writer = std::function<bool(const QString &target, const LogCapture &log)>;

// A warning or critical line naming the file.
bool warned(const LogCapture &log, const QString &target)
{
    return log.count(QtWarningMsg, target) + log.count(QtCriticalMsg, target) > 0;
}

struct WriterRow
{
    const char *name;
    const char *fileName; // of the target in a fresh directory
    Writer write;
};

const std::vector<WriterRow> &writers()
{
    static const std::vector<WriterRow> rows = {
        {"helper, bytes", "plain.txt",
         [](const QString &target, const LogCapture &) {
             return !writeBytesSafely(target, QByteArray("new content\n"));
         }},
        {"helper, text", "plain.txt",
         [](const QString &target, const LogCapture &) {
             return !writeTextFileSafely(target, [](QTextStream &out) { out << "new content\n"; });
         }},
        {"categories save", "catdef.csv",
         [](const QString &target, const LogCapture &log) {
             TarvoNetObjectCats dock;
             dock.setCategoriesFile(target);
             dock.addCategory({"^K", "^c$", "", ""}, "comp");
             dock.on_pushButtonOK_clicked();
             return warned(log, target);
         }},
        {"search results", "searchresults.csv",
         [](const QString &target, const LogCapture &) {
             NetData net;
             TarvoSearch dock(&net);
             return !dock.writeResultsFile(target);
         }},
        {"value table CSV", "table.csv",
         [](const QString &target, const LogCapture &) {
             NetData net;
             Selection selection(&net);
             TarvoVecTable table(QFileInfo(target).path(), &net, 0, &selection);
             table.setAttribute(Qt::WA_DeleteOnClose, false);
             return !table.writeCsv(target);
         }},
        {"image (writeRaster)", "picture.png",
         [](const QString &target, const LogCapture &) {
             QPixmap pixmap(16, 16);
             pixmap.fill(Qt::red);
             return !writeRaster(pixmap, target);
         }},
        {"plot export, SVG", "plot.svg",
         [](const QString &target, const LogCapture &log) {
             QwtPlot plot;
             plot.resize(200, 150);
             exportPlot(&plot, target, QString(), false);
             return warned(log, target);
         }},
        {"plot export, PDF", "plot.pdf",
         [](const QString &target, const LogCapture &log) {
             QwtPlot plot;
             plot.resize(200, 150);
             exportPlot(&plot, target, QString(), false);
             return warned(log, target);
         }},
        {"characteristic info text", "C1.info.txt",
         [](const QString &target, const LogCapture &log) {
             const CharactRecords::RecordRecipe recipe = CharactRecords::recordRecipe("T1");
             const element ele = CharactRecords::elementOf(recipe.props);
             auto data = CharactRecords::recordOf(recipe.file, ele);
             const QString dataFile = data->dataFile;
             TarvoCharact2D window(ele, dataFile, QStringLiteral("txtTARVO"), std::move(data));
             TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &) {
                 TarvoDialogs::Answer a;
                 a.accepted = true;
                 a.fileName = target;
                 return a;
             });
             window.save_info_triggered();
             return warned(log, target);
         }},
        {"drive diagram export", "D1_lines.png",
         [](const QString &target, const LogCapture &log) {
             const CharactRecords::RecordRecipe recipe = CharactRecords::recordRecipe("P1");
             const element ele = CharactRecords::elementOf(recipe.props);
             auto data = CharactRecords::recordOf(recipe.file, ele);
             const QString dataFile = data->dataFile;
             TarvoCharact2D window(ele, dataFile, QStringLiteral("txtTARVO"), std::move(data));
             window.printPlot_driveChar_auto(64, 48, QFileInfo(target).path());
             return log.consoleCount(QStringLiteral("Could not write ") + target) > 0;
         }},
        {"view settings (vfd.csv)", "vfd.csv",
         [](const QString &target, const LogCapture &log) {
             NetData net;
             PlotSettings settings;
             viewFuncDialog dialog(&net, &settings, QFileInfo(target).path());
             dialog.writeVfdFile(target);
             return warned(log, target);
         }},
        {"plot settings (plotsettings.ini)", "plotsettings.ini",
         [](const QString &target, const LogCapture &log) {
             PlotSettings().writeIni(target);
             return warned(log, target);
         }},
    };
    return rows;
}

// The child's part: runs one writer under a file-size limit of 0 bytes.
int runUnderFullDisk(int argc, char **argv)
{
    const QString name = QString::fromUtf8(argv[2]);
    const QString target = QString::fromUtf8(argv[3]);
    QApplication app(argc, argv);
    tarvoGeneralProps::load(QString(), QString());
    initUnitTables();

    const WriterRow *row = nullptr;
    for (const WriterRow &r : writers())
        if (name == QLatin1String(r.name))
            row = &r;
    if (!row) {
        std::printf("UNKNOWN WRITER\n");
        return 2;
    }
    // From here on no regular file grows by a byte; the signal the kernel
    // sends for that is ignored, so the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {0, 0};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::printf("NO LIMIT\n");
        return 2;
    }
    bool reported = false;
    {
        LogCapture log;
        reported = row->write(target, log);
        for (const LogCapture::Line &l : log.take())
            std::printf("LOG %d: %s\n", int(l.type), l.text.toUtf8().constData());
    }
    std::printf(reported ? "REPORTED\n" : "SILENT\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

class tst_safewrite : public QObject
{
    Q_OBJECT

private slots:
    void helperWrites_data();
    void helperWrites();
    void helperFailures_data();
    void helperFailures();
    void fullDisk_data();
    void fullDisk();
};

void tst_safewrite::helperWrites_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("replaces a file") << true;
}

// The content is in place, whole; nothing else is left in the directory.
void tst_safewrite::helperWrites()
{
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("out.txt"));
    if (existing)
        QVERIFY(writeFile(target, "a much longer previous version of the file\n"));

    QString error = QStringLiteral("untouched");
    QVERIFY(writeBytesSafely(target, "bytes\n", &error));
    QCOMPARE(readFile(target), QByteArray("bytes\n"));
    QCOMPARE(error, QStringLiteral("untouched"));

    QVERIFY(writeTextFileSafely(target, [](QTextStream &out) { out << QString::fromUtf8("K\xc3\xa4se\n"); }));
    QCOMPARE(readFile(target), QByteArray("K\xc3\xa4se\n"));

    // Larger than any write buffer.
    const QByteArray big(3 << 20, 'x');
    QVERIFY(writeFileSafely(target, [&](QIODevice &d) { return d.write(big) == big.size(); }));
    QCOMPARE(readFile(target), big);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
}

void tst_safewrite::helperFailures_data()
{
    QTest::addColumn<QString>("where"); // "dir": the target is a directory
    QTest::addColumn<bool>("produced"); // what the content maker returns
    QTest::newRow("content not made") << "file" << false;
    QTest::newRow("target is a directory") << "dir" << true;
    QTest::newRow("folder missing") << "missing" << true;
    QTest::newRow("empty name") << "" << true;
}

// A failure gives false and a reason, and leaves the previous file as it was.
void tst_safewrite::helperFailures()
{
    QFETCH(QString, where);
    QFETCH(bool, produced);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray previous = "previous version\n";
    QString target = dir.filePath(QStringLiteral("out.txt"));
    QVERIFY(writeFile(target, previous));
    if (where == QLatin1String("dir"))
        target = dir.path();
    else if (where == QLatin1String("missing"))
        target = dir.filePath(QStringLiteral("no/such/folder/out.txt"));
    else if (where.isEmpty())
        target.clear();

    QString error;
    QVERIFY(!writeFileSafely(
        target, [&](QIODevice &d) { return d.write("new\n") == 4 && produced; }, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("out.txt"))), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
}

void tst_safewrite::fullDisk_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("fileName");
    for (const WriterRow &r : writers())
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.fileName);
}

// Each writer on a full disk: the failure is reported and the previous file
// is kept byte for byte.
void tst_safewrite::fullDisk()
{
    QFETCH(QString, writer);
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(fileName);
    QByteArray previous = "the previous version, which must survive\n";
    previous += QByteArray(1000, 'p') + '\n';
    QVERIFY(writeFile(target, previous));

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--full-disk"), writer, target});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(600000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(out + err));

    QVERIFY2(out.contains(QStringLiteral("\nREPORTED\n")) || out.startsWith(QStringLiteral("REPORTED\n")),
             qPrintable(out));
    QCOMPARE(readFile(target), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{fileName});
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--full-disk") == 0)
        return runUnderFullDisk(argc, argv);
    QApplication app(argc, argv);
    tst_safewrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safewrite.moc"
