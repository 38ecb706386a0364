#include "SqlDatabase.h"

#include "RegularFile.h"
#include "SqlException.h"
#include "SqlStatementCache.h"
#include "SqlValue.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

const QString SqlDatabase::RowIdColumn = QStringLiteral("ROWID");
const QString SqlDatabase::ExceptionName = QStringLiteral("SqlException");

namespace {

// Caps on what one statement may read or write, so that a hostile or broken
// file gives an error instead of exhausting memory.
constexpr int kMaxValueBytes = 64 * 1024 * 1024;
constexpr int kMaxStatementBytes = 4 * 1024 * 1024;
constexpr int kBusyTimeoutMs = 5000;

QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString declaration(SqlColumn::Type type)
{
    switch (type) {
    case SqlColumn::Type::RowId:
        return QStringLiteral("INTEGER PRIMARY KEY");
    case SqlColumn::Type::Text:
        return QStringLiteral("TEXT");
    case SqlColumn::Type::Number:
        return QStringLiteral("NUMERIC");
    case SqlColumn::Type::DateTime:
        return QStringLiteral("DATETIME");
    }
    return QStringLiteral("TEXT");
}

bool validIdentifier(const QString &name)
{
    return !name.isEmpty() && !name.contains(QChar(0));
}

// The first value of every row of a one-column result, as text.
QStringList firstColumn(const SqlResult &result)
{
    QStringList texts;
    for (const QVariantMap &row : result.rows()) {
        if (!row.isEmpty())
            texts << row.first().toString();
    }
    return texts;
}

// The text of the connection's last error, or the message given for it.
// Where the file itself failed (it could not be opened, read or written),
// the system's reason ("Permission denied", "No space left on device") says
// what the library's catch-all ("unable to open database file", "disk I/O
// error") does not. The library keeps that reason for the last call that
// failed, or else for the last failed read or write of the main file.
// A full disk is told as the system tells it: the library keeps no errno
// for it. A write refused for the folder (the journal or log cannot be made
// in a read-only folder) is the system's refusal too.
QString errorText(sqlite3 *db, const char *message = nullptr)
{
    const int extended = sqlite3_extended_errcode(db);
    const int code = extended & 0xff;
    if (code == SQLITE_FULL)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    if (code == SQLITE_IOERR || code == SQLITE_CANTOPEN || extended == SQLITE_READONLY_DIRECTORY) {
        int reason = sqlite3_system_errno(db);
        if (reason == 0)
            sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &reason);
        if (reason == 0 && extended == SQLITE_READONLY_DIRECTORY)
            reason = EACCES;
        if (reason != 0)
            return QString::fromLocal8Bit(std::strerror(reason));
    }
    return QString::fromUtf8(message ? message : sqlite3_errmsg(db));
}

// Why the database at the path may not be opened: something other than a
// regular file in place of it or, unless it is read as it is, in place of
// one of the files the library keeps beside it. The library opens each of
// those it finds, and opening a FIFO waits for a writer for ever. Empty when
// it may be opened.
QString notOpenableReason(const QString &path, bool withSideFiles)
{
    if (RegularFile::isOtherThanRegular(path))
        return QStringLiteral("not a regular file");
    if (!withSideFiles)
        return {};
    // A link is no side file either: the library opens the index through
    // no link ("Too many levels of symbolic links"), and would create the
    // log where a link to nothing points.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        if (RegularFile::isOtherThanRegular(side) || QFileInfo(side).isSymLink())
            return QStringLiteral("%1 beside it is not a regular file").arg(QFileInfo(path).fileName() + QLatin1String(suffix));
    }
    return {};
}

// The check's verdict as a reason: the lines that name the fault, without
// the heading of the database they are in ("*** in database main ***").
QString damageText(const QString &verdict)
{
    QStringList lines = verdict.split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("*** in database ")); });
    return lines.isEmpty() ? QStringLiteral("the database check failed") : lines.join(QStringLiteral("; "));
}

// Resets a statement and its values when the run ends, however it ends.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt *stmt) : mStmt(stmt) {}
    ~StatementReset()
    {
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
    }
    StatementReset(const StatementReset &) = delete;
    StatementReset &operator=(const StatementReset &) = delete;

private:
    sqlite3_stmt *mStmt;
};

} // namespace

SqlDatabase::SqlDatabase() = default;

SqlDatabase::~SqlDatabase()
{
    close();
}

bool SqlDatabase::open(const QString &path)
{
    return openWith(path.toUtf8(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool SqlDatabase::openReadOnly(const QString &path)
{
    // "immutable": the file is read as it is, without locks, journal or log.
    const QFileInfo info(path);
    if (path.isEmpty() || path.contains(QChar(0)))
        return openWith(QByteArray(), SQLITE_OPEN_READONLY);
    return openWith(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?immutable=1",
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

bool SqlDatabase::openToRead(const QString &path)
{
    if (!openWith(path.toUtf8(), SQLITE_OPEN_READONLY))
        return false;
    QMutexLocker lock(&mMutex);
    // A read-only connection runs no checkpoint, but the close of the last
    // connection would still try one: it is turned off outright.
    sqlite3_db_config(mDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return true;
}

bool SqlDatabase::openWith(const QByteArray &name, int flags)
{
    QMutexLocker lock(&mMutex);
    closeLocked();
    mLastError.clear();
    mOpenFailedOnContents = false;
    mOpenFailedOnJournal = false;
    if (name.isEmpty() || name.contains('\0')) {
        mLastError = QStringLiteral("no database file given");
        return false;
    }
    // A file read as it is (by a URI) has nothing beside it that is read.
    const bool asItIs = (flags & SQLITE_OPEN_URI) != 0;
    const QString reason =
        notOpenableReason(asItIs ? QUrl::fromEncoded(name).toLocalFile() : QString::fromUtf8(name), !asItIs);
    if (!reason.isEmpty()) {
        mLastError = reason;
        return false;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        mLastError = db ? errorText(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kMaxStatementBytes);
    // A file from elsewhere is data, not code: no schema writes, no
    // functions with side effects in its views and triggers, and double
    // quotes are always names, never texts.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Reading the schema is the first access to the file; a file that is no
    // database fails here, before anything has been written to it.
    char *error = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &error) != SQLITE_OK) {
        const int extended = sqlite3_extended_errcode(db);
        const int code = extended & 0xff;
        mOpenFailedOnContents = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        // A connection that only reads cannot play back a journal that an
        // interrupted write left beside the file.
        mOpenFailedOnJournal = extended == SQLITE_READONLY_ROLLBACK;
        mLastError = mOpenFailedOnJournal ? QStringLiteral("a journal of an interrupted write is beside it")
                                          : errorText(db, error);
        sqlite3_free(error);
        sqlite3_close(db);
        return false;
    }
    mDb = db;
    mCache = std::make_unique<SqlStatementCache>(db);
    return true;
}

void SqlDatabase::close()
{
    QMutexLocker lock(&mMutex);
    closeLocked();
}

void SqlDatabase::closeLocked()
{
    if (!mDb)
        return;
    if (mTransactionOpen)
        commitLocked();
    mCache.reset();
    for (sqlite3_stmt *stmt : std::as_const(mPrepared))
        sqlite3_finalize(stmt);
    mPrepared.clear();
    sqlite3_close_v2(mDb);
    mDb = nullptr;
    mTransactionOpen = false;
    mTransactionFailed = false;
    mStepOpen = false;
    mCompactPending = false;
}

bool SqlDatabase::isOpen() const
{
    return mDb != nullptr;
}

QStringList SqlDatabase::tables()
{
    QStringList names = firstColumn(
        tryQuery({QStringLiteral("SELECT name FROM sqlite_master WHERE type=? ORDER BY rowid;"), {QStringLiteral("table")}}));
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1String("sqlite_")); });
    return names;
}

QStringList SqlDatabase::columns(const QString &table)
{
    return firstColumn(tryQuery({QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid;"), {table}}));
}

bool SqlDatabase::createTable(const QString &table, const QList<SqlColumn> &columns)
{
    QMutexLocker lock(&mMutex);
    if (!validIdentifier(table) || columns.isEmpty())
        return failed(QStringLiteral("no table or no columns given"));
    QStringList parts;
    for (const SqlColumn &column : columns) {
        if (!validIdentifier(column.name))
            return failed(QStringLiteral("a column has no name"));
        parts << quoted(column.name) + u' ' + declaration(column.type);
    }
    return exec(QStringLiteral("CREATE TABLE %1 (%2);").arg(quoted(table), parts.join(u',')).toUtf8().constData());
}

bool SqlDatabase::addColumn(const QString &table, const SqlColumn &column)
{
    QMutexLocker lock(&mMutex);
    if (!validIdentifier(table) || !validIdentifier(column.name))
        return failed(QStringLiteral("no table or no column given"));
    return exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;")
                    .arg(quoted(table), quoted(column.name), declaration(column.type))
                    .toUtf8()
                    .constData());
}

bool SqlDatabase::dropColumn(const QString &table, const QString &column)
{
    QMutexLocker lock(&mMutex);
    if (!validIdentifier(table) || !validIdentifier(column))
        return failed(QStringLiteral("no table or no column given"));
    return exec(
        QStringLiteral("ALTER TABLE %1 DROP COLUMN %2;").arg(quoted(table), quoted(column)).toUtf8().constData());
}

bool SqlDatabase::createIndex(const QString &name, const QString &table, const QStringList &columns)
{
    QMutexLocker lock(&mMutex);
    if (!validIdentifier(name) || !validIdentifier(table) || columns.isEmpty())
        return failed(QStringLiteral("no index, table or columns given"));
    QStringList parts;
    for (const QString &column : columns) {
        if (!validIdentifier(column))
            return failed(QStringLiteral("a column has no name"));
        parts << quoted(column);
    }
    return exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3);")
                    .arg(quoted(name), quoted(table), parts.join(u','))
                    .toUtf8()
                    .constData());
}

SqlResult SqlDatabase::query(const SqlQuery &query)
{
    return run(query, true);
}

SqlResult SqlDatabase::tryQuery(const SqlQuery &query)
{
    return run(query, false);
}

SqlResult SqlDatabase::run(const SqlQuery &query, bool raise)
{
    QMutexLocker lock(&mMutex);
    mLastError.clear();
    const auto cannotRun = [&](const QString &reason) {
        failed(reason);
        if (raise)
            throw SqlException(ExceptionName, reason);
        return SqlResult();
    };
    if (!mDb)
        return cannotRun(QStringLiteral("the database is not open"));
    bool trailing = false;
    sqlite3_stmt *stmt = mCache->statement(query.statement, &trailing);
    if (!stmt)
        return cannotRun(trailing ? QStringLiteral("more than one statement in one query")
                                  : errorText(mDb));
    // Declared before the reset, so that the bytes bound by reference
    // outlive the statement's use of them.
    SqlValue::Kept kept;
    StatementReset reset(stmt);
    QString reason;
    if (!bindAndCheck(stmt, query.values, &reason, &kept)) {
        if (reason.isEmpty())
            return SqlResult();
        return cannotRun(reason);
    }
    // The columns are read once the first row is there: a kept statement
    // that the schema has changed since is compiled anew by that step, and
    // only then names the columns it now gives.
    int count = -1;
    QStringList keys;
    QVarLengthArray<bool, 16> dates;
    QList<QVariantMap> rows;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (count < 0) {
                count = sqlite3_column_count(stmt);
                for (int i = 0; i < count; ++i) {
                    keys << SqlValue::key(stmt, i);
                    dates.append(SqlValue::isDateColumn(stmt, i));
                }
            }
            QVariantMap row;
            for (int i = 0; i < count; ++i)
                row.insert(keys.at(i), SqlValue::column(stmt, i, dates.at(i)));
            rows << row;
        } else if (rc == SQLITE_DONE) {
            return SqlResult(true, std::move(rows));
        } else {
            failed(errorText(mDb));
            return SqlResult();
        }
    }
}

bool SqlDatabase::forEachRow(const SqlQuery &query, const std::function<bool(const QVariantMap &row)> &visit)
{
    QMutexLocker lock(&mMutex);
    mLastError.clear();
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    // A statement of its own, not the cache's: it stays open while visit
    // runs, and a long read must not hold a cached statement.
    const QByteArray utf8 = query.statement.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(mDb, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail) != SQLITE_OK
        || !stmt) {
        sqlite3_finalize(stmt);
        return failed(errorText(mDb));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owner(stmt, sqlite3_finalize);
    if (tail && QByteArray(tail).trimmed().replace(';', "").size() > 0)
        return failed(QStringLiteral("more than one statement in one query"));
    QString reason;
    if (!bindAndCheck(stmt, query.values, &reason, nullptr))
        return reason.isEmpty() ? false : failed(reason);
    int count = -1;
    QStringList keys;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW)
            return failed(errorText(mDb));
        if (count < 0) {
            count = sqlite3_column_count(stmt);
            for (int i = 0; i < count; ++i)
                keys << SqlValue::key(stmt, i);
        }
        QVariantMap row;
        for (int i = 0; i < count; ++i)
            row.insert(keys.at(i), SqlValue::column(stmt, i));
        if (!visit(row))
            return true;
    }
}

// Binds the values; false with the reason when they do not fit the
// statement, or false with an empty reason (and the failure noted) when the
// statement would write after the database rolled the transaction back.
bool SqlDatabase::bindAndCheck(sqlite3_stmt *stmt, const QVariantList &values, QString *reason,
                               SqlValue::Kept *kept)
{
    const int parameters = sqlite3_bind_parameter_count(stmt);
    if (parameters != values.size()) {
        *reason = QStringLiteral("%1 values for %2 parameters").arg(values.size()).arg(parameters);
        return false;
    }
    for (int i = 0; i < parameters; ++i) {
        if (!SqlValue::bind(stmt, i + 1, values.at(i), kept)) {
            *reason = QStringLiteral("value %1 cannot be bound").arg(i + 1);
            return false;
        }
    }
    // After the database has rolled back a failed transaction by itself,
    // further writes would each be saved on their own: refuse them, so the
    // transaction stays whole or nothing.
    if (mTransactionOpen && sqlite3_get_autocommit(mDb) && !sqlite3_stmt_readonly(stmt)) {
        failed(QStringLiteral("the transaction was rolled back"));
        return false;
    }
    return true;
}

int SqlDatabase::prepare(const QString &statement)
{
    QMutexLocker lock(&mMutex);
    if (!mDb) {
        failed(QStringLiteral("the database is not open"));
        return -1;
    }
    const QByteArray utf8 = statement.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(mDb, utf8.constData(), static_cast<int>(utf8.size()) + 1,
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        failed(errorText(mDb));
        return -1;
    }
    for (; tail && *tail; ++tail) {
        if (*tail != ' ' && *tail != '\n' && *tail != '\t' && *tail != '\r' && *tail != ';') {
            sqlite3_finalize(stmt);
            failed(QStringLiteral("more than one statement in one query"));
            return -1;
        }
    }
    mPrepared << stmt;
    return static_cast<int>(mPrepared.size() - 1);
}

bool SqlDatabase::runPrepared(int statement, const QVariantList &values, QList<QVariantList> *rows)
{
    QMutexLocker lock(&mMutex);
    mLastError.clear();
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    if (statement < 0 || statement >= mPrepared.size())
        return failed(QStringLiteral("no such prepared statement"));
    sqlite3_stmt *stmt = mPrepared.at(statement);
    SqlValue::Kept kept; // outlives the reset, as in run()
    StatementReset reset(stmt);
    QString reason;
    if (!bindAndCheck(stmt, values, &reason, &kept))
        return reason.isEmpty() ? false : failed(reason);
    int count = -1;
    QVarLengthArray<bool, 16> dates;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (!rows)
                continue;
            if (count < 0) {
                count = sqlite3_column_count(stmt);
                for (int i = 0; i < count; ++i)
                    dates.append(SqlValue::isDateColumn(stmt, i));
            }
            QVariantList row;
            row.reserve(count);
            for (int i = 0; i < count; ++i)
                row << SqlValue::column(stmt, i, dates.at(i));
            rows->append(std::move(row));
        } else if (rc == SQLITE_DONE) {
            return true;
        } else {
            return failed(errorText(mDb));
        }
    }
}

bool SqlDatabase::insertRow(const QString &table, const QStringList &columns, const QVariantList &values)
{
    if (!validIdentifier(table) || columns.size() != values.size())
        return refuse(QStringLiteral("no table, or not as many values as columns"));
    if (columns.isEmpty())
        return runWrite({QStringLiteral("INSERT INTO %1 DEFAULT VALUES;").arg(quoted(table)), {}});
    QStringList names;
    QStringList marks;
    for (const QString &column : columns) {
        if (!validIdentifier(column))
            return refuse(QStringLiteral("a column has no name"));
        names << quoted(column);
        marks << QStringLiteral("?");
    }
    return runWrite(
        {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(quoted(table), names.join(u','), marks.join(u',')),
         values});
}

bool SqlDatabase::updateRow(const QString &table, qint64 rowId, const QStringList &columns,
                            const QVariantList &values)
{
    if (!validIdentifier(table) || columns.isEmpty() || columns.size() != values.size())
        return refuse(QStringLiteral("no table, no columns, or not as many values as columns"));
    QStringList sets;
    for (const QString &column : columns) {
        if (!validIdentifier(column))
            return refuse(QStringLiteral("a column has no name"));
        sets << quoted(column) + QStringLiteral("=?");
    }
    QVariantList bound = values;
    bound << rowId;
    return runWrite({QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?;").arg(quoted(table), sets.join(u',')), bound});
}

bool SqlDatabase::deleteRows(const QString &table, const QList<qint64> &rowIds)
{
    if (!validIdentifier(table))
        return refuse(QStringLiteral("no table given"));
    const QString statement = QStringLiteral("DELETE FROM %1 WHERE rowid=?;").arg(quoted(table));
    for (qint64 rowId : rowIds) {
        if (!runWrite({statement, {rowId}}))
            return false;
    }
    return true;
}

bool SqlDatabase::deleteAllRows(const QString &table)
{
    if (!validIdentifier(table))
        return refuse(QStringLiteral("no table given"));
    return runWrite({QStringLiteral("DELETE FROM %1;").arg(quoted(table)), {}});
}

bool SqlDatabase::runWrite(const SqlQuery &query)
{
    return run(query, false).ok();
}

bool SqlDatabase::beginTransaction()
{
    QMutexLocker lock(&mMutex);
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    if (mTransactionOpen)
        return true;
    if (!exec("BEGIN;"))
        return false;
    mTransactionOpen = true;
    mTransactionFailed = false;
    mTransactionError.clear();
    mChangesMark = sqlite3_total_changes64(mDb);
    return true;
}

bool SqlDatabase::commit()
{
    QMutexLocker lock(&mMutex);
    return commitLocked();
}

bool SqlDatabase::commitLocked()
{
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    if (!mTransactionOpen)
        return failed(QStringLiteral("no transaction is open"));
    bool ok = false;
    if (mTransactionFailed || sqlite3_get_autocommit(mDb)) {
        mLastError = mTransactionError.isEmpty() ? QStringLiteral("the transaction was rolled back")
                                                 : mTransactionError;
    } else {
        ok = exec("COMMIT;");
    }
    endLocked();
    return ok;
}

bool SqlDatabase::rollback()
{
    QMutexLocker lock(&mMutex);
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    if (!mTransactionOpen)
        return failed(QStringLiteral("no transaction is open"));
    endLocked();
    return true;
}

// Rolls back whatever of the transaction is still pending, closes it and
// runs a compaction asked for meanwhile.
void SqlDatabase::endLocked()
{
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK;", nullptr, nullptr, nullptr);
    mTransactionOpen = false;
    mTransactionFailed = false;
    mStepOpen = false;
    if (mCompactPending) {
        mCompactPending = false;
        compactLocked();
    }
}

bool SqlDatabase::inTransaction()
{
    QMutexLocker lock(&mMutex);
    return mTransactionOpen;
}

bool SqlDatabase::hasChanges()
{
    QMutexLocker lock(&mMutex);
    return mDb && mTransactionOpen && !sqlite3_get_autocommit(mDb) && sqlite3_total_changes64(mDb) != mChangesMark;
}

qint64 SqlDatabase::rowsChanged()
{
    QMutexLocker lock(&mMutex);
    return mDb ? sqlite3_total_changes64(mDb) : 0;
}

bool SqlDatabase::save()
{
    QMutexLocker lock(&mMutex);
    if (!mDb || !mTransactionOpen)
        return true;
    bool ok = false;
    if (!mTransactionFailed && !sqlite3_get_autocommit(mDb))
        ok = exec("COMMIT;");
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK;", nullptr, nullptr, nullptr);
    mStepOpen = false;
    if (!ok)
        mTransactionFailed = true; // the end of the transaction reports it
    if (sqlite3_exec(mDb, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK)
        failed(errorText(mDb));
    mChangesMark = sqlite3_total_changes64(mDb);
    return ok;
}

bool SqlDatabase::revert()
{
    QMutexLocker lock(&mMutex);
    if (!mDb || !mTransactionOpen)
        return true;
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK;", nullptr, nullptr, nullptr);
    mStepOpen = false;
    mTransactionFailed = false;
    mTransactionError.clear();
    const bool ok = exec("BEGIN;");
    mChangesMark = sqlite3_total_changes64(mDb);
    return ok;
}

bool SqlDatabase::beginStep()
{
    QMutexLocker lock(&mMutex);
    if (!mDb || !mTransactionOpen || mTransactionFailed || mStepOpen || sqlite3_get_autocommit(mDb))
        return false;
    if (!exec("SAVEPOINT step;"))
        return false;
    mStepOpen = true;
    return true;
}

bool SqlDatabase::endStep()
{
    QMutexLocker lock(&mMutex);
    if (!mStepOpen)
        return true;
    mStepOpen = false;
    // An error that ended the whole transaction (a full disk, an I/O error)
    // cannot be undone to the savepoint: the transaction stays failed.
    if (sqlite3_get_autocommit(mDb))
        return false;
    if (!mTransactionFailed)
        return exec("RELEASE step;");
    const bool undone = sqlite3_exec(mDb, "ROLLBACK TO step; RELEASE step;", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (undone) {
        mTransactionFailed = false;
        mTransactionError.clear();
    }
    return false;
}

bool SqlDatabase::integrityCheck()
{
    return checkPages() == Check::Sound;
}

void SqlDatabase::setCheckpointOnClose(bool fold)
{
    QMutexLocker lock(&mMutex);
    if (mDb)
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, fold ? 0 : 1, nullptr);
}

SqlDatabase::Check SqlDatabase::checkPages(const std::atomic<bool> *stop)
{
    QMutexLocker lock(&mMutex);
    if (!mDb) {
        failed(QStringLiteral("the database is not open"));
        return Check::Failed;
    }
    // The whole check, indexes against their tables included: damage that
    // leaves every page well-formed (a log from another file laid out alike,
    // changed bytes inside an index page) shows only there.
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, "PRAGMA integrity_check(1);", -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        const int code = sqlite3_errcode(mDb) & 0xff;
        failed(errorText(mDb));
        return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? Check::Damaged : Check::Failed;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owner(stmt, sqlite3_finalize);
    const auto stopped = [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0; };
    if (stop)
        sqlite3_progress_handler(mDb, 10000, stopped, const_cast<std::atomic<bool> *>(stop));
    const int rc = sqlite3_step(stmt);
    sqlite3_progress_handler(mDb, 0, nullptr, nullptr);
    if (rc == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        const QString verdict = QString::fromUtf8(text ? text : "");
        if (verdict == QLatin1String("ok"))
            return Check::Sound;
        mLastError = damageText(verdict);
        return Check::Damaged;
    }
    if ((rc & 0xff) == SQLITE_INTERRUPT && stop && stop->load())
        return Check::Unfinished;
    mLastError = errorText(mDb);
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB ? Check::Damaged : Check::Failed;
}

bool SqlDatabase::compact()
{
    QMutexLocker lock(&mMutex);
    return compactLocked();
}

bool SqlDatabase::compactLocked()
{
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    if (mTransactionOpen) {
        mCompactPending = true;
        return true;
    }
    if (!exec("VACUUM;"))
        return false;
    // With a write-ahead log the rebuilt pages sit in the log: fold them
    // into the file now so that it shrinks. Harmless without one.
    sqlite3_wal_checkpoint_v2(mDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return true;
}

qint64 SqlDatabase::pragmaInteger(const char *statement, bool *ok)
{
    *ok = false;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, statement, -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        failed(errorText(mDb));
        return 0;
    }
    qint64 value = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        value = sqlite3_column_int64(stmt, 0);
        *ok = true;
    } else {
        failed(errorText(mDb));
    }
    sqlite3_finalize(stmt);
    return value;
}

bool SqlDatabase::pageCounts(qint64 *freePages, qint64 *pages)
{
    QMutexLocker lock(&mMutex);
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    bool okFree = false;
    bool okAll = false;
    *freePages = pragmaInteger("PRAGMA freelist_count;", &okFree);
    *pages = pragmaInteger("PRAGMA page_count;", &okAll);
    return okFree && okAll;
}

bool SqlDatabase::useWriteAheadLog()
{
    QMutexLocker lock(&mMutex);
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    if (mTransactionOpen)
        return failed(QStringLiteral("a transaction is open"));
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, "PRAGMA journal_mode=WAL;", -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return failed(errorText(mDb));
    }
    QByteArray mode;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        mode = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (mode.toLower() != "wal")
        return failed(QStringLiteral("the file cannot keep a write-ahead log"));
    return exec("PRAGMA synchronous=NORMAL;");
}

bool SqlDatabase::snapshotTo(const QString &path)
{
    QMutexLocker lock(&mMutex);
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    if (mTransactionOpen)
        return failed(QStringLiteral("a transaction is open"));
    if (path.isEmpty() || path.contains(QChar(0)))
        return failed(QStringLiteral("no file given"));
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, "VACUUM INTO ?;", -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return failed(errorText(mDb));
    }
    const QByteArray utf8 = path.toUtf8();
    sqlite3_bind_text(stmt, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? true : failed(errorText(mDb));
}

QString SqlDatabase::lastError()
{
    QMutexLocker lock(&mMutex);
    return mLastError;
}

bool SqlDatabase::exec(const char *statement)
{
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    char *error = nullptr;
    if (sqlite3_exec(mDb, statement, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = errorText(mDb, error);
        sqlite3_free(error);
        return failed(text);
    }
    return true;
}

bool SqlDatabase::refuse(const QString &error)
{
    QMutexLocker lock(&mMutex);
    return failed(error);
}

bool SqlDatabase::failed(const QString &error)
{
    mLastError = error;
    if (mTransactionOpen && !mTransactionFailed) {
        mTransactionFailed = true;
        mTransactionError = error;
    }
    return false;
}

bool SqlDatabase::readRows(const SqlQuery &query, const std::function<bool(const SqlRow &)> &each)
{
    QMutexLocker lock(&mMutex);
    mLastError.clear();
    if (!mDb)
        return failed(QStringLiteral("the database is not open"));
    bool trailing = false;
    sqlite3_stmt *stmt = mCache->statement(query.statement, &trailing);
    if (!stmt)
        return failed(trailing ? QStringLiteral("more than one statement in one query")
                               : errorText(mDb));
    if (!sqlite3_stmt_readonly(stmt))
        return failed(QStringLiteral("readRows only reads"));
    StatementReset reset(stmt);
    QString reason;
    if (!bindAndCheck(stmt, query.values, &reason, nullptr))
        return failed(reason.isEmpty() ? QStringLiteral("the values cannot be bound") : reason);
    const SqlRow row(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (!each(row))
                return true;
        } else if (rc == SQLITE_DONE) {
            return true;
        } else {
            return failed(errorText(mDb));
        }
    }
}
