#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariantMap>

// The entries on display, one Database row per table row, in the order the
// outline handed them over. The columns show the row's values through the
// value transformers; RowRole gives the whole row, SortRole what a column
// sorts by.
class MVEntryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Title = 0, Icon, Flag, Date, FeedTitle, ColumnCount };
    enum Role { RowRole = Qt::UserRole + 1, SortRole };

    explicit MVEntryModel(QObject *parent = nullptr);

    // The identifiers of the columns: "title", "icon", "flag", "date",
    // "feed_title".
    static QString columnIdentifier(int column);
    // The row key a column is ordered by ("entry.title", ...).
    static QString columnSortKey(int column);

    void setRows(const QList<QVariantMap> &rows);
    const QList<QVariantMap> &rows() const { return mRows; }
    // Puts the row in place of the one at that position.
    void replaceRow(int row, const QVariantMap &values);

    // What the row sorts by in the column (SortRole), kept until the rows
    // change so that sorting a long list reads each row once.
    const QVariant &sortValue(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant columnValue(const QVariantMap &row, int column, int role) const;

    QList<QVariantMap> mRows;
    mutable QList<QVariant> mSortValues[ColumnCount];
};
