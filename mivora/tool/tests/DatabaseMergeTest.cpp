/*
 * Tests of DatabaseTool merging a downloaded database into the store. Each test builds a remote
 * file beside a fresh store in a temporary directory and runs the merge inside a transaction on
 * its own thread. It then checks the store's rows, the progress reports, or the exact bytes of
 * both files. dump and bytesOf read through another connection or the file system, so they see
 * only what reached disk. runOn edits either file with raw SQL to set up cases the store's own
 * calls would not produce.
 */
#include "DatabaseMergeDelegate.h"
#include "DatabaseTool.h"
#include "FakeRecords.h"
#include "SqlDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kFeed = QStringLiteral("http://example.org/rss.xml");

// Noon UTC on day d of one fixed month, so the dates from entries(i) grow with i.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 5, d), QTime(12, 0), Qt::UTC);
}

// Keeps every reported fraction in order and runs onProgress after each one, so a test can cancel
// from inside the merge's own callback.
class Recorder : public DatabaseMergeDelegate {
public:
    void dbToolMergeProgress(double fraction) override
    {
        fractions << fraction;
        if (onProgress)
            onProgress();
    }
    QList<double> fractions;
    std::function<void()> onProgress;
};

class DatabaseMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed open ends the test here, since every test needs mStore.
        mStore = DatabaseTool::initWithPath(localPath());
        ASSERT_NE(mStore, nullptr);
    }

    QString localPath() const { return mDir.filePath("Mivora.db"); }
    QString remotePath() const { return mDir.filePath("remote.db"); }

    // A database of the reader's own with the feed and these entries.
    void makeRemote(const QList<FakeEntry> &entries, bool withFeed = true)
    {
        std::unique_ptr<DatabaseTool> remote = DatabaseTool::initWithPath(remotePath());
        ASSERT_NE(remote, nullptr);
        // The whole file is written in one transaction. An ASSERT failing inside this helper
        // returns from the helper only, and gtest still reports it.
        DatabaseTool::Transaction transaction(remote.get());
        ASSERT_TRUE(transaction.ok());
        if (withFeed) {
            FakeChannel channel;
            channel.mTitle = QStringLiteral("Remote feed");
            channel.mDate = day(1);
            ASSERT_TRUE(remote->setFeed(&channel, kFeed));
        }
        for (const FakeEntry &entry : entries)
            ASSERT_TRUE(remote->setEntry(&entry, kFeed));
        ASSERT_TRUE(transaction.commit());
    }

    void runOn(const QString &path, const char *statement)
    {
        SqlDatabase db;
        ASSERT_TRUE(db.open(path));
        // A separate connection runs the statement without DatabaseTool, and the error text is
        // printed on failure.
        ASSERT_TRUE(db.tryQuery({statement, {}}).ok()) << db.lastError().toStdString();
    }

    // Every row of the store, as another connection sees it.
    QList<QVariantMap> dump()
    {
        SqlDatabase db;
        // A failed open gives an empty list, which differs from any earlier dump that had rows.
        if (!db.open(localPath()))
            return {};
        // Ordered by ROWID, so comparing two dumps catches changed values, added or dropped rows,
        // and changed row ids.
        QList<QVariantMap> rows = db.tryQuery({"SELECT * FROM feed ORDER BY ROWID;", {}}).rows();
        rows += db.tryQuery({"SELECT * FROM entry ORDER BY ROWID;", {}}).rows();
        return rows;
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        // A missing file reads as "<absent>". A file absent both before and after therefore
        // compares equal, and one that appeared does not.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }

    QStringList localLinks()
    {
        QStringList links;
        for (const QVariantMap &row : mStore->entriesWithURI(kFeed))
            links << row.value("entry.link").toString();
        // Sorted, so the expected lists do not depend on the order in which rows were merged.
        links.sort();
        return links;
    }

    // Merges inside a transaction of the calling thread, as the reader does.
    DatabaseTool::MergeResult merge(bool *committed = nullptr)
    {
        // When no transaction can begin, the merge is not attempted.
        if (!mStore->beginTransaction())
            return DatabaseTool::MergeResult::Refused;
        const DatabaseTool::MergeResult result = mStore->mergeDatabaseWithPath(remotePath());
        // The end of the transaction is reported apart from the merge result, so a test can check
        // that a cancelled or partly failed merge still commits.
        const bool ok = mStore->endTransaction();
        if (committed)
            *committed = ok;
        return result;
    }

    QTemporaryDir mDir;
    std::unique_ptr<DatabaseTool> mStore;
};

QList<FakeEntry> entries(int count)
{
    QList<FakeEntry> list;
    // Links are numbered 1 to count with dates day(i), so entries(12)[11] is entry 12, dated day
    // 12.
    for (int i = 1; i <= count; ++i)
        list << makeEntry(QStringLiteral("http://example.org/%1").arg(i), day(i));
    return list;
}

} // namespace

TEST_F(DatabaseMergeTest, AnOlderFileIsBroughtUpToDateAndTheSameRowsChangeNothing)
{
    // A hand-made file with fewer columns than the store's and no flag column, as a file from an
    // older version would be.
    runOn(remotePath(), "CREATE TABLE feed (ROWID INTEGER PRIMARY KEY, rdf_uri TEXT, title TEXT);");
    runOn(remotePath(), "CREATE TABLE entry (ROWID INTEGER PRIMARY KEY, rdf_uri TEXT, link TEXT, title TEXT, "
                        "date TEXT, read_status INTEGER);");
    runOn(remotePath(), "INSERT INTO feed (rdf_uri, title) VALUES ('http://example.org/rss.xml', 'Old');");
    runOn(remotePath(), "INSERT INTO entry (rdf_uri, link, title, date, read_status) VALUES "
                        "('http://example.org/rss.xml', 'http://example.org/old', 'Old entry', "
                        "'2024-05-03 12:00:00 +0000', 0);");

    // Read before the merge, to show afterwards that the upgrade wrote nothing into the downloaded
    // file.
    const QByteArray downloaded = bytesOf(remotePath());
    EXPECT_EQ(merge(), DatabaseTool::MergeResult::Done);
    // Brought up to date in a copy of its own: the file itself is untouched
    // and nothing is left beside it.
    EXPECT_EQ(bytesOf(remotePath()), downloaded);
    // The pattern also matches -wal, -shm and -journal files, so none may be left beside the
    // download.
    EXPECT_EQ(QDir(mDir.path()).entryList({"remote.db*"}, QDir::Files), QStringList{"remote.db"});
    EXPECT_EQ(localLinks(), QStringList{"http://example.org/old"});
    // The column the old file lacked arrives as 0.
    EXPECT_EQ(mStore->entriesWithURI(kFeed).value(0).value("entry.flag"), QVariant(0));

    // The store's own rows, under other row ids, change nothing.
    ASSERT_TRUE(mStore->snapshotTo(mDir.filePath("copy.db")));
    QFile::remove(remotePath());
    ASSERT_TRUE(QFile::rename(mDir.filePath("copy.db"), remotePath()));
    // Shifting the row ids by 100 makes each remote row differ from its local copy only by id. An
    // unchanged dump then shows the rows were not matched by id.
    runOn(remotePath(), "UPDATE entry SET ROWID = ROWID + 100;");
    const QList<QVariantMap> before = dump();
    EXPECT_EQ(merge(), DatabaseTool::MergeResult::Done);
    EXPECT_EQ(dump(), before);
}

TEST_F(DatabaseMergeTest, ProgressIsReportedInHundredthsThenWhole)
{
    // Ten entries and no feed row. The test expects one report per entry in steps of 0.01, then
    // 1.0.
    makeRemote(entries(10), false);
    Recorder recorder;
    mStore->setDelegate(&recorder);
    EXPECT_EQ(merge(), DatabaseTool::MergeResult::Done);
    // Doubles are compared exactly, so each report must equal the literal written here.
    const QList<double> expected{0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.10, 1.0};
    EXPECT_EQ(recorder.fractions, expected);
    EXPECT_EQ(localLinks().size(), 10);

    // Without a delegate nothing is reported.
    recorder.fractions.clear();
    mStore->setDelegate(nullptr);
    EXPECT_EQ(merge(), DatabaseTool::MergeResult::Done);
    EXPECT_TRUE(recorder.fractions.isEmpty());
}

TEST_F(DatabaseMergeTest, ACancelAfterTheFirstRowLeavesTheStoreAsBefore)
{
    // The store holds entry 1 first, so the dump has a row that must survive the cancel.
    ASSERT_TRUE(mStore->setEntry(&entries(1)[0], kFeed));
    makeRemote(entries(10));
    // Every remote row now differs from what a plain insert would give, so any row written would
    // show in the dump.
    runOn(remotePath(), "UPDATE entry SET read_status = 0, flag = 1;");
    const QList<QVariantMap> before = dump();

    Recorder recorder;
    // Cancelling at the first report stops the merge, as the single fraction 0.01 shows.
    recorder.onProgress = [&] { mStore->cancelMerge(); };
    mStore->setDelegate(&recorder);
    bool committed = false;
    EXPECT_EQ(merge(&committed), DatabaseTool::MergeResult::Cancelled);
    EXPECT_EQ(recorder.fractions, QList<double>{0.01});
    // The outer transaction commits, yet the dump is unchanged, so nothing done before the cancel
    // reaches the store.
    EXPECT_TRUE(committed);
    EXPECT_EQ(dump(), before);

    // The flag is cleared by the next merge.
    recorder.onProgress = nullptr;
    EXPECT_EQ(merge(), DatabaseTool::MergeResult::Done);
    // All ten entries are present; entry 1 was not duplicated.
    EXPECT_EQ(localLinks().size(), 10);
}

TEST_F(DatabaseMergeTest, AnEntryOlderThanItsFeedsHistoryIsNotBroughtBack)
{
    // Entry 12, dated day 12, with the feed's history then set to day 10 in a transaction of its
    // own.
    ASSERT_TRUE(mStore->setEntry(&entries(12)[11], kFeed));
    ASSERT_TRUE(mStore->beginTransaction());
    ASSERT_TRUE(mStore->updateHistory(kFeed, day(10)));
    ASSERT_TRUE(mStore->endTransaction());
    makeRemote({makeEntry("http://example.org/old", day(5)), makeEntry("http://example.org/new", day(11)),
                makeEntry("http://example.org/flagged", day(5))});
    // What the user flagged on the other machine comes over, however old.
    runOn(remotePath(), "UPDATE entry SET flag=1 WHERE link='http://example.org/flagged';");

    EXPECT_EQ(merge(), DatabaseTool::MergeResult::Done);
    // Only the unflagged day-5 entry, older than the history, is missing. The flagged entry of the
    // same date and the day-11 entry arrive.
    EXPECT_EQ(localLinks(),
              (QStringList{"http://example.org/12", "http://example.org/flagged", "http://example.org/new"}));
}

TEST_F(DatabaseMergeTest, FlagsMergeWithOr)
{
    struct Case {
        int local;
        int remote;
        int merged;
    };
    // Local, remote and expected flag for entries 1 to 4: the four combinations of OR.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    QList<FakeEntry> list = entries(4);
    for (const FakeEntry &entry : list)
        ASSERT_TRUE(mStore->setEntry(&entry, kFeed));
    makeRemote(list);
    for (int i = 0; i < 4; ++i) {
        const QString link = QStringLiteral("http://example.org/%1").arg(i + 1);
        // Fresh connections outside DatabaseTool set the flags that each case starts from in both
        // files.
        SqlDatabase local;
        ASSERT_TRUE(local.open(localPath()));
        ASSERT_TRUE(local.tryQuery({"UPDATE entry SET flag=? WHERE link=?;", {cases[i].local, link}}).ok());
        SqlDatabase remote;
        ASSERT_TRUE(remote.open(remotePath()));
        ASSERT_TRUE(remote.tryQuery({"UPDATE entry SET flag=? WHERE link=?;", {cases[i].remote, link}}).ok());
    }
    EXPECT_EQ(merge(), DatabaseTool::MergeResult::Done);
    for (int i = 0; i < 4; ++i) {
        const QString link = QStringLiteral("http://example.org/%1").arg(i + 1);
        const QList<QVariantMap> rows = mStore->select("entry", {{"entry.link", link}}, {});
        // Exactly one row per link shows that the remote row was merged into the local one, not
        // added beside it.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value("entry.flag").toInt(), cases[i].merged)
            << "local " << cases[i].local << " remote " << cases[i].remote;
    }
}

TEST_F(DatabaseMergeTest, ARowThatFailsToWriteIsSkippedAlone)
{
    // The trigger makes the store refuse the insert of the second entry only, with an SQL error.
    runOn(localPath(), "CREATE TRIGGER refuse BEFORE INSERT ON entry WHEN NEW.link = 'http://example.org/2' "
                       "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    makeRemote(entries(3));
    bool committed = false;
    // The merge still completes and commits. Only the refused row is missing, and the rows and
    // feed after it arrive.
    EXPECT_EQ(merge(&committed), DatabaseTool::MergeResult::Done);
    EXPECT_TRUE(committed);
    EXPECT_EQ(localLinks(), (QStringList{"http://example.org/1", "http://example.org/3"}));
    EXPECT_EQ(mStore->feeds().size(), 1) << "the feeds after the failed row are merged too";
}

TEST_F(DatabaseMergeTest, ADamagedFileIsRefusedAndTheStoreIsUnchanged)
{
    ASSERT_TRUE(mStore->setEntry(&entries(1)[0], kFeed));
    makeRemote(entries(400));
    QFile file(remotePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray database = file.readAll();
    file.close();
    // More than 16384 bytes, so half the file and the overwritten range from 4096 to 6143 lie well
    // inside it.
    ASSERT_GT(database.size(), 16384);

    // A page of HTML, the file cut in half, the file cut to 100 bytes, and the file with 2048
    // bytes in its middle overwritten by one repeated byte.
    const QList<QByteArray> damaged{
        QByteArray("<html><body>Welcome to our file store</body></html>"),
        database.left(database.size() / 2),
        database.left(100),
        QByteArray(database).replace(4096, 2048, QByteArray(2048, '\x5a')),
    };
    const QList<QVariantMap> before = dump();
    for (const QByteArray &bytes : damaged) {
        // Each damaged file replaces the previous one at the same path.
        QFile::remove(remotePath());
        QFile out(remotePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        ASSERT_TRUE(mStore->beginTransaction());
        QString error;
        EXPECT_EQ(mStore->mergeDatabaseWithPath(remotePath(), &error), DatabaseTool::MergeResult::Refused)
            << bytes.size();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(mStore->endTransaction());
        // Each refusal leaves every row as it was, while the transaction around it still ends
        // normally.
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(DatabaseMergeTest, ADownloadWithCodeOrThingsOfItsOwnIsRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(mStore->setEntry(&entries(1)[0], kFeed));
    struct Case {
        const char *what;
        bool older; // a file of an older version, which would be brought up to date
        QStringList statements;
    };
    // Each case adds something the store's own files do not have: code that would run, a view, a
    // table, a column, or an index defined other than the store's.
    const Case cases[] = {
        {"a trigger that plants a feed",
         false,
         {"UPDATE entry SET flag = NULL;",
          "CREATE TRIGGER plant AFTER UPDATE ON entry BEGIN INSERT INTO feed (rdf_uri, title) VALUES "
          "('http://planted.example/', 'Planted'); END;"}},
        {"a trigger in a file of an older version",
         true,
         {"CREATE TRIGGER grow AFTER INSERT ON feed BEGIN INSERT INTO feed (rdf_uri) VALUES (NEW.rdf_uri); END;"}},
        {"a view", false, {"CREATE VIEW shown AS SELECT * FROM entry;"}},
        {"an extra table", false, {"CREATE TABLE extra (x);", "INSERT INTO extra VALUES (1);"}},
        {"an extra column", false, {"ALTER TABLE entry ADD COLUMN secret TEXT DEFAULT 'x';"}},
        {"a generated column", false, {"ALTER TABLE entry ADD COLUMN twice TEXT AS (title || title);"}},
        {"an index of its own", false, {"CREATE INDEX own ON entry (title);"}},
        {"our index on an expression", false,
         {"DROP INDEX feed_rdf_uri;", "CREATE INDEX feed_rdf_uri ON feed (lower(rdf_uri));"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(remotePath());
        // The older cases build the old two-table layout by hand instead of a current file.
        if (c.older) {
            runOn(remotePath(), "CREATE TABLE feed (ROWID INTEGER PRIMARY KEY, rdf_uri TEXT, title TEXT);");
            runOn(remotePath(), "CREATE TABLE entry (ROWID INTEGER PRIMARY KEY, rdf_uri TEXT, link TEXT, title TEXT, "
                                "date TEXT, read_status INTEGER);");
        } else {
            makeRemote(entries(3));
        }
        for (const QString &statement : c.statements)
            runOn(remotePath(), statement.toUtf8().constData());
        const QByteArray downloaded = bytesOf(remotePath());
        // The store and its -wal file are both compared byte for byte, so even a write that only
        // reached the log would show.
        const QByteArray store = bytesOf(localPath());
        const QByteArray log = bytesOf(localPath() + "-wal");

        ASSERT_TRUE(mStore->beginTransaction());
        QString error;
        EXPECT_EQ(mStore->mergeDatabaseWithPath(remotePath(), &error), DatabaseTool::MergeResult::Refused);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(mStore->endTransaction());
        EXPECT_EQ(bytesOf(localPath()), store) << "the store is byte for byte as before";
        EXPECT_EQ(bytesOf(localPath() + "-wal"), log);
        EXPECT_EQ(bytesOf(remotePath()), downloaded) << "nothing is written into the download";
        EXPECT_EQ(QDir(mDir.path()).entryList({"remote.db*"}, QDir::Files), QStringList{"remote.db"});
        // The test expects no feed row at all, so any feed added by the download's triggers would
        // fail it.
        EXPECT_EQ(mStore->feeds().size(), 0);
    }
}
