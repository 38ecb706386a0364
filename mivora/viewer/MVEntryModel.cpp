#include "MVEntryModel.h"

#include "EntryPage.h"
#include "MVFlagSortDescriptor.h"
#include "ValueTransformers.h"

#include <QDateTime>

MVEntryModel::MVEntryModel(QObject *parent) : QAbstractTableModel(parent) {}

QString MVEntryModel::columnIdentifier(int column)
{
    switch (column) {
    case Title:
        return QStringLiteral("title");
    case Icon:
        return QStringLiteral("icon");
    case Flag:
        return QStringLiteral("flag");
    case Date:
        return QStringLiteral("date");
    case FeedTitle:
        return QStringLiteral("feed_title");
    default:
        return {};
    }
}

QString MVEntryModel::columnSortKey(int column)
{
    switch (column) {
    case Title:
        return QStringLiteral("entry.title");
    case Flag:
        return QStringLiteral("entry.flag");
    case Date:
        return QStringLiteral("entry.date");
    case Icon:
    case FeedTitle:
        return QStringLiteral("entry.rdf_uri");
    default:
        return {};
    }
}

void MVEntryModel::setRows(const QList<QVariantMap> &rows)
{
    beginResetModel();
    mRows = rows;
    for (QList<QVariant> &values : mSortValues)
        values.clear();
    endResetModel();
}

void MVEntryModel::replaceRow(int row, const QVariantMap &values)
{
    if (row < 0 || row >= mRows.size())
        return;
    mRows[row] = values;
    for (int column = 0; column < ColumnCount; ++column) {
        if (!mSortValues[column].isEmpty())
            mSortValues[column][row] = columnValue(values, column, SortRole);
    }
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int MVEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
}

int MVEntryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MVEntryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantMap &row = mRows.at(index.row());
    if (role == RowRole)
        return row;
    if (role == SortRole)
        return sortValue(index.row(), index.column());
    return columnValue(row, index.column(), role);
}

const QVariant &MVEntryModel::sortValue(int row, int column) const
{
    QList<QVariant> &values = mSortValues[column];
    if (values.isEmpty()) {
        values.reserve(mRows.size());
        for (const QVariantMap &each : mRows)
            values << columnValue(each, column, SortRole);
    }
    return values.at(row);
}

QVariant MVEntryModel::columnValue(const QVariantMap &row, int column, int role) const
{
    const QVariant value = row.value(columnSortKey(column));
    switch (column) {
    case Title:
        if (role == Qt::DisplayRole || role == SortRole || role == Qt::ToolTipRole)
            return value.toString();
        if (role == Qt::ForegroundRole)
            return ReadStatusTransformer(row.value(QStringLiteral("entry.read_status")));
        break;
    case Icon:
        if (role == Qt::DecorationRole)
            return FeedIconTransformer(value);
        if (role == SortRole)
            return value.toString();
        break;
    case Flag:
        if (role == Qt::DecorationRole)
            return FlagTransformer(value);
        if (role == SortRole)
            return MVFlagSortDescriptor::sortValue(value);
        break;
    case Date:
        if (role == Qt::DisplayRole)
            return EntryPage::dateText(value.toDateTime());
        if (role == SortRole)
            return value.toDateTime();
        break;
    case FeedTitle:
        if (role == Qt::DisplayRole || role == SortRole)
            return FeedTitleTransformer(value);
        break;
    default:
        break;
    }
    return {};
}

QVariant MVEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Title:
        return tr("Title");
    case Date:
        return tr("Date");
    case FeedTitle:
        return tr("Site");
    default:
        return QString();
    }
}
