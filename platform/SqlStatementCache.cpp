/*
 * Compiles SQL texts into statements of one connection and keeps each under its text, so a text
 * run again gets the same statement back. clear(), also run by the destructor, finalises them all.
 */
#include "SqlStatementCache.h"

#include <sqlite3.h>

namespace {

// True for a null or empty tail, or one of only blanks, line breaks and semicolons, so "SELECT 1;
// " still counts as one statement.
bool onlySpaceOrSemicolons(const char *tail)
{
    for (; tail && *tail; ++tail) {
        const char c = *tail;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';')
            return false;
    }
    return true;
}

} // namespace

SqlStatementCache::~SqlStatementCache()
{
    clear();
}

sqlite3_stmt *SqlStatementCache::statement(const QString &text, bool *trailing)
{
    *trailing = false;
    if (sqlite3_stmt *cached = mStatements.value(text))
        return cached;
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(mDb, utf8.constData(), static_cast<int>(utf8.size()) + 1,
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (!onlySpaceOrSemicolons(tail)) {
        sqlite3_finalize(stmt);
        *trailing = true;
        return nullptr;
    }
    // A full cache is emptied rather than trimmed: with 64 texts stored, a 65th finalises all of
    // them before it is inserted.
    if (mStatements.size() >= kCapacity)
        clear();
    mStatements.insert(text, stmt);
    return stmt;
}

void SqlStatementCache::clear()
{
    for (sqlite3_stmt *stmt : std::as_const(mStatements))
        sqlite3_finalize(stmt);
    mStatements.clear();
}
