#include "tarvoviewer.h"
#include "ui_tarvoviewer.h"

#include "aboutinfo.h"
#include "app/opencharacteristics.h"
#include "app/windowplacement.h"
#include "charact/tarvostackedwidget.h"
#include "viewfuncdialog.h"
#include "app/netdata_viewsub.h"
#include "docks/metadatatable.h"
#include "docks/tarvoeleinfowidget.h"
#include "docks/tarvonetlayerseditor.h"
#include "docks/tarvonetobjectcats.h"
#include "docks/tarvopropviewer.h"
#include "docks/tarvosearch.h"
#include "docks/tarvovectable.h"
#include "loading/openworkspace.h"
#include "loading/tarvocase.h"
#include "loading/tarvoscenario.h"
#include "model/netmetadata.h"
#include "plot/guardedentry.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/selection.h"
#include "plot/subnetupdate.h"
#include "services/fileaccess.h"
#include "services/stylesheetimages.h"
#include "services/tarvoenv.h"
#include "services/tarvodialogs.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/units.h"
#include "services/utilities.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDockWidget>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

namespace {

// The beginning of the status line of a colour property without values.
const char noColorValuesStart[] = "No element has a value of the colour property";

// The text of a style-sheet file; "" when it cannot be read, and `why` (when
// given) says why.  A pipe or device is not read: it could block or never
// end; nor is a file too large for one.
QString readStyleSheet(const QString &path, FileCheck *why = nullptr)
{
    QByteArray bytes;
    FileCheck check;
    const bool read = readWholeFile(path, bytes, &check);
    if (why)
        *why = check;
    if (!read) {
        qWarning().noquote() << QStringLiteral("Style sheet %1 %2").arg(path, check.words);
        return QString();
    }
    return QString::fromUtf8(bytes);
}

// `read` (the case's plot settings file read over a copy of `live`) over
// `live`: what the file never holds (the view's sizes, the template maps)
// stays as `live` has it now.
void takeStoredSettings(PlotSettings &live, const PlotSettings &read)
{
    PlotSettings taken = read;
    taken.minNodeSize = live.minNodeSize;
    taken.minZoomSize = live.minZoomSize;
    taken.fullSize = live.fullSize;
    std::swap(taken.templateContents, live.templateContents);
    std::swap(taken.templateColor, live.templateColor);
    std::swap(taken.templateBgrColor, live.templateBgrColor);
    std::swap(taken.templateBgrAlpha, live.templateBgrAlpha);
    std::swap(taken.templateBordColor, live.templateBordColor);
    std::swap(taken.templateBordAlpha, live.templateBordAlpha);
    std::swap(taken.templateFont, live.templateFont);
    std::swap(taken.templateIcon, live.templateIcon);
    std::swap(taken.templateSize, live.templateSize);
    std::swap(taken.templateRows, live.templateRows);
    live = std::move(taken);
}

} // namespace

TarvoViewer::TarvoViewer(QWidget *parent)
    : QMainWindow(parent, Qt::WindowFlags())
    , m_startFiles(std::make_unique<UnreadableFilesRecorder>())
    , ui(new Ui_TarvoViewer)
    , netVis(&netData, QString())
    , aboutRunner([](QMessageBox *box) { box->exec(); })
    , contextMenuRunner([](QMenu *menu, const QPoint &globalPos) { menu->exec(globalPos); })
{
    ui->setupUi(this);

    if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
        QApplication::setStyle(QStringLiteral("Fusion"));

    // An unreadable style sheet file gives an empty style sheet; it is told
    // with the other user files below.
    const QString sheet = userFile(QStringLiteral("stylesheet.qss"));
    qApp->setStyleSheet(styleSheetWithSafeImages(readStyleSheet(sheet), sheet));

    auto *aboutButton = new QToolButton(this);
    aboutButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    aboutButton->setDefaultAction(ui->actionAboutTarvo);
    aboutButton->setStyleSheet(QStringLiteral("background: lightGreen; font: bold;"));
    aboutButton->setMinimumSize(100, 18);
    aboutButton->setGeometry(0, 0, 100, 18);
    ui->statusbar->addPermanentWidget(aboutButton, 0);
    ui->statusbar->showMessage(QStringLiteral("No Workspace loaded"));

    // Visible before the slower steps below. Input waits: an opening asked
    // for now would run before the settings and unit tables exist.
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    addAction(ui->actionSearchElements);
    connect(ui->menuView, &QMenu::aboutToShow, this, &TarvoViewer::rebuildViewMenu);
    setAcceptDrops(true);

    tarvoGeneralProps::load(QString(), QString());
    netVis.netPlot()->applyPanningPattern();
    initUnitTables();

    // The user files read so far that are there but could not be read: one
    // warning, before any opening.
    const std::vector<UnreadableFile> unreadable = m_startFiles->files();
    const std::vector<UnusableFileLines> unusable = m_startFiles->unusableLines();
    m_startFiles.reset();
    const QString told = userFilesWarning(unreadable, unusable);
    if (!told.isEmpty())
        TarvoMsg::message(TarvoMsg::MsgWarning, told, this);

    const QString file = commandLineFile(QCoreApplication::arguments());
    if (!file.isEmpty())
        openFile(file);
}

TarvoViewer::~TarvoViewer()
{
    stopRangeTask();
    delete ui;
}

QString TarvoViewer::userFilesWarning(const std::vector<UnreadableFile> &unreadable,
                                      const std::vector<UnusableFileLines> &unusable)
{
    QString text;
    if (!unreadable.empty()) {
        text = QStringLiteral("Some of the user files are there but could not be read; "
                              "the viewer goes on without them:\n");
        for (const UnreadableFile &f : unreadable)
            text += QStringLiteral("\n%1 %2").arg(QDir::toNativeSeparators(f.file), f.reason);
    }
    // Lines handed out empty: too long to hold, or not decodable.
    QStringList notes;
    for (const UnusableFileLines &u : unusable)
        if (u.lines > 0)
            notes << QStringLiteral("%1: %2 could not be used (too long or not decodable)")
                         .arg(QDir::toNativeSeparators(u.file),
                              u.lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(u.lines));
    if (!notes.isEmpty()) {
        text += text.isEmpty() ? QStringLiteral("Some lines of the user files could not be used:\n")
                               : QStringLiteral("\n\nBesides, some lines of the user files could not be used:\n");
        text += QLatin1Char('\n') + notes.join(QLatin1Char('\n'));
    }
    return text;
}

QString TarvoViewer::commandLineFile(const QStringList &arguments)
{
    return arguments.value(1);
}

QString TarvoViewer::openStartLocation(const QString &applicationDir)
{
    const QString example = applicationDir + QStringLiteral("/example");
    const QString scenario = example + QStringLiteral("/DE_H2/S5/S5.scen.jsn");
    if (QFileInfo::exists(scenario))
        return scenario;
    if (QFileInfo(example).isDir())
        return example;
    return applicationDir;
}

QString TarvoViewer::workspaceTitle(const TarvoWorkspace &workspace)
{
    const TarvoCase *c = workspace.currentCase;
    QString title = QStringLiteral("Tarvo Reader ") + versionString() + QStringLiteral("  |  Workspace: ")
                    + workspace.root() + QStringLiteral("  |  CASE: ") + c->workDir;
    if (!c->hasNoScenario())
        title += QStringLiteral("  |  SCEN: ") + c->currentScenario->workDir;
    return title;
}

void TarvoViewer::on_actionOpen_triggered()
{
    guardedEntry("TarvoViewer::on_actionOpen_triggered", [&] {
        const QString file = TarvoDialogs::getOpenFileName(
            this, QStringLiteral("Select Geometry or Scenario File"),
            openStartLocation(QCoreApplication::applicationDirPath()),
            QStringLiteral("Scenario Files (*.scen *.scen.jsn);;Geom Files (*.geom *.geom.jsn)"));
        if (!file.isEmpty())
            openFile(file);
    });
}

void TarvoViewer::on_actionExit_triggered()
{
    // At once: no window is closed, nothing is saved, no destructor runs;
    // only the range task is stopped, which the program's end would destroy
    // while it runs.
    stopRangeTask();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}

void TarvoViewer::on_actionMetadataTable_triggered()
{
    guardedEntry("TarvoViewer::on_actionMetadataTable_triggered", [&] {
        // One more independent window each time; it deletes itself when closed.
        auto *table = new MetaDataTable(nullptr);
        table->setAttribute(Qt::WA_DeleteOnClose);
        placeOnScreenOf(table, this);
        table->show();
    });
}

void TarvoViewer::on_actionAboutTarvo_triggered()
{
    guardedEntry("TarvoViewer::on_actionAboutTarvo_triggered", [&] {
        QMessageBox *box = createAboutBox(this);
        if (aboutRunner)
            aboutRunner(box);
    });
}

void TarvoViewer::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TarvoViewer::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return;
    // Further files are ignored; openFile judges the file's kind.
    openFile(urls.first().toLocalFile());
}

void TarvoViewer::openFile(QString fileName)
{
    if (m_opening) {
        qWarning().noquote() << "openFile: an opening is under way; not opening" << fileName;
        return;
    }
    m_opening = true;
    const bool styleSheet = fileName.endsWith(QStringLiteral(".qss"), Qt::CaseSensitive);
    // An opening that ends in an exception (out of memory or any other) is
    // refused like one whose file gives no network: the status bar and one
    // box that names the file and says what happened.  What it had put in
    // place stays as it is.
    QString stopped;
    try {
        if (styleSheet)
            applyStyleSheetFile(fileName);
        else
            openWorkspaceFile(fileName);
    } catch (const std::bad_alloc &e) {
        qCritical("TarvoViewer::openFile: %s", e.what());
        stopped = QStringLiteral("there was not enough memory for it (std::bad_alloc)");
    } catch (const std::exception &e) {
        qCritical("TarvoViewer::openFile: %s", e.what());
        stopped = QStringLiteral("it ended in an error (%1)").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        qCritical("TarvoViewer::openFile: unknown exception");
        stopped = QStringLiteral("it ended in an unknown error");
    }
    // What a broken-off opening had read goes with it.
    m_caseFiles.reset();
    if (!stopped.isEmpty())
        guardedEntry("TarvoViewer::openFile", [&] { tellStoppedOpening(fileName, styleSheet, stopped); });
    m_opening = false;
}

void TarvoViewer::tellStoppedOpening(const QString &fileName, bool styleSheet, const QString &why)
{
    if (!styleSheet)
        statusBar()->showMessage(QStringLiteral("Invalid Workspace"));
    TarvoMsg::message(TarvoMsg::MsgCritical,
                      QStringLiteral("Could not open %1:\n%2.").arg(QDir::toNativeSeparators(fileName), why), this);
}

void TarvoViewer::applyStyleSheetFile(const QString &fileName)
{
    // The style sheet in use stays when the new one cannot be read.
    FileCheck why;
    const QString sheet = readStyleSheet(fileName, &why);
    if (!why.readable()) {
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("The style sheet %1 %2; the style sheet in use is kept.")
                              .arg(QDir::toNativeSeparators(fileName), why.words),
                          this);
        return;
    }
    qApp->setStyleSheet(styleSheetWithSafeImages(sheet, fileName));
}

void TarvoViewer::openWorkspaceFile(const QString &fileName)
{
    qDebug() << "opening file" << fileName;
    const auto busy = waitCursor();
    QElapsedTimer timer;
    timer.start();

    // Everything is read into objects of its own first: the workspace, model,
    // view and docks on screen change only when the file gives a network.
    // The boxes of that reading (a missing configuration ...) wait until it
    // is known to be of use; a failed opening says its one reason instead.
    // Every file of the opening is read here, the network completed with
    // its templates, formulas and results, and the case's own files read
    // into memory: what follows the replacement of the shown network reads
    // no file.  An opening that breaks off on the way (an exception) leaves
    // the network on screen whole and gives back the general settings the
    // new workspace's root had read over the current ones.
    auto reading = std::make_unique<NetworkReading>();
    auto caseFiles = std::make_unique<CaseFiles>();
    bool gaveCase = false;
    const tarvoGeneralProps::Store settingsBefore = tarvoGeneralProps::snapshot();
    try {
        TarvoMsg::BoxHold hold;
        gaveCase = readNetwork(fileName, *reading);
        if (gaveCase && reading->usable) {
            completeNetwork(*reading);
            readCaseFiles(reading->workspace, *caseFiles);
            hold.release();
        }
    } catch (...) {
        tarvoGeneralProps::restore(settingsBefore);
        throw;
    }
    // A file that gives no case and one that gives no network are refused
    // alike: the status bar and one message that names the file and says why.
    if (!gaveCase || !reading->usable) {
        statusBar()->showMessage(QStringLiteral("Invalid Workspace"));
        TarvoMsg::message(TarvoMsg::MsgCritical, reading->failure, this);
        return;
    }

    NetPlot *plot = netVis.netPlot();
    if (centralWidget() != plot)
        setCentralWidget(plot);
    // Paints only: a drop or a shortcut now would start a second opening
    // inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    plot->applyPanningPattern();
    netVis.setPath(reading->workspace.workDir());
    // The range task of the previous opening is of no use any more.
    stopRangeTask();
    m_reading = std::move(reading);
    m_caseFiles = std::move(caseFiles);
    {
        const std::vector<UnreadableFile> caseUnreadable = m_caseFiles->unreadable;
        const std::vector<UnusableFileLines> caseUnusable = m_caseFiles->unusable;
        // The case's files that could not be read, and the settings values
        // refused unread, join the lists of the warning below.
        UnreadableFilesRecorder unreadable;
        loadWorkspaceData();
        setupDocks();
        addUnreadable(m_unreadable, caseUnreadable);
        addUnreadable(m_unreadable, unreadable.files());
        addRefusedValues(m_unusable, caseUnusable);
        addRefusedValues(m_unusable, unreadable.unusableLines());
    }
    // After the docks: the colour range of the new network is set.
    showNewNetworkInSubnetWindows();
    m_caseFiles.reset();
    showNewNetworkInCharacteristicWindows(netVis, workspace, charWindowList);
    // The element the docks showed belongs to the model just discarded; the
    // new view starts without a current element.
    if (TarvoPropViewer *props = findWidget<TarvoPropViewer>())
        props->forgetElement();
    if (TarvoEleInfoWidget *info = findWidget<TarvoEleInfoWidget>())
        info->forgetElement();

    setWindowTitle(workspaceTitle(workspace));

    const qint64 ms = timer.elapsed();
    QString finished = QStringLiteral("Startup finished in %1ms").arg(ms);
    const QString note = colorValuesNote();
    if (!note.isEmpty())
        finished += QStringLiteral("  |  ") + note;
    statusBar()->showMessage(finished, 20000);
    TarvoMsg::console(QStringLiteral("Opened %1: startup finished in %2 ms").arg(fileName).arg(ms));

    // Files that could not be read, skipped lines and elements the network
    // check removed: one warning.
    const QString skipped = unusableLinesWarning(m_unusable, m_unreadable, m_removedByCheck);
    if (!skipped.isEmpty())
        TarvoMsg::message(TarvoMsg::MsgWarning, skipped, this);
}

void TarvoViewer::loadWorkspaceData()
{
    m_unusable.clear();
    m_unreadable.clear();
    m_removedByCheck = 0;
    if (!m_reading)
        return;
    // Open characteristic windows read their own copies until they are
    // shown the new network.
    detachCharacteristicWindows();
    if (!m_caseFiles) {
        m_caseFiles = std::make_unique<CaseFiles>();
        readCaseFiles(m_reading->workspace, *m_caseFiles);
    }
    netVis.setSvgSymbolsRead(m_caseFiles->svgSymbols);
    OpenWorkspaceTimes times;
    installNetwork(*m_reading, workspace, netVis, &times);
    m_reading.reset();
    m_unusable = times.unusable;
    m_unreadable = times.unreadable;
    m_removedByCheck = times.removedByCheck;
    NetPlot *plot = netVis.netPlot();
    takeStoredSettings(plot->settings, m_caseFiles->plotSettings);
    // The case's background shows from the opening on, also when the
    // opening's apply draws nothing.
    plot->applyCanvasBackground();
}

void TarvoViewer::readCaseFiles(const TarvoWorkspace &w, CaseFiles &files)
{
    UnreadableFilesRecorder unreadable;
    const QString ini = w.fileInCaseDir(QStringLiteral("plotsettings.ini"));
    files.plotSettingsThere = QFileInfo::exists(ini);
    files.plotSettings = netVis.netPlot()->settings;
    files.plotSettings.readIni(ini);
    const QString vfd = w.fileInCaseDir(QStringLiteral("vfd.csv"));
    if (QFileInfo::exists(vfd))
        files.viewSettings = viewFuncDialog::readVfdText(vfd);
    files.categories = TarvoNetObjectCats::readCategoriesText(w.fileInCaseDir(QStringLiteral("catdef.csv")));
    files.svgSymbols = readTextFileLines(SubnetUpdate::svgSymbolsFile(w.workDir()), "UTF-8");
    files.unreadable = unreadable.files();
    files.unusable = unreadable.unusableLines();
}

void TarvoViewer::setupDocks()
{
    // The case files the opening read before; read now without such a
    // reading (the workspace in place is the opened one).
    std::unique_ptr<CaseFiles> own;
    const CaseFiles *files = m_caseFiles.get();
    if (!files) {
        own = std::make_unique<CaseFiles>();
        readCaseFiles(workspace, *own);
        files = own.get();
    }
    viewFuncDialog *drawDialog = findWidget<viewFuncDialog>();
    if (!drawDialog) {
        drawDialog = createViewFuncDialog();
        dockList.append(drawDialog);
        // The dialog's construction put its default functions into the
        // settings record read a moment ago: the case's own choice comes back.
        if (files->plotSettingsThere)
            takeStoredSettings(netVis.netPlot()->settings, files->plotSettings);
    }
    // Every opening: the form shows the settings of this case, so that the
    // ranges below are stored under this case's colour property.
    drawDialog->updateFormFromSettings();
    drawDialog->vfdFile = workspace.fileInCaseDir(QStringLiteral("vfd.csv"));
    drawDialog->plotSettingsFile = workspace.fileInCaseDir(QStringLiteral("plotsettings.ini"));
    // Template rows of the previous workspace go; the apply below hands the
    // table over, so the table's reset does not apply on its own.
    drawDialog->resetTemplateTable();
    if (!files->viewSettings.path.isEmpty())
        drawDialog->readVfdLines(files->viewSettings);
    drawDialog->on_pushButton_resetMinMaxCurrent_clicked();
    drawDialog->on_pushButton_apply_clicked();
    drawDialog->startRangeTask();

    if (!findWidget<TarvoPropViewer>())
        dockList.append(createPropViewerDock());
    if (!findWidget<TarvoEleInfoWidget>())
        dockList.append(createEleInfoDock());

    if (TarvoNetLayersEditor *layers = findWidget<TarvoNetLayersEditor>()) {
        layers->setLayerProp(netVis.netPlot()->settings.layerProp);
        layers->on_pushButtonReload_clicked();
    } else {
        dockList.append(createLayersEditorDock());
    }

    TarvoNetObjectCats *cats = findWidget<TarvoNetObjectCats>();
    if (!cats) {
        cats = createObjectCatsDock();
        dockList.append(cats);
    }
    cats->setCategoriesFile(workspace.fileInCaseDir(QStringLiteral("catdef.csv")));
    cats->readCategories(files->categories);

    TarvoSearch *search = findWidget<TarvoSearch>();
    if (!search) {
        search = createSearchDock();
        dockList.append(search);
    }
    search->setObjectCats(cats);
    connect(cats, &TarvoNetObjectCats::toSearch, search, &TarvoSearch::defineSearch,
            Qt::UniqueConnection);
    search->on_pushButton_search_clicked();

    // An open value table works on this opening as one opened now would.
    if (TarvoVecTable *table = findWidget<TarvoVecTable>()) {
        table->setWorkPath(workspace.workDir());
        wireValueTable(table);
    }

    // One list of characteristic windows for the window's life: the windows
    // outlive the openings, and a list made per opening stayed a child
    // until exit.
    if (!charWindowList)
        charWindowList = new TarvoStackedWidget(this);
    connectPlotSignals();

    // The docks' sizes from the window's width and height, products truncated.
    const int w = width();
    const int h = height();
    QDockWidget *layers = findWidget<TarvoNetLayersEditor>();
    if (layers && search) {
        resizeDocks({layers, search}, {int(0.3 * w), int(0.7 * w)}, Qt::Horizontal);
        resizeDocks({layers, search}, {250, 250}, Qt::Vertical);
    }
    QDockWidget *eleInfo = findWidget<TarvoEleInfoWidget>();
    QDockWidget *props = findWidget<TarvoPropViewer>();
    if (eleInfo && props) {
        resizeDocks({eleInfo, props}, {int(0.4 * h), int(0.6 * h)}, Qt::Vertical);
        resizeDocks({eleInfo, props}, {290, 290}, Qt::Horizontal);
    }
}

void TarvoViewer::openSubnetView(QString name)
{
    guardedEntry("TarvoViewer::openSubnetView", [&] {
        auto *window = new NetData_viewSub(name, &netVis);
        NetPicker *main = &netVis.netPicker();
        connect(window->picker(), &NetPicker::elementPicked, main, &NetPicker::elementPicked);
        connect(window->picker(), &NetPicker::elementAction, main, &NetPicker::elementAction);
        placeOnScreenOf(window, this);
        window->show();
        window->activateWindow();
    });
}

void TarvoViewer::showNewNetworkInSubnetWindows()
{
    // A window closed before (deleted later) is no window to show.
    const QList<NetData_viewSub *> windows = netVis.netPlot()->findChildren<NetData_viewSub *>(
        QString(), Qt::FindDirectChildrenOnly);
    for (NetData_viewSub *window : windows) {
        if (!window->isVisible())
            continue;
        // The table of sub-network symbols of the network now shown, read
        // with the opening.
        if (m_caseFiles)
            window->ownView()->setSvgSymbolsRead(m_caseFiles->svgSymbols);
        window->showNewNetwork();
    }
}

QMenu *TarvoViewer::createPopupMenu()
{
    QMenu *menu = QMainWindow::createPopupMenu();
    if (menu)
        sortPopupMenu(menu);
    return menu;
}

void TarvoViewer::sortPopupMenu(QMenu *menu)
{
    QList<QAction *> docks;
    QList<QAction *> toolbars;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        menu->removeAction(action);
        if (action->isSeparator()) {
            if (action->parent() == menu)
                delete action;
            continue;
        }
        if (action->text().endsWith(QLatin1String(" Actions")))
            toolbars << action;
        else
            docks << action;
    }
    // Code units, not the locale's collation.
    auto byText = [](const QAction *a, const QAction *b) { return a->text() < b->text(); };
    std::stable_sort(docks.begin(), docks.end(), byText);
    std::stable_sort(toolbars.begin(), toolbars.end(), byText);
    if (!docks.isEmpty()) {
        menu->addSection(QStringLiteral("Dock Widgets"));
        menu->addActions(docks);
    }
    if (!toolbars.isEmpty()) {
        menu->addSection(QStringLiteral("Toolbars"));
        menu->addActions(toolbars);
    }
}

TarvoSearch *TarvoViewer::createSearchDock()
{
    auto *dock = new TarvoSearch(&netData, this);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->setFloating(false);
    dock->show();
    dock->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dock, &QWidget::customContextMenuRequested, this, &TarvoViewer::customContextMenu);
    connect(ui->actionSearchElements, &QAction::triggered, dock, &TarvoSearch::enterLastField);
    connect(this, &TarvoViewer::currentEleChanged, dock, &TarvoSearch::select);
    connect(dock, &TarvoSearch::elementMarked, this, &TarvoViewer::currentEleChanged);
    connect(dock, &TarvoSearch::markSearchResults, &netVis.netPicker(),
            &NetPicker::markSearchResults);
    connect(dock, &TarvoSearch::searchCompleted, this, [this] { redrawAfterSearch(); });
    connect(dock, &TarvoSearch::showInTable, this, &TarvoViewer::on_actionElement_Table_triggered);
    return dock;
}

void TarvoViewer::redrawAfterSearch()
{
    guardedEntry("TarvoViewer::redrawAfterSearch", [&] {
        NetUpdate &engine = netVis.netUpdate();
        if (engine.styleMode() != 2)
            return;
        engine.updatePlot(false, 1, 0);
        engine.pixtest(-1, true);
    });
}

viewFuncDialog *TarvoViewer::createViewFuncDialog()
{
    NetPlot *plot = netVis.netPlot();
    auto *dialog = new viewFuncDialog(&netData, &plot->settings, netVis.path(), this);
    QStringList edgeTypes, edgeLabels, otherTypes, otherLabels;
    NetData::getTypesAndLabels(edgeTypes, edgeLabels, otherTypes, otherLabels);
    dialog->fillElementTable(edgeTypes, edgeLabels, otherTypes, otherLabels, false);
    connect(dialog, &viewFuncDialog::apply, this, [this, dialog] { checkColorRangeAndRedraw(dialog); });
    connect(dialog, &viewFuncDialog::updateColorScale, this, [this] { refreshColorScale(); });
    connect(plot, &NetPlot::colorScaleDblClicked, dialog, &viewFuncDialog::updateAndOpen);
    return dialog;
}

TarvoPropViewer *TarvoViewer::createPropViewerDock()
{
    auto *dock = new TarvoPropViewer(this);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->show();
    connect(&netVis.netPicker(), &NetPicker::elementAction, this,
            [this](QString eleName, NetPicker::EleAction action) { showPropsOnAction(eleName, action); });
    connect(this, &TarvoViewer::currentEleChanged, this,
            [this](QString eleName) { showPropsOfElement(eleName); });
    return dock;
}

TarvoEleInfoWidget *TarvoViewer::createEleInfoDock()
{
    auto *dock = new TarvoEleInfoWidget(netVis.netPlot()->plotItems, &netVis.netUpdate().subnetRecords, this);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->show();
    connect(this, &TarvoViewer::currentEleChanged, this, [this](QString eleName) { showEleInfoOf(eleName); });
    return dock;
}

TarvoNetLayersEditor *TarvoViewer::createLayersEditorDock()
{
    auto *dock = new TarvoNetLayersEditor(&netData, &netVis.selection(), this);
    dock->setLayerProp(netVis.netPlot()->settings.layerProp);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->setFloating(false);
    dock->show();
    dock->listWidget()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dock->listWidget(), &QWidget::customContextMenuRequested, this, &TarvoViewer::customContextMenu);
    connect(dock, &TarvoNetLayersEditor::itemClicked, this, &TarvoViewer::currentEleChanged);
    connect(dock, &TarvoNetLayersEditor::itemDoubleClicked, this, &TarvoViewer::currentEleChanged);
    connect(dock, &TarvoNetLayersEditor::layerVisChanged, this, [this] { applyLayerVisibility(); });
    connect(dock, &TarvoNetLayersEditor::selectionChanged, this, [this] { redrawSelection(); });
    return dock;
}

TarvoNetObjectCats *TarvoViewer::createObjectCatsDock()
{
    // Shown through the View menu.
    auto *dock = new TarvoNetObjectCats(this);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->setFloating(false);
    // A tab beside the layers editor: shown beside the layers and search
    // docks, its minimum width would widen the window.  Shown, it comes to
    // the front.
    if (TarvoNetLayersEditor *layers = findWidget<TarvoNetLayersEditor>())
        tabifyDockWidget(layers, dock);
    connect(dock->toggleViewAction(), &QAction::triggered, dock, [dock](bool shown) {
        if (shown)
            dock->raise();
    });
    dock->hide();
    // The category's name reaches an open table through its own connection.
    connect(dock, &TarvoNetObjectCats::showInTable, this, &TarvoViewer::on_actionElement_Table_triggered);
    return dock;
}

template <>
TarvoVecTable *TarvoViewer::findWidget<TarvoVecTable>() const
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (auto *table = qobject_cast<TarvoVecTable *>(w))
            return table;
    }
    return nullptr;
}

void TarvoViewer::on_actionElement_Table_triggered()
{
    guardedEntry("TarvoViewer::on_actionElement_Table_triggered", [&] {
        if (TarvoVecTable *open = findWidget<TarvoVecTable>()) {
            open->raise();
            open->activateWindow();
            open->show();
            return;
        }
        // Nothing of the main model is editable in the table.
        auto *table = new TarvoVecTable(workspace.workDir(), &netData, 0, &netVis.selection(), nullptr);
        wireValueTable(table);
        placeOnScreenOf(table, this);
        table->show();
    });
}

void TarvoViewer::wireValueTable(TarvoVecTable *table)
{
    table->setPlotSettings(netVis.netPlot()->settings);
    // Unique: an open table is wired again after every opening.
    connect(table, &TarvoVecTable::elementMarked, this, &TarvoViewer::currentEleChanged,
            Qt::UniqueConnection);
    connect(table, &QWidget::customContextMenuRequested, this, &TarvoViewer::customContextMenu,
            Qt::UniqueConnection);
    // A table opened before the first opening gets the docks at that opening.
    if (TarvoNetObjectCats *cats = findWidget<TarvoNetObjectCats>()) {
        table->initLists(netVis.netPlot()->settings.colorFunc, cats->tableToCatMap());
        connect(cats, &TarvoNetObjectCats::catChanged, table, &TarvoVecTable::on_updateCats,
                Qt::UniqueConnection);
        connect(cats, &TarvoNetObjectCats::showInTable, table, &TarvoVecTable::on_showCat,
                Qt::UniqueConnection);
    }
    if (TarvoSearch *search = findWidget<TarvoSearch>())
        connect(search, &TarvoSearch::showInTable, table, &TarvoVecTable::on_useSearchConfig,
                Qt::UniqueConnection);
}

QString TarvoViewer::colorValuesNote() const
{
    const viewFuncDialog *dialog = findWidget<viewFuncDialog>();
    if (!dialog || !dialog->colorValuesMissing)
        return QString();
    const QString key = netVis.netPlot()->settings.colorFunc;
    const QString longName = NetMetaData::instance()->getPropLongName(key);
    return QLatin1String(noColorValuesStart) + QStringLiteral(" \"%1\" (%2)").arg(longName, key);
}

QMenu *TarvoViewer::buildCustomContextMenu()
{
    auto *menu = new QMenu(nullptr);
    menu->addAction(netVis.contextAction(1));
    if (netVis.selection().currentHasCharacteristics())
        menu->addAction(netVis.contextAction(3));
    menu->addSeparator();
    menu->addAction(netVis.contextAction(2));
    return menu;
}

void TarvoViewer::customContextMenu()
{
    guardedEntry("TarvoViewer::customContextMenu", [&] {
        std::unique_ptr<QMenu> menu(buildCustomContextMenu());
        if (contextMenuRunner)
            contextMenuRunner(menu.get(), QCursor::pos());
    });
}

void TarvoViewer::showPropsOfElement(QString eleName)
{
    guardedEntry("TarvoViewer::showPropsOfElement", [&] {
        if (TarvoPropViewer *dock = findWidget<TarvoPropViewer>())
            dock->showCurrentEleContents(netData.getElement(eleName));
    });
}

void TarvoViewer::showPropsOnAction(QString eleName, NetPicker::EleAction eleAction)
{
    guardedEntry("TarvoViewer::showPropsOnAction", [&] {
        if (eleAction != NetPicker::EditProperties)
            return;
        if (TarvoPropViewer *dock = findWidget<TarvoPropViewer>()) {
            dock->show();
            dock->showCurrentEleContents(netData.getElement(eleName));
        }
    });
}

void TarvoViewer::showEleInfoOf(QString eleName)
{
    guardedEntry("TarvoViewer::showEleInfoOf", [&] {
        TarvoEleInfoWidget *dock = findWidget<TarvoEleInfoWidget>();
        if (!dock)
            return;
        const SubnetRecordMap &records = netVis.netUpdate().subnetRecords;
        const auto record = records.find(eleName);
        if (record != records.end()) {
            dock->showSubLabel(&record->second);
            return;
        }
        if (const element *e = netData.getElement(eleName))
            dock->showEleLabel(e);
    });
}

void TarvoViewer::stopRangeTask()
{
    if (viewFuncDialog *dialog = findWidget<viewFuncDialog>())
        dialog->cancelRangeTask();
}

void TarvoViewer::refreshColorScale()
{
    guardedEntry("TarvoViewer::refreshColorScale", [&] { netVis.netPlot()->updateColorScale(); });
}

void TarvoViewer::checkColorRangeAndRedraw(viewFuncDialog *dialog)
{
    guardedEntry("TarvoViewer::checkColorRangeAndRedraw", [&] {
        const PlotSettings &settings = netVis.netPlot()->settings;
        // The colour bar says when the colour property has no values, and so
        // does the status bar.
        netVis.netPlot()->colorValuesMissing = dialog->colorValuesMissing;
        const QString note = colorValuesNote();
        if (!note.isEmpty())
            statusBar()->showMessage(note);
        else if (statusBar()->currentMessage().startsWith(QLatin1String(noColorValuesStart)))
            statusBar()->clearMessage();
        if (settings.minVal_edgeColor > settings.maxVal_edgeColor) {
            TarvoMsg::console(
                QStringLiteral("\nMin. value is larger than max. value chosen for color-property!"));
            TarvoMsg::console(QStringLiteral(
                "Either values do not exist for this property. Or, a result of user inputs.\n"));
        }
        NetUpdate &update = netVis.netUpdate();
        if (dialog->restyleRequested) {
            if (dialog->rebuildRequested)
                update.updatePlot(true, 1, 4);
            else
                update.updatePlot(false, 1, 1);
            update.pixtest(-1, true);
            update.update_subnets(true);
        } else {
            update.updatePlot(false, 1, 0);
            update.pixtest(-1, true);
        }
    });
    // Cleared whatever the redraw did: a failed redraw must not be asked for
    // again by every later apply.
    dialog->restyleRequested = false;
    dialog->rebuildRequested = false;
}

void TarvoViewer::rebuildViewMenu()
{
    guardedEntry("TarvoViewer::rebuildViewMenu", [&] {
        ui->menuView->clear();
        QMenu *popup = createPopupMenu();
        if (!popup)
            return;
        const QList<QAction *> actions = popup->actions();
        for (QAction *a : actions) {
            // Separators (and section titles) belong to the popup, which
            // goes now.
            if (a->isSeparator() && !a->text().isEmpty())
                ui->menuView->addSection(a->text());
            else if (a->isSeparator())
                ui->menuView->addSeparator();
            else
                ui->menuView->addAction(a);
        }
        delete popup;
    });
}

void TarvoViewer::connectPlotSignals()
{
    NetPicker *picker = &netVis.netPicker();
    connect(charWindowList, &TarvoStackedWidget::openCharacteristics, this, &TarvoViewer::openCharacteristicsOf,
            Qt::UniqueConnection);
    connect(picker, &NetPicker::elementAction, this, &TarvoViewer::elementAction,
            Qt::UniqueConnection);
    // A pick becomes the current element, which the picker marks; signal to
    // signal and member to member, so that a repeated run adds nothing.
    connect(&netVis.netPicker(), &NetPicker::elementPicked, this,
            &TarvoViewer::currentEleChanged, Qt::UniqueConnection);
    connect(this, &TarvoViewer::currentEleChanged, &netVis.netPicker(),
            &NetPicker::markElement, Qt::UniqueConnection);
}

void TarvoViewer::openCharacteristicsOf(QString elename)
{
    openCharacteristics(elename, netVis, workspace, charWindowList);
}

void TarvoViewer::elementAction(QString elename, NetPicker::EleAction action)
{
    guardedEntry("TarvoViewer::elementAction", [&] {
        switch (action) {
        case NetPicker::Show:
            openSubnetView(elename);
            break;
        case NetPicker::ShowInfo: {
            const SubnetRecordMap &records = netVis.netUpdate().subnetRecords;
            const auto found = records.find(elename);
            if (found != records.end())
                TarvoMsg::info(found->second.toolTipText());
            break;
        }
        case NetPicker::OpenCharacteristics:
            openCharacteristics(elename, netVis, workspace, charWindowList);
            break;
        default:
            // EditProperties reaches the property viewer by its own
            // connection.
            break;
        }
    });
}

void TarvoViewer::applyLayerVisibility()
{
    guardedEntry("TarvoViewer::applyLayerVisibility", [&] {
        TarvoNetLayersEditor *layers = findWidget<TarvoNetLayersEditor>();
        if (!layers)
            return;
        netVis.netPlot()->settings.layerProp = layers->layerProp();
        // What a hidden layer hides is no longer selected: it has no
        // outline, and neither have the ends of its edges.
        netVis.selection().dropHidden();
        netVis.netUpdate().updatePlot(false, 1, 1);
        netVis.netUpdate().pixtest(-1, true);
        // The rebuilt colour bar shows no range; the status bar says why.
        const QString note = colorValuesNote();
        if (!note.isEmpty())
            statusBar()->showMessage(note);
    });
}

void TarvoViewer::redrawSelection()
{
    guardedEntry("TarvoViewer::redrawSelection", [&] {
        netVis.netUpdate().updateSelectionMarkers(!netVis.selection().currentName().isEmpty(), false);
    });
}
