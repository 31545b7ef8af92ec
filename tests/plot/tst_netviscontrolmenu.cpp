// The view's entries of the plot's context menu: which entries a right click
// gets for what is selected, the sub-network menu with its element lists,
// and the element actions that choosing an entry sends through the picker.
//
// A menu is compared as a text: entries separated by ", ", a separator as
// "-", a section as "#" and its title, a sub-menu as its title followed by
// its entries in braces.

#include "elementfixtures.h"
#include "viewfixture.h"
#include "wiringcheck.h"

#include "model/netdata.h"
#include "plot/menubuilder.h"
#include "plot/netpicker.h"
#include "plot/netviscontrol.h"
#include "plot/plotexport.h"
#include "plot/selection.h"
#include "services/tarvodialogs.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot_zoomer.h>

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Walks the actions in menu order and calls itself for sub-menus, so one string comparison covers
// texts, order and nesting. A sub-menu S with the entries X and Y becomes "S{X, Y}".
QString describe(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions()) {
        if (a->menu())
            out << a->menu()->title() + QLatin1Char('{') + describe(a->menu()) + QLatin1Char('}');
        else if (a->isSeparator())
            out << (a->text().isEmpty() ? QStringLiteral("-") : QLatin1Char('#') + a->text());
        else
            out << a->text();
    }
    return out.join(QStringLiteral(", "));
}

// The action reached by texts separated by "/" through the sub-menus.
QAction *findAction(const QMenu *menu, const QString &path)
{
    // Element names here use "|", which leaves "/" free: "Subnet/Edit Properties of/A|R1" gives
    // three parts.
    const QStringList parts = path.split(QLatin1Char('/'));
    // The menu becomes null when a part before the last names an action without a sub-menu; the
    // loop then ends and the result is null.
    for (int i = 0; menu && i < parts.size(); ++i) {
        QAction *found = nullptr;
        for (QAction *a : menu->actions()) {
            const QString text = a->menu() ? a->menu()->title() : a->text();
            // Separators are passed over because a section title has a text as well: the section
            // "A" must not be taken for an entry.
            if (text == parts.at(i) && !a->isSeparator()) {
                found = a;
                break;
            }
        }
        // The last part may itself open a sub-menu; its action is returned then, and the caller
        // reads the lists through menu().
        if (!found || i == parts.size() - 1)
            return found;
        menu = found->menu();
    }
    return nullptr;
}

// The name serves both as the key and as the element's "name" value, so the two cannot differ.
void put(elements &container, const char *name, const char *type)
{
    container.insertUnique(QString::fromUtf8(name),
                           makeElement({{"name", name}, {"type", type}}));
}

// The lists hold plain names that are not checked against the model, which lets the fixture name
// elements and children that do not exist.
SubnetRecord record(const char *name, QStringList edges, QStringList nodes,
                    QStringList children = QStringList())
{
    SubnetRecord r;
    r.name = QString::fromUtf8(name);
    r.edges = edges;
    r.nodes = nodes;
    r.children = children;
    return r;
}

// A controller over a model with the sub-network records of A (its child
// A|B and a grandchild A|B|Q), E (nothing to edit) and R (a regulator
// only); no drawing.
struct MenuFixture
{
    // The directory and the model stand before the controller, because members are destroyed in
    // reverse order and the controller uses both.
    QTemporaryDir dir;
    NetData data;
    std::unique_ptr<NetVisControl> control;

    MenuFixture()
    {
        // The types mix upper and lower case on purpose of the comparison: A|C1 with "C" and
        // A|B|C2 with "c" are both expected in the same lists. A|P1 and A|N1 are expected in
        // neither list.
        put(data.edges, "A|C1", "C");
        put(data.edges, "A|P1", "p");
        put(data.edges, "A|R1", "r");
        put(data.edges, "A|M1", "M");
        put(data.edges, "A|B|C2", "c");
        put(data.edges, "A|B|Q|C3", "c");
        put(data.edges, "E|P9", "p");
        put(data.edges, "R|R1", "R");
        put(data.nodes, "A|N1", "n");
        put(data.nodes, "A|D1", "d");
        put(data.nodes, "X", "n");
        put(data.tBoxes, "T1", "tBox");
        // Set on A|D1 alone, the node whose right click is expected to offer "Open
        // Characteristics"; X has no such value and gets no such entry.
        data.nodes.at(QStringLiteral("A|D1"))[QStringLiteral("echar")] = QStringLiteral("1");

        control.reset(new NetVisControl(&data, dir.path()));
        // The records live in the engine, so they can be filled only after the controller exists.
        // The reference changes the engine's own map.
        SubnetRecordMap &records = control->netUpdate().subnetRecords;
        // "A|gone" is in no container and "A|Z" has no record. Both must be left out of the menu
        // without disturbing the other entries.
        records[QStringLiteral("A")] =
            record("A", {"A|C1", "A|P1", "A|R1", "A|M1", "A|gone"}, {"A|N1", "A|D1"},
                   {"A|B", "A|Z"});
        // C2 and C3 have the same type, but menuA lists only A|B|C2: the lists take in the
        // children of a sub-network, not its grandchildren.
        records[QStringLiteral("A|B")] = record("A|B", {"A|B|C2"}, {}, {"A|B|Q"});
        records[QStringLiteral("A|B|Q")] = record("A|B|Q", {"A|B|Q|C3"}, {});
        records[QStringLiteral("E")] = record("E", {"E|P9"}, {});
        records[QStringLiteral("R")] = record("R", {"R|R1"}, {});
    }

    Selection &sel() { return control->selection(); }

    // Cursor tokens "n:NAME", "e:NAME", "b:NAME"; anything else is the
    // current name.
    void point(const QString &at)
    {
        // Comes first so that a cursor from an earlier call does not stay beside the new one; a
        // cursor would hide a current name set below.
        sel().resetCursor();
        if (at.startsWith(QLatin1String("n:")))
            sel().nodeCursor = data.nodes.find(at.mid(2));
        else if (at.startsWith(QLatin1String("e:")))
            sel().edgeCursor = data.edges.find(at.mid(2));
        else if (at.startsWith(QLatin1String("b:")))
            sel().boxCursor = data.tBoxes.find(at.mid(2));
        else
            sel().current = at;
    }
};

// The expected lists follow the record: its edges, then its nodes, then the child's elements. A|R1
// and A|M1 can be edited but have no characteristics, so the second list is shorter.
const QString menuA = QStringLiteral(
    "View Properties, Subnet{#A, Show, Show Info, "
    "Edit Properties of{A|C1, A|R1, A|M1, A|D1, A|B|C2}, "
    "Open Characteristics of{A|C1, A|D1, A|B|C2, -, ALL of A, ALL active of A}}, -, Save Plot");

} // namespace

class TestNetVisControlMenu : public QObject
{
    Q_OBJECT

private slots:
    // The signal spy stores arguments as QVariant, so the enumeration must be known to the
    // meta-type system before a spy records it. Once for the whole run is enough.
    void initTestCase() { qRegisterMetaType<NetPicker::EleAction>(); }
    void init() { tarvoGeneralProps::registerDefaults(); }

    void entries_data();
    void entries();
    void requestThroughThePlot();
    void repeatedRequestsKeepOneSetOfLists();
    void subnetEntriesSendElementActions_data();
    void subnetEntriesSendElementActions();
    void otherActionsSendNothing();
    void contextActions_data();
    void contextActions();
    void zoomAndCenterZoomsToTheSelection();
    void savePlotAsksTheWidthAndWritesTheFile();
};

void TestNetVisControlMenu::entries_data()
{
    // Holds a token for MenuFixture::point(); the empty string leaves no cursor and no name, as on
    // an empty spot.
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty spot") << "" << "-, Save Plot";
    QTest::newRow("node") << "n:X" << "View Properties, -, Save Plot";
    QTest::newRow("node with characteristics")
        << "n:A|D1" << "View Properties, Open Characteristics, -, Save Plot";
    QTest::newRow("edge") << "e:A|P1" << "View Properties, -, Save Plot";
    QTest::newRow("box") << "b:T1" << "View Properties, -, Save Plot";
    QTest::newRow("sub-network") << "A" << menuA;
    // The record of A is found for "a" too, and the elements keep their own names, but the title
    // and the ALL entries repeat the name as it was given.
    QTest::newRow("sub-network named in another case")
        << "a"
        << "View Properties, Subnet{#a, Show, Show Info, "
           "Edit Properties of{A|C1, A|R1, A|M1, A|D1, A|B|C2}, "
           "Open Characteristics of{A|C1, A|D1, A|B|C2, -, ALL of a, ALL active of a}}, -, "
           "Save Plot";
    QTest::newRow("nothing to edit")
        << "E"
        << "View Properties, Subnet{#E, Show, Show Info, "
           "Edit Properties of{<empty element list>!}, "
           "Open Characteristics of{<empty characteristics list>!}}, -, Save Plot";
    QTest::newRow("nothing with characteristics")
        << "R"
        << "View Properties, Subnet{#R, Show, Show Info, Edit Properties of{R|R1}, "
           "Open Characteristics of{<empty characteristics list>!}}, -, Save Plot";
    // Unlike an empty list, a missing record keeps the separator and the ALL entries after its
    // placeholder.
    QTest::newRow("no record")
        << "NOPE"
        << "View Properties, Subnet{#NOPE, Show, Show Info, "
           "Edit Properties of{<Could not find subnet>!}, "
           "Open Characteristics of{<Could not find subnet>!, -, ALL of NOPE, "
           "ALL active of NOPE}}, -, Save Plot";
}

void TestNetVisControlMenu::entries()
{
    QFETCH(QString, at);
    QFETCH(QString, expected);

    // Created before the fixture, so that the connections made while the controller is built fall
    // within its lifetime.
    WiringCheck check;
    MenuFixture f;
    f.point(at);
    MenuBuilder builder;
    f.control->onContextMenuRequest(builder, &f.sel());
    // The test owns the created menu and deletes it at the end of the row.
    const std::unique_ptr<QMenu> menu(builder.createMenu());
    QCOMPARE(describe(menu.get()), expected);
    QVERIFY_WIRED(check);
}

// The plot's request reaches the view's handler through the engine, and
// entries added after it with order 0 stand after "Save Plot".
void TestNetVisControlMenu::requestThroughThePlot()
{
    WiringCheck check;
    MenuFixture f;
    f.point(QStringLiteral("A"));
    QAction later(QStringLiteral("Later"));
    // Connected after the controller's own handlers, and Qt calls receivers in the order of
    // connection. "Later" is therefore added last, and with order 0 it ends up behind "Save Plot".
    QObject::connect(f.control->netPlot(), &NetPlot::contextMenuRequest,
                     [&](MenuBuilder &m) { m.addAction(&later, 0); });
    MenuBuilder builder;
    emit f.control->netPlot()->contextMenuRequest(builder);
    const std::unique_ptr<QMenu> menu(builder.createMenu());
    QCOMPARE(describe(menu.get()), menuA + QStringLiteral(", Later"));
    QVERIFY_WIRED(check);
}

void TestNetVisControlMenu::repeatedRequestsKeepOneSetOfLists()
{
    MenuFixture f;
    f.point(QStringLiteral("A"));
    // The first list is expected to be deleted by a later request, so a plain pointer could not be
    // tested safely.
    QPointer<QMenu> firstEdit;
    for (int i = 0; i < 3; ++i) {
        MenuBuilder builder;
        f.control->onContextMenuRequest(builder, &f.sel());
        const std::unique_ptr<QMenu> menu(builder.createMenu());
        QCOMPARE(describe(menu.get()), menuA);
        QAction *edit = findAction(menu.get(), QStringLiteral("Subnet/Edit Properties of"));
        QVERIFY(edit && edit->menu());
        const QMenu *subnet = findAction(menu.get(), QStringLiteral("Subnet"))->menu();
        // Lists left from earlier requests could remain as children without being shown, and the
        // text comparison would miss them. Two are allowed: the edit list and the characteristics
        // list.
        QCOMPARE(subnet->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
        if (i == 0)
            firstEdit = edit->menu();
        else
            QVERIFY(firstEdit.isNull());
    }
}

void TestNetVisControlMenu::subnetEntriesSendElementActions_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("action");

    QTest::newRow("Show") << "A" << "Subnet/Show" << "A" << int(NetPicker::Show);
    QTest::newRow("Show Info") << "A" << "Subnet/Show Info" << "A" << int(NetPicker::ShowInfo);
    QTest::newRow("edit an element") << "A" << "Subnet/Edit Properties of/A|R1" << "A|R1"
                                     << int(NetPicker::EditProperties);
    QTest::newRow("element of a child") << "A" << "Subnet/Open Characteristics of/A|B|C2"
                                        << "A|B|C2" << int(NetPicker::OpenCharacteristics);
    // The whole text of the entry is sent as the name, so the receiver gets "ALL of A" and not
    // "A".
    QTest::newRow("ALL of") << "A" << "Subnet/Open Characteristics of/ALL of A" << "ALL of A"
                            << int(NetPicker::OpenCharacteristics);
    QTest::newRow("ALL active of") << "A" << "Subnet/Open Characteristics of/ALL active of A"
                                   << "ALL active of A" << int(NetPicker::OpenCharacteristics);
    QTest::newRow("a placeholder is sent unchanged")
        << "E" << "Subnet/Edit Properties of/<empty element list>!" << "<empty element list>!"
        << int(NetPicker::EditProperties);
    // This entry stands outside the sub-network menu and sends the current name, not its own text.
    QTest::newRow("View Properties") << "A" << "View Properties" << "A"
                                     << int(NetPicker::EditProperties);
}

void TestNetVisControlMenu::subnetEntriesSendElementActions()
{
    QFETCH(QString, current);
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(int, action);

    MenuFixture f;
    f.point(current);
    MenuBuilder builder;
    f.control->onContextMenuRequest(builder, &f.sel());
    const std::unique_ptr<QMenu> menu(builder.createMenu());
    QAction *chosen = findAction(menu.get(), entry);
    QVERIFY2(chosen, qPrintable(entry));

    // Starts after the menu is built, so the count covers only what the trigger sends.
    QSignalSpy spy(&f.control->netPicker(), &NetPicker::elementAction);
    chosen->trigger();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), name);
    QCOMPARE(int(spy.at(0).at(1).value<NetPicker::EleAction>()), action);
}

void TestNetVisControlMenu::otherActionsSendNothing()
{
    MenuFixture f;
    f.point(QStringLiteral("A"));
    QSignalSpy spy(&f.control->netPicker(), &NetPicker::elementAction);
    // Both foreign actions carry the text of a real entry. The text alone must not be enough: an
    // action from another menu, from no menu or a null pointer sends nothing.
    QMenu other(QStringLiteral("Other"));
    QAction *elsewhere = other.addAction(QStringLiteral("A|C1"));
    QAction orphan(QStringLiteral("A|C1"));
    f.control->onSubnetMenuTriggered(elsewhere);
    f.control->onSubnetMenuTriggered(&orphan);
    f.control->onSubnetMenuTriggered(nullptr);
    QCOMPARE(spy.size(), 0);
}

void TestNetVisControlMenu::contextActions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // The element action a trigger sends with the current name, or -1.
    QTest::addColumn<int>("action");

    QTest::newRow("0") << 0 << "Save Plot" << -1;
    QTest::newRow("1") << 1 << "View Properties" << int(NetPicker::EditProperties);
    QTest::newRow("2") << 2 << "Zoom and Center" << -1;
    QTest::newRow("3") << 3 << "Open Characteristics" << int(NetPicker::OpenCharacteristics);
    // The indices 0 to 3 have an action; 4 and -1 lie just outside, and the empty text stands for
    // the null result expected there.
    QTest::newRow("4") << 4 << "" << -1;
    QTest::newRow("-1") << -1 << "" << -1;
}

void TestNetVisControlMenu::contextActions()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, action);

    MenuFixture f;
    QAction *a = f.control->contextAction(index);
    if (text.isEmpty()) {
        QVERIFY(!a);
        return;
    }
    QVERIFY(a);
    QCOMPARE(a->text(), text);
    // "Save Plot" and "Zoom and Center" send no element action; they are triggered in tests of
    // their own, with a drawn view.
    if (action < 0)
        return;
    // The node is chosen after the action was fetched, so the name must be read at the trigger and
    // not earlier.
    f.point(QStringLiteral("n:A|D1"));
    QSignalSpy spy(&f.control->netPicker(), &NetPicker::elementAction);
    a->trigger();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("A|D1"));
    QCOMPARE(int(spy.at(0).at(1).value<NetPicker::EleAction>()), action);
}

// The action's checked state (false) arrives as 0 steps: the view goes to
// the selected element in one zoom.
void TestNetVisControlMenu::zoomAndCenterZoomsToTheSelection()
{
    WiringCheck check;
    ViewFixture f;
    Selection &sel = f.control->selection();
    sel.selectedNodes[QStringLiteral("PS")] = f.data.nodes.find(QStringLiteral("PS"));
    QwtPlotZoomer *zoomer = f.control->netPlot()->zoomer;
    const uint index = zoomer->zoomRectIndex();
    // Taken beforehand as the expected rectangle. It must differ from the present view, or the
    // comparison after the trigger would hold without any zoom.
    const QRectF target = f.engine().zoomToElement();
    QVERIFY(target != zoomer->zoomRect());

    f.control->contextAction(2)->trigger();
    // The index is the position in the zoomer's stack. A single zoom raises it by one; a zoom in
    // several steps would raise it further.
    QCOMPARE(zoomer->zoomRectIndex(), index + 1);
    QCOMPARE(zoomer->zoomRect(), target);
    QVERIFY_WIRED(check);
}

// "Save Plot" exports the view's plot: the width question, then the file
// chooser starting at the working path's "netplot".
void TestNetVisControlMenu::savePlotAsksTheWidthAndWritesTheFile()
{
    WiringCheck check;
    ViewFixture f;
    const QString file = f.dir.path() + QStringLiteral("/out.png");
    int widthAsked = 0;
    // Accepts the width dialog in place of a user and leaves its fields as they are.
    ExportDialogGuard runner([&](QDialog *) {
        ++widthAsked;
        return int(QDialog::Accepted);
    });
    TarvoDialogs::Request request;
    int fileAsked = 0;
    // Answers the file chooser with a fixed file in the fixture's directory, and keeps a copy of
    // the request to check after the trigger.
    TarvoDialogs::ChooserGuard chooser([&](const TarvoDialogs::Request &r) {
        ++fileAsked;
        request = r;
        TarvoDialogs::Answer a;
        a.accepted = true;
        a.fileName = file;
        return a;
    });

    f.control->contextAction(0)->trigger();
    QCOMPARE(widthAsked, 1);
    QCOMPARE(fileAsked, 1);
    QCOMPARE(request.kind, TarvoDialogs::Request::SaveFile);
    // The suggested path ends in "netplot" without a suffix; the file written is the "out.png" of
    // the answer.
    QCOMPARE(request.dir, f.dir.path() + QStringLiteral("/netplot"));
    QVERIFY(QFileInfo::exists(file));
    // Loading the file shows that it holds a readable image, which its existence alone would not.
    QVERIFY(!QImage(file).isNull());
    QVERIFY_WIRED(check);
}

QTEST_MAIN(TestNetVisControlMenu)
#include "tst_netviscontrolmenu.moc"
