// The general setting "use comma" in every file and copy of table values:
// the value table's CSV file and its clipboard copy, and the search dock's
// results file.  A number in the value column gets a decimal comma while the
// setting is "1"; a text keeps its points, and every other column its text.

#include "docks/catmap.h"
#include "docks/tarvosearch.h"
#include "docks/tarvovectable.h"
#include "model/netdata.h"
#include "plot/selection.h"
#include "services/tarvodialogs.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include "elementfixtures.h"
#include "testfiles.h"
#include "wiringcheck.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Where table values leave the program.
enum class Place { TableFile, TableClipboard, SearchResultsFile };

const char *placeName(Place place)
{
    switch (place) {
    case Place::TableFile: return "value table's CSV file";
    case Place::TableClipboard: return "value table's clipboard copy";
    case Place::SearchResultsFile: return "search results file";
    }
    return "";
}

// One node whose properties (none with a unit, so shown as they stand) hold
// a text with points and numbers.
void fillNetwork(NetData &net)
{
    net.addElement(makeElement({{"name", "N1"},
                                {"type", "n"},
                                {"x", "0"},
                                {"y", "0"},
                                {"pic", "demo.geom_nodename.png"},
                                {"version", "1.2.3"},
                                {"ratio", "1.5"},
                                {"tiny", "-2.5e-05"},
                                {"whole", "42"}}));
}

} // namespace

class TestDecimalComma : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tarvoGeneralProps::load(QString(), QString());
        initUnitTables();
        QVERIFY(tmp.isValid());
    }

    void valueColumn_data();
    void valueColumn();

private:
    QTemporaryDir tmp;
};

void TestDecimalComma::valueColumn_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("written"); // the value column as written

    const struct
    {
        const char *key;
        const char *withComma;
        const char *without;
    } values[] = {
        {"pic", "demo.geom_nodename.png", "demo.geom_nodename.png"},
        {"version", "1.2.3", "1.2.3"},
        {"ratio", "1,5", "1.5"},
        {"tiny", "-2,5e-05", "-2.5e-05"},
        {"whole", "42", "42"},
    };
    for (Place place : {Place::TableFile, Place::TableClipboard, Place::SearchResultsFile}) {
        for (const auto &v : values) {
            for (bool comma : {true, false}) {
                QTest::addRow("%s: %s, use comma %d", placeName(place), v.key, comma ? 1 : 0)
                    << int(place) << QString::fromLatin1(v.key) << comma
                    << QString::fromLatin1(comma ? v.withComma : v.without);
            }
        }
    }
}

void TestDecimalComma::valueColumn()
{
    QFETCH(int, place);
    QFETCH(QString, key);
    QFETCH(bool, comma);
    QFETCH(QString, written);
    WiringCheck check;
    tarvoGeneralProps::set(QStringLiteral("use comma"), comma ? QStringLiteral("1") : QStringLiteral("0"));
    NetData net;
    fillNetwork(net);
    const QString raw = net.nodes.begin()->second.value(key);
    const QString file = tmp.path() + QStringLiteral("/values.csv");
    QFile::remove(file);
    TarvoDialogs::ChooserGuard chooser([&](const TarvoDialogs::Request &) {
        TarvoDialogs::Answer a;
        a.accepted = true;
        a.fileName = file;
        return a;
    });

    // The line of the property: name, type, key and value, then the unit
    // (none) and, in the table, the raw text in the result column.
    QString expected = QStringLiteral("\"N1\";\"n\";\"%1\";\"%2\";\"\";").arg(key, written);
    QString text;
    switch (Place(place)) {
    case Place::TableFile:
    case Place::TableClipboard: {
        Selection selection(&net);
        auto table = std::make_unique<TarvoVecTable>(tmp.path(), &net, 0, &selection);
        table->setAttribute(Qt::WA_DeleteOnClose, false);
        CatMap cats;
        CatRecord record;
        record.name = QStringLiteral("^N1$");
        record.prop = QStringLiteral("^") + key + QStringLiteral("$");
        cats.insert(QStringLiteral("fromSearch"), record);
        table->initLists(QStringLiteral("ratio"), cats);
        QCOMPARE(table->findChild<QTableView *>(QStringLiteral("tableWidget"))->model()->rowCount(), 1);
        expected += QStringLiteral("\"%1\";").arg(raw);
        if (Place(place) == Place::TableFile) {
            table->findChild<QPushButton *>(QStringLiteral("pushButtonSave"))->click();
            text = QString::fromUtf8(readFile(file));
        } else {
            QTableView *view = table->findChild<QTableView *>(QStringLiteral("tableWidget"));
            view->selectAll();
            QApplication::clipboard()->clear();
            QTest::keySequence(table.get(), QKeySequence::Copy);
            text = QApplication::clipboard()->text();
        }
        break;
    }
    case Place::SearchResultsFile: {
        TarvoSearch dock(&net);
        dock.findChild<QPushButton *>(QStringLiteral("pushButton_regex"))->setChecked(true);
        auto *name = dock.findChild<QLineEdit *>(QStringLiteral("lineEdit_name"));
        auto *prop = dock.findChild<QLineEdit *>(QStringLiteral("lineEdit_prop"));
        name->setText(QStringLiteral("^N1$"));
        prop->setText(QStringLiteral("^") + key + QStringLiteral("$"));
        QTest::keyClick(prop, Qt::Key_Return);
        dock.findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        text = QString::fromLatin1(readFile(file));
        // The search lines keep their points whatever the setting.
        QVERIFY2(text.contains(QStringLiteral("PropertyRestriction:;\"^%1$\";").arg(key)), qPrintable(text));
        break;
    }
    }
    QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("expected %1 in\n%2").arg(expected, text)));
    QVERIFY_WIRED(check);
}

QTEST_MAIN(TestDecimalComma)
#include "tst_decimalcomma.moc"
