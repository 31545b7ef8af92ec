// Files that name other files, on a road the watched road
// (tst_watchedroad) does not take: every tool tip of the window shown, and
// the message boxes shown and closed rather than held.  Markup that names a
// picture (<img src>) or a background (<table background>) is planted where
// only this road lays it out: a label layout naming a background, the title
// of the colour scale (also the colour bar's tool tip), and a message box
// quoting a line that names the file.  The named file is a pipe without a
// writer: a library that opened it itself, behind the door, would wait
// forever.  (Values, layouts, comments and drawings that name a file on the
// window's road are rows of tst_watchedroad, which catches every open.)
//
// Each row copies the demo workspace and the user folder, plants one such
// reference, and runs the road in a child process (this executable started
// again, with TARVO_NAMING_ROAD naming the scenario) under the watchdog of
// childwatch.h: the opening, the characteristics of a compressor, every
// tool tip of the window shown, and the message boxes of the road shown and
// closed; the road without a plant shows a box quoting a line that names
// the pipe.  A row that blocks fails instead of hanging the test.

#include "app/tarvoviewer.h"
#include "plot/netpicker.h"
#include "plot/netviscontrol.h"
#include "services/tarvomsg.h"

#include "roadchild.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

using namespace roadchild;

// The placeholder of a plant: the pipe.
const QString kTarget = QStringLiteral("@TARGET@");

// One reference planted in a copy of the demo: in `file` (relative to the
// row's folder) the text `from` becomes `to`.
struct Plant
{
    const char *row;
    const char *file;
    const char *from;
    const char *to;
};

const Plant kPlants[] = {
    {"layout naming a background", "demo/case1/demo.geom", "vis.prop=(Element Info:<br/>;name;<br/>;mode),",
     "vis.prop=(<table background='@TARGET@'><tr><td>x</td></tr></table>;name),"},
    {"title of the colour scale", "demo/case1/plotsettings.ini", "colorFunc=P", "colorFunc=<img src='@TARGET@'>"},
};

QString filled(QString text, const QString &root)
{
    text.replace(kTarget, root + QStringLiteral("/target"));
    return text;
}

// The row's folder: the demo and the user folder, the pipe, and the plant
// (none: nullptr).
QString makeRowFolder(const QString &root, const Plant *plant)
{
    if (!makeRoadFolder(root))
        return QStringLiteral("copy failed");
    if (::mkfifo(QFile::encodeName(root + QStringLiteral("/target")).constData(), 0644) != 0)
        return QStringLiteral("no pipe");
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

struct Road : RoadReport
{
    const Plant *plant = nullptr;
    std::unique_ptr<QTemporaryDir> dir;
    QString setupError;
};

// Runs the roads, a few children at a time.
void runRoads(std::vector<std::unique_ptr<Road>> &roads)
{
    std::vector<WatchedChild *> children;
    for (auto &road : roads) {
        Road &r = *road;
        if (!r.setupError.isEmpty())
            continue;
        // Boxes are shown (and closed by the child): their texts are laid out.
        r.child = roadChild(r.dir->path(), false);
        // The road without a plant shows a box quoting a line that names the pipe.
        if (!r.plant)
            r.child.environment.insert(QStringLiteral("TARVO_NAMING_BOX"), QStringLiteral("1"));
        r.child.environment.insert(QStringLiteral("TARVO_NAMING_ROAD"), r.dir->path() + QLatin1Char('/') + scenario());
        children.push_back(&r.child);
    }
    WatchLimits limits;
    limits.parallel = qMax(2, QThread::idealThreadCount() / 2);
    runWatched(children, limits);
}

// ---- the child ---------------------------------------------------------

void step(const char *name)
{
    tell("STEP:", QString::fromLatin1(name));
}

int runRoad(char *program)
{
    RoadApplication app(program);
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
            tell("WINDOW:", QStringLiteral("%1 %2").arg(w->windowTitle()).arg(int(w->isVisible())));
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

// The road ends, within seconds, past every step.
void TestNamingFiles::referenceNotFollowed()
{
    QFETCH(int, index);
    const Road &r = *m_roads[size_t(index)];
    QVERIFY2(r.setupError.isEmpty(), qPrintable(r.setupError));
    QVERIFY2(!r.child.killedByWatchdog(), qPrintable(QStringLiteral("blocked at: ") + r.lastStep()));
    QVERIFY2(r.child.status == QProcess::NormalExit && r.child.exitCode == 0,
             qPrintable(QStringLiteral("ended with %1 at %2:\n%3").arg(r.child.exitCode).arg(r.lastStep(), r.child.err.right(2000))));
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
}

int main(int argc, char **argv)
{
    return roadTestMain<TestNamingFiles>(argc, argv, "TARVO_NAMING_ROAD", runRoad);
}

#include "tst_namingfiles.moc"
