/*
 * Describes the reader's two tables, feed and entry, with their columns and key columns, and
 * checks whether a database file made elsewhere holds nothing but that schema. checkForeign walks
 * sqlite_master in rowid order: each table must be a known one made by a plain CREATE TABLE, with
 * only known, non-hidden columns; each index must match a known index by name, table, column order
 * and being plain; any other object rejects the file. Missing tables and columns only clear
 * *current. Result rows are read through field, which accepts bare or table-prefixed keys.
 */
#include "DatabaseSchema.h"

#include "SqlDatabase.h"

#include <algorithm>

namespace {

QList<SqlColumn> feedColumns()
{
    return {{SqlDatabase::RowIdColumn, SqlColumn::Type::RowId},  {QStringLiteral("rdf_uri"), SqlColumn::Type::Text},
            {QStringLiteral("link"), SqlColumn::Type::Text},     {QStringLiteral("title"), SqlColumn::Type::Text},
            {QStringLiteral("description"), SqlColumn::Type::Text}, {QStringLiteral("date"), SqlColumn::Type::DateTime},
            {QStringLiteral("creator"), SqlColumn::Type::Text}};
}

QList<SqlColumn> entryColumns()
{
    // Entry rows share the feed's seven columns, in the same order, then add four of their own.
    QList<SqlColumn> columns = feedColumns();
    columns << SqlColumn{QStringLiteral("content"), SqlColumn::Type::Text}
            << SqlColumn{QStringLiteral("category"), SqlColumn::Type::Text}
            << SqlColumn{QStringLiteral("read_status"), SqlColumn::Type::Number}
            << SqlColumn{QStringLiteral("flag"), SqlColumn::Type::Number};
    return columns;
}

// A column of a result row, whether the row keys it by its name alone or,
// for a column read from a table, as "table.column".
QVariant field(const QVariantMap &row, const QString &column)
{
    // The exact key wins; otherwise the first key in the map's sorted order that ends in ".name",
    // e.g. "x.name", is taken.
    const auto it = row.constFind(column);
    if (it != row.cend())
        return it.value();
    const QString suffix = u'.' + column;
    for (auto key = row.cbegin(); key != row.cend(); ++key) {
        if (key.key().endsWith(suffix))
            return key.value();
    }
    return {};
}

// The indexes the reader makes, by name: table and columns. The first two
// are made now; the others by earlier versions, which files from other
// machines may still hold.
struct IndexShape {
    const char *name;
    const char *table;
    QStringList columns;
};

const QList<IndexShape> &ownIndexes()
{
    // Matched by exact name; a known name on another table is rejected too.
    static const QList<IndexShape> indexes{
        {"feed_rdf_uri", "feed", {QStringLiteral("rdf_uri")}},
        {"entry_rdf_uri_link_read", "entry", {QStringLiteral("rdf_uri"), QStringLiteral("link"), QStringLiteral("read_status")}},
        {"entry_rdf_uri_link", "entry", {QStringLiteral("rdf_uri"), QStringLiteral("link")}},
        {"entry_rdf_uri", "entry", {QStringLiteral("rdf_uri")}},
        {"entry_link_rdf_uri", "entry", {QStringLiteral("link"), QStringLiteral("rdf_uri")}},
    };
    return indexes;
}

bool isOwnIndex(SqlDatabase &db, const QString &name, const QString &table, QString *reason)
{
    const auto shape = std::find_if(ownIndexes().cbegin(), ownIndexes().cend(),
                                    [&](const IndexShape &index) { return name == QLatin1String(index.name); });
    if (shape == ownIndexes().cend() || table != QLatin1String(shape->table)) {
        *reason = QStringLiteral("the database holds an index of its own: %1").arg(name);
        return false;
    }
    // A partial or unique index, or one on an expression, is not ours.
    const SqlResult list = db.tryQuery(
        {QStringLiteral("SELECT \"unique\",partial FROM pragma_index_list(?) WHERE name=?;"), {table, name}});
    // An expression column has no name, reads as an empty string, and so never matches.
    const SqlResult info = db.tryQuery({QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno;"), {name}});
    QStringList columns;
    for (const QVariantMap &row : info.rows())
        columns << field(row, QStringLiteral("name")).toString();
    const bool plain = list.ok() && list.rowCount() == 1
        && field(list.rows()[0], QStringLiteral("unique")).toInt() == 0
        && field(list.rows()[0], QStringLiteral("partial")).toInt() == 0;
    // Order matters: (link, rdf_uri) only matches entry_link_rdf_uri.
    if (!plain || !info.ok() || columns != shape->columns) {
        *reason = QStringLiteral("the index %1 is not the reader's").arg(name);
        return false;
    }
    return true;
}

bool hasOwnColumns(SqlDatabase &db, const QString &table, bool *current, QString *reason)
{
    const SqlResult columns =
        db.tryQuery({QStringLiteral("SELECT name,hidden FROM pragma_table_xinfo(?) ORDER BY cid;"), {table}});
    // No rows, as for a failed query, rejects the table.
    if (!columns.ok() || columns.rowCount() == 0) {
        *reason = QStringLiteral("the columns of %1 cannot be read").arg(table);
        return false;
    }
    QStringList names;
    for (const QVariantMap &row : columns.rows()) {
        const QString name = field(row, QStringLiteral("name")).toString();
        // A generated or hidden column computes its value when read.
        if (!DatabaseSchema::hasColumn(table, name) || field(row, QStringLiteral("hidden")).toInt() != 0) {
            *reason = QStringLiteral("the table %1 holds a column of its own: %2").arg(table, name);
            return false;
        }
        names << name;
    }
    for (const SqlColumn &column : DatabaseSchema::columns(table)) {
        // A known column the file lacks keeps the file acceptable but marks it not current.
        if (!names.contains(column.name))
            *current = false;
    }
    return true;
}

} // namespace

bool DatabaseSchema::checkForeign(SqlDatabase &db, bool *current, QString *reason)
{
    *current = true;
    const SqlResult schema =
        db.tryQuery({QStringLiteral("SELECT type,name,tbl_name,sql FROM sqlite_master ORDER BY rowid;"), {}});
    if (!schema.ok()) {
        *reason = db.lastError();
        return false;
    }
    QStringList tablesFound;
    for (const QVariantMap &row : schema.rows()) {
        const QString type = field(row, QStringLiteral("type")).toString();
        const QString name = field(row, QStringLiteral("name")).toString();
        const QString table = field(row, QStringLiteral("tbl_name")).toString();
        // Whitespace is collapsed before the prefix test, so "CREATE VIRTUAL TABLE" fails it and
        // that table is rejected.
        const QString sql = field(row, QStringLiteral("sql")).toString().simplified();
        if (type == QLatin1String("table")) {
            // SQLite's own statistics, which its optimiser writes: data only.
            if (name == QLatin1String("sqlite_stat1") || name == QLatin1String("sqlite_stat4"))
                continue;
            if (!tables().contains(name) || !sql.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive)) {
                *reason = QStringLiteral("the database holds a table of its own: %1").arg(name);
                return false;
            }
            // The first failing table stops the walk and leaves its reason.
            if (!hasOwnColumns(db, name, current, reason))
                return false;
            tablesFound << name;
        } else if (type == QLatin1String("index")) {
            if (!isOwnIndex(db, name, table, reason))
                return false;
        } else {
            *reason = QStringLiteral("the database holds a %1: %2").arg(type, name);
            return false;
        }
    }
    // A table that is missing is made, empty, like a missing column.
    for (const QString &table : tables()) {
        if (!tablesFound.contains(table))
            *current = false;
    }
    return true;
}

const QString &DatabaseSchema::feedTable()
{
    static const QString name = QStringLiteral("feed");
    return name;
}

const QString &DatabaseSchema::entryTable()
{
    static const QString name = QStringLiteral("entry");
    return name;
}

const QStringList &DatabaseSchema::tables()
{
    static const QStringList names{feedTable(), entryTable()};
    return names;
}

const QList<SqlColumn> &DatabaseSchema::columns(const QString &table)
{
    static const QList<SqlColumn> feed = feedColumns();
    static const QList<SqlColumn> entry = entryColumns();
    // An unknown table gets the empty list, so hasColumn is false for every column of it.
    static const QList<SqlColumn> none;
    if (table == feedTable())
        return feed;
    if (table == entryTable())
        return entry;
    return none;
}

bool DatabaseSchema::hasColumn(const QString &table, const QString &column)
{
    const QList<SqlColumn> &all = columns(table);
    return std::any_of(all.cbegin(), all.cend(), [&](const SqlColumn &c) { return c.name == column; });
}

QString DatabaseSchema::keyColumn(const QString &table)
{
    // rdf_uri for feed; link for entry and for any other name.
    return table == feedTable() ? QStringLiteral("rdf_uri") : QStringLiteral("link");
}

bool DatabaseSchema::splitKey(const QString &key, QString *table, QString *column)
{
    // Splits at the first dot: "entry.title" gives entry and title; "entry.a.b" asks for a column
    // "a.b" and fails.
    const qsizetype dot = key.indexOf(u'.');
    // No dot, or one at the start, fails; the outputs are only written on success.
    if (dot <= 0)
        return false;
    const QString t = key.left(dot);
    const QString c = key.mid(dot + 1);
    if (!hasColumn(t, c))
        return false;
    *table = t;
    *column = c;
    return true;
}

QString MakeTableColumn(const QString &table, const QString &column)
{
    // The inverse of splitKey: "entry" and "link" give "entry.link".
    return table + u'.' + column;
}
