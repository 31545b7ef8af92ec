// The main window's value table: one window at a time, wired to the
// categories dock that exists when it opens; "show in table" of the
// categories with and without an open table; the current element and the
// shared context menu reached from the table.

#include "app/tarvoviewer.h"

#include "docks/tarvonetobjectcats.h"
#include "docks/tarvosearch.h"
#include "docks/tarvovectable.h"
#include "filemenu.h"
#include "logcapture.h"
#include "receiverprobe.h"
#include "model/element.h"
#include "plot/plotsettings.h"
#include "plot/netplot.h"
#include "plot/plotitems.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include "wiringcheck.h"

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>

#include <memory>

namespace {

const QString kDemoScen = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen");

QList<TarvoVecTable *> openTables()
{
    QList<TarvoVecTable *> found;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (auto *t = qobject_cast<TarvoVecTable *>(w))
            found << t;
    }
    return found;
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    for (QAction *a : actions)
        texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return texts;
}


const QString kDemoScen2 = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen2/scen2.scen");

// The pixels of the table's plot canvas that are not its background.
int drawnPixels(TarvoVecTable *table)
{
    NetPlot *plot = table->ownPlot();
    const QImage image = plot->plot->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = plot->settings.canvasColor().rgb() & 0xffffff;
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            drawn += (line[x] & 0xffffff) != background ? 1 : 0;
    }
    return drawn;
}

// Deletes every value table now.
void deleteTables()
{
    const QList<TarvoVecTable *> tables = openTables();
    for (TarvoVecTable *t : tables)
        delete t;
}

} // namespace

class tst_tarvoviewertable : public QObject
{
    Q_OBJECT

    std::unique_ptr<WiringCheck> m_check;
    std::unique_ptr<TarvoViewer> m_window;
    QAction *m_action = nullptr;

    TarvoNetObjectCats *cats() const { return m_window->findWidget<TarvoNetObjectCats>(); }

private slots:
    void initTestCase()
    {
        m_check = std::make_unique<WiringCheck>();
        m_window = std::make_unique<TarvoViewer>();
        m_action = m_window->findChild<QAction *>(QStringLiteral("actionElement_Table"));
        QVERIFY(m_action);
        QCOMPARE(m_action->text(), QStringLiteral("Element Table"));
    }

    void cleanupTestCase()
    {
        deleteTables();
        m_window.reset();
        QVERIFY_WIRED(*m_check);
        m_check.reset();
    }

    // Opened before the first opening: no lists. The opening gives it the
    // docks as a table opened then would have them: the categories, the
    // "fromSearch" rows of the new model, the categories' and the search's
    // requests, each once; a second opening adds no connection.
    void openedBeforeAnyWorkspace()
    {
        QVERIFY(!cats());
        m_action->trigger();
        QCOMPARE(openTables().size(), 1);
        QPointer<TarvoVecTable> table = openTables().first();
        QVERIFY(table->isVisible());
        QVERIFY(!table->parentWidget());
        auto *catBox = table->findChild<QComboBox *>(QStringLiteral("comboBoxCat"));
        QCOMPARE(catBox->count(), 0);

        LogCapture log;
        m_window->openFile(kDemoScen);
        QVERIFY(cats());
        QCOMPARE(catBox->count(), cats()->tableToCatMap().size());
        QVERIFY(!table->isPropertyMode());
        QCOMPARE(table->currentCategory(), QStringLiteral("fromSearch"));
        const NetData &net = m_window->netData;
        const int elements = int(net.nodes.size() + net.edges.size() + net.tBoxes.size()
                                 + net.assembledSubnets.size());
        auto *values = table->findChild<QTableView *>(QStringLiteral("tableWidget"));
        QCOMPARE(values->model()->rowCount(), elements);
        QCOMPARE(table->ownPlot()->settings.colorFunc, m_window->netVis.netPlot()->settings.colorFunc);

        // A second opening wires nothing twice.
        const int catReceivers = ReceiverProbe::of(cats(), SIGNAL(catChanged(CatMap)));
        const int showReceivers = ReceiverProbe::of(cats(), SIGNAL(showInTable(QString)));
        TarvoSearch *search = m_window->findWidget<TarvoSearch>();
        const int searchReceivers = ReceiverProbe::of(search, SIGNAL(showInTable()));
        const int markReceivers = ReceiverProbe::of(table, SIGNAL(elementMarked(QString)));
        m_window->openFile(kDemoScen);
        QCOMPARE(ReceiverProbe::of(cats(), SIGNAL(catChanged(CatMap))), catReceivers);
        QCOMPARE(ReceiverProbe::of(cats(), SIGNAL(showInTable(QString))), showReceivers);
        QCOMPARE(ReceiverProbe::of(search, SIGNAL(showInTable())), searchReceivers);
        QCOMPARE(ReceiverProbe::of(table, SIGNAL(elementMarked(QString))), markReceivers);
        QCOMPARE(markReceivers, 1);
        // The categories reach it.
        cats()->addCategory(QStringList{QString(), QStringLiteral("^c$"), QString(), QString()},
                            QStringLiteral("added first"));
        QCOMPARE(catBox->count(), cats()->tableToCatMap().size());
        // The search's "Show in Table" turns it to the search's rows.
        table->on_showCat(QStringLiteral("added first"));
        QCOMPARE(table->currentCategory(), QStringLiteral("added first"));
        emit m_window->findWidget<TarvoSearch>()->showInTable();
        QCOMPARE(table->currentCategory(), QStringLiteral("fromSearch"));
        QCOMPARE(openTables(), QList<TarvoVecTable *>{table.data()});

        // Raised, not replaced, by the next request.
        m_action->trigger();
        QCOMPARE(openTables(), QList<TarvoVecTable *>{table.data()});
        table->close();
        QTRY_VERIFY(table.isNull());
    }

    // After an opening: the table opens in category mode on "fromSearch"
    // with the main plot's colour property and a copy of its settings; a
    // second request raises the same window.
    void openedAfterAnOpening()
    {
        PlotSettings &main = m_window->netVis.netPlot()->settings;
        m_action->trigger();
        QCOMPARE(openTables().size(), 1);
        TarvoVecTable *table = openTables().first();
        QVERIFY(!table->isPropertyMode());
        QCOMPARE(table->currentCategory(), QStringLiteral("fromSearch"));
        QCOMPARE(table->currentVectorProperty().toLower(), main.colorFunc.toLower());
        QCOMPARE(table->editMode(), 0);
        QCOMPARE(table->ownPlot()->settings.colorFunc, main.colorFunc);
        QCOMPARE(table->ownPlot()->settings.symMag, main.symMag);
        // One row per element of the demo.
        const NetData &net = m_window->netData;
        const int elements = int(net.nodes.size() + net.edges.size() + net.tBoxes.size()
                                 + net.assembledSubnets.size());
        QCOMPARE(table->findChild<QTableView *>(QStringLiteral("tableWidget"))->model()->rowCount(), elements);

        table->hide();
        m_action->trigger();
        QCOMPARE(openTables(), QList<TarvoVecTable *>{table});
        QVERIFY(table->isVisible());

        // The categories reach it.
        CatMap map = cats()->tableToCatMap();
        const int before = table->findChild<QComboBox *>(QStringLiteral("comboBoxCat"))->count();
        QCOMPARE(before, map.size());
        cats()->addCategory(QStringList{QString(), QStringLiteral("^c$"), QString(), QString()},
                            QStringLiteral("added"));
        QCOMPARE(table->findChild<QComboBox *>(QStringLiteral("comboBoxCat"))->count(), before + 1);
        deleteTables();
    }

    // Show in Table of the categories without a table: two emissions, one
    // window, showing the category; with the table open: one emission.
    void showInTableOfTheCategories()
    {
        QVERIFY(openTables().isEmpty());
        auto *catTable = cats()->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        int row = -1;
        for (int r = 0; r < catTable->rowCount(); ++r)
            if (catTable->item(r, 0)->text() == QLatin1String("compressors"))
                row = r;
        QVERIFY(row >= 0);
        catTable->setCurrentCell(row, 0);
        QSignalSpy emitted(cats(), &TarvoNetObjectCats::showInTable);
        cats()->on_toolButtonShowInTable_clicked();
        QCOMPARE(emitted.count(), 2);
        QCOMPARE(openTables().size(), 1);
        TarvoVecTable *table = openTables().first();
        QCOMPARE(table->currentCategory(), QStringLiteral("compressors"));
        QVERIFY(!table->isPropertyMode());
        auto *values = table->findChild<QTableView *>(QStringLiteral("tableWidget"));
        QVERIFY(values->model()->rowCount() > 0);
        for (int r = 0; r < values->model()->rowCount(); ++r)
            QCOMPARE(values->model()->index(r, 1).data().toString(), QStringLiteral("c"));

        // Open now: one emission, the same window, the other category.
        for (int r = 0; r < catTable->rowCount(); ++r)
            if (catTable->item(r, 0)->text() == QLatin1String("western branch"))
                catTable->setCurrentCell(r, 0);
        emitted.clear();
        cats()->on_toolButtonShowInTable_clicked();
        QCOMPARE(emitted.count(), 1);
        QCOMPARE(openTables(), QList<TarvoVecTable *>{table});
        QCOMPARE(table->currentCategory(), QStringLiteral("western branch"));
        deleteTables();
    }

    // "Show in Table" of the search dock opens the table on the search's
    // results, and turns an open table showing another category to them.
    void showInTableOfTheSearch()
    {
        QVERIFY(openTables().isEmpty());
        TarvoSearch *search = m_window->findWidget<TarvoSearch>();
        QVERIFY(search);
        emit search->showInTable();
        QCOMPARE(openTables().size(), 1);
        TarvoVecTable *table = openTables().first();
        QCOMPARE(table->currentCategory(), QStringLiteral("fromSearch"));

        table->on_showCat(QStringLiteral("compressors"));
        QCOMPARE(table->currentCategory(), QStringLiteral("compressors"));
        emit search->showInTable();
        QCOMPARE(openTables(), QList<TarvoVecTable *>{table});
        QCOMPARE(table->currentCategory(), QStringLiteral("fromSearch"));
        deleteTables();
    }

    // A click on a name in the table is the current element; a right click
    // on it runs the shared menu.
    void currentElementAndMenu()
    {
        m_action->trigger();
        TarvoVecTable *table = openTables().first();
        auto *values = table->findChild<QTableView *>(QStringLiteral("tableWidget"));
        QSignalSpy current(m_window.get(), &TarvoViewer::currentEleChanged);
        QStringList shown;
        m_window->contextMenuRunner = [&](QMenu *menu, const QPoint &) { shown = menuTexts(menu); };

        QVERIFY(table->on_tableWidget_clicked(values->model()->index(0, 0)));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toString(), values->model()->index(0, 0).data().toString());
        QVERIFY(shown.isEmpty());

        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        emit values->customContextMenuRequested(values->visualRect(values->model()->index(0, 0)).center());
        QCOMPARE(current.count(), 2);
        QCOMPARE(shown, (QStringList{"View Properties", "--", "Zoom and Center"}));
        m_window->contextMenuRunner = nullptr;
        deleteTables();
    }

    // Plot tab chosen and left showing, then File > Open: the tab draws the
    // network of the refreshed rows (the new model's, on their own colour
    // range) without being chosen again.
    void plotTabDrawnAfterAnotherOpening_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("the same scenario again") << kDemoScen;
        QTest::newRow("another scenario") << kDemoScen2;
    }

    void plotTabDrawnAfterAnotherOpening()
    {
        QFETCH(QString, file);
        // Each row opens its own table.
        const auto closeTables = qScopeGuard([] { deleteTables(); });
        m_window->openFile(kDemoScen);
        m_action->trigger();
        QCOMPARE(openTables().size(), 1);
        TarvoVecTable *table = openTables().first();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QTabBar *tabs = table->findChild<QTabBar *>();
        QVERIFY(tabs);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        QCOMPARE(table->currentIndex(), 1);
        const int drawnBefore = drawnPixels(table);
        QVERIFY2(drawnBefore > 2000, qPrintable(QString::number(drawnBefore)));

        openThroughFileMenu(*m_window, file);

        QCOMPARE(table->currentIndex(), 1);
        NetPlot *plot = table->ownPlot();
        QVERIFY(plot->isVisible());
        const int drawnAfter = drawnPixels(table);
        QVERIFY2(drawnAfter > drawnBefore / 2,
                 qPrintable(QStringLiteral("%1 pixels drawn before the opening, %2 after")
                                .arg(drawnBefore)
                                .arg(drawnAfter)));
        // The new model's elements, on the range of their values.
        const NetData &own = table->ownModel();
        QVERIFY(!own.edges.empty());
        for (const auto &edge : own.edges)
            QVERIFY2(plot->plotItems->find(edge.first), qPrintable(edge.first));
        const PlotSettings &s = plot->settings;
        for (const auto &node : own.nodes)
            QCOMPARE(node.second.value(s.colorFunc), m_window->netData.nodes.at(node.first).value(s.colorFunc));
        double lo = 0;
        double hi = 0;
        own.minMax(s.colorFunc, lo, hi, s.absColor);
        QCOMPARE(s.minVal_edgeColor, lo);
        QCOMPARE(s.maxVal_edgeColor, hi);
    }

    // "Open Characteristics" only when the current element has "echar" or
    // "cchar".
    void contextMenu_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("none") << QString() << QStringList{"View Properties", "--", "Zoom and Center"};
        QTest::newRow("echar") << "echar"
                               << QStringList{"View Properties", "Open Characteristics", "--",
                                              "Zoom and Center"};
        QTest::newRow("cchar") << "cchar"
                               << QStringList{"View Properties", "Open Characteristics", "--",
                                              "Zoom and Center"};
    }

    void contextMenu()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, texts);
        NetData &net = m_window->netData;
        Selection &sel = m_window->netVis.selection();
        // A node of the demo without characteristics of its own.
        auto node = net.nodes.begin();
        while (node != net.nodes.end()
               && (findPtr(node->second, QStringLiteral("echar")) || findPtr(node->second, QStringLiteral("cchar"))))
            ++node;
        QVERIFY(node != net.nodes.end());
        if (!key.isEmpty())
            node->second[key] = QStringLiteral("some");
        sel.nodeCursor = node;

        QStringList shown;
        QPoint at;
        m_window->contextMenuRunner = [&](QMenu *menu, const QPoint &pos) {
            shown = menuTexts(menu);
            at = pos;
        };
        m_window->customContextMenu();
        m_window->contextMenuRunner = nullptr;
        if (!key.isEmpty())
            node->second.erase(key);
        sel.resetCursor();
        QCOMPARE(shown, texts);
        QCOMPARE(at, QCursor::pos());

        // The actions are the main view's: choosing one acts on it.
        std::unique_ptr<QMenu> menu(m_window->buildCustomContextMenu());
        QCOMPARE(menu->actions().first(), m_window->netVis.contextAction(1));
        QCOMPARE(menu->actions().last(), m_window->netVis.contextAction(2));
        QVERIFY(!menu->parent());
    }
};

QTEST_MAIN(tst_tarvoviewertable)
#include "tst_tarvoviewertable.moc"
