#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QVariantMap>

// The entry table's order over an MVEntryModel: the rows in display order
// (the "arranged" rows) and the current sorting. Ties keep the entries'
// order in the list, so sorting is stable.
class MVEntrySortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit MVEntrySortProxy(QObject *parent = nullptr);

    // The rows in display order.
    QList<QVariantMap> arrangedRows() const;
    QVariantMap rowAt(int proxyRow) const;
    // The first display row whose values all equal the row's; -1 when none.
    int indexOfRow(const QVariantMap &row) const;
    // The display row of the stored entry with that row id; -1 when none.
    int indexOfRowId(qint64 rowId) const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
