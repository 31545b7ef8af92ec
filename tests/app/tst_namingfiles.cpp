// Files that name other files, on the window's road: a value, a label
// layout or a comment holding markup that names a picture (<img src>), and
// drawings (SVG symbols, figures, icons) holding an <image> that names a
// file by its path.  The named file is a pipe without a writer: a library
// that opened it itself, behind the door, would wait forever.
//
// Each row copies the demo workspace and the user folder, plants one such
// reference, and runs the road in a child process (this executable started
// again, with TARVO_NAMING_ROAD naming the scenario) under a watchdog: the
// opening, the characteristics of a compressor (whose Info tab shows the
// database's comment lines), every tool tip of the window shown, and the
// message boxes of the road shown and closed; the road without a plant
// shows a box quoting a line that names the pipe.  A row that blocks fails
// instead of hanging the test.  A drawing whose reference was left out
// says so, with the drawing's path, in the warning after the opening or in
// the log.

#include "app/tarvoviewer.h"
#include "plot/netpicker.h"
#include "plot/netviscontrol.h"
#include "services/tarvomsg.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace {

const QString kDemo = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");
const QString kScenario = QStringLiteral("demo/case1/scen1/scen1.scen");
// The longest a road may take; a road still running then waits on a pipe.
constexpr int kWatchdogMs = 90000;

// Placeholders of a plant: the pipe, and a drawing that names the pipe.
const QString kTarget = QStringLiteral("@TARGET@");
const QString kDrawing = QStringLiteral("@DRAWING@");

const char *const kHostileSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " width=\"50\" height=\"50\" viewBox=\"0 0 50 50\">\n"
    "  <rect x=\"5\" y=\"5\" width=\"40\" height=\"40\" fill=\"#c03030\"/>\n"
    "  <image x=\"0\" y=\"0\" width=\"20\" height=\"20\" xlink:href=\"@TARGET@\"/>\n"
    "</svg>\n";

// One reference planted in a copy of the demo: in `file` (relative to the
// row's folder) the text `from` becomes `to`.
struct Plant
{
    const char *row;
    const char *file;
    const char *from;
    const char *to;
    bool drawing; // the reference is in a drawing, whose drop must be told
};

const Plant kPlants[] = {
    {"value in a text box's label", "demo/case1/demo.geom", "vis.prop=(Element Info:<br/>;name;<br/>;mode),",
     "vis.prop=(Element Info:<br/>;name;<br/>;note), note=(<img src='@TARGET@'>),", false},
    {"layout of a text box's label", "demo/case1/demo.geom", "vis.prop=(Element Info:<br/>;name;<br/>;mode),",
     "vis.prop=(Element Info:<br/>;name;<img src='@TARGET@'>),", false},
    {"layout naming a background", "demo/case1/demo.geom", "vis.prop=(Element Info:<br/>;name;<br/>;mode),",
     "vis.prop=(<table background='@TARGET@'><tr><td>x</td></tr></table>;name),", false},
    {"comment line of the characteristic database", "demo/case1/verdichter_daten.txt",
     "T_RB38 ! RB38 barrel compressor, CS1\n! revmin revmax eff",
     "T_RB38 ! RB38 barrel compressor, CS1\n! <img src='@TARGET@'> revmin revmax eff", false},
    {"title of the colour scale", "demo/case1/plotsettings.ini", "colorFunc=P", "colorFunc=<img src='@TARGET@'>", false},
    {"SVG symbol of an element", "demo/case1/demo.geom", "D=0.9, state=on, vis.layer=transmission, vis.template=bigValve",
     "D=0.9, state=on, vis.layer=transmission, vis.template=bigValve, vis.symbol=@DRAWING@", true},
    {"SVG figure of a text box", "demo/case1/demo.geom",
     "figure.file=:/iconsNetSymbols/svg VORN/network_symbols/c.svg", "figure.file=@DRAWING@", true},
    {"SVG symbol of the sub-network table", "demo/case1/scen1/svg_symbols.csv",
     "MS1;:/iconsNetSymbols/svg VORN/network_symbols/m.svg", "MS1;@DRAWING@", true},
    {"SVG icon of the drawing settings", "demo/case1/vfd.csv", ":/iconsNetSymbols/svg VORN/network_symbols/v.svg",
     "@DRAWING@", true},
};

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(it.filePath(), target))
            return false;
        if (!it.fileInfo().isDir())
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

QString filled(QString text, const QString &root)
{
    text.replace(kTarget, root + QStringLiteral("/target"));
    text.replace(kDrawing, root + QStringLiteral("/hostile.svg"));
    return text;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The row's folder: the demo and the user folder, the pipe, a drawing that
// names it, and the plant (none: nullptr).
QString makeRowFolder(const QString &root, const Plant *plant)
{
    if (!copyTree(kDemo, root + QStringLiteral("/demo")) || !copyTree(QStringLiteral(":/user"), root + QStringLiteral("/home/user")))
        return QStringLiteral("copy failed");
    if (::mkfifo(QFile::encodeName(root + QStringLiteral("/target")).constData(), 0644) != 0)
        return QStringLiteral("no pipe");
    const QByteArray svg = filled(QString::fromLatin1(kHostileSvg), root).toUtf8();
    if (!writeFile(root + QStringLiteral("/hostile.svg"), svg))
        return QStringLiteral("no drawing");
    if (!plant)
        return QString();
    const QString path = root + QLatin1Char('/') + QLatin1String(plant->file);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + path;
    QString text = QString::fromUtf8(in.readAll());
    in.close();
    const QString from = QString::fromUtf8(plant->from);
    if (text.count(from) != 1)
        return QStringLiteral("the text to replace is not once in ") + path;
    text.replace(from, filled(QString::fromUtf8(plant->to), root));
    return writeFile(path, text.toUtf8()) ? QString() : QStringLiteral("cannot write ") + path;
}

struct Road
{
    const Plant *plant = nullptr;
    std::unique_ptr<QTemporaryDir> dir;
    QString setupError;
    bool hung = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString out;
    QString err;

    QString lastStep() const
    {
        QString step = QStringLiteral("<before the first step>");
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("STEP:")))
                step = line.mid(5);
        return step;
    }
};

// Runs the roads, a few children at a time.
void runRoads(std::vector<std::unique_ptr<Road>> &roads)
{
    const int bound = qMax(2, QThread::idealThreadCount() / 2);
    QEventLoop loop;
    size_t next = 0;
    int running = 0;
    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<std::unique_ptr<QTimer>> watchdogs;
    std::function<void()> startMore = [&] {
        while (running < bound && next < roads.size()) {
            Road &r = *roads[next++];
            if (!r.setupError.isEmpty())
                continue;
            auto process = std::make_unique<QProcess>();
            auto watchdog = std::make_unique<QTimer>();
            QProcess *p = process.get();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            const QString home = r.dir->path() + QStringLiteral("/home");
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            // Boxes are shown (and closed by the child): their texts are laid out.
            env.remove(QStringLiteral("TARVO_BATCH"));
            env.remove(QStringLiteral("TARVO_CUSTOM"));
            env.insert(QStringLiteral("TARVOHOME"), home);
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/share"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
            // The road without a plant shows a box quoting a line that names the pipe.
            if (!r.plant)
                env.insert(QStringLiteral("TARVO_NAMING_BOX"), QStringLiteral("1"));
            env.insert(QStringLiteral("TARVO_NAMING_ROAD"), r.dir->path() + QLatin1Char('/') + kScenario);
            p->setProcessEnvironment(env);
            watchdog->setSingleShot(true);
            QObject::connect(watchdog.get(), &QTimer::timeout, p, [&r, p] {
                r.hung = true;
                p->kill();
            });
            QTimer *w = watchdog.get();
            auto finish = [&, p, w](int code, QProcess::ExitStatus status) {
                w->stop();
                r.exitCode = code;
                r.status = status;
                r.out = QString::fromUtf8(p->readAllStandardOutput());
                r.err = QString::fromUtf8(p->readAllStandardError());
                --running;
                startMore();
                if (running == 0 && next == roads.size())
                    loop.quit();
            };
            QObject::connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, finish);
            QObject::connect(p, &QProcess::errorOccurred, &loop, [&r, p, finish](QProcess::ProcessError e) {
                if (e != QProcess::FailedToStart)
                    return;
                r.setupError = QStringLiteral("could not start: ") + p->errorString();
                finish(-1, QProcess::CrashExit);
            });
            ++running;
            p->start(QCoreApplication::applicationFilePath(), QStringList());
            // The sanitizer builds (which raise QtTest's own limit) run many
            // times slower: their roads get longer.
            const bool slowBuild = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") > 300000;
            watchdog->start(slowBuild ? 4 * kWatchdogMs : kWatchdogMs);
            processes.push_back(std::move(process));
            watchdogs.push_back(std::move(watchdog));
        }
    };
    startMore();
    if (running > 0)
        loop.exec();
}

// ---- the child ---------------------------------------------------------

void step(const char *name)
{
    std::printf("STEP:%s\n", name);
    std::fflush(stdout);
}

int runRoad(char *program)
{
    int argc = 1;
    char *argv[] = {program, nullptr};
    QApplication app(argc, argv);
    const QString scenario = QString::fromUtf8(qgetenv("TARVO_NAMING_ROAD"));
    // Every box the road shows is laid out, then closed.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);
    {
        step("window");
        TarvoViewer viewer;
        // Room for the labels.
        viewer.resize(1600, 1200);
        step("opening");
        viewer.openFile(scenario);
        QCoreApplication::processEvents();
        step("characteristics of a compressor");
        emit viewer.netVis.netPicker().elementAction(QStringLiteral("C_main"), NetPicker::OpenCharacteristics);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            std::printf("WINDOW:%s %d\n", qPrintable(w->windowTitle()), int(w->isVisible()));
            if (w->windowTitle().startsWith(QLatin1String("Characteristics"))) {
                w->show();
                w->adjustSize();
            }
        }
        QCoreApplication::processEvents();
        step("tool tips");
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->toolTip().isEmpty() || !w->isVisible())
                continue;
            QToolTip::showText(w->mapToGlobal(w->rect().center()), w->toolTip(), w);
            QCoreApplication::processEvents();
            QToolTip::hideText();
        }
        if (qEnvironmentVariableIsSet("TARVO_NAMING_BOX")) {
            step("a box quoting a file's line");
            TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("<img src='%1'> could not be used").arg(QFileInfo(scenario).absolutePath()
                                                                                  + QStringLiteral("/../../../target")),
                              &viewer);
        }
        step("closing");
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &viewer)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    step("end");
    return 0;
}

} // namespace

class TestNamingFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void referenceNotFollowed_data();
    void referenceNotFollowed();

private:
    std::vector<std::unique_ptr<Road>> m_roads;
};

void TestNamingFiles::initTestCase()
{
    std::vector<const Plant *> plants{nullptr};
    for (const Plant &p : kPlants)
        plants.push_back(&p);
    for (const Plant *plant : plants) {
        auto road = std::make_unique<Road>();
        road->plant = plant;
        road->dir = std::make_unique<QTemporaryDir>();
        QVERIFY(road->dir->isValid());
        road->setupError = makeRowFolder(road->dir->path(), plant);
        m_roads.push_back(std::move(road));
    }
    runRoads(m_roads);
}

void TestNamingFiles::referenceNotFollowed_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < m_roads.size(); ++i)
        QTest::newRow(m_roads[i]->plant ? m_roads[i]->plant->row : "message box quoting a line") << int(i);
}

// The road ends, within seconds, past every step; a drawing that named the
// pipe is told with its path.
void TestNamingFiles::referenceNotFollowed()
{
    QFETCH(int, index);
    const Road &r = *m_roads[size_t(index)];
    QVERIFY2(r.setupError.isEmpty(), qPrintable(r.setupError));
    QVERIFY2(!r.hung, qPrintable(QStringLiteral("blocked at: ") + r.lastStep()));
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0,
             qPrintable(QStringLiteral("ended with %1 at %2:\n%3").arg(r.exitCode).arg(r.lastStep(), r.err.right(2000))));
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
    if (!r.plant || !r.plant->drawing)
        return;
    const QString drawing = r.dir->path() + QStringLiteral("/hostile.svg");
    bool told = false;
    for (const QString &line : (r.out + QLatin1Char('\n') + r.err).split(QLatin1Char('\n')))
        told = told || (line.contains(QDir::toNativeSeparators(drawing)) && line.contains(QLatin1String("not read")));
    QVERIFY2(told, qPrintable(drawing + " was drawn without a word of what it names\n"
                              + (r.out + r.err).split(QLatin1Char('\n')).filter(QStringLiteral("hostile")).join(QLatin1Char('\n'))));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TARVO_NAMING_ROAD"))
        return runRoad(argv[0]);
    QApplication app(argc, argv);
    TestNamingFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_namingfiles.moc"
