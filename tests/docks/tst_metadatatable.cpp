/*
 * Tests a three-column tree of attribute names against the catalogue singleton. main prepares a
 * temporary home with an attribute file and sets the environment before the application exists,
 * then hands over to Qt Test. Around each test function and data row, init builds a fresh wiring
 * check and table, and cleanup deletes the table before that check is evaluated. Expected names
 * and long names are read from the catalogue at run time, while the expected descriptions are
 * written out in the data rows.
 */
#include <QtTest>

#include "docks/metadatatable.h"
#include "logcapture.h"
#include "model/csvproperties.h"
#include "model/netmetadata.h"
#include "wiringcheck.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeWidget>

// The metadata table over a catalogue whose user folder holds a small
// attribute table: no gas-percentage and no visualisation property, names
// whose order differs with and without case, an attribute named like an
// element type.

namespace {

// Plain function pointers, not pointers to member functions: GCC 12 with
// -fsanitize=undefined compiles a call through a member-function pointer
// read from this table at a variable index as a call of the first entry,
// so that the sanitizer build compared every category with the element
// types.
using NameList = QStringList (*)(const NetMetaData &);

struct Category
{
    const char *name;
    // Takes a lambda without captures, as only such a lambda converts to a plain function pointer.
    NameList names;
};

// The order matters: an entry's index is also the position of its top-level item in the tree.
// namesAndDescriptions_data writes these positions as plain numbers (0 ElementTypes, 3 GeomParms,
// 4 ScenParms, 5 ResultParms), so an entry inserted here shifts them.
const Category categories[] = {
    {"ElementTypes", [](const NetMetaData &m) { return m.getElementTypes(); }},
    {"NodeFunctions", [](const NetMetaData &m) { return m.getNodeFunctions(); }},
    {"EdgeFunctions", [](const NetMetaData &m) { return m.getEdgeFunctions(); }},
    {"GeomParms", [](const NetMetaData &m) { return m.getGeomParms(); }},
    {"ScenParms", [](const NetMetaData &m) { return m.getScenParms(); }},
    {"ResultParms", [](const NetMetaData &m) { return m.getResultParms(); }},
    {"GasParms", [](const NetMetaData &m) { return m.getGasParms(); }},
    {"VisParms", [](const NetMetaData &m) { return m.getVisParms(); }},
};

// Compares column 0 of the direct children exactly, with case, and returns the first match or
// null. The item passed in must exist, as it is used without a test.
QTreeWidgetItem *child(const QTreeWidgetItem *top, const QString &shortName)
{
    for (int i = 0; i < top->childCount(); ++i)
        if (top->child(i)->text(0) == shortName)
            return top->child(i);
    return nullptr;
}

} // namespace

class tst_metadatatable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void form();
    void categories_data();
    void categories();
    void namesAndDescriptions_data();
    void namesAndDescriptions();
    void destructorLogs();

private:
    WiringCheck *check = nullptr;
    MetaDataTable *table = nullptr;
    QTreeWidget *tree = nullptr;
};

void tst_metadatatable::init()
{
    // Created before the table so that it is in place while the table builds and connects itself.
    check = new WiringCheck;
    table = new MetaDataTable;
    tree = table->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    // A failure in init makes Qt Test skip the test function, so the tests can use tree without
    // asking again.
    QVERIFY(tree);
}

void tst_metadatatable::cleanup()
{
    // Null after destructorLogs, which deletes the table itself; deleting null does nothing.
    delete table;
    table = nullptr;
    QVERIFY_WIRED(*check);
    delete check;
    check = nullptr;
}

void tst_metadatatable::form()
{
    QCOMPARE(table->objectName(), QStringLiteral("MetaDataTable"));
    QCOMPARE(table->windowTitle(), QStringLiteral("MetaData"));
    QCOMPARE(table->size(), QSize(600, 415));
    QCOMPARE(table->minimumSize(), QSize(500, 360));
    QCOMPARE(tree->columnCount(), 3);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("ShortNames"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("LongNames"));
    QCOMPARE(tree->headerItem()->text(2), QStringLiteral("Description (Attribute.csv)"));
    QCOMPARE(tree->columnWidth(0), 160);
    QCOMPARE(tree->columnWidth(1), 180);
    QCOMPARE(tree->columnWidth(2), 200);
    QVERIFY(!tree->isSortingEnabled());
    // One item for each entry of the categories array.
    QCOMPARE(tree->topLevelItemCount(), 8);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QVERIFY(!tree->topLevelItem(i)->isExpanded());
        QVERIFY(tree->topLevelItem(i)->text(1).isEmpty());
        QVERIFY(tree->topLevelItem(i)->text(2).isEmpty());
    }
}

void tst_metadatatable::categories_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    int position = 0;
    // The "::" is needed because the member function categories hides the array of the same name
    // inside the class.
    for (const Category &c : ::categories)
        QTest::newRow(c.name) << position++ << QString::fromLatin1(c.name);
}

// Each category in its place, titled with its count, its names those of the
// catalogue sorted without regard to case (the fixture's "alpha", "Beta" and
// "Zeta" sort differently with case).
void tst_metadatatable::categories()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    const NetMetaData *meta = NetMetaData::instance();
    QStringList names = ::categories[position].names(*meta);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    const QTreeWidgetItem *top = tree->topLevelItem(position);
    QVERIFY(top);
    QCOMPARE(top->text(0), name + QStringLiteral(" (%1)").arg(names.size()));
    QStringList shown;
    for (int i = 0; i < top->childCount(); ++i)
        shown << top->child(i)->text(0);
    QCOMPARE(shown, names);
    // The literal zero pins the two empty categories; the comparison above would also pass if
    // catalogue and table agreed on some other number.
    if (name == QLatin1String("GasParms") || name == QLatin1String("VisParms")) {
        QCOMPARE(top->text(0), name + QStringLiteral(" (0)"));
        QCOMPARE(top->childCount(), 0);
    } else {
        QVERIFY(top->childCount() > 0);
    }
    if (name == QLatin1String("GeomParms")) {
        const int a = shown.indexOf(QStringLiteral("alpha"));
        const int b = shown.indexOf(QStringLiteral("Beta"));
        const int z = shown.indexOf(QStringLiteral("Zeta"));
        // indexOf gives -1 for a missing name, so a >= 0 together with the rising order also
        // proves that "Beta" and "Zeta" were found.
        QVERIFY(a >= 0 && a < b && b < z);
    }
}

void tst_metadatatable::namesAndDescriptions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("description");
    QTest::newRow("geometry attribute") << 3 << "Beta" << "Second letter";
    QTest::newRow("attribute named like a type") << 3 << "c" << "Attribute named like the compressor type";
    QTest::newRow("fallback without row") << 5 << "CB_info" << "";
    QTest::newRow("scenario attribute") << 4 << "qset" << "Flow set point";
    // "c" is listed twice, as an attribute at position 3 and as an element type here; the
    // attribute's description must not appear on the type.
    QTest::newRow("element type, attribute of its name") << 0 << "c" << "";
    QTest::newRow("element type") << 0 << "p" << "";
}

void tst_metadatatable::namesAndDescriptions()
{
    QFETCH(int, position);
    QFETCH(QString, shortName);
    QFETCH(QString, description);
    const NetMetaData *meta = NetMetaData::instance();
    const QTreeWidgetItem *item = child(tree->topLevelItem(position), shortName);
    QVERIFY2(item, qPrintable(shortName));
    // Position 0 holds element types, whose long names have their own lookup; for "c" the property
    // lookup would ask for the attribute instead.
    const QString longName =
        position == 0 ? meta->getTypeLongName(shortName) : meta->getPropLongName(shortName);
    // Keeps the next comparison from passing on two empty strings.
    QVERIFY(!longName.isEmpty());
    QCOMPARE(item->text(1), longName);
    QCOMPARE(item->text(2), description);
}

void tst_metadatatable::destructorLogs()
{
    LogCapture log;
    delete table;
    // Keeps cleanup from deleting the table a second time.
    table = nullptr;
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("~MetaDataTable")), 1);
}

int main(int argc, char **argv)
{
    // Before the catalogue is built: a home whose user folder holds the table.
    QTemporaryDir home;
    const QString userDir = home.path() + QStringLiteral("/user");
    // QFile::copy does not create folders, so the user folder has to exist first.
    QDir().mkpath(userDir);
    if (!QFile::copy(QStringLiteral(TARVO_TEST_DATA "/metadatatable/Attribute.csv"),
                     userDir + QStringLiteral("/Attribute.csv"))) {
        fprintf(stderr, "cannot copy the attribute table\n");
        return 1;
    }
    // Has to precede the first NetMetaData::instance(). The temporary folder stays until main
    // returns, so it outlasts the test run.
    qputenv("TARVOHOME", home.path().toUtf8());
    QApplication app(argc, argv);
    tst_metadatatable test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_metadatatable.moc"
