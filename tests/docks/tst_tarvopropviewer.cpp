/*
 * Feeds elements to the property viewer and compares the resulting tree, window title and
 * clipboard text with fixed expectations. The unit tables and the catalogue are set up once, and a
 * fresh viewer is made and shown for each data row, because a hidden one ignores new elements. A
 * test turns a flat list of keys and values into an element, passes its address to the viewer and
 * reads the tree back as lines of text. The copy test also selects cells by group name and
 * position and triggers the copy action.
 */
#include <QtTest>

#include "docks/tarvopropviewer.h"
#include "elementfixtures.h"
#include "model/element.h"
#include "model/netmetadata.h"
#include "services/units.h"
#include "wiringcheck.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QTreeWidget>

// The property viewer over the shipped catalogue: the tree of one element,
// the copied text of selected cells, a null element and a hidden dock.

namespace {

// An element from key, value, key, value ... (keys differ in more than case).
element elementOf(const QStringList &entries)
{
    element e;
    // Takes the entries in pairs. The bound i + 1 keeps the value within the list, so a last key
    // without a value is ignored.
    for (int i = 0; i + 1 < entries.size(); i += 2)
        e.insertUnique(entries.at(i), entries.at(i + 1));
    return e;
}

// One line per row: a group as "[name]" (bold), a property as
// "key|value|unit", followed by "|narrow" when its value cell may not widen
// the value column.
QStringList treeLines(const QTreeWidget *tree)
{
    QStringList lines;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *group = tree->topLevelItem(g);
        // In the Qt 5 scale of font weights 75 is bold. A group in another weight gets " not bold"
        // in its line, so the comparison fails with a readable reason.
        lines << QStringLiteral("[%1]%2").arg(group->text(0),
                                               group->font(0).weight() == 75 ? "" : " not bold");
        for (int r = 0; r < group->childCount(); ++r) {
            const QTreeWidgetItem *row = group->child(r);
            // An empty unit still leaves its bar, so a narrow cell without a unit ends in
            // "||narrow". The size hint tells three states apart: not set, set to an invalid size
            // (narrow), and set to a real size.
            QString line = row->text(0) + '|' + row->text(1) + '|' + row->text(2);
            // A valid hint would widen the column ("|sized", never expected).
            if (row->data(1, Qt::SizeHintRole).isValid())
                line += row->sizeHint(1).isValid() ? QStringLiteral("|sized") : QStringLiteral("|narrow");
            lines << line;
        }
    }
    return lines;
}

// A compressor with properties of every group, hidden ones, a visualisation
// property, a transient value and a long comment.
const QStringList compressor = {
    "name", "C1", "type", "c", "node1", "N1", "node2", "N2", "spo", "70", "MODE", "po",
    "q", "295", "pSymbol", "c.svg", "isSearchResult", "1", "vis.label", "(name;q)",
    "spo.transient", "70", "STATE.comment", "checked by the operator", "pslope", "0.5"};

} // namespace

class tst_tarvopropviewer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void contents_data();
    void contents();
    void longValuesDoNotWidenTheValueColumn();
    void nullElement();
    void hiddenDockIgnoresUpdates();
    void copy_data();
    void copy();

private:
    // Made by init() and deleted by cleanup() for every data row, so no viewer state passes from
    // one row to the next.
    WiringCheck *check = nullptr;
    TarvoPropViewer *viewer = nullptr;
    QTreeWidget *tree = nullptr;
};

void tst_tarvopropviewer::initTestCase()
{
    // The expected lines contain converted values and units, so the tables are filled before the
    // first viewer shows an element.
    initUnitTables();
    NetMetaData::instance();
}

void tst_tarvopropviewer::init()
{
    // Created before the viewer, so that it is in place while the viewer is being constructed.
    check = new WiringCheck;
    viewer = new TarvoPropViewer;
    // Needed by nearly every test: while the dock is hidden, showCurrentEleContents() changes
    // neither tree nor title.
    viewer->show();
    tree = viewer->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    QVERIFY(tree);
}

void tst_tarvopropviewer::cleanup()
{
    // The viewer goes first, so the check is evaluated after its destruction too.
    delete viewer;
    viewer = nullptr;
    QVERIFY_WIRED(*check);
    delete check;
    check = nullptr;
}

void tst_tarvopropviewer::form()
{
    QCOMPARE(viewer->objectName(), QStringLiteral("TarvoPropViewer"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Property Viewer"));
    QCOMPARE(tree->columnCount(), 3);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("prop"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("value"));
    QCOMPARE(tree->headerItem()->text(2), QStringLiteral("unit"));
    QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(tree->selectionBehavior(), QAbstractItemView::SelectItems);
    QVERIFY(tree->alternatingRowColors());
    QCOMPARE(tree->contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction *copy = viewer->findChild<QAction *>(QStringLiteral("actionCopy"));
    QVERIFY(copy);
    QCOMPARE(copy->text(), QStringLiteral("Copy"));
    QCOMPARE(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    // With this context menu policy Qt builds the menu from the tree's own actions, so an action
    // that belonged to the dock alone would not appear in it.
    QVERIFY(tree->actions().contains(copy));
    QCOMPARE(tree->topLevelItemCount(), 0);
}

// Worked values: a set point of 70 bar is shown as 70 - 1.01325 = 68.98675 barg, and 64 bar as
// 62.98675 barg. A temperature of 288.15 K becomes 288.15 - 273.15 = 15 C. A value that is not
// converted must keep its stored unit, or number and unit would contradict each other.
void tst_tarvopropviewer::contents_data()
{
    QTest::addColumn<QStringList>("properties");
    QTest::addColumn<QString>("title");
    // Whole trees in the form of treeLines(), so order, units and missing rows are all compared.
    // Within a group capitals sort before small letters: "MODE" stands before "name".
    QTest::addColumn<QStringList>("expected");

    // Pressure set points convert from bar to barg; the transient value, the
    // visualisation property and hidden keys do not; favourites repeat
    // under "favorites".
    QTest::newRow("compressor")
        << compressor << "Properties of C1 of type c"
        << QStringList{"[favorites]",
                       "MODE|po|",
                       "name|C1|",
                       "pslope|0.5|bar",
                       "q|295|1000Nm^3/h",
                       "[scenario]",
                       "MODE|po|",
                       "spo|68.98675|barg",
                       "spo.transient|70|bar",
                       "[geometry]",
                       "name|C1|",
                       "node1|N1|",
                       "node2|N2|",
                       "[results]",
                       "pslope|0.5|bar",
                       "q|295|1000Nm^3/h",
                       "[extra]",
                       "STATE.comment|checked by the operator||narrow",
                       "vis.label|(name;q)||narrow"};

    // A sub-network groups by the ".cat" companions: a companion naming no
    // group drops its property; no favourites; "subassemblies", hidden and
    // meta-suffixed keys are left out.
    QTest::newRow("sub-network")
        << QStringList{"name", "CS2", "TYPE", "Sub", "P_in", "64", "P_in.cat", "geometry",
                       "state", "on", "state.cat", "nogroup", "variant", "compstation",
                       "Subassemblies", "A;B", "pLabel", "x", "power", "1.05", "power.cat", "results",
                       "vis.text", "a label text", "pset.transient", "50", "pset.transient.cat", "scenario"}
        << "Properties of CS2 of type Sub"
        << QStringList{"[scenario]",
                       "pset.transient|50|bar",
                       "[geometry]",
                       "P_in|62.98675|barg",
                       "[results]",
                       "power|1.05|MW",
                       "[extra]",
                       "name|CS2|",
                       "variant|compstation|"};

    // Values left as stored (no number, a transient series) keep the unit
    // they are stored in; temperatures convert from Kelvin to Celsius.
    QTest::newRow("node, values left as stored")
        << QStringList{"name", "N1", "type", "n", "pset", "(50;60)", "x", "1", "y", "2",
                       "tset", "288.15", "tset.transient", "(0:288;3600:290)"}
        << "Properties of N1 of type n"
        << QStringList{"[favorites]", "name|N1|", "[scenario]", "pset|(50;60)|bar", "tset|15|C",
                       "tset.transient|(0:288;3600:290)|K|narrow", "[geometry]",
                       "name|N1|", "x|1|1", "y|2|1", "[results]", "[extra]"};
}

void tst_tarvopropviewer::contents()
{
    QFETCH(QStringList, properties);
    QFETCH(QString, title);
    QFETCH(QStringList, expected);
    const element e = elementOf(properties);
    // Takes a pointer, and the element stays alive until the end of the test.
    viewer->showCurrentEleContents(&e);
    QCOMPARE(viewer->windowTitle(), title);
    QCOMPARE(treeLines(tree), expected);
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        QVERIFY(tree->topLevelItem(g)->isExpanded());

    // A second element replaces the rows.
    const element other = makeElement({{"name", "V1"}, {"type", "v"}});
    viewer->showCurrentEleContents(&other);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Properties of V1 of type v"));
    // Entry 1 is the first property under the first group, for example "MODE|po|" for the
    // compressor. It belongs to the first element only, so finding it again would mean that old
    // rows were kept.
    QVERIFY(!treeLines(tree).contains(expected.value(1)));
}

// The value column fits the short values, not the narrow cells.
void tst_tarvopropviewer::longValuesDoNotWidenTheValueColumn()
{
    const element e = makeElement({{"name", "N1"},
                                   {"type", "n"},
                                   {"pset", "50"},
                                   {"comment", "a comment far wider than any number in this tree"},
                                   {"vis.prop", "(Element Info:<br/>;name;<br/>;mode;<br/>;pset)"}});
    viewer->showCurrentEleContents(&e);
    const QFontMetrics metrics(tree->font());
    const int width = tree->columnWidth(1);
    // The pressure of 50 bar is shown as 50 - 1.01325 = 48.98675, the text that has to fit.
    QVERIFY(width >= metrics.horizontalAdvance(QStringLiteral("48.98675")));
    // The upper bound is only the beginning of the comment, so a column that grew to fit the full
    // text would clearly exceed it.
    QVERIFY2(width < metrics.horizontalAdvance(QStringLiteral("a comment far wider")),
             qPrintable(QString::number(width)));
}

void tst_tarvopropviewer::nullElement()
{
    const element e = elementOf(compressor);
    viewer->showCurrentEleContents(&e);
    // Makes sure that there is something to clear; otherwise an empty tree after the null element
    // would prove nothing.
    QVERIFY(tree->topLevelItemCount() > 0);
    viewer->showCurrentEleContents(nullptr);
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Property Viewer (Hover Over Element First!)"));
}

void tst_tarvopropviewer::hiddenDockIgnoresUpdates()
{
    const element first = elementOf(compressor);
    viewer->showCurrentEleContents(&first);
    const QStringList shown = treeLines(tree);
    viewer->hide();
    const element second = makeElement({{"name", "V1"}, {"type", "v"}});
    viewer->showCurrentEleContents(&second);
    // Null would normally clear the tree and set the hint as title, so both kinds of update are
    // tried while the dock is hidden.
    viewer->showCurrentEleContents(nullptr);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Properties of C1 of type c"));
    QCOMPARE(treeLines(tree), shown);

    viewer->show();
    viewer->showCurrentEleContents(&second);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Properties of V1 of type v"));
}

void tst_tarvopropviewer::copy_data()
{
    // Cells as "group/row/column", selected in this order.
    QTest::addColumn<QStringList>("cells");
    // Cells are joined by tabs as long as they are in the same row. A cell from another row begins
    // a new line, and the last line is closed too. Selected column by column, two rows therefore
    // give four lines.
    QTest::addColumn<QString>("text");
    QTest::newRow("two rows, row by row")
        << QStringList{"scenario/1/0", "scenario/1/1", "scenario/2/0", "scenario/2/1"}
        << "spo\t68.98675\nspo.transient\t70\n";
    QTest::newRow("column by column")
        << QStringList{"scenario/1/0", "scenario/2/0", "scenario/1/1", "scenario/2/1"}
        << "spo\nspo.transient\n68.98675\n70\n";
    QTest::newRow("whole row with unit") << QStringList{"results/1/0", "results/1/1", "results/1/2"}
                                         << "q\t295\t1000Nm^3/h\n";
    // Selected from scenario to favorites, but copied as favorites, geometry, scenario. The
    // selection order counts only within a group.
    QTest::newRow("groups in the order of their names")
        << QStringList{"scenario/1/1", "geometry/0/1", "favorites/0/0"} << "MODE\nC1\n68.98675\n";
    QTest::newRow("group rows are skipped") << QStringList{"extra", "results/0/0", "results"}
                                            << "pslope\n";
    // The empty result differs from the "before" that the test puts on the clipboard, so copying
    // with no selection empties it.
    QTest::newRow("nothing selected") << QStringList{} << "";
}

void tst_tarvopropviewer::copy()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, text);
    const element e = elementOf(compressor);
    viewer->showCurrentEleContents(&e);
    QAbstractItemModel *model = tree->model();
    // Finds a group by its text, so the test data do not depend on the position of the groups. An
    // unknown name gives an invalid index, which the loop below turns into a failure that names
    // the cell.
    auto groupIndex = [&](const QString &name) {
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            if (tree->topLevelItem(g)->text(0) == name)
                return model->index(g, 0);
        return QModelIndex();
    };
    tree->clearSelection();
    for (const QString &cell : cells) {
        const QStringList parts = cell.split('/');
        const QModelIndex group = groupIndex(parts.at(0));
        QVERIFY2(group.isValid(), qPrintable(cell));
        // "extra" has one part and means the group row itself. "scenario/1/0" means child row 1,
        // column 0 of that group, both counted from 0.
        const QModelIndex index =
            parts.size() == 1 ? group : model->index(parts.at(1).toInt(), parts.at(2).toInt(), group);
        QVERIFY2(index.isValid(), qPrintable(cell));
        // Select adds to what is already selected, so the cells build up one by one in the order
        // of the list, which the column by column case relies on.
        tree->selectionModel()->select(index, QItemSelectionModel::Select);
    }
    // A known text on the clipboard, so that an action that did nothing cannot pass by chance with
    // the result of an earlier row.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    viewer->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), text);
}

QTEST_MAIN(tst_tarvopropviewer)
#include "tst_tarvopropviewer.moc"
