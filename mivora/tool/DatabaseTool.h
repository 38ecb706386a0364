#pragma once

#include "EntryRow.h"
#include "SqlColumn.h"
#include "SqlDatabase.h"
#include "SqlQuery.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class ChannelInfo;
class DatabaseMergeDelegate;
class EntryInfo;
class SearchReplaceDelegate;

// The reader's store of feeds and entries: the tables feed and entry of an
// SQLite file, rows handed out as maps keyed "table.column".
//
// One shared store serves the application (initializeDatabase at start,
// finalizeDatabase at quit); further stores are opened on other files only
// to merge them. Callers bracket their work in a Transaction (or with
// beginTransaction and endTransaction) on one thread; a transaction is stored
// whole or not at all. The lock is not recursive: beginning a second
// transaction on the thread that holds one, or ending one on a thread that
// holds none, is a programming error and stops the program.
//
// Threads: the feed loader's store thread and the main thread both write,
// each inside a transaction, which the lock serialises; the row state
// below (the oldest-entry map, the links of the current download, the
// prepared statements) is touched only by the thread holding the lock, or
// at open. Reads outside a transaction take only the connection's own lock
// and may see what another thread's open transaction has written so far.
// The file keeps a write-ahead log beside it ("-wal", "-shm"): copy it only
// through snapshotTo, never as a file.
class DatabaseTool {
    Q_DECLARE_TR_FUNCTIONS(DatabaseTool)

public:
    struct SortKey {
        QString key; // a column key such as "entry.date"
        bool ascending = true;
    };

    // What the first look at the store's file, before the open, found.
    struct FirstLook {
        enum Verdict {
            Usable,   // a database, or no file yet
            SetAside, // no database, or a journal of an interrupted write beside it
            Unusable, // cannot be read (no regular file, no permission, a lock)
        } verdict = Usable;
        QString reason;
    };
    // The shared store on the default file, opened once; null when the file
    // cannot be opened (error, when given, tells why). The file is looked at
    // first (its header and schema, no more): one that is no database, or
    // that has a journal of an interrupted write beside it, is moved with
    // its side files into the support folder's "backup" before anything
    // writes to it, and a new, empty store is started; notice, when given,
    // receives the text that tells the user. When it cannot be moved, it
    // stays as it was, side files included, and the store is not opened;
    // nor is a file that could not be looked at. The store opened awaits
    // its whole check (checkWhole, wholeCheckPassed, replaceDamaged).
    // An OpenAhead for the default file, when given, has read ahead what
    // the open needs: it is waited for here.
    struct OpenAhead;
    static DatabaseTool *initializeDatabase(QString *error = nullptr, QString *notice = nullptr,
                                            OpenAhead *ahead = nullptr);
    // The slow reads of opening the shared store, started on threads of
    // their own so that the caller can build its window meanwhile: the
    // first look at the default file, the unread counts of its feeds (the
    // first recount's figures, used when nothing was written in between)
    // and whether it holds null flags. Destroying it unused waits for them.
    struct OpenAhead {
        QString path;
        std::future<FirstLook> damage;
        std::future<std::optional<QHash<QString, int>>> counts;
        std::future<bool> nullFlags; // whether an entry's flag is null (true when unknown)
    };
    static std::unique_ptr<OpenAhead> openAhead();
    static DatabaseTool *defaultDatabase();
    // Saves, closes and forgets the shared store.
    static void finalizeDatabase();
    // "Mivora.db" in the support folder $XDG_DATA_HOME/Mivora.
    static QString defaultPath();

    // Opens the file (creating it when absent), brings both tables to this
    // version's columns, sets null flags to 0, switches it to a write-ahead
    // log and compacts it when free pages are more than a quarter of it.
    // Each feed's oldest entry date is read when a merge first needs it.
    // Null when the file is no database, no regular file, has anything but
    // a regular file beside it in place of its journal or log, or cannot be
    // opened or brought up to date; such a file is left as it was.
    // setNullFlags false leaves out setting null flags to 0, for a file
    // known to hold none.
    static std::unique_ptr<DatabaseTool> initWithPath(const QString &path, QString *error = nullptr,
                                                      bool setNullFlags = true);

    // The whole check of a store's file, every page and every index against
    // its table, without a time limit, on a connection of its own that only
    // reads (through the log). Any thread; stop, when set, ends it early
    // (Unfinished). reason names the damage, or why the check could not run
    // (Failed, which is logged and is no pass).
    static SqlDatabase::Check checkWhole(const QString &path, QString *reason = nullptr,
                                         const std::atomic<bool> *stop = nullptr);
    // The file this store was opened on.
    QString path() const { return mPath; }
    // Whether this store (the shared one, opened at launch) has not yet
    // passed its whole check: its log is then never folded into its file,
    // not by a checkpoint, a compaction nor the close.
    bool awaitsWholeCheck() const;
    // The check passed: the log is folded into the file again as usual, and
    // what the open left out (setting null flags to 0, a compaction) is
    // done. False, with nothing done, while a transaction is under way: try
    // again once it has ended.
    bool wholeCheckPassed();
    // The check found damage: the store's file is closed as it is and moved
    // with its side files into "backup", and this store goes on with a new,
    // empty file in its place (notice tells the user). Busy, with nothing
    // done, while a transaction is under way: try again once it has ended.
    // Failed (error tells why) when the file could not be moved: it stays
    // with its side files, and this store is closed.
    enum class Replacement { Done, Busy, Failed };
    Replacement replaceDamaged(const QString &reason, QString *notice, QString *error);
    ~DatabaseTool(); // saves and closes
    DatabaseTool(const DatabaseTool &) = delete;
    DatabaseTool &operator=(const DatabaseTool &) = delete;

    // Inserts or updates the feed's row from a parsed channel.
    bool setFeed(ChannelInfo *channel, const QString &rdfUri);
    // Inserts or updates one entry's row, keeping its flag and, unless its
    // date changed, its read status. False without writing for an entry
    // without link or a feed without address.
    bool setEntry(const EntryInfo *entry, const QString &rdfUri);
    // Deletes the feed's row, then its entries; the result is the feed row
    // deletion's. A null or empty address is refused.
    bool removeFeed(const QString &rdfUri);

    // The entries of the feeds as the entry list keeps them, newest first,
    // optionally unread only; read without a map per row. Each row's
    // address is the list's string, shared.
    QList<EntryRow> entryRows(const QStringList &rdfUris, bool unreadOnly = false);
    // The whole rows of those row ids, in that order; ids no longer stored
    // are left out.
    QList<QVariantMap> entriesWithRowIds(const QList<qint64> &rowIds);
    // Of the feeds in the list, the first after (or, when not forward,
    // before) position "from" that has an unread entry, in list order; -1
    // when none. "from" may be -1 (forward: from the start) or the list's
    // length (backward: from the end).
    int feedWithUnreadEntries(const QStringList &rdfUris, int from, bool forward);
    // A feed's entries, newest first; a null address gives every entry.
    QList<QVariantMap> entriesWithURI(const QString &rdfUri);
    QList<QVariantMap> feeds();
    // Whether the feed's row is stored: whether this store has ever stored
    // a download of it (or merged it in). Cheap enough to ask once per
    // feed in a pass.
    bool holdsFeed(const QString &rdfUri);
    // The stored link (home page) of the feed; empty when none is stored.
    // Cheap enough to ask once per feed in a pass.
    QString feedLink(const QString &rdfUri);
    // Every column of the table's rows whose columns equal the where values
    // (null values are passed over), in the sort order. Keys must be column
    // keys of that table; a table or key that is not ours gives no rows.
    QList<QVariantMap> select(const QString &table, const QVariantMap &where, const QList<SortKey> &sort);
    // Runs one statement with its values. A statement that cannot be run
    // shows the exception alert; any failure gives an empty list.
    QList<QVariantMap> performQuery(const SqlQuery &query);
    // How many statements performQuery has run on this store.
    int queriesPerformed() const { return mQueriesPerformed; }
    // Grows after every row written by setRowValues (the user's read
    // marks and flags, merges), every statement other than a SELECT run
    // by performQuery, and every removeFeed and clearHistory: a count taken
    // under the lock on another thread still holds when this has not moved
    // since it was taken.
    quint64 outsideWrites() const { return mOutsideWrites.load(); }

    // Writes one row: overWrite true writes its differing columns as they
    // are; false merges (the read-status rule, and entries older than their
    // feed's kept history are not brought back).
    bool setRowValues(const QVariantMap &row, bool overWrite);
    // Writes one column of a stored entry, found by the row's link and feed
    // address, and nothing else of it: the user's read mark or flag on a row
    // whose texts may be shown changed (a search hit's are marked). An entry
    // no longer stored is not brought back. The key must be a column of the
    // entry table other than those two.
    bool setEntryValue(const QVariantMap &row, const QString &key);

    // How a merge of another database ended.
    enum class MergeResult {
        Done = 0,      // also when there was nothing to merge
        Refused = 1,   // the file is no database of ours, or is damaged: nothing was merged
        Cancelled = 2, // cancelMerge: every change of the merge was undone
    };
    // Folds the rows of another database file into this store, entries
    // first, then feeds, each written in merge mode. The file is checked
    // before anything is read from it, then brought to this version's
    // columns like any store. Run it inside a transaction of the calling
    // thread: a cancel reverts that transaction. A row that fails to write
    // is skipped and the others go on. error, when given, tells why a file
    // was refused.
    MergeResult mergeDatabaseWithPath(const QString &path, QString *error = nullptr);
    // Stops the running merge after its current row; from any thread.
    void cancelMerge() { mIsCanceled.store(true); }
    // The digest of the last copy of this store that a synchronisation
    // uploaded, empty for none: a download with that digest holds only this
    // store's own rows. Main thread.
    QByteArray uploadedDigest() const { return mUploadedDigest; }
    void setUploadedDigest(const QByteArray &digest) { mUploadedDigest = digest; }
    // The merge delegate (not owned; null for none). Set it before the merge.
    void setDelegate(DatabaseMergeDelegate *delegate) { mDelegate = delegate; }
    DatabaseMergeDelegate *delegate() const { return mDelegate; }

    // The entries whose title, description or content holds the keywords
    // (every one when isAND, any one otherwise; empty keywords are passed
    // over), of the given feeds (all when the list is empty), newest first.
    // Keywords are taken literally, ASCII letters without regard to case.
    // With a delegate, each row's keywords are marked through it and only
    // rows with at least one mark are kept. A failing statement gives no
    // rows and no alert.
    QList<QVariantMap> search(const QStringList &keywords, const QStringList &rdfUris,
                              SearchReplaceDelegate *delegate, bool isAND);

    // The number of the feed's entries with read status 1; 0 on failure.
    // Outside a transaction of the calling thread it takes no lock and may
    // count what another thread's open transaction has written so far.
    int countUnreadRows(const QString &rdfUri);
    // The same numbers for every feed at once, by address: one read of the
    // index instead of a statement per feed. A feed without unread entries
    // is absent; false, with nothing in counts, on failure.
    bool countUnreadRowsByFeed(QHash<QString, int> *counts);

    // Deletes the feed's entries dated before the cut-off, except those
    // stored by setEntry in the current transaction (the current download),
    // and records the cut-off as the feed's oldest kept date. A null or
    // empty address is refused.
    bool updateHistory(const QString &rdfUri, const QDateTime &cutoff);
    // Deletes every entry row (feed rows stay).
    bool clearHistory();
    // Removes every stored feed whose address is not in the list, then
    // compacts the file (after the transaction, inside one). False when a
    // feed could not be removed or the file not compacted.
    bool checkFeedsAndOptimize(const QStringList &rdfUris);

    // A transaction for the length of a scope. It takes the store's lock and
    // begins on construction; ok() is false, with nothing begun and the lock
    // released, when the database would not begin one. commit() stores it
    // and gives the result; leaving the scope without commit() rolls it back.
    // Either way the lock is released when it ends.
    class Transaction {
    public:
        explicit Transaction(DatabaseTool *store);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        bool ok() const { return mStore != nullptr; }
        // False, with nothing of the transaction kept, when a statement in
        // it failed or it was already ended.
        bool commit();
        void rollback();

    private:
        DatabaseTool *mStore;
    };

    // A pass of feed loads begins: the first write that fails from now on
    // is told to the user again. Each failed write is logged; only the
    // first of a pass shows an alert.
    void beginPass() { mWriteFailureTold.store(false); }

    // Takes the lock and begins a transaction; false, with the lock released
    // and the reason logged, when the database would not begin one.
    [[nodiscard]] bool beginTransaction();
    // Commits and releases the lock; false, with nothing of the transaction
    // kept, when a statement in it failed.
    bool endTransaction();
    void saveIfNeeded();
    void revert();
    // Folds the write-ahead log back into the file: a passive checkpoint,
    // which waits for nobody, then, when it folded every page and no reader
    // holds the log, its truncation to nothing. Waits for a transaction of
    // another thread to end; not inside one of the calling thread. True when
    // the log is empty afterwards.
    bool checkpoint();
    // Writes a consistent copy of the store as of its last commit to a new
    // file, waiting for a transaction of another thread to end. Not inside
    // a transaction of the calling thread.
    bool snapshotTo(const QString &path);

    // The statements other components run through performQuery, with every
    // value bound; a list of any length is one bound value. An empty list
    // gives an empty statement (no rows).
    // Entries of any of the feeds, newest first, optionally unread only:
    static SqlQuery entriesQuery(const QStringList &rdfUris, bool unreadOnly);
    // Marks the unread entries of any of the feeds read:
    static SqlQuery markAllAsReadQuery(const QStringList &rdfUris);
    // Entries with any of the links:
    static SqlQuery entriesWithLinksQuery(const QStringList &links);
    // The link, read status and flag of the entries with any of the links,
    // to refresh search results:
    static SqlQuery searchRefreshQuery(const QStringList &links);

private:
    DatabaseTool();

    bool setupForMivora();
    bool checkTable(const QString &table, const QList<SqlColumn> &columns);
    void checkNULLValue(const QString &table, const QVariantMap &defaultValues);
    void setupOldestEntryDic();
    bool prepareStatements();
    bool finishTransaction(bool keep);
    void tellWriteFailure(const QString &reason);
    // The look before the launch's open: it only reads, and only a regular
    // file.
    static FirstLook firstLook(const QString &path);
    static std::unique_ptr<DatabaseTool> openStore(const QString &path, QString *error, bool setNullFlags,
                                                   bool unchecked);
    bool openSteps(bool setNullFlags, bool unchecked);
    void compactIfMostlyFree();
    // Moves the damaged file with its log into the backup folder, all or
    // nothing; false, with everything in its place, when it could not be
    // moved.
    static bool setAside(const QString &path, const QString &reason, QString *notice, QString *error);
    static bool readUnreadCounts(SqlDatabase &db, QHash<QString, int> *counts);
    struct MergeProgress {
        qint64 total = 0;
        qint64 done = 0;
        int hundredths = 1;
    };
    enum class MergeStep { Merged, Cancelled, Unreadable };
    MergeStep mergeTable(SqlDatabase &source, const QString &table, MergeProgress *progress);
    void mergeRow(const QVariantMap &row);

    // The row statements, compiled once at open and bound per row.
    struct Statements {
        int feedLookup = -1;
        int feedInsert = -1;
        int feedUpdate = -1;
        int entryLookup = -1;
        int entryInsert = -1;
        int entryUpdate = -1;
        int entryUpdateKeepDate = -1;
        int entryOlder = -1;
        int entryDelete = -1;
    };

    // Everything below is used by the thread holding the transaction lock
    // (or, outside transactions, by the thread that owns the store).
    QString mPath;
    std::unique_ptr<SqlDatabase> m_db;
    std::atomic<bool> mUnchecked{false};
    bool mNullFlagsPending = false;
    std::atomic<int> mQueriesPerformed{0};
    std::atomic<quint64> mOutsideWrites{0};
    Statements mStatements;
    QHash<QString, QDateTime> mOldestEntryDic;
    bool mOldestEntryDicRead = false;
    std::mutex mLock;
    std::atomic<std::thread::id> mLockOwner;
    // Links stored by setEntry in the current transaction, by feed address:
    // the history cut keeps them.
    QHash<QString, QSet<QString>> mDownloadedLinks;
    DatabaseMergeDelegate *mDelegate = nullptr;
    std::atomic<bool> mIsCanceled{false};
    std::atomic<bool> mWriteFailureTold{false};
    QByteArray mUploadedDigest;
    // The counts read ahead at open, and this connection's changed rows
    // then: they stand for the first count asked for while it has written
    // nothing.
    std::mutex mLaunchCountsLock;
    std::optional<QHash<QString, int>> mLaunchCounts;
    qint64 mLaunchCountsMark = 0;
};
