// The layers editor: counting layers from the model, the table, the layer
// property, visibility, renaming, deleting, adding the selection, the lock
// of the edit mode, the clicks and the element list.

#include "docks/tarvonetlayerseditor.h"

#include "elementfixtures.h"
#include "logcapture.h"
#include "wiringcheck.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "model/propclass.h"
#include "plot/selection.h"
#include "services/tarvomsg.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// One element of a fixture: "kind:name[:layer[:h]]", kind one of n (node),
// e (edge), b (text box), s (assembled sub-network); "h" marks it hidden.
void addTo(NetData &model, const QString &recipe)
{
    // value() gives an empty string for a field the recipe does not have, so short recipes such as
    // "n:N4" need no special case.
    const QStringList f = recipe.split(QLatin1Char(':'));
    const QString kind = f.value(0);
    element e;
    e[keyName] = f.value(1);
    elements *target = &model.nodes;
    if (kind == QLatin1String("n")) {
        e[keyType] = QStringLiteral("n");
    } else if (kind == QLatin1String("e")) {
        e[keyType] = QStringLiteral("p");
        target = &model.edges;
    } else if (kind == QLatin1String("b")) {
        e[keyType] = QStringLiteral("tBox");
        target = &model.tBoxes;
    } else {
        e[keyType] = QStringLiteral("sub");
        target = &model.assembledSubnets;
    }
    // Tells "n:N4", which gets no layer attribute, from "e:E3:", whose third field is present but
    // empty. Both kinds are counted as "Uncategorized", and the fixture holds one of each.
    if (f.size() > 2 && !f.at(2).isNull())
        e[QStringLiteral("vis.layer")] = f.at(2);
    // Hidden is expressed by the presence of the attribute: hidden() and hiddenNames() below only
    // ask whether it is there and do not read its value.
    if (f.value(3) == QLatin1String("h"))
        e[keyVisLayerHidden] = QStringLiteral("true");
    // Names are keys within one container only, so a node and an edge of the same name can both be
    // added; sharedName relies on this.
    target->insertUnique(f.value(1), e);
}

// The standard fixture: Trans (4 members, visible), trans (1, visible),
// Dist (2, hidden), Store (1), Uncategorized (2) and one member left out.
const QStringList standardSpecs = {
    QStringLiteral("n:N1:Trans"),  QStringLiteral("n:N2:Trans"),    QStringLiteral("n:N3:trans"),
    QStringLiteral("n:N4"),        QStringLiteral("n:N|5:Trans"),   QStringLiteral("e:E1:Trans"),
    QStringLiteral("e:E2:Dist:h"), QStringLiteral("e:E3:"),         QStringLiteral("b:B1:Dist:h"),
    QStringLiteral("s:S1:Store"),  QStringLiteral("s:S2:Trans"),
};

// An editor on its own model and selection, with a spy on every signal and
// a scripted confirmation.
struct Fixture
{
    // First member, so it is in place before the editor is built and is destroyed last.
    WiringCheck check;
    NetData model;
    // Model and selection are declared before the editor that points to them, so they are
    // destroyed after it.
    Selection selection{&model};
    std::unique_ptr<TarvoNetLayersEditor> editor;
    std::unique_ptr<QSignalSpy> visChanged;
    std::unique_ptr<QSignalSpy> selChanged;
    // Filled by the scripted confirmer, which allows a test to check that a question was asked as
    // well as that none was.
    QStringList confirmations; // titles asked
    QList<bool> answers;       // answers in turn; Ok when none is left

    explicit Fixture(const QStringList &specs = standardSpecs)
    {
        // The model is filled before the editor is built, because the tests read a counted table
        // right after construction, without a reload.
        for (const QString &s : specs)
            addTo(model, s);
        editor = std::make_unique<TarvoNetLayersEditor>(&model, &selection);
        // Replaces the question to the user, so no dialog stops the test. The lambda keeps a
        // pointer to this fixture, which therefore has to stay where it was built.
        editor->confirmer = [this](QWidget *, const QString &title, const QString &) {
            confirmations << title;
            // With no answer left the question is confirmed, so a test has to script only its
            // refusals.
            return answers.isEmpty() ? true : answers.takeFirst();
        };
        // Connected after construction, so signals sent while the editor sets itself up are not
        // counted.
        visChanged = std::make_unique<QSignalSpy>(editor.get(), &TarvoNetLayersEditor::layerVisChanged);
        selChanged = std::make_unique<QSignalSpy>(editor.get(), &TarvoNetLayersEditor::selectionChanged);
    }

    QTableWidget *table() const { return editor->findChild<QTableWidget *>(QStringLiteral("tableWidget")); }
    QComboBox *combo() const { return editor->findChild<QComboBox *>(QStringLiteral("comboBox")); }
    QAbstractButton *button(const char *name) const
    {
        return editor->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }

    // Rows as "[x]Name:count" ("[ ]" when unchecked), in the table's order.
    QStringList rows() const
    {
        QStringList out;
        QTableWidget *t = table();
        // Reads the cells themselves, so the result shows what the user sees and not what the
        // layer map says; comparing it before and after a reload exposes a table that was updated
        // wrongly.
        for (int r = 0; r < t->rowCount(); ++r) {
            out << (t->item(r, 0)->checkState() == Qt::Checked ? "[x]" : "[ ]") + t->item(r, 1)->text()
                       + QLatin1Char(':') + t->item(r, 2)->text();
        }
        return out;
    }
    // Matches with case, as "Trans" and "trans" are two layers. Edits change the rows, so the
    // tests ask again instead of keeping a row number across them. Gives -1 if there is no such
    // layer.
    int rowOf(const QString &layer) const
    {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 1)->text() == layer)
                return r;
        return -1;
    }
    QString layerOf(const QString &name) const
    {
        const element *e = model.getElement(name);
        return e ? e->value(QStringLiteral("vis.layer"), QStringLiteral("<none>")) : QStringLiteral("<gone>");
    }
    bool hidden(const QString &name) const
    {
        // False for an element the model lacks, as well as for a visible one.
        const element *e = model.getElement(name);
        return e && findPtr(*e, keyVisLayerHidden);
    }
    // Names of the hidden elements, sorted.
    QStringList hiddenNames() const
    {
        // forEachElement is not const, hence the cast; the lambda only reads. A name shared by two
        // hidden elements would appear twice.
        QStringList out;
        const_cast<NetData &>(model).forEachElement(15, [&](element &e) {
            if (findPtr(e, keyVisLayerHidden))
                out << e.value(keyName);
        });
        out.sort();
        return out;
    }
    // Selects exactly the given cells ("layer/column").
    void selectCells(const QStringList &cells)
    {
        table()->clearSelection();
        for (const QString &c : cells) {
            // Splits "Trans/2" into the layer "Trans" and column 2.
            const int row = rowOf(c.section(QLatin1Char('/'), 0, 0));
            QVERIFY2(row >= 0, qPrintable(c));
            table()->item(row, c.section(QLatin1Char('/'), 1).toInt())->setSelected(true);
        }
    }
    // Edits the name cell of `layer` as a user does: the editor opened by a
    // double click or by typing, the text entered, Return.
    void rename(const QString &layer, const QString &newName, bool byTyping = false)
    {
        // Works through the view's own inline editor, so the editor widget is shown first in the
        // tests that call this.
        const int row = rowOf(layer);
        QVERIFY2(row >= 0, qPrintable(layer));
        QTableWidget *t = table();
        // Typed keys go to the current cell, so the name cell has to be made current before either
        // way of opening the editor.
        t->setCurrentCell(row, 1);
        if (byTyping) {
            // The first letter opens the cell's editor and is also its first input.
            QTest::keyClicks(t, newName.left(1));
        } else {
            // A click on another row before: the name is taken when the
            // editor opens.
            emit t->itemClicked(t->item(row == 0 ? 1 : 0, 0));
            t->editItem(t->item(row, 1));
        }
        // The view creates its inline editor as a child of the viewport, so it can be found there
        // only once editing has begun.
        auto *line = t->viewport()->findChild<QLineEdit *>();
        QVERIFY(line);
        if (byTyping) {
            // The typed letter has replaced the old name. The rest is set in one go: for "Storage"
            // the editor holds "S" first and then the full name.
            QCOMPARE(line->text(), newName.left(1));
            line->setText(newName);
        } else {
            line->setText(newName);
        }
        // The view commits the editor's text from its event queue.
        QTest::keyClick(line, Qt::Key_Return);
        // Without this the caller would look at the table and the model before the new name has
        // been taken over.
        QCoreApplication::processEvents();
    }
    // Sends the view's signal directly, with no mouse event, so the selected cells and the current
    // cell stay as they are.
    void click(const QString &layer, int column)
    {
        const int row = rowOf(layer);
        QVERIFY2(row >= 0, qPrintable(layer));
        emit table()->itemClicked(table()->item(row, column));
    }
};

} // namespace

// Each test builds its own Fixture on the stack, acts on the editor's widgets or slots, and then
// looks at three places: the table, the marks and layer names in the model, and the recorded
// signals. Several tests end with a reload, so that the table after an edit is compared with a
// fresh count. QVERIFY_WIRED closes the tests that build a fixture.
class TestTarvoNetLayersEditor : public QObject
{
    Q_OBJECT

private slots:
    // Builds the catalogue before the first fixture and stops the run early if there is none.
    void initTestCase() { QVERIFY(NetMetaData::instance()); }

    // The form: its widgets, texts and settings; wired with no warning.
    void form()
    {
        Fixture f;
        QCOMPARE(f.editor->objectName(), QStringLiteral("TarvoNetLayersEditor"));
        QCOMPARE(f.editor->windowTitle(), QStringLiteral("Layers Editor"));
        QCOMPARE(f.combo()->count(), 1);
        QCOMPARE(f.combo()->itemText(0), QStringLiteral("vis.layer"));
        QVERIFY(f.combo()->isEditable());
        QCOMPARE(f.combo()->insertPolicy(), QComboBox::InsertAlphabetically);
        QCOMPARE(f.combo()->toolTip(), QStringLiteral("Layer Property"));
        QCOMPARE(f.table()->horizontalHeaderItem(2)->text(), QStringLiteral("count"));
        QCOMPARE(f.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Layer"));
        // visibilityActions triggers these by index, so their order matters too: 0 shows all
        // layers and 2 inverts.
        QCOMPARE(f.table()->actions().size(), 3);
        QCOMPARE(f.table()->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(f.editor->listWidget(), f.editor->findChild<QListWidget *>(QStringLiteral("listWidget")));
        // The starting mode, in which "vis.layer" can be edited; see editLock_data.
        QCOMPARE(f.editor->editMode(), 2);
        QCOMPARE(f.editor->layerProp(), QStringLiteral("vis.layer"));
        QVERIFY_WIRED(f.check);
    }

    // Counting: layers by value (case-sensitive), empty and missing values
    // "Uncategorized", names with "|" left out, the last member in walk
    // order (nodes, edges, sub-networks, boxes) decides the visibility.
    void counting_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<QStringList>("rows");
        // N1 and B1 have no layer and E1 an empty one, which makes three members; "A|B" is not
        // counted.
        QTest::newRow("only Uncategorized")
            << QStringList{"n:N1", "e:E1:", "b:B1", "n:A|B"} << QStringList{"[x]Uncategorized:3"};
        QTest::newRow("two layers differing in case")
            << QStringList{"n:N1:Gas", "n:N2:gas", "e:E1:Gas"} << QStringList{"[x]Gas:2", "[x]gas:1"};
        // Walked as node, edge, box: the hidden box comes last, so the layer shows as hidden
        // although two of its three members are visible.
        QTest::newRow("last member hidden")
            << QStringList{"n:N1:L", "e:E1:L", "b:B1:L:h"} << QStringList{"[ ]L:3"};
        // The recipes name the box before the sub-network, but the walk reaches it last. It is
        // visible, so the layer is checked although N1 and S1 are hidden.
        QTest::newRow("last member visible, box after sub-network")
            << QStringList{"n:N1:L:h", "b:B1:L", "s:S1:L:h"} << QStringList{"[x]L:3"};
        // The hidden "N|2" affects neither the count nor the visibility of L, and M gets no row
        // because "S|1" was its single member.
        QTest::newRow("names with a bar left out")
            << QStringList{"n:N1:L", "n:N|2:L:h", "s:S|1:M"} << QStringList{"[x]L:1"};
        // Capital letters come before small ones in code-unit order, so "trans" stands after
        // "Uncategorized".
        QTest::newRow("standard")
            << standardSpecs
            << QStringList{"[ ]Dist:2", "[x]Store:1", "[x]Trans:4", "[x]Uncategorized:2", "[x]trans:1"};
    }

    void counting()
    {
        QFETCH(QStringList, specs);
        QFETCH(QStringList, rows);
        Fixture f(specs);
        // Rows in the map's order: plain code-unit order of the names.
        QCOMPARE(f.rows(), rows);
        // "Uncategorized" is never editable by name, the others are.
        for (int r = 0; r < f.table()->rowCount(); ++r) {
            const QTableWidgetItem *name = f.table()->item(r, 1);
            // The conversion to bool turns the flag test into a value that QCOMPARE can set
            // against the comparison on the right.
            QCOMPARE(bool(name->flags() & Qt::ItemIsEditable), name->text() != QLatin1String("Uncategorized"));
            QVERIFY(f.table()->item(r, 0)->flags() & Qt::ItemIsUserCheckable);
            QVERIFY(!(f.table()->item(r, 2)->flags() & Qt::ItemIsEditable));
        }
        QVERIFY_WIRED(f.check);
    }

    // The layer property: the combo box clears every hidden mark, setLayerProp
    // keeps them, the current key does nothing, an empty key is "vis.layer".
    void layerProperty_data()
    {
        QTest::addColumn<QString>("before"); // setLayerProp first; "" for none
        QTest::addColumn<QString>("how");    // "combo" or "set"
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("prop");   // layer property afterwards
        QTest::addColumn<int>("emits");
        QTest::addColumn<QStringList>("hidden");
        // The elements the standard fixture marks as hidden: both belong to the layer "Dist".
        const QStringList marks{"B1", "E2"};
        QTest::newRow("combo, new key") << "" << "combo" << "type" << "type" << 1 << QStringList();
        QTest::newRow("combo, current key") << "" << "combo" << "vis.layer" << "vis.layer" << 0 << marks;
        // Clearing the combo box means "vis.layer", which is already the property here, so there
        // is neither a signal nor a loss of marks.
        QTest::newRow("combo, empty entry") << "" << "combo" << "" << "vis.layer" << 0 << marks;
        QTest::newRow("set, new key") << "" << "set" << "type" << "type" << 1 << marks;
        QTest::newRow("set, current key") << "" << "set" << "vis.layer" << "vis.layer" << 0 << marks;
        // Starts from "type", so falling back to "vis.layer" is a real change and is signalled
        // once.
        QTest::newRow("set, empty key") << "type" << "set" << "" << "vis.layer" << 1 << marks;
    }

    void layerProperty()
    {
        QFETCH(QString, before);
        QFETCH(QString, how);
        QFETCH(QString, key);
        QFETCH(QString, prop);
        QFETCH(int, emits);
        QFETCH(QStringList, hidden);
        Fixture f;
        if (!before.isEmpty())
            f.editor->setLayerProp(before);
        // Setting the first property has already sent a signal, which must not be counted with the
        // one under test.
        f.visChanged->clear();
        LogCapture log;
        if (how == QLatin1String("combo")) {
            QLineEdit *line = f.combo()->lineEdit();
            // The old text is removed and the new one typed and confirmed with Return, so the
            // change comes by way of the combo box and not through setLayerProp.
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Backspace);
            QTest::keyClicks(line, key);
            QTest::keyClick(line, Qt::Key_Return);
        } else {
            f.editor->setLayerProp(key);
            // The combo box has to follow a change made by code; for an empty key it shows
            // "vis.layer".
            QCOMPARE(f.combo()->currentText(), prop);
        }
        QCOMPARE(f.editor->layerProp(), prop);
        QCOMPARE(f.visChanged->count(), emits);
        QCOMPARE(f.hiddenNames(), hidden);
        // The log line is tied to a real change just like the signal, so the same number serves
        // for both.
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("layer prop changed to ") + prop), emits);
        // The three edges E1, E2 and E3 are of type "p". Either state of the box is accepted, as
        // this check is about the grouping; the marks are compared above.
        if (prop == QLatin1String("type")) // layers by type now
            QVERIFY(f.rows().contains(QStringLiteral("[x]p:3")) || f.rows().contains(QStringLiteral("[ ]p:3")));
        QVERIFY_WIRED(f.check);
    }

    // A check box writes or removes the marks of its members and emits once;
    // a box that already shows the layer's state changes nothing.
    void checkBoxes()
    {
        Fixture f;
        // The row is looked up by name, as the table has both "Trans" and "trans".
        const int trans = f.rowOf(QStringLiteral("Trans"));
        f.table()->item(trans, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(f.visChanged->count(), 1);
        // The four counted members of "Trans" (N1, N2, E1, S2) join B1 and E2, which were hidden
        // from the start.
        QCOMPARE(f.hiddenNames(), (QStringList{"B1", "E1", "E2", "N1", "N2", "S2"}));
        QVERIFY(!f.hidden(QStringLiteral("N|5"))); // not a member
        // The layer map has to follow the check box, not just the marks in the model.
        QVERIFY(!f.editor->layerMap().at(QStringLiteral("Trans")).visible);

        const int dist = f.rowOf(QStringLiteral("Dist"));
        f.table()->item(dist, 0)->setCheckState(Qt::Checked);
        QCOMPARE(f.visChanged->count(), 2);
        // B1 and E2 have lost their marks, while those of "Trans" are untouched.
        QCOMPARE(f.hiddenNames(), (QStringList{"E1", "N1", "N2", "S2"}));

        // A member the model no longer holds is passed over.
        f.model.nodes.erase(QStringLiteral("N1"));
        f.table()->item(f.rowOf(QStringLiteral("Trans")), 0)->setCheckState(Qt::Checked);
        // The signal is still sent once although N1 is gone, since the other members did change.
        QCOMPARE(f.visChanged->count(), 3);
        QCOMPARE(f.hiddenNames(), QStringList());
        QVERIFY_WIRED(f.check);
    }

    // Show all, hide all and invert, from the buttons and the table's menu.
    void visibilityActions()
    {
        Fixture f;
        f.button("toolButtonHideAll")->click();
        // The fixture has eleven elements, and "N|5" belongs to no layer.
        QCOMPARE(f.hiddenNames().size(), 10); // every member, not N|5
        // Five layers are hidden, but the signal is sent once for the whole action.
        QCOMPARE(f.visChanged->count(), 1);
        f.table()->actions().at(0)->trigger(); // show all layers
        QCOMPARE(f.hiddenNames(), QStringList());
        // Gives the inversion a mixed state to work on: one layer hidden, four shown.
        f.table()->item(f.rowOf(QStringLiteral("Store")), 0)->setCheckState(Qt::Unchecked);
        f.button("toolButtonInvert")->click();
        // Inverting shows "Store" and hides the other four layers, which are the ten members
        // without S1.
        QCOMPARE(f.hiddenNames(), (QStringList{"B1", "E1", "E2", "E3", "N1", "N2", "N3", "N4", "S2"}));
        QCOMPARE(f.rows().filter(QStringLiteral("[x]")), QStringList{"[x]Store:1"});
        f.table()->actions().at(2)->trigger(); // invert again
        QCOMPARE(f.hiddenNames(), QStringList{"S1"});
        // Hide all, show all, the box of "Store" and two inversions: five actions with one signal
        // each.
        QCOMPARE(f.visChanged->count(), 5);
        QVERIFY_WIRED(f.check);
    }

    // A node and an edge may share a name: a layer acts on the member it
    // counted, not on the first element of that name.
    void sharedName_data()
    {
        QTest::addColumn<QString>("action"); // hide, rename, delete
        QTest::addColumn<QString>("node");   // "layer/h" or "layer/-"
        QTest::addColumn<QString>("edge");
        // The expected states give layer and mark: "A/-" is layer A and visible, "B/h" is layer B
        // and hidden.
        QTest::newRow("hide the edge's layer") << "hide" << "A/-" << "B/h";
        QTest::newRow("rename the edge's layer") << "rename" << "A/-" << "C/-";
        QTest::newRow("delete the edge's layer") << "delete" << "A/-" << "<none>/-";
    }

    void sharedName()
    {
        QFETCH(QString, action);
        QFETCH(QString, node);
        QFETCH(QString, edge);
        // Node X is in A, while edge X and node Y are in B. Acting on B must change the edge X and
        // leave the node X alone.
        Fixture f({QStringLiteral("n:X:A"), QStringLiteral("e:X:B"), QStringLiteral("n:Y:B")});
        f.editor->show();
        if (action == QLatin1String("hide")) {
            f.table()->item(f.rowOf(QStringLiteral("B")), 0)->setCheckState(Qt::Unchecked);
            // Y is the ordinary member of B; its mark shows that the layer as a whole was hidden
            // and not just the shared name.
            QVERIFY(findPtr(f.model.nodes.at(QStringLiteral("Y")), keyVisLayerHidden));
        } else if (action == QLatin1String("rename")) {
            f.rename(QStringLiteral("B"), QStringLiteral("C"));
            // Nodes are walked before edges, so Y comes before X, and the order survives the
            // renaming.
            QCOMPARE(f.editor->layerMap().at(QStringLiteral("C")).members, (QStringList{"Y", "X"}));
        } else {
            f.selectCells({QStringLiteral("B/1")});
            f.button("toolButtonDel")->click();
            // No element was uncategorized before, so the members listed here are exactly those of
            // the deleted layer B.
            QCOMPARE(f.editor->layerMap().at(QStringLiteral("Uncategorized")).members, (QStringList{"Y", "X"}));
        }
        const auto state = [](const element &e) {
            return e.value(QStringLiteral("vis.layer"), QStringLiteral("<none>"))
                   + (findPtr(e, keyVisLayerHidden) ? QStringLiteral("/h") : QStringLiteral("/-"));
        };
        // Read from the containers directly, because a lookup by name alone could not tell the two
        // elements X apart.
        QCOMPARE(state(f.model.nodes.at(QStringLiteral("X"))), node);
        QCOMPARE(state(f.model.edges.at(QStringLiteral("X"))), edge);
        // The table agrees with a fresh count of the model.
        const QStringList rows = f.rows();
        // Counts the model anew; a difference would mean that the edit changed the table and the
        // model differently.
        f.editor->on_pushButtonReload_clicked();
        QCOMPARE(f.rows(), rows);
        QVERIFY_WIRED(f.check);
    }

    // Hide all and show all after the layers were edited and the model
    // changed since the counting: every member the model still holds in its
    // own container, and nothing else.
    void hideAllAfterChanges()
    {
        Fixture f;
        f.editor->show();
        // Moves N3 from "trans" to "Main", so hiding all has to use the edited layers and not
        // those first counted.
        f.rename(QStringLiteral("trans"), QStringLiteral("Main"));
        f.selectCells({QStringLiteral("Store/1")});
        // S1 goes to "Uncategorized" and has to be hidden along with it.
        f.button("toolButtonDel")->click();
        f.model.nodes.erase(QStringLiteral("N1"));
        addTo(f.model, QStringLiteral("n:N9:Trans")); // not counted
        // Shares its name with the counted node N2, so an action that went by name alone could
        // mark this edge as well.
        addTo(f.model, QStringLiteral("e:N2:Trans")); // not counted, a node's name
        f.button("toolButtonHideAll")->click();
        // The ten members first counted, less the erased N1. The added N9 is missing because no
        // count has taken place since.
        QCOMPARE(f.hiddenNames(), (QStringList{"B1", "E1", "E2", "E3", "N2", "N3", "N4", "S1", "S2"}));
        // The list above holds names only, so the container is asked to make sure that the mark is
        // on the node N2 and not on the edge.
        QVERIFY(!findPtr(f.model.edges.at(QStringLiteral("N2")), keyVisLayerHidden));
        QVERIFY(f.rows().filter(QStringLiteral("[x]")).isEmpty());
        f.button("toolButtonShowAll")->click();
        QCOMPARE(f.hiddenNames(), QStringList());
        QVERIFY_WIRED(f.check);
    }

    // Renaming a layer: to a new name, merged with sync, cancelled, begun by
    // typing; an empty name or "Uncategorized" restores it and deletes.
    void rename_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("byTyping");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("layers"); // "element=layer" afterwards
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<int>("emits");
        const QStringList marks{"B1", "E2"};
        // The order of the rows does not matter here: rename() compares their number and then
        // looks for each row.
        const QStringList untouched{"[ ]Dist:2", "[x]Store:1", "[x]trans:1", "[x]Trans:4", "[x]Uncategorized:2"};
        // The uncounted "N|5" keeps the value "Trans" in the model, although the layer's counted
        // members have moved to "Main".
        QTest::newRow("new name") << "Trans" << "Main" << false << QList<bool>() << QStringList{"Rename Layer"}
                                  << QStringList{"[ ]Dist:2", "[x]Main:4", "[x]Store:1", "[x]trans:1",
                                                 "[x]Uncategorized:2"}
                                  << QStringList{"N1=Main", "S2=Main", "N3=trans", "N|5=Trans"} << marks << 0;
        // The four members of "Trans" join the two of "Dist" and take its hidden state, so four
        // marks are written and the change of visibility is signalled once.
        QTest::newRow("merge with sync")
            << "Trans" << "Dist" << false << QList<bool>() << QStringList{"Rename Layer"}
            << QStringList{"[ ]Dist:6", "[x]Store:1", "[x]trans:1", "[x]Uncategorized:2"}
            << QStringList{"N1=Dist", "E1=Dist", "E2=Dist"}
            << QStringList{"B1", "E1", "E2", "N1", "N2", "S2"} << 1;
        // Both layers are visible, so one member joins four and no mark changes; hence no signal.
        QTest::newRow("merge, same visibility")
            << "trans" << "Trans" << false << QList<bool>() << QStringList{"Rename Layer"}
            << QStringList{"[ ]Dist:2", "[x]Store:1", "[x]Trans:5", "[x]Uncategorized:2"}
            << QStringList{"N3=Trans"} << marks << 0;
        // The single scripted answer refuses the question, and both the table and the model have
        // to keep the old name.
        QTest::newRow("cancel") << "Trans" << "Main" << false << QList<bool>{false} << QStringList{"Rename Layer"}
                                << untouched << QStringList{"N1=Trans"} << marks << 0;
        QTest::newRow("begun by typing")
            << "Store" << "Storage" << true << QList<bool>() << QStringList{"Rename Layer"}
            << QStringList{"[ ]Dist:2", "[x]Storage:1", "[x]trans:1", "[x]Trans:4", "[x]Uncategorized:2"}
            << QStringList{"S1=Storage"} << marks << 0;
        // An empty name asks the question for deleting, not the one for renaming. S1 loses its
        // layer attribute and raises "Uncategorized" from 2 to 3.
        QTest::newRow("to empty: deleted") << "Store" << "" << false << QList<bool>() << QStringList{"Delete Layers"}
                                           << QStringList{"[ ]Dist:2", "[x]trans:1", "[x]Trans:4",
                                                          "[x]Uncategorized:3"}
                                           << QStringList{"S1=<none>"} << marks << 1;
        // After the refusal the name cell has to show "Store" again, which the untouched rows
        // check.
        QTest::newRow("to Uncategorized, cancelled")
            << "Store" << "Uncategorized" << false << QList<bool>{false} << QStringList{"Delete Layers"}
            << untouched << QStringList{"S1=Store"} << marks << 0;
    }

    void rename()
    {
        QFETCH(QString, layer);
        QFETCH(QString, newName);
        QFETCH(bool, byTyping);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, layers);
        QFETCH(QStringList, hidden);
        QFETCH(int, emits);
        Fixture f;
        f.editor->show();
        f.answers = answers;
        f.rename(layer, newName, byTyping);
        QCOMPARE(f.confirmations, asked);
        // The equal number, together with the search below, rules out a leftover row, for instance
        // one still bearing the old name.
        QCOMPARE(f.rows().size(), rows.size());
        for (const QString &row : rows)
            QVERIFY2(f.rows().contains(row), qPrintable(row + " in " + f.rows().join(',')));
        // Rebuilds "element=layer" from the model, so a failed comparison prints the element's
        // name together with the layer it has.
        for (const QString &l : layers)
            QCOMPARE(l.section('=', 0, 0) + '=' + f.layerOf(l.section('=', 0, 0)), l);
        QCOMPARE(f.hiddenNames(), hidden);
        QCOMPARE(f.visChanged->count(), emits);
        // Every member once.
        for (const auto &entry : f.editor->layerMap()) {
            // Merging two layers could list a member twice, which the count in the table would
            // then show as well.
            QStringList unique = entry.second.members;
            unique.removeDuplicates();
            QCOMPARE(unique, entry.second.members);
        }
        QVERIFY_WIRED(f.check);
    }

    // Deleting the layers of the selected cells: members to "Uncategorized"
    // with its visibility; "Uncategorized" itself is never deleted.
    void deleteLayers_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("hidden");
        // The state after the preparation in deleteLayers, not that of the bare fixture: "Dist" is
        // shown and "Uncategorized" hidden.
        const QStringList untouched{"[ ]Uncategorized:2", "[x]Dist:2", "[x]Store:1", "[x]trans:1", "[x]Trans:4"};
        // E3 and N4 are hidden by the preparation; S1 was visible and takes the hidden state of
        // its new layer.
        QTest::newRow("one layer") << QStringList{"Store/1"} << true << QStringList{"Delete Layers"}
                                   << QStringList{"[ ]Uncategorized:3", "[x]Dist:2", "[x]trans:1", "[x]Trans:4"}
                                   << QStringList{"E3", "N4", "S1"};
        // Three selected cells stand for one layer, so there is one question and the four members
        // are moved once: 2 + 4 = 6.
        QTest::newRow("several cells of one row")
            << QStringList{"Trans/0", "Trans/1", "Trans/2"} << true << QStringList{"Delete Layers"}
            << QStringList{"[ ]Uncategorized:6", "[x]Dist:2", "[x]Store:1", "[x]trans:1"}
            << QStringList{"E1", "E3", "N1", "N2", "N4", "S2"};
        // "Uncategorized" is passed over while "Dist" is deleted, which gives 2 + 2 = 4 members.
        QTest::newRow("Uncategorized with another")
            << QStringList{"Uncategorized/1", "Dist/2"} << true << QStringList{"Delete Layers"}
            << QStringList{"[ ]Uncategorized:4", "[x]Store:1", "[x]trans:1", "[x]Trans:4"}
            << QStringList{"B1", "E2", "E3", "N4"};
        // Nothing is left to delete, so no question is asked and no signal sent, although the
        // scripted answer would have agreed.
        QTest::newRow("Uncategorized alone") << QStringList{"Uncategorized/1"} << true << QStringList()
                                             << untouched << QStringList{"E3", "N4"};
        QTest::newRow("cancelled") << QStringList{"Store/1", "Dist/0"} << false << QStringList{"Delete Layers"}
                                   << untouched << QStringList{"E3", "N4"};
    }

    void deleteLayers()
    {
        QFETCH(QStringList, cells);
        QFETCH(bool, ok);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, hidden);
        Fixture f;
        // Dist shown, "Uncategorized" hidden: moved members take its state.
        f.table()->item(f.rowOf(QStringLiteral("Dist")), 0)->setCheckState(Qt::Checked);
        f.table()->item(f.rowOf(QStringLiteral("Uncategorized")), 0)->setCheckState(Qt::Unchecked);
        // The two check boxes above have each sent a signal; from here on only the deletion
        // counts.
        f.visChanged->clear();
        f.answers = {ok};
        f.selectCells(cells);
        f.button("toolButtonDel")->click();
        QCOMPARE(f.confirmations, asked);
        QStringList got = f.rows();
        // Both lists are sorted, so the position of a row after the deletion is not part of the
        // test.
        got.sort();
        rows.sort();
        QCOMPARE(got, rows);
        QCOMPARE(f.hiddenNames(), hidden);
        // One signal for the whole deletion; none if it was refused, or if there was nothing to
        // ask about.
        QCOMPARE(f.visChanged->count(), ok && !asked.isEmpty() ? 1 : 0);
        // The table agrees with a fresh count of the model.
        f.editor->on_pushButtonReload_clicked();
        got = f.rows();
        got.sort();
        QCOMPARE(got, rows);
        QVERIFY_WIRED(f.check);
    }

    // Adding the selection to a layer: the choice, the typed name and its
    // refusals, the question for an existing layer, the confirmation.
    void addSelection_data()
    {
        QTest::addColumn<QStringList>("selected"); // element names
        QTest::addColumn<QStringList>("replies");  // one per dialog; "" is Cancel/No
        QTest::addColumn<bool>("ok");              // the "Add Layer" confirmation
        QTest::addColumn<QStringList>("dialogs");  // dialogs asked, by title or text
        QTest::addColumn<QStringList>("infos");    // information lines logged
        QTest::addColumn<QStringList>("layers");   // "element=layer" afterwards
        QTest::addColumn<int>("emits");
        // One element of each kind with different beginnings: N4 has no layer, E3 an empty one, S1
        // is in "Store" and the hidden B1 in "Dist".
        const QStringList sel{"N4", "E3", "S1", "B1"};
        QTest::newRow("nothing selected") << QStringList() << QStringList() << true << QStringList()
                                          << QStringList{"select elements to add."} << QStringList() << 0;
        // N4, E3 and S1 are visible and have to be hidden to match "Dist", which is the change the
        // single signal reports. B1 is a member already.
        QTest::newRow("existing hidden layer")
            << sel << QStringList{"Dist"} << true << QStringList{"Choose layer", "Add Layer"} << QStringList()
            << QStringList{"N4=Dist", "E3=Dist", "S1=Dist", "B1=Dist"} << 1;
        // An empty reply cancels the dialog, so the confirmation is not reached and the elements
        // keep their layers.
        QTest::newRow("chooser cancelled") << sel << QStringList{""} << true << QStringList{"Choose layer"}
                                           << QStringList() << QStringList{"N4=<none>", "S1=Store"} << 0;
        // The name is asked for three times: "Uncategorized" is not allowed, "a b" has a blank
        // inside, and " New " is accepted with its outer blanks removed.
        QTest::newRow("new layer after two refusals")
            << sel << QStringList{"<new layer>", "Uncategorized", "a b", " New "} << true
            << QStringList{"Choose layer", "Enter name of layer", "Enter name of layer", "Enter name of layer",
                           "Add Layer"}
            << QStringList{"layer name not allowed", "layer name contains forbidden characters! Try again!"}
            << QStringList{"N4=New", "E3=New", "S1=New", "B1=New"} << 0;
        QTest::newRow("typed name cancelled")
            << sel << QStringList{"<new layer>", ""} << true << QStringList{"Choose layer", "Enter name of layer"}
            << QStringList() << QStringList{"N4=<none>"} << 0;
        // The empty third reply means No to using the existing layer; this ends the action and
        // does not ask for another name.
        QTest::newRow("existing name, No")
            << sel << QStringList{"<new layer>", "Store", ""} << true
            << QStringList{"Choose layer", "Enter name of layer", "layer already exists! Use?"} << QStringList()
            << QStringList{"N4=<none>", "B1=Dist"} << 0;
        QTest::newRow("existing name, Yes")
            << sel << QStringList{"<new layer>", "Store", "yes"} << true
            << QStringList{"Choose layer", "Enter name of layer", "layer already exists! Use?", "Add Layer"}
            << QStringList() << QStringList{"N4=Store", "B1=Store"} << 0;
        // The replies lead as far as the confirmation, which is then refused through the fixture's
        // answers; up to that point nothing may have been written.
        QTest::newRow("confirmation cancelled")
            << sel << QStringList{"Trans"} << false << QStringList{"Choose layer", "Add Layer"} << QStringList()
            << QStringList{"N4=<none>", "B1=Dist", "S1=Store"} << 0;
        // The selection may contain a name with a bar, but it stays in its old layer while N4 next
        // to it is moved.
        QTest::newRow("a bar name is left out")
            << QStringList{"N|5", "N4"} << QStringList{"Store"} << true << QStringList{"Choose layer", "Add Layer"}
            << QStringList() << QStringList{"N|5=Trans", "N4=Store"} << 0;
    }

    void addSelection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, replies);
        QFETCH(bool, ok);
        QFETCH(QStringList, dialogs);
        QFETCH(QStringList, infos);
        QFETCH(QStringList, layers);
        QFETCH(int, emits);
        Fixture f;
        // Sorts each name into the set for its kind. Nodes, edges and boxes are stored with an
        // iterator into the model, sub-networks by name alone, which is why they are the remaining
        // case.
        for (const QString &name : selected) {
            if (auto it = f.model.nodes.find(name); it != f.model.nodes.end())
                f.selection.selectedNodes.insert_or_assign(name, it);
            else if (auto e = f.model.edges.find(name); e != f.model.edges.end())
                f.selection.selectedEdges.insert_or_assign(name, e);
            else if (auto b = f.model.tBoxes.find(name); b != f.model.tBoxes.end())
                f.selection.selectedBoxes.insert_or_assign(name, b);
            else
                f.selection.selectedSubnets.insert(name);
        }
        f.answers = {ok};
        QStringList asked;
        QStringList offered;
        // Answers the dialogs while the guard lives, so it has to exist before the button is
        // clicked. The lambda works on the local lists by reference.
        TarvoMsg::AnswererGuard guard([&](const TarvoMsg::Question &q) {
            // A yes/no question is recorded by its text and the other kinds by their title, in
            // line with the mixed entries of the dialogs column.
            asked << (q.kind == TarvoMsg::Question::YesNo ? q.label : q.title);
            if (q.kind == TarvoMsg::Question::Item)
                offered = q.items;
            const QString reply = replies.isEmpty() ? QString() : replies.takeFirst();
            // An empty reply, or none left, counts as Cancel or No, so a dialog the row did not
            // foresee ends the action instead of being accepted.
            return TarvoMsg::Answer{!reply.isEmpty(), reply};
        });
        LogCapture log;
        f.button("toolButtonAdd")->click();
        // The final confirmation goes through the editor's confirmer and not through TarvoMsg, so
        // it is recorded separately and appended here.
        asked += f.confirmations;
        // The confirmation comes last.
        QCOMPARE(asked, dialogs);
        for (const QString &info : infos)
            QCOMPARE(log.count(QtInfoMsg, info), 1);
        // The entry for a new layer comes first, then the layers in code-unit order.
        // "Uncategorized" is not offered.
        if (!offered.isEmpty())
            QCOMPARE(offered, (QStringList{"<new layer>", "Dist", "Store", "Trans", "trans"}));
        for (const QString &l : layers)
            QCOMPARE(l.section('=', 0, 0) + '=' + f.layerOf(l.section('=', 0, 0)), l);
        QCOMPARE(f.visChanged->count(), emits);
        // The members took the layer's visibility and the table counts anew.
        if (emits)
            QCOMPARE(f.hiddenNames(), (QStringList{"B1", "E2", "E3", "N4", "S1"}));
        QStringList fresh = f.rows();
        // The table after the action has to equal a fresh count, also where the action was
        // cancelled.
        f.editor->on_pushButtonReload_clicked();
        QCOMPARE(f.rows(), fresh);
        QVERIFY_WIRED(f.check);
    }

    // The lock: mode 3 with a property that is no geometry property, or a
    // reserved key in any mode; also after Reload. Visibility stays free.
    void editLock_data()
    {
        QString geometry;
        // Takes the first geometry property that is not reserved, because a reserved key would be
        // locked for a different reason and spoil the row that uses it.
        for (const QString &key : NetMetaData::instance()->getGeomParms())
            if (!isReservedKey(key) && geometry.isEmpty())
                geometry = key;
        QVERIFY(!geometry.isEmpty());
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<bool>("locked");
        QTest::newRow("2, vis.layer") << 2 << "vis.layer" << false;
        // "vis.layer" counts as a geometry property.
        QVERIFY(NetMetaData::instance()->isGeomParm(QStringLiteral("vis.layer")));
        QTest::newRow("3, vis.layer") << 3 << "vis.layer" << false;
        // The same key in mode 4 is free, so it is the combination of mode 3 and a non-geometry
        // property that locks.
        QTest::newRow("3, unknown key") << 3 << "vis.test" << true;
        QTest::newRow("4, unknown key") << 4 << "vis.test" << false;
        QTest::newRow("3, geometry") << 3 << geometry << false;
        QTest::newRow("0, vis.layer") << 0 << "vis.layer" << false;
        QTest::newRow("5, reserved name") << 5 << "name" << true;
        // Mode 2 leaves "vis.layer" free, so this lock comes from the reserved key and not from
        // the mode.
        QTest::newRow("2, reserved type") << 2 << "type" << true;
    }

    void editLock()
    {
        QFETCH(int, mode);
        QFETCH(QString, prop);
        QFETCH(bool, locked);
        Fixture f;
        f.editor->setLayerProp(prop);
        f.editor->changeEditMode(mode);
        // The second pass checks the state after the Reload at the end of the first one: the rows
        // are filled again and must not come back editable under a lock.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(f.editor->editLocked(), locked);
            QCOMPARE(f.button("toolButtonAdd")->isEnabled(), !locked);
            QCOMPARE(f.button("toolButtonDel")->isEnabled(), !locked);
            for (int r = 0; r < f.table()->rowCount(); ++r) {
                const QTableWidgetItem *name = f.table()->item(r, 1);
                // The lock and the special layer act together: "Uncategorized" stays read-only
                // even where nothing is locked.
                QCOMPARE(bool(name->flags() & Qt::ItemIsEditable),
                         !locked && name->text() != QLatin1String("Uncategorized"));
                QVERIFY(f.table()->item(r, 0)->flags() & Qt::ItemIsUserCheckable);
            }
            f.button("pushButtonReload")->click();
        }
        QVERIFY_WIRED(f.check);
    }

    // A click on a count cell selects exactly the layer's members; other
    // cells list the members only.
    void countClickSelects()
    {
        Fixture f;
        // A selection made beforehand shows two things: the click on the name cell leaves it
        // alone, and the click on the count cell replaces it.
        f.selection.selectedNodes.insert_or_assign(QStringLiteral("N4"), f.model.nodes.find(QStringLiteral("N4")));
        f.selection.current = QStringLiteral("N4");
        f.click(QStringLiteral("Trans"), 1);
        QCOMPARE(f.selChanged->count(), 0);
        // The four counted members of "Trans"; "N|5" is not listed.
        QCOMPARE(f.editor->listWidget()->count(), 4);
        QCOMPARE(f.selection.selectedNodes.size(), size_t(1));

        f.click(QStringLiteral("Trans"), 2);
        QCOMPARE(f.selChanged->count(), 1);
        QCOMPARE(f.selection.mode, qint32(2));
        // The former current element N4 is no longer selected, so it must not remain the current
        // one.
        QCOMPARE(f.selection.current, QString());
        QStringList picked;
        for (const auto &e : f.selection.selectedNodes)
            picked << "n:" + e.first;
        for (const auto &e : f.selection.selectedEdges)
            picked << "e:" + e.first;
        for (const auto &e : f.selection.selectedBoxes)
            picked << "b:" + e.first;
        for (const auto &s : f.selection.selectedSubnets)
            picked << "s:" + s;
        // Collected kind by kind with a prefix, so the list also proves that each member went into
        // the set of its own kind and that N4 is gone.
        QCOMPARE(picked, (QStringList{"n:N1", "n:N2", "e:E1", "s:S2"}));
        // The key "n1" finds "N1", as the selection ignores letter case, and the iterator stored
        // there leads to the element in the model.
        QCOMPARE(f.selection.selectedNodes.at(QStringLiteral("n1"))->second.value(keyName), QStringLiteral("N1"));

        f.click(QStringLiteral("Dist"), 2);
        QCOMPARE(f.selection.selectedBoxes.size(), size_t(1));
        QCOMPARE(f.selection.selectedEdges.size(), size_t(1));
        // The second click replaces the members of "Trans" instead of adding to them.
        QVERIFY(f.selection.selectedNodes.empty());
        QCOMPARE(f.selChanged->count(), 2);
        QVERIFY_WIRED(f.check);
    }

    // The element list: current item and double click name the element;
    // the List button collapses the list and brings it back.
    void elementList()
    {
        Fixture f;
        f.editor->resize(606, 405);
        f.editor->show();
        // The splitter's sizes, compared below, are settled only once the window has been laid out
        // and shown.
        QVERIFY(QTest::qWaitForWindowExposed(f.editor.get()));
        QSignalSpy clicked(f.editor.get(), &TarvoNetLayersEditor::itemClicked);
        QSignalSpy doubled(f.editor.get(), &TarvoNetLayersEditor::itemDoubleClicked);
        f.click(QStringLiteral("Dist"), 0);
        QListWidget *list = f.editor->listWidget();
        QCOMPARE(list->count(), 2);
        // Filling the list must not make an item current, or the editor would report an element
        // nobody chose.
        QCOMPARE(clicked.count(), 0);
        list->setCurrentRow(1);
        QCOMPARE(clicked.count(), 1);
        // Edges are listed before boxes, so row 0 is E2 and row 1 is B1.
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("B1"));
        emit list->itemDoubleClicked(list->item(0));
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).toString(), QStringLiteral("E2"));
        // A refill empties the list without naming an element.
        f.editor->on_pushButtonReload_clicked();
        QCOMPARE(list->count(), 0);
        // Still the one signal from setCurrentRow: losing the current item through the refill must
        // not be reported as a click.
        QCOMPARE(clicked.count(), 1);

        auto *splitter = f.editor->findChild<QSplitter *>(QStringLiteral("splitter"));
        const QList<int> before = splitter->sizes();
        // The list has to be visible at first, or the collapse to 0 below would prove nothing.
        QVERIFY(before.value(1) > 0);
        f.button("toolButtonList")->click();
        QCOMPARE(splitter->sizes().value(1), 0);
        f.button("toolButtonList")->click();
        // The second click restores the earlier sizes exactly, so the editor has to remember them
        // when it collapses the list.
        QCOMPARE(splitter->sizes(), before);
        QVERIFY_WIRED(f.check);
    }
};

// The tests create widgets and send key events, so this main sets up a full QApplication.
QTEST_MAIN(TestTarvoNetLayersEditor)
#include "tst_tarvonetlayerseditor.moc"
