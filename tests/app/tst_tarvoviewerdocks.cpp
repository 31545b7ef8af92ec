// The docks of the main window after an opening: the property viewer and the
// element information on the right, the categories at the bottom (hidden,
// shown through the View menu) with the case's categories file; the current
// element reaching the property viewer before the element information; the
// picker's "edit properties" action; a second opening that adds no dock and
// no connection; handlers that end an exception with a log line; the
// metadata table windows; and Configure Draw, a value table, the search dock
// and the layers editor, all open, showing the second of two cases.

#include "app/tarvoviewer.h"

#include "app/viewfuncdialog.h"
#include "charact/tarvocharact2d.h"
#include "charact/tarvostackedwidget.h"
#include "docks/catmap.h"
#include "docks/metadatatable.h"
#include "docks/tarvoeleinfowidget.h"
#include "docks/tarvonetlayerseditor.h"
#include "docks/tarvonetobjectcats.h"
#include "docks/tarvopropviewer.h"
#include "docks/tarvosearch.h"
#include "docks/tarvovectable.h"
#include "logcapture.h"
#include "receiverprobe.h"
#include "model/netmetadata.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/qwtfastplot.h"
#include "plot/plotitems.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "testfiles.h"
#include "wiringcheck.h"

#include <QtTest>

#include <qwt_plot.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QMenu>
#include <QPointer>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWheelEvent>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <memory>
#include <stdexcept>

namespace {

const QString kDemoCase = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1");
const QString kDemoScen = kDemoCase + QStringLiteral("/scen1/scen1.scen");
const QString kRoadCase = QStringLiteral(TARVO_TEST_DATA "/openroad/ws/caseA");

// The window with the count of receivers of its own signals.
class ProbedViewer : public TarvoViewer
{
public:
    int currentEleReceivers() const { return receivers(SIGNAL(currentEleChanged(QString))); }
};


// The receivers of one of the layers editor's signals.
struct LayersProbe
{
    static int receiversOf(const TarvoNetLayersEditor &editor, const char *signal)
    {
        return ReceiverProbe::of(&editor, signal);
    }
};

// The row of the layers table that names `layer`, or -1.
int layerRow(QTableWidget *table, const QString &layer)
{
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 1) && table->item(r, 1)->text() == layer)
            return r;
    return -1;
}

// The picker's receivers of elementAction, counted on the picker itself.
struct PickerProbe
{
    static int actionReceivers(const NetPicker &picker)
    {
        return ReceiverProbe::of(&picker, SIGNAL(elementAction(QString, NetPicker::EleAction)));
    }
};

QString labelText(QWidget *dock, const char *name)
{
    auto *label = dock->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

// The texts of one column of a table widget, sorted.
QStringList columnTexts(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, column) ? table->item(r, column)->text() : QString());
    texts.sort();
    return texts;
}

// The same for a table view's model.
QStringList columnTexts(const QTableView *table, int column)
{
    QStringList texts;
    const QAbstractItemModel *model = table->model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, column).data().toString();
    texts.sort();
    return texts;
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    for (QAction *a : actions) {
        if (!a->isSeparator())
            texts << a->text();
    }
    return texts;
}

} // namespace

class tst_tarvoviewerdocks : public QObject
{
    Q_OBJECT

    std::unique_ptr<WiringCheck> m_check;
    std::unique_ptr<ProbedViewer> m_window;

    TarvoPropViewer *props() const { return m_window->findWidget<TarvoPropViewer>(); }
    TarvoEleInfoWidget *info() const { return m_window->findWidget<TarvoEleInfoWidget>(); }
    TarvoNetObjectCats *cats() const { return m_window->findWidget<TarvoNetObjectCats>(); }
    TarvoNetLayersEditor *layers() const { return m_window->findWidget<TarvoNetLayersEditor>(); }
    QTableWidget *layersTable() const { return layers()->findChild<QTableWidget *>(QStringLiteral("tableWidget")); }

private slots:
    void initTestCase()
    {
        m_check = std::make_unique<WiringCheck>();
        LogCapture log;
        m_window = std::make_unique<ProbedViewer>();
        QVERIFY(m_window->dockList.isEmpty());
        m_window->openFile(kDemoScen);
        QVERIFY(m_window->statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        // Characteristic windows are top-level windows of their own that live
        // as long as the process; the ones the actions opened go here.
        QList<QPointer<TarvoCharact2D>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<TarvoCharact2D *>(w))
                windows << window;
        for (const QPointer<TarvoCharact2D> &window : windows)
            delete window.data();
        QVERIFY_WIRED(*m_check);
        m_check.reset();
    }

    void docksInPlace_data()
    {
        QTest::addColumn<int>("index"); // in dockList
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("area");
        QTest::addColumn<bool>("shown");

        // Index 0 is the Configure Draw dialog, no dock.
        QTest::newRow("property viewer") << 1 << "TarvoPropViewer" << int(Qt::RightDockWidgetArea) << true;
        QTest::newRow("element information") << 2 << "TarvoEleInfoWidget" << int(Qt::RightDockWidgetArea)
                                             << true;
        QTest::newRow("layers editor") << 3 << "TarvoNetLayersEditor" << int(Qt::BottomDockWidgetArea) << true;
        QTest::newRow("categories") << 4 << "TarvoNetObjectCats" << int(Qt::BottomDockWidgetArea) << false;
        QTest::newRow("search") << 5 << "TarvoSearch" << int(Qt::BottomDockWidgetArea) << true;
    }

    void docksInPlace()
    {
        QFETCH(int, index);
        QFETCH(QString, className);
        QFETCH(int, area);
        QFETCH(bool, shown);
        QCOMPARE(m_window->dockList.size(), 6);
        auto *dock = qobject_cast<QDockWidget *>(m_window->dockList.at(index));
        QVERIFY(dock);
        QCOMPARE(QString::fromLatin1(dock->metaObject()->className()), className);
        QCOMPARE(dock->parentWidget(), static_cast<QWidget *>(m_window.get()));
        QCOMPARE(int(m_window->dockWidgetArea(dock)), area);
        QVERIFY(!dock->isFloating());
        QCOMPARE(dock->isVisible(), shown);
    }

    // The docks take their sizes from the window: the layers and search docks
    // share its width 3:7 at 250 pixels high, the element information and the
    // property viewer share its height 4:6 at 290 pixels wide. The layout
    // shares out the separators, so the shares are compared within a few pixels.
    void dockSizes()
    {
        QTRY_VERIFY(m_window->isVisible());
        QDockWidget *layersDock = layers();
        QDockWidget *search = qobject_cast<QDockWidget *>(m_window->dockList.at(5));
        QVERIFY(search);
        m_window->resize(2000, 1200);
        m_window->setupDocks();
        QCoreApplication::processEvents();
        const int bottomWidth = layersDock->width() + search->width();
        QVERIFY2(qAbs(layersDock->width() - int(0.3 * bottomWidth)) <= 8, qPrintable(QString::number(layersDock->width())));
        QCOMPARE(layersDock->height(), 250);
        QCOMPARE(search->height(), 250);
        const int rightHeight = info()->height() + props()->height();
        QVERIFY2(qAbs(info()->height() - int(0.4 * rightHeight)) <= 8, qPrintable(QString::number(info()->height())));
        QCOMPARE(info()->width(), 290);
        QCOMPARE(props()->width(), 290);
    }

    // The categories dock reads the categories file of the opened case at
    // every opening; the View menu shows it.
    void categoriesOfTheCase()
    {
        TarvoNetObjectCats *dock = cats();
        QVERIFY(dock);
        QCOMPARE(dock->categoriesFile(), kDemoCase + QStringLiteral("/catdef.csv"));
        QStringList names = dock->tableToCatMap().keys();
        QVERIFY2(names.contains(QStringLiteral("fromSearch")), qPrintable(names.join('|')));
        QVERIFY2(names.contains(QStringLiteral("compressors")), qPrintable(names.join('|')));
        QCOMPARE(names.size(), 5);

        auto *view = m_window->findChild<QMenu *>(QStringLiteral("menuView"));
        emit view->aboutToShow();
        QVERIFY2(menuTexts(view).contains(dock->windowTitle()), qPrintable(menuTexts(view).join('|')));
        QCOMPARE(dock->windowTitle(), QStringLiteral("Element Categories"));
        dock->toggleViewAction()->trigger();
        QVERIFY(dock->isVisible());
        dock->toggleViewAction()->trigger();
        QVERIFY(!dock->isVisible());
    }

    // The current element reaches the property viewer, then the element
    // information.
    void currentElementOrder()
    {
        QString infoWhenPropsChanged;
        const QMetaObject::Connection probe =
            connect(props(), &QWidget::windowTitleChanged, this, [&] {
                infoWhenPropsChanged = labelText(info(), "currentElementLabel");
            });
        emit m_window->currentEleChanged(QStringLiteral("C_main"));
        disconnect(probe);
        QCOMPARE(props()->windowTitle(), QStringLiteral("Properties of C_main of type c"));
        QVERIFY2(!infoWhenPropsChanged.contains(QStringLiteral("C_main")), qPrintable(infoWhenPropsChanged));
        QVERIFY2(labelText(info(), "currentElementLabel").contains(QStringLiteral("C_main")),
                 qPrintable(labelText(info(), "currentElementLabel")));
        QVERIFY(props()->findChild<QTreeWidget *>()->topLevelItemCount() > 0);
    }

    // The element information prefers a sub-network record (any letter
    // case), then an element; an unknown name changes nothing.
    void elementInformation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("elementLine");
        QTest::addColumn<QString>("subnetLine");
        QTest::newRow("element") << "C_main" << "Element: C_main" << "Subnet: </b>";
        QTest::newRow("sub-network in other case") << "cs2" << "Element: </b>" << "Subnet: CS2</b>";
        QTest::newRow("unknown name") << "no such element" << "Element: C_main" << "Subnet: </b>";
    }

    void elementInformation()
    {
        QFETCH(QString, name);
        QFETCH(QString, elementLine);
        QFETCH(QString, subnetLine);
        // The drawn sub-network's record, as the sub-network drawer keeps it.
        SubnetRecordMap &records = m_window->netVis.netUpdate().subnetRecords;
        const bool added = records.find(QStringLiteral("CS2")) == records.end();
        if (added) {
            SubnetRecord record;
            record.name = QStringLiteral("CS2");
            record.cbInfo = QStringLiteral("p < pmin");
            records.emplace(record.name, record);
        }
        emit m_window->currentEleChanged(QStringLiteral("C_main"));
        emit m_window->currentEleChanged(name);
        if (added)
            records.erase(QStringLiteral("CS2"));
        QVERIFY2(labelText(info(), "currentElementLabel").contains(elementLine),
                 qPrintable(labelText(info(), "currentElementLabel")));
        QVERIFY2(labelText(info(), "currentSubnetLabel").contains(subnetLine),
                 qPrintable(labelText(info(), "currentSubnetLabel")));
    }

    // A click on Entry_W shows it in both docks.  A failed opening keeps
    // the network and so the element; every successful opening discards the
    // model, and both docks then show no element.
    void docksForgetTheDiscardedElement()
    {
        QTemporaryDir dir;
        const QString broken = dir.path() + QStringLiteral("/c/c.geom");
        QVERIFY(writeFile(broken, ""));
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto propsDock = [&] { return window.findWidget<TarvoPropViewer>(); };
        auto infoDock = [&] { return window.findWidget<TarvoEleInfoWidget>(); };
        auto clickEntryW = [&] {
            NetUpdate &engine = window.netVis.netUpdate();
            QTRY_VERIFY(!engine.labelTimer.isActive() && !engine.noLabelTimer.isActive());
            NetPlot *plot = window.netVis.netPlot();
            const QPoint at = plot->transform(QPointF(0, 20000)).toPoint();
            QTest::mouseClick(plot->plot->canvas(), Qt::LeftButton, Qt::NoModifier, at);
            QCOMPARE(propsDock()->windowTitle(), QStringLiteral("Properties of Entry_W of type n"));
            QVERIFY(propsDock()->findChild<QTreeWidget *>()->topLevelItemCount() > 0);
            QCOMPARE(labelText(infoDock(), "currentElementLabel"),
                     QStringLiteral("   <b>Element: Entry_W</b>   "));
            QCOMPARE(labelText(infoDock(), "label_eleLabel"), QStringLiteral("Entry_W"));
        };
        auto showNoElement = [&](const QString &opened) {
            QVERIFY2(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")),
                     qPrintable(opened));
            QCOMPARE(propsDock()->windowTitle(),
                     QStringLiteral("Property Viewer (Hover Over Element First!)"));
            QCOMPARE(propsDock()->findChild<QTreeWidget *>()->topLevelItemCount(), 0);
            QCOMPARE(labelText(infoDock(), "currentElementLabel"), QStringLiteral("   No element marked!   "));
            QCOMPARE(labelText(infoDock(), "currentSubnetLabel"), QStringLiteral("   No subnet marked!   "));
            QCOMPARE(labelText(infoDock(), "label_eleLabel"), QStringLiteral("(Element Label shown here)"));
            QCOMPARE(labelText(infoDock(), "label_CB_info"), QStringLiteral("(Violated bounds shown here)"));
        };

        window.openFile(kDemoScen);
        clickEntryW();
        window.openFile(broken);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
        QCOMPARE(propsDock()->windowTitle(), QStringLiteral("Properties of Entry_W of type n"));
        QCOMPARE(labelText(infoDock(), "currentElementLabel"), QStringLiteral("   <b>Element: Entry_W</b>   "));

        const QString other = kRoadCase + QStringLiteral("/caseA.geom");
        window.openFile(other);
        showNoElement(other);
        window.openFile(kDemoScen);
        showNoElement(kDemoScen);
        clickEntryW();
        // The same file again: a new model all the same.
        window.openFile(kDemoScen);
        showNoElement(kDemoScen);
        QVERIFY_WIRED(check);
    }

    // Only "edit properties" brings up the property viewer with the element.
    void editPropertiesAction_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("shown");
        QTest::newRow("show") << int(NetPicker::Show) << false;
        QTest::newRow("show info") << int(NetPicker::ShowInfo) << false;
        QTest::newRow("edit properties") << int(NetPicker::EditProperties) << true;
        QTest::newRow("open characteristics") << int(NetPicker::OpenCharacteristics) << false;
    }

    void editPropertiesAction()
    {
        QFETCH(int, action);
        QFETCH(bool, shown);
        emit m_window->currentEleChanged(QStringLiteral("CS2|A1"));
        props()->hide();
        LogCapture log;
        emit m_window->netVis.netPicker().elementAction(QStringLiteral("C_main"), NetPicker::EleAction(action));
        QCOMPARE(props()->isVisible(), shown);
        if (shown)
            QCOMPARE(props()->windowTitle(), QStringLiteral("Properties of C_main of type c"));
        props()->show();
    }

    // The layers editor lists the demo's layers; unchecking one takes its
    // elements out of the plot, checking it brings them back.
    void layersOfTheDemo()
    {
        QTableWidget *table = layersTable();
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->item(r, 1)->text() + QLatin1Char(':') + table->item(r, 2)->text();
        QVERIFY2(rows.contains(QStringLiteral("transmission:15")), qPrintable(rows.join(',')));
        QVERIFY(rows.contains(QStringLiteral("distribution:13")));
        QVERIFY(rows.contains(QStringLiteral("storage:7")));
        QCOMPARE(rows.size(), 4); // and "Uncategorized"
        QCOMPARE(layers()->listWidget()->contextMenuPolicy(), Qt::CustomContextMenu);
        // The list's context menu is the shared one.
        QStringList menu;
        m_window->contextMenuRunner = [&](QMenu *m, const QPoint &) { menu = menuTexts(m); };
        emit layers()->listWidget()->customContextMenuRequested(QPoint());
        m_window->contextMenuRunner = nullptr;
        QCOMPARE(menu.value(0), QStringLiteral("View Properties"));
        QVERIFY(menu.contains(QStringLiteral("Zoom and Center")));

        PlotItems *items = m_window->netVis.netPlot()->plotItems;
        QVERIFY(items->isCurveVisible(QStringLiteral("P_S1")));
        QVERIFY(items->isCurveVisible(QStringLiteral("P_T01")));
        LogCapture log;
        table->item(layerRow(table, QStringLiteral("storage")), 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(m_window->netVis.netPlot()->settings.layerProp, QStringLiteral("vis.layer"));
        QVERIFY(!items->isCurveVisible(QStringLiteral("P_S1")));
        QVERIFY(!items->isCurveVisible(QStringLiteral("C_stor")));
        QVERIFY(items->isCurveVisible(QStringLiteral("P_T01")));
        QVERIFY(m_window->netData.getElement(QStringLiteral("Storage_NE"))->count(QStringLiteral("vis.layerhidden")));

        table->item(layerRow(table, QStringLiteral("storage")), 0)->setCheckState(Qt::Checked);
        QVERIFY(items->isCurveVisible(QStringLiteral("P_S1")));
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoViewer::")), 0);
    }

    // A pipe picked by a click on the plot, then its layer unticked: the
    // pipe and the ends it brought into the selection are no longer
    // selected and keep no outline, also after a zoom; ticked again, the
    // layer brings back no selection.
    void hiddenLayerKeepsNoSelectionMarks()
    {
        NetPlot *plot = m_window->netVis.netPlot();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QWidget *canvas = plot->plot->canvas();
        const Selection &sel = m_window->netVis.selection();
        PlotItems *items = plot->plotItems;
        // The middle of P_T10, from N_09 (36000, 21000) to N_10 (40000, 20000).
        auto pixelOf = [&](double x, double y) {
            return QPoint(qRound(plot->plot->canvasMap(QwtPlot::xBottom).transform(x)),
                          qRound(plot->plot->canvasMap(QwtPlot::yLeft).transform(y)));
        };
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, pixelOf(38000, 20500));
        QVERIFY(sel.selectedEdges.count(QStringLiteral("P_T10")));
        QVERIFY(sel.selectedNodes.count(QStringLiteral("N_09")));
        QVERIFY(sel.selectedNodes.count(QStringLiteral("N_10")));
        QCOMPARE(items->extraCount(), 3);

        QTableWidget *table = layersTable();
        LogCapture log;
        table->item(layerRow(table, QStringLiteral("transmission")), 0)->setCheckState(Qt::Unchecked);
        QVERIFY(!items->isCurveVisible(QStringLiteral("P_T10")));
        QVERIFY(sel.selectedEdges.empty());
        QVERIFY(sel.selectedNodes.empty());
        QCOMPARE(items->extraCount(), 0);

        // One wheel notch in over N_10 and the pixel test after it.
        const QRectF before = plot->axesRect();
        const QPoint at = pixelOf(40000, 20000);
        QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
        // The zoom runs on timers: on a loaded machine it takes a while.
        QTRY_VERIFY_WITH_TIMEOUT(plot->axesRect().width() < before.width() * 0.999, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->netVis.netUpdate().busy, 60000);
        QCOMPARE(items->extraCount(), 0);

        table->item(layerRow(table, QStringLiteral("transmission")), 0)->setCheckState(Qt::Checked);
        QVERIFY(sel.selectedEdges.empty());
        QCOMPARE(items->extraCount(), 0);
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoViewer::")), 0);
        m_window->netVis.netUpdate().resetViewToFullSize();
        m_window->hide();
    }

    // A click on a layer's count selects its members in the main view and
    // redraws the outlines; an element of the list becomes the current one.
    void layersSelectAndName()
    {
        QTableWidget *table = layersTable();
        LogCapture log;
        const int row = layerRow(table, QStringLiteral("storage"));
        emit table->itemClicked(table->item(row, 2));
        const Selection &sel = m_window->netVis.selection();
        QCOMPARE(sel.selectedEdges.size(), size_t(6));
        QCOMPARE(sel.selectedNodes.size(), size_t(1));
        QVERIFY(sel.selectedNodes.count(QStringLiteral("Storage_NE")));
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoViewer::")), 0);

        QSignalSpy current(m_window.get(), &TarvoViewer::currentEleChanged);
        QListWidget *list = layers()->listWidget();
        QCOMPARE(list->count(), 7);
        list->setCurrentItem(list->findItems(QStringLiteral("C_stor"), Qt::MatchExactly).value(0));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toString(), QStringLiteral("C_stor"));
        QCOMPARE(props()->windowTitle(), QStringLiteral("Properties of C_stor of type c"));
        emit list->itemDoubleClicked(list->item(0));
        QCOMPARE(current.count(), 2);
        m_window->netVis.selection().clear();
    }

    // A second opening gives the docks the new case and adds nothing.
    void secondOpeningAddsNothing()
    {
        const QList<QWidget *> docks = m_window->dockList;
        const int currentEle = m_window->currentEleReceivers();
        const int actions = PickerProbe::actionReceivers(m_window->netVis.netPicker());
        const int dockWidgets = m_window->findChildren<QDockWidget *>().size();
        // The property viewer, the element information, the search dock and the
        // picker's marker.
        QCOMPARE(currentEle, 4);

        LogCapture log;
        m_window->openFile(kRoadCase + QStringLiteral("/caseA.geom"));
        QVERIFY(m_window->statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
        QCOMPARE(m_window->dockList, docks);
        QCOMPARE(m_window->findChildren<QDockWidget *>().size(), dockWidgets);
        QCOMPARE(m_window->currentEleReceivers(), currentEle);
        QCOMPARE(PickerProbe::actionReceivers(m_window->netVis.netPicker()), actions);
        // The new case has no categories file: fromSearch alone.
        QCOMPARE(cats()->categoriesFile(), kRoadCase + QStringLiteral("/catdef.csv"));
        QCOMPARE(cats()->tableToCatMap().keys(), QStringList{QStringLiteral("fromSearch")});
        // The layers of the new case; one receiver per signal of the editor.
        QCOMPARE(layersTable()->rowCount(), 1);
        QCOMPARE(layersTable()->item(0, 1)->text(), QStringLiteral("Uncategorized"));
        for (const char *signal : {SIGNAL(layerVisChanged()), SIGNAL(selectionChanged()),
                                   SIGNAL(itemClicked(QString)), SIGNAL(itemDoubleClicked(QString))})
            QCOMPARE(LayersProbe::receiversOf(*layers(), signal), 1);

        // One reaction per dock to the next element.
        int titleChanges = 0;
        const QMetaObject::Connection probe =
            connect(props(), &QWidget::windowTitleChanged, this, [&] { ++titleChanges; });
        emit m_window->currentEleChanged(QStringLiteral("A"));
        disconnect(probe);
        QCOMPARE(titleChanges, 1);
        QVERIFY(props()->windowTitle().startsWith(QStringLiteral("Properties of A of type ")));

        m_window->openFile(kDemoScen);
        QCOMPARE(m_window->dockList, docks);
    }

    // After three openings every signal the window wires has the receivers
    // of the first one: one reaction per emission.
    void wiredOnceAfterReopening_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("receivers");

        auto row = [](const char *sender, const char *signal, int receivers) {
            QTest::addRow("%s %s", sender, signal + 1) << QString::fromLatin1(sender) << QByteArray(signal)
                                                       << receivers;
        };
        // Signal to signal, and the main window's element actions beside the
        // property viewer's.
        row("picker", SIGNAL(elementPicked(QString)), 1);
        row("picker", SIGNAL(elementAction(QString, NetPicker::EleAction)), 2);
        // The property viewer, the element information, the search row and
        // the picker's marker.
        row("window", SIGNAL(currentEleChanged(QString)), 4);
        row("categories", SIGNAL(toSearch(QStringList, bool)), 1);
        row("categories", SIGNAL(showInTable(QString)), 1);
        row("dialog", SIGNAL(apply()), 1);
        row("dialog", SIGNAL(updateColorScale()), 1);
        row("plot", SIGNAL(colorScaleDblClicked()), 1);
        row("layers", SIGNAL(layerVisChanged()), 1);
        row("layers", SIGNAL(selectionChanged()), 1);
        row("layers", SIGNAL(itemClicked(QString)), 1);
        row("layers", SIGNAL(itemDoubleClicked(QString)), 1);
        row("search", SIGNAL(elementMarked(QString)), 1);
        row("search", SIGNAL(markSearchResults(bool, bool)), 1);
        row("search", SIGNAL(searchCompleted()), 1);
        row("search", SIGNAL(showInTable()), 1);
        row("search", SIGNAL(customContextMenuRequested(QPoint)), 1);
        row("characteristic windows", SIGNAL(openCharacteristics(QString)), 1);
    }

    void wiredOnceAfterReopening()
    {
        QFETCH(QString, sender);
        QFETCH(QByteArray, signal);
        QFETCH(int, receivers);
        const QHash<QString, QObject *> senders{
            {QStringLiteral("picker"), &m_window->netVis.netPicker()},
            {QStringLiteral("window"), m_window.get()},
            {QStringLiteral("categories"), cats()},
            {QStringLiteral("dialog"), m_window->findWidget<viewFuncDialog>()},
            {QStringLiteral("plot"), m_window->netVis.netPlot()},
            {QStringLiteral("layers"), layers()},
            {QStringLiteral("search"), m_window->findWidget<TarvoSearch>()},
            {QStringLiteral("characteristic windows"), m_window->charWindowList},
        };
        QObject *object = senders.value(sender);
        QVERIFY(object);
        QCOMPARE(ReceiverProbe::of(object, signal.constData()), receivers);
    }

    // A handler ends an exception with a critical line; the next receiver
    // still runs.
    void handlersEndExceptions()
    {
        const QMetaObject::Connection thrower =
            connect(props(), &QWidget::windowTitleChanged, this, [] { throw std::runtime_error("probe"); });
        LogCapture log;
        emit m_window->currentEleChanged(QStringLiteral("N_cs_suc"));
        emit m_window->netVis.netPicker().elementAction(QStringLiteral("C_main"), NetPicker::EditProperties);
        disconnect(thrower);
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoViewer::showPropsOfElement: probe")), 1);
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoViewer::showPropsOnAction: probe")), 1);
        QVERIFY(labelText(info(), "currentElementLabel").contains(QStringLiteral("N_cs_suc")));
    }

    // An exception on the road ends the opening with a critical line: the
    // busy cursor is restored and the next opening runs.
    void openingEndsAnException()
    {
        const QMetaObject::Connection thrower =
            connect(cats(), &TarvoNetObjectCats::catChanged, this, [] { throw std::runtime_error("probe"); });
        LogCapture log;
        m_window->openFile(kRoadCase + QStringLiteral("/caseA.geom"));
        disconnect(thrower);
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoViewer::openFile: probe")), 1);
        QVERIFY(!m_window->isOpening());
        QVERIFY(!QApplication::overrideCursor());

        m_window->openFile(kDemoScen);
        QVERIFY(m_window->statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
        QVERIFY(m_window->windowTitle().endsWith(QStringLiteral("CASE: case1  |  SCEN: scen1")));
    }

    // At the window's default size every field shows a typical entry: a
    // formula in the search's value field, a layer name in the property
    // viewer's value column; showing the categories dock leaves the window's
    // size alone and brings the dock to the front.
    void layoutAtTheDefaultSize()
    {
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        const QSize defaultSize = window.size();
        QCOMPARE(defaultSize.width(), 1200);
        window.openFile(kDemoScen);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCOMPARE(window.size(), defaultSize);

        auto *value = window.findWidget<TarvoSearch>()->findChild<QLineEdit *>(
            QStringLiteral("lineEdit_searchString"));
        value->setText(QStringLiteral("pslope@ELE>0.5"));
        // The text and the formula toggle inside the field.
        const int needed = value->fontMetrics().horizontalAdvance(value->text()) + 26;
        QVERIFY2(value->width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(value->width()).arg(needed)));

        emit window.currentEleChanged(QStringLiteral("P_T01"));
        auto *propTree = window.findWidget<TarvoPropViewer>()->findChild<QTreeWidget *>();
        QVERIFY(propTree);
        const int layerWidth = propTree->fontMetrics().horizontalAdvance(QStringLiteral("transmission"));
        QVERIFY2(propTree->columnWidth(1) > layerWidth,
                 qPrintable(QStringLiteral("%1 <= %2").arg(propTree->columnWidth(1)).arg(layerWidth)));

        TarvoNetObjectCats *categories = window.findWidget<TarvoNetObjectCats>();
        categories->toggleViewAction()->trigger();
        QCoreApplication::processEvents();
        QVERIFY(categories->isVisible());
        QVERIFY(!categories->visibleRegion().isEmpty());
        QCOMPARE(window.size(), defaultSize);
        QCOMPARE(int(window.dockWidgetArea(categories)), int(Qt::BottomDockWidgetArea));
        QVERIFY(!categories->isFloating());
        QVERIFY_WIRED(check);
    }

    // The demo, then a case of its own: the Configure Draw dialog on screen,
    // an open value table, the search dock and the layers editor all show
    // the second case, and the ranges computed at its opening are stored
    // under its colour property.
    void allShowTheSecondCase()
    {
        QTemporaryDir dir;
        const QString caseDir = dir.path() + QStringLiteral("/ws/caseA");
        QVERIFY(writeFile(caseDir + QStringLiteral("/caseA.geom.cfg"),
                          readFile(kRoadCase + QStringLiteral("/caseA.geom.cfg"))));
        QVERIFY(writeFile(caseDir + QStringLiteral("/caseA.geom"),
                          "n, name=A2, x=0, y=0, vis.layer=second\n"
                          "n, name=B2, x=100, y=0, vis.layer=second\n"
                          "p, name=P2, node1=A2, node2=B2, L=1000, D=0.6\n"));
        QVERIFY(writeFile(caseDir + QStringLiteral("/plotsettings.ini"),
                          "[General]\ncolorFunc=D\nwidthFunc=P\nnodeColorFunc=P\n"
                          "[magnitudes]\nsymMag=13\n"));

        WiringCheck check;
        LogCapture log;
        viewFuncDialog::holdRangeTasks(true);
        TarvoViewer window;
        window.openFile(kDemoScen);
        auto *dialog = window.findWidget<viewFuncDialog>();
        QVERIFY(dialog);
        dialog->updateAndOpen();
        QVERIFY(dialog->isVisible());
        window.findChild<QAction *>(QStringLiteral("actionElement_Table"))->trigger();
        auto *table = window.findWidget<TarvoVecTable>();
        QVERIFY(table && table->isVisible());
        auto *search = window.findWidget<TarvoSearch>();
        auto *layersDock = window.findWidget<TarvoNetLayersEditor>();
        QVERIFY(search && search->isVisible() && layersDock && layersDock->isVisible());
        const NetMetaData *meta = NetMetaData::instance();
        const QString demoColor = meta->getPropLongName(QStringLiteral("P"));
        const QString caseColor = meta->getPropLongName(QStringLiteral("D"));
        auto *colorBox = dialog->findChild<QComboBox *>(QStringLiteral("color_comboBox"));
        QCOMPARE(colorBox->currentText(), demoColor);
        const double demoMin = dialog->userMinValues.at(demoColor);

        window.openFile(caseDir + QStringLiteral("/caseA.geom"));
        QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));

        // Configure Draw: the case's functions and magnitudes, the range of
        // its colour property, and the demo's stored range left alone.
        QCOMPARE(colorBox->currentText(), caseColor);
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("width_comboBox"))->currentText(),
                 demoColor);
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("symMag_lineEdit"))->text(),
                 QStringLiteral("13"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("colorMin_lineEdit"))->text(),
                 QStringLiteral("0.599994"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("colorMax_lineEdit"))->text(),
                 QStringLiteral("0.600006"));
        QCOMPARE(dialog->userMinValues.at(caseColor), 0.599994);
        QCOMPARE(dialog->userMinValues.at(demoColor), demoMin);
        QCOMPARE(window.netVis.netPlot()->settings.minVal_edgeColor, 0.599994);

        // The value table: the search's elements of the new case.
        QCOMPARE(table->currentCategory(), QStringLiteral("fromSearch"));
        auto *rows = table->findChild<QTableView *>(QStringLiteral("tableWidget"));
        QVERIFY(rows);
        QCOMPARE(columnTexts(rows, 0), (QStringList{"A2", "B2", "P2"}));
        // The search dock: its search repeated on the new case.
        auto *results = search->findChild<QTreeWidget *>(QStringLiteral("treeWidget_searchResults"));
        QStringList found;
        for (int i = 0; i < results->topLevelItemCount(); ++i)
            found << results->topLevelItem(i)->text(0);
        found.sort();
        QCOMPARE(found, (QStringList{"A2", "B2", "P2"}));
        // The layers editor: the new case's layer.
        auto *layerRows = layersDock->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        QCOMPARE(layerRow(layerRows, QStringLiteral("transmission")), -1);
        QVERIFY(layerRow(layerRows, QStringLiteral("second")) >= 0);
        QCOMPARE(layerRows->item(layerRow(layerRows, QStringLiteral("second")), 2)->text(),
                 QStringLiteral("2"));

        viewFuncDialog::holdRangeTasks(false);
        delete table;
        QVERIFY_WIRED(check);
    }

    // Each "Metadata Table" opens one more window without parent; a closed
    // one is deleted, the other stays.
    void metadataTables()
    {
        auto tables = [] {
            QList<QPointer<MetaDataTable>> found;
            const QWidgetList tops = QApplication::topLevelWidgets();
            for (QWidget *w : tops) {
                if (auto *t = qobject_cast<MetaDataTable *>(w))
                    found << t;
            }
            return found;
        };
        QVERIFY(tables().isEmpty());
        auto *action = m_window->findChild<QAction *>(QStringLiteral("actionMetadataTable"));
        QVERIFY(action);
        LogCapture log;
        action->trigger();
        action->trigger();
        QList<QPointer<MetaDataTable>> open = tables();
        QCOMPARE(open.size(), 2);
        for (const QPointer<MetaDataTable> &t : open) {
            QVERIFY(t->isVisible());
            QVERIFY(!t->parentWidget());
        }
        open.first()->close();
        QTRY_VERIFY(open.first().isNull());
        QVERIFY(!open.last().isNull());
        QCOMPARE(tables().size(), 1);
        open.last()->close();
        QTRY_VERIFY(open.last().isNull());
    }
};

QTEST_MAIN(tst_tarvoviewerdocks)
#include "tst_tarvoviewerdocks.moc"
