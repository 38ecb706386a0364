#pragma once

#include "SqlColumn.h"
#include "SqlQuery.h"
#include "SqlResult.h"
#include "SqlValue.h"
#include "SqlRow.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

struct sqlite3_stmt;

struct sqlite3;
class SqlStatementCache;

// One connection to an SQLite database file.
//
// Statements are compiled once and kept (the connection's statement cache).
// Every value is bound; table and column names given to the operations that
// build statements are quoted as identifiers.
//
// Transactions are whole or nothing: a transaction in which any statement
// failed, or which the database itself rolled back, is rolled back by
// commit(), which then reports false. Outside a transaction every statement
// is saved as it runs.
//
// Thread-safety: every operation holds the connection's own lock for its
// duration, so one connection may be used from several threads; callers
// that need several operations to go together bring their own lock.
class SqlDatabase {
public:
    // The name of the row id column of the tables this wrapper creates.
    static const QString RowIdColumn;
    // The name of the error raised by query().
    static const QString ExceptionName;

    SqlDatabase();
    ~SqlDatabase(); // commits an open transaction, then closes
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    // Opens the file, creating an empty database when it does not exist. A
    // file that is no database, or that cannot be read, is closed again
    // without a byte written, and open() gives false with lastError() set:
    // where the file itself failed, the system's reason ("Permission
    // denied", "No space left on device"). Anything but a regular file in
    // place of the file or of the files the library keeps beside it
    // ("-journal", "-wal", "-shm", where a link counts as such) is not
    // opened at all, here and by the opens below: the library would open
    // it, and a FIFO's open waits.
    bool open(const QString &path);
    // Opens a file that comes from elsewhere for reading only: nothing is
    // written to it or beside it (no journal, no log, no lock file, a hot
    // journal beside it is not played back), and, as for every file, the
    // code in its schema is not trusted.
    bool openReadOnly(const QString &path);
    // Opens a file of this program's own for reading only, as any other
    // connection sees it (its write-ahead log included), without creating
    // it: the file itself is never written, not even by folding the log
    // into it at the close, so that it stays as it was found.
    bool openToRead(const QString &path);
    // Whether the last open failed for the file's own contents: it is no
    // database or its pages are damaged, as against a lock, a read error
    // or a lack of permission.
    bool openFailedOnContents() const { return mOpenFailedOnContents; }
    // Whether the last open, one that only reads, failed because a journal
    // left by an interrupted write lies beside the file: only a writing
    // connection would play it back into the file, whatever file wrote it.
    bool openFailedOnJournal() const { return mOpenFailedOnJournal; }
    // Commits an open transaction and closes the connection.
    void close();
    bool isOpen() const;

    // The names of the tables, and of one table's columns in their order.
    QStringList tables();
    QStringList columns(const QString &table);

    bool createTable(const QString &table, const QList<SqlColumn> &columns);
    bool addColumn(const QString &table, const SqlColumn &column);
    bool dropColumn(const QString &table, const QString &column);
    // A plain (non-unique) index, created unless one of that name exists.
    bool createIndex(const QString &name, const QString &table, const QStringList &columns);

    // Runs one statement with its values. Raises SqlException when the
    // statement cannot be run at all; a failure while it runs gives a
    // result that is not ok(), with lastError() set.
    SqlResult query(const SqlQuery &query);
    // The same, never raising: a statement that cannot be run is a failed
    // result.
    SqlResult tryQuery(const SqlQuery &query);
    // Runs a statement and hands each row to visit as it is read, keeping
    // none: a large table goes through in the memory of one row. visit
    // returns false to stop early. False, with lastError() set, when the
    // statement cannot be run or fails on the way (not when visit stops).
    // visit must not use this connection.
    bool forEachRow(const SqlQuery &query, const std::function<bool(const QVariantMap &row)> &visit);

    bool insertRow(const QString &table, const QStringList &columns, const QVariantList &values);
    bool updateRow(const QString &table, qint64 rowId, const QStringList &columns, const QVariantList &values);
    bool deleteRows(const QString &table, const QList<qint64> &rowIds);
    bool deleteAllRows(const QString &table);

    // Begins a transaction (true when one is already open); false, with
    // lastError() set and no transaction open, when the database refuses.
    bool beginTransaction();
    // Commits the open transaction, or rolls it back and gives false when a
    // statement failed in it; false as well when no transaction is open. A
    // compaction asked for meanwhile runs after.
    bool commit();
    // Ends the open transaction, discarding every change not yet saved;
    // false when no transaction is open.
    bool rollback();
    bool inTransaction();
    // Whether the open transaction holds changes not yet saved.
    bool hasChanges();
    // The rows this connection has inserted, updated or deleted since it
    // opened: a figure that has not moved means it wrote nothing meanwhile.
    qint64 rowsChanged();
    // Saves the open transaction's changes and goes on in a new one (rolls
    // them back instead when a statement failed; commit() then reports it).
    bool save();
    // Discards every change since the transaction began or was last saved.
    bool revert();
    // A step inside the open transaction that may fail alone: a failure
    // between beginStep() and endStep() is undone back to beginStep() and
    // no longer fails the transaction. endStep() gives whether the step's
    // changes were kept. Steps do not nest. Without an open transaction
    // both do nothing and endStep() gives true.
    bool beginStep();
    bool endStep();
    // The database's whole check of its pages, and of every index against
    // its table ("PRAGMA integrity_check"); false with lastError() naming
    // the first fault.
    bool integrityCheck();
    // The same, telling a damaged file from a check that could not run (a
    // lock, a read error), however long it takes; stop, when given, ends it
    // early from another thread once set (Unfinished). lastError() names
    // the fault.
    enum class Check { Sound, Damaged, Unfinished, Failed };
    Check checkPages(const std::atomic<bool> *stop = nullptr);
    // Whether closing the connection folds the write-ahead log into the
    // file (the default). Off, the file and its log stay as they are.
    void setCheckpointOnClose(bool fold);
    // Rebuilds the file without free space; inside a transaction this waits
    // until the transaction has ended.
    bool compact();
    // The file's free pages and all its pages; false when unknown.
    bool pageCounts(qint64 *freePages, qint64 *pages);

    // Switches the file to a write-ahead log with syncs only at checkpoints:
    // a crash may lose the last transactions but never leaves the file
    // corrupt or a transaction half stored. Outside a transaction only.
    bool useWriteAheadLog();
    // Writes a consistent copy of the database, as of the last commit, to
    // a new file (never the live file with its log). Outside a transaction.
    bool snapshotTo(const QString &path);

    // A statement compiled once and kept until the connection closes, for
    // statements run once per row: prepare() gives its handle (-1 with
    // lastError() set when it cannot be compiled), runPrepared() binds the
    // values and runs it, giving each row's values in column order. Runs
    // under the same transaction rules as query().
    int prepare(const QString &statement);
    bool runPrepared(int statement, const QVariantList &values, QList<QVariantList> *rows = nullptr);

    QString lastError();

    // Runs one read statement with its values and hands each row to the
    // function while it is current, without building a map per row, for
    // reads of many rows. The function returns false to stop early. False,
    // with lastError() set, when the statement cannot be run or fails.
    bool readRows(const SqlQuery &query, const std::function<bool(const SqlRow &)> &each);

private:
    bool openWith(const QByteArray &name, int flags);
    SqlResult run(const SqlQuery &query, bool raise);
    bool bindAndCheck(sqlite3_stmt *stmt, const QVariantList &values, QString *reason, SqlValue::Kept *kept);
    qint64 pragmaInteger(const char *statement, bool *ok);
    bool exec(const char *statement);
    bool runWrite(const SqlQuery &query);
    bool failed(const QString &error);
    bool refuse(const QString &error);
    void closeLocked();
    bool commitLocked();
    void endLocked();
    bool compactLocked();

    QMutex mMutex;
    sqlite3 *mDb = nullptr;
    std::unique_ptr<SqlStatementCache> mCache;
    QList<sqlite3_stmt *> mPrepared; // by the handle prepare() gave
    QString mLastError;
    QString mTransactionError; // the first failure of the open transaction
    bool mTransactionOpen = false;
    bool mTransactionFailed = false;
    bool mCompactPending = false;
    bool mStepOpen = false;
    bool mOpenFailedOnContents = false;
    bool mOpenFailedOnJournal = false;
    qint64 mChangesMark = 0;
};
