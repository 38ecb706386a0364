#pragma once

#include "EntryRow.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantMap>

// The entries on display, one table row per entry, in the order the
// outline handed them over. Rows are kept compact (EntryRow: what the
// columns show, and the row id); a view's values are built when it asks for
// them, and a row's whole map is fetched from the store only when one is
// wanted. Rows handed over as maps (search results) keep their maps. The
// columns show the values through the value transformers; RowRole gives the
// whole row, SortRole what a column sorts by.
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
    void setEntryRows(QList<EntryRow> rows);
    // Every row as a whole map (fetched from the store for compact rows).
    QList<QVariantMap> rows() const;
    const EntryRow &entryRow(int row) const { return mRows.at(row); }
    // The row's whole map: its own, or the store's with the list's read
    // status and flag; empty when the entry is no longer stored.
    QVariantMap rowMap(int row) const;
    // The row, as the store's whole row (or its own map), was changed so:
    // the list takes the values it shows.
    void replaceRow(int row, const QVariantMap &values);

    // What the row sorts by in the column (SortRole), kept until the rows
    // change so that sorting a long list reads each row once.
    const QVariant &sortValue(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant columnValue(const EntryRow &row, int column, int role) const;

    QList<EntryRow> mRows;
    mutable QList<QVariant> mSortValues[ColumnCount];
};
