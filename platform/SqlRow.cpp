/*
 * Reads the statement's current row through SQLite's column calls, so every accessor is valid only
 * while the statement stays on that row; value() leaves conversion to SqlValue, as query results
 * do.
 */
#include "SqlRow.h"

#include "SqlValue.h"

#include <sqlite3.h>

int SqlRow::count() const
{
    return sqlite3_column_count(mStmt);
}

bool SqlRow::isNull(int column) const
{
    return sqlite3_column_type(mStmt, column) == SQLITE_NULL;
}

qint64 SqlRow::integer(int column) const
{
    return sqlite3_column_int64(mStmt, column);
}

QByteArrayView SqlRow::utf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mStmt, column));
    // A null pointer gives a null view, which text() turns into a null QString.
    if (!text)
        return {};
    return QByteArrayView(text, sqlite3_column_bytes(mStmt, column));
}

QString SqlRow::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
}

QVariant SqlRow::value(int column) const
{
    return SqlValue::column(mStmt, column);
}
