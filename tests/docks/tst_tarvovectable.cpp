// The value table window: rows by vector property and by category, the
// numeric sort, the CSV file, the clipboard, clicks and the plot tab, over a
// small fixture network.

#include "docks/catmap.h"
#include "docks/tarvovectable.h"
#include "model/element.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "plot/netplot.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/selection.h"
#include "services/tarvodialogs.h"
#include "services/tarvoenv.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include "elementfixtures.h"
#include "logcapture.h"
#include "testfiles.h"
#include "wiringcheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include "plot/huescale.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"

#include <qwt_plot_curve.h>

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(CatRecord)

namespace {

// Four nodes and three edges.  L (unit m) holds 10, 9 and a text on the
// edges; pset (bar, shown in barg) 10, 9, a text and 9 on the nodes; H holds a non-zero value
// and the four kinds of zero results; solver_info has no unit.  A-1.b holds
// two operator characters of the formula syntax; N1's comment a quote.
void fillFixture(NetData &net)
{
    net.addElement(makeElement({{"name", "N1"}, {"type", "n"}, {"x", "0"}, {"y", "0"}, {"pset", "10"},
                                {"H", "0"}, {"comment", "a \"quoted\" text"},
                                {"solver_info", "beta"}}));
    net.addElement(makeElement({{"name", "N2"}, {"type", "n"}, {"x", "100"}, {"y", "0"}, {"pset", "9"},
                                {"H", "0.0"}, {"solver_info", "alpha"}}));
    net.addElement(makeElement({{"name", "N3"}, {"type", "n"}, {"x", "200"}, {"y", "0"},
                                {"pset", "x1"}, {"H", "abc"}}));
    net.addElement(makeElement({{"name", "A-1.b"}, {"type", "n"}, {"x", "0"}, {"y", "100"},
                                {"pset", "9"}, {"H", ""}, {"solver_info", "gamma"}}));
    net.addElement(makeElement({{"name", "P1"}, {"type", "p"}, {"node1", "N1"}, {"node2", "N2"},
                                {"L", "10"}, {"H", "2.5"}, {"pSymbol", "x"}}));
    net.addElement(makeElement({{"name", "P2"}, {"type", "p"}, {"node1", "N2"}, {"node2", "N3"},
                                {"L", "9"}}));
    net.addElement(makeElement({{"name", "V1"}, {"type", "v"}, {"node1", "N3"}, {"node2", "A-1.b"},
                                {"L", "abc"}}));
}

CatRecord record(const QString &name, const QString &type, const QString &prop,
                 const QString &value, const QString &formula = QString())
{
    CatRecord r;
    r.name = name;
    r.type = type;
    r.prop = prop;
    r.value = value;
    r.formula = formula;
    return r;
}

CatMap fixtureCats()
{
    CatMap cats;
    cats.insert(QStringLiteral("fromSearch"), record({}, {}, QStringLiteral("^name$"), {}));
    cats.insert(QStringLiteral("pipes"), record({}, QStringLiteral("^p$"), QStringLiteral("^l$"), {}));
    return cats;
}

QTableView *tableOf(TarvoVecTable &w)
{
    return w.findChild<QTableView *>(QStringLiteral("tableWidget"));
}

// The text of a cell, as the table shows it.
QString textAt(QTableView *t, int row, int column)
{
    return t->model()->index(row, column).data().toString();
}

// Adds a cell to the table's selection.
void select(QTableView *t, int row, int column)
{
    t->selectionModel()->select(t->model()->index(row, column), QItemSelectionModel::Select);
}

// "name:key:result" of every row, in the order shown.
QStringList rowsOf(TarvoVecTable &w)
{
    QTableView *t = tableOf(w);
    QStringList out;
    for (int r = 0; r < t->model()->rowCount(); ++r)
        out << textAt(t, r, 0) + QLatin1Char(':') + textAt(t, r, 2) + QLatin1Char(':')
                   + textAt(t, r, 5);
    return out;
}

// Column c of every row, in the order shown.
QStringList columnOf(TarvoVecTable &w, int c)
{
    QTableView *t = tableOf(w);
    QStringList out;
    for (int r = 0; r < t->model()->rowCount(); ++r)
        out << textAt(t, r, c);
    return out;
}

QStringList headersOf(TarvoVecTable &w)
{
    QTableView *t = tableOf(w);
    QStringList out;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        out << t->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

template <typename T>
T *child(TarvoVecTable &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

QString rank(int k)
{
    return QStringLiteral("%1").arg(k, 9, 10, QLatin1Char(' '));
}

// Receives the URLs that QDesktopServices would open.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestTarvoVecTable : public QObject
{
    Q_OBJECT

private:
    // A fresh window over the fixture without lists, as before the
    // categories dock exists; owned by the test.
    std::unique_ptr<TarvoVecTable> makeBareTable()
    {
        auto w = std::make_unique<TarvoVecTable>(tmp.path(), &net, 0, selection.get());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // The same with its lists filled: it opens on "fromSearch".
    std::unique_ptr<TarvoVecTable> makeTable(const QString &vecProp, const CatMap &cats)
    {
        auto w = makeBareTable();
        w->initLists(vecProp, cats);
        return w;
    }
    QString longNameOf(const QString &key) { return NetMetaData::instance()->getPropLongName(key); }
    void chooseProperty(TarvoVecTable &w, const QString &key)
    {
        QComboBox *box = child<QComboBox>(w, "comboBoxProp");
        const int i = box->findText(longNameOf(key));
        QVERIFY2(i >= 0, qPrintable(key));
        box->setCurrentIndex(i);
    }

    NetData net;
    std::unique_ptr<Selection> selection;
    QTemporaryDir tmp;

private slots:
    void initTestCase()
    {
        tarvoGeneralProps::load(QString(), QString());
        initUnitTables();
        QVERIFY(tmp.isValid());
    }
    void init()
    {
        selection.reset();
        net.clear();
        fillFixture(net);
        selection = std::make_unique<Selection>(&net);
        tarvoGeneralProps::set(QStringLiteral("use comma"), QStringLiteral("0"));
    }

    void form();
    void withoutLists();
    void propertyMode_data();
    void propertyMode();
    void categoryMode_data();
    void categoryMode();
    void invalidPatternSaid_data();
    void invalidPatternSaid();
    void useSelection();
    void emptyMapInCategoryMode();
    void headers();
    void numericSort();
    void numericSortUnderBlankIgnoringCollation();
    void csvFile_data();
    void csvFile();
    void csvFileDialog();
    void csvFailedWrite();
    void clipboard();
    void clickRule_data();
    void clickRule();
    void rightClick();
    void keyFilter();
    void nameOrderAsTheTableSortsIt();
    void ownModel();
    void ownModelTakenWhenFirstAskedFor();
    void plotTab();
    void plotTabThrowing();
    void plotTabShownDrawsEveryRefresh_data();
    void plotTabShownDrawsEveryRefresh();
    void plotRangeEnds_data();
    void plotRangeEnds();
    void closeDeletes();
};

void TestTarvoVecTable::form()
{
    WiringCheck check;
    auto w = makeBareTable();
    QCOMPARE(w->objectName(), QStringLiteral("TarvoVecTable"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Table of Vector Values"));
    QCOMPARE(w->minimumSize(), QSize(100, 100));
    QVERIFY(!w->windowIcon().isNull());
    QCOMPARE(w->count(), 2);
    QCOMPARE(w->tabText(0), QStringLiteral("Table of Values"));
    QCOMPARE(w->tabText(1), QStringLiteral("Plot"));
    QCOMPARE(w->currentIndex(), 0);
    QVERIFY(w->parent() == nullptr);

    QCOMPARE(child<QLabel>(*w, "labelProp")->text(), QStringLiteral("Vector Property:"));
    QCOMPARE(child<QLabel>(*w, "labelCat")->text(), QStringLiteral("Category:"));
    QCheckBox *useProp = child<QCheckBox>(*w, "checkBoxProp");
    QCOMPARE(useProp->text(), QStringLiteral("Use Prop"));
    QVERIFY(useProp->isChecked());
    QCOMPARE(useProp->minimumWidth(), 120);
    QVERIFY(useProp->toolTip().contains(QStringLiteral("Only one of them can be used.")));
    QCOMPARE(child<QCheckBox>(*w, "checkBoxUseSel")->text(), QStringLiteral("Use Selection"));
    QCOMPARE(child<QCheckBox>(*w, "checkBoxNonZero")->text(), QStringLiteral("Non-zero result"));
    QCOMPARE(child<QPushButton>(*w, "pushButtonTryNumSort")->text(),
             QStringLiteral("Try Numerical Sort"));
    QCOMPARE(child<QPushButton>(*w, "pushButtonUpdate")->text(), QStringLiteral("Update"));
    QCOMPARE(child<QPushButton>(*w, "pushButtonSave")->text(), QStringLiteral("Save"));
    QCOMPARE(child<QPushButton>(*w, "pushButtonClose")->text(), QStringLiteral("Close"));
    QCOMPARE(child<QPushButton>(*w, "closePlotButton")->text(), QStringLiteral("Close"));
    QVERIFY(w->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_plot")));
    QVERIFY(w->findChild<QWidget *>(QStringLiteral("tabVal")));
    QVERIFY(w->findChild<QWidget *>(QStringLiteral("tabPlot")));

    QTableView *t = tableOf(*w);
    QCOMPARE(t->model()->columnCount(), 7);
    QCOMPARE(headersOf(*w), (QStringList{"name", "type", "property", "value", "unit",
                                         "result\n()", "numsort"}));
    QVERIFY(t->alternatingRowColors());
    QVERIFY(t->isSortingEnabled());
    QCOMPARE(t->horizontalHeader()->defaultSectionSize(), 80);
    QVERIFY(t->horizontalHeader()->stretchLastSection());
    // 23, unless the style's smallest row is higher.
    QCOMPARE(t->verticalHeader()->defaultSectionSize(),
             qMax(23, t->verticalHeader()->minimumSectionSize()));
    QVERIFY(t->toolTip().startsWith(QStringLiteral("Klick on name of an element")));
    QCOMPARE(t->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(w->editMode(), 0);

    // The own plot gets the table's own settings until a record is copied in.
    QVERIFY(w->ownPlot());
    QVERIFY(w->ownPlot()->settings.fixAxesRatio);
    QCOMPARE(w->ownPlot()->settings.colorScalePos, 1);
    QCOMPARE(w->ownPlot()->settings.alphaSubnet, 0);
    QCOMPARE(w->ownPlot()->settings.widthFunc, QStringLiteral("d"));
    PlotSettings copy;
    copy.widthFunc = QStringLiteral("L");
    copy.colorScalePos = 3;
    w->setPlotSettings(copy);
    QCOMPARE(w->ownPlot()->settings.widthFunc, QStringLiteral("L"));
    QCOMPARE(w->ownPlot()->settings.colorScalePos, 3);
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::withoutLists()
{
    // Opened before a categories dock exists: no lists, no rows, "Use Prop"
    // disabled; Update in property mode without a property gives no rows.
    WiringCheck check;
    auto w = makeBareTable();
    QCOMPARE(child<QComboBox>(*w, "comboBoxProp")->count(), 0);
    QCOMPARE(child<QComboBox>(*w, "comboBoxCat")->count(), 0);
    QVERIFY(!child<QCheckBox>(*w, "checkBoxProp")->isEnabled());
    QVERIFY(!child<QComboBox>(*w, "comboBoxCat")->isEnabled());
    QVERIFY(w->isPropertyMode());
    child<QPushButton>(*w, "pushButtonUpdate")->click();
    QCOMPARE(tableOf(*w)->model()->rowCount(), 0);
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::propertyMode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("ranks");

    // A unit: sorted numerically (10, 9 and a text give 2, 1, x).
    QTest::newRow("L, numeric") << "L" << QStringList{"P2:L:9", "P1:L:10", "V1:L:abc"}
                                << QStringList{rank(1), rank(2), "x"};
    // Converted for display (bar to barg), the result keeps the raw text;
    // the text and the two equal values: 9 (N2), 9 (A-1.b) keep their order
    // of insertion (name order within the nodes: A-1.b first).
    QTest::newRow("pset, converted")
        << "pset" << QStringList{"A-1.b:pset:9", "N2:pset:9", "N1:pset:10", "N3:pset:x1"}
        << QStringList{rank(1), rank(2), rank(3), "x"};
    // No unit: no numeric sort, rows by name with their insertion ranks.
    QTest::newRow("no unit") << "solver_info"
                             << QStringList{"A-1.b:solver_info:gamma", "N1:solver_info:beta",
                                            "N2:solver_info:alpha"}
                             << QStringList{rank(1), rank(2), rank(3)};
}

void TestTarvoVecTable::propertyMode()
{
    QFETCH(QString, key);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, ranks);

    WiringCheck check;
    auto w = makeTable(key, fixtureCats());
    // initLists opened the window on fromSearch; back to property mode.
    child<QCheckBox>(*w, "checkBoxProp")->setChecked(true);
    QVERIFY(w->isPropertyMode());
    QCOMPARE(w->currentVectorProperty().toLower(), key.toLower());
    QVERIFY(child<QComboBox>(*w, "comboBoxProp")->isEnabled());
    QVERIFY(!child<QComboBox>(*w, "comboBoxCat")->isEnabled());
    QCOMPARE(rowsOf(*w), rows);
    QCOMPARE(columnOf(*w, 6), ranks);
    if (key == QLatin1String("pset")) {
        // 10 bar shown as 8.98675 barg.
        const int n1 = columnOf(*w, 0).indexOf(QStringLiteral("N1"));
        QCOMPARE(textAt(tableOf(*w), n1, 3).toDouble(), 10 - 1.01325);
        QCOMPARE(textAt(tableOf(*w), n1, 4), QStringLiteral("[barg]"));
    }
    // Rows as high as the font's pixel size and 8.
    const int height = QFontInfo(w->font()).pixelSize() + 8;
    for (int r = 0; r < tableOf(*w)->model()->rowCount(); ++r) {
        QCOMPARE(tableOf(*w)->rowHeight(r), height);
        QAbstractItemModel *m = tableOf(*w)->model();
        QVERIFY(m->index(r, 6).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        for (int c = 0; c < 7; ++c)
            QVERIFY(!(m->flags(m->index(r, c)) & Qt::ItemIsEditable));
    }
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::categoryMode_data()
{
    QTest::addColumn<CatRecord>("cat");
    QTest::addColumn<bool>("nonZero");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("type and key") << record({}, "^P$", "^l$", {}) << false
                                  << QStringList{"P1:L:10", "P2:L:9"};
    QTest::newRow("name, key and value") << record("^n", {}, "^pset$", "^9") << false
                                         << QStringList{"N2:pset:9"};
    // Patterns match anywhere, without regard to case.
    QTest::newRow("anywhere") << record("1", "", "INFO", "") << false
                              << QStringList{"A-1.b:solver_info:gamma", "N1:solver_info:beta"};
    // An empty property pattern lists every property that is not hidden,
    // "type" always, never "pSymbol".
    QTest::newRow("all of one element")
        << record("^P1$", {}, {}, {}) << false
        << QStringList{"P1:H:2.5", "P1:L:10", "P1:name:P1", "P1:node1:N1", "P1:node2:N2",
                       "P1:type:p"};
    QTest::newRow("invalid pattern") << record("(", {}, {}, {}) << false << QStringList{};
    // A formula in the formula field (the value field empty), "@ELE" replaced
    // by the element; N3's text makes the formula fail and drops its row; the
    // name A-1.b reaches the formula escaped and is read back.
    QTest::newRow("formula field")
        << record({}, "^n$", "^x$", {}, "pset@ELE*2") << false
        << QStringList{"A-1.b:x:18", "N1:x:20", "N2:x:18"};
    // The same text in the value field: "@" makes it a formula too.
    QTest::newRow("formula in value")
        << record({}, "^n$", "^x$", "pset@ELE*2") << false
        << QStringList{"A-1.b:x:18", "N1:x:20", "N2:x:18"};
    // Every kept property of an element shows the same formula result.
    QTest::newRow("formula, two keys")
        << record("^N1$", {}, "^[xy]$", {}, "pset@ELE+1") << false
        << QStringList{"N1:x:11", "N1:y:11"};
    // Non-zero drops "0", "0.0", a text and an empty result.
    QTest::newRow("non-zero values") << record({}, {}, "^H$", {}) << true
                                     << QStringList{"P1:H:2.5"};
    QTest::newRow("all H values") << record({}, {}, "^H$", {}) << false
                                  << QStringList{"A-1.b:H:", "N1:H:0", "N2:H:0.0", "N3:H:abc",
                                                 "P1:H:2.5"};
    QTest::newRow("non-zero formula")
        << record({}, "^n$", "^x$", {}, "pset@ELE>9.5") << true << QStringList{"N1:x:1"};
}

void TestTarvoVecTable::categoryMode()
{
    QFETCH(CatRecord, cat);
    QFETCH(bool, nonZero);
    QFETCH(QStringList, rows);

    WiringCheck check;
    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("test"), cat);
    auto w = makeTable(QStringLiteral("L"), cats);
    child<QCheckBox>(*w, "checkBoxNonZero")->setChecked(nonZero);
    w->on_showCat(QStringLiteral("TEST"));
    QVERIFY(!w->isPropertyMode());
    QCOMPARE(w->currentCategory(), QStringLiteral("test"));
    QVERIFY(!child<QCheckBox>(*w, "checkBoxProp")->isChecked());
    QVERIFY(!child<QComboBox>(*w, "comboBoxProp")->isEnabled());
    QVERIFY(child<QComboBox>(*w, "comboBoxCat")->isEnabled());
    QStringList got = rowsOf(*w);
    // Compared by name and key: several rows may have equal values.
    got.sort();
    QCOMPARE(got, rows);
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::invalidPatternSaid_data()
{
    QTest::addColumn<CatRecord>("cat");
    QTest::addColumn<QString>("column"); // the column told, empty: nothing told
    QTest::addColumn<QString>("pattern");

    QTest::newRow("name") << record("(", {}, {}, {}) << "name" << "(";
    QTest::newRow("type") << record({}, "[p", {}, {}) << "type" << "[p";
    QTest::newRow("property") << record({}, {}, "l{2,1}", {}) << "property" << "l{2,1}";
    QTest::newRow("value") << record({}, {}, "^l$", "(1") << "value" << "(1";
    // A formula is evaluated, not matched: its parentheses are no fault.
    QTest::newRow("formula in value") << record({}, "^n$", "^x$", "(pset@ELE") << "" << "";
    QTest::newRow("valid") << record("^P", "^p$", "^l$", "1") << "" << "";
}

void TestTarvoVecTable::invalidPatternSaid()
{
    // A category whose pattern is no valid regular expression lists no row
    // and says which pattern is invalid; an update after another with the
    // same fault tells it once, the "Update" button again.
    QFETCH(CatRecord, cat);
    QFETCH(QString, column);
    QFETCH(QString, pattern);
    WiringCheck check;
    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("test"), cat);
    auto w = makeTable(QStringLiteral("L"), cats);
    LogCapture log;
    w->on_showCat(QStringLiteral("test"));
    QVERIFY(!w->isPropertyMode());
    const QStringList told = log.texts(QtWarningMsg, QStringLiteral("is invalid"));
    if (column.isEmpty()) {
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));
        QVERIFY_WIRED(check);
        return;
    }
    QCOMPARE(rowsOf(*w), QStringList());
    QCOMPARE(told.size(), 1);
    // The log quotes the text.
    QVERIFY2(told.first().contains(QStringLiteral("Category \\\"test\\\"")), qPrintable(told.first()));
    QVERIFY2(told.first().contains(pattern), qPrintable(told.first()));
    QVERIFY2(told.first().contains(QStringLiteral("in \\\"%1\\\"").arg(column)), qPrintable(told.first()));
    child<QCheckBox>(*w, "checkBoxNonZero")->setChecked(true);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("is invalid")), 1);
    child<QPushButton>(*w, "pushButtonUpdate")->click();
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("is invalid")), 2);
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::useSelection()
{
    WiringCheck check;
    CatMap cats = fixtureCats();
    auto w = makeTable(QStringLiteral("L"), cats);
    selection->selectedNodes.emplace(QStringLiteral("N2"), net.nodes.find(QStringLiteral("N2")));
    selection->selectedEdges.insert_or_assign(QStringLiteral("P2"),
                                              net.edges.find(QStringLiteral("P2")));
    // A sub-network name that the model does not hold is passed over.
    selection->selectedSubnets.insert(QStringLiteral("nosuch"));
    child<QCheckBox>(*w, "checkBoxUseSel")->setChecked(true);
    // fromSearch: one row per selected element.
    QCOMPARE(rowsOf(*w), (QStringList{"N2:name:N2", "P2:name:P2"}));
    // Property mode: only the selected edge has L.
    child<QCheckBox>(*w, "checkBoxProp")->setChecked(true);
    QCOMPARE(rowsOf(*w), (QStringList{"P2:L:9"}));
    child<QCheckBox>(*w, "checkBoxUseSel")->setChecked(false);
    QCOMPARE(rowsOf(*w).size(), 3);
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::emptyMapInCategoryMode()
{
    WiringCheck check;
    CatMap cats = fixtureCats();
    auto w = makeTable(QStringLiteral("L"), cats);
    QVERIFY(!w->isPropertyMode());
    QCOMPARE(rowsOf(*w).size(), 7);

    w->on_updateCats(CatMap());
    QCheckBox *useProp = child<QCheckBox>(*w, "checkBoxProp");
    QVERIFY(!useProp->isEnabled());
    QVERIFY(!useProp->isChecked());
    QVERIFY(!w->isPropertyMode());
    QCOMPARE(child<QComboBox>(*w, "comboBoxCat")->count(), 0);
    QCOMPARE(w->currentCategory(), QString());
    QCOMPARE(tableOf(*w)->model()->rowCount(), 0);

    // With the selection: every property of the selected element that is
    // not hidden, "type" included.
    selection->selectedNodes.emplace(QStringLiteral("A-1.b"),
                                     net.nodes.find(QStringLiteral("A-1.b")));
    child<QCheckBox>(*w, "checkBoxUseSel")->setChecked(true);
    QCOMPARE(columnOf(*w, 2), (QStringList{"H", "name", "pset", "solver_info", "type", "x", "y"}));

    // Categories again: the first one is current, still in category mode.
    w->on_updateCats(cats);
    QVERIFY(useProp->isEnabled());
    QVERIFY(!w->isPropertyMode());
    QCOMPARE(w->currentCategory(), QStringLiteral("fromSearch"));
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::headers()
{
    WiringCheck check;
    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("f"), record("^N", "n|p", "^x$", {}, "pset@ELE>1"));
    auto w = makeTable(QStringLiteral("L"), cats);
    w->on_showCat(QStringLiteral("f"));
    QCOMPARE(headersOf(*w), (QStringList{"name\n(^N)", "type\n(n|p)", "property\n(^x$)", "value",
                                         "unit", "result\n(pset@ELE>1)", "numsort"}));
    child<QCheckBox>(*w, "checkBoxProp")->setChecked(true);
    QCOMPARE(headersOf(*w), (QStringList{"name", "type", "property", "value", "unit",
                                         "result\n(L)", "numsort"}));
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::numericSort()
{
    // Equal values keep the order they had before the sort; a sort after
    // the user re-sorted by name starts from that order.
    WiringCheck check;
    net.addElement(makeElement({{"name", "P0"}, {"type", "p"}, {"node1", "N1"}, {"node2", "N2"},
                                {"L", "9"}}));
    net.addElement(makeElement({{"name", "P9"}, {"type", "p"}, {"node1", "N1"}, {"node2", "N2"},
                                {"L", "1e1"}}));
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    child<QCheckBox>(*w, "checkBoxProp")->setChecked(true);
    QCOMPARE(rowsOf(*w), (QStringList{"P0:L:9", "P2:L:9", "P1:L:10", "P9:L:1e1", "V1:L:abc"}));
    QCOMPARE(columnOf(*w, 6), (QStringList{rank(1), rank(2), rank(3), rank(4), "x"}));
    QCOMPARE(tableOf(*w)->horizontalHeader()->sortIndicatorSection(), 6);

    // By name descending, then numerically again: equal values in the order
    // shown before.
    tableOf(*w)->sortByColumn(0, Qt::DescendingOrder);
    child<QPushButton>(*w, "pushButtonTryNumSort")->click();
    QCOMPARE(rowsOf(*w), (QStringList{"P2:L:9", "P0:L:9", "P9:L:1e1", "P1:L:10", "V1:L:abc"}));
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::numericSortUnderBlankIgnoringCollation()
{
    // Under a collation that ignores blanks, "       10" sorts before
    // "        9"; the ranks must sort by their characters all the same.
    const QLocale before;
    QString found;
    for (const char *name : {"de_DE", "en_US", "en_GB", "fr_FR", "sv_SE"}) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        if (rank(10).localeAwareCompare(rank(9)) < 0) {
            found = QLatin1String(name);
            break;
        }
    }
    if (found.isEmpty()) {
        QLocale::setDefault(before);
        QSKIP("no installed locale collates blanks away");
    }
    for (int i = 0; i < 12; ++i)
        net.addElement(makeElement({{"name", qPrintable(QStringLiteral("Q%1").arg(i, 2, 10,
                                                                                  QLatin1Char('0')))},
                                    {"type", "p"}, {"L", qPrintable(QString::number(100 - i))}}));
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    child<QCheckBox>(*w, "checkBoxProp")->setChecked(true);
    QLocale::setDefault(before);
    QStringList ranks = columnOf(*w, 6);
    QCOMPARE(ranks.size(), 15);
    for (int k = 1; k <= 14; ++k)
        QCOMPARE(ranks.at(k - 1), rank(k));
    QCOMPARE(ranks.last(), QStringLiteral("x"));
}

void TestTarvoVecTable::csvFile_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("expected");

    // The quote doubled; the header's line break written as a blank.
    QTest::newRow("quote") << "comment" << false
                           << "\"name (^N1$)\";\"type ()\";\"property (^comment$)\";\"value\";"
                              "\"unit\";\"result ()\";\"numsort\";\n"
                              "\"N1\";\"n\";\"comment\";\"a \"\"quoted\"\" text\";\"\";"
                              "\"a \"\"quoted\"\" text\";\"        1\";\n";
    // A pattern holding a quote: doubled in the header too.
    QTest::newRow("quote in header")
        << "quoted" << false
        << "\"name (^N1$|\"\"x\"\")\";\"type ()\";\"property (^solver)\";\"value\";"
           "\"unit\";\"result ()\";\"numsort\";\n"
           "\"N1\";\"n\";\"solver_info\";\"beta\";\"\";\"beta\";\"        1\";\n";
    // With "use comma": the point becomes a comma in the value column only.
    QTest::newRow("use comma") << "pressure" << true
                               << "\"name (^N2$)\";\"type ()\";\"property (^pset$)\";\"value\";"
                                  "\"unit\";\"result ()\";\"numsort\";\n"
                                  "\"N2\";\"n\";\"pset\";\"7,98675\";\"[barg]\";\"9\";\"        1\";\n";
    QTest::newRow("points kept") << "height" << false
                                 << "\"name (^P1$)\";\"type ()\";\"property (^H$)\";\"value\";"
                                    "\"unit\";\"result ()\";\"numsort\";\n"
                                    "\"P1\";\"p\";\"H\";\"2.5\";\"[m]\";\"2.5\";\"        1\";\n";
    QTest::newRow("height, comma") << "height" << true
                                   << "\"name (^P1$)\";\"type ()\";\"property (^H$)\";\"value\";"
                                      "\"unit\";\"result ()\";\"numsort\";\n"
                                      "\"P1\";\"p\";\"H\";\"2,5\";\"[m]\";\"2.5\";\"        1\";\n";
    // An empty table: the header line alone.
    QTest::newRow("empty") << "none" << false
                           << "\"name (^nothing$)\";\"type ()\";\"property ()\";\"value\";"
                              "\"unit\";\"result ()\";\"numsort\";\n";
}

void TestTarvoVecTable::csvFile()
{
    QFETCH(QString, category);
    QFETCH(bool, comma);
    QFETCH(QString, expected);

    tarvoGeneralProps::set(QStringLiteral("use comma"), comma ? QStringLiteral("1") : QStringLiteral("0"));
    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("comment"), record("^N1$", {}, "^comment$", {}));
    cats.insert(QStringLiteral("pressure"), record("^N2$", {}, "^pset$", {}));
    cats.insert(QStringLiteral("height"), record("^P1$", {}, "^H$", {}));
    cats.insert(QStringLiteral("none"), record("^nothing$", {}, {}, {}));
    cats.insert(QStringLiteral("quoted"), record("^N1$|\"x\"", {}, "^solver", {}));
    auto w = makeTable(QStringLiteral("L"), cats);
    w->on_showCat(category);

    const QString file = tmp.filePath(category + QStringLiteral(".csv"));
    QVERIFY(w->writeCsv(file));
    QCOMPARE(QString::fromUtf8(readFile(file)), expected);
}

void TestTarvoVecTable::csvFileDialog()
{
    // The proposed name, the dialog's title and filter; a cancelled dialog
    // writes nothing; an accepted one writes UTF-8.
    WiringCheck check;
    net.addElement(makeElement({{"name", "Ö1"}, {"type", "p"}, {"L", "3"}}));
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    child<QCheckBox>(*w, "checkBoxProp")->setChecked(true);

    TarvoDialogs::Request asked;
    QString answer;
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        asked = r;
        TarvoDialogs::Answer a;
        a.accepted = !answer.isEmpty();
        a.fileName = answer;
        return a;
    });
    child<QPushButton>(*w, "pushButtonSave")->click();
    QCOMPARE(asked.kind, TarvoDialogs::Request::SaveFile);
    QCOMPARE(asked.caption, QStringLiteral("Choose File"));
    QCOMPARE(asked.dir, tmp.path() + QStringLiteral("/table_L.csv"));
    QCOMPARE(asked.filter, QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"));
    QVERIFY(!QFile::exists(asked.dir));

    answer = tmp.filePath(QStringLiteral("chosen.csv"));
    child<QPushButton>(*w, "pushButtonSave")->click();
    const QString text = QString::fromUtf8(readFile(answer));
    QCOMPARE(text.count(QLatin1Char('\n')), 5);
    QVERIFY(text.contains(QStringLiteral("\"Ö1\";\"p\";\"L\";\"3\";\"[m]\";\"3\";\"        1\";\n")));

    // In category mode the category names the proposed file.
    w->on_showCat(QStringLiteral("pipes"));
    answer.clear();
    child<QPushButton>(*w, "pushButtonSave")->click();
    QCOMPARE(asked.dir, tmp.path() + QStringLiteral("/table_pipes.csv"));
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::csvFailedWrite()
{
    // A path inside a regular file cannot be written, by the superuser
    // either: a warning names the file, nothing is created.
    const QString plain = tmp.filePath(QStringLiteral("plain.txt"));
    QVERIFY(writeFile(plain, "x"));
    const QString target = plain + QStringLiteral("/table.csv");
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    LogCapture log;
    QVERIFY(!w->writeCsv(target));
    QCOMPARE(log.count(QtWarningMsg, target), 1);
    QCOMPARE(readFile(plain), QByteArray("x"));
}

void TestTarvoVecTable::clipboard()
{
    WiringCheck check;
    tarvoGeneralProps::set(QStringLiteral("use comma"), QStringLiteral("1"));
    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("p"), record("^N", {}, "^pset$", {}));
    auto w = makeTable(QStringLiteral("L"), cats);
    w->on_showCat(QStringLiteral("p"));
    QTableView *t = tableOf(*w);
    QCOMPARE(columnOf(*w, 0), (QStringList{"N2", "N1", "N3"}));

    QApplication::clipboard()->setText(QStringLiteral("before"));
    t->clearSelection();
    w->on_actionCopy_selectedItems_triggered();
    QCOMPARE(QApplication::clipboard()->text(), QString());

    // Cells of the first and the last row; the row between has none.
    select(t, 0, 0);
    select(t, 0, 3);
    select(t, 2, 2);
    w->on_actionCopy_selectedItems_triggered();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("\"N2\";\"7,98675\";\n\"pset\";"));

    // Sorted by the name column the other way: the selected cells go with
    // their rows, and are copied in the order now shown.
    t->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(columnOf(*w, 0), (QStringList{"N3", "N2", "N1"}));
    w->on_actionCopy_selectedItems_triggered();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("\"pset\";\n\"N2\";\"7,98675\";"));
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::clickRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("marked");

    QTest::newRow("name cell") << "P1" << "L" << 0 << "P1";
    QTest::newRow("node1 value") << "P1" << "node1" << 3 << "N1";
    QTest::newRow("node2 value") << "P2" << "node2" << 3 << "N3";
    QTest::newRow("other value") << "P1" << "L" << 3 << "";
    QTest::newRow("type cell") << "P1" << "node1" << 1 << "";
    QTest::newRow("key cell") << "P1" << "node1" << 2 << "";
    QTest::newRow("result cell") << "P1" << "node1" << 5 << "";
    QTest::newRow("empty value") << "A-1.b" << "H" << 3 << "";
}

void TestTarvoVecTable::clickRule()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(int, column);
    QFETCH(QString, marked);

    WiringCheck check;
    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("all"), record({}, {}, {}, {}));
    auto w = makeTable(QStringLiteral("L"), cats);
    w->on_showCat(QStringLiteral("all"));
    QTableView *t = tableOf(*w);
    int row = -1;
    for (int r = 0; r < t->model()->rowCount(); ++r)
        if (textAt(t, r, 0) == name && textAt(t, r, 2) == key)
            row = r;
    QVERIFY(row >= 0);

    QSignalSpy spy(w.get(), &TarvoVecTable::elementMarked);
    const bool result = w->on_tableWidget_clicked(t->model()->index(row, column));
    QCOMPARE(result, !marked.isEmpty());
    if (marked.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), marked);
    }
    // A click through the view runs the same rule.
    spy.clear();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    t->scrollTo(t->model()->index(row, column));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      t->visualRect(t->model()->index(row, column)).center());
    QCOMPARE(spy.count(), marked.isEmpty() ? 0 : 1);
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::rightClick()
{
    // A right click on a cell that marks an element: the mark, then the
    // window's context-menu request; elsewhere nothing.
    WiringCheck check;
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    QTableView *t = tableOf(*w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QSignalSpy marks(w.get(), &TarvoVecTable::elementMarked);
    QSignalSpy menus(w.get(), &QWidget::customContextMenuRequested);

    const QPoint onName = t->visualRect(t->model()->index(0, 0)).center();
    emit t->customContextMenuRequested(onName);
    QCOMPARE(marks.count(), 1);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(menus.at(0).at(0).toPoint(), onName);

    const QPoint onKey = t->visualRect(t->model()->index(0, 2)).center();
    emit t->customContextMenuRequested(onKey);
    const QPoint outside(t->viewport()->width() - 2, t->viewport()->height() - 2);
    QVERIFY(!t->indexAt(outside).isValid());
    emit t->customContextMenuRequested(outside);
    QCOMPARE(marks.count(), 1);
    QCOMPARE(menus.count(), 1);
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::keyFilter()
{
    // Copy on the window and on the table copies the selection in the file's
    // cell format; F1 opens the help page.
    WiringCheck check;
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    QTableView *t = tableOf(*w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    select(t, 0, 0);
    select(t, 0, 2);
    const QString expected = QStringLiteral("\"%1\";\"name\";").arg(textAt(t, 0, 0));

    QApplication::clipboard()->clear();
    QTest::keySequence(t, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QApplication::clipboard()->clear();
    QTest::keySequence(w.get(), QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), expected);

    QTest::keyClick(w.get(), Qt::Key_F1);
    QCOMPARE(sink.urls.size(), 1);
    QVERIFY(sink.urls.at(0).toLocalFile().endsWith(QStringLiteral("/docs/html/tab_cat_search.html")));
    QVERIFY(sink.urls.at(0).fragment().isEmpty());
    // F1 in the table reaches the window.
    QTest::keyClick(t, Qt::Key_F1);
    QCOMPARE(sink.urls.size(), 2);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::ownModel()
{
    // The own model holds the listed elements and the end nodes of listed
    // edges; an update replaces it.
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    w->on_showCat(QStringLiteral("pipes"));
    auto names = [](const elements &c) {
        QStringList out;
        for (const auto &e : c)
            out << e.first;
        return out;
    };
    QCOMPARE(names(w->ownModel().edges), (QStringList{"P1", "P2"}));
    QCOMPARE(names(w->ownModel().nodes), (QStringList{"N1", "N2", "N3"}));
    // The copies are the main model's elements.
    QCOMPARE(w->ownModel().nodes.at(QStringLiteral("N1")), net.nodes.at(QStringLiteral("N1")));

    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("one node"), record("^A", {}, "^pset$", {}));
    w->on_updateCats(cats);
    w->on_showCat(QStringLiteral("one node"));
    QCOMPARE(names(w->ownModel().edges), QStringList());
    QCOMPARE(names(w->ownModel().nodes), (QStringList{"A-1.b"}));
}

// An element with several rows in category mode, names that differ in
// case only, names the code-unit order and a locale order sort differently,
// and a node and a sub-network of one name: the rows stand as the table's
// own sort by the name column puts them, with the name column's indicator
// shown, and sorting by name once more moves nothing.
void TestTarvoVecTable::nameOrderAsTheTableSortsIt()
{
    const QString aUmlaut(QChar(0xE4));
    for (const QString &name : {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a_2"),
                                QStringLiteral("a10"), aUmlaut, QStringLiteral("Z"), QStringLiteral("a")}) {
        element node = makeElement({{"name", "?"}, {"type", "n"}, {"x", "1"}, {"y", "2"}, {"pset", "3"}});
        node[QStringLiteral("name")] = name;
        net.addElement(node);
    }
    net.addElement(makeElement({{"name", "N2"}, {"type", "sub"}, {"x", "1"}, {"y", "2"}}));
    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("all keys"), record({}, {}, QStringLiteral("^(x|y|pset|name)$"), {}));
    auto w = makeTable(QStringLiteral("L"), cats);
    w->on_showCat(QStringLiteral("all keys"));
    QTableView *t = tableOf(*w);
    QVERIFY(t->model()->rowCount() > 20);
    QVERIFY(t->isSortingEnabled());
    QCOMPARE(t->horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(t->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    auto cells = [&] {
        QStringList out;
        for (int r = 0; r < t->model()->rowCount(); ++r)
            for (int c = 0; c < t->model()->columnCount(); ++c)
                out << textAt(t, r, c);
        return out;
    };
    const QStringList shown = cells();
    QStringList names = columnOf(*w, 0);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    QCOMPARE(names.first(), QStringLiteral("A-1.b"));
    QCOMPARE(names.last(), aUmlaut);
    // The rows of one element stay in the order of its keys.
    QCOMPARE(rowsOf(*w).filter(QRegularExpression(QStringLiteral("^N1:"))),
             (QStringList{"N1:name:N1", "N1:pset:10", "N1:x:0", "N1:y:0"}));
    t->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(cells(), shown);
    // Sorted by hand the other way and back: the same again.
    t->sortByColumn(0, Qt::DescendingOrder);
    t->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(columnOf(*w, 0), names);
}

// The own model takes the listed elements as they are when it is first
// asked for (the plot tab shown): a value changed since the update is the
// new one, an element gone from the main model is left out.
void TestTarvoVecTable::ownModelTakenWhenFirstAskedFor()
{
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    w->on_showCat(QStringLiteral("pipes"));
    net.edges.at(QStringLiteral("P1"))[QStringLiteral("L")] = QStringLiteral("12");
    net.edges.erase(QStringLiteral("P2"));
    w->show();
    w->setCurrentIndex(1);
    QCOMPARE(int(w->ownModel().edges.size()), 1);
    QCOMPARE(w->ownModel().edges.at(QStringLiteral("P1")).at(QStringLiteral("L")), QStringLiteral("12"));
    QVERIFY(w->ownPlot()->plotItems->find(QStringLiteral("P1")));
    QVERIFY(!w->ownPlot()->plotItems->find(QStringLiteral("P2")));
    QCOMPARE(w->ownPlot()->settings.maxVal_edgeColor, 12.0);
    // The table still lists both rows of the update (sorted by value).
    QCOMPARE(columnOf(*w, 0), (QStringList{"P2", "P1"}));
}

void TestTarvoVecTable::plotTab()
{
    // The plot tab draws the listed elements in the own plot, placed into
    // the tab once; the quiet flag is off afterwards.
    WiringCheck check;
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    w->on_showCat(QStringLiteral("pipes"));
    w->show();
    QVERIFY(!quietMode());
    w->setCurrentIndex(1);
    QVERIFY(!quietMode());
    QVBoxLayout *layout = w->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_plot"));
    QCOMPARE(layout->count(), 1);
    QCOMPARE(layout->itemAt(0)->widget(), static_cast<QWidget *>(w->ownPlot()));
    QVERIFY(w->ownPlot()->isVisible());
    QVERIFY(w->ownPlot()->plotItems->find(QStringLiteral("P1")));
    QVERIFY(w->ownPlot()->plotItems->find(QStringLiteral("P2")));
    QVERIFY(!w->ownPlot()->plotItems->find(QStringLiteral("V1")));
    QCOMPARE(w->ownPlot()->settings.colorFunc, QStringLiteral("L"));
    QCOMPARE(w->ownPlot()->settings.minVal_edgeColor, 9.0);
    QCOMPARE(w->ownPlot()->settings.maxVal_edgeColor, 10.0);

    // Back and again: still one plot in the tab.
    w->setCurrentIndex(0);
    w->setCurrentIndex(1);
    QCOMPARE(layout->count(), 1);
    QVERIFY(!quietMode());

    // Deleting the window deletes the plot that sits in the tab.
    QPointer<NetPlot> plot = w->ownPlot();
    w.reset();
    QVERIFY(plot.isNull());
    QVERIFY_WIRED(check);
}

void TestTarvoVecTable::plotTabThrowing()
{
    // An edge whose end node is missing makes the colour range throw: the
    // failure is logged, and the quiet flag is off all the same.
    net.addElement(makeElement({{"name", "G1"}, {"type", "p"}, {"node1", "N1"}, {"node2", "ghost"},
                                {"D", "1"}}));
    CatMap cats = fixtureCats();
    cats.insert(QStringLiteral("ghost"), record("^G1$", {}, "^D$", {}));
    auto w = makeTable(QStringLiteral("L"), cats);
    w->on_showCat(QStringLiteral("ghost"));
    QCOMPARE(rowsOf(*w), QStringList{"G1:D:1"});
    LogCapture log;
    w->setCurrentIndex(1);
    QVERIFY(!quietMode());
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TarvoVecTable::showPlot")), 1);
}

// A plot tab left showing draws the rows of every refresh of the table that
// reaches it from the docks (the categories, "show in table" of the
// categories and of the search), without being chosen again.
void TestTarvoVecTable::plotTabShownDrawsEveryRefresh_data()
{
    QTest::addColumn<QString>("start");  // category shown when the tab is chosen
    QTest::addColumn<QString>("road");
    QTest::addColumn<QStringList>("drawn");  // edges of the plot afterwards
    // A refilled list makes its first category ("fromSearch") current.
    QTest::newRow("the categories change") << "pipes" << "categories" << QStringList{"P1", "P2", "V1"};
    QTest::newRow("a category is shown") << "fromSearch" << "show category" << QStringList{"P1", "P2"};
    QTest::newRow("the search's rows are shown") << "pipes" << "search" << QStringList{"P1", "P2", "V1"};
}

void TestTarvoVecTable::plotTabShownDrawsEveryRefresh()
{
    QFETCH(QString, start);
    QFETCH(QString, road);
    QFETCH(QStringList, drawn);
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    w->on_showCat(start);
    w->show();
    w->setCurrentIndex(1);
    QVERIFY(w->ownPlot()->plotItems->find(QStringLiteral("P1")));

    if (road == QLatin1String("categories")) {
        CatMap cats = fixtureCats();
        cats.insert(QStringLiteral("valves"), record({}, QStringLiteral("^v$"), {}, {}));
        w->on_updateCats(cats);
    } else if (road == QLatin1String("show category")) {
        w->on_showCat(QStringLiteral("pipes"));
    } else {
        w->on_useSearchConfig();
    }
    QCOMPARE(w->currentIndex(), 1);
    QStringList edgesDrawn;
    for (const char *name : {"P1", "P2", "V1"}) {
        const PlotItemRecord *r = w->ownPlot()->plotItems->find(QString::fromLatin1(name));
        if (r && r->curve && r->curve->plot())
            edgesDrawn << QString::fromLatin1(name);
    }
    QCOMPARE(edgesDrawn, drawn);
    QCOMPARE(w->ownPlot()->settings.maxVal_edgeColor, 10.0);
    QVERIFY(!quietMode());
}

// The plot's colour range is the range of the listed values: the least and
// the greatest element are drawn in the colours of its ends, not as out of
// range, also where single precision cannot hold the value.
void TestTarvoVecTable::plotRangeEnds_data()
{
    QTest::addColumn<QString>("least");
    QTest::addColumn<QString>("greatest");
    QTest::newRow("-1.387 .. 2.7183") << "-1.387" << "2.7183";
    QTest::newRow("0.1 .. 1.387") << "0.1" << "1.387";
    QTest::newRow("-0.7 .. -0.1") << "-0.7" << "-0.1";
}

void TestTarvoVecTable::plotRangeEnds()
{
    QFETCH(QString, least);
    QFETCH(QString, greatest);
    net.edges.at(QStringLiteral("P1"))[QStringLiteral("L")] = least;
    net.edges.at(QStringLiteral("P2"))[QStringLiteral("L")] = greatest;
    auto w = makeTable(QStringLiteral("L"), fixtureCats());
    w->on_showCat(QStringLiteral("pipes"));
    w->show();
    w->setCurrentIndex(1);
    NetPlot *plot = w->ownPlot();
    QVERIFY(plot);
    const PlotSettings &s = plot->settings;
    QCOMPARE(s.minVal_edgeColor, least.toDouble());
    QCOMPARE(s.maxVal_edgeColor, greatest.toDouble());
    auto penOf = [&](const char *name) {
        const PlotItemRecord *r = plot->plotItems->find(QString::fromUtf8(name));
        return r && r->curve ? r->curve->pen().color().name(QColor::HexArgb) : QString();
    };
    // Least and greatest together, so that either end shows.
    const QString expected = clampedHsvColor(s.lastColor, s.saturation, s.lightness).name(QColor::HexArgb)
                             + QLatin1Char(' ')
                             + clampedHsvColor(s.firstColor, s.saturation, s.lightness).name(QColor::HexArgb);
    QCOMPARE(penOf("P1") + QLatin1Char(' ') + penOf("P2"), expected);
}

void TestTarvoVecTable::closeDeletes()
{
    // The window deletes itself when closed, by either Close button.
    for (const char *button : {"pushButtonClose", "closePlotButton"}) {
        QPointer<TarvoVecTable> w = new TarvoVecTable(tmp.path(), &net, 0, selection.get());
        w->show();
        LogCapture log;
        child<QPushButton>(*w, button)->click();
        QTRY_VERIFY(w.isNull());
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Vector Table deleted.")), 1);
    }
}

QTEST_MAIN(TestTarvoVecTable)
#include "tst_tarvovectable.moc"
