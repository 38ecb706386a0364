/*
 * Holds the entry table's rows as EntryRow values and answers a view's requests from them,
 * building each column's value per role through the value transformers. Rows arrive either as
 * whole maps, which setRows converts, or as compact rows through setEntryRows. A compact row's
 * whole map is fetched from the default database on demand in rows() and rowMap(), with the row's
 * own read status and flag laid over it. SortRole values are cached per column in mSortValues:
 * sortValue fills a column on first request, each reset empties every column, and replaceRow
 * patches one row in the columns already built.
 */
#include "MVEntryModel.h"

#include "EntryPage.h"
#include "MVFlagSortDescriptor.h"
#include "ValueTransformers.h"

#include "DatabaseTool.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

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

// Icon and FeedTitle share the feed URL as their key. For a map row, columnValue reads the
// column's value under this key.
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
    QList<EntryRow> entries;
    entries.reserve(rows.size());
    for (const QVariantMap &row : rows)
        entries << EntryRow::fromMap(row);
    // Converting the whole list first lets views see a single model reset rather than one change
    // per row.
    setEntryRows(std::move(entries));
}

void MVEntryModel::setEntryRows(QList<EntryRow> rows)
{
    beginResetModel();
    mRows = std::move(rows);
    // Each column's cache is emptied in place rather than dropped, and an empty list is what makes
    // sortValue rebuild it. Values left from the old list would be read by row numbers that now
    // name other entries.
    for (QList<QVariant> &values : mSortValues)
        values = QList<QVariant>();
    endResetModel();
}

QList<QVariantMap> MVEntryModel::rows() const
{
    // Only compact rows need the store. Map rows, such as search results, are returned as they
    // are.
    QList<qint64> ids;
    for (const EntryRow &row : mRows) {
        if (!row.map)
            ids << row.rowId;
    }
    QHash<qint64, QVariantMap> stored;
    // One query covers all ids. The results are indexed by entry.ROWID, so each compact row finds
    // its map whatever order the store returns them in.
    if (DatabaseTool *store = DatabaseTool::defaultDatabase(); store && !ids.isEmpty()) {
        for (const QVariantMap &row : store->entriesWithRowIds(ids))
            stored.insert(row.value(QStringLiteral("entry.ROWID")).toLongLong(), row);
    }
    QList<QVariantMap> maps;
    maps.reserve(mRows.size());
    for (const EntryRow &row : mRows) {
        if (row.map) {
            maps << *row.map;
        } else {
            // An entry that is no longer stored gives an empty map here, which still receives the
            // row's read status and flag below.
            QVariantMap map = stored.value(row.rowId);
            map.insert(QStringLiteral("entry.read_status"), row.readStatusValue());
            map.insert(QStringLiteral("entry.flag"), row.flagValue());
            maps << map;
        }
    }
    return maps;
}

QVariantMap MVEntryModel::rowMap(int row) const
{
    if (row < 0 || row >= mRows.size())
        return {};
    const EntryRow &entry = mRows.at(row);
    if (entry.map)
        return *entry.map;
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    // This is a one-id query. value(0) yields an empty map when there is no store or no such row.
    QVariantMap map = store ? store->entriesWithRowIds({entry.rowId}).value(0) : QVariantMap();
    // Returning early keeps an unstored entry's map empty, unlike rows(), which still adds the
    // read status and flag.
    if (map.isEmpty())
        return map;
    // The list's own changes are the newest.
    map.insert(QStringLiteral("entry.read_status"), entry.readStatusValue());
    map.insert(QStringLiteral("entry.flag"), entry.flagValue());
    return map;
}

void MVEntryModel::replaceRow(int row, const QVariantMap &values)
{
    if (row < 0 || row >= mRows.size())
        return;
    // The row takes the new values first, so the cached sort values below are computed from them.
    mRows[row].updateFrom(values);
    for (int column = 0; column < ColumnCount; ++column) {
        // Only columns whose cache has already been built are patched. An empty cache is built
        // whole on the next sortValue call.
        if (!mSortValues[column].isEmpty())
            mSortValues[column][row] = columnValue(mRows.at(row), column, SortRole);
    }
    // One signal covers every column of the row. A proxy with dynamic sorting, such as
    // MVEntrySortProxy, re-sorts on it.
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
    // Rejects invalid indexes and indexes with a valid parent. The table is flat, since rowCount
    // and columnCount give 0 under any valid parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == RowRole)
        return rowMap(index.row());
    // SortRole is served from the cache, so data() and the sort proxy's lessThan see the same
    // value.
    if (role == SortRole)
        return sortValue(index.row(), index.column());
    return columnValue(mRows.at(index.row()), index.column(), role);
}

const QVariant &MVEntryModel::sortValue(int row, int column) const
{
    // mSortValues is mutable so that this const method can fill a column's cache on first use.
    // Sorting a list of 1000 entries by date builds 1000 values once, and each comparison then
    // reads two of them.
    QList<QVariant> &values = mSortValues[column];
    if (values.isEmpty()) {
        values.reserve(mRows.size());
        for (const EntryRow &each : mRows)
            values << columnValue(each, column, SortRole);
    }
    // row must lie in 0..rowCount()-1 and column below ColumnCount.
    return values.at(row);
}

QVariant MVEntryModel::columnValue(const EntryRow &row, int column, int role) const
{
    // A row of its own map shows the map's values as they are; a compact
    // row its fields.
    const auto value = [&]() -> QVariant {
        // A map row reads the value under the column's sort key, so Icon and FeedTitle both read
        // entry.rdf_uri.
        if (row.map)
            return row.map->value(columnSortKey(column));
        switch (column) {
        case Title:
            return row.title;
        case Icon:
        case FeedTitle:
            return row.rdfUri;
        case Flag:
            return row.flagValue();
        case Date:
            // noDate marks a missing date and becomes an invalid QVariant. toDateTime turns it
            // into an invalid QDateTime, which the sort proxy places first.
            return row.dateMs == EntryRow::noDate ? QVariant()
                                                  : QVariant(QDateTime::fromMSecsSinceEpoch(row.dateMs, Qt::UTC));
        default:
            return {};
        }
    };
    switch (column) {
    case Title:
        if (role == Qt::DisplayRole || role == SortRole || role == Qt::ToolTipRole)
            return value().toString();
        // The title's foreground follows the read status: a map row's stored entry.read_status, or
        // a compact row's own field.
        if (role == Qt::ForegroundRole)
            return ReadStatusTransformer(row.map ? row.map->value(QStringLiteral("entry.read_status"))
                                                 : row.readStatusValue());
        break;
    case Icon:
        if (role == Qt::DecorationRole)
            return FeedIconTransformer(value());
        if (role == SortRole)
            return value().toString();
        break;
    case Flag:
        if (role == Qt::DecorationRole)
            return FlagTransformer(value());
        // Flags sort by number, and a missing or non-numeric flag counts as 0.
        if (role == SortRole)
            return MVFlagSortDescriptor::sortValue(value());
        break;
    case Date:
        // The date is shown through EntryPage's text but sorts by the QDateTime itself, so the
        // order does not depend on the text format.
        if (role == Qt::DisplayRole)
            return EntryPage::dateText(value().toDateTime());
        if (role == SortRole)
            return value().toDateTime();
        break;
    case FeedTitle:
        // The site column sorts by the same transformed value it shows.
        if (role == Qt::DisplayRole || role == SortRole)
            return FeedTitleTransformer(value());
        break;
    default:
        break;
    }
    return {};
}

QVariant MVEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display text is given. Icon and Flag get an empty title.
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
