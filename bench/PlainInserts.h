#pragma once

// The baseline the reader's store is measured against: the same entries as
// plain prepared sqlite3 inserts into one table, in one transaction.

#include "SqlDateText.h"

#include <QElapsedTimer>
#include <QString>

#include <sqlite3.h>

namespace bench {

inline bool bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

// Seconds for the inserts into a new database at the path; negative on
// failure. `forEachEntry(insert)` calls insert(feedAddress, entry) for every
// entry, where entry has the getters of an entry record.
template <class ForEachEntry>
double plainInserts(const QString &path, ForEachEntry forEachEntry)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_exec(db,
                 "CREATE TABLE entry (ROWID INTEGER PRIMARY KEY, rdf_uri TEXT, link TEXT, title TEXT, description "
                 "TEXT, date DATETIME, creator TEXT, content TEXT, category TEXT, read_status NUMERIC, flag NUMERIC);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO entry (rdf_uri, link, title, description, date, creator, content, category, "
                       "read_status, flag) VALUES (?,?,?,?,?,?,?,?,?,?);",
                       -1, &stmt, nullptr);
    QElapsedTimer timer;
    timer.start();
    bool ok = stmt && sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    forEachEntry([&](const QString &address, const auto &entry) {
        if (!ok)
            return;
        ok = bindText(stmt, 1, address) && bindText(stmt, 2, entry.link()) && bindText(stmt, 3, entry.title())
            && bindText(stmt, 4, entry.description()) && bindText(stmt, 5, SqlDateText::toText(entry.date()))
            && bindText(stmt, 6, entry.creator()) && bindText(stmt, 7, entry.content())
            && bindText(stmt, 8, entry.category()) && sqlite3_bind_int(stmt, 9, 1) == SQLITE_OK
            && sqlite3_bind_int(stmt, 10, 0) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    });
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok ? seconds : -1;
}

} // namespace bench
