#pragma once
// The rows of the value table window: seven text columns kept in one plain
// vector, shown by a table view.  The last column is a rank, kept as a number
// and shown right-aligned in nine characters, or as "x" for no rank.
//
// Nothing is editable; every cell can be selected and dragged.  Sorting by a
// column is stable, as the item table's was: the rank column compares its
// texts by code units (a locale that collates blanks away leaves the ranks in
// order), the other columns compare their texts as the item table did
// (QString::localeAwareCompare).  GUI thread only.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

class VecTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int columns = 7;
    static constexpr int rankColumn = 6;

    // One row: the texts of the first six columns and its rank (0: "x").
    // A rank must stay below 10^9, so that its nine characters sort as the
    // number does.
    struct Row
    {
        QString texts[rankColumn];
        int rank = 0;
    };

    explicit VecTableModel(QObject *parent = nullptr);

    // The header texts of the seven columns (missing ones empty).
    void setHeaders(const QStringList &headers);
    QString headerText(int column) const;

    // Every row replaced at once (one reset of the views).
    void setRows(std::vector<Row> rows);
    int rows() const { return int(m_rows.size()); }
    // The text shown in a cell; empty outside the table.
    QString text(int row, int column) const;
    // A rank as its cell shows it: right-aligned in nine characters, "x"
    // for 0.
    static QString rankText(int rank);
    // New ranks, one per row in the order shown (missing ones 0).
    void setRanks(const std::vector<int> &ranks);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stable: rows of equal texts keep their order, in both directions.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<Row> m_rows;
    QString m_headers[columns];
};
