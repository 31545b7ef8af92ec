// The road of opening a workspace in the main window: the style-sheet test,
// the resolution that keeps the shown workspace when a file gives no case,
// the title, the status and the model after each kind of file, the Open
// dialog, drops, and a request that arrives while an opening runs.

#include "app/tarvoviewer.h"

#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "app/netdata_viewsub.h"
#include "boxrecorder.h"
#include "colorbar.h"
#include "docks/tarvonetobjectcats.h"
#include "docks/tarvosearch.h"
#include "fakepictures.h"
#include "filemenu.h"
#include "logcapture.h"
#include "model/modeldisposal.h"
#include "plot/netpicker.h"
#include "docks/tarvopropviewer.h"
#include "plot/netplot.h"
#include "plot/netviscontrol.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "services/startup.h"
#include "services/tarvodialogs.h"
#include "services/tarvoenv.h"
#include "services/tarvogeneralprops.h"
#include "testfiles.h"
#include "unreadablekinds.h"
#include "services/fileaccess.h"
#include "services/tarvomsg.h"
#include "wiringcheck.h"

#include <QtTest>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <QPointer>

#include <qwt_plot.h>
#include <qwt_scale_widget.h>

#include <memory>
#include <new>
#include <random>
#include <stdexcept>

namespace {

const QString kRoad = QStringLiteral(TARVO_TEST_DATA "/openroad");
const QString kRoadRoot = kRoad + QStringLiteral("/ws");
const QString kDemoRoot = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");
const QString kDemoScen = kDemoRoot + QStringLiteral("/case1/scen1/scen1.scen");

// Sizes of the four containers of a model.
QList<int> countsOf(const NetData &net)
{
    return {int(net.nodes.size()), int(net.edges.size()), int(net.tBoxes.size()),
            int(net.assembledSubnets.size())};
}

// The model a file gives when opened without a window.
QList<int> headlessCounts(const QString &file)
{
    if (file.isEmpty())
        return {0, 0, 0, 0};
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture quiet;
    if (!openWorkspace(file, workspace, control))
        return {-1};
    return countsOf(net);
}

QString titleOf(const QString &root, const QString &caseName, const QString &scen = QString())
{
    QString t = QStringLiteral("Tarvo Reader ") + versionString() + QStringLiteral("  |  Workspace: ") + root
                + QStringLiteral("  |  CASE: ") + caseName;
    if (!scen.isEmpty())
        t += QStringLiteral("  |  SCEN: ") + scen;
    return t;
}

QString canonical(const QString &dir)
{
    return dir.isEmpty() ? QString() : QDir(dir).canonicalPath();
}


// A drag of `data` entering the window at its centre and dropped there, as a
// drag from a file manager arrives.
void dropOn(QWidget *window, QMimeData *data)
{
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

// Opens `path` in `window` the way `how` names: "command line" (what the
// window's construction does with its arguments), "drop", or "dialog" (the
// Open dialog, its chooser answered with the path).
void openBy(TarvoViewer &window, const QString &how, const QString &path)
{
    if (how == QLatin1String("command line")) {
        window.openFile(TarvoViewer::commandLineFile({QStringLiteral("TarvoViewer"), path}));
    } else if (how == QLatin1String("drop")) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        dropOn(&window, &data);
    } else {
        TarvoDialogs::ChooserGuard guard([path](const TarvoDialogs::Request &) {
            TarvoDialogs::Answer a;
            a.accepted = true;
            a.fileName = path;
            return a;
        });
        window.findChild<QAction *>(QStringLiteral("actionOpen"))->trigger();
    }
}

// Bytes of no text format, the same on every run.
QByteArray randomBytes(int size)
{
    std::mt19937 generator(52);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray out;
    out.reserve(size);
    for (int i = 0; i < size; ++i)
        out.append(char(byte(generator)));
    return out;
}

// A workspace ws/c/s in a scratch folder whose topology (and scenario) files
// are given; "" leaves a file out.
struct ScratchWorkspace
{
    QTemporaryDir dir;
    QString root() const { return dir.path() + QStringLiteral("/ws"); }
};


// A copy of the demo workspace, whose root's per-user settings file the test
// writes.
struct DemoCopy
{
    QTemporaryDir dir;
    bool copied = dir.isValid() && copyTree(kDemoRoot, dir.path() + QStringLiteral("/demo"));
    bool valid() const { return copied; }
    QString root() const { return dir.path() + QStringLiteral("/demo"); }
    // scen1 or scen2, text or JSON lines (".jsn").
    QString scen(int n, const QString &format) const
    {
        return root() + QStringLiteral("/case1/scen%1/scen%1.scen").arg(n) + format;
    }
    bool writeUserSettings(const QString &key, const QString &value) const
    {
        return writeFile(root() + QStringLiteral("/generalsettings_") + userName() + QStringLiteral(".csv"),
                         (key + QStringLiteral(";user keys;text;") + value + QStringLiteral(";;\n")).toUtf8());
    }
    // The window of the sub-network CS2, opened as Subnet > Show opens it.
    NetData_viewSub *openSubnetWindow(TarvoViewer &window) const
    {
        emit window.netVis.netPicker().elementAction(QStringLiteral("CS2"), NetPicker::Show);
        const QList<NetData_viewSub *> windows = window.netVis.netPlot()->findChildren<NetData_viewSub *>();
        return windows.isEmpty() ? nullptr : windows.last();
    }
};

// The stored fields of plot settings, in words.
QString storedSettings(const PlotSettings &s)
{
    QStringList t{s.colorFunc, s.widthFunc, s.nodeColorFunc, s.nodeSizeFunc, s.label_mode, s.layerProp,
                  s.edgeShowFlow, s.bgrColor.name(), s.edgeLabelsColor.name(), s.nodeLabelsColor.name(),
                  s.gridMajorColor.name(), s.gridMinorColor.name()};
    for (int v : {s.colorScalePos, s.legendPos, s.nodeMag, s.labelMargin, s.labelMag, s.arrowMag, s.symMag,
                  s.saturation, s.lightness, s.firstColor, s.lastColor, s.alphaSubnet, int(s.absColor),
                  int(s.absWidth), int(s.logScaleColor), int(s.fixAxesRatio), int(s.showXYaxes)})
        t << QString::number(v);
    for (double v : {s.edgeMag, s.edgeConst, s.logFactor, s.zoomFact, s.minVal_edgeColor, s.maxVal_edgeColor,
                     s.minVal_nodeColor, s.maxVal_nodeColor, s.minVal_Width, s.maxVal_Width})
        t << QString::number(v, 'g', 17);
    return t.join(QLatin1Char('|'));
}

// What the window shows of its network.
struct ShownNetwork
{
    QString title;
    QList<int> counts;
    QString value; // P of CS2|A1
    QString bar;
    QString subValue; // P of CS2|A1 in the sub-network window
    QString subBar;
    int searchResults = -1;
    QStringList categories;
    QString plotSettings;
    QString settings; // the general setting the test writes
    QString path;

    static ShownNetwork of(TarvoViewer &window, NetData_viewSub *sub)
    {
        ShownNetwork s;
        const QString node = QStringLiteral("CS2|A1");
        s.title = window.windowTitle();
        s.counts = countsOf(window.netData);
        if (const element *e = findPtr(window.netData.nodes, node))
            s.value = e->value(QStringLiteral("P"));
        s.bar = barRange(window.netVis.netPlot());
        if (sub) {
            if (const element *e = findPtr(sub->ownModel().nodes, node))
                s.subValue = e->value(QStringLiteral("P"));
            s.subBar = barRange(sub->ownView()->netPlot());
        }
        if (auto *search = window.findWidget<TarvoSearch>())
            if (auto *tree = search->findChild<QTreeWidget *>(QStringLiteral("treeWidget_searchResults")))
                s.searchResults = tree->topLevelItemCount();
        if (auto *cats = window.findWidget<TarvoNetObjectCats>())
            s.categories = cats->tableToCatMap().keys();
        s.plotSettings = storedSettings(window.netVis.netPlot()->settings);
        s.settings = tarvoGeneralProps::get(QStringLiteral("opening probe"));
        s.path = window.netVis.path();
        return s;
    }
};

} // namespace

class tst_openfile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_first;  // a workspace with per-user settings
    QTemporaryDir m_second; // another one, whose settings partly overlap
    QTemporaryDir m_home;   // the program's folder: its user folder holds a style sheet only while a row puts one there

private slots:
    void initTestCase()
    {
        QVERIFY(m_first.isValid() && m_second.isValid() && m_home.isValid());
        // Fixed before anything asks for the user folder; empty, it gives the
        // embedded defaults.
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("user")));
        qputenv("TARVOHOME", QFile::encodeName(m_home.path()));
        QVERIFY(copyTree(kRoadRoot + QStringLiteral("/caseA"), m_first.path() + QStringLiteral("/caseA")));
        QVERIFY(copyTree(kRoadRoot + QStringLiteral("/caseA"), m_second.path() + QStringLiteral("/caseA")));
        const QString settings = QStringLiteral("/generalsettings_") + userName() + QStringLiteral(".csv");
        QVERIFY(writeFile(m_first.path() + settings, "road first;user keys;text;1;;\n"
                                                     "road shared;user keys;text;first;;\n"));
        QVERIFY(writeFile(m_second.path() + settings, "road shared;user keys;text;second;;\n"));
    }

    void openFileRoad_data()
    {
        QTest::addColumn<QString>("first");   // opened before, "" for none
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");  // a prefix of the status message
        QTest::addColumn<QString>("modelOf"); // the file whose model is shown afterwards
        QTest::addColumn<QString>("path");    // the main view's working directory
        QTest::addColumn<QStringList>("settings"); // "name=value" after the opening

        const QString demoTitle = titleOf(kDemoRoot, QStringLiteral("case1"), QStringLiteral("scen1"));
        const QString demoDir = kDemoRoot + QStringLiteral("/case1/scen1");

        QTest::newRow("style sheet only") << "" << kRoad + "/x.qss" << "Tarvo Reader"
                                          << "No Workspace loaded" << "" << "" << QStringList();
        QTest::newRow("style sheet in capitals") << kDemoScen << kRoadRoot + "/style.QSS" << demoTitle
                                                 << "Invalid Workspace" << kDemoScen << demoDir
                                                 << QStringList();
        QTest::newRow("missing file") << kDemoScen << kRoadRoot + "/caseA/sA/none.scen" << demoTitle
                                      << "Invalid Workspace" << kDemoScen << demoDir << QStringList();
        QTest::newRow("geometry only") << "" << kRoadRoot + "/caseA/caseA.geom"
                                       << titleOf(kRoadRoot, QStringLiteral("caseA")) << "Startup finished in "
                                       << kRoadRoot + "/caseA/caseA.geom" << kRoadRoot + "/caseA"
                                       << QStringList();
        QTest::newRow("text scenario") << "" << kDemoScen << demoTitle << "Startup finished in " << kDemoScen
                                       << demoDir << QStringList();
        QTest::newRow("JSON-lines scenario") << "" << kDemoScen + ".jsn" << demoTitle << "Startup finished in "
                                             << kDemoScen + ".jsn" << demoDir << QStringList();
        const QString secondScen = m_second.path() + QStringLiteral("/caseA/sA/sA.scen");
        QTest::newRow("second opening") << m_first.path() + "/caseA/caseA.geom" << secondScen
                                        << titleOf(m_second.path(), QStringLiteral("caseA"), QStringLiteral("sA"))
                                        << "Startup finished in " << secondScen
                                        << m_second.path() + "/caseA/sA"
                                        << QStringList{"road first=1", "road shared=second"};
    }

    void openFileRoad()
    {
        QFETCH(QString, first);
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(QString, modelOf);
        QFETCH(QString, path);
        QFETCH(QStringList, settings);

        const QList<int> expectedCounts = headlessCounts(modelOf);
        QVERIFY(!expectedCounts.contains(-1));

        WiringCheck check;
        LogCapture log;
        auto window = std::make_unique<TarvoViewer>();
        const QString styleBefore = qApp->styleSheet();
        if (!first.isEmpty()) {
            window->openFile(first);
            QVERIFY(window->statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
        }
        const QString rootBefore = window->workspace.root();
        TarvoCase *const caseBefore = window->workspace.currentCase;
        QWidget *const centralBefore = window->centralWidget();

        window->openFile(file);

        QCOMPARE(window->windowTitle(), title);
        QVERIFY2(window->statusBar()->currentMessage().startsWith(status),
                 qPrintable(window->statusBar()->currentMessage()));
        QCOMPARE(countsOf(window->netData), expectedCounts);
        QCOMPARE(canonical(window->netVis.path()), canonical(path));
        for (const QString &s : settings) {
            const int eq = s.indexOf(QLatin1Char('='));
            QCOMPARE(tarvoGeneralProps::get(s.left(eq)), s.mid(eq + 1));
        }
        QVERIFY(!window->isOpening());
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoViewer::")), 0);

        if (file.endsWith(QStringLiteral(".qss"))) {
            // Only the style sheet: no busy road, no resolution.
            QCOMPARE(qApp->styleSheet(), QString::fromUtf8(readFile(file)));
            QCOMPARE(log.count(QtDebugMsg, QStringLiteral("opening file")), 0);
            QCOMPARE(window->centralWidget(), centralBefore);
            qApp->setStyleSheet(styleBefore);
        } else if (status == QLatin1String("Invalid Workspace")) {
            // One message names the file and says why, in plain words.
            const QStringList told = log.texts(QtCriticalMsg, QStringLiteral("Could not open "));
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.first().startsWith(QStringLiteral("\"Could not open ") + QDir::toNativeSeparators(file)
                                             + QStringLiteral(":\\nthe file ")),
                     qPrintable(told.first()));
            QVERIFY(!told.first().contains(QStringLiteral("::")));
            // Everything of the network on screen stays, its workspace too.
            QCOMPARE(window->workspace.root(), rootBefore);
            QCOMPARE(window->workspace.currentCase, caseBefore);
            QCOMPARE(window->centralWidget(), centralBefore);
            QCOMPARE(qApp->styleSheet(), styleBefore);
        } else {
            QCOMPARE(window->centralWidget(), static_cast<QWidget *>(window->netVis.netPlot()));
            QTRY_VERIFY(!window->findChild<QWidget *>(QStringLiteral("initLabel")));
            QCOMPARE(window->workspace.textFormat, !file.endsWith(QStringLiteral(".jsn")));
            // The opening's duration, in the status bar and as a console line.
            QCOMPARE(log.consoleCount(QStringLiteral("startup finished in")), first.isEmpty() ? 1 : 2);
        }
        QVERIFY_WIRED(check);
    }

    // A file that gives a case but no network (no topology, an empty one, one
    // of random bytes) is a failed opening: the network on screen stays with
    // its workspace, view, docks and title; one critical message names the
    // file and says why in words, with the count of unusable lines.
    void failedOpeningKeepsTheNetwork_data()
    {
        QTest::addColumn<QString>("file");       // below the scratch root
        QTest::addColumn<QString>("topology");   // the topology file the opening tries
        QTest::addColumn<QByteArray>("content"); // of the topology file; null: none
        QTest::addColumn<QString>("reason");

        QTest::newRow("empty scenario, no topology") << "c/s/e.scen" << "c/c.geom" << QByteArray()
                                                     << "does not exist";
        QTest::newRow("empty topology") << "c/c.geom" << "c/c.geom" << QByteArray("") << "is empty";
        QTest::newRow("blank lines and comments") << "c/c.geom" << "c/c.geom" << QByteArray("\n# a note\n\n")
                                                  << "only blank lines and comments";
        QTest::newRow("random bytes") << "c/c.geom" << "c/c.geom" << randomBytes(6000)
                                      << "lines could not be used";
        QTest::newRow("random bytes, JSON lines") << "c/c.geom.jsn" << "c/c.geom.jsn" << randomBytes(6000)
                                                  << "lines could not be used";
        QTest::newRow("unknown types only") << "c/c.geom" << "c/c.geom"
                                            << QByteArray("zz, name=A, x=0, y=0\nqq, name=B, x=1, y=0\n")
                                            << "2 lines could not be used";
    }

    void failedOpeningKeepsTheNetwork()
    {
        QFETCH(QString, file);
        QFETCH(QString, topology);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);

        ScratchWorkspace ws;
        const QString opened = ws.root() + QLatin1Char('/') + file;
        const QString topologyPath = ws.root() + QLatin1Char('/') + topology;
        if (file.endsWith(QStringLiteral(".scen")))
            QVERIFY(writeFile(opened, QByteArray()));
        if (!content.isNull())
            QVERIFY(writeFile(topologyPath, content));

        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        window.openFile(kDemoScen);
        const QString title = window.windowTitle();
        const QList<int> counts = countsOf(window.netData);
        TarvoCase *const caseBefore = window.workspace.currentCase;
        const QString pathBefore = window.netVis.path();
        const QString modeBefore = tarvoGeneralProps::get(QStringLiteral("BRESK mode"));
        const int docks = window.dockList.size();
        emit window.currentEleChanged(QStringLiteral("N_01"));
        auto *props = window.findWidget<TarvoPropViewer>();
        QVERIFY(props);
        QVERIFY2(props->windowTitle().startsWith(QStringLiteral("Properties of N_01 ")), qPrintable(props->windowTitle()));
        // The current element's marker included.
        const int items = window.netVis.netPlot()->plot->itemList().size();
        QVERIFY(items > 0);

        window.openFile(opened);

        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(countsOf(window.netData), counts);
        QCOMPARE(window.workspace.currentCase, caseBefore);
        QCOMPARE(window.workspace.root(), kDemoRoot);
        QCOMPARE(window.netVis.path(), pathBefore);
        QCOMPARE(window.dockList.size(), docks);
        QVERIFY2(props->windowTitle().startsWith(QStringLiteral("Properties of N_01 ")), qPrintable(props->windowTitle()));
        QCOMPARE(window.centralWidget(), static_cast<QWidget *>(window.netVis.netPlot()));
        QCOMPARE(window.netVis.netPlot()->plot->itemList().size(), items);
        QCOMPARE(tarvoGeneralProps::get(QStringLiteral("BRESK mode")), modeBefore);
        QCOMPARE(log.consoleCount(QStringLiteral("startup finished")), 1);

        // One critical message: the opened file, the topology file and the
        // reason in words, no function name.
        const QStringList critical = log.texts(QtCriticalMsg, QStringLiteral("Could not open"));
        QCOMPARE(critical.size(), 1);
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("readTopoAndScen")), 0);
        const QString message = critical.first();
        QVERIFY2(message.contains(opened) && message.contains(topologyPath) && message.contains(reason),
                 qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("::")) && !message.contains(QStringLiteral("readTopoAndScen")),
                 qPrintable(message));
        if (reason.contains(QStringLiteral("could not be used"))) {
            // The count is that of the lines the log names, and the log is named.
            const QRegularExpression count(QStringLiteral("(\\d+) lines? could not be used"));
            const QRegularExpressionMatch m = count.match(message);
            QVERIFY(m.hasMatch());
            const int unusable = m.captured(1).toInt();
            QVERIFY(unusable > 0);
            int named = 0;
            for (const QString &line : log.consoleTexts())
                named += line.contains(QStringLiteral(" (") + topologyPath + QLatin1Char(':'))
                         && line.contains(QStringLiteral("ERROR"));
            // Lines that do not decode are named by the reader's own warning.
            for (const QString &line : log.texts(QtWarningMsg, QStringLiteral(" (") + topologyPath + QLatin1Char(':')))
                named += line.startsWith(QStringLiteral("!!!!"))
                         || line.startsWith(QStringLiteral("ERROR: Line is not valid"));
            QCOMPARE(unusable, named);
            QVERIFY2(message.contains(logFilePath()), qPrintable(message));
        }
        QVERIFY_WIRED(check);
    }

    // With boxes allowed, a failed opening over a shown network shows exactly
    // one box, the critical one; the boxes of its reading (configuration
    // missing ...) stay in the log.
    void failedOpeningShowsOneBox()
    {
        ScratchWorkspace ws;
        const QString opened = ws.root() + QStringLiteral("/c/s/e.scen");
        QVERIFY(writeFile(opened, QByteArray()));
        LogCapture log;
        TarvoViewer window;
        window.openFile(kDemoScen);
        BoxRecorder recorder;
        window.openFile(opened);
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY2(recorder.boxes.first().startsWith(QStringLiteral("Critical: Could not open ") + opened),
                 qPrintable(recorder.boxes.first()));
        QVERIFY(log.count(QtWarningMsg, QStringLiteral("config file does not exist")) >= 1);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
    }

    // An opening that ends in an exception: out of memory, another error,
    // an unknown one; thrown while the file is read (the network on screen
    // not touched yet), while the case's plot settings are read (the new
    // network in place), or while a style sheet is read.
    void stoppedOpeningShowsOneBox_data()
    {
        QTest::addColumn<QString>("how");     // "command line", "dialog", "drop"
        QTest::addColumn<QString>("opened");  // "demo" or "style sheet"
        QTest::addColumn<QString>("thrower"); // the file whose reading throws (its name's end)
        QTest::addColumn<QString>("thrown");  // "bad_alloc", "runtime_error", "unknown"
        QTest::addColumn<QString>("words");
        QTest::newRow("out of memory reading the topology, command line")
            << "command line" << "demo" << "/demo.geom" << "bad_alloc" << "there was not enough memory for it (std::bad_alloc).";
        QTest::newRow("an error reading the case configuration, Open dialog")
            << "dialog" << "demo" << "/demo.geom.cfg" << "runtime_error" << "it ended in an error (thrown in a test).";
        QTest::newRow("an unknown error reading the topology, drop")
            << "drop" << "demo" << "/demo.geom" << "unknown" << "it ended in an unknown error.";
        QTest::newRow("out of memory reading the plot settings, command line")
            << "command line" << "demo" << "/plotsettings.ini" << "bad_alloc" << "there was not enough memory for it (std::bad_alloc).";
        QTest::newRow("out of memory reading a style sheet, drop")
            << "drop" << "style sheet" << "/look.qss" << "bad_alloc" << "there was not enough memory for it (std::bad_alloc).";
        QTest::newRow("an error reading a style sheet, Open dialog")
            << "dialog" << "style sheet" << "/look.qss" << "runtime_error" << "it ended in an error (thrown in a test).";
    }

    // The opening is told as a refused one is: one critical box (the real
    // box, answered) naming the file and what happened, "Invalid Workspace"
    // for a workspace; what is shown stays, and the next opening works.
    void stoppedOpeningShowsOneBox()
    {
        QFETCH(QString, how);
        QFETCH(QString, opened);
        QFETCH(QString, thrower);
        QFETCH(QString, thrown);
        QFETCH(QString, words);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sheet = dir.filePath(QStringLiteral("look.qss"));
        QVERIFY(writeFile(sheet, "QToolTip { color: #654321; }\n"));
        const QString path = opened == QLatin1String("demo") ? kDemoScen : sheet;

        LogCapture log;
        TarvoViewer window;
        const QString inUse = QStringLiteral("QToolTip { color: #123456; }");
        qApp->setStyleSheet(inUse);
        const bool intoShown = thrower != QLatin1String("/plotsettings.ini");
        if (intoShown && opened == QLatin1String("demo"))
            window.openFile(kDemoScen);
        const QString title = window.windowTitle();
        const QString status = window.statusBar()->currentMessage();
        const QList<int> counts = countsOf(window.netData);
        QWidget *const central = window.centralWidget();

        bool threw = false;
        setBeforeOpenHook([&](const QString &file) {
            if (threw || !file.endsWith(thrower))
                return;
            threw = true;
            if (thrown == QLatin1String("bad_alloc"))
                throw std::bad_alloc();
            if (thrown == QLatin1String("runtime_error"))
                throw std::runtime_error("thrown in a test");
            throw 52;
        });
        {
            BoxRecorder recorder;
            openBy(window, how, path);
            setBeforeOpenHook(nullptr);
            QVERIFY(threw);
            QCOMPARE(recorder.boxes.size(), 1);
            QCOMPARE(recorder.boxes.first(), QStringLiteral("Critical: Could not open %1:\n%2").arg(QDir::toNativeSeparators(path), words));
        }
        QVERIFY(!window.isOpening());
        if (opened == QLatin1String("style sheet")) {
            QCOMPARE(qApp->styleSheet(), inUse);
            QCOMPARE(window.statusBar()->currentMessage(), status);
        } else {
            QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
            if (intoShown) {
                // Thrown before anything on screen changed: the network shown stays.
                QCOMPARE(window.windowTitle(), title);
                QCOMPARE(countsOf(window.netData), counts);
                QCOMPARE(window.centralWidget(), central);
            }
        }
        // The next opening goes its way.
        window.openFile(path);
        if (opened == QLatin1String("style sheet")) {
            QCOMPARE(qApp->styleSheet(), QStringLiteral("QToolTip { color: #654321; }\n"));
        } else {
            QVERIFY2(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished")),
                     qPrintable(window.statusBar()->currentMessage()));
            QCOMPARE(countsOf(window.netData), headlessCounts(kDemoScen));
        }
        qApp->setStyleSheet(QString());
    }

    // Every file an opening reads, each made to throw in its turn (out of
    // memory, another error): the opening is refused with one box, and the
    // network on screen stays whole, as it was: title, model and values,
    // colour bar, an open sub-network window, the docks, the plot settings
    // and the general settings; the next opening goes its way.  The files
    // are those a normal opening of scen2 over scen1 reads (text and JSON
    // lines), listed as it reads them; the plot settings also through File >
    // Open and Qt's own file dialog.
    void failingFileKeepsTheShownNetwork_data()
    {
        QTest::addColumn<QString>("format"); // "" text, ".jsn" JSON lines
        QTest::addColumn<QString>("thrower"); // below the workspace copy
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("how");     // "command line" or "File menu"

        for (const QString &format : {QString(), QStringLiteral(".jsn")}) {
            DemoCopy demo;
            QVERIFY(demo.valid());
            QStringList read;
            {
                LogCapture quiet;
                TarvoViewer window;
                window.openFile(demo.scen(1, format));
                demo.openSubnetWindow(window);
                setBeforeOpenHook([&](const QString &path) {
                    const QString below = path.mid(demo.root().size() + 1);
                    if (path.startsWith(demo.root() + QLatin1Char('/')) && !read.contains(below))
                        read << below;
                });
                window.openFile(demo.scen(2, format));
                setBeforeOpenHook(nullptr);
            }
            QVERIFY(read.contains(QStringLiteral("case1/plotsettings.ini")));
            for (const QString &file : qAsConst(read)) {
                for (const char *thrown : {"bad_alloc", "runtime_error"})
                    QTest::addRow("%s %s%s", qPrintable(file), thrown, format.isEmpty() ? "" : ", JSON lines")
                        << format << file << thrown << "command line";
            }
            QTest::addRow("case1/plotsettings.ini bad_alloc%s, File menu", format.isEmpty() ? "" : ", JSON lines")
                << format << "case1/plotsettings.ini" << "bad_alloc" << "File menu";
        }
    }

    void failingFileKeepsTheShownNetwork()
    {
        QFETCH(QString, format);
        QFETCH(QString, thrower);
        QFETCH(QString, thrown);
        QFETCH(QString, how);

        DemoCopy demo;
        QVERIFY(demo.valid());
        LogCapture log;
        TarvoViewer window;
        window.resize(1200, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString settingsKey = QStringLiteral("opening probe");
        QVERIFY(demo.writeUserSettings(settingsKey, QStringLiteral("first")));
        window.openFile(demo.scen(1, format));
        QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished")));
        QPointer<NetData_viewSub> sub = demo.openSubnetWindow(window);
        QVERIFY(sub);
        // The root's settings file says otherwise now: the opening reads it.
        QVERIFY(demo.writeUserSettings(settingsKey, QStringLiteral("second")));

        const ShownNetwork before = ShownNetwork::of(window, sub);
        QCOMPARE(before.value, QStringLiteral("64.3246"));
        QCOMPARE(before.settings, QStringLiteral("first"));

        const QString path = demo.root() + QLatin1Char('/') + thrower;
        bool threw = false;
        setBeforeOpenHook([&](const QString &file) {
            if (threw || file != path)
                return;
            threw = true;
            if (thrown == QLatin1String("bad_alloc"))
                throw std::bad_alloc();
            throw std::runtime_error("thrown in a test");
        });
        const QString opened = demo.scen(2, format);
        {
            BoxRecorder recorder;
            if (how == QLatin1String("File menu"))
                openThroughFileMenu(window, opened);
            else
                window.openFile(opened);
            setBeforeOpenHook(nullptr);
            QVERIFY(threw);
            QCOMPARE(recorder.boxes.size(), 1);
            QVERIFY2(recorder.boxes.first().startsWith(QStringLiteral("Critical: Could not open %1:\n")
                                                           .arg(QDir::toNativeSeparators(opened))),
                     qPrintable(recorder.boxes.first()));
        }
        QVERIFY(!window.isOpening());
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
        QVERIFY(sub);
        const ShownNetwork after = ShownNetwork::of(window, sub);
        QCOMPARE(after.title, before.title);
        QCOMPARE(after.counts, before.counts);
        QCOMPARE(after.value, before.value);
        QCOMPARE(after.bar, before.bar);
        QCOMPARE(after.subValue, before.subValue);
        QCOMPARE(after.subBar, before.subBar);
        QCOMPARE(after.searchResults, before.searchResults);
        QCOMPARE(after.categories, before.categories);
        QCOMPARE(after.plotSettings, before.plotSettings);
        QCOMPARE(after.settings, before.settings);
        QCOMPARE(after.path, before.path);
        QCOMPARE(window.workspace.root(), demo.root());

        // The next opening goes its way.
        window.openFile(opened);
        QVERIFY2(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished")),
                 qPrintable(window.statusBar()->currentMessage()));
        const ShownNetwork next = ShownNetwork::of(window, sub);
        QVERIFY(next.title.endsWith(QStringLiteral("SCEN: scen2")));
        QCOMPARE(next.value, QStringLiteral("59.1954"));
        QCOMPARE(next.subValue, next.value);
        QCOMPARE(next.settings, QStringLiteral("second"));
    }

    // A file that gives no case, opened from the command line, the Open
    // dialog or a drop: one critical box names it and says why.
    void refusedOpeningShowsOneBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("file"); // below the scratch folder
        QTest::addColumn<QString>("why");
        QTest::newRow("missing file, command line") << "command line" << "ws/c/s/none.scen" << "does not exist.";
        QTest::newRow("directory named x.scen, drop") << "drop" << "ws/c/x.scen" << "is a directory, not a file.";
        QTest::newRow("notes.txt, Open dialog") << "dialog" << "ws/c/notes.txt"
                                                << "is neither a geometry nor a scenario file";
    }

    void refusedOpeningShowsOneBox()
    {
        QFETCH(QString, how);
        QFETCH(QString, file);
        QFETCH(QString, why);
        ScratchWorkspace ws;
        QVERIFY(QDir().mkpath(ws.root() + QStringLiteral("/c/x.scen")));
        QVERIFY(writeFile(ws.root() + QStringLiteral("/c/notes.txt"), "notes\n"));
        const QString path = ws.dir.path() + QLatin1Char('/') + file;

        LogCapture log;
        TarvoViewer window;
        BoxRecorder recorder;
        openBy(window, how, path);
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY2(recorder.boxes.first().startsWith(QStringLiteral("Critical: Could not open ")
                                                   + QDir::toNativeSeparators(path) + QStringLiteral(":\nthe file ")
                                                   + why),
                 qPrintable(recorder.boxes.first()));
        QVERIFY(!recorder.boxes.first().contains(QStringLiteral("::")));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
    }

    // An opening that succeeds while its readers skipped lines ends with one
    // warning: each file with its count of unusable lines, and the log.
    void skippedLinesAreTold_data()
    {
        QTest::addColumn<QByteArray>("geomExtra");
        QTest::addColumn<QByteArray>("scenExtra");
        QTest::addColumn<QStringList>("told"); // "file: count" below the case folder

        QTest::newRow("clean") << QByteArray() << QByteArray() << QStringList();
        QTest::newRow("unknown type in the topology")
            << QByteArray("zz, name=Q, x=1, y=1\n") << QByteArray() << QStringList{"caseA.geom: 1 line"};
        QTest::newRow("scenario lines without name or element")
            << QByteArray() << QByteArray("garbage without a name\nname=NOPE, p=1\n# a comment\n")
            << QStringList{"sA/sA.scen: 2 lines"};
        QTest::newRow("executable as the scenario")
            << QByteArray() << QByteArray("\x7f" "ELF\x02\x01\x01\n\x03\x00>\x00,\x01\n")
            << QStringList{"sA/sA.scen: 2 lines"};
        QTest::newRow("both") << QByteArray("just text\n") << QByteArray("x=1, y=2\n")
                              << QStringList{"caseA.geom: 1 line", "sA/sA.scen: 1 line"};
        QTest::newRow("node given twice")
            << QByteArray("n, name=a, x=5, y=5\n") << QByteArray()
            << QStringList{"caseA.geom: 1 line replaced an element of the same name"};
        QTest::newRow("name given twice on a line")
            << QByteArray("n, name=C, x=1, y=1, name=D\n") << QByteArray()
            << QStringList{"caseA.geom: 1 line named their element twice (the last name holds)"};
        QTest::newRow("skipped and replaced")
            << QByteArray("just text\nn, name=B, x=5, y=5\n") << QByteArray()
            << QStringList{"caseA.geom: 1 line; 1 line replaced an element of the same name"};
        // The file's four lines and the blank line added above come first.
        QTest::newRow("names in Latin-1")
            << QByteArray("n, name=Stra\xdf" "e_\xe4, x=1, y=2\nn, name=Stra\xdf" "e_\xf6, x=2, y=2\n") << QByteArray()
            << QStringList{"caseA.geom: not UTF-8 (first at line 6), read as Latin-1"};
    }

    void skippedLinesAreTold()
    {
        QFETCH(QByteArray, geomExtra);
        QFETCH(QByteArray, scenExtra);
        QFETCH(QStringList, told);

        QTemporaryDir dir;
        const QString caseDir = dir.path() + QStringLiteral("/caseA");
        QVERIFY(copyTree(kRoadRoot + QStringLiteral("/caseA"), caseDir));
        const QString geom = caseDir + QStringLiteral("/caseA.geom");
        const QString scen = caseDir + QStringLiteral("/sA/sA.scen");
        QVERIFY(writeFile(geom, readFile(geom) + "\n" + geomExtra));
        QVERIFY(writeFile(scen, readFile(scen) + "\n" + scenExtra));

        LogCapture log;
        TarvoViewer window;
        window.openFile(scen);
        QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
        const QStringList warnings = log.texts(QtWarningMsg, QStringLiteral("The network was opened, but"));
        QCOMPARE(warnings.size(), told.isEmpty() ? 0 : 1);
        if (told.isEmpty())
            return;
        const QString warning = warnings.first();
        for (const QString &t : told)
            QVERIFY2(warning.contains(caseDir + QLatin1Char('/') + t), qPrintable(warning));
        QCOMPARE(warning.count(QStringLiteral(": ")), told.size());
        QVERIFY2(warning.contains(logFilePath()), qPrintable(warning));
        // Lines skipped or not, the first words say what follows.
        QCOMPARE(warning.contains(QStringLiteral("could not be used")),
                 told.join(QString()).contains(QRegularExpression(QStringLiteral(": \\d+ lines?(;|$)"))));
        if (QByteArray(QTest::currentDataTag()) == "names in Latin-1") {
            QVERIFY(findPtr(window.netData.nodes, QStringLiteral("Stra\u00dfe_\u00e4")));
            QVERIFY(findPtr(window.netData.nodes, QStringLiteral("Stra\u00dfe_\u00f6")));
        }
    }

    // Elements that the network check removes are counted in the same one
    // warning after the opening, which points to the log.
    void removedElementsAreTold_data()
    {
        QTest::addColumn<QByteArray>("geomExtra");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("skipped");

        QTest::newRow("edge to a missing node") << QByteArray("p, name=P9, node1=A, node2=Z\n")
                                                << "1 element was removed by the network check." << false;
        QTest::newRow("two edges and a skipped line")
            << QByteArray("p, name=P8, node1=L, node2=L\njust text\np, name=P9, node1=A, node2=Z\n")
            << "2 elements were removed by the network check." << true;
    }

    void removedElementsAreTold()
    {
        QFETCH(QByteArray, geomExtra);
        QFETCH(QString, count);
        QFETCH(bool, skipped);

        QTemporaryDir dir;
        const QString caseDir = dir.path() + QStringLiteral("/caseA");
        QVERIFY(copyTree(kRoadRoot + QStringLiteral("/caseA"), caseDir));
        const QString geom = caseDir + QStringLiteral("/caseA.geom");
        QVERIFY(writeFile(geom, readFile(geom) + "\n" + geomExtra));

        LogCapture log;
        TarvoViewer window;
        window.openFile(caseDir + QStringLiteral("/sA/sA.scen"));
        QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
        QVERIFY(!window.netData.edges.count(QStringLiteral("P9")));
        const QStringList warnings = log.texts(QtWarningMsg, QStringLiteral("The network was opened, but"));
        QCOMPARE(warnings.size(), 1);
        const QString warning = warnings.first();
        QVERIFY2(warning.contains(count), qPrintable(warning));
        QCOMPARE(warning.contains(caseDir + QStringLiteral("/caseA.geom: 1 line")), skipped);
        QCOMPARE(warning.count(QStringLiteral("Each of them is in the log ") + logFilePath()), 1);
    }

    // With a scenario the result file of the sub-networks is read in the
    // opened file's format; a geometry opens without it.
    void resultFileOfTheFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withResults");
        QTest::newRow("text") << kDemoScen << true;
        QTest::newRow("JSON lines") << kDemoScen + ".jsn" << true;
        QTest::newRow("geometry") << kDemoRoot + "/case1/demo.geom" << false;
    }

    void resultFileOfTheFormat()
    {
        QFETCH(QString, file);
        QFETCH(bool, withResults);
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        window.openFile(file);
        const auto cs2 = window.netData.assembledSubnets.find(QStringLiteral("CS2"));
        QVERIFY(cs2 != window.netData.assembledSubnets.end());
        QCOMPARE(findPtr(cs2->second, QStringLiteral("P_in")) != nullptr, withResults);
        // The plot settings of the case are read after the results: the
        // demo's colour the edges by the pressure the results hold.
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("### Plot Settings file ")), 0);
        QCOMPARE(window.netVis.netPlot()->settings.colorFunc, QStringLiteral("P"));
        QVERIFY_WIRED(check);
    }

    // The plot settings file of the case is read into the main plot.
    void plotSettingsOfTheCase()
    {
        QTemporaryDir dir;
        QVERIFY(copyTree(kRoadRoot + QStringLiteral("/caseA"), dir.path() + QStringLiteral("/caseA")));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/caseA/plotsettings.ini"),
                          "[General]\ncolorFunc=D\n[magnitudes]\nlabelMag=7\n"));
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        window.openFile(dir.path() + QStringLiteral("/caseA/sA/sA.scen"));
        QCOMPARE(window.netVis.netPlot()->settings.colorFunc, QStringLiteral("D"));
        QCOMPARE(window.netVis.netPlot()->settings.labelMag, 7);
        QVERIFY_WIRED(check);
    }

    // The Open dialog asks for one file; a cancelled dialog opens nothing.
    void openDialog_data()
    {
        QTest::addColumn<QString>("answer"); // "" for Cancel
        QTest::addColumn<QString>("title");
        QTest::newRow("cancelled") << "" << "Tarvo Reader";
        QTest::newRow("geometry chosen") << kRoadRoot + "/caseA/caseA.geom"
                                         << titleOf(kRoadRoot, QStringLiteral("caseA"));
    }

    void openDialog()
    {
        QFETCH(QString, answer);
        QFETCH(QString, title);
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        QList<TarvoDialogs::Request> asked;
        TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
            asked << r;
            TarvoDialogs::Answer a;
            a.accepted = !answer.isEmpty();
            a.fileName = answer;
            return a;
        });
        auto *open = window.findChild<QAction *>(QStringLiteral("actionOpen"));
        QVERIFY(open);
        open->trigger();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().kind, TarvoDialogs::Request::OpenFile);
        QCOMPARE(asked.first().caption, QStringLiteral("Select Geometry or Scenario File"));
        QCOMPARE(asked.first().dir, TarvoViewer::openStartLocation(QCoreApplication::applicationDirPath()));
        QCOMPARE(asked.first().filter,
                 QStringLiteral("Scenario Files (*.scen *.scen.jsn);;Geom Files (*.geom *.geom.jsn)"));
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("opening file")), answer.isEmpty() ? 0 : 1);
        QVERIFY_WIRED(check);
    }

    void dragEnterNeedsUrls_data()
    {
        QTest::addColumn<bool>("withUrls");
        QTest::newRow("files") << true;
        QTest::newRow("text only") << false;
    }

    void dragEnterNeedsUrls()
    {
        QFETCH(bool, withUrls);
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        QMimeData data;
        if (withUrls)
            data.setUrls({QUrl::fromLocalFile(kDemoScen)});
        else
            data.setText(kDemoScen);
        QDragEnterEvent enter(window.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(&window, &enter);
        QCOMPARE(enter.isAccepted(), withUrls);
        QVERIFY_WIRED(check);
    }

    void dropOpensTheFirstFile_data()
    {
        QTest::addColumn<QStringList>("files"); // empty: plain text dropped
        QTest::addColumn<QString>("title");
        QTest::newRow("two files") << QStringList{kRoadRoot + "/caseA/caseA.geom", kDemoScen}
                                   << titleOf(kRoadRoot, QStringLiteral("caseA"));
        QTest::newRow("no URLs") << QStringList() << "Tarvo Reader";
    }

    void dropOpensTheFirstFile()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, title);
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        QMimeData data;
        if (files.isEmpty()) {
            data.setText(kDemoScen);
        } else {
            QList<QUrl> urls;
            for (const QString &f : files)
                urls << QUrl::fromLocalFile(f);
            data.setUrls(urls);
        }
        dropOn(&window, &data);
        QCOMPARE(window.windowTitle(), title);
        const QStringList opened = log.texts(QtDebugMsg, QStringLiteral("opening file"));
        QCOMPARE(opened.size(), files.isEmpty() ? 0 : 1);
        if (!files.isEmpty())
            QVERIFY2(opened.first().contains(files.first()), qPrintable(opened.first()));
        QVERIFY_WIRED(check);
    }

    // A drop that reaches the window while an opening processes its events
    // is refused: the opening goes on with its own workspace.
    void dropDuringAnOpeningIsRefused()
    {
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(kDemoScen)});
        // Delivered when the opening processes its pending events.
        bool dropped = false;
        QTimer::singleShot(0, &window, [&] {
            dropOn(&window, &data);
            dropped = true;
        });
        window.openFile(kRoadRoot + QStringLiteral("/caseA/caseA.geom"));
        QVERIFY(dropped);

        const QStringList refused = log.texts(QtWarningMsg, QStringLiteral("an opening is under way"));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().contains(kDemoScen), qPrintable(refused.first()));
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("opening file")), 1);
        QCOMPARE(window.windowTitle(), titleOf(kRoadRoot, QStringLiteral("caseA")));
        QCOMPARE(countsOf(window.netData), headlessCounts(kRoadRoot + QStringLiteral("/caseA/caseA.geom")));
        QVERIFY(!window.isOpening());

        // Once it has ended, the next request is served.
        window.openFile(kDemoScen);
        QCOMPARE(window.windowTitle(), titleOf(kDemoRoot, QStringLiteral("case1"), QStringLiteral("scen1")));
        QVERIFY_WIRED(check);
    }

    // An opening gives the shown network up as a whole: the window holds
    // only the new one, the old elements are freed by the disposal worker
    // and not on the way of the opening (which waits for nothing of it), and
    // the view goes on without reading anything of the old network (under the
    // address sanitizer).  A failed opening gives nothing up.
    void reopeningGivesTheNetworkUp_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opens");

        const QString small = kRoadRoot + QStringLiteral("/caseA/caseA.geom");
        QTest::newRow("text, then JSON lines") << kDemoScen << kDemoScen + ".jsn" << true;
        QTest::newRow("JSON lines, then text") << kDemoScen + ".jsn" << kDemoScen << true;
        QTest::newRow("larger, then smaller") << kDemoScen << small << true;
        QTest::newRow("smaller, then larger") << small << kDemoScen + ".jsn" << true;
        QTest::newRow("the same file again") << kDemoScen << kDemoScen << true;
        QTest::newRow("a file that gives no network") << kDemoScen << kRoadRoot + "/caseA/sA/none.scen" << false;
    }

    void reopeningGivesTheNetworkUp()
    {
        QFETCH(QString, first);
        QFETCH(QString, file);
        QFETCH(bool, opens);

        LogCapture log;
        auto window = std::make_unique<TarvoViewer>();
        window->openFile(first);
        QVERIFY(window->statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
        // A value text of the test's own in the first and the last element of
        // every filled container; while an element lives, the copy here
        // shares its text.
        const QString probeKey = QStringLiteral("reopening probe");
        QStringList probes;
        for (elements *container : window->netData.containersOf(NetData::AllTypes)) {
            if (container->empty())
                continue;
            for (element *ele : {&container->begin()->second, &container->rbegin()->second}) {
                if (findPtr(*ele, probeKey))
                    continue; // the only element of its container
                probes << QString::number(probes.size()) + QStringLiteral(" of ") + container->name();
                (*ele)[probeKey] = probes.last();
            }
        }
        QVERIFY(probes.size() >= 3);
        // The view holds every element: all selected, their outlines drawn.
        window->netVis.netPicker().selectAll();

        const QList<int> expected = opens ? headlessCounts(file) : countsOf(window->netData);
        {
            ModelDisposal::Hold worker; // takes up nothing meanwhile
            window->openFile(file);
            QCOMPARE(countsOf(window->netData), expected);
            int kept = 0;
            for (const elements *container : window->netData.containersOf(NetData::AllTypes))
                for (const auto &entry : *container)
                    kept += findPtr(entry.second, probeKey) ? 1 : 0;
            QCOMPARE(kept, opens ? 0 : probes.size());
            // Given up or kept, no element was freed on the opening's way.
            for (const QString &probe : probes)
                QVERIFY2(!probe.isDetached(), qPrintable(probe));
        }
        ModelDisposal::waitUntilFreed();
        for (const QString &probe : probes)
            QVERIFY2(probe.isDetached() == opens, qPrintable(probe));

        // The view and its docks go on with what they hold now.
        QwtFastPlot *plot = window->netVis.netPlot()->plot;
        plot->replot();
        QVERIFY(!plot->canvas()->grab().isNull());
        window->netVis.netPicker().selectAll();
        QTRY_VERIFY(!window->findChild<QWidget *>(QStringLiteral("initLabel")));
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoViewer::")), 0);
    }

    // A style sheet opened or dropped that is there but cannot be read (a
    // pipe, a device, one too large, a directory) or is not there: the
    // style sheet in use stays, and one warning names the file and why.
    void unreadableStyleSheetKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        for (const UnreadableKind &k : unreadableKinds(true))
            QTest::newRow(qPrintable(k.name)) << k.name << k.words;
        QTest::newRow("directory") << "directory" << "is a directory, not a file";
        QTest::newRow("absent") << "absent" << "does not exist";
    }

    void unreadableStyleSheetKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QTemporaryDir dir;
        const QString sheetFile = dir.filePath(QStringLiteral("new.qss"));
        if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(sheetFile));
        else if (kind != QLatin1String("absent"))
            QVERIFY(makeUnreadable(sheetFile, kind, wholeFileLimit));

        auto window = std::make_unique<TarvoViewer>();
        const QString inUse = QStringLiteral("QToolTip { color: #123456; }");
        qApp->setStyleSheet(inUse);
        LogCapture log;
        TarvoMsg::BoxHold boxes;
        window->openFile(sheetFile);
        QCOMPARE(qApp->styleSheet(), inUse);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().value(0).startsWith(
                     QStringLiteral("The style sheet %1 %2").arg(QDir::toNativeSeparators(sheetFile), words)),
                 qPrintable(boxes.texts().value(0)));
        QVERIFY2(boxes.texts().value(0).endsWith(QStringLiteral("; the style sheet in use is kept.")),
                 qPrintable(boxes.texts().value(0)));
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("No Workspace loaded"));

        // A readable one is applied as before.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("good.qss")), "QToolTip { color: #654321; }"));
        window->openFile(dir.filePath(QStringLiteral("good.qss")));
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QToolTip { color: #654321; }"));
        QCOMPARE(boxes.texts().size(), 1);
        qApp->setStyleSheet(QString());
    }

    void styleSheetOpenedOrDropped_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("File > Open") << false;
        QTest::newRow("dropped on the window") << true;
    }

    // A .qss opened or dropped is made safe as the window applies it: the
    // text a declaration would give every label is left out and told, a
    // relative image is the one beside the sheet (not in the working
    // folder), one that is not there is told and its declaration left out.
    void styleSheetOpenedOrDropped()
    {
        QFETCH(bool, dropped);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sheets = dir.filePath(QStringLiteral("sheets"));
        const QString work = dir.filePath(QStringLiteral("work"));
        auto png = [](const QColor &color) {
            QImage tile(4, 4, QImage::Format_ARGB32);
            tile.fill(color);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            tile.save(&buffer, "PNG");
            return bytes;
        };
        QVERIFY(writeFile(sheets + QStringLiteral("/tile.png"), png(Qt::green)));
        QVERIFY(writeFile(work + QStringLiteral("/tile.png"), png(Qt::blue)));
        QVERIFY(writeFile(work + QStringLiteral("/gone.png"), png(Qt::blue)));
        const QString sheetFile = sheets + QStringLiteral("/look.qss");
        QVERIFY(writeFile(sheetFile, "QLabel#initLabel { qproperty-text: \"<img src='" + QFile::encodeName(work)
                                         + "/none.png'>set by the sheet\"; }\n"
                                           "QStatusBar { background-image: url(tile.png); }\n"
                                           "QToolButton { background-image: url(gone.png); }\n"));

        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        auto window = std::make_unique<TarvoViewer>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *hint = window->findChild<QLabel *>(QStringLiteral("initLabel"));
        QVERIFY(hint);
        const QString hintText = hint->text();
        TarvoMsg::BoxHold boxes;
        if (dropped) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(sheetFile)});
            dropOn(window.get(), &data);
        } else {
            window->openFile(sheetFile);
        }
        QDir::setCurrent(before);
        const QString sheet = qApp->styleSheet();
        QVERIFY2(!sheet.contains(QLatin1String("qproperty"), Qt::CaseInsensitive), qPrintable(sheet));
        QVERIFY2(!sheet.contains(work) && !sheet.contains(QLatin1String("gone.png")), qPrintable(sheet));
        QCOMPARE(hint->text(), hintText);
        // The status bar shows the tile beside the sheet.
        window->statusBar()->clearMessage();
        const QImage bar = window->statusBar()->grab().toImage();
        QCOMPARE(QColor(bar.pixel(bar.width() / 3, bar.height() / 2)), QColor(Qt::green));
        QCOMPARE(boxes.texts().size(), 1);
        const QString box = boxes.texts().value(0);
        QVERIFY2(box.startsWith(QStringLiteral("The style sheet %1").arg(sheetFile)), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("qproperty-text")) && box.contains(QStringLiteral("rich text")), qPrintable(box));
        QVERIFY2(box.contains(sheets + QStringLiteral("/gone.png does not exist")), qPrintable(box));
        QCOMPARE(box.count(QStringLiteral("left out")), 3);
        qApp->setStyleSheet(QString());
    }

    // Every way a picture a style sheet names is refused, on every road a
    // sheet takes (the user folder's at start, one opened through File >
    // Open, one dropped): the user is told in one box, which names the
    // picture once.  The causes are those of the door (what is no regular
    // file, too large to read, a folder, nothing), of the examination of a
    // picture (every container past the bound, what is no picture), and of
    // the sheet itself (an empty url(), a URL, pictures past the bound
    // together).
    void sheetPictureToldOnce_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("cause");
        QStringList causes;
        for (const UnreadableKind &k : unreadableKinds(true))
            causes << k.name;
        causes << QStringLiteral("directory") << QStringLiteral("absent") << QStringLiteral("no picture");
        for (const ClaimingPicture &c : claimingPictures())
            causes << QStringLiteral("past the bound: ") + QLatin1String(c.name);
        causes << QStringLiteral("empty url()") << QStringLiteral("URL") << QStringLiteral("past the sheet's bound");
        for (const char *road : {"start", "File > Open", "drop"})
            for (const QString &cause : causes)
                QTest::addRow("%s, %s", road, qPrintable(cause)) << QString::fromLatin1(road) << cause;
    }

    void sheetPictureToldOnce()
    {
        QFETCH(QString, road);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString picture = dir.filePath(QStringLiteral("picture.png"));
        QString named = picture; // what the box names
        QString sheet = QStringLiteral("QStatusBar { background-image: url(%1); }\n");
        const QString past = QStringLiteral("past the bound: ");
        if (cause.startsWith(past)) {
            for (const ClaimingPicture &c : claimingPictures())
                if (cause == past + QLatin1String(c.name))
                    QVERIFY(writeFile(picture, c.bytes));
        } else if (cause == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(picture));
        } else if (cause == QLatin1String("no picture")) {
            QVERIFY(writeFile(picture, "no picture at all\n"));
        } else if (cause == QLatin1String("empty url()")) {
            picture.clear();
            named = QStringLiteral("background-image: url()");
            sheet = QStringLiteral("QStatusBar { background-image: url(%1); }\n");
        } else if (cause == QLatin1String("URL")) {
            picture = named = QStringLiteral("https://example.invalid/picture.png");
        } else if (cause == QLatin1String("past the sheet's bound")) {
            // Within the bound each (no widget is styled with the first:
            // none is decoded), past it together.
            QVERIFY(writeFile(dir.filePath(QStringLiteral("first.png")), pngClaiming(8000, 8000)));
            QVERIFY(writeFile(picture, pngClaiming(6000, 6000)));
            sheet.prepend(QStringLiteral("QStatusBar#none { background-image: url(%1); }\n").arg(dir.filePath(QStringLiteral("first.png"))));
        } else if (cause != QLatin1String("absent")) {
            QVERIFY(makeUnreadable(picture, cause, wholeFileLimit));
        }
        sheet = sheet.arg(picture);

        const QString userSheet = m_home.filePath(QStringLiteral("user/stylesheet.qss"));
        const QString sheetFile = road == QLatin1String("start") ? userSheet : dir.filePath(QStringLiteral("look.qss"));
        QVERIFY(writeFile(sheetFile, sheet.toUtf8()));
        std::unique_ptr<TarvoViewer> window;
        QStringList boxes;
        {
            BoxRecorder recorder;
            window = std::make_unique<TarvoViewer>();
            if (road == QLatin1String("File > Open")) {
                openThroughFileMenu(*window, sheetFile);
            } else if (road == QLatin1String("drop")) {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(sheetFile)});
                dropOn(window.get(), &data);
            }
            boxes = recorder.texts;
        }
        QFile::remove(userSheet);
        qApp->setStyleSheet(QString());
        QStringList naming;
        for (const QString &box : boxes)
            if (box.contains(named))
                naming << box;
        QVERIFY2(naming.size() == 1, qPrintable(QStringLiteral("%1 boxes name %2:\n%3")
                                                    .arg(naming.size())
                                                    .arg(named, boxes.join(QStringLiteral("\n----\n")))));
        QVERIFY2(naming.first().startsWith(QStringLiteral("The style sheet %1").arg(QDir::toNativeSeparators(sheetFile))),
                 qPrintable(naming.first()));
        QVERIFY2(naming.first().count(named) == 1, qPrintable(naming.first()));
        QVERIFY2(naming.first().contains(QStringLiteral("left out")), qPrintable(naming.first()));
    }
};

QTEST_MAIN(tst_openfile)
#include "tst_openfile.moc"
