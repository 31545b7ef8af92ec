// Applying formulas to the model (order, category selection, "block
// formulas", the sub-network update request), the dependency map and its
// closure, and the dependency-cycle search with its dump file.

#include "elementfixtures.h"
#include "logcapture.h"
#include "model/netdata.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "services/tarvogeneralprops.h"
#include "loading/tarvoworkspace.h"
#include "testfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// Nodes A, B, C and the pipe P between A and B.
void fillModel(NetData &net)
{
    net.addElement(makeElement({{"name", "A"}, {"type", "n"}}));
    net.addElement(makeElement({{"name", "B"}, {"type", "n"}}));
    net.addElement(makeElement({{"name", "C"}, {"type", "n"}}));
    net.addElement(makeElement({{"name", "P"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"}}));
}

// Stores a formula under its key property@element, as the file reader does.
void addFormula(FormulaMap &map, const QString &category, const QString &elementName,
                const QString &property, const QString &expression,
                const QString &orderKey = QString())
{
    // The record is filled by hand, so a test can give it a category, order key or blank field of
    // its own choosing.
    FormulaRecord r;
    r.category = category;
    r.elementName = elementName;
    r.propertyName = property;
    r.expression = expression;
    r.orderKey = orderKey;
    // The key takes the trimmed element name, while the record keeps the name as passed. An
    // element " " with property "noele" is thus stored under "noele@" but still carries a blank
    // name.
    map.emplace(property + QLatin1Char('@') + elementName.trimmed(), r);
}

QString fileOrder(int line, const QString &key)
{
    return QStringLiteral("a%1,").arg(line, 10, 10, QLatin1Char('0')) + key;
}

// The value of a property, or "<absent>".
QString prop(NetData &net, const QString &name, const QString &key)
{
    // A missing element and a missing property give different texts, and a property that is
    // present but empty gives an empty string. failingExpression relies on this to tell an emptied
    // value from an absent one.
    const element *e = net.getElement(name);
    if (!e)
        return QStringLiteral("<no element>");
    const QString *v = findPtr(*e, key);
    return v ? *v : QStringLiteral("<absent>");
}

// Tarjan's algorithm in its recursive form, as a reference for the order of
// the components and of their members (small graphs only).
QString recursiveCycleDump(const QStringList &vertices, const FormulaDependencies &deps)
{
    // index holds the order in which vertices are first met, low the smallest index known to be
    // reachable through vertices still on the stack. stack and onStack hold the same vertices, the
    // list for their order and the set for quick lookup.
    QHash<QString, int> index, low;
    QSet<QString> onStack;
    QStringList stack;
    int counter = 0;
    QList<QStringList> components;
    std::function<void(const QString &)> step = [&](const QString &v) {
        index[v] = low[v] = counter++;
        stack << v;
        onStack.insert(v);
        // The map leads from a quantity to the formulas that read it, so edges run against the
        // expressions: a@X with the expression "b@X+1" gives the edge b@x to a@x. A quantity that
        // no formula reads has no entry.
        const auto it = deps.find(v);
        if (it != deps.end()) {
            for (const QString &w : it->second) {
                if (!index.contains(w)) {
                    step(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.contains(w)) {
                    // Only vertices still on the stack may lower the value. One already taken off
                    // belongs to a finished component, and counting it would merge two components
                    // that are joined in one direction only.
                    low[v] = std::min(low[v], index[w]);
                }
            }
        }
        // No vertex met before v can be reached from here, so v is the first vertex of its
        // component, and what lies above it on the stack are the other members. They come off in
        // reverse order of visit: visiting a, then b, yields b, a.
        if (low[v] == index[v]) {
            QStringList component;
            QString w;
            do {
                w = stack.takeLast();
                onStack.remove(w);
                component << w;
            } while (w != v);
            // A single vertex is no cycle between formulas and is dropped, so the numbering in the
            // dump counts only components of two or more members.
            if (component.size() > 1)
                components << component;
        }
    };
    // The order of the start vertices decides which component is finished first and so gets number
    // 1. Callers must pass the vertices in the order in which checkCycles searches them.
    for (const QString &v : vertices)
        if (!index.contains(v))
            step(v);
    QString out;
    for (int i = 0; i < components.size(); ++i) {
        out += QStringLiteral("Strongly Connected Component %1\n").arg(i + 1);
        for (const QString &m : components.at(i))
            out += m + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace

// Most tests fill the two formula maps of a Formulas object directly, without a file, run one of
// its methods and then look at the model, the signal spy, the captured log or the dump file. Only
// demoWorkspaceFormulas takes its formulas from files. Models and formulas are local to each test;
// the "block formulas" setting is shared by the whole program and is reset by init().
class TestFormulaApply : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void applicationOrder();
    void categorySelection_data();
    void categorySelection();
    void dependentSelection();
    void blockFormulas();
    void updateRequest_data();
    void updateRequest();
    void failingExpression();

    void scanDependencies();
    void collectClosure();

    void cycles_data();
    void cycles();
    void noCycle();
    void dumpCannotBeOpened();
    void cycleOrderMatchesRecursiveSearch_data();
    void cycleOrderMatchesRecursiveSearch();
    void longDependencies_data();
    void longDependencies();

    void initGraphAppliesAll();
    void demoWorkspaceFormulas_data();
    void demoWorkspaceFormulas();
};

// Qt Test calls this before each test function and each data row. The reset matters because a
// failed check leaves its test at once: if blockFormulas stopped while the setting is "true", the
// later tests would find no formula applied.
void TestFormulaApply::init()
{
    tarvoGeneralProps::set(QStringLiteral("block formulas"), QStringLiteral("false"));
}

void TestFormulaApply::applicationOrder()
{
    NetData net;
    fillModel(net);
    Formulas f(&net);
    // Key order is the reverse of the order keys: c first, then b, then a.
    addFormula(f.fileFormulas, "results", "C", "a", "b@C+1", fileOrder(2, "a@C"));
    // Each formula reads the result of the one with the next lower order key, so the final values
    // prove the order. Applied in key order, a@C would be computed before b@C has a value.
    addFormula(f.fileFormulas, "results", "C", "b", "c@C*10", fileOrder(1, "b@C"));
    addFormula(f.fileFormulas, "results", "C", "c", "7", fileOrder(0, "c@C"));
    // Template formulas follow the file formulas, records without an order
    // key come last.
    addFormula(f.templateFormulas, "results", "C", "d", "a@C+1", "s0000000000,d@C");
    // This record has no order key but reads d@C, so it gets 73 only if it is applied after the
    // records that have one.
    addFormula(f.templateFormulas, "results", "C", "e", "d@C+1");
    // Two template records with one order key: only the first is applied.
    addFormula(f.templateFormulas, "results", "A", "dup1", "11", "s0000000001,dup@A");
    // The two order keys differ only in upper and lower case, so the test also fixes that they are
    // compared without regard to case.
    addFormula(f.templateFormulas, "results", "A", "dup2", "12", "S0000000001,DUP@A");

    LogCapture log;
    // The arguments are the category, whether template formulas take part, whether the update
    // signal is held back, and the changed quantities that limit the selection. An empty list sets
    // no such limit.
    f.applyFormulas(QStringLiteral("all"), true, false, QStringList());

    // The values build on each other: c = 7, b = 7*10 = 70, a = 70+1 = 71, then d = 72 and e = 73
    // from the templates.
    QCOMPARE(prop(net, "C", "c"), QStringLiteral("7"));
    QCOMPARE(prop(net, "C", "b"), QStringLiteral("70"));
    QCOMPARE(prop(net, "C", "a"), QStringLiteral("71"));
    QCOMPARE(prop(net, "C", "d"), QStringLiteral("72"));
    QCOMPARE(prop(net, "C", "e"), QStringLiteral("73"));
    QCOMPARE(prop(net, "A", "dup1"), QStringLiteral("11"));
    QCOMPARE(prop(net, "A", "dup2"), QStringLiteral("<absent>"));

    QCOMPARE(log.console.size(), 2);
    QVERIFY(log.console.at(0).endsWith(QStringLiteral(": </i>Applying formulas of category all now ...")));
    // Seven records were added but six are counted, since dup2 is passed over. The time taken
    // varies from run to run, so a pattern stands in for it.
    QRegularExpression done(QStringLiteral(": </i>Done applying 6 formulas in [0-9.e+-]+s$"));
    QVERIFY2(done.match(log.console.at(1)).hasMatch(), qPrintable(log.console.at(1)));
}

void TestFormulaApply::categorySelection_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("bothMaps");
    QTest::addColumn<QStringList>("applied");

    const QStringList every = {"g", "r1", "r2", "s", "x", "t"};
    QTest::newRow("all") << "all" << true << every;
    // With the template map left out, only "t" is missing from the full list.
    QTest::newRow("all, file formulas only") << "all" << false
                                             << QStringList{"g", "r1", "r2", "s", "x"};
    QTest::newRow("results in any case") << "results" << true << QStringList{"r1", "r2", "t"};
    QTest::newRow("category trimmed, case ignored")
        << " Results " << true << QStringList{"r1", "r2", "t"};
    // "geom" is the beginning of "geometry" but must not select it; a search for the text anywhere
    // in the category would.
    QTest::newRow("whole category only") << "geom" << true << QStringList{};
    QTest::newRow("alternatives") << "geometry|scenario" << true << QStringList{"g", "s"};
    // Only the lower-case word "all" selects everything. "ALL" is compared with the categories of
    // the records, and none of them has that name.
    QTest::newRow("ALL is a category name") << "ALL" << true << QStringList{};
}

void TestFormulaApply::categorySelection()
{
    QFETCH(QString, category);
    QFETCH(bool, bothMaps);
    QFETCH(QStringList, applied);

    NetData net;
    fillModel(net);
    Formulas f(&net);
    addFormula(f.fileFormulas, "geometry", "A", "g", "1", fileOrder(0, "g@A"));
    addFormula(f.fileFormulas, "results", "A", "r1", "1", fileOrder(1, "r1@A"));
    addFormula(f.fileFormulas, " RESULTS ", "A", "r2", "1", fileOrder(2, "r2@A"));
    addFormula(f.fileFormulas, "scenario", "A", "s", "1", fileOrder(3, "s@A"));
    addFormula(f.fileFormulas, "extra", "A", "x", "1", fileOrder(4, "x@A"));
    addFormula(f.templateFormulas, "results", "A", "t", "1", "s0000000000,t@A");
    // Records without element, property or expression are never selected.
    addFormula(f.fileFormulas, "results", "A", "noexpr", "");
    // These records share the category "results", so the rows that select it would apply them if
    // the blank fields were not checked.
    addFormula(f.fileFormulas, "results", " ", "noele", "1");
    addFormula(f.fileFormulas, "results", "A", " ", "1");

    f.applyFormulas(category, bothMaps, true, QStringList());

    for (const QString &p : {"g", "r1", "r2", "s", "x", "t"}) {
        const bool expected = applied.contains(p);
        QVERIFY2((prop(net, "A", p) != QLatin1String("<absent>")) == expected, qPrintable(p));
    }
    QCOMPARE(prop(net, "A", "noexpr"), QStringLiteral("<absent>"));
    // The 2 stands for the name and the type that fillModel gives node A. Counting the properties
    // also catches a value stored under a blank name, which the checks by name would not show.
    QCOMPARE(int(net.getElement("A")->size()), 2 + applied.size());
}

// Follows a change of x@A through the formulas that read it, directly or through others, and
// checks that the category still limits what is applied.
void TestFormulaApply::dependentSelection()
{
    NetData net;
    fillModel(net);
    Formulas f(&net);
    addFormula(f.fileFormulas, "results", "A", "x", "1", fileOrder(0, "x@A"));
    addFormula(f.fileFormulas, "results", "A", "y", "x@A+1", fileOrder(1, "y@A"));
    addFormula(f.fileFormulas, "results", "B", "z", "y@A*2", fileOrder(2, "z@B"));
    addFormula(f.fileFormulas, "geometry", "B", "v", "x@A+100", fileOrder(3, "v@B"));
    addFormula(f.fileFormulas, "results", "C", "w", "q@C+1", fileOrder(4, "w@C"));
    addFormula(f.templateFormulas, "results", "C", "t", "z@B+1", "s0000000000,t@C");
    // The value differs from the 1 that the formula of x@A would give. If x stays 5, the changed
    // quantity itself was not computed again, only what depends on it.
    net.getElement("A")->operator[]("x") = QStringLiteral("5");

    QSignalSpy spy(&f, &Formulas::subnetUpdateRequest);
    // "X@a" is written in other case than the formula's key, so the lookup must ignore case. From
    // x = 5 follow y = 5+1 = 6, z = 6*2 = 12 and t = 12+1 = 13, the last one from the template
    // map.
    f.applyFormulas(QStringLiteral("results"), true, false, QStringList{QStringLiteral("X@a")});
    QCOMPARE(prop(net, "A", "x"), QStringLiteral("5"));
    QCOMPARE(prop(net, "A", "y"), QStringLiteral("6"));
    QCOMPARE(prop(net, "B", "z"), QStringLiteral("12"));
    QCOMPARE(prop(net, "C", "t"), QStringLiteral("13"));
    QCOMPARE(prop(net, "B", "v"), QStringLiteral("<absent>")); // category filter
    QCOMPARE(prop(net, "C", "w"), QStringLiteral("<absent>")); // not dependent
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);

    // With the category "all" the geometry formula v@B takes part too and gives 5+100 = 105. As it
    // is a geometry formula, the signal now carries true, where the first call sent false.
    f.applyFormulas(QStringLiteral("all"), true, false, QStringList{QStringLiteral("x@A")});
    QCOMPARE(prop(net, "B", "v"), QStringLiteral("105"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
}

void TestFormulaApply::blockFormulas()
{
    NetData net;
    fillModel(net);
    Formulas f(&net);
    addFormula(f.fileFormulas, "geometry", "A", "g", "1", fileOrder(0, "g@A"));
    // The spy lives through both blocks, so the count of 1 in the second one also shows that the
    // blocked call sent nothing.
    QSignalSpy spy(&f, &Formulas::subnetUpdateRequest);

    {
        tarvoGeneralProps::set(QStringLiteral("block formulas"), QStringLiteral("true"));
        // The capture ends with its block, so the two console lines counted further down come from
        // the second call alone.
        LogCapture log;
        f.applyFormulas(QStringLiteral("all"), true, false, QStringList());
        QVERIFY(log.console.isEmpty());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(prop(net, "A", "g"), QStringLiteral("<absent>"));
    }
    {
        // Only the exact text blocks.
        tarvoGeneralProps::set(QStringLiteral("block formulas"), QStringLiteral("TRUE"));
        LogCapture log;
        f.applyFormulas(QStringLiteral("all"), true, false, QStringList());
        QCOMPARE(log.console.size(), 2);
        QCOMPARE(spy.count(), 1);
        QVERIFY(prop(net, "A", "g") != QLatin1String("<absent>"));
    }
}

void TestFormulaApply::updateRequest_data()
{
    QTest::addColumn<QStringList>("categories"); // one formula per entry, in order
    QTest::addColumn<bool>("elementsExist");
    QTest::addColumn<bool>("noSignal");
    QTest::addColumn<int>("signalCount");
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("appliedCount");

    // The signal carries true as soon as one geometry formula has been applied, wherever it stands
    // in the order. Formulas of "results" alone give false, as does the category "extra" in
    // initGraphAppliesAll.
    QTest::newRow("geometry") << QStringList{"geometry"} << true << false << 1 << true << 1;
    QTest::newRow("results only") << QStringList{"results", "results"} << true << false << 1
                                  << false << 2;
    QTest::newRow("results then geometry") << QStringList{"results", "geometry"} << true << false
                                           << 1 << true << 2;
    // The formulas are selected but find no element. The signal is still sent, yet with false,
    // because the geometry formula changed nothing, and the count in the console stays 0.
    QTest::newRow("elements missing") << QStringList{"results", "geometry"} << false << false << 1
                                      << false << 0;
    QTest::newRow("no signal wanted") << QStringList{"geometry"} << true << true << 0 << false << 1;
    // With no formula selected there is no signal, but the closing console line still appears,
    // with a count of 0.
    QTest::newRow("nothing selected") << QStringList{} << true << false << 0 << false << 0;
}

void TestFormulaApply::updateRequest()
{
    QFETCH(QStringList, categories);
    QFETCH(bool, elementsExist);
    QFETCH(bool, noSignal);
    QFETCH(int, signalCount);
    QFETCH(bool, full);
    QFETCH(int, appliedCount);

    NetData net;
    fillModel(net);
    Formulas f(&net);
    for (int i = 0; i < categories.size(); ++i) {
        const QString ele = elementsExist ? QStringLiteral("B") : QStringLiteral("Missing");
        const QString p = QStringLiteral("p%1").arg(i);
        addFormula(f.fileFormulas, categories.at(i), ele, p, "1", fileOrder(i, p + "@" + ele));
    }

    QSignalSpy spy(&f, &Formulas::subnetUpdateRequest);
    LogCapture log;
    f.applyFormulas(QStringLiteral("all"), true, noSignal, QStringList());
    QCOMPARE(spy.count(), signalCount);
    // The rows without a signal have no entry in the spy to read; their value for "full" is not
    // compared.
    if (signalCount)
        QCOMPARE(spy.at(0).at(0).toBool(), full);
    QCOMPARE(log.consoleCount(QStringLiteral("Done applying %1 formulas in ").arg(appliedCount)), 1);
}

void TestFormulaApply::failingExpression()
{
    NetData net;
    fillModel(net);
    net.getElement("A")->operator[]("p") = QStringLiteral("old");
    Formulas f(&net);
    addFormula(f.fileFormulas, "results", "A", "p", "nosuchfunction(1)", fileOrder(0, "p@A"));

    LogCapture log;
    f.applyFormulas(QStringLiteral("results"), true, true, QStringList());
    // A formula that cannot be evaluated does not leave the old value in place: the property
    // remains but becomes empty, and the formula still counts as applied.
    QCOMPARE(prop(net, "A", "p"), QString());
    QCOMPARE(log.consoleCount(QStringLiteral("Done applying 1 formulas in ")), 1);
}

void TestFormulaApply::scanDependencies()
{
    NetData net;
    Formulas f(&net);
    // Entities decoded, single bars part of names, && and || operators,
    // blanks removed, quoted references counted, the formula's own quantity
    // and tokens with more than one "@" ignored.
    addFormula(f.fileFormulas, "results", "X", "t",
               "p@A&#46;1 + q @ S|K7&&r@D||isnull(\"s@E\") + T@x - a@b@c + 3");
    addFormula(f.templateFormulas, "results", "S|Y", "u", "P@a.1*2");
    // An entry that no formula accounts for must be gone afterwards, which shows that the scan
    // builds the map anew and does not add to it.
    f.dependencies[QStringLiteral("stale")].insert(QStringLiteral("old"));

    LogCapture log;
    f.scanDependencies();

    // The map runs from the quantity read to the formulas that read it, with names in lower case.
    // The log's size of 4 counts these keys, while scannedFormulaCount counts the two formulas.
    FormulaDependencies expected;
    expected[QStringLiteral("p@a.1")] = {QStringLiteral("t@x"), QStringLiteral("u@s|y")};
    expected[QStringLiteral("q@s|k7")] = {QStringLiteral("t@x")};
    expected[QStringLiteral("r@d")] = {QStringLiteral("t@x")};
    expected[QStringLiteral("s@e")] = {QStringLiteral("t@x")};
    QVERIFY(f.dependencies == expected);
    QCOMPARE(f.scannedFormulaCount, quint64(2));
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("scanning formula depenencies took")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Dependency Map size: 4")), 1);
}

void TestFormulaApply::collectClosure()
{
    NetData net;
    Formulas f(&net);
    addFormula(f.fileFormulas, "results", "A", "y", "x@A+1");
    addFormula(f.fileFormulas, "results", "B", "z", "y@A*x@A");
    addFormula(f.fileFormulas, "results", "C", "k", "q@C");

    // Direct readers first (z@b also reads y@a: it occurs twice).
    QCOMPARE(f.collectDependentFormulas({QStringLiteral("X@A")}),
             (QStringList{"y@a", "z@b", "z@b"}));
    // A quantity that no formula reads is no error and gives an empty list.
    QCOMPARE(f.collectDependentFormulas({QStringLiteral("nothing@here")}), QStringList());

    // An added formula makes the map stale.
    addFormula(f.templateFormulas, "results", "D", "w", "z@B");
    QCOMPARE(f.collectDependentFormulas({QStringLiteral("y@a")}), (QStringList{"z@b", "w@d"}));

    // Removing one does not, until the map is cleared.
    f.templateFormulas.clear();
    QCOMPARE(f.collectDependentFormulas({QStringLiteral("y@a")}), (QStringList{"z@b", "w@d"}));
    // After this the map is built again on the next call, and w@D, whose formula was removed
    // above, no longer appears.
    f.clearDependencies();
    QVERIFY(f.dependencies.empty());
    QCOMPARE(f.collectDependentFormulas({QStringLiteral("y@a")}), (QStringList{"z@b"}));

    // A cycle ends the walk.
    addFormula(f.fileFormulas, "results", "A", "x", "z@B");
    // x@A now reads z@B, so the way leads from x through y and z back to x. The start itself is
    // then part of the result, and callers must expect it there as well as repeated entries.
    QCOMPARE(f.collectDependentFormulas({QStringLiteral("x@a")}),
             (QStringList{"y@a", "z@b", "z@b", "x@a", "y@a"}));
}

void TestFormulaApply::cycles_data()
{
    QTest::addColumn<bool>("secondCycleFromTemplates");
    QTest::addColumn<QByteArray>("dump");

    // Members stand in reverse order of visit: the search goes from c to its reader d and on to e,
    // and writes e, d, c. Components are numbered in the order in which they are completed.
    const QByteArray first = "Strongly Connected Component 1\nb@x\na@x\n\n"
                             "Strongly Connected Component 2\ne@y\nd@y\nc@y\n\n";
    const QByteArray templatesFirst = "Strongly Connected Component 1\ne@y\nd@y\nc@y\n\n"
                                      "Strongly Connected Component 2\nb@x\na@x\n\n";
    QTest::newRow("file formulas") << false << first;
    QTest::newRow("template formulas are searched first") << true << templatesFirst;
}

void TestFormulaApply::cycles()
{
    QFETCH(bool, secondCycleFromTemplates);
    QFETCH(QByteArray, dump);

    QTemporaryDir dir;
    NetData net;
    Formulas f(&net);
    // Only the directory of this path matters here: the dump is expected beside the formula file.
    f.topologyFormulaFile = dir.path() + QStringLiteral("/net.formulas"); // need not exist
    const QString dumpPath = dir.path() + QStringLiteral("/dump_formula_cycles.txt");
    // The old content is there to be replaced. If the dump were written over it without cutting
    // the file first, the rest of the long line would remain and the comparison at the end would
    // fail.
    QVERIFY(writeFile(dumpPath, "an earlier dump that is much longer than the new one ......................\n"));

    // Cycle a <-> b, with the side branch a -> f -> g.
    addFormula(f.fileFormulas, "results", "X", "A", "b@X+1");
    addFormula(f.fileFormulas, "results", "X", "b", "a@x*2");
    addFormula(f.fileFormulas, "results", "Z", "f", "A@X");
    // f and g depend on the cycle but nothing in the cycle reads them, so they must not appear in
    // the dump.
    addFormula(f.fileFormulas, "results", "Z", "g", "f@Z");
    // Cycle c -> d -> e -> c, entered from h.
    FormulaMap &second = secondCycleFromTemplates ? f.templateFormulas : f.fileFormulas;
    // c also reads h@Z, which leads into the cycle without being part of it, because h reads
    // nothing.
    addFormula(second, "results", "Y", "c", "e@Y+h@Z");
    addFormula(second, "results", "Y", "d", "c@Y");
    addFormula(second, "results", "Y", "e", "d@y");
    addFormula(f.fileFormulas, "results", "Z", "h", "1");

    LogCapture log;
    f.checkCycles();

    QCOMPARE(log.count(QtWarningMsg,
                       // the box's text, quoted in the log
                       QStringLiteral("\"2 formula dependency cycles found!\\nCheck dump_formula_cycles.txt\"")),
             1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Tarjan time:")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("number of SCCs: 2")), 1);
    QCOMPARE(readFile(dumpPath), dump);
}

void TestFormulaApply::noCycle()
{
    QTemporaryDir dir;
    NetData net;
    Formulas f(&net);
    f.topologyFormulaFile = dir.path() + QStringLiteral("/net.formulas");
    addFormula(f.fileFormulas, "results", "A", "p", "p@A+1"); // reads only itself
    // p@B reads two other quantities, but neither of them reads it back, so edges alone do not
    // make a cycle.
    addFormula(f.fileFormulas, "results", "B", "p", "p@A+q@B");
    addFormula(f.fileFormulas, "results", "B", "q", "7");

    LogCapture log;
    f.checkCycles();
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("formula dependency cycles found")), 0);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("number of SCCs: 0")), 1);
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/dump_formula_cycles.txt")));
}

void TestFormulaApply::dumpCannotBeOpened()
{
    QTemporaryDir dir;
    NetData net;
    Formulas f(&net);
    const QString missingDir = dir.path() + QStringLiteral("/missing");
    f.topologyFormulaFile = missingDir + QStringLiteral("/net.formulas");
    addFormula(f.fileFormulas, "results", "A", "p", "q@A");
    addFormula(f.fileFormulas, "results", "A", "q", "p@A");

    LogCapture log;
    f.checkCycles();
    // The user is told of the cycle even though its details cannot be written.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("1 formula dependency cycles found!")), 1);
    // Told as a failure to open, with the reason.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Cannot open \"") + missingDir
                                          + QStringLiteral("/dump_formula_cycles.txt\": No such file or directory")),
             1);
    // A file that was never opened must not be reported a second time as a failed write.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Cannot write")), 0);
    QVERIFY(!QFile::exists(missingDir));
}

void TestFormulaApply::cycleOrderMatchesRecursiveSearch_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("vertices");
    QTest::addColumn<int>("edgesPerVertex");
    // The fixed seeds give the same graphs in each run, so a failing row can be repeated. With one
    // read per formula the cycles are few and apart; with three they tend to join into large
    // components.
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
        QTest::newRow(qPrintable(QStringLiteral("sparse %1").arg(seed))) << seed << 40 << 1;
    for (quint32 seed : {6u, 7u, 8u})
        QTest::newRow(qPrintable(QStringLiteral("dense %1").arg(seed))) << seed << 60 << 3;
}

void TestFormulaApply::cycleOrderMatchesRecursiveSearch()
{
    QFETCH(quint32, seed);
    QFETCH(int, vertices);
    QFETCH(int, edgesPerVertex);

    QTemporaryDir dir;
    NetData net;
    Formulas f(&net);
    f.topologyFormulaFile = dir.path() + QStringLiteral("/net.formulas");
    QRandomGenerator rng(seed);
    for (int i = 0; i < vertices; ++i) {
        QStringList reads;
        for (int k = 0; k < edgesPerVertex; ++k)
            reads << QStringLiteral("v@N%1").arg(rng.bounded(vertices));
        // Every fourth formula goes into the template map, so cycles can run across both maps and
        // the search order has to take both into account.
        FormulaMap &target = (i % 4 == 0) ? f.templateFormulas : f.fileFormulas;
        addFormula(target, "results", QStringLiteral("N%1").arg(i), "v", reads.join('+'));
    }

    LogCapture log;
    f.checkCycles();

    // The start order repeats that of checkCycles: the template map first, then the file map, each
    // in its own key order and in lower case like the names in the dependency map.
    QStringList order;
    for (const auto &e : f.templateFormulas)
        order << e.first.toLower();
    for (const auto &e : f.fileFormulas)
        order << e.first.toLower();
    // This must come after checkCycles, which fills the dependency map. Both searches then follow
    // the same edges in the same order, so even the order of the members can be compared.
    const QString expected = recursiveCycleDump(order, f.dependencies);
    const QString dumpPath = dir.path() + QStringLiteral("/dump_formula_cycles.txt");
    if (expected.isEmpty())
        QVERIFY(!QFile::exists(dumpPath));
    else
        QCOMPARE(QString::fromUtf8(readFile(dumpPath)), expected);
}

void TestFormulaApply::longDependencies_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("chain") << false;
    QTest::newRow("ring") << true;
}

void TestFormulaApply::longDependencies()
{
    QFETCH(bool, closed);
    // At this depth a search that calls itself would need 100000 nested calls and could exhaust
    // the stack, which is why recursiveCycleDump is not used for comparison here.
    const int n = 100000;

    QTemporaryDir dir;
    NetData net;
    Formulas f(&net);
    f.topologyFormulaFile = dir.path() + QStringLiteral("/net.formulas");
    // Formula k reads the result of formula k-1; the depth-first search from
    // the first formula walks the whole chain.
    auto name = [](int k) { return QStringLiteral("N%1").arg(k, 6, 10, QLatin1Char('0')); };
    // The numbers are padded to six digits, so key order is number order and the search begins at
    // formula 0. In the ring, formula 0 reads the last one, N099999, which closes the loop; in the
    // chain it is the constant 1.
    for (int k = 0; k < n; ++k) {
        const QString expr = k > 0 ? QStringLiteral("p@") + name(k - 1) + QStringLiteral("+1")
                                   : (closed ? QStringLiteral("p@") + name(n - 1) : QStringLiteral("1"));
        addFormula(f.fileFormulas, "results", name(k), "p", expr);
    }

    LogCapture log;
    f.checkCycles();
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("number of SCCs: %1").arg(closed ? 1 : 0)), 1);
    const QString dumpPath = dir.path() + QStringLiteral("/dump_formula_cycles.txt");
    if (!closed) {
        QVERIFY(!QFile::exists(dumpPath));
        // Everything but the first formula depends on it, directly or not, which makes 99999
        // entries. Each formula has one reader at most, so none is listed twice.
        QCOMPARE(f.collectDependentFormulas({QStringLiteral("p@n000000")}).size(), n - 1);
        return;
    }
    const QList<QByteArray> lines = readFile(dumpPath).split('\n');
    QCOMPARE(lines.size(), n + 3); // header, members, empty line, end
    QCOMPARE(lines.at(0), QByteArray("Strongly Connected Component 1"));
    QCOMPARE(lines.at(1), QByteArray("p@n099999"));
    QCOMPARE(lines.at(n), QByteArray("p@n000000"));
    QCOMPARE(lines.at(n + 1), QByteArray());
}

void TestFormulaApply::initGraphAppliesAll()
{
    NetData net;
    fillModel(net);
    NetDataControl control(&net, QString());
    // The category "extra" is neither geometry nor results, so the formula is applied only if
    // initGraph really asks for "all".
    addFormula(control.formulas.fileFormulas, "extra", "A", "x", "4", fileOrder(0, "x@A"));
    QSignalSpy spy(&control.formulas, &Formulas::subnetUpdateRequest);
    LogCapture log;
    control.initGraph();
    QVERIFY(prop(net, "A", "x") != QLatin1String("<absent>"));
    QCOMPARE(log.consoleCount(QStringLiteral("Applying formulas of category all now ...")), 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
}

void TestFormulaApply::demoWorkspaceFormulas_data()
{
    // The same scenario in both file forms must lead to the same values, so the checks below are
    // shared by the two rows.
    QTest::addColumn<QString>("file");
    QTest::newRow("text") << QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen");
    QTest::newRow("json lines")
        << QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen.jsn");
}

void TestFormulaApply::demoWorkspaceFormulas()
{
    QFETCH(QString, file);

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    QVERIFY(openWorkspace(file, workspace, control));
    QCOMPARE(log.consoleCount(QStringLiteral("Workspace formulas read and applied!")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("Topology formulas read and applied!")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("Applying formulas of category results now ...")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("formula dependency cycles found")), 0);

    // A missing element or value gives -1e30, far outside real data. A difference of two missing
    // values would be 0, so a formula that was not applied does not match it by chance.
    auto number = [&](const QString &ele, const QString &key) {
        const element *e = net.getElement(ele);
        return e ? e->getDouble(key, -1e30) : -1e30;
    };
    // Results read from the result file enter the "results" formulas.
    QCOMPARE(number("C_main", "dp"), number("N_cs_dis", "p") - number("N_cs_suc", "p"));
    QCOMPARE(number("City1", "p_margin"), number("City1", "p") - 20);
    QCOMPARE(number("R_01", "dp"), number("N_R3", "p") - number("N_R4", "p"));
    QCOMPARE(number("P_T01", "L_km"), number("P_T01", "L") / 1000);
    QCOMPARE(number("City2", "qset_day"), number("City2", "qset") * 24);
    QVERIFY(number("C_main", "dp") > -1e20);
    // The fixed numbers make sure that the factors were applied to real data: 5.44 km is a length
    // of 5440, and 2160 a day is 90 times 24.
    QCOMPARE(number("P_T01", "L_km"), 5.44);
    QCOMPARE(number("City2", "qset_day"), 2160.0);

    // The template's formulas, renamed to the instance: "SUB" is the
    // sub-network itself, its pins the network's nodes it is joined to.
    QCOMPARE(number("CS2", "pdiff"), number("N_cs2_out", "p") - number("N_cs2_in", "p"));
    // If both pressures were missing their difference would be 0, so a value above 1 shows that
    // the pins were really resolved to nodes of the network.
    QVERIFY(number("CS2", "pdiff") > 1);
    // Elements inside the instance carry its name and a bar before their own, as in "CS2|A1", so a
    // formula of the template must read the nodes of its own instance.
    QCOMPARE(number("CS2|C_A", "dp"), number("CS2|A2", "p") - number("CS2|A1", "p"));
    QCOMPARE(number("CS2|C_B", "dp"), number("CS2|B2", "p") - number("CS2|B1", "p"));
}

QTEST_GUILESS_MAIN(TestFormulaApply)
#include "tst_formulaapply.moc"
