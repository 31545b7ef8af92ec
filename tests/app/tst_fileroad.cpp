// The window's whole road with a pipe in the place of one file at a time:
// the opening of the demo workspace through TarvoViewer::openFile, the
// characteristic windows of a compressor and of a drive, "Apply and Save" of
// the drawing settings and the save of the categories.  Each file of the
// demo workspace and of the user folder, found by walking the folders when
// the test runs, and each file the road looks for that the demo does not
// hold, is in turn a pipe without a writer: opening it for reading would
// wait forever.  Each road runs in a child process (this executable started
// again, without arguments, with TARVO_ROAD_SCENARIO naming the file to open)
// under the watchdog of childwatch.h, so a road that blocks fails its row
// and names the step it hung at, instead of hanging the test.  The watchdog
// tells a blocked road (asleep, no CPU time used) from a slow one (a loaded
// machine, a sanitizer build), so a slow road is not cut off.
//
// The child tells each step before it starts it ("STEP:<name>"), each file
// the door opens ("READ:<path>", through the door's seam), the windows it
// opened and the boxes the road asked for.  A file that the road without
// pipes reads must, as a pipe, be named in the log or in a box as a file
// that could not be read, with the door's reason ("... is not a regular
// file"), and never as one that is not there ("not found"): it may not be
// passed over in silence, nor silently replaced by a default.

#include "app/tarvoviewer.h"
#include "app/viewfuncdialog.h"
#include "charact/tarvocharact2d.h"
#include "docks/tarvonetobjectcats.h"
#include "plot/netpicker.h"
#include "plot/netviscontrol.h"
#include "services/fileaccess.h"
#include "services/tarvomsg.h"

#include "roadchild.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace {

using namespace roadchild;

// The user name of the child (USERNAME): it names the workspace's own
// general settings file.
const QString kUser = QStringLiteral("roadtester");
// Below a row's folder (roadchild.h): the workspace, the home (TARVOHOME)
// with its user folder, and the scenario file the road opens.
const QString kWorkspace = workspace();
const QString kUserDir = userDir();

// The files the road looks for that neither the demo nor the embedded user
// files hold, relative to a row's folder.  This is the one list typed by
// hand; every other row comes from the folders.
QStringList lookedForButAbsent()
{
    return {
        // The workspace's general settings of the user (tarvoGeneralProps::load).
        kWorkspace + QStringLiteral("/generalsettings_") + kUser + QStringLiteral(".csv"),
        // The generic characteristics beside the case's database
        // (TarvoCharactData::genericFilePath).
        kWorkspace + QStringLiteral("/case1/generic_daten.txt"),
        // The user folder's database and its generic characteristics
        // (openCharacteristics when the case has none).
        kUserDir + QStringLiteral("/verdichter_daten.txt"),
        kUserDir + QStringLiteral("/generic_daten.txt"),
        // The user's element templates and custom element types
        // (NetListProperties::readUserFiles; the second only after the first).
        kUserDir + QStringLiteral("/netlist_templates.csv"),
        kUserDir + QStringLiteral("/TestNewTarvoTypes.json"),
    };
}

// Where the embedded defaults of the user folder are: userFile() falls back
// to them, so they name every file of the user folder.
const QString kEmbeddedUser = embeddedUserDir();

const QDateTime kLongAgo(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// The regular files below `dir`, relative to it and prefixed with `prefix`.
QStringList regularFiles(const QString &dir, const QString &prefix)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << prefix + QLatin1Char('/') + QDir(dir).relativeFilePath(it.filePath());
    }
    files.sort();
    return files;
}

// A row's folder: the demo workspace and a user folder filled with the
// embedded defaults, with `pipe` (relative to it; empty: none) a pipe.
bool makeRowFolder(const QString &root, const QString &pipe)
{
    // Dated long ago, so that a file the road writes shows by its date.
    if (!makeRoadFolder(root, kLongAgo))
        return false;
    if (pipe.isEmpty())
        return true;
    const QString path = root + QLatin1Char('/') + pipe;
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// What the child told of one road.
struct Road : RoadReport
{
    QString pipe;                     // the file that was a pipe ("" none)
    std::unique_ptr<QTemporaryDir> dir;

    bool hung() const { return child.killedByWatchdog(); }
};

// The child of one road.
void prepareChild(Road &r)
{
    r.child = roadChild(r.dir->path());
    r.child.environment.insert(QStringLiteral("USERNAME"), kUser);
    r.child.environment.insert(QStringLiteral("TARVO_ROAD_SCENARIO"), r.dir->path() + QLatin1Char('/') + scenario());
}

// ---- the child ---------------------------------------------------------

QStringList characteristicWindows()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<TarvoCharact2D *>(w))
            names << c->elementName();
    names.sort();
    return names;
}

void clickButton(QWidget *parent, const char *name)
{
    if (auto *button = parent ? parent->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr)
        button->click();
    else
        tell("MISSING:", QString::fromLatin1(name));
}

// The road, as a person takes it in the window.
int runRoad(char *program)
{
    RoadApplication app(program);
    const QString scenario = QString::fromUtf8(qgetenv("TARVO_ROAD_SCENARIO"));
    TellOpens opens;
    TarvoMsg::BoxHold boxes;
    {
        tell("STEP:", QStringLiteral("window"));
        TarvoViewer viewer;
        tell("STEP:", QStringLiteral("opening"));
        viewer.openFile(scenario);
        tell("STEP:", QStringLiteral("characteristics of a compressor"));
        emit viewer.netVis.netPicker().elementAction(QStringLiteral("C_main"), NetPicker::OpenCharacteristics);
        tell("STEP:", QStringLiteral("characteristics of a drive"));
        emit viewer.netVis.netPicker().elementAction(QStringLiteral("D_stor"), NetPicker::OpenCharacteristics);
        tell("WINDOWS:", characteristicWindows().join(QLatin1Char(' ')));
        tell("STEP:", QStringLiteral("Apply and Save"));
        clickButton(viewer.findChild<viewFuncDialog *>(), "pushButton_applyAndSave");
        tell("STEP:", QStringLiteral("categories save"));
        clickButton(viewer.findChild<TarvoNetObjectCats *>(), "pushButtonOK");
        tell("STEP:", QStringLiteral("closing"));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TarvoCharact2D *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    tellBoxes(boxes);
    tell("STEP:", QStringLiteral("end"));
    return 0;
}

} // namespace

class TestFileRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roadWithoutPipes();
    void pipeInPlaceOf_data();
    void pipeInPlaceOf();

private:
    // The roads by the file that was a pipe ("" for none).
    std::map<QString, const Road *> m_byPipe;
    std::vector<std::unique_ptr<Road>> m_roads;
    // The files (relative to a row's folder) the road without pipes read.
    QSet<QString> m_read;
};

void TestFileRoad::initTestCase()
{
    QVERIFY(QFileInfo(kEmbeddedUser).isDir());
    QStringList pipes{QString()};
    pipes << regularFiles(demoDir(), kWorkspace) << regularFiles(kEmbeddedUser, kUserDir);
    for (const QString &absent : lookedForButAbsent()) {
        QVERIFY2(!pipes.contains(absent), qPrintable(absent + " is there; it belongs to the walked files"));
        pipes << absent;
    }
    // The roads of every row run at once, each in a child of its own.
    for (const QString &pipe : pipes) {
        auto road = std::make_unique<Road>();
        road->pipe = pipe;
        road->dir = std::make_unique<QTemporaryDir>();
        QVERIFY(road->dir->isValid());
        QVERIFY2(makeRowFolder(road->dir->path(), pipe), qPrintable(pipe));
        prepareChild(*road);
        m_roads.push_back(std::move(road));
    }
    std::vector<WatchedChild *> children;
    for (const auto &road : m_roads)
        children.push_back(&road->child);
    runWatched(children);
    for (const auto &road : m_roads)
        m_byPipe[road->pipe] = road.get();

    const Road &plain = *m_byPipe.at(QString());
    const QString root = plain.dir->path() + QLatin1Char('/');
    for (const QString &path : plain.tagged("READ:")) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (clean.startsWith(root))
            m_read.insert(clean.mid(root.size()));
    }
}

// The road without pipes goes its whole way: the opening reads the demo,
// both windows pairs open and both saves write their files.
void TestFileRoad::roadWithoutPipes()
{
    const Road &r = *m_byPipe.at(QString());
    QVERIFY2(!r.hung(), qPrintable("hung at " + r.lastStep() + ": " + r.child.summary()));
    QCOMPARE(r.child.status, QProcess::NormalExit);
    QCOMPARE(r.child.exitCode, 0);
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
    QCOMPARE(r.tagged("WINDOWS:"), QStringList{"C_main C_stor D_main D_stor"});
    QCOMPARE(r.tagged("MISSING:"), QStringList());
    QVERIFY(r.tagged("BOX:").filter(QStringLiteral("not a regular file")).isEmpty());
    for (const char *file : {"demo/case1/scen1/scen1.scen", "demo/case1/demo.geom", "demo/case1/scen1/svg_symbols.csv",
                             "demo/case1/plotsettings.ini", "demo/case1/catdef.csv", "demo/case1/verdichter_daten.txt",
                             "home/user/stylesheet.qss"})
        QVERIFY2(m_read.contains(QString::fromLatin1(file)), file);
    const QString caseDir = r.dir->path() + QStringLiteral("/demo/case1/");
    for (const char *file : {"vfd.csv", "plotsettings.ini", "catdef.csv"})
        QVERIFY2(QFileInfo(caseDir + QLatin1String(file)).lastModified() > kLongAgo, file);
}

void TestFileRoad::pipeInPlaceOf_data()
{
    QTest::addColumn<QString>("pipe");
    for (const auto &road : m_roads)
        if (!road->pipe.isEmpty())
            QTest::newRow(qPrintable(road->pipe)) << road->pipe;
}

// No pipe blocks or ends the road, and a pipe in the place of a file the
// road reads is named as what it is.
void TestFileRoad::pipeInPlaceOf()
{
    QFETCH(QString, pipe);
    const Road &r = *m_byPipe.at(pipe);
    QVERIFY2(!r.hung(), qPrintable("hung at " + r.lastStep() + ": " + r.child.summary()));
    QVERIFY2(r.child.succeeded(),
             qPrintable(QStringLiteral("%1 at %2:\n%3").arg(r.child.summary(), r.lastStep(), r.tail())));
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
    if (!m_read.contains(pipe))
        return;
    // Read on the road without pipes: the log or a box names it by its path
    // and says why in the door's words; nothing says of it that it is not
    // there ("not found"), since it is.
    const QString name = r.dir->path() + QLatin1Char('/') + pipe;
    const QStringList lines = (r.child.out + QLatin1Char('\n') + r.child.err).split(QLatin1Char('\n'));
    static const QString doorWords = QStringLiteral("is not a regular file");
    bool told = false;
    QStringList falselyAbsent;
    for (const QString &line : lines) {
        if (!line.contains(name) || line.startsWith(QLatin1String("READ:")))
            continue;
        told = told || line.contains(doorWords);
        if (line.contains(QLatin1String("not found"), Qt::CaseInsensitive))
            falselyAbsent << line;
    }
    QVERIFY2(told, qPrintable(pipe + " passed over without the door's words; lines naming it:\n"
                              + lines.filter(name).filter(QRegularExpression(QStringLiteral("^(?!READ:)"))).join('\n')));
    QVERIFY2(falselyAbsent.isEmpty(), qPrintable(pipe + " said to be absent:\n" + falselyAbsent.join('\n')));
}

int main(int argc, char **argv)
{
    return roadTestMain<TestFileRoad>(argc, argv, "TARVO_ROAD_SCENARIO", runRoad);
}

#include "tst_fileroad.moc"
