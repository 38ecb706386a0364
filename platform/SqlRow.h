#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

// The current row of a statement being read with SqlDatabase::readRows:
// its columns by position, valid only until the next row. Texts are read
// in place, so that a read of many rows builds only the values it keeps.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt *stmt) : mStmt(stmt) {}

    int count() const;
    bool isNull(int column) const;
    // An integer column's value (0 for null; texts and reals converted as
    // SQLite converts them).
    qint64 integer(int column) const;
    // A text column's UTF-8 bytes, without a copy; empty for null.
    QByteArrayView utf8(int column) const;
    QString text(int column) const;
    // The column as SqlDatabase::query gives it (dates of DATETIME columns
    // as date-times).
    QVariant value(int column) const;

private:
    sqlite3_stmt *mStmt;
};
