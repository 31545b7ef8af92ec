// Files that name other files, on the window's road: a value, a label
// layout or a comment holding markup that names a picture (<img src>), and
// drawings (SVG symbols, figures, icons) holding an <image> that names a
// file by its path.  The named file is a pipe without a writer: a library
// that opened it itself, behind the door, would wait forever.
//
// Each row copies the demo workspace and the user folder, plants one such
// reference, and runs the road in a child process (this executable started
// again, with TARVO_NAMING_ROAD naming the scenario) under the watchdog of
// childwatch.h: the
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

QString filled(QString text, const QString &root)
{
    text.replace(kTarget, root + QStringLiteral("/target"));
    text.replace(kDrawing, root + QStringLiteral("/hostile.svg"));
    return text;
}

// The row's folder: the demo and the user folder, the pipe, a drawing that
// names it, and the plant (none: nullptr).
QString makeRowFolder(const QString &root, const Plant *plant)
{
    if (!makeRoadFolder(root))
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

// The road ends, within seconds, past every step; a drawing that named the
// pipe is told with its path.
void TestNamingFiles::referenceNotFollowed()
{
    QFETCH(int, index);
    const Road &r = *m_roads[size_t(index)];
    QVERIFY2(r.setupError.isEmpty(), qPrintable(r.setupError));
    QVERIFY2(!r.child.killedByWatchdog(), qPrintable(QStringLiteral("blocked at: ") + r.lastStep()));
    QVERIFY2(r.child.status == QProcess::NormalExit && r.child.exitCode == 0,
             qPrintable(QStringLiteral("ended with %1 at %2:\n%3").arg(r.child.exitCode).arg(r.lastStep(), r.child.err.right(2000))));
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
    if (!r.plant || !r.plant->drawing)
        return;
    const QString drawing = r.dir->path() + QStringLiteral("/hostile.svg");
    bool told = false;
    for (const QString &line : (r.child.out + QLatin1Char('\n') + r.child.err).split(QLatin1Char('\n')))
        told = told || (line.contains(QDir::toNativeSeparators(drawing)) && line.contains(QLatin1String("not read")));
    QVERIFY2(told, qPrintable(drawing + " was drawn without a word of what it names\n"
                              + (r.child.out + r.child.err).split(QLatin1Char('\n')).filter(QStringLiteral("hostile")).join(QLatin1Char('\n'))));
}

int main(int argc, char **argv)
{
    return roadTestMain<TestNamingFiles>(argc, argv, "TARVO_NAMING_ROAD", runRoad);
}

#include "tst_namingfiles.moc"
