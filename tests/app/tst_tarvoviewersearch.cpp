// The search dock in the main window and the road of the current element:
// the dock after an opening, a pick reaching the dock's row and the plot's
// marker once each, a row marking the element in the plot, the search
// results selected in the plot, Ctrl+F, a second opening that adds no dock,
// no connection and one search, and the docks' context menu.

#include "app/tarvoviewer.h"

#include "docks/tarvonetobjectcats.h"
#include "docks/tarvosearch.h"
#include "logcapture.h"
#include "model/keys.h"
#include "plot/netpicker.h"
#include "plot/selection.h"
#include "wiringcheck.h"

#include <QtTest>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>

#include <memory>

namespace {

// TARVO_SOURCE_DIR has to be a macro that expands to a string literal, because it is joined to the
// rest of the path at compile time.
const QString kDemoScen =
    QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen");

// QObject::receivers() is protected, so a subclass is needed to read how many connections a signal
// has.
class ProbedViewer : public TarvoViewer
{
public:
    int currentEleReceivers() const { return receivers(SIGNAL(currentEleChanged(QString))); }
};

class PickerProbe : public NetPicker
{
public:
    static int pickReceivers(const NetPicker &picker)
    {
        return static_cast<const PickerProbe &>(picker).receivers(
            SIGNAL(elementPicked(QString)));
    }
};

// Separators become "-", so one joined string checks the entries, their order and where the groups
// split.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

// The slots share one window and run in the order they are declared, so each starts from the
// selection, search and current row the previous one left.
class tst_tarvoviewersearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<WiringCheck> m_check;
    std::unique_ptr<ProbedViewer> m_window;

    // Looked up on each call and null until a file has been opened. The slots after initTestCase()
    // use the result unchecked.
    TarvoSearch *search() const { return m_window->findWidget<TarvoSearch>(); }
    QTreeWidget *rows() const
    {
        return search()->findChild<QTreeWidget *>(QStringLiteral("treeWidget_searchResults"));
    }
    QAction *searchAction() const
    {
        return m_window->findChild<QAction *>(QStringLiteral("actionSearchElements"));
    }
    // Sums the four element containers, which gives the row count expected from a search that
    // lists every element once.
    int elementCount() const
    {
        const NetData &d = m_window->netData;
        return int(d.nodes.size() + d.edges.size() + d.tBoxes.size()
                   + d.assembledSubnets.size());
    }

private slots:
    void initTestCase()
    {
        // Created before the window and evaluated after the window is destroyed, so the check
        // spans the window's whole life.
        m_check = std::make_unique<WiringCheck>();
        m_window = std::make_unique<ProbedViewer>();
        // Ctrl+F before the first opening: no dock, nothing happens.
        QVERIFY(searchAction());
        searchAction()->trigger();
        QVERIFY(!search());
        LogCapture log;
        m_window->openFile(kDemoScen);
        QVERIFY(search());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        QVERIFY_WIRED(*m_check);
        m_check.reset();
    }

    void dockAfterAnOpening()
    {
        TarvoSearch *dock = search();
        QCOMPARE(m_window->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
        QVERIFY(!dock->isFloating());
        // isVisibleTo() asks whether the dock would show if the window did, so the result does not
        // depend on the window being on screen.
        QVERIFY(dock->isVisibleTo(m_window.get()));
        QCOMPARE(dock->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(dock->objectCats(), m_window->findWidget<TarvoNetObjectCats>());
        // Every element once, by its name.
        QCOMPARE(rows()->topLevelItemCount(), elementCount());
        QCOMPARE(dock->findChild<QLabel *>(QStringLiteral("label_found"))->text(),
                 QStringLiteral("Found: %1").arg(elementCount()));
    }

    void pickReachesTheRowAndTheMarker()
    {
        QSignalSpy current(m_window.get(), &TarvoViewer::currentEleChanged);
        QSignalSpy marked(search(), &TarvoSearch::elementMarked);
        NetPicker &picker = m_window->netVis.netPicker();
        // Emitting the signal directly stands in for a click in the plot. One currentEleChanged
        // and no elementMarked show that making the row current does not come back as a mark by
        // the user.
        emit picker.elementPicked(QStringLiteral("C_main"));
        QCOMPARE(current.count(), 1);
        QCOMPARE(marked.count(), 0);
        QCOMPARE(rows()->currentItem()->text(0), QStringLiteral("C_main"));
        Selection &sel = m_window->netVis.selection();
        QCOMPARE(sel.currentName(), QStringLiteral("C_main"));
        QVERIFY(sel.selectedEdges.count(QStringLiteral("C_main")));
    }

    void rowMarksTheElementInThePlot()
    {
        QSignalSpy current(m_window.get(), &TarvoViewer::currentEleChanged);
        QTreeWidgetItem *row = nullptr;
        // Takes the first row that names a node. C_main is current after the previous slot, and
        // setting the current row again would emit no change.
        for (int i = 0; i < rows()->topLevelItemCount() && !row; ++i) {
            QTreeWidgetItem *item = rows()->topLevelItem(i);
            if (item->text(0) != QLatin1String("C_main")
                && m_window->netData.nodes.count(item->text(0)))
                row = item;
        }
        QVERIFY(row);
        // The opposite direction, from row to plot. A count of one shows that the plot's reaction
        // does not announce the element a second time.
        rows()->setCurrentItem(row);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toString(), row->text(0));
        QCOMPARE(m_window->netVis.selection().currentName(), row->text(0));
        QCOMPARE(rows()->currentItem(), row);
    }

    void searchResultsSelectedInThePlot()
    {
        search()->defineSearch({QStringLiteral("^C_main$"), QString(), QStringLiteral("^name$"),
                                QString()},
                               true);
        QCOMPARE(rows()->topLevelItemCount(), 1);
        // The row count above proves the search found one element. One edge and no nodes then show
        // that the results stand alone, with nothing left of an earlier selection.
        search()->selectAction()->trigger();
        Selection &sel = m_window->netVis.selection();
        QCOMPARE(int(sel.selectedEdges.size()), 1);
        QVERIFY(sel.selectedEdges.count(QStringLiteral("C_main")));
        QCOMPARE(int(sel.selectedNodes.size()), 0);
        // Drops the C_main pattern so that the later slots do not inherit the narrowed search.
        search()->defineSearch({QString(), QString(), QStringLiteral("^name$"), QString()}, false);
    }

    void ctrlFShowsTheDockAndItsLastField()
    {
        // Hidden first, so that the dock can only be visible again through the action.
        search()->hide();
        searchAction()->trigger();
        QVERIFY(search()->isVisibleTo(m_window.get()));
        QCOMPARE(search()->lastField(),
                 search()->findChild<QLineEdit *>(QStringLiteral("lineEdit_name")));
    }

    void contextMenu_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("entries");
        QTest::newRow("no characteristics") << "" << "View Properties, -, Zoom and Center";
        QTest::newRow("echar") << "echar"
                               << "View Properties, Open Characteristics, -, Zoom and Center";
        QTest::newRow("cchar") << "cchar"
                               << "View Properties, Open Characteristics, -, Zoom and Center";
    }

    void contextMenu()
    {
        QFETCH(QString, property);
        QFETCH(QString, entries);
        element &c = m_window->netData.edges.at(QStringLiteral("C_main"));
        // The reference edits the window's own data, and all data rows use this one element.
        // Without erasing both keys, the echar set by the second row would still be there when the
        // third row tests cchar alone.
        c.erase(QStringLiteral("echar"));
        c.erase(QStringLiteral("cchar"));
        if (!property.isEmpty())
            c[property] = QStringLiteral("x");
        emit m_window->netVis.netPicker().elementPicked(QStringLiteral("C_main"));
        QStringList seen;
        // The runner receives the menu in place of a popup that would wait for the user. It copies
        // the texts into a local captured by reference, so it is cleared before the slot returns.
        // If it is not called, seen stays empty and the comparison fails.
        m_window->contextMenuRunner = [&](QMenu *menu, const QPoint &) { seen = menuTexts(menu); };
        emit search()->customContextMenuRequested(QPoint(5, 5));
        m_window->contextMenuRunner = nullptr;
        QCOMPARE(seen.join(QStringLiteral(", ")), entries);
    }

    // Last: a second opening.
    void secondOpeningAddsNothing()
    {
        // Counts taken before reopening; a connection made again by the second opening would raise
        // them.
        const int docks = m_window->dockList.size();
        const int currentReceivers = m_window->currentEleReceivers();
        const int pickReceivers = PickerProbe::pickReceivers(m_window->netVis.netPicker());
        QSignalSpy completed(search(), &TarvoSearch::searchCompleted);
        TarvoSearch *before = search();
        {
            LogCapture log;
            m_window->openFile(kDemoScen);
        }
        QCOMPARE(search(), before);
        QCOMPARE(m_window->dockList.size(), docks);
        QCOMPARE(m_window->currentEleReceivers(), currentReceivers);
        QCOMPARE(PickerProbe::pickReceivers(m_window->netVis.netPicker()), pickReceivers);
        QCOMPARE(completed.count(), 1);

        // A spy is itself a receiver of the signal, so this one is created only after the receiver
        // counts have been compared.
        QSignalSpy current(m_window.get(), &TarvoViewer::currentEleChanged);
        emit m_window->netVis.netPicker().elementPicked(QStringLiteral("C_main"));
        // A doubled connection on the way from the pick would show here as a count of 2.
        QCOMPARE(current.count(), 1);
        QCOMPARE(rows()->currentItem()->text(0), QStringLiteral("C_main"));
    }
};

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_tarvoviewersearch)
#include "tst_tarvoviewersearch.moc"
