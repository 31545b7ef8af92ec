// The value table's rows: what a cell shows, the stable sort by a column in
// both directions, the rank column's order, and indexes kept across a sort.

#include "docks/vectablemodel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

// Rows "id:name" with a rank; the id goes into the type column so the order
// of equal names can be read back.
std::vector<VecTableModel::Row> makeRows(const QStringList &names, const QList<int> &ranks)
{
    std::vector<VecTableModel::Row> rows;
    for (int i = 0; i < names.size(); ++i) {
        VecTableModel::Row r;
        r.texts[0] = names.at(i);
        r.texts[1] = QString::number(i);
        r.rank = ranks.value(i);
        rows.push_back(std::move(r));
    }
    return rows;
}

// The ids (type column) in the order shown.
QStringList ids(const VecTableModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, 1).data().toString();
    return out;
}

} // namespace

class TestVecTableModel : public QObject
{
    Q_OBJECT

private slots:
    void cells();
    void sort_data();
    void sort();
    void rankOrderIsTheTextOrder();
    void manyRowsAsAStableSortOfTheTexts();
    void indexesFollowTheirRows();
};

void TestVecTableModel::cells()
{
    VecTableModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setHeaders({"name", "type", "property", "value", "unit", "result\n(L)", "numsort"});
    auto rows = makeRows({"P1", "P2"}, {7, 0});
    rows[0].texts[3] = QStringLiteral("2.5");
    m.setRows(std::move(rows));

    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.columnCount(), 7);
    QCOMPARE(m.rowCount(m.index(0, 0)), 0);
    QCOMPARE(m.headerData(5, Qt::Horizontal).toString(), QStringLiteral("result\n(L)"));
    // Rows are numbered from 1, as the item table numbered them.
    QCOMPARE(m.headerData(1, Qt::Vertical).toInt(), 2);
    QCOMPARE(m.index(0, 3).data().toString(), QStringLiteral("2.5"));
    QCOMPARE(m.index(0, 3).data(Qt::EditRole).toString(), QStringLiteral("2.5"));
    QCOMPARE(m.index(0, 6).data().toString(), QStringLiteral("        7"));
    QCOMPARE(m.index(1, 6).data().toString(), QStringLiteral("x"));
    QCOMPARE(m.text(0, 6), QStringLiteral("        7"));
    QCOMPARE(m.text(2, 0), QString());
    QCOMPARE(m.text(0, 7), QString());
    // Only the rank column is aligned right.
    QCOMPARE(m.index(0, 6).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!m.index(0, 0).data(Qt::TextAlignmentRole).isValid());
    // Selectable and draggable, never editable.
    for (int c = 0; c < 7; ++c)
        QCOMPARE(m.flags(m.index(1, c)),
                 Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);

    // New ranks reach the views.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.setRanks({0, 3});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m.text(0, 6), QStringLiteral("x"));
    QCOMPARE(m.text(1, 6), QStringLiteral("        3"));
}

void TestVecTableModel::sort_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("ranks");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");

    const QStringList names{"b", "a", "b", "c", "a"};
    // Equal names keep their order in both directions.
    QTest::newRow("name, ascending") << names << QList<int>{} << 0 << true
                                     << QStringList{"1", "4", "0", "2", "3"};
    QTest::newRow("name, descending") << names << QList<int>{} << 0 << false
                                      << QStringList{"3", "0", "2", "1", "4"};
    // Ranks by number, "x" after them; the other way "x" first.
    const QList<int> ranks{2, 0, 10, 1, 0};
    QTest::newRow("rank, ascending") << names << ranks << 6 << true
                                     << QStringList{"3", "0", "2", "1", "4"};
    QTest::newRow("rank, descending") << names << ranks << 6 << false
                                      << QStringList{"1", "4", "2", "0", "3"};
    QTest::newRow("no such column") << names << ranks << 7 << true
                                    << QStringList{"0", "1", "2", "3", "4"};
    QTest::newRow("empty") << QStringList{} << QList<int>{} << 0 << true << QStringList{};
}

void TestVecTableModel::sort()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, ranks);
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);

    VecTableModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setRows(makeRows(names, ranks));
    m.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QCOMPARE(ids(m), order);
}

void TestVecTableModel::rankOrderIsTheTextOrder()
{
    // The rank column sorts as its texts do by code units, whatever the
    // numbers' widths.
    const QList<int> ranks{999999999, 0, 10, 1, 100000, 9, 0, 123456789};
    VecTableModel m;
    QStringList names;
    for (int i = 0; i < ranks.size(); ++i)
        names << QStringLiteral("n");
    m.setRows(makeRows(names, ranks));
    QStringList texts;
    for (int r = 0; r < m.rowCount(); ++r)
        texts << m.text(r, VecTableModel::rankColumn);
    std::stable_sort(texts.begin(), texts.end());
    m.sort(VecTableModel::rankColumn, Qt::AscendingOrder);
    QStringList shown;
    for (int r = 0; r < m.rowCount(); ++r)
        shown << m.text(r, VecTableModel::rankColumn);
    QCOMPARE(shown, texts);
}

void TestVecTableModel::manyRowsAsAStableSortOfTheTexts()
{
    // Many rows of few distinct names and ranks, sorted each way by each
    // column: the rows the model shows are those of a stable sort of the
    // texts, none lost or doubled.
    QStringList names;
    QList<int> ranks;
    quint32 seed = 7;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        names << QStringLiteral("n%1").arg((seed >> 16) % 37);
        ranks << int((seed >> 8) % 50);
    }
    for (int column : {0, VecTableModel::rankColumn}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            VecTableModel m;
            m.setRows(makeRows(names, ranks));
            // Expected: (text, id) pairs stably sorted by text.
            std::vector<std::pair<QString, QString>> expected;
            for (int r = 0; r < m.rowCount(); ++r)
                expected.emplace_back(m.text(r, column), m.text(r, 1));
            std::stable_sort(expected.begin(), expected.end(), [&](const auto &a, const auto &b) {
                return order == Qt::AscendingOrder ? a.first < b.first : b.first < a.first;
            });
            m.sort(column, order);
            for (int r = 0; r < m.rowCount(); ++r) {
                QCOMPARE(m.text(r, column), expected[size_t(r)].first);
                QCOMPARE(m.text(r, 1), expected[size_t(r)].second);
                QCOMPARE(m.text(r, 0), names.at(m.text(r, 1).toInt()));
            }
        }
    }
}

void TestVecTableModel::indexesFollowTheirRows()
{
    VecTableModel m;
    m.setRows(makeRows({"c", "a", "b"}, {}));
    const QPersistentModelIndex c(m.index(0, 2));
    const QPersistentModelIndex b(m.index(2, 0));
    m.sort(0, Qt::AscendingOrder);
    QCOMPARE(c.row(), 2);
    QCOMPARE(c.column(), 2);
    QCOMPARE(b.row(), 1);
    QCOMPARE(m.index(c.row(), 0).data().toString(), QStringLiteral("c"));
    QCOMPARE(m.index(b.row(), 0).data().toString(), QStringLiteral("b"));

    // A new set of rows leaves no index behind.
    m.setRows(makeRows({"z"}, {}));
    QVERIFY(!c.isValid());
}

QTEST_MAIN(TestVecTableModel)
#include "tst_vectablemodel.moc"
