// Writing files through the safe-write helper: the helper itself, and every
// file the viewer writes on a full disk.
//
// The full disk is a file-size limit (RLIMIT_FSIZE) in a child process that
// ignores SIGXFSZ, so that a write into a regular file beyond the limit
// fails with EFBIG, as on a full disk.  Every writer runs with a limit of 0
// bytes, where every write fails, and with a limit half-way through its
// content, where the file takes the first half and then refuses the rest
// (a write that crosses the limit comes back short with no error state,
// the case a file device, a text stream or a document writer does not
// tell).  The writers whose output passes 64 KB in one write also run with
// a limit of 64 KB less one byte.  The child is this executable started
// with "--full-disk WRITER TARGET LIMIT" (LIMIT -1 for half-way): for a
// limit above 0 it first runs the writer without a limit elsewhere and
// prints "PROBE <size>" and the limit it uses as "LIMIT <bytes>", then it
// runs the writer on TARGET and prints "REPORTED" when the writer told of
// the failure (by its result or by a warning naming the file), "SILENT"
// otherwise.  The parent checks that the previous file is still there, byte
// for byte, and that no save file was left beside it.

#include "app/viewfuncdialog.h"
#include "charact/tarvocharact2d.h"
#include "docks/tarvonetobjectcats.h"
#include "docks/tarvosearch.h"
#include "docks/tarvovectable.h"
#include "filesizelimit.h"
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

#include "loading/formulas.h"

#include "../charact/charactrecords.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// The categories dock tells a file it could not write from one it could
// not open.
bool writeFailureTold(const LogCapture &log, const QString &target)
{
    return log.count(QtCriticalMsg, QStringLiteral("Could not write categories file ") + target + '!') == 1;
}

struct WriterRow
{
    const char *name;
    const char *fileName; // of the target in a fresh directory
    Writer write;
    // A limit besides 0 and half-way: just below 64 KB for writers whose
    // output passes 64 KB in one write; 0 for none.
    qint64 extraLimit = 0;
};

const qint64 justBelow64K = 64 * 1024 - 1;
// The limit that stands for half the size of the writer's output.
const qint64 halfWay = -1;

// A plot whose document holds far more than 64 KB: a curve through 20000
// scattered points.
void fillBigPlot(QwtPlot &plot)
{
    plot.resize(400, 300);
    QVector<QPointF> points;
    quint32 x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        const double a = (x >> 8) % 100000 / 1000.0;
        x = x * 1103515245u + 12345u;
        points << QPointF(i, a + (x >> 8) % 1000 / 7.0);
    }
    auto *curve = new QwtPlotCurve;
    curve->setSamples(points);
    curve->attach(&plot);
    plot.replot();
}

bool exportReported(const QString &target, const LogCapture &log, bool big)
{
    QwtPlot plot;
    if (big)
        fillBigPlot(plot);
    else
        plot.resize(200, 150);
    exportPlot(&plot, target, QString(), false);
    return warned(log, target);
}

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
             return writeFailureTold(log, target);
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
         [](const QString &target, const LogCapture &log) { return exportReported(target, log, false); }},
        {"plot export, PDF", "plot.pdf",
         [](const QString &target, const LogCapture &log) { return exportReported(target, log, false); }},
        {"plot export, large SVG", "plot.svg",
         [](const QString &target, const LogCapture &log) { return exportReported(target, log, true); },
         justBelow64K},
        {"plot export, large PDF", "plot.pdf",
         [](const QString &target, const LogCapture &log) { return exportReported(target, log, true); },
         justBelow64K},
        {"categories save, large", "catdef.csv",
         [](const QString &target, const LogCapture &log) {
             TarvoNetObjectCats dock;
             dock.setCategoriesFile(target);
             // Long patterns, so that a few rows pass 64 KB.
             const QString pattern = QStringLiteral("^(") + QString(2000, QLatin1Char('K')) + QStringLiteral(")%1$");
             for (int i = 0; i < 40; ++i)
                 dock.addCategory({pattern.arg(i), "^c$", "", ""}, QStringLiteral("category %1").arg(i));
             dock.on_pushButtonOK_clicked();
             return writeFailureTold(log, target);
         },
         justBelow64K},
        {"formula cycle dump", "dump_formula_cycles.txt",
         [](const QString &target, const LogCapture &log) {
             NetData net;
             Formulas formulas(&net);
             formulas.topologyFormulaFile = QFileInfo(target).path() + QStringLiteral("/net.formulas");
             for (const char *key : {"p", "q"}) {
                 FormulaRecord record;
                 record.category = QStringLiteral("results");
                 record.elementName = QStringLiteral("A");
                 record.propertyName = QString::fromLatin1(key);
                 record.expression = QString::fromLatin1(key[0] == 'p' ? "q@A" : "p@A");
                 formulas.fileFormulas.insert({QString::fromLatin1(key) + QStringLiteral("@A"), record});
             }
             formulas.checkCycles();
             // A write failure, told apart from one to open the file.
             return log.count(QtCriticalMsg, QStringLiteral("Cannot write \"") + target + '"') == 1;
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
        {"Apply and Save (plotsettings.ini)", "plotsettings.ini",
         [](const QString &target, const LogCapture &log) {
             NetData net;
             PlotSettings settings;
             viewFuncDialog dialog(&net, &settings, QString());
             // vfd.csv in a folder of its own: only the settings file is
             // looked at here.
             const QString folder = QFileInfo(target).path() + QStringLiteral("/case");
             QDir().mkpath(folder);
             dialog.vfdFile = folder + QStringLiteral("/vfd.csv");
             dialog.plotSettingsFile = target;
             dialog.findChild<QPushButton *>(QStringLiteral("pushButton_applyAndSave"))->click();
             return warned(log, target);
         }},
    };
    return rows;
}

// The child's part: runs one writer under a file-size limit.
int runUnderFullDisk(int argc, char **argv)
{
    const QString name = QString::fromUtf8(argv[2]);
    const QString target = QString::fromUtf8(argv[3]);
    const qint64 requested = QByteArray(argv[4]).toLongLong();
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
    qint64 limitBytes = requested;
    if (requested != 0) {
        // How large the output is without a limit.
        QTemporaryDir scratch;
        const QString probe = scratch.filePath(QFileInfo(target).fileName());
        {
            LogCapture log;
            row->write(probe, log);
        }
        const qint64 size = QFileInfo(probe).size();
        if (requested == halfWay)
            limitBytes = size / 2;
        std::printf("PROBE %lld\nLIMIT %lld\n", static_cast<long long>(size),
                    static_cast<long long>(limitBytes));
    }
    // From here on no regular file grows beyond the limit; the signal the
    // kernel sends for that is ignored, so the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {rlim_t(limitBytes), rlim_t(limitBytes)};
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
    void helperCutWriteReason_data();
    void helperCutWriteReason();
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

void tst_safewrite::helperCutWriteReason_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("size"); // of the content
    QTest::newRow("nothing fits") << qint64(0) << 100;
    QTest::newRow("cut in the write buffer") << qint64(10) << 100;
    QTest::newRow("cut in a write past the buffer") << qint64(1000) << (1 << 20);
}

// A write cut by a full disk gives the system's reason, wherever the cut
// falls: in the file device's buffer (seen at its flush) or in a write that
// goes straight to the file.
void tst_safewrite::helperCutWriteReason()
{
    QFETCH(qint64, limit);
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("out.txt"));
    const QByteArray previous = "previous version\n";
    QVERIFY(writeFile(target, previous));
    QString error;
    bool written = true;
    {
        FileSizeLimit fullDisk(limit);
        QVERIFY(fullDisk.isSet());
        written = writeBytesSafely(target, QByteArray(size, 'x'), &error);
    }
    QVERIFY(!written);
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(readFile(target), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
}

void tst_safewrite::fullDisk_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("limit");
    for (const WriterRow &r : writers()) {
        const QString name = QString::fromLatin1(r.name);
        const QString file = QString::fromLatin1(r.fileName);
        QTest::addRow("%s, limit 0", r.name) << name << file << qint64(0);
        QTest::addRow("%s, cut half-way", r.name) << name << file << halfWay;
        if (r.extraLimit > 0)
            QTest::addRow("%s, limit %lld", r.name, static_cast<long long>(r.extraLimit))
                << name << file << r.extraLimit;
    }
}

// Each writer on a full disk: the failure is reported and the previous file
// is kept byte for byte.  A limit above 0 must lie inside the output (else
// the row would test nothing).
void tst_safewrite::fullDisk()
{
    QFETCH(QString, writer);
    QFETCH(QString, fileName);
    QFETCH(qint64, limit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(fileName);
    QByteArray previous = "the previous version, which must survive\n";
    previous += QByteArray(1000, 'p') + '\n';
    QVERIFY(writeFile(target, previous));

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--full-disk"), writer, target, QString::number(limit)});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(600000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(out + err));

    if (limit != 0) {
        const QRegularExpressionMatch probe =
            QRegularExpression(QStringLiteral("^PROBE (\\d+)\nLIMIT (\\d+)$"),
                               QRegularExpression::MultilineOption)
                .match(out);
        QVERIFY2(probe.hasMatch(), qPrintable(out));
        // The limit lies inside the content: some of it fits, not all.
        const qint64 used = probe.captured(2).toLongLong();
        QVERIFY2(used > 0 || limit > 0, qPrintable(out));
        QVERIFY2(probe.captured(1).toLongLong() > used + 1, qPrintable(out));
    }
    QVERIFY2(out.contains(QStringLiteral("\nREPORTED\n")) || out.startsWith(QStringLiteral("REPORTED\n")),
             qPrintable(out));
    QCOMPARE(readFile(target), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{fileName});
}

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--full-disk") == 0)
        return runUnderFullDisk(argc, argv);
    QApplication app(argc, argv);
    tst_safewrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safewrite.moc"
