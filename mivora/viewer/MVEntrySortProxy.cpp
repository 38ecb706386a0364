/*
 * Sorts an MVEntryModel's rows by its SortRole and finds rows by their display position.
 * Comparison reads the model's cached sort values directly, picks string, date or integer
 * comparison from the values' types, and breaks ties by source row so the sort is stable in both
 * directions. Row maps are read through RowRole, so each compact entry's map comes from the store
 * one row at a time.
 */
#include "MVEntrySortProxy.h"

#include "MVEntryModel.h"

#include <QDateTime>

MVEntrySortProxy::MVEntrySortProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(MVEntryModel::SortRole);
    // With dynamic sorting, the rows are re-sorted when the model signals dataChanged, as
    // replaceRow does.
    setDynamicSortFilter(true);
}

QList<QVariantMap> MVEntrySortProxy::arrangedRows() const
{
    QList<QVariantMap> rows;
    rows.reserve(rowCount());
    // Each row is read through rowAt, so every compact row costs one store query.
    for (int i = 0; i < rowCount(); ++i)
        rows << rowAt(i);
    return rows;
}

QVariantMap MVEntrySortProxy::rowAt(int proxyRow) const
{
    return data(index(proxyRow, 0), MVEntryModel::RowRole).toMap();
}

int MVEntrySortProxy::indexOfRow(const QVariantMap &row) const
{
    // A stored row is known by its id; the others by all their values.
    bool stored = false;
    // toLongLong sets stored only when the key holds a number. A map without entry.ROWID falls
    // through to the comparison of whole maps.
    const qint64 id = row.value(QStringLiteral("entry.ROWID")).toLongLong(&stored);
    if (stored)
        return indexOfRowId(id);
    for (int i = 0; i < rowCount(); ++i) {
        // Compares whole maps, and each rowAt may query the store.
        if (rowAt(i) == row)
            return i;
    }
    return -1;
}

int MVEntrySortProxy::indexOfRowId(qint64 rowId) const
{
    const auto *model = qobject_cast<const MVEntryModel *>(sourceModel());
    if (!model)
        return -1;
    // Matches on the compact rows' ids, which needs no store access, then maps the first match to
    // its display row.
    for (int i = 0; i < model->rowCount(); ++i) {
        if (model->entryRow(i).rowId == rowId)
            return mapFromSource(model->index(i, 0)).row();
    }
    return -1;
}

bool MVEntrySortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *model = qobject_cast<const MVEntryModel *>(sourceModel());
    if (!model)
        return QSortFilterProxyModel::lessThan(left, right);
    // These are the same cached values that data() returns for SortRole.
    const QVariant &a = model->sortValue(left.row(), left.column());
    const QVariant &b = model->sortValue(right.row(), right.column());
    int order = 0;
    // A string on either side selects string comparison. It is locale-aware, so titles sort by the
    // user's locale rather than by code point.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        order = QString::localeAwareCompare(a.toString(), b.toString());
    } else if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        // A missing date sorts first.
        order = !x.isValid() ? (y.isValid() ? -1 : 0) : (!y.isValid() ? 1 : (x < y ? -1 : (x > y ? 1 : 0)));
    } else {
        // Flags and any other values compare as 64-bit integers, and a value that is not a number
        // becomes 0.
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        order = x < y ? -1 : (x > y ? 1 : 0);
    }
    if (order != 0)
        return order < 0;
    // Equal values keep the list's order whichever way the column sorts.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}
