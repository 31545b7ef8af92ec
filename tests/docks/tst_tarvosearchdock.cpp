// The search dock: its form, what starts a search and what happens to the
// formula, the last searches, drops, following the current element, marking
// in the plot and the results file.

#include "docks/tarvonetobjectcats.h"
#include "docks/tarvosearch.h"
#include "model/element.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "services/tarvodialogs.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/units.h"

#include "elementfixtures.h"
#include "logcapture.h"
#include "wiringcheck.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Runs the search dock against a small fixed network and checks what a user would see: rows, count
// label, button states, emitted signals, log warnings and the written file. A test builds a Dock,
// which fills its own network, then starts a search through a button, a key, a drop or a direct
// call and compares the outcome. Signal spies are set up just before the step they count, so
// earlier searches stay out of the count. Dialogs are replaced by guard objects that answer in
// place of the user while they are in scope.
Q_DECLARE_METATYPE(QTreeWidgetItem *)

namespace {

// K1, k2, K3 and "A.b" (nodes with a pressure), "AxB" beside it, and the
// pipe P1 from K1 to k2 with a value holding a double quote.
void fillNetwork(NetData &net)
{
    // The pressures are picked for the formula tests. With p@ELE>60 K1 sits exactly on the limit
    // and is left out, so k2 with 70.5 is the single hit; with p@ELE>5 K3 joins them, while the
    // two nodes at 1 stay out.
    net.addElement(makeElement({{"name", "K1"}, {"type", "n"}, {"p", "60"}}));
    // The small k shows two things at once: searches ignore letter case, while sorting respects it
    // and puts k2 behind P1.
    net.addElement(makeElement({{"name", "k2"}, {"type", "n"}, {"p", "70.5"}}));
    net.addElement(makeElement({{"name", "K3"}, {"type", "n"}, {"p", "10"}}));
    // Read as a regular expression, A.b also matches AxB, so this pair reveals a dropped name
    // whose dot was not escaped.
    net.addElement(makeElement({{"name", "A.b"}, {"type", "n"}, {"p", "1"}}));
    net.addElement(makeElement({{"name", "AxB"}, {"type", "n"}, {"p", "1"}}));
    // The pipe has no p, so formulas on p do not list it. It is stored in net.edges, not in
    // net.nodes.
    net.addElement(makeElement({{"name", "P1"}, {"type", "p"}, {"node1", "K1"}, {"node2", "k2"},
                                {"comment", "say \"hi\""}}));
}

// Bundles a network with a dock that works on it. Member order matters: check and net are built
// before the dock, and the dock is destroyed first, while the network it points to still exists.
struct Dock
{
    WiringCheck check;
    NetData net;
    std::unique_ptr<TarvoSearch> dock;

    Dock()
    {
        fillNetwork(net);
        dock.reset(new TarvoSearch(&net));
    }

    // Looks a widget up by type and object name and returns null when there is no match. Most
    // callers dereference the result at once, so renaming a widget in the form means renaming it
    // here too.
    template <typename T>
    T *child(const char *name)
    {
        return dock->findChild<T *>(QString::fromLatin1(name));
    }
    QLineEdit *field(const char *name) { return child<QLineEdit>(name); }
    QTreeWidget *tree() { return child<QTreeWidget>("treeWidget_searchResults"); }
    QPushButton *regex() { return child<QPushButton>("pushButton_regex"); }

    // Column 0 of the rows as shown (sorted with letter case).
    QStringList rowNames()
    {
        QStringList out;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            out << tree()->topLevelItem(i)->text(0);
        return out;
    }
    QString found() { return child<QLabel>("label_found")->text(); }
    // setText reports a changed text but no Return key, so formula mode can switch while no search
    // has started yet. Follow it with returnIn to search.
    void type(const char *fieldName, const QString &text)
    {
        QLineEdit *f = field(fieldName);
        f->setText(text);
    }
    void returnIn(const char *fieldName)
    {
        QTest::keyClick(field(fieldName), Qt::Key_Return);
    }
    // Event and mime data live on the stack. That is enough because event() is called directly and
    // has returned before they go out of scope.
    void drop(const QString &text)
    {
        QMimeData mime;
        mime.setText(text);
        QDropEvent ev(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Straight to the dock's handler: the application routes drops
        // through a drag manager that a test has none of.
        static_cast<QObject *>(dock.get())->event(&ev);
    }
};

} // namespace

// Qt Test runs the private slots in order of declaration and repeats a slot for the rows of its
// _data partner. Each test creates its own Dock, so fields, results and last searches do not carry
// over from one to the next.
class TestTarvoSearchDock : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once by its name, before the first test. The properties and unit tables
    // are thus loaded before a dock exists.
    void initTestCase()
    {
        tarvoGeneralProps::load(QString(), QString());
        initUnitTables();
        // Makes the item pointer known to the meta type system at run time, so that a QSignalSpy
        // can store it as an argument of itemDoubleClicked in rowMarksTheElement.
        qRegisterMetaType<QTreeWidgetItem *>();
    }

    void form();
    void firstSearchListsEveryElement();
    void searchSortsByName_data();
    void searchSortsByName();
    void formulaMode();
    void triggers_data();
    void triggers();
    void invalidExpression_data();
    void invalidExpression();
    void dialogFormula_data();
    void dialogFormula();
    void lastSearches();
    void restoringDropsFormulaAndRegex();
    void drops_data();
    void drops();
    void select();
    void rowMarksTheElement();
    void markSearchResults_data();
    void markSearchResults();
    void categoriesDock();
    void updateSearchItems();
    void resultsFile();
    void resultsFileFailures();
};

void TestTarvoSearchDock::form()
{
    Dock d;
    TarvoSearch *s = d.dock.get();
    QCOMPARE(s->objectName(), QStringLiteral("TarvoSearch"));
    QCOMPARE(s->windowTitle(), QStringLiteral("Search"));
    QVERIFY(s->acceptDrops());
    QCOMPARE(s->minimumSize(), QSize(577, 190));
    // This preset restricts a search to the name property. It is the reason why a search with the
    // other fields blank gives one row per element instead of one per property.
    QCOMPARE(d.field("lineEdit_prop")->text(), QStringLiteral("^name$"));
    QCOMPARE(s->lastField(), d.field("lineEdit_name"));
    QVERIFY(!d.regex()->isChecked());
    QCOMPARE(d.regex()->toolTip(), QStringLiteral("Search with RegEx"));
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << d.tree()->headerItem()->text(c);
    QCOMPARE(headers, QStringList({"name", "type", "property", "value", "unit"}));
    QCOMPARE(d.tree()->columnWidth(1), 40);
    QVERIFY(d.tree()->isSortingEnabled());
    QVERIFY(s->formulaToggle()->isCheckable());
    QVERIFY(!s->formulaToggle()->isChecked());
    // Just the first line of the tool tip is pinned; the help text below it may change freely.
    QVERIFY(s->formulaToggle()->toolTip().startsWith(QStringLiteral("Formula Search\n")));
    QVERIFY(s->replaceAction()->isChecked());
    QVERIFY(!s->addAction()->isChecked());
    auto *select = d.child<QToolButton>("toolButton_select");
    QCOMPARE(select->defaultAction(), s->selectAction());
    QCOMPARE(select->toolTip(), QStringLiteral("select in net"));
    QCOMPARE(d.child<QToolButton>("toolButton_selMode")->defaultAction(), s->replaceAction());
    QCOMPARE(d.child<QPushButton>("pushButton_addCat")->text(), QStringLiteral("Add Cat"));
    // An icon that could not be loaded is null, so this catches a wrong resource path. The
    // button's name is the failure message.
    for (const char *icon : {"pushButton_save", "pushButton_formula", "pushButton_search",
                             "pushButton_toTable", "pushButton_regex"})
        QVERIFY2(!d.child<QPushButton>(icon)->icon().isNull(), icon);
    QVERIFY(s->lastSearches().isEmpty());
    QVERIFY_WIRED(d.check);
}

void TestTarvoSearchDock::firstSearchListsEveryElement()
{
    Dock d;
    QSignalSpy completed(d.dock.get(), &TarvoSearch::searchCompleted);
    QSignalSpy marked(d.dock.get(), &TarvoSearch::elementMarked);
    d.dock->on_pushButton_search_clicked();
    // Sorted by character code: the dot comes before x, so A.b precedes AxB, and capitals come
    // before small letters, so k2 ends up last.
    QCOMPARE(d.rowNames(), QStringList({"A.b", "AxB", "K1", "K3", "P1", "k2"}));
    QCOMPARE(d.found(), QStringLiteral("Found: 6"));
    QCOMPARE(completed.count(), 1);
    // Filling and sorting the tree must not look like a user choosing a row, otherwise each search
    // would mark an element in the plot.
    QCOMPARE(marked.count(), 0);
    QVERIFY(d.tree()->isSortingEnabled());
    // A search also leaves a flag on the elements it found, not just rows in the tree. The nodes
    // are checked here.
    for (const auto &e : d.net.nodes)
        QCOMPARE(e.second.value(keyIsSearchResult), QStringLiteral("1"));
    // No criterion that compiles: no rows, and said (invalidExpression).
    d.type("lineEdit_type", QStringLiteral("(n"));
    d.returnIn("lineEdit_type");
    QCOMPARE(d.found(), QStringLiteral("Found: 0 (invalid regular expression)"));
}

void TestTarvoSearchDock::searchSortsByName_data()
{
    QTest::addColumn<int>("userColumn"); // -1: the user sorted nothing
    QTest::addColumn<int>("userOrder");
    QTest::addColumn<QStringList>("rows"); // name/property as shown
    // Rows of one element keep their search order (its key order) ...
    QTest::newRow("as built") << -1 << int(Qt::AscendingOrder)
                              << QStringList{"K1/name", "K1/p", "K1/type", "k2/name", "k2/p", "k2/type"};
    // Sorting by the column that is already the sort column adds no second order, so the result
    // equals the first row.
    QTest::newRow("by name again") << 0 << int(Qt::AscendingOrder)
                                   << QStringList{"K1/name", "K1/p", "K1/type", "k2/name", "k2/p", "k2/type"};
    // ... unless the user sorted by another column before the search: then
    // they keep that column's order.
    QTest::newRow("after property descending")
        << 2 << int(Qt::DescendingOrder)
        << QStringList{"K1/type", "K1/p", "K1/name", "k2/type", "k2/p", "k2/name"};
    // Descending by name leaves no trace: the next search returns to ascending names, and inside
    // K1 the order name, p, type is not reversed.
    QTest::newRow("after name descending")
        << 0 << int(Qt::DescendingOrder)
        << QStringList{"K1/name", "K1/p", "K1/type", "k2/name", "k2/p", "k2/type"};
}

// Searches once, sorts as a user would, then searches again and checks both the order of names and
// the order of rows inside one element.
void TestTarvoSearchDock::searchSortsByName()
{
    QFETCH(int, userColumn);
    QFETCH(int, userOrder);
    QFETCH(QStringList, rows);
    Dock d;
    d.dock->on_pushButton_search_clicked();
    if (userColumn >= 0)
        d.tree()->sortByColumn(userColumn, Qt::SortOrder(userOrder)); // a header click
    // With regex on, the pattern takes K1 and k2 but not K3. The blank property criterion lists
    // name, p and type of both, which makes six rows, enough to see the order within an element.
    d.dock->defineSearch({"^k[12]$", "", "", ""}, true);
    QStringList shown;
    for (int i = 0; i < d.tree()->topLevelItemCount(); ++i)
        shown << d.tree()->topLevelItem(i)->text(0) + QLatin1Char('/') + d.tree()->topLevelItem(i)->text(2);
    QCOMPARE(shown, rows);
    QVERIFY(d.tree()->isSortingEnabled());
    // Whatever column the user had sorted by, the header arrow must be back on the name after a
    // search, in step with the rows.
    QCOMPARE(d.tree()->header()->sortIndicatorSection(), 0);
    QCOMPARE(d.tree()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A row whose name text is changed sorts by the text it shows.
    d.tree()->setSortingEnabled(false);
    // Sorting is switched off first, so the row stays at index 0 while its text changes.
    // sortByColumn then sorts at once even though sorting is disabled, and z lands behind k2.
    d.tree()->topLevelItem(0)->setText(0, QStringLiteral("z"));
    d.tree()->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(d.tree()->topLevelItem(d.tree()->topLevelItemCount() - 1)->text(0), QStringLiteral("z"));
    QVERIFY_WIRED(d.check);
}

void TestTarvoSearchDock::formulaMode()
{
    Dock d;
    QLineEdit *value = d.field("lineEdit_searchString");
    // Kept to prove further down that leaving formula mode restores the original colour and not
    // some fixed one.
    const QColor base = value->palette().color(QPalette::Base);
    // Setting the text is enough to enter formula mode, because it contains @ELE. The search
    // itself waits for Return.
    d.type("lineEdit_searchString", QStringLiteral("p@ELE>60"));
    QVERIFY(d.dock->formulaToggle()->isChecked());
    // Active and inactive colours are checked separately, since a field coloured for one group
    // alone would change its look when the window loses focus.
    QCOMPARE(value->palette().color(QPalette::Active, QPalette::Base), QColor(173, 255, 173));
    QCOMPARE(value->palette().color(QPalette::Inactive, QPalette::Base), QColor(173, 255, 173));
    QCOMPARE(value->placeholderText(), QStringLiteral("Formula"));
    d.returnIn("lineEdit_searchString");
    // K1 has exactly 60 and fails the strict comparison; 70.5 of k2 passes.
    QCOMPARE(d.rowNames(), QStringList({"k2"}));
    QCOMPARE(d.dock->formula(), QStringLiteral("p@ELE>60"));
    QCOMPARE(d.dock->lastFormula(), QStringLiteral("p@ELE>60"));
    // In formula mode the text counts as formula and not as value criterion too. Used as both, it
    // would also be matched against the property values and find nothing.
    QCOMPARE(d.dock->searchParams().searchString, QString());
    QCOMPARE(d.dock->searchParams().formula, QStringLiteral("p@ELE>60"));
    QCOMPARE(d.dock->lastField(), static_cast<QWidget *>(value));

    // Without "@ELE" the text is a value criterion again.
    d.type("lineEdit_searchString", QStringLiteral("p>60"));
    QVERIFY(!d.dock->formulaToggle()->isChecked());
    QCOMPARE(value->palette().color(QPalette::Base), base);
    QCOMPARE(value->placeholderText(), QString());
    // Both the formula and the remembered last formula are gone as soon as the text changes,
    // before another search has run.
    QCOMPARE(d.dock->formula(), QString());
    QCOMPARE(d.dock->lastFormula(), QString());
    QCOMPARE(d.dock->searchParams().searchString, QStringLiteral("p>60"));
}

void TestTarvoSearchDock::triggers_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QStringList>("rows");
    const QStringList all{"A.b", "AxB", "K1", "K3", "P1", "k2"};
    QTest::newRow("search button") << "search" << all;
    QTest::newRow("regex click") << "regex" << all;
    QTest::newRow("Return in name") << "lineEdit_name" << all;
    QTest::newRow("Return in value") << "lineEdit_searchString" << all;
    QTest::newRow("Return in type") << "lineEdit_type" << all;
    QTest::newRow("Return in prop") << "lineEdit_prop" << all;
    // Plain text, not regex: a k anywhere in the name, in either letter case, gives these three.
    QTest::newRow("defineSearch") << "define" << QStringList{"K1", "K3", "k2"};
    // A dropped name is searched as a whole name, so K1 alone is found.
    QTest::newRow("drop") << "drop" << QStringList{"K1"};
}

// Starts with a formula from the dialog in force, then fires one trigger and checks that it ran
// one search and discarded the formula. If the formula survived, the rows would still be limited
// to k2.
void TestTarvoSearchDock::triggers()
{
    QFETCH(QString, trigger);
    QFETCH(QStringList, rows);
    Dock d;
    {
        // A dialog formula with formula mode off.
        TarvoMsg::AnswererGuard answer([](const TarvoMsg::Question &q) {
            // A default answer is returned for a question other than the expected one, so a
            // changed title or label makes the row check below fail.
            TarvoMsg::Answer a;
            if (q.kind == TarvoMsg::Question::Text && q.title == QLatin1String("Enter formula")
                && q.label == QLatin1String("Formula:")) {
                a.accepted = true;
                // The blanks around the formula are deliberate: lastFormula() is compared without
                // them below, so the dialog text has to be trimmed.
                a.text = QStringLiteral(" p@ELE>60 ");
            }
            return a;
        });
        d.dock->on_pushButton_formula_clicked();
    }
    QCOMPARE(d.rowNames(), QStringList({"k2"}));
    QCOMPARE(d.dock->lastFormula(), QStringLiteral("p@ELE>60"));

    // Created after the dialog's own search, so the count of one belongs to the trigger alone.
    QSignalSpy completed(d.dock.get(), &TarvoSearch::searchCompleted);
    // The four special triggers are handled by name; the remaining data rows carry the object name
    // of the field in which Return is pressed.
    if (trigger == QLatin1String("search"))
        QTest::mouseClick(d.child<QPushButton>("pushButton_search"), Qt::LeftButton);
    else if (trigger == QLatin1String("regex"))
        QTest::mouseClick(d.regex(), Qt::LeftButton);
    else if (trigger == QLatin1String("define"))
        d.dock->defineSearch({"k", "", "^name$", ""}, false);
    else if (trigger == QLatin1String("drop"))
        d.drop(QStringLiteral("K1"));
    else
        d.returnIn(qPrintable(trigger));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(d.dock->formula(), QString());
    QCOMPARE(d.dock->lastFormula(), QString());
    QCOMPARE(d.rowNames(), rows);
    if (trigger == QLatin1String("regex"))
        QCOMPARE(d.field("lineEdit_name")->placeholderText(), QStringLiteral("RegEx"));
}

void TestTarvoSearchDock::invalidExpression_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("told"); // the field's caption, empty: nothing told

    QTest::newRow("name") << "lineEdit_name" << "(" << true << "Name";
    // The lower bound 2 is above the upper bound 1, so the pattern fails to compile although its
    // braces are balanced.
    QTest::newRow("name, bad interval") << "lineEdit_name" << "K{2,1}" << true << "Name";
    // Without the regex button the name is plain text.
    QTest::newRow("name as text") << "lineEdit_name" << "(" << false << "";
    // Value, type and property are read as regular expressions even with the regex button off;
    // that button governs the name field.
    QTest::newRow("value") << "lineEdit_searchString" << "[6" << false << "Value";
    QTest::newRow("type") << "lineEdit_type" << "(n" << false << "Type";
    QTest::newRow("property") << "lineEdit_prop" << "^p(" << false << "Prop";
    QTest::newRow("valid") << "lineEdit_name" << "^K" << true << "";
}

void TestTarvoSearchDock::invalidExpression()
{
    // A criterion that is no valid regular expression finds nothing, and
    // the dock says so: in the count and in a warning naming the field and
    // the expression.
    QFETCH(QString, fieldName);
    QFETCH(QString, text);
    QFETCH(bool, regex);
    QFETCH(QString, told);
    Dock d;
    d.regex()->setChecked(regex);
    QLineEdit *f = d.field(qPrintable(fieldName));
    QVERIFY(f);
    LogCapture log;
    // The property field starts out with a preset text. Without clearing it the typed characters
    // would be added to that text and another expression would be tested.
    f->clear();
    QTest::keyClicks(f, text);
    d.returnIn(qPrintable(fieldName));
    const QStringList warnings = log.texts(QtWarningMsg, QStringLiteral("is invalid"));
    // Rows with no caption stand for accepted input: no warning, no remark in the count, and the
    // checks for bad input below do not apply.
    if (told.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QVERIFY2(!d.found().contains(QStringLiteral("invalid")), qPrintable(d.found()));
        return;
    }
    QCOMPARE(d.rowNames(), QStringList());
    QCOMPARE(d.found(), QStringLiteral("Found: 0 (invalid regular expression)"));
    // One warning in all, so typing the expression character by character logs nothing for the
    // unfinished states.
    QCOMPARE(warnings.size(), 1);
    // The log quotes the text.
    QVERIFY2(warnings.first().contains(text), qPrintable(warnings.first()));
    // The expected text has a backslash before each quote, as QDebug escapes quotes inside a
    // string it prints: the name field appears as in \"Name\".
    QVERIFY2(warnings.first().contains(QStringLiteral("in \\\"%1\\\"").arg(told)), qPrintable(warnings.first()));
    // Mended, the search finds again and says nothing.
    f->clear();
    d.returnIn(qPrintable(fieldName));
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("is invalid")), 1);
    // Just the beginning is compared, because the number depends on the field: a cleared property
    // field lists every property, a cleared name field one row per element.
    QVERIFY(d.found().startsWith(QStringLiteral("Found: ")));
    QVERIFY2(!d.found().contains(QStringLiteral("invalid")), qPrintable(d.found()));
}

void TestTarvoSearchDock::dialogFormula_data()
{
    QTest::addColumn<QString>("valueText");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("rows"); // "-" no search
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("formulaMode");
    // The formula allows K1 with 60 and k2 with 70.5; the value 2 must also occur in the name,
    // which leaves k2.
    QTest::newRow("mode off: formula and value both apply")
        << "2" << true << "p@ELE>50" << QStringList{"k2"} << "p@ELE>50" << false;
    QTest::newRow("mode off: formula alone") << "" << true << "p@ELE>50"
                                             << QStringList{"K1", "k2"} << "p@ELE>50" << false;
    // When the value field already holds a formula, the answer replaces its text. The limit of 5
    // now lets K3 with 10 in as well.
    QTest::newRow("mode on: formula into the value field")
        << "p@ELE>60" << true << "p@ELE>5" << QStringList{"K1", "K3", "k2"} << "p@ELE>5" << true;
    // The answer K lands in the value field as an ordinary criterion and matches the names
    // containing a k, in either case.
    QTest::newRow("mode on: text without @ELE ends the mode")
        << "p@ELE>60" << true << "K" << QStringList{"K1", "K3", "k2"} << "" << false;
    QTest::newRow("cancelled") << "" << false << "p@ELE>50" << QStringList{"-"} << "" << false;
    // Confirming an empty input counts like cancelling: no search is started.
    QTest::newRow("empty") << "" << true << "" << QStringList{"-"} << "" << false;
}

void TestTarvoSearchDock::dialogFormula()
{
    QFETCH(QString, valueText);
    QFETCH(bool, accepted);
    QFETCH(QString, answer);
    QFETCH(QStringList, rows);
    QFETCH(QString, formula);
    QFETCH(bool, formulaMode);
    Dock d;
    d.type("lineEdit_searchString", valueText);
    // Attached after the value text is set, so it counts what the dialog causes.
    QSignalSpy completed(d.dock.get(), &TarvoSearch::searchCompleted);
    QString hint;
    TarvoMsg::AnswererGuard guard([&](const TarvoMsg::Question &q) {
        hint = q.preset;
        return TarvoMsg::Answer{accepted, answer};
    });
    d.dock->on_pushButton_formula_clicked();
    // The dash marks that no search may run. An empty list could not express this, as it would
    // also fit a search without hits.
    if (rows == QStringList{"-"}) {
        QCOMPARE(completed.count(), 0);
    } else {
        QCOMPARE(completed.count(), 1);
        QCOMPARE(d.rowNames(), rows);
    }
    QCOMPARE(d.dock->formula(), formula);
    QCOMPARE(d.dock->formulaToggle()->isChecked(), formulaMode);
}

void TestTarvoSearchDock::lastSearches()
{
    Dock d;
    // No element is called x1 to x11, so these searches find nothing; they must be recorded all
    // the same.
    auto run = [&](const QString &name) { d.dock->defineSearch({name, "n", "^name$", ""}, true); };
    // An entry joins name, type, property, value and formula in this fixed order. Restoring splits
    // the same layout, so a new criterion changes recording and restoring together.
    auto entry = [](const QString &name) {
        return QStringList{name, "n", "^name$", "", ""}.join(TarvoSearch::separator);
    };
    run("x1");
    run("x2");
    run("x1");
    // Running x1 again neither adds a second entry nor moves the first one up: x2 stays in front.
    QCOMPARE(d.dock->lastSearches(), QStringList({entry("x2"), entry("x1")}));
    // With x1 and x2 this makes eleven different searches. The list keeps ten, newest first, so x1
    // as the oldest drops out.
    for (int i = 3; i <= 11; ++i)
        run(QStringLiteral("x%1").arg(i));
    const QStringList last = d.dock->lastSearches();
    QCOMPARE(last.size(), 10);
    QCOMPARE(last.first(), entry("x11"));
    QCOMPARE(last.last(), entry("x2"));
    QVERIFY(!last.contains(entry("x1")));
    QStringList menu;
    // The button's menu has to mirror the list in the same order, since its entries are what the
    // user restores from.
    for (const QAction *a : d.child<QToolButton>("toolButton_lastSearches")->menu()->actions())
        menu << a->text();
    QCOMPARE(menu, last);
    QCOMPARE(TarvoSearch::separator, QStringLiteral("  __|__  "));
}

void TestTarvoSearchDock::restoringDropsFormulaAndRegex()
{
    Dock d;
    d.regex()->setChecked(true);
    d.type("lineEdit_name", QStringLiteral("K"));
    d.type("lineEdit_searchString", QStringLiteral("p@ELE>60"));
    d.returnIn("lineEdit_searchString");
    // The formula goes into the last slot and the value slot stays empty, although the user typed
    // the formula into the value field.
    const QString recorded =
        QStringList{"K", "", "^name$", "", "p@ELE>60"}.join(TarvoSearch::separator);
    QCOMPARE(d.dock->lastSearches().first(), recorded);

    QMenu *menu = d.child<QToolButton>("toolButton_lastSearches")->menu();
    QSignalSpy completed(d.dock.get(), &TarvoSearch::searchCompleted);
    // The first entry is the latest search. Triggering it must fill the fields and search once,
    // not once per field that changes.
    menu->actions().first()->trigger();
    QCOMPARE(completed.count(), 1);
    QCOMPARE(d.field("lineEdit_searchString")->text(), QString());
    QVERIFY(!d.dock->formulaToggle()->isChecked());
    QVERIFY(!d.regex()->isChecked());
    QCOMPARE(d.dock->formula(), QString());
    // "K" as plain text: every name holding a k.
    QCOMPARE(d.rowNames(), QStringList({"K1", "K3", "k2"}));
}

void TestTarvoSearchDock::drops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QStringList>("rows");
    // The empty part between the two semicolons is skipped; kept, it would add an alternative that
    // fits any name. K2 finds k2 because letter case is ignored.
    QTest::newRow("three names") << "K1;K2;;K3" << "^K1$|^K2$|^K3$"
                                 << QStringList{"K1", "K3", "k2"};
    // The dot is escaped, so AxB is not found along with A.b.
    QTest::newRow("a name with a dot") << "A.b" << "^A\\.b$" << QStringList{"A.b"};
    // No name remains after splitting, so the drop has no effect: the field stays blank and no
    // search runs.
    QTest::newRow("semicolons only") << ";;" << "" << QStringList();
}

void TestTarvoSearchDock::drops()
{
    QFETCH(QString, text);
    QFETCH(QString, nameField);
    QFETCH(QStringList, rows);
    Dock d;
    QSignalSpy completed(d.dock.get(), &TarvoSearch::searchCompleted);
    d.drop(text);
    QCOMPARE(d.field("lineEdit_name")->text(), nameField);
    QCOMPARE(d.rowNames(), rows);
    QCOMPARE(completed.count(), rows.isEmpty() ? 0 : 1);
    // The drop writes anchored alternatives into the name field, which work as a pattern only with
    // the regex button on, so a drop that searches has to switch it on.
    QCOMPARE(d.regex()->isChecked(), !rows.isEmpty());
}

void TestTarvoSearchDock::select()
{
    Dock d;
    d.dock->on_pushButton_search_clicked();
    QSignalSpy marked(d.dock.get(), &TarvoSearch::elementMarked);
    QVERIFY(d.dock->select(QStringLiteral("K3")));
    QCOMPARE(d.tree()->currentItem()->text(0), QStringLiteral("K3"));
    // The name is compared without letter case: k1 picks the row K1.
    QVERIFY(d.dock->select(QStringLiteral("k1")));
    QCOMPARE(d.tree()->currentItem()->text(0), QStringLiteral("K1"));
    QVERIFY(d.dock->select(QStringLiteral("K1")));
    // An unknown name returns false and also clears the current row, so no row of an earlier
    // element stays highlighted.
    QVERIFY(!d.dock->select(QStringLiteral("nothing")));
    QVERIFY(!d.tree()->currentItem());
    // Selecting from outside must not emit elementMarked. A dock that follows the current element
    // would otherwise report that same element back.
    QCOMPARE(marked.count(), 0);
}

void TestTarvoSearchDock::rowMarksTheElement()
{
    Dock d;
    d.dock->on_pushButton_search_clicked();
    QSignalSpy marked(d.dock.get(), &TarvoSearch::elementMarked);
    QSignalSpy twice(d.dock.get(), &TarvoSearch::itemDoubleClicked);
    // Index 3 in the sorted list A.b, AxB, K1, K3, P1, k2 is K3. Unlike select(), making a row
    // current in the tree counts as a user's choice and marks the element.
    d.tree()->setCurrentItem(d.tree()->topLevelItem(3));
    QCOMPARE(marked.count(), 1);
    QCOMPARE(marked.at(0).at(0).toString(), QStringLiteral("K3"));
    emit d.tree()->itemDoubleClicked(d.tree()->topLevelItem(3), 2);
    QCOMPARE(twice.count(), 1);
    // The double click came from column 2, yet the dock passes on column 0, so receivers find the
    // element name in that column.
    QCOMPARE(twice.at(0).at(1).toInt(), 0);
}

void TestTarvoSearchDock::markSearchResults_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("closure");
    QTest::newRow("Select, replace") << false << false;
    QTest::newRow("Select, add") << true << false;
    QTest::newRow("Select+Closure, replace") << false << true;
    QTest::newRow("Select+Closure, add") << true << true;
}

void TestTarvoSearchDock::markSearchResults()
{
    QFETCH(bool, add);
    QFETCH(bool, closure);
    Dock d;
    // The signal carries two flags: first whether the closure is selected too, then whether the
    // result is added to the present selection.
    QSignalSpy spy(d.dock.get(), &TarvoSearch::markSearchResults);
    QAction *mode = add ? d.dock->addAction() : d.dock->replaceAction();
    mode->trigger();
    QVERIFY(mode->isChecked());
    // Add and replace exclude each other, so checking one has to release the other.
    QCOMPARE(d.dock->addAction()->isChecked(), add);
    auto *select = d.child<QToolButton>("toolButton_select");
    if (closure)
        d.dock->selectClosureAction()->trigger();
    else
        QTest::mouseClick(select, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), closure);
    QCOMPARE(spy.at(0).at(1).toBool(), add);

    // The plain members never add.
    d.dock->on_pushButton_select_clicked();
    d.dock->on_pushButton_select_and_closure_clicked();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(1), QList<QVariant>({false, false}));
    QCOMPARE(spy.at(2), QList<QVariant>({true, false}));

    // The entry chosen from a button's menu becomes its own.
    emit select->menu()->triggered(d.dock->selectClosureAction());
    QCOMPARE(select->defaultAction(), d.dock->selectClosureAction());
    QCOMPARE(select->text(), QStringLiteral("Select+Closure"));
    auto *selMode = d.child<QToolButton>("toolButton_selMode");
    emit selMode->menu()->triggered(d.dock->addAction());
    QCOMPARE(selMode->defaultAction(), d.dock->addAction());
}

void TestTarvoSearchDock::categoriesDock()
{
    Dock d;
    TarvoNetObjectCats cats;
    d.dock->setObjectCats(&cats);
    // With a category dock connected, a search also writes its criteria into the category
    // fromSearch, which the map below is read for.
    d.dock->defineSearch({"K", "n", "^name$", "1"}, true);
    const CatMap map = cats.tableToCatMap();
    QVERIFY(map.contains(QStringLiteral("fromSearch")));
    const CatRecord from = map.value(QStringLiteral("fromSearch"));
    QCOMPARE(from.name, QStringLiteral("K"));
    QCOMPARE(from.type, QStringLiteral("n"));
    QCOMPARE(from.value, QStringLiteral("1"));
    // Taken after the search, so fromSearch is already counted and the button has to add exactly
    // one more category.
    const int before = map.size();
    d.dock->on_pushButton_addCat_clicked();
    QCOMPARE(cats.tableToCatMap().size(), before + 1);
    QSignalSpy table(d.dock.get(), &TarvoSearch::showInTable);
    QTest::mouseClick(d.child<QPushButton>("pushButton_toTable"), Qt::LeftButton);
    QCOMPARE(table.count(), 1);
}

void TestTarvoSearchDock::updateSearchItems()
{
    Dock d;
    d.dock->defineSearch({"", "", "^name$", "K"}, true);
    QCOMPARE(d.rowNames(), QStringList({"K1", "K3", "k2"}));
    element &k3 = d.net.nodes.at(QStringLiteral("K3"));
    // The property changes, but the network still stores the element under the key K3, so the
    // reference stays good.
    k3[QStringLiteral("name")] = QStringLiteral("Z3");
    // The element now calls itself Z3, so its rows can be found only by the former name, given
    // here in small letters to show that case is ignored. Z3 no longer contains a K and gets no
    // new row.
    d.dock->updateSearchItems(&k3, QStringLiteral("k3"));
    QCOMPARE(d.rowNames(), QStringList({"K1", "k2"}));
    QCOMPARE(d.found(), QStringLiteral("Found: 2"));
    QVERIFY(!d.tree()->isSortingEnabled());
    k3[QStringLiteral("name")] = QStringLiteral("K3");
    // No former name is passed. The element matches again and must get its row back without a
    // repeated full search.
    d.dock->updateSearchItems(&k3);
    // Appended: the rows stay unsorted until the next full search.
    QCOMPARE(d.rowNames(), QStringList({"K1", "k2", "K3"}));
    QVERIFY(!d.tree()->currentItem());
}

void TestTarvoSearchDock::resultsFile()
{
    Dock d;
    QTemporaryDir dir;
    // The value begins like a number and contains quotes, so it checks both that its decimal point
    // is left alone and that its quotes are doubled.
    d.net.edges.at(QStringLiteral("P1"))[QStringLiteral("comment")] = QStringLiteral("1.5 \"hi\"");
    // The type pattern finds the pipe through its first alternative. The quoted second one is
    // there for the header, where the quotes must be doubled as well.
    d.dock->defineSearch({"P", "p|\"x\"", "^comment$", ""}, true);
    QCOMPARE(d.rowNames(), QStringList({"P1"}));
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    QString caption;
    {
        TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
            // Caption, suggested file name and filters are joined into one string, so a single
            // comparison below covers the whole request.
            caption = r.caption + QLatin1Char('|') + r.dir + QLatin1Char('|') + r.filter;
            TarvoDialogs::Answer a;
            a.accepted = true;
            a.fileName = file;
            return a;
        });
        QTest::mouseClick(d.child<QPushButton>("pushButton_save"), Qt::LeftButton);
    }
    QCOMPARE(caption, QStringLiteral("Choose File|searchresults.csv|CSV (*.csv);;TXT (*.txt);;All Files (*)"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    // The first eight lines are the five criteria, a blank line, the column titles and the one row
    // found. What follows them is not compared.
    QCOMPARE(lines.mid(0, 8),
             QStringList({"SearchString:;\"\";", "NameRestriction:;\"P\";",
                          "TypeRestriction:;\"p|\"\"x\"\"\";", "PropertyRestriction:;\"^comment$\";",
                          "FormulaString:;\"\";", "",
                          "\"name\";\"type\";\"property\";\"value\";\"unit\";",
                          // "use comma" is on, but the value is a text.
                          "\"P1\";\"p\";\"comment\";\"1.5 \"\"hi\"\"\";\"\";"}));
}

void TestTarvoSearchDock::resultsFileFailures()
{
    Dock d;
    QTemporaryDir dir;
    // The euro sign does not exist in Latin-1, the encoding of the results file, so this value
    // cannot be written unchanged.
    d.net.edges.at(QStringLiteral("P1"))[QStringLiteral("comment")] = QString::fromUtf8("5 \u20ac");
    d.dock->defineSearch({"P1", "", "^comment$", ""}, true);
    LogCapture log;
    const QString file = dir.filePath(QStringLiteral("euro.csv"));
    // An unencodable character is no failure: the file is written with a question mark in its
    // place, and one warning names the file.
    QVERIFY(d.dock->writeResultsFile(file));
    QCOMPARE(log.count(QtWarningMsg, file), 1);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("\"5 ?\";"));

    // A directory cannot be written.
    QVERIFY(!d.dock->writeResultsFile(dir.path()));
    // Two, because the path of euro.csv contains the directory path too: its earlier warning is
    // counted together with the new one.
    QCOMPARE(log.count(QtWarningMsg, dir.path()), 2);
    // The warning says why.
    const QStringList failed =
        log.texts(QtWarningMsg, QStringLiteral("Could not write the search results to ") + dir.path() + QStringLiteral(": "));
    QCOMPARE(failed.size(), 1);
    // The fixed words around the path take 40 characters, 38 before it and 2 after. Requiring more
    // than 45 demands at least six characters of actual reason.
    QVERIFY2(failed.first().size() > dir.path().size() + 45, qPrintable(failed.first()));

    // A cancelled dialog writes nothing.
    TarvoDialogs::ChooserGuard guard([](const TarvoDialogs::Request &) {
        return TarvoDialogs::Answer();
    });
    // Takes out the warnings logged so far, so that the zero below speaks for the cancelled dialog
    // alone.
    log.take();
    QTest::mouseClick(d.child<QPushButton>("pushButton_save"), Qt::LeftButton);
    QCOMPARE(log.count(QtWarningMsg, QString()), 0);
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the test class is defined in this source file and not in a header.
QTEST_MAIN(TestTarvoSearchDock)
#include "tst_tarvosearchdock.moc"
