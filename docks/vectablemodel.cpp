/*
 * Holds the table's rows in a vector and reports each change of rows, ranks, headers or order to
 * the attached views. Cell text comes from one bounds-checked lookup, which builds the rank text
 * from the stored number on demand. New ranks leave the order alone, so a caller that wants rank
 * order sets the ranks first and sorts afterwards. Sorting works out a permutation, then moves the
 * rows and the persistent indexes by it.
 */
#include "vectablemodel.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

// A rank's place among the rank texts: numbers of nine characters sort as
// the numbers do, and "x" after every one of them.
int rankKey(int rank)
{
    // Rows without a rank therefore come last in ascending order and first in descending order.
    return rank > 0 ? rank : INT_MAX;
}

} // namespace

VecTableModel::VecTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void VecTableModel::setHeaders(const QStringList &headers)
{
    for (int c = 0; c < columns; ++c)
        m_headers[c] = headers.value(c);
    emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

QString VecTableModel::headerText(int column) const
{
    return column >= 0 && column < columns ? m_headers[column] : QString();
}

void VecTableModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString VecTableModel::rankText(int rank)
{
    if (rank <= 0)
        return QStringLiteral("x");
    // Rank 42 becomes seven blanks and "42".
    return QStringLiteral("%1").arg(rank, 9, 10, QLatin1Char(' '));
}

QString VecTableModel::text(int row, int column) const
{
    if (row < 0 || row >= rows() || column < 0 || column >= columns)
        return QString();
    const Row &r = m_rows[size_t(row)];
    return column == rankColumn ? rankText(r.rank) : r.texts[column];
}

void VecTableModel::setRanks(const std::vector<int> &ranks)
{
    // Ranks go by current row position, so they must be computed after the last sort; surplus ones
    // are ignored.
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].rank = r < ranks.size() ? ranks[r] : 0;
    if (!m_rows.empty())
        emit dataChanged(index(0, rankColumn), index(rows() - 1, rankColumn),
                         {Qt::DisplayRole, Qt::EditRole});
}

int VecTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : rows();
}

int VecTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant VecTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows() || index.column() >= columns)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == rankColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant VecTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    // Rows are numbered from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags VecTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

void VecTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columns)
        return;
    const size_t n = m_rows.size();
    // The rank column compares numbers read once into a plain array.
    std::vector<int> keys;
    if (column == rankColumn) {
        keys.resize(n);
        for (size_t r = 0; r < n; ++r)
            keys[r] = rankKey(m_rows[r].rank);
    }
    auto less = [&](int a, int b) {
        if (column == rankColumn)
            return keys[size_t(a)] < keys[size_t(b)];
        return m_rows[size_t(a)].texts[column].localeAwareCompare(m_rows[size_t(b)].texts[column]) < 0;
    };
    // Descending swaps the arguments instead of negating the result: equal rows still compare as
    // not before each other, which the stable sort needs to keep their order.
    auto before = [&](int a, int b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); };

    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    // Rows already in order stay where they are: a stable sort moves none.
    if (std::is_sorted(perm.begin(), perm.end(), before))
        return;
    std::stable_sort(perm.begin(), perm.end(), before);

    // Must come before any row moves, so that views can save what depends on the old layout.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row r takes the row that stood at perm[r]: the cycles of the
    // permutation are walked in place.
    std::vector<int> newRowOf(n);
    // The inverse of perm: perm {2, 0, 1} gives newRowOf {1, 2, 0}, so old row 0 ends up in row 1.
    for (size_t r = 0; r < n; ++r)
        newRowOf[size_t(perm[r])] = int(r);
    std::vector<bool> done(n, false);
    for (size_t start = 0; start < n; ++start) {
        if (done[start])
            continue;
        // With perm {2, 0, 1}, row 0 is held, row 0 takes row 2, row 2 takes row 1, and row 1
        // takes the held row. Marking each as done keeps a later start from moving it again.
        Row held = std::move(m_rows[start]);
        size_t r = start;
        while (size_t(perm[r]) != start) {
            m_rows[r] = std::move(m_rows[size_t(perm[r])]);
            done[r] = true;
            r = size_t(perm[r]);
        }
        m_rows[r] = std::move(held);
        done[r] = true;
    }
    // Persistent indexes, such as those behind a view's selection, follow their rows to the new
    // places.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from)
        to << index(newRowOf[size_t(i.row())], i.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
