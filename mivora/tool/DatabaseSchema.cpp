#include "DatabaseSchema.h"

#include "SqlDatabase.h"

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
    QList<SqlColumn> columns = feedColumns();
    columns << SqlColumn{QStringLiteral("content"), SqlColumn::Type::Text}
            << SqlColumn{QStringLiteral("category"), SqlColumn::Type::Text}
            << SqlColumn{QStringLiteral("read_status"), SqlColumn::Type::Number}
            << SqlColumn{QStringLiteral("flag"), SqlColumn::Type::Number};
    return columns;
}

} // namespace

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
    return table == feedTable() ? QStringLiteral("rdf_uri") : QStringLiteral("link");
}

bool DatabaseSchema::splitKey(const QString &key, QString *table, QString *column)
{
    const qsizetype dot = key.indexOf(u'.');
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
    return table + u'.' + column;
}
