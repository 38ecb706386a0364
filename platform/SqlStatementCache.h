#pragma once

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// Compiled statements of one connection, kept by their text so that a
// statement run again is not compiled again. The cache is bounded: when it
// is full it is emptied. Not thread-safe; its connection serialises use.
class SqlStatementCache {
public:
    explicit SqlStatementCache(sqlite3 *db) : mDb(db) {}
    ~SqlStatementCache();
    SqlStatementCache(const SqlStatementCache &) = delete;
    SqlStatementCache &operator=(const SqlStatementCache &) = delete;

    // The compiled statement for the text, or null with the connection's
    // error set. A text holding more than one statement is refused
    // (*trailing set to true), so values can never smuggle in a second one.
    sqlite3_stmt *statement(const QString &text, bool *trailing);

    // Finalises every statement.
    void clear();

private:
    static constexpr int kCapacity = 64;

    sqlite3 *mDb;
    QHash<QString, sqlite3_stmt *> mStatements;
};
