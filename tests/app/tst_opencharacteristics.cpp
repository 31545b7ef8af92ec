// Opening characteristic windows: the names a request stands for, the
// windows opened, raised and listed, the database and availability
// failures, and, in the main window, the list made at every opening, the
// picker's action and the list's request, windows that outlive their model
// and windows that follow the next opening through File > Open.

#include "app/opencharacteristics.h"
#include "testfiles.h"
#include "app/tarvoviewer.h"
#include "filemenu.h"

#include "charact/tarvocharact2d.h"
#include "charact/tarvocharactdata.h"
#include "charact/tarvostackedwidget.h"
#include "loading/tarvocase.h"
#include "loading/tarvoworkspace.h"
#include "logcapture.h"
#include "services/fileaccess.h"
#include "services/tarvomsg.h"
#include "model/element.h"
#include "model/netdata.h"
#include "plot/netpicker.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/subnetupdate.h"
#include "wiringcheck.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <new>
#include <stdexcept>

#include <memory>

namespace {

const QString kDemoCase = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1");
const QString kDemoScen = kDemoCase + QStringLiteral("/scen1/scen1.scen");
const QString kDemoScen2 = kDemoCase + QStringLiteral("/scen2/scen2.scen");
const QString kDemoDatabase = kDemoCase + QStringLiteral("/verdichter_daten.txt");
// A workspace whose case and scenario name no database of their own.
const QString kPlainScen = QStringLiteral(TARVO_TEST_DATA "/openroad/ws/caseA/sA/sA.scen");

element elementOf(const QStringList &props)
{
    element e;
    for (const QString &p : props) {
        const int eq = p.indexOf(QLatin1Char('='));
        e.insertUnique(p.left(eq), p.mid(eq + 1));
    }
    return e;
}


// The characteristic windows open now, by element name, in name order.
QStringList openWindows()
{
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<TarvoCharact2D *>(w))
            out << c->elementName();
    out.sort();
    return out;
}

void closeAllWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TarvoCharact2D *>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a characteristic window shows, one line per part: title, the
// working-point texts under the map and the drive plots, the working point,
// the info text and the database read.
QStringList shownBy(const TarvoCharact2D *w)
{
    return {w->windowTitle(),
            QStringLiteral("map label: ") + w->mapWorkPointLabel()->text(),
            QStringLiteral("drive label: ") + w->driveWorkPointLabel()->text(),
            QStringLiteral("working point: %1 %2").arg(w->workPointHad()).arg(w->workPointQvol()),
            QStringLiteral("info: ") + w->infoText(),
            QStringLiteral("database: ") + (w->charactData() ? w->charactData()->dataFile : QString())};
}

// What every open characteristic window shows, by element name.
QMap<QString, QStringList> shownByAll()
{
    QMap<QString, QStringList> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<TarvoCharact2D *>(w))
            out[c->elementName()] = shownBy(c);
    return out;
}

// The main window's element menu: the element made current, then "Open
// Characteristics" of the plot's context menu.
void openFromElementMenu(TarvoViewer &viewer, const QString &name)
{
    emit viewer.currentEleChanged(name);
    QAction *open = viewer.netVis.contextAction(3);
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Open Characteristics"));
    open->trigger();
}

// Replaces `from` by `to` in the file at `path`; false when `from` is not in it.
bool replaceInFile(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QByteArray text = readFile(path);
    if (!text.contains(from))
        return false;
    return writeFile(path, text.replace(from, to));
}

// A small model with compressors and drives of the demo's database, drawn
// sub-network records and a workspace.
struct Fixture
{
    explicit Fixture(const QString &scenFile = kDemoScen) : workspace(TarvoWorkspace::fromScenFile(scenFile))
    {
        const QStringList elements[] = {
            {"name=N1", "type=n"},
            {"name=N2", "type=n"},
            {"name=C1", "type=c", "node1=N1", "node2=N2", "cchar=T_RB38", "drive=D1", "mode=po"},
            {"name=D1", "type=d", "gasnode=N1", "echar=P_GT25", "driven=C1"},
            {"name=C12", "type=c", "node1=N1", "node2=N2", "cchar=K_B12", "mode=off"},
            {"name=C3", "type=c", "node1=N1", "node2=N2", "cchar=T_RF24", "mode=po"},
            {"name=C4", "type=c", "node1=N1", "node2=N2", "cchar=T_RF24"},
            {"name=D4", "type=d", "gasnode=N1", "echar=M_EM12", "driven=C12"},
            {"name=D5", "type=d", "gasnode=N1", "echar=M_EM12", "driven=GONE"},
            {"name=D6", "type=d", "gasnode=N1", "echar=M_EM12"},
            {"name=CX", "type=c", "node1=N1", "node2=N2", "cchar=T_NONE"},
            {"name=P1", "type=p", "node1=N1", "node2=N2"},
        };
        for (const QStringList &e : elements)
            net.addElement(elementOf(e));
        SubnetRecordMap &records = view.netUpdate().subnetRecords;
        auto record = [&](const QString &name, const QStringList &edges, const QStringList &nodes,
                          const QStringList &children) {
            SubnetRecord r;
            r.name = name;
            r.edges = edges;
            r.nodes = nodes;
            r.children = children;
            records[name] = r;
        };
        record("TWO", {"C1", "C12", "P1"}, {"N1"}, {});
        record("THREE", {"C1", "C12", "C3", "C4"}, {"D4", "D5", "D6", "N1"}, {});
        record("OUTER", {"C3"}, {}, {"INNER", "MISSING"});
        record("INNER", {"C4"}, {"D1"}, {"DEEP"});
        record("DEEP", {"C12"}, {}, {});
        record("BAD", {"CX", "C3"}, {}, {});
    }

    NetData net;
    NetVisControl view{&net, QString()};
    TarvoWorkspace workspace;
    TarvoStackedWidget list;
};

} // namespace

class TestOpenCharacteristics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nameLists_data();
    void nameLists();
    void compressorWithDrive();
    void compressorWithoutDrive();
    void repeatedRequestRaises();
    void openWindowOfAnotherNameContainingIt();
    void activeOfTwoAndOfMore_data();
    void activeOfTwoAndOfMore();
    void allOfUnknownOpensNothing();
    void nodeIsNotOpened();
    void unknownNameStopsTheRequest();
    void missingDatabaseWarnsAndStops();
    void databaseOfTheUserFolder();
    void dataWithoutAvailabilityStops();
    void refusalIsToldOnce_data();
    void refusalIsToldOnce();
    void mainWindowRoute();
    void oneBoxPerRefusal_data();
    void oneBoxPerRefusal();
    void windowsOutliveTheirModel();
    void windowsFollowTheNextOpening_data();
    void windowsFollowTheNextOpening();
    void databaseThatIsNoFile_data();
    void databaseThatIsNoFile();

private:
    QTemporaryDir m_home;
    std::unique_ptr<WiringCheck> m_check;
};

void TestOpenCharacteristics::initTestCase()
{
    // The user folder of this run, empty until a test puts a database there.
    QVERIFY(m_home.isValid());
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("user")));
    qputenv("TARVOHOME", m_home.path().toUtf8());
}

void TestOpenCharacteristics::init()
{
    m_check = std::make_unique<WiringCheck>();
}

void TestOpenCharacteristics::cleanup()
{
    closeAllWindows();
    QFile::remove(m_home.filePath(QStringLiteral("user/verdichter_daten.txt")));
    QDir(m_home.path()).rmdir(QStringLiteral("user/verdichter_daten.txt"));
    QVERIFY_WIRED(*m_check);
    m_check.reset();
}

void TestOpenCharacteristics::nameLists_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("filter");
    QTest::newRow("compressor with its drive") << "C1" << QStringList{"C1", "D1"} << false;
    QTest::newRow("names without regard to case") << "c1" << QStringList{"c1", "D1"} << false;
    QTest::newRow("drive with its compressor") << "D1" << QStringList{"D1", "C1"} << false;
    QTest::newRow("drive of a missing compressor") << "D5" << QStringList{"D5"} << false;
    QTest::newRow("compressor without drive") << "C3" << QStringList{"C3"} << false;
    QTest::newRow("unknown name") << "NOPE" << QStringList{"NOPE"} << false;
    QTest::newRow("ALL of: compressors and drives, edges first") << "ALL of THREE"
                                                                 << QStringList{"C1", "C12", "C3", "C4", "D4", "D5", "D6"}
                                                                 << false;
    QTest::newRow("ALL active of two") << "ALL active of TWO" << QStringList{"C1", "C12"} << false;
    QTest::newRow("ALL active of more") << "ALL active of THREE"
                                        << QStringList{"C1", "C12", "C3", "C4", "D4", "D5", "D6"} << true;
    QTest::newRow("one level of nesting") << "ALL of OUTER" << QStringList{"C3", "C4", "D1"} << false;
    QTest::newRow("record by name without regard to case") << "ALL of two" << QStringList{"C1", "C12"} << false;
    QTest::newRow("ALL of unknown") << "ALL of NONE" << QStringList() << false;
    QTest::newRow("prefix is case-sensitive") << "all of TWO" << QStringList{"all of TWO"} << false;
}

void TestOpenCharacteristics::nameLists()
{
    QFETCH(QString, request);
    QFETCH(QStringList, names);
    QFETCH(bool, filter);
    Fixture f;
    bool activity = !filter;
    QCOMPARE(characteristicsNameList(request, f.net, f.view.netUpdate().subnetRecords, activity), names);
    QCOMPARE(activity, filter);
}

void TestOpenCharacteristics::compressorWithDrive()
{
    Fixture f;
    openCharacteristics(QStringLiteral("C1"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), (QStringList{"C1", "D1"}));
    QCOMPARE(f.list.titles(), (QStringList{"Characteristics T_RB38 of element C1",
                                           "Characteristics P_GT25 of element D1"}));
    QVERIFY(f.list.isVisible());
    TarvoCharact2D *c1 = openCharacteristicWindow(QStringLiteral("C1"));
    TarvoCharact2D *d1 = openCharacteristicWindow(QStringLiteral("d1"));
    QVERIFY(c1 && d1 && c1->isVisible() && d1->isVisible());
    QVERIFY(!c1->parent());
    // Cascaded: the second window beside the first, 32 pixels further.
    QCOMPARE(d1->pos(), c1->pos() + QPoint(32, 32));
    QCOMPARE(c1->charactData()->outDir, f.workspace.workDir());
}

void TestOpenCharacteristics::compressorWithoutDrive()
{
    Fixture f;
    openCharacteristics(QStringLiteral("C3"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), QStringList{"C3"});
    QCOMPARE(f.list.titles().size(), 1);
    QVERIFY(!f.list.isVisible());
}

void TestOpenCharacteristics::repeatedRequestRaises()
{
    Fixture f;
    openCharacteristics(QStringLiteral("C3"), f.view, f.workspace, &f.list);
    QPointer<TarvoCharact2D> first = openCharacteristicWindow(QStringLiteral("C3"));
    first->hide();
    LogCapture log;
    openCharacteristics(QStringLiteral("c3"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), QStringList{"C3"});
    QVERIFY(first && first->isVisible());
    QCOMPARE(f.list.titles().size(), 1);
    QCOMPARE(log.count(QtDebugMsg, "Characteristics widget of element c3 already opened."), 1);
}

void TestOpenCharacteristics::openWindowOfAnotherNameContainingIt()
{
    Fixture f;
    openCharacteristics(QStringLiteral("C12"), f.view, f.workspace, &f.list);
    openCharacteristics(QStringLiteral("C1"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), (QStringList{"C1", "C12", "D1"}));
}

void TestOpenCharacteristics::activeOfTwoAndOfMore_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("opened");
    // Two names: the filter is off, C12 opens although its mode is "off".
    QTest::newRow("two") << "ALL active of TWO" << QStringList{"C1", "C12"};
    // C12 is off, C4 has no mode, D4 drives C12, D6 drives nothing; D5's
    // compressor is missing, so it is taken.
    QTest::newRow("more") << "ALL active of THREE" << QStringList{"C1", "C3", "D5"};
    QTest::newRow("all") << "ALL of THREE" << QStringList{"C1", "C12", "C3", "C4", "D4", "D5", "D6"};
}

void TestOpenCharacteristics::activeOfTwoAndOfMore()
{
    QFETCH(QString, request);
    QFETCH(QStringList, opened);
    Fixture f;
    openCharacteristics(request, f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), opened);
    QCOMPARE(f.list.titles().size(), opened.size());
    QVERIFY(f.list.isVisible());
}

void TestOpenCharacteristics::allOfUnknownOpensNothing()
{
    Fixture f;
    openCharacteristics(QStringLiteral("ALL of NONE"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), QStringList());
    QVERIFY(f.list.titles().isEmpty());
    QVERIFY(!f.list.isVisible());
}

void TestOpenCharacteristics::nodeIsNotOpened()
{
    Fixture f;
    LogCapture log;
    openCharacteristics(QStringLiteral("N1"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), QStringList());
    QCOMPARE(log.count(QtDebugMsg, "Open for element N1"), 1);
    QCOMPARE(log.findings(), QStringList());
}

void TestOpenCharacteristics::unknownNameStopsTheRequest()
{
    Fixture f;
    // A name the model does not hold ends the request silently.
    openCharacteristics(QStringLiteral("NOPE"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), QStringList());
    QVERIFY(!f.list.isVisible());
}

void TestOpenCharacteristics::missingDatabaseWarnsAndStops()
{
    Fixture f(kPlainScen);
    LogCapture log;
    openCharacteristics(QStringLiteral("C1"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), QStringList());
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{"\"File with characteristic data does not exist: :/user/verdichter_daten.txt\""});
    QVERIFY(!f.list.isVisible());
}

void TestOpenCharacteristics::databaseOfTheUserFolder()
{
    const QString userDatabase = m_home.filePath(QStringLiteral("user/verdichter_daten.txt"));
    QVERIFY(QFile::copy(kDemoDatabase, userDatabase));
    Fixture f(kPlainScen);
    LogCapture log;
    openCharacteristics(QStringLiteral("C3"), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), QStringList{"C3"});
    QCOMPARE(log.texts(QtWarningMsg), QStringList{"\"reading characteristics from default data!\""});
    QCOMPARE(log.count(QtDebugMsg, "read characteristics from default data"), 1);
    QCOMPARE(log.count(QtDebugMsg, "cdb: " + userDatabase), 1);
}

void TestOpenCharacteristics::dataWithoutAvailabilityStops()
{
    Fixture f;
    LogCapture log;
    // CX's characteristic is not in the database: the request ends there,
    // before C3, with a warning that says why.
    openCharacteristics(QStringLiteral("ALL of BAD"), f.view, f.workspace, &f.list);
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{"\"Could not open characteristics (availability: comp 0, drive 0)\\nCould not find section: "
                         "T_NONE in file " + QFileInfo(kDemoDatabase).canonicalFilePath() + "\""});
    QCOMPARE(log.count(QtInfoMsg, "Could not find section: T_NONE"), 1);
    QCOMPARE(openWindows(), QStringList());
    QVERIFY(f.list.titles().isEmpty());
    QVERIFY(!f.list.isVisible());
}

// A refused record is told in one box: the warning of the opening names
// the reason; the record's own and its readers' messages go to the log.
void TestOpenCharacteristics::refusalIsToldOnce_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QStringList>("boxes"); // after "reading characteristics from default data!"

    const QString notOpened = QStringLiteral("Could not open characteristics (availability: comp 0, drive 0)");
    QTest::newRow("map efficiency out of range")
        << QStringList{"name=CE", "type=c", "cchar=TEFFHIGH"}
        << QStringList{notOpened + "\nTEFFHIGH, file {db}, line 92: the efficiency 1.85 lies outside (0, 1]; 2 of "
                                   "the map's 4 efficiencies are not in (0, 1] (also line 93: -0.59)"};
    QTest::newRow("map header written twice")
        << QStringList{"name=CE", "type=c", "cchar=THEAD2"}
        << QStringList{notOpened + "\nTHEAD2, file {db}, line 168: THEAD2 is not a number"};
    QTest::newRow("map of two speeds")
        << QStringList{"name=CE", "type=c", "cchar=TTWO"}
        << QStringList{notOpened + "\nTTWO, file {db}, line 117: the map has two speeds; it needs at least three "
                                   "speeds, each with a surge point with head and flow"};
    // The generic file beside the database is not there: the log says so,
    // the box names the file that was read.
    QTest::newRow("map section missing")
        << QStringList{"name=CE", "type=c", "cchar=T_NONE"}
        << QStringList{notOpened + "\nCould not find section: T_NONE in file {db}"};
    QTest::newRow("compressor that names no characteristic")
        << QStringList{"name=CE", "type=c"}
        << QStringList{notOpened + "\nCE names no compressor characteristic (no key \"cchar\")"};
    QTest::newRow("drive value that is no number")
        << QStringList{"name=DE", "type=d", "echar=PNAN"}
        << QStringList{notOpened + "\nPNAN, file {db}, line 52: nan is not a finite number"};
}

void TestOpenCharacteristics::refusalIsToldOnce()
{
    QFETCH(QStringList, props);
    QFETCH(QStringList, boxes);
    const QString database = m_home.filePath(QStringLiteral("user/verdichter_daten.txt"));
    QVERIFY(QFile::copy(QStringLiteral(TARVO_TEST_DATA "/charact/axes.txt"), database));
    const QString generic = m_home.filePath(QStringLiteral("user/generic_daten.txt"));
    Fixture f(kPlainScen);
    f.net.addElement(elementOf(props));

    TarvoMsg::BoxHold hold;
    openCharacteristics(props.front().mid(5), f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), QStringList());
    QStringList expected{"reading characteristics from default data!"};
    for (QString box : boxes)
        expected << box.replace(QStringLiteral("{db}"), database)
                        .replace(QStringLiteral("{generic}"), generic);
    QCOMPARE(hold.texts(), expected);
}

void TestOpenCharacteristics::mainWindowRoute()
{
    TarvoViewer viewer;
    viewer.openFile(kDemoScen);
    TarvoStackedWidget *first = viewer.charWindowList;
    QVERIFY(first);
    QCOMPARE(first->parent(), &viewer);

    // The picker's action opens the compressor and its drive.
    emit viewer.netVis.netPicker().elementAction(QStringLiteral("C_main"), NetPicker::OpenCharacteristics);
    QCOMPARE(openWindows(), (QStringList{"C_main", "D_main"}));
    QVERIFY(first->isVisible());
    // Other actions open nothing here.
    emit viewer.netVis.netPicker().elementAction(QStringLiteral("C_stor"), NetPicker::EditProperties);
    QCOMPARE(openWindows().size(), 2);

    // A closed window is opened again from its entry in the list.
    openCharacteristicWindow(QStringLiteral("D_main"))->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(openWindows(), QStringList{"C_main"});
    auto *tree = first->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    QTreeWidgetItem *entry = tree->findItems(QStringLiteral("Characteristics P_GT25 of element D_main"),
                                             Qt::MatchExactly).value(0);
    QVERIFY(entry);
    emit tree->itemClicked(entry, 0);
    QCOMPARE(openWindows(), (QStringList{"C_main", "D_main"}));
    QCOMPARE(first->titles().size(), 2);

    // Later openings keep the one list: no list is left behind per opening,
    // and the list still reaches the windows.
    for (int i = 0; i < 5; ++i)
        viewer.openFile(kDemoScen);
    QCOMPARE(viewer.charWindowList, first);
    QCOMPARE(viewer.findChildren<TarvoStackedWidget *>().size(), 1);
    closeAllWindows();
    emit tree->itemClicked(entry, 0);
    QCOMPARE(openWindows(), (QStringList{"C_main", "D_main"}));
    QCOMPARE(viewer.charWindowList->titles().size(), 2);
    // One action, one request: no second connection after the reopening.
    closeAllWindows();
    emit viewer.netVis.netPicker().elementAction(QStringLiteral("C_stor"), NetPicker::OpenCharacteristics);
    QCOMPARE(openWindows(), (QStringList{"C_stor", "D_stor"}));
}

// The main window's road with every box kept: records appended to the
// demo's database, opened from the plot's element action.  Each refusal is
// one box that names the record, the file and the line where known, and
// what is wrong; a compressor whose drive cannot be had opens with one
// box that says why; the demo's own records open without one.  {db} is
// the database, {+n} its line n of the appended records.
void TestOpenCharacteristics::oneBoxPerRefusal_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("boxes");

    const QString notOpened = QStringLiteral("Could not open characteristics (availability: comp 0, drive 0)\n");
    const QString noDrive = QStringLiteral("; T_RB38 is shown without its drive");
    const QStringList none;

    // Compressors.
    QTest::newRow("map with one row in decimal commas")
        << "C_COMMA1" << none
        << QStringList{notOpened + "T_COMMA1, file {db}, line {+13}: 6,61 is not a number (decimal comma?)"};
    QTest::newRow("map in decimal commas throughout")
        << "C_COMMAS" << none
        << QStringList{notOpened + "T_COMMAS, file {db}, line {+22}: 0,82 is not a number (decimal comma?)"};
    QTest::newRow("map with a head typed 12.5x")
        << "C_TYPO" << none << QStringList{notOpened + "T_TYPO, file {db}, line {+40}: 12.5x is not a number"};
    QTest::newRow("piston compressor in decimal commas")
        << "C_KCOMMA" << none
        << QStringList{notOpened + "K_COMMA, file {db}, line {+49}: 0,05 is not a number (decimal comma?)"};
    QTest::newRow("map section missing")
        << "C_NOPE" << none << QStringList{notOpened + "Could not find section: T_NOPE in file {db}"};

    // Drives.
    QTest::newRow("gas turbine with one temperature line")
        << "D_ONE" << none
        << QStringList{notOpened + "P_ONE, file {db}, line {+51}: the section has one temperature line; a drive of "
                                   "type P needs at least three"};
    QTest::newRow("gas turbine with two temperature lines")
        << "D_TWO" << none
        << QStringList{notOpened + "P_TWO, file {db}, line {+58}: the section has two temperature lines; a drive of "
                                   "type P needs at least three"};
    QTest::newRow("gas turbine in decimal commas")
        << "D_COMMA" << none
        << QStringList{notOpened + "P_COMMA, file {db}, line {+70}: 20816,5 is not a number (decimal comma?)"};
    QTest::newRow("gas turbine with descending speeds")
        << "D_DESC" << none
        << QStringList{notOpened + "P_DESC, file {db}, line {+78}: the speeds must increase, but 7000 follows 7500"};
    QTest::newRow("drive of an unknown type")
        << "D_X" << none << QStringList{notOpened + "warning: element X_GT has wrong or unsupported type"};
    QTest::newRow("drive section missing")
        << "D_NOPE" << none << QStringList{notOpened + "Could not find drive: P_NOPE in file {db}"};

    // A good map whose drive cannot be had: the map opens, one box says why.
    QTest::newRow("good map, drive section missing")
        << "C_GOOD_NOPE" << QStringList{"C_GOOD_NOPE"}
        << QStringList{"Could not find drive: P_NOPE in file {db}" + noDrive};
    QTest::newRow("good map, drive of an unknown type")
        << "C_GOOD_Q" << QStringList{"C_GOOD_Q"} << QStringList{"warning: drive Q_GT has unknown type" + noDrive};
    // With the drive element in the model as well: the drive's refusal is
    // the one already told.
    QTest::newRow("good map, drive element with one temperature line")
        << "C_GOOD_ONE" << QStringList{"C_GOOD_ONE"}
        << QStringList{"P_ONE, file {db}, line {+51}: the section has one temperature line; a drive of type P needs "
                       "at least three" + noDrive};

    // The demo's own records, beside the appended ones: no box.
    QTest::newRow("demo: turbo compressor") << "C_main" << QStringList{"C_main", "D_main"} << none;
    QTest::newRow("demo: gas turbine") << "D_main" << QStringList{"C_main", "D_main"} << none;
    QTest::newRow("demo: piston compressor") << "C_stor" << QStringList{"C_stor", "D_stor"} << none;
    QTest::newRow("demo: electric motor") << "D_stor" << QStringList{"C_stor", "D_stor"} << none;
    QTest::newRow("demo: station unit A") << "CS2|C_A" << QStringList{"CS2|C_A", "CS2|DA"} << none;
    QTest::newRow("demo: gas engine") << "CS2|DA" << QStringList{"CS2|C_A", "CS2|DA"} << none;
    QTest::newRow("demo: station unit B") << "CS2|C_B" << QStringList{"CS2|C_B", "CS2|DB"} << none;
    QTest::newRow("demo: steam turbine") << "CS2|DB" << QStringList{"CS2|C_B", "CS2|DB"} << none;
}

void TestOpenCharacteristics::oneBoxPerRefusal()
{
    QFETCH(QString, request);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, boxes);

    // The demo workspace with the records appended to its database.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(copyTree(QStringLiteral(TARVO_SOURCE_DIR "/examples/demo"), dir.path()));
    const QString database = dir.filePath(QStringLiteral("case1/verdichter_daten.txt"));
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const int offset = int(file.readAll().count('\n'));
    file.close();
    QFile appended(QStringLiteral(TARVO_TEST_DATA "/charact/refusals.txt"));
    QVERIFY(appended.open(QIODevice::ReadOnly));
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write(appended.readAll()) > 0);
    file.close();

    TarvoViewer viewer;
    viewer.openFile(dir.filePath(QStringLiteral("case1/scen1/scen1.scen")));
    const QStringList elements[] = {
        {"name=C_COMMA1", "cchar=T_COMMA1"},
        {"name=C_COMMAS", "cchar=T_COMMAS"},
        {"name=C_TYPO", "cchar=T_TYPO"},
        {"name=C_KCOMMA", "cchar=K_COMMA"},
        {"name=C_NOPE", "cchar=T_NOPE", "echar=P_GT25"},
        {"name=C_GOOD_NOPE", "cchar=T_RB38", "echar=P_NOPE"},
        {"name=C_GOOD_Q", "cchar=T_RB38", "echar=Q_GT"},
        {"name=C_GOOD_ONE", "cchar=T_RB38", "echar=P_ONE", "drive=D_GOOD_ONE"},
        {"name=D_ONE", "echar=P_ONE"},
        {"name=D_TWO", "echar=P_TWO"},
        {"name=D_COMMA", "echar=P_COMMA"},
        {"name=D_DESC", "echar=P_DESC"},
        {"name=D_X", "echar=X_GT"},
        {"name=D_NOPE", "echar=P_NOPE"},
        {"name=D_GOOD_ONE", "echar=P_ONE", "driven=C_GOOD_ONE"},
    };
    for (const QStringList &e : elements) {
        const bool drive = e.front().startsWith(QLatin1String("name=D"));
        viewer.netData.addElement(elementOf(
            e + (drive ? QStringList{"type=d", "gasnode=N_cs_suc"}
                       : QStringList{"type=c", "node1=N_cs_suc", "node2=N_cs_dis", "mode=po"})));
    }

    const QString db = viewer.workspace.compressorDataFile(QString());
    QCOMPARE(QFileInfo(db).canonicalFilePath(), QFileInfo(database).canonicalFilePath());
    QStringList expected;
    static const QRegularExpression line(QStringLiteral("\\{\\+(\\d+)\\}"));
    for (QString box : boxes) {
        box.replace(QStringLiteral("{db}"), db);
        QRegularExpressionMatch m;
        while ((m = line.match(box)).hasMatch())
            box.replace(m.capturedStart(), m.capturedLength(), QString::number(offset + m.captured(1).toInt()));
        expected << box;
    }

    TarvoMsg::BoxHold hold;
    emit viewer.netVis.netPicker().elementAction(request, NetPicker::OpenCharacteristics);
    QCOMPARE(hold.texts(), expected);
    QCOMPARE(openWindows(), opened);
}

void TestOpenCharacteristics::windowsOutliveTheirModel()
{
    QTemporaryDir out;
    TarvoViewer viewer;
    viewer.openFile(kDemoScen);
    emit viewer.netVis.netPicker().elementAction(QStringLiteral("C_main"), NetPicker::OpenCharacteristics);
    TarvoCharact2D *drive = openCharacteristicWindow(QStringLiteral("D_main"));
    TarvoCharact2D *compressor = openCharacteristicWindow(QStringLiteral("C_main"));
    QVERIFY(drive && compressor);
    QVERIFY(!drive->isDetached());

    // The model is emptied and filled again: the windows read its new
    // elements, never the discarded ones.
    viewer.openFile(kDemoScen);
    QCOMPARE(&drive->shownElement(), viewer.netData.getElement(QStringLiteral("D_main")));
    QCOMPARE(&compressor->shownElement(), viewer.netData.getElement(QStringLiteral("C_main")));
    QCOMPARE(drive->shownElement().value(QStringLiteral("name")), QStringLiteral("D_main"));
    drive->set_drive_WorkPoint(true);
    compressor->set_WorkPoint(true);
    QVERIFY(QMetaObject::invokeMethod(drive, "printPlot_driveChar_auto", Q_ARG(int, 320), Q_ARG(int, 240),
                                      Q_ARG(QString, out.path())));
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("main_lines.png"))) ||
            QFile::exists(out.filePath(QStringLiteral("D_main_lines.png"))));

    // A window closed just before an opening (deleted later) is left to its
    // deletion; its list entry stays, as for any closed window.
    QPointer<TarvoCharact2D> closed = compressor;
    const QString closedTitle = closed->windowTitle();
    QVERIFY(closed->close());
    viewer.openFile(kDemoScen2);
    QCOMPARE(&drive->shownElement(), viewer.netData.getElement(QStringLiteral("D_main")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closed);
    QCOMPARE(openWindows(), QStringList{"D_main"});
    QVERIFY(viewer.charWindowList->titles().contains(closedTitle));
}

// The windows of C_main and D_main, opened from the element's menu on the
// demo's scen1, and the next opening through File > Open.  Where the new
// network holds the element, each window shows what a window opened now
// would show: its working point and texts from the new network, its record
// read again from the new case's database when that is another file or the
// element names another characteristic, the list's entries following the
// titles.  Where it does not, or the record cannot be had, the window
// closes and leaves the list.  A refused file changes nothing.  {copy} is a
// copy of the demo, made as `prepare` says.
void TestOpenCharacteristics::windowsFollowTheNextOpening_data()
{
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("after"); // "follow", "closed", "kept"
    // Texts the map's working-point label of C_main holds afterwards.
    QTest::addColumn<QStringList>("mapHas");
    // The boxes of the opening, {db} the copy's database path; a refused
    // file has the one box that names it.
    QTest::addColumn<QStringList>("boxes");

    // scen1: rev 6329, perf 0.9344 MW, q 295, Tamb -5 C; scen2: rev 0,
    // power 0, q 162, Tamb 20 C.
    QTest::newRow("scen2 of the demo")
        << "" << kDemoScen2 << "follow"
        << QStringList{"rev: 0 1/min", "q: 162 ", "Tamb: 20 C"} << QStringList();
    QTest::newRow("a copy of the demo: another database, the map's comment changed")
        << "database changed" << "{copy}/case1/scen2/scen2.scen" << "follow"
        << QStringList{"rev: 0 1/min", "q: 162 "} << QStringList();
    QTest::newRow("the same database, C_main with another characteristic")
        << "another characteristic" << "{copy}/case1/scen2/scen2.scen" << "follow"
        << QStringList{"rev: 0 1/min", "q: 162 "} << QStringList();
    QTest::newRow("a network without C_main and D_main")
        << "" << QStringLiteral(TARVO_TEST_DATA "/openroad/ws/caseA/caseA.geom") << "closed" << QStringList()
        << QStringList();
    QTest::newRow("the new case's database a folder")
        << "database folder" << "{copy}/case1/scen2/scen2.scen" << "closed" << QStringList()
        << QStringList{"The characteristic windows of C_main, D_main were closed:\n"
                       "File with characteristic data {db} is a directory, not a file"};
    // Reading the record for the new network breaks off (memory running
    // out, another error): the windows close saying so, the network opens.
    QTest::newRow("the new case's database runs out of memory")
        << "database changed, reading it throws bad_alloc" << "{copy}/case1/scen2/scen2.scen" << "closed"
        << QStringList()
        << QStringList{"The characteristic windows of C_main, D_main were closed:\n"
                       "there was not enough memory to show them in the new network (std::bad_alloc)"};
    QTest::newRow("the new case's database ends in an error")
        << "database changed, reading it throws runtime_error" << "{copy}/case1/scen2/scen2.scen" << "closed"
        << QStringList()
        << QStringList{"The characteristic windows of C_main, D_main were closed:\n"
                       "showing them in the new network ended in an error (thrown in a test)"};
    QTest::newRow("a file that gives no network")
        << "" << QStringLiteral(TARVO_TEST_DATA "/openroad/ws/style.QSS") << "kept" << QStringList()
        << QStringList();
}

void TestOpenCharacteristics::windowsFollowTheNextOpening()
{
    QFETCH(QString, prepare);
    QFETCH(QString, file);
    QFETCH(QString, after);
    QFETCH(QStringList, mapHas);
    QFETCH(QStringList, boxes);

    QTemporaryDir copy;
    QVERIFY(copy.isValid());
    const QString copyDatabase = copy.filePath(QStringLiteral("case1/verdichter_daten.txt"));
    if (!prepare.isEmpty()) {
        QVERIFY(copyTree(QStringLiteral(TARVO_SOURCE_DIR "/examples/demo"), copy.path()));
        QVERIFY(QFile::remove(copyDatabase));
        if (prepare.startsWith(QLatin1String("database changed"))) {
            QVERIFY(QFile::copy(kDemoDatabase, copyDatabase));
            QVERIFY(replaceInFile(copyDatabase, "T_RB38 ! RB38 barrel compressor, CS1\n",
                                  "T_RB38 ! RB38 barrel compressor, CS1\n! as rebuilt in the copy\n"));
        } else if (prepare == QLatin1String("another characteristic")) {
            // The copy reads the demo's own database.
            QVERIFY(QFile::link(kDemoDatabase, copyDatabase));
            QVERIFY(replaceInFile(copy.filePath(QStringLiteral("case1/demo.geom")), "sm=800, cchar=T_RB38",
                                  "sm=800, cchar=T_RF24"));
        } else {
            QVERIFY(QDir().mkdir(copyDatabase));
        }
    }
    file.replace(QStringLiteral("{copy}"), copy.path());

    TarvoViewer viewer;
    viewer.resize(1200, 900);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.openFile(kDemoScen);
    openFromElementMenu(viewer, QStringLiteral("C_main"));
    QCOMPARE(openWindows(), (QStringList{"C_main", "D_main"}));
    QPointer<TarvoCharact2D> compressor = openCharacteristicWindow(QStringLiteral("C_main"));
    QPointer<TarvoCharact2D> drive = openCharacteristicWindow(QStringLiteral("D_main"));
    const QMap<QString, QStringList> before = shownByAll();
    // The demo's scen1 in the compressor's working-point text.
    for (const char *scen1 : {"rev: 6329 1/min", "q: 295 ", "Tamb: -5 C"})
        QVERIFY2(before["C_main"].at(1).contains(QLatin1String(scen1)), qPrintable(before["C_main"].at(1)));
    TarvoStackedWidget *list = viewer.charWindowList;
    QVERIFY(list);
    const QStringList titlesBefore = list->titles();
    QCOMPARE(titlesBefore.size(), 2);

    TarvoMsg::BoxHold hold;
    bool threw = false;
    if (prepare.contains(QLatin1String("throws"))) {
        setBeforeOpenHook([&](const QString &path) {
            // Every reading of the database breaks off, one for each window.
            if (QFileInfo(path).canonicalFilePath() != QFileInfo(copyDatabase).canonicalFilePath())
                return;
            threw = true;
            if (prepare.endsWith(QLatin1String("bad_alloc")))
                throw std::bad_alloc();
            throw std::runtime_error("thrown in a test");
        });
    }
    openThroughFileMenu(viewer, file);
    setBeforeOpenHook(nullptr);
    QCOMPARE(threw, prepare.contains(QLatin1String("throws")));

    if (after == QLatin1String("kept")) {
        QCOMPARE(viewer.statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
        QCOMPARE(hold.texts().size(), 1);
        QVERIFY2(hold.texts().at(0).contains(QFileInfo(file).fileName()), qPrintable(hold.texts().at(0)));
        QVERIFY(compressor && drive);
        QCOMPARE(shownByAll(), before);
        QVERIFY(!compressor->isDetached() && !drive->isDetached());
        QCOMPARE(list->titles(), titlesBefore);
        return;
    }
    QVERIFY(viewer.statusBar()->currentMessage() != QLatin1String("Invalid Workspace"));
    QStringList expectedBoxes;
    for (QString box : boxes)
        expectedBoxes << box.replace(QStringLiteral("{db}"), copyDatabase);
    QCOMPARE(hold.texts(), expectedBoxes);
    if (after == QLatin1String("closed")) {
        QTRY_VERIFY(compressor.isNull() && drive.isNull());
        QCOMPARE(openWindows(), QStringList());
        QCOMPARE(list->titles(), QStringList());
        return;
    }

    // The same windows, showing the new network.
    QVERIFY(compressor && drive);
    QCOMPARE(openWindows(), (QStringList{"C_main", "D_main"}));
    const QMap<QString, QStringList> following = shownByAll();
    for (const QString &text : mapHas)
        QVERIFY2(following["C_main"].at(1).contains(text), qPrintable(following["C_main"].at(1)));
    QVERIFY2(!following["D_main"].at(2).contains(QLatin1String("6329")), qPrintable(following["D_main"].at(2)));
    QVERIFY(following["C_main"] != before["C_main"]);
    // They read the new model's elements.
    for (TarvoCharact2D *w : {compressor.data(), drive.data()}) {
        QVERIFY(w->isVisible());
        QVERIFY(!w->isDetached());
        QCOMPARE(&w->shownElement(), viewer.netData.getElement(w->elementName()));
    }
    // The list holds the titles of the windows now.
    QStringList titles = list->titles();
    QStringList shownTitles{following["C_main"].at(0), following["D_main"].at(0)};
    titles.sort();
    shownTitles.sort();
    QCOMPARE(titles, shownTitles);
    if (compressor->charactData()->dataFile != QFileInfo(kDemoDatabase).canonicalFilePath())
        QCOMPARE(compressor->charactData()->dataFile, QFileInfo(copyDatabase).canonicalFilePath());
    QCOMPARE(compressor->charactData()->outDir, viewer.workspace.workDir());

    // Windows opened now show the same.
    closeAllWindows();
    openFromElementMenu(viewer, QStringLiteral("C_main"));
    QCOMPARE(shownByAll(), following);
}

// A folder (or anything else that is no file) where the case's or the
// user's database should be is named with why, on every road that reads
// the database; the embedded name is not told for it.  {case} and {user}
// stand for the two places.
void TestOpenCharacteristics::databaseThatIsNoFile_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("caseFolder");
    QTest::addColumn<QString>("user"); // "folder", "file" or "" (nothing)
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("boxes");

    const QString caseFolder = QStringLiteral("File with characteristic data {case} is a directory, not a file");
    const QString userFolder = QStringLiteral("File with characteristic data {user} is a directory, not a file");
    for (const QString &request : {QStringLiteral("C3"), QStringLiteral("ALL of TWO")}) {
        const QString road = request == QLatin1String("C3") ? QStringLiteral("element") : QStringLiteral("sub-network");
        QTest::addRow("%s: the case's database a folder", qPrintable(road))
            << request << true << "" << QStringList() << QStringList{caseFolder};
        QTest::addRow("%s: the user's database a folder", qPrintable(road))
            << request << false << "folder" << QStringList() << QStringList{userFolder};
        QTest::addRow("%s: both folders", qPrintable(road))
            << request << true << "folder" << QStringList() << QStringList{caseFolder + "\n" + userFolder};
    }
    QTest::newRow("element: the case's database a folder, the user's read")
        << "C3" << true << "file" << QStringList{"C3"}
        << QStringList{"reading characteristics from default data!\n" + caseFolder};
    QTest::newRow("element: no database anywhere")
        << "C3" << false << "" << QStringList()
        << QStringList{"File with characteristic data does not exist: :/user/verdichter_daten.txt"};
}

void TestOpenCharacteristics::databaseThatIsNoFile()
{
    QFETCH(QString, request);
    QFETCH(bool, caseFolder);
    QFETCH(QString, user);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, boxes);

    // A case without scenario: its database is verdichter_daten.txt in the
    // case folder.
    QTemporaryDir ws;
    QVERIFY(ws.isValid());
    QVERIFY(copyTree(QStringLiteral(TARVO_TEST_DATA "/openroad/ws/caseA"), ws.filePath(QStringLiteral("caseA"))));
    const QString casePath = ws.filePath(QStringLiteral("caseA/verdichter_daten.txt"));
    const QString userPath = m_home.filePath(QStringLiteral("user/verdichter_daten.txt"));
    if (caseFolder)
        QVERIFY(QDir().mkdir(casePath));
    if (user == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(userPath));
    else if (user == QLatin1String("file"))
        QVERIFY(QFile::copy(kDemoDatabase, userPath));

    Fixture f(ws.filePath(QStringLiteral("caseA/caseA.geom")));
    QCOMPARE(f.workspace.currentCase->compressorDataPath(), casePath);
    TarvoMsg::BoxHold hold;
    openCharacteristics(request, f.view, f.workspace, &f.list);
    QCOMPARE(openWindows(), opened);
    QStringList expected;
    for (QString box : boxes)
        expected << box.replace(QStringLiteral("{case}"), casePath).replace(QStringLiteral("{user}"), userPath);
    QCOMPARE(hold.texts(), expected);
}

QTEST_MAIN(TestOpenCharacteristics)
#include "tst_opencharacteristics.moc"
