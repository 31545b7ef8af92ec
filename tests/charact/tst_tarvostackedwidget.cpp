// The list of characteristic windows: one entry per title, the click rule
// (raise the first window of that title, else ask for the element of the
// title's fifth word), Cancel and Ok, entries renamed and removed, and the
// form's wiring.

#include "charact/tarvostackedwidget.h"
#include "wiringcheck.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Counts the raise() calls of a widget: each sends it a z-order change.
class RaiseCounter : public QObject
{
public:
    // The filter needs no removal by hand: Qt drops it when either the counter or the widget is
    // destroyed.
    explicit RaiseCounter(QWidget *w) { w->installEventFilter(this); }
    int raised = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // QWidget::raise() sends this event even to a hidden widget, so windows can be counted
        // without showing them. lower() sends it too, so the count stands for raises only while
        // nothing lowers the widget.
        if (event->type() == QEvent::ZOrderChange)
            ++raised;
        // Returning false lets the event go on to the widget, so counting does not change its
        // behaviour.
        return false;
    }
};

// Gives null when no child has that object name; form() checks for this, the other tests use the
// result directly.
QTreeWidget *treeOf(TarvoStackedWidget &list)
{
    return list.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
}

} // namespace

// QtTest runs the private slots in declaration order, with init() and cleanup() around each test
// and, where a _data slot fills a table, around each of its rows.
class TestTarvoStackedWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void oneEntryPerTitle();
    void clickRaisesTheFirstWindowOfTheTitle();
    void clickOnAClosedWindow_data();
    void clickOnAClosedWindow();
    void cancelEmptiesOkKeeps_data();
    void cancelEmptiesOkKeeps();
    void renameAndRemoveEntries_data();
    void renameAndRemoveEntries();

private:
    std::unique_ptr<WiringCheck> m_check;
};

void TestTarvoStackedWidget::init()
{
    // A new check for each row, so nothing carries over from the row before.
    m_check = std::make_unique<WiringCheck>();
}

void TestTarvoStackedWidget::cleanup()
{
    // The macro reads the check, so it has to come before the reset.
    QVERIFY_WIRED(*m_check);
    m_check.reset();
}

void TestTarvoStackedWidget::form()
{
    TarvoStackedWidget list;
    QCOMPARE(list.objectName(), QStringLiteral("TarvoStackedWidget"));
    QCOMPARE(list.windowTitle(), QStringLiteral("List of Characteristics"));
    QVERIFY(!list.windowIcon().isNull());
    QTreeWidget *tree = treeOf(list);
    QVERIFY(tree);
    QCOMPARE(tree->columnCount(), 1);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Widget"));
    QVERIFY(list.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")));
    QVERIFY(list.isHidden());
}

void TestTarvoStackedWidget::oneEntryPerTitle()
{
    TarvoStackedWidget list;
    QSignalSpy added(&list, &TarvoStackedWidget::widgetAdded);
    QWidget a, b, c, d;
    a.setWindowTitle(QStringLiteral("Characteristics T1 of element C1"));
    b.setWindowTitle(QStringLiteral("Characteristics T1 of element C1"));
    c.setWindowTitle(QStringLiteral("Characteristics P1 of element D1"));
    d.setWindowTitle(QStringLiteral("characteristics t1 of element c1"));
    // Five calls leave three entries: the second a and b repeat a title already listed, while d
    // differs from it in case alone and gets its own.
    for (QWidget *w : {&a, &a, &b, &c, &d})
        list.addWidget(w);
    QCOMPARE(list.titles(), (QStringList{"Characteristics T1 of element C1", "Characteristics P1 of element D1",
                                         "characteristics t1 of element c1"}));
    QCOMPARE(added.size(), 5);
    // Index 2 is the third call, the one for b: the signal comes with the widget passed even when
    // its title adds no entry.
    QCOMPARE(added.at(2).at(0).value<QWidget *>(), &b);
}

void TestTarvoStackedWidget::clickRaisesTheFirstWindowOfTheTitle()
{
    TarvoStackedWidget list;
    QSignalSpy open(&list, &TarvoStackedWidget::openCharacteristics);
    const QString title = QStringLiteral("Characteristics T1 of element C1");
    QWidget first, second;
    first.setWindowTitle(title);
    second.setWindowTitle(title);
    // Only one of the two windows is added, yet either may be the one raised, because the click
    // goes by title.
    list.addWidget(&first);
    QWidget *firstInList = nullptr;
    // Qt promises no order for topLevelWidgets(), so the expected window is looked up here instead
    // of taken to be the one created first.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title) {
            firstInList = w;
            break;
        }
    QWidget *other = firstInList == &first ? &second : &first;
    RaiseCounter firstRaised(firstInList), otherRaised(other);

    QTreeWidget *tree = treeOf(list);
    // Emitting the tree's own signal tests the connection as well as the slot; a slot connected
    // twice would raise the window twice and fail the count of 1.
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    QCOMPARE(firstRaised.raised, 1);
    QCOMPARE(otherRaised.raised, 0);
    QVERIFY(firstInList->isHidden()); // neither shown
    QCOMPARE(open.size(), 0);
}

void TestTarvoStackedWidget::clickOnAClosedWindow_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("emitted");
    QTest::newRow("element of the title") << "Characteristics T1 of element E1" << QStringList{"E1"};
    QTest::newRow("name with a blank") << "Characteristics P1 of element A B" << QStringList{"A"};
    // Two blanks in a row enclose an empty word that still counts: "Characteristics", "", "of",
    // "element", "E2" puts E2 fifth. Skipping empty words would leave four and emit nothing.
    QTest::newRow("empty characteristic name") << "Characteristics  of element E2" << QStringList{"E2"};
    QTest::newRow("under five parts") << "Characteristics of E1" << QStringList();
    QTest::newRow("no title") << "" << QStringList();
}

void TestTarvoStackedWidget::clickOnAClosedWindow()
{
    QFETCH(QString, title);
    QFETCH(QStringList, emitted);
    TarvoStackedWidget list;
    QSignalSpy open(&list, &TarvoStackedWidget::openCharacteristics);
    {
        // The window dies at the end of this block but its entry stays, so the click finds no
        // window of that title.
        QWidget gone;
        gone.setWindowTitle(title);
        list.addWidget(&gone);
    }
    QTreeWidget *tree = treeOf(list);
    QCOMPARE(tree->topLevelItemCount(), 1);
    list.on_treeWidget_itemClicked(tree->topLevelItem(0), 0);
    // Collecting every emission checks the number of signals together with their argument; an
    // empty list means none was sent.
    QStringList got;
    for (const QList<QVariant> &args : open)
        got << args.at(0).toString();
    QCOMPARE(got, emitted);
}

void TestTarvoStackedWidget::cancelEmptiesOkKeeps_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("kept");
    QTest::newRow("Cancel") << "Cancel" << 0;
    QTest::newRow("Ok") << "Ok" << 1;
}

void TestTarvoStackedWidget::cancelEmptiesOkKeeps()
{
    QFETCH(QString, button);
    QFETCH(int, kept);
    TarvoStackedWidget list;
    QWidget w;
    w.setWindowTitle(QStringLiteral("Characteristics T1 of element C1"));
    list.addWidget(&w);
    // Shown first, so that the isHidden() check below proves the button closed the list.
    list.show();
    auto *box = list.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    box->button(button == QLatin1String("Ok") ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    QVERIFY(list.isHidden());
    QCOMPARE(list.titles().size(), kept);
}

// Entries follow their windows: a title renamed in its place, one entry
// kept where the new title is listed already; removal by exact title.
void TestTarvoStackedWidget::renameAndRemoveEntries_data()
{
    QTest::addColumn<QString>("change"); // "rename from>to" or "remove title"
    QTest::addColumn<QStringList>("titles");
    const QStringList a{"Characteristics T1 of element C1", "Characteristics P1 of element D1",
                        "Characteristics K1 of element C2"};
    QTest::newRow("renamed in its place")
        << "rename Characteristics P1 of element D1>Characteristics M1 of element D1"
        << QStringList{a[0], "Characteristics M1 of element D1", a[2]};
    QTest::newRow("renamed to a listed title") << "rename " + a[1] + ">" + a[2] << QStringList{a[0], a[2]};
    // The new title is already listed here, by the entry itself, which must not be dropped as a
    // duplicate.
    QTest::newRow("renamed to itself") << "rename " + a[1] + ">" + a[1] << a;
    // The target is a listed title, so this also shows that an unknown source removes nothing.
    QTest::newRow("rename of a title not listed") << "rename Characteristics X of element Y>" + a[0] << a;
    QTest::newRow("rename, case differs") << "rename characteristics t1 of element c1>Z" << a;
    QTest::newRow("removed") << "remove " + a[1] << QStringList{a[0], a[2]};
    QTest::newRow("remove, case differs") << "remove characteristics t1 of element c1" << a;
}

void TestTarvoStackedWidget::renameAndRemoveEntries()
{
    QFETCH(QString, change);
    QFETCH(QStringList, titles);
    TarvoStackedWidget list;
    for (const char *title : {"Characteristics T1 of element C1", "Characteristics P1 of element D1",
                              "Characteristics K1 of element C2"}) {
        // Each window is gone after its pass of the loop, so the changes below act on entries
        // alone.
        QWidget w;
        w.setWindowTitle(QString::fromLatin1(title));
        list.addWidget(&w);
    }
    const QString verb = change.section(QLatin1Char(' '), 0, 0);
    // Everything after the first blank, with the blanks inside the titles kept: "rename A B>C"
    // gives "A B>C", which is then cut at ">" into "A B" and "C". Titles in the table must
    // therefore not contain ">".
    const QString rest = change.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("rename"))
        list.renameEntry(rest.section(QLatin1Char('>'), 0, 0), rest.section(QLatin1Char('>'), 1));
    else
        list.removeEntry(rest);
    QCOMPARE(list.titles(), titles);
}

QTEST_MAIN(TestTarvoStackedWidget)
#include "tst_tarvostackedwidget.moc"
