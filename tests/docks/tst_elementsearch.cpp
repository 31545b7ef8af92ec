// The element search: criteria, hidden keys, the formula, the displayed
// value and the marks it leaves, over a small fixture network.

#include "docks/tarvonetobjectcats.h"
#include "docks/tarvosearch.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/element.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include "elementfixtures.h"
#include "logcapture.h"

#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

namespace {

// Six elements.  Names for the name criterion (k7, K70, XK7 hold "K7";
// A-1.b holds two operator characters of the formula syntax), types for the
// type criterion (p and pset hold "p"), hidden keys (pSymbol, vis.ele) and
// pressures in bar (N1's set pressure of 1.5 bar is shown as 0.48675 barg).
void fillFixture(NetData &net)
{
    // k7 names its end nodes before they are added. The order of these calls does not set the
    // order of rows or marks, since the tests look the elements up by name through fixtureOrder or
    // a list of their own.
    net.addElement(makeElement({{"name", "k7"}, {"type", "k"}, {"node1", "N1"}, {"node2", "A-1.b"}}));
    net.addElement(makeElement({{"name", "K70"}, {"type", "p"}, {"L", "100"}, {"pSymbol", "x"}}));
    net.addElement(makeElement({{"name", "XK7"}, {"type", "pset"}, {"p", "70"}}));
    // N1 has "pset" but no "p", while K70 has the type p but no key "p". So only XK7 (70) and
    // A-1.b (2.5) can fulfil a formula on p, and "^p$" as a property finds just these two.
    net.addElement(makeElement({{"name", "N1"}, {"type", "n"}, {"pset", "1.5"}}));
    net.addElement(makeElement({{"name", "A-1.b"}, {"type", "n"}, {"p", "2.5"}, {"vis.ele", "e"}}));
    net.addElement(makeElement({{"name", "D1"}, {"type", "d"}, {"gasnode", "N1"}}));
}

// Serves both as the usual search list and as the order in which markedNames() reports. An element
// added to fillFixture() but not here is neither searched by the rows using the full list nor
// checked for a stray mark.
const QStringList fixtureOrder = {"k7", "K70", "XK7", "N1", "A-1.b", "D1"};

// The elements in the order of `names`, which becomes the order of the search. The pointers lead
// into `net` and hold only while it lives. A missing name ends the program with qFatal, because
// QVERIFY returns without a value and so cannot stand in a function that returns one.
QList<element *> elementsNamed(NetData &net, const QStringList &names)
{
    QList<element *> out;
    for (const QString &n : names) {
        element *e = net.getElement(n);
        if (!e)
            qFatal("fixture element %s missing", qPrintable(n));
        out << e;
    }
    return out;
}

// "element:key" of each row, in order.
QStringList rowKeys(const QList<QTreeWidgetItem *> &rows)
{
    // Column 0 holds the element's name and column 2 the property key. Comparing the whole list
    // also checks the order of the rows and that none comes twice.
    QStringList out;
    for (const QTreeWidgetItem *r : rows)
        out << r->text(0) + QLatin1Char(':') + r->text(2);
    return out;
}

// The marked fixture elements, in fixture order whatever the search list was: a search over D1, k7
// still gives k7, D1. `net` must hold every fixture element, as each pointer is used without a
// test for null.
QStringList markedNames(const NetData &net)
{
    QStringList out;
    for (const QString &n : fixtureOrder) {
        const element *e = net.getElement(n);
        if (const QString *mark = findPtr(*e, keyIsSearchResult)) {
            // An element without a mark lacks the key altogether. A key that is there with another
            // text than "1" is neither state, so the run ends instead of counting it as marked.
            if (*mark != QLatin1String("1"))
                qFatal("mark of %s is %s", qPrintable(n), qPrintable(*mark));
            out << n;
        }
    }
    return out;
}

// Owns the rows a search returns and deletes them at the end of the scope, also when a failing
// QCOMPARE leaves the test function early. Keep it to one object per result: a copy would delete
// the same items a second time.
struct Rows
{
    QList<QTreeWidgetItem *> items;
    ~Rows() { qDeleteAll(items); }
};

// Criteria in the order name, value, type, property, which differs from the columns of a result
// row (name, type, key, value, unit). An empty criterion restricts nothing, so params("", "^2",
// "", "^p$") asks for any element whose p starts with 2.
SearchParams params(const QString &name, const QString &value, const QString &type,
                    const QString &prop, bool regex = true, const QString &formula = QString())
{
    SearchParams p;
    p.name = name;
    p.searchString = value;
    p.type = type;
    p.prop = prop;
    p.regex = regex;
    p.formula = formula;
    return p;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry SearchParams in a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and before the first use as a column
// type.
Q_DECLARE_METATYPE(SearchParams)

class TestElementSearch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so the settings and unit tables are
    // in place when displayedColumns() expects "m" and "barg".
    void initTestCase()
    {
        tarvoGeneralProps::load(QString(), QString());
        initUnitTables();
    }

    // Qt Test pairs this with search() by the suffix "_data"; renaming one without the other
    // leaves the test without its rows.
    void search_data();
    void search();
    void displayedColumns();
    void formulaFailureMessage();
    void escapeForFormula_data();
    void escapeForFormula();
    void escapedNameReadBackByFormula();
    void elementWithoutName();
    void demoCategories();
};

void TestElementSearch::search_data()
{
    // Each row below must stream its values in the order and with the types of these columns.
    // Elements are given by name, since the network they belong to is made only later, in
    // search().
    QTest::addColumn<SearchParams>("params");
    QTest::addColumn<QStringList>("list");       // searched elements, in order
    QTest::addColumn<QStringList>("premarked");  // marks of an earlier search
    QTest::addColumn<QStringList>("rows");       // "element:key"
    QTest::addColumn<QStringList>("marked");

    const QStringList all = fixtureOrder;
    const QStringList none;
    const QString anyProp;

    // The fixture has 21 properties, of which pSymbol and vis.ele are hidden, which leaves 19
    // rows. Within an element they follow the sorted keys, capitals first: K70 gives L, name,
    // type. All elements are marked beforehand, so isSearchResult would show up here if it were
    // not hidden.
    QTest::newRow("all criteria empty: every property but the hidden ones, type included")
        << params("", "", "", anyProp) << all << all
        << QStringList{"k7:name",   "k7:node1", "k7:node2", "k7:type",  "K70:L",     "K70:name",
                       "K70:type",  "XK7:name", "XK7:p",    "XK7:type", "N1:name",   "N1:pset",
                       "N1:type",   "A-1.b:name", "A-1.b:p", "A-1.b:type", "D1:gasnode", "D1:name",
                       "D1:type"}
        << all;
    // The last argument turns expressions off for the name only: "^name$" still finds the key
    // "name", so the property criterion remains an expression.
    QTest::newRow("plain name: a substring in any case")
        << params("K7", "", "", "^name$", false) << all << none
        << QStringList{"k7:name", "K70:name", "XK7:name"} << QStringList{"k7", "K70", "XK7"};
    // Taken literally, "^K7$" is part of no name, whereas the same text as an expression finds k7
    // in the next row.
    QTest::newRow("plain name: no expression syntax")
        << params("^K7$", "", "", "^name$", false) << all << none << QStringList() << QStringList();
    QTest::newRow("name expression anchored by the user, any case")
        << params("^K7$", "", "", "^name$") << all << all << QStringList{"k7:name"}
        << QStringList{"k7"};
    QTest::newRow("name expression unanchored")
        << params("K7", "", "", "^name$") << all << none
        << QStringList{"k7:name", "K70:name", "XK7:name"} << QStringList{"k7", "K70", "XK7"};
    QTest::newRow("type p: every type holding p")
        << params("", "", "p", "^name$") << all << none
        << QStringList{"K70:name", "XK7:name"} << QStringList{"K70", "XK7"};
    QTest::newRow("type ^p$: only p")
        << params("", "", "^p$", "^name$") << all << none << QStringList{"K70:name"}
        << QStringList{"K70"};
    QTest::newRow("type is searched as a property")
        << params("", "^n$", "", "^type$") << all << none
        << QStringList{"N1:type", "A-1.b:type"} << QStringList{"N1", "A-1.b"};
    // Asking for the hidden keys outright does not bring them up. With no row there is no hit, so
    // the marks set beforehand go as well.
    QTest::newRow("hidden keys are never rows")
        << params("", "", "", "^(pSymbol|vis\\.ele|isSearchResult)$") << all << all
        << QStringList() << QStringList();
    QTest::newRow("one key in other case")
        << params("", "", "", "^NAME$") << all << none
        << QStringList{"k7:name", "K70:name", "XK7:name", "N1:name", "A-1.b:name", "D1:name"}
        << all;
    QTest::newRow("one hidden key")
        << params("", "", "", "^pSymbol$") << all << all << QStringList() << QStringList();
    QTest::newRow("one key and a value")
        << params("", "^2", "", "^p$") << all << none << QStringList{"A-1.b:p"}
        << QStringList{"A-1.b"};
    // The pair of rows here uses N1's pset, stored as 1.5 and shown as 0.48675: "^1" finds it and
    // "^0\.48" does not.
    QTest::newRow("value tested against the stored text, not the converted one")
        << params("", "^1", "", "^pset$") << all << none << QStringList{"N1:pset"}
        << QStringList{"N1"};
    QTest::newRow("converted text is not what the value test sees")
        << params("", "^0\\.48", "", "^pset$") << all << none << QStringList() << QStringList();
    // ".*" first takes the whole value and must give back the last character for "5$" to match, as
    // in 1.5 and 2.5.
    QTest::newRow("greedy quantifier over the value")
        << params("", "^.*5$", "", "") << all << none << QStringList{"N1:pset", "A-1.b:p"}
        << QStringList{"N1", "A-1.b"};

    // @ELE stands for the element under test: 70 > 2 and 2.5 > 2 hold, and the elements without p
    // give no hit. A-1.b is found only if its "-" and "." do not split the name in the formula.
    QTest::newRow("formula true for two elements")
        << params("", "", "", "^name$", true, "p@ELE>2") << all << all
        << QStringList{"XK7:name", "A-1.b:name"} << QStringList{"XK7", "A-1.b"};
    QTest::newRow("formula result 0: no row, no mark")
        << params("", "", "", "^name$", true, "p@ELE>100") << all << all << QStringList()
        << QStringList();
    QTest::newRow("formula result text 0: no hit")
        << params("", "", "", "^name$", true, "\"0\"") << all << all << QStringList()
        << QStringList();
    // What counts as no hit is the result text "0" exactly. An empty text and "0.0" differ from it
    // and are hits, so the result must not be turned into a number before the test.
    QTest::newRow("formula result empty text: a hit")
        << params("^N1$", "", "", "^name$", true, "\"\"") << all << none << QStringList{"N1:name"}
        << QStringList{"N1"};
    QTest::newRow("formula result 0.0: a hit")
        << params("^N1$", "", "", "^name$", true, "\"0.0\"") << all << none
        << QStringList{"N1:name"} << QStringList{"N1"};
    QTest::newRow("formula runs per passing property")
        << params("^N1$", "", "", "", true, "pset@ELE>1") << all << none
        << QStringList{"N1:name", "N1:pset", "N1:type"} << QStringList{"N1"};
    // 70 and 2.5 are both above 1, so a row would appear if "@ele" were replaced like "@ELE". It
    // is no error either: search() expects no warning for this row.
    QTest::newRow("placeholder in other case is no placeholder")
        << params("", "", "", "^name$", true, "p@ele>1") << all << all << QStringList()
        << QStringList();

    // Each of the four criteria gets an expression that cannot be compiled. The search then yields
    // nothing but still clears the old marks of the listed elements, and it logs no warning.
    QTest::newRow("invalid name expression matches nothing, marks removed")
        << params("K7(", "", "", "") << all << all << QStringList() << QStringList();
    QTest::newRow("invalid type expression")
        << params("", "", "[p", "") << all << all << QStringList() << QStringList();
    QTest::newRow("invalid property expression")
        << params("", "", "", "(name") << all << all << QStringList() << QStringList();
    QTest::newRow("invalid value expression")
        << params("", "*1", "", "") << all << all << QStringList() << QStringList();

    // Marks are cleared for the listed elements only. N1 has no p, so it loses its mark without a
    // new one, while the other five keep theirs.
    QTest::newRow("one element, no hit: only its mark goes")
        << params("", "", "", "^name$", true, "p@ELE>100") << QStringList{"N1"} << all
        << QStringList() << QStringList{"k7", "K70", "XK7", "A-1.b", "D1"};
    QTest::newRow("one element with a hit: the others keep their marks")
        << params("", "", "", "^name$") << QStringList{"D1"} << QStringList{"k7"}
        << QStringList{"D1:name"} << QStringList{"k7", "D1"};
    // The two results differ in order on purpose: the rows follow the list (D1, k7), the marked
    // names follow fixtureOrder (k7, D1).
    QTest::newRow("rows follow the order of the list")
        << params("", "", "", "^name$") << QStringList{"D1", "k7"} << none
        << QStringList{"D1:name", "k7:name"} << QStringList{"k7", "D1"};
}

void TestElementSearch::search()
{
    QFETCH(SearchParams, params);
    QFETCH(QStringList, list);
    QFETCH(QStringList, premarked);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, marked);

    // `net` is declared before `result`, so the rows are deleted before the network goes.
    NetData net;
    fillFixture(net);
    for (const QString &n : premarked)
        (*net.getElement(n))[keyIsSearchResult] = QStringLiteral("1");

    // Set up after the fixture, so that the counts below concern the search alone.
    LogCapture log;
    Rows result;
    result.items = TarvoSearch::search(params, elementsNamed(net, list), &net);

    QCOMPARE(rowKeys(result.items), rows);
    QCOMPARE(markedNames(net), marked);
    // The time is logged once in every row, also when an expression is invalid or nothing is
    // found.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Time for search: ")), 1);
    QCOMPARE(log.count(QtWarningMsg, QString()), 0);
}

void TestElementSearch::displayedColumns()
{
    NetData net;
    fillFixture(net);
    Rows result;
    result.items = TarvoSearch::search(params("^(N1|K70)$", "", "", "^(pset|L|type)$"),
                                       elementsNamed(net, fixtureOrder), &net);
    // K70 comes before N1 because the list has that order; the order of the alternatives in the
    // name expression plays no part.
    QCOMPARE(rowKeys(result.items), (QStringList{"K70:L", "K70:type", "N1:pset", "N1:type"}));
    for (QTreeWidgetItem *row : result.items)
        QCOMPARE(row->columnCount(), 5);

    // A length keeps its text and unit; a pressure in bar is shown in barg.
    QCOMPARE(result.items[0]->text(1), QStringLiteral("p"));
    QCOMPARE(result.items[0]->text(3), QStringLiteral("100"));
    QCOMPARE(result.items[0]->text(4), QStringLiteral("m"));
    QCOMPARE(result.items[1]->text(3), QStringLiteral("p"));
    QCOMPARE(result.items[1]->text(4), QString());
    QCOMPARE(result.items[2]->text(0), QStringLiteral("N1"));
    QCOMPARE(result.items[2]->text(1), QStringLiteral("n"));
    QCOMPARE(result.items[2]->text(4), QStringLiteral("barg"));
    bool ok = false;
    // 1.5 bar less the standard atmosphere of 1.01325 bar is 0.48675 barg. It is compared with a
    // tolerance, since the subtraction need not give exactly these digits.
    QVERIFY(qAbs(result.items[2]->text(3).toDouble(&ok) - 0.48675) < 1e-12);
    QVERIFY(ok);
    // The stored value is left as it was.
    QCOMPARE(net.getElement("N1")->value("pset"), QStringLiteral("1.5"));
}

// A formula that the parser rejects at B of A, B, C: A keeps its new mark
// and its row, B has none, C (not reached) keeps the mark of the search
// before, and so does an element outside the list.
void TestElementSearch::formulaFailureMessage()
{
    NetData net;
    net.addElement(makeElement({{"name", "A"}, {"type", "n"}, {"p", "3"}}));
    // B's p is put into the formula, where the open brackets cannot be parsed. The same formula
    // works for A, so the failure arises only in the middle of the list.
    net.addElement(makeElement({{"name", "B"}, {"type", "n"}, {"p", "(("}}));
    net.addElement(makeElement({{"name", "C"}, {"type", "n"}, {"p", "3"}}));
    net.addElement(makeElement({{"name", "D"}, {"type", "n"}, {"p", "3"}}));
    for (const char *n : {"A", "B", "C", "D"})
        (*net.getElement(n))[keyIsSearchResult] = QStringLiteral("1");

    LogCapture log;
    Rows result;
    result.items = TarvoSearch::search(params("", "", "", "^name$", true, "p@ELE>1"),
                                       elementsNamed(net, {"A", "B", "C"}), &net);

    QCOMPARE(rowKeys(result.items), QStringList{"A:name"});
    QVERIFY(findPtr(*net.getElement("A"), keyIsSearchResult));
    // B's mark is gone although its formula failed, and C's is still there: each mark is removed
    // when the search reaches its element, before the formula runs, and not for the whole list in
    // advance.
    QVERIFY(!findPtr(*net.getElement("B"), keyIsSearchResult));
    QVERIFY(findPtr(*net.getElement("C"), keyIsSearchResult));
    QVERIFY(findPtr(*net.getElement("D"), keyIsSearchResult));
    // Together the two counts say that there is one warning and that it is this one. The time is
    // logged even for a search that stopped early.
    QCOMPARE(log.count(QtWarningMsg, QString()), 1);
    QCOMPARE(log.count(QtWarningMsg, "Formula not ok! Search stopped (incomplete)!"), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Time for search: ")), 1);
}

void TestElementSearch::escapeForFormula_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("escaped");
    // "<" and ">" become named entities, the other characters their decimal code, such as 42 for
    // "*".
    QTest::newRow("<") << "a<b" << "a&lt;b";
    QTest::newRow(">") << "a>b" << "a&gt;b";
    QTest::newRow("*") << "a*b" << "a&#42;b";
    QTest::newRow("+") << "a+b" << "a&#43;b";
    QTest::newRow("-") << "a-b" << "a&#45;b";
    QTest::newRow(".") << "a.b" << "a&#46;b";
    QTest::newRow("/") << "a/b" << "a&#47;b";
    QTest::newRow("bar") << "a|b" << "a&#124;b";
    // The entities consist of "&", "#", ";", letters and digits, none of which is escaped, so
    // replacing one character after another cannot alter an earlier result. Adding "&" to the
    // escaped characters would make the order matter.
    QTest::newRow("all, each occurrence, entities not escaped again")
        << "<>*+-./|<>*+-./|" << "&lt;&gt;&#42;&#43;&#45;&#46;&#47;&#124;&lt;&gt;&#42;&#43;&#45;&#46;&#47;&#124;";
    QTest::newRow("other operator characters stay") << "a(b)?c=d!e,f:g" << "a(b)?c=d!e,f:g";
    QTest::newRow("plain name") << "N_cs_suc" << "N_cs_suc";
}

void TestElementSearch::escapeForFormula()
{
    QFETCH(QString, name);
    QFETCH(QString, escaped);
    QCOMPARE(TarvoSearch::escapeForFormula(name), escaped);
}

// The names reach the formula engine whole: without the escaping the engine
// would split them at "-", ".", "/" and read other properties.
void TestElementSearch::escapedNameReadBackByFormula()
{
    NetData net;
    net.addElement(makeElement({{"name", "A-1.b"}, {"type", "n"}, {"p", "2.5"}}));
    net.addElement(makeElement({{"name", "S/2+x"}, {"type", "n"}, {"p", "7"}}));
    net.addElement(makeElement({{"name", "low"}, {"type", "n"}, {"p", "0.5"}}));
    Rows result;
    // 2.5 * 2 = 5 and 7 * 2 = 14 exceed 4, but 0.5 * 2 = 1 does not. "low" thus shows that the
    // formula really reads each element's p and is not simply true.
    result.items = TarvoSearch::search(params("", "", "", "^p$", true, "p@ELE*2>4"),
                                       elementsNamed(net, {"A-1.b", "S/2+x", "low"}), &net);
    QCOMPARE(rowKeys(result.items), (QStringList{"A-1.b:p", "S/2+x:p"}));
}

// An element without "name" (not made by the readers) is passed over with
// a warning instead of ending the search.
void TestElementSearch::elementWithoutName()
{
    NetData net;
    fillFixture(net);
    // Lives on the stack and is not part of `net`; the search gets only a pointer to it. It stands
    // first in the list, so that the row of N1 proves the search went on after it.
    element loose = makeElement({{"type", "n"}, {"p", "1"}});
    loose[keyIsSearchResult] = QStringLiteral("1");
    QList<element *> list = elementsNamed(net, {"N1"});
    list.prepend(&loose);

    LogCapture log;
    Rows result;
    result.items = TarvoSearch::search(params("", "", "", "^pset$"), list, &net);
    QCOMPARE(rowKeys(result.items), QStringList{"N1:pset"});
    // The old mark goes even though the element is passed over, so clearing comes before the check
    // for a name.
    QVERIFY(!findPtr(loose, keyIsSearchResult));
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("without name or type")), 1);
}

// The categories of the demo case, searched over the demo network: each
// finds something, and the formula category finds exactly the nodes whose
// pressure exceeds its bound.
void TestElementSearch::demoCategories()
{
    const QString demo = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1");
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(demo + "/scen1/scen1.scen", workspace, control));

    // Collected after the workspace is loaded, as the pointers refer to the elements then in
    // `net`. This one list serves every category and the comparison of pressures below.
    QList<element *> all;
    net.forEachElement(NetData::AllTypes, [&all](element &e) { all << &e; });

    TarvoNetObjectCats cats;
    // The file must be set before the reload, which is called directly in place of a click on the
    // button; the map is then read from the filled table.
    cats.setCategoriesFile(demo + "/catdef.csv");
    cats.on_pushButtonReload_clicked();
    const CatMap map = cats.tableToCatMap();
    // Also guards the loop: with an empty map it would check nothing and the test would pass.
    QCOMPARE(map.size(), 5);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() == QLatin1String("fromSearch"))
            continue;
        const CatRecord &cat = it.value();
        Rows result;
        result.items = TarvoSearch::search(params(cat.name, cat.value, cat.type, cat.prop,
                                                  cat.regex, cat.formula),
                                           all, &net);
        QVERIFY2(!result.items.isEmpty(), qPrintable(it.key()));
        if (it.key() == QLatin1String("compressors")) {
            for (const QTreeWidgetItem *row : result.items)
                QCOMPARE(row->text(1), QStringLiteral("c"));
        }
        // The bound 68 repeats the one in the category's formula in catdef.csv and has to change
        // with it.
        if (!cat.formula.isEmpty()) {
            QStringList above;
            for (const element *e : all)
                if (e->getDouble(QStringLiteral("p"), 0) > 68)
                    above << e->value(keyName);
            QStringList found;
            for (const QTreeWidgetItem *row : result.items)
                found << row->text(0);
            // `above` has one entry per element and `found` one per row, so they agree only if the
            // category gives a single row for each element. No sorting is needed, as rows follow
            // the order of `all`.
            QCOMPARE(found, above);
        }
    }
}

// The class with Q_OBJECT is defined in this source file, so the output of moc is included at the
// end, where the class is already known.
QTEST_MAIN(TestElementSearch)
#include "tst_elementsearch.moc"
