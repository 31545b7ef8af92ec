// Files that name other files, on the window's road: the figure of a text
// box, the template icon of the drawing settings, the images of a style
// sheet (the user folder's, and one opened as a file) and the lock file of
// the plot settings.  Qt opens such a named file itself and decodes a
// picture without bound, so each row puts one hostile file in one of those
// places: a pipe without a writer, /dev/zero, a picture whose header claims
// 20000 x 20000 pixels, a JPEG of more scans than it may be decoded in, a
// drawn size of 20000 pixels, a stale or a huge lock file.  The rows are
// built when the test runs, from the places and the targets below.
//
// Each road runs in a child process (this executable again, with
// TARVO_NAMED_ROW naming the row's folder) under the watchdog of
// childwatch.h, and with its
// address space bounded, so a road that blocks, spins or swells fails its row
// instead of hanging the test or the machine.  The child tells the boxes the
// road asked for ("BOX:"), the colour of the styled status bar ("PIXEL:"),
// whether the plot settings were written ("SAVED:") and its peak memory
// ("PEAK:"); its log (standard error) holds the console lines.

#include "app/tarvoviewer.h"
#include "app/viewfuncdialog.h"
#include "services/tarvomsg.h"

#include "fakepictures.h"
#include "roadchild.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace roadchild;

const QString kGeom = QStringLiteral("demo/case1/demo.geom");
const QString kVfd = QStringLiteral("demo/case1/vfd.csv");
const QString kIni = QStringLiteral("demo/case1/plotsettings.ini");
const QString kUserSheet = QStringLiteral("home/user/stylesheet.qss");
const QString kOpenedSheet = QStringLiteral("opened.qss");

// Peak memory a road may reach.
constexpr qint64 kPeakBytes = kMemoryKiB << 10;

bool appendTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(bytes) == bytes.size();
}

// What is put in the named place.
struct Target
{
    const char *name;
    // Makes the target at `path` (below the row's folder); false on failure.
    std::function<bool(const QString &path)> make;
    // Whether the road refuses it (and tells it); false: it is used.
    bool refused;
};

std::vector<Target> targets()
{
    return {
        {"pipe", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }, true},
        {"link to /dev/zero", [](const QString &p) { return QFile::link(QStringLiteral("/dev/zero"), p); }, true},
        {"picture claiming 20000 x 20000 pixels", [](const QString &p) { return writeFile(p, pngClaiming(20000, 20000)); },
         true},
        // Its decoder goes over the whole picture at each scan.
        {"JPEG of more scans than the bound",
         [](const QString &p) { return writeFile(p, jpegOfScans(maxJpegScans + 1)); }, true},
        {"small picture", [](const QString &p) { return writeFile(p, pngOf(Qt::red, 16)); }, false},
    };
}

// A place that names a file, and how the row's folder is made to name it.
struct Place
{
    const char *name;
    // Makes the folder name `target` (an absolute path); false on failure.
    std::function<bool(const QString &root, const QString &target)> name_;
    // The child's tag of the status bar's colour when the place styles it.
    const char *pixelTag;
};

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

std::vector<Place> places()
{
    return {
        {"figure.file of a text box",
         [](const QString &root, const QString &target) {
             return appendTo(root + QLatin1Char('/') + kGeom,
                             utf8(QStringLiteral("\ntBox, name=Named_Fig, x=23000, y=26000, vis=on, figure.file=%1\n")
                                      .arg(target)));
         },
         nullptr},
        {"template icon of the drawing settings",
         [](const QString &root, const QString &target) {
             QFile f(root + QLatin1Char('/') + kVfd);
             if (!f.open(QIODevice::ReadOnly))
                 return false;
             QByteArray text = f.readAll();
             f.close();
             const QByteArray icon(":/iconsNetSymbols/svg VORN/network_symbols/v.svg");
             if (!text.contains(icon))
                 return false;
             text.replace(icon, utf8(target));
             return writeFile(root + QLatin1Char('/') + kVfd, text);
         },
         nullptr},
        {"url() of the user folder's style sheet",
         [](const QString &root, const QString &target) {
             return writeFile(root + QLatin1Char('/') + kUserSheet,
                              utf8(QStringLiteral("QStatusBar { background-image: url(%1); }\n").arg(target)));
         },
         "PIXEL_USER:"},
        {"url(\"...\") of an opened style sheet",
         [](const QString &root, const QString &target) {
             return writeFile(root + QLatin1Char('/') + kOpenedSheet,
                              utf8(QStringLiteral("/* opened */\nQStatusBar { background-image: url(\"%1\"); }\n")
                                       .arg(target)));
         },
         "PIXEL_OPENED:"},
    };
}

// A row: the folder made and what the child told.
struct Road : RoadReport
{
    QString row;
    bool refused = false; // the target is refused where it is named
    QString target;       // the named file (absolute)
    const char *pixelTag = nullptr; // the status bar styled with the target
    bool lockRow = false;
    std::unique_ptr<QTemporaryDir> dir;
};

bool makeRowFolder(const QString &root)
{
    if (!makeRoadFolder(root) || !writeFile(root + QLatin1Char('/') + kOpenedSheet, "QStatusBar { }\n"))
        return false;
    // Dated long ago, so that a save shows by its date.
    QFile ini(root + QLatin1Char('/') + kIni);
    return ini.open(QIODevice::ReadWrite)
           && ini.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime);
}

void runRoads(std::vector<std::unique_ptr<Road>> &roads)
{
    std::vector<WatchedChild *> children;
    for (auto &road : roads) {
        road->child = roadChild(road->dir->path());
        road->child.environment.insert(QStringLiteral("TARVO_NAMED_ROW"), road->dir->path());
        children.push_back(&road->child);
    }
    WatchLimits limits;
    limits.parallel = qMax(2, QThread::idealThreadCount() / 2);
    limits.memoryKiB = kMemoryKiB;
    runWatched(children, limits);
}

// ---- the child ---------------------------------------------------------

// The colour in the middle of the status bar, styled and painted: Qt loads
// the style sheet's images now.
void tellPixel(const char *tag, QWidget *bar)
{
    const QImage image = bar->grab().toImage();
    tell(tag, image.isNull() ? QString() : QColor(image.pixel(image.width() / 2, image.height() / 2)).name());
}

int runRoad(char *program)
{
    // A road that swells fails instead of taking the machine's memory.
    boundAddressSpace();
    RoadApplication app(program);
    const QString root = QString::fromUtf8(qgetenv("TARVO_NAMED_ROW"));
    const QString ini = root + QLatin1Char('/') + kIni;
    const QDateTime iniBefore = QFileInfo(ini).lastModified();
    TarvoMsg::BoxHold boxes;
    {
        tell("STEP:", QStringLiteral("window"));
        TarvoViewer viewer;
        tellPixel("PIXEL_USER:", viewer.statusBar());
        tell("STEP:", QStringLiteral("opening"));
        viewer.openFile(root + QLatin1Char('/') + scenario());
        QCoreApplication::processEvents();
        tell("STEP:", QStringLiteral("style sheet opened"));
        viewer.openFile(root + QLatin1Char('/') + kOpenedSheet);
        tellPixel("PIXEL_OPENED:", viewer.statusBar());
        tell("STEP:", QStringLiteral("Apply and Save"));
        if (auto *button = viewer.findChild<QPushButton *>(QStringLiteral("pushButton_applyAndSave")))
            button->click();
        else
            tell("MISSING:", QStringLiteral("pushButton_applyAndSave"));
        tell("SAVED:", QFileInfo(ini).lastModified() != iniBefore ? QStringLiteral("yes") : QStringLiteral("no"));
        tell("STEP:", QStringLiteral("closing"));
    }
    tellBoxes(boxes);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    tell("PEAK:", QString::number(qint64(usage.ru_maxrss) * 1024));
    tell("STEP:", QStringLiteral("end"));
    return 0;
}

} // namespace

class TestPicturesAndLocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namedFile_data();
    void namedFile();

private:
    std::vector<std::unique_ptr<Road>> m_roads;
    std::map<QString, const Road *> m_byRow;
};

void TestPicturesAndLocks::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(":/user")).isDir());
    auto addRoad = [this](const QString &row, const std::function<bool(Road &)> &make) {
        auto road = std::make_unique<Road>();
        road->row = row;
        road->dir = std::make_unique<QTemporaryDir>();
        QVERIFY(road->dir->isValid());
        QVERIFY2(makeRowFolder(road->dir->path()), qPrintable(row));
        QVERIFY2(make(*road), qPrintable(row));
        m_roads.push_back(std::move(road));
    };
    // Every target in every place.
    for (const Place &place : places()) {
        for (const Target &target : targets()) {
            const QString row = QStringLiteral("%1: %2").arg(QLatin1String(place.name), QLatin1String(target.name));
            addRoad(row, [&](Road &r) {
                r.refused = target.refused;
                r.pixelTag = place.pixelTag;
                r.target = r.dir->path() + QStringLiteral("/named.png");
                return target.make(r.target) && place.name_(r.dir->path(), r.target);
            });
        }
    }
    // A figure drawn larger than any screen: an ordinary picture file.
    addRoad(QStringLiteral("figure.width, figure.height 20000"), [](Road &r) {
        r.refused = true;
        r.target = r.dir->path() + QStringLiteral("/named.png");
        return writeFile(r.target, pngOf(Qt::red, 16))
               && appendTo(r.dir->path() + QLatin1Char('/') + kGeom,
                           utf8(QStringLiteral("\ntBox, name=Named_Fig, x=23000, y=26000, vis=on, figure.file=%1, "
                                               "figure.width=20000, figure.height=20000\n")
                                    .arg(r.target)));
    });
    // A symbol drawn larger than any screen: each kind of symbol is kept as
    // a picture of its size.
    for (const char *line : {"n, name=N_01, x=5000, y=20600, H=52"}) {
        addRoad(QStringLiteral("vis.size 20000 of %1").arg(QString::fromLatin1(line).section(QLatin1Char(','), 1, 1).trimmed()),
                [line](Road &r) {
                    const QString geom = r.dir->path() + QLatin1Char('/') + kGeom;
                    QFile f(geom);
                    if (!f.open(QIODevice::ReadOnly))
                        return false;
                    QByteArray text = f.readAll();
                    f.close();
                    if (!text.contains(line))
                        return false;
                    text.replace(line, QByteArray(line) + ", vis.size=20000");
                    return writeFile(geom, text);
                });
    }
    // The lock file of the plot settings, as each target and as a lock
    // left behind by a program that ended, or one far too large.
    const QString lock = kIni + QStringLiteral(".lock");
    const std::vector<Target> all = targets();
    for (const Target &target : {all.at(0), all.at(1)}) {
        addRoad(QStringLiteral("lock file: %1").arg(QLatin1String(target.name)), [&](Road &r) {
            r.refused = true;
            r.lockRow = true;
            r.target = r.dir->path() + QLatin1Char('/') + lock;
            return target.make(r.target);
        });
    }
    addRoad(QStringLiteral("lock file: stale, of an ended program"), [&](Road &r) {
        r.lockRow = true;
        r.target = r.dir->path() + QLatin1Char('/') + lock;
        // Process, program and host of a lock; the process does not exist.
        if (!writeFile(r.target, QByteArray("2147483646\nTarvoViewer\n") + QSysInfo::machineHostName().toUtf8() + "\n"))
            return false;
        QFile f(r.target);
        return f.open(QIODevice::ReadWrite)
               && f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime);
    });
    addRoad(QStringLiteral("lock file: 1 GiB without a line end"), [&](Road &r) {
        r.refused = true;
        r.lockRow = true;
        r.target = r.dir->path() + QLatin1Char('/') + lock;
        QFile f(r.target);
        return f.open(QIODevice::WriteOnly) && f.resize(qint64(1) << 30);
    });
    runRoads(m_roads);
    for (const auto &road : m_roads)
        m_byRow[road->row] = road.get();
}

void TestPicturesAndLocks::namedFile_data()
{
    QTest::addColumn<QString>("row");
    for (const auto &road : m_roads)
        QTest::newRow(qPrintable(road->row)) << road->row;
}

// Each road ends within its time and memory; a refused file is told by its
// path and why in a box of the road; a usable one is used.
void TestPicturesAndLocks::namedFile()
{
    QFETCH(QString, row);
    const Road &r = *m_byRow.at(row);
    QVERIFY2(!r.child.killedByWatchdog(), qPrintable("hung at " + r.lastStep()));
    QVERIFY2(r.child.status == QProcess::NormalExit && r.child.exitCode == 0,
             qPrintable(QStringLiteral("ended with %1 at %2:\n%3").arg(r.child.exitCode).arg(r.lastStep(), r.child.err.right(2000))));
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
    QCOMPARE(r.tagged("MISSING:"), QStringList());
    const qint64 peak = r.tagged("PEAK:").value(0).toLongLong();
    qInfo().noquote() << QStringLiteral("%1: %2 ms, peak %3 MiB").arg(row).arg(r.child.wallMs).arg(peak >> 20);
    QVERIFY2(peak > 0 && peak < kPeakBytes, qPrintable(QStringLiteral("peak memory %1 bytes").arg(peak)));

    const QStringList boxes = r.tagged("BOX:");
    const QString named = QDir::toNativeSeparators(r.target);
    static const QRegularExpression why(
        QStringLiteral("is not a regular file|is too large|cannot be read|could not be read"));
    const auto toldIn = [&](const QStringList &lines) {
        for (const QString &line : lines)
            if (line.contains(named) && why.match(line).hasMatch())
                return true;
        return false;
    };
    if (r.refused) {
        QVERIFY2(toldIn(boxes), qPrintable(QStringLiteral("not told; boxes:\n") + boxes.join(QLatin1Char('\n'))));
    } else {
        QVERIFY2(!toldIn(boxes), qPrintable(boxes.join(QLatin1Char('\n'))));
        // A usable style-sheet image styles the status bar as before.
        if (r.pixelTag)
            QCOMPARE(r.tagged(r.pixelTag), QStringList{QStringLiteral("#ff0000")});
    }
    if (r.lockRow)
        QCOMPARE(r.tagged("SAVED:"), QStringList{r.refused ? QStringLiteral("no") : QStringLiteral("yes")});
    else
        QCOMPARE(r.tagged("SAVED:"), QStringList{QStringLiteral("yes")});
}

int main(int argc, char **argv)
{
    return roadTestMain<TestPicturesAndLocks>(argc, argv, "TARVO_NAMED_ROW", runRoad);
}

#include "tst_picturesandlocks.moc"
