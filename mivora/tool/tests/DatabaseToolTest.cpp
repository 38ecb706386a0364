/*
 * Checks how DatabaseTool stores feeds and entries, merges rows, cuts history, removes feeds and
 * guards transactions, including failure and multi-thread cases. Each test opens a new store in
 * its own temporary directory. Helpers read either through the store (entry, links) or through a
 * second SqlDatabase connection (dump, run). The second connection shows only what the store has
 * committed, and it lets a test add tables and triggers that make chosen statements fail. Several
 * tests compare dump() before and after an operation to prove that nothing was written.
 */
#include "DatabaseTool.h"
#include "ExceptionAlert.h"
#include "FakeRecords.h"
#include "Log.h"
#include "SqlDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

const QString kFeed = QStringLiteral("http://example.org/rss.xml");
const QString kOther = QStringLiteral("http://example.net/atom.xml");

// Noon UTC of day d of one fixed month; hour lets two dates share a day, e.g. day(1, 11) is an
// hour before day(1).
QDateTime day(int d, int hour = 12)
{
    return QDateTime(QDate(2024, 5, d), QTime(hour, 0), Qt::UTC);
}

class DatabaseToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mStore = DatabaseTool::initWithPath(path());
        ASSERT_NE(mStore, nullptr);
    }

    QString path() const { return mDir.filePath("Mivora.db"); }

    bool store(const FakeEntry &entry, const QString &feed = kFeed) { return mStore->setEntry(&entry, feed); }

    // An entry is looked up by link and feed together; anything but exactly one row gives an empty
    // map, so a duplicate store would also read as missing.
    QVariantMap entry(const QString &link, const QString &feed = kFeed)
    {
        const QList<QVariantMap> rows = mStore->select("entry", {{"entry.link", link}, {"entry.rdf_uri", feed}}, {});
        return rows.size() == 1 ? rows.first() : QVariantMap();
    }

    QStringList links(const QList<QVariantMap> &rows)
    {
        QStringList out;
        for (const QVariantMap &row : rows)
            out << row.value("entry.link").toString();
        return out;
    }

    // Every row of both tables, as another connection sees them.
    QList<QVariantMap> dump()
    {
        // Feed rows come first, then entry rows, each in ROWID order, so two equal dumps mean both
        // tables hold the same rows in the same order.
        SqlDatabase db;
        if (!db.open(path()))
            return {};
        QList<QVariantMap> rows = db.tryQuery({"SELECT * FROM feed ORDER BY ROWID;", {}}).rows();
        rows += db.tryQuery({"SELECT * FROM entry ORDER BY ROWID;", {}}).rows();
        return rows;
    }

    // Runs a statement of the test's own on another connection.
    void run(const char *statement)
    {
        // Each statement gets its own connection; a failure stops the test and prints the
        // connection's last error.
        SqlDatabase db;
        ASSERT_TRUE(db.open(path()));
        ASSERT_TRUE(db.tryQuery({statement, {}}).ok()) << db.lastError().toStdString();
    }

    QTemporaryDir mDir;
    std::unique_ptr<DatabaseTool> mStore;
};

} // namespace

TEST_F(DatabaseToolTest, AFeedIsInsertedOnceThenUpdated)
{
    FakeChannel channel;
    channel.mTitle = "L'été \"chaud\"";
    channel.mLink = "http://example.org/";
    channel.mDate = day(1);
    // The same address is stored twice and a null channel once, yet feeds() lists two rows, so a
    // second setFeed updates in place.
    ASSERT_TRUE(mStore->setFeed(&channel, kFeed));
    channel.mTitle = "Renamed";
    // An invalid date makes the store date the feed now; before is set a second early to allow for
    // clock granularity.
    channel.mDate = QDateTime();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(mStore->setFeed(&channel, kFeed));
    ASSERT_TRUE(mStore->setFeed(nullptr, kOther));

    const QList<QVariantMap> feeds = mStore->feeds();
    ASSERT_EQ(feeds.size(), 2);
    // select takes equality filters as column-to-value pairs and an ordering list, empty here.
    const QVariantMap feed = mStore->select("feed", {{"feed.rdf_uri", kFeed}}, {}).value(0);
    EXPECT_EQ(feed.value("feed.title"), QVariant("Renamed"));
    EXPECT_EQ(feed.value("feed.link"), QVariant("http://example.org/"));
    EXPECT_EQ(feed.value("feed.creator"), QVariant("")) << "missing texts are stored empty, not null";
    EXPECT_GE(feed.value("feed.date").toDateTime(), before) << "a feed without date is dated now";
    const QVariantMap other = mStore->select("feed", {{"feed.rdf_uri", kOther}}, {}).value(0);
    EXPECT_EQ(other.value("feed.title"), QVariant(""));
    // The home page a favicon is looked for on.
    EXPECT_EQ(mStore->feedLink(kFeed), "http://example.org/");
    EXPECT_EQ(mStore->feedLink(kOther), "");
    EXPECT_EQ(mStore->feedLink("http://unknown.example/"), "");
}

// Storing an entry again keeps its flag, and its read status unless its date
// changed.
TEST_F(DatabaseToolTest, StoringAnEntryAgainFollowsTheReadStatusRule)
{
    // Traced rules: a read entry stored again with the same date stays read, but any other date
    // (later or earlier) makes it unread and takes that date. A download with no date keeps both
    // the status and the old date. A status of -1 survives only when the date is unchanged.
    const struct {
        const char *what;
        int status;           // set after the first store
        QDateTime secondDate; // invalid: the download has no date
        int expectedStatus;
        QDateTime expectedDate;
    } cases[] = {
        {"read, same date", 0, day(1), 0, day(1)},
        {"read, later date", 0, day(2), 1, day(2)},
        {"read, earlier date", 0, day(1, 11), 1, day(1, 11)},
        {"read, no date", 0, QDateTime(), 0, day(1)},
        {"unread, same date", 1, day(1), 1, day(1)},
        {"third state, same date", -1, day(1), -1, day(1)},
        {"third state, later date", -1, day(3), 1, day(3)},
    };
    int n = 0;
    for (const auto &c : cases) {
        // ++n gives each case its own link, /1 to /7, so the cases cannot see each other's rows; n
        // ends as the case count checked below.
        const QString link = QStringLiteral("http://example.org/%1").arg(++n);
        ASSERT_TRUE(store(makeEntry(link, day(1))));
        QVariantMap row = entry(link);
        EXPECT_EQ(row.value("entry.read_status"), QVariant(1)) << c.what << ": new entries are unread";
        row["entry.read_status"] = c.status;
        row["entry.flag"] = true;
        // With true, setRowValues writes the row's values over the stored ones, which is how the
        // status and flag for the case get set.
        ASSERT_TRUE(mStore->setRowValues(row, true));

        // The new title must replace the old one whatever happens to the status.
        ASSERT_TRUE(store(makeEntry(link, c.secondDate, "second title")));
        row = entry(link);
        EXPECT_EQ(row.value("entry.read_status").toInt(), c.expectedStatus) << c.what;
        EXPECT_EQ(row.value("entry.date").toDateTime(), c.expectedDate) << c.what;
        EXPECT_EQ(row.value("entry.flag").toInt(), 1) << c.what;
        EXPECT_EQ(row.value("entry.title"), QVariant("second title")) << c.what;
    }
    EXPECT_EQ(mStore->entriesWithURI(kFeed).size(), n) << "no entry was stored twice";

    // A stored flag that is null becomes 0.
    QVariantMap row = entry("http://example.org/1");
    // The flag is set to null directly, and the next ordinary store turns it into 0.
    row["entry.flag"] = QVariant();
    ASSERT_TRUE(mStore->setRowValues(row, true));
    ASSERT_TRUE(store(makeEntry("http://example.org/1", day(1))));
    EXPECT_EQ(entry("http://example.org/1").value("entry.flag"), QVariant(0));
}

TEST_F(DatabaseToolTest, EntryTextsAreStoredAndFoundUnchanged)
{
    // Link, title and feed address carry quotes, query characters and non-ASCII text. The expected
    // title shows &amp; turned into & while the numeric &#38; is kept as written.
    FakeEntry odd = makeEntry("http://example.org/it's?a=\"b\"&c=日本", day(1), "Fish &amp; chips &#38; «ça»");
    odd.mDescription = "<p>She said \"it's\" &amp; left</p>";
    // Content that reads like a statement must come back unchanged.
    odd.mContent = "'); DROP TABLE entry; --";
    odd.mCreator = "Zoë";
    ASSERT_TRUE(store(odd, "http://example.org/feed?name='x'"));
    // A null title and an empty one, stored next, are both expected to read back as "no title".
    ASSERT_TRUE(store(makeEntry("http://example.org/untitled", day(1), QString())));
    ASSERT_TRUE(store(makeEntry("http://example.org/empty", day(1), "")));

    const QVariantMap row = entry(odd.mLink, "http://example.org/feed?name='x'");
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value("entry.title"), QVariant("Fish & chips &#38; «ça»"));
    EXPECT_EQ(row.value("entry.description"), QVariant(odd.mDescription)) << "descriptions are not decoded";
    EXPECT_EQ(row.value("entry.content"), QVariant(odd.mContent));
    EXPECT_EQ(row.value("entry.creator"), QVariant("Zoë"));
    EXPECT_EQ(row.value("entry.category"), QVariant(""));
    EXPECT_EQ(entry("http://example.org/untitled").value("entry.title"), QVariant("no title"));
    EXPECT_EQ(entry("http://example.org/empty").value("entry.title"), QVariant("no title"));
    EXPECT_EQ(links(mStore->performQuery(DatabaseTool::entriesWithLinksQuery({odd.mLink}))), QStringList{odd.mLink});

    // Each refused store must return false and leave both tables untouched, as the dump comparison
    // checks.
    const QList<QVariantMap> before = dump();
    EXPECT_FALSE(store(makeEntry("", day(1)))) << "no link";
    EXPECT_FALSE(store(makeEntry("http://example.org/x", day(1)), "")) << "no feed address";
    EXPECT_FALSE(mStore->setEntry(nullptr, kFeed));
    EXPECT_EQ(dump(), before);
}

TEST_F(DatabaseToolTest, RowValuesOverwriteAndMerge)
{
    ASSERT_TRUE(store(makeEntry("http://example.org/1", day(1))));
    // The trigger adds a row to audit for each entry update, so updates() counts writes; it gives
    // -1 if the file cannot be opened.
    run("CREATE TABLE audit (n);");
    run("CREATE TRIGGER count_updates AFTER UPDATE ON entry BEGIN INSERT INTO audit VALUES (1); END;");
    const auto updates = [&] {
        SqlDatabase db;
        return db.open(path()) ? db.tryQuery({"SELECT * FROM audit;", {}}).rowCount() : -1;
    };
    const QVariantMap stored = entry("http://example.org/1");

    // In both the overwriting (true) and merging (false) modes, a row equal to the stored one must
    // not update it.
    EXPECT_TRUE(mStore->setRowValues(stored, true));
    EXPECT_TRUE(mStore->setRowValues(stored, false));
    EXPECT_EQ(updates(), 0) << "a row equal to the stored one writes nothing";

    // Merge: read on the other side with the same date marks it read; unread
    // on the other side keeps ours; another date makes it unread.
    QVariantMap other = stored;
    // The foreign ROWID is ignored: the stored row is found by link and feed and keeps its own row
    // id, as checked below.
    other["entry.ROWID"] = 999;
    other["entry.read_status"] = 0;
    other["entry.title"] = "merged title";
    ASSERT_TRUE(mStore->setRowValues(other, false));
    EXPECT_EQ(entry("http://example.org/1").value("entry.read_status"), QVariant(0));
    EXPECT_EQ(entry("http://example.org/1").value("entry.title"), QVariant("merged title"));
    EXPECT_EQ(entry("http://example.org/1").value("entry.ROWID"), stored.value("entry.ROWID"));
    // Unread on the other side does not undo our read status; the later date that follows does
    // make the entry unread and takes that date.
    other["entry.read_status"] = 1;
    ASSERT_TRUE(mStore->setRowValues(other, false));
    EXPECT_EQ(entry("http://example.org/1").value("entry.read_status"), QVariant(0));
    other["entry.date"] = day(2);
    ASSERT_TRUE(mStore->setRowValues(other, false));
    EXPECT_EQ(entry("http://example.org/1").value("entry.read_status"), QVariant(1));
    EXPECT_EQ(entry("http://example.org/1").value("entry.date").toDateTime(), day(2));

    // An unknown row is inserted under a row id of our own.
    QVariantMap fresh = other;
    fresh["entry.link"] = "http://example.org/new";
    ASSERT_TRUE(mStore->setRowValues(fresh, false));
    EXPECT_NE(entry("http://example.org/new").value("entry.ROWID"), QVariant(999));
    // Feed rows go through the same call, keyed by their address; writing twice leaves one feed
    // carrying the second title.
    QVariantMap feed{{"feed.rdf_uri", kFeed}, {"feed.title", "T"}};
    ASSERT_TRUE(mStore->setRowValues(feed, true));
    feed["feed.title"] = "T2";
    ASSERT_TRUE(mStore->setRowValues(feed, true));
    ASSERT_EQ(mStore->feeds().size(), 1);
    EXPECT_EQ(mStore->feeds()[0].value("feed.title"), QVariant("T2"));

    // Rows that name something else, or lack their keys, are refused.
    const QList<QVariantMap> before = dump();
    // Refused in order: an empty row, a column name that is not a plain name, a column of the
    // other table, an unknown table, a row without feed address, one without link and one with an
    // empty link.
    const QVariantMap refused[] = {
        {},
        {{"entry.link", "http://x/1"}, {"entry.rdf_uri", kFeed}, {"entry.title; DROP TABLE feed", "x"}},
        {{"entry.link", "http://x/1"}, {"entry.rdf_uri", kFeed}, {"feed.title", "x"}},
        {{"other.link", "http://x/1"}, {"other.rdf_uri", kFeed}},
        {{"entry.link", "http://x/1"}, {"entry.title", "no address"}},
        {{"entry.rdf_uri", kFeed}, {"entry.title", "no link"}},
        {{"entry.link", ""}, {"entry.rdf_uri", kFeed}},
    };
    for (const QVariantMap &row : refused)
        EXPECT_FALSE(mStore->setRowValues(row, true)) << Log::describe(row).toStdString();
    EXPECT_EQ(dump(), before);
}

TEST_F(DatabaseToolTest, HistoryCutKeepsTheCurrentDownloadAndOtherFeeds)
{
    // Both feeds get entries /1 to /4, dated days 1 to 4.
    for (int d = 1; d <= 4; ++d) {
        ASSERT_TRUE(store(makeEntry(QStringLiteral("http://example.org/%1").arg(d), day(d))));
        ASSERT_TRUE(store(makeEntry(QStringLiteral("http://example.net/%1").arg(d), day(d)), kOther));
    }
    // The next download still holds entry 1 (and a new 5); entries 2 and 3
    // are older than the cut-off and no longer in it.
    ASSERT_TRUE(mStore->beginTransaction());
    // Entries stored inside the transaction count as the current download. The cut at day 4
    // removes 2 and 3 but keeps the re-stored 1, the new 5 and 4, which is not older than the cut;
    // kOther keeps all four.
    ASSERT_TRUE(store(makeEntry("http://example.org/1", day(1))));
    ASSERT_TRUE(store(makeEntry("http://example.org/5", day(5))));
    ASSERT_TRUE(mStore->updateHistory(kFeed, day(4)));
    ASSERT_TRUE(mStore->endTransaction());
    EXPECT_EQ(links(mStore->entriesWithURI(kFeed)),
              (QStringList{"http://example.org/5", "http://example.org/4", "http://example.org/1"}));
    EXPECT_EQ(mStore->entriesWithURI(kOther).size(), 4);

    // Outside the download the cut applies to every older entry; the
    // cut-off is recorded even when nothing was older, and merged entries
    // older than it are not brought back.
    ASSERT_TRUE(mStore->updateHistory(kFeed, day(4)));
    EXPECT_EQ(links(mStore->entriesWithURI(kFeed)), (QStringList{"http://example.org/5", "http://example.org/4"}));
    ASSERT_TRUE(mStore->updateHistory(kOther, day(1)));
    // This row is an hour older than kOther's recorded cut-off of day 1. setRowValues still
    // returns true, but no row appears.
    QVariantMap old{{"entry.rdf_uri", kOther}, {"entry.link", "http://example.net/0"}, {"entry.date", day(1, 11)}};
    EXPECT_TRUE(mStore->setRowValues(old, false));
    EXPECT_TRUE(entry("http://example.net/0", kOther).isEmpty());

    const QList<QVariantMap> before = dump();
    // A null or empty address returns false and deletes nothing.
    EXPECT_FALSE(mStore->updateHistory(QString(), day(28)));
    EXPECT_FALSE(mStore->updateHistory("", day(28)));
    EXPECT_EQ(dump(), before) << "an empty address deletes nothing";

    ASSERT_TRUE(mStore->clearHistory());
    // A null address lists the entries of every feed, so an empty list means clearHistory removed
    // them all.
    EXPECT_TRUE(mStore->entriesWithURI(QString()).isEmpty());
    EXPECT_TRUE(mStore->setRowValues(old, false));
    EXPECT_FALSE(entry("http://example.net/0", kOther).isEmpty()) << "clearing forgets the cut-offs";
}

TEST_F(DatabaseToolTest, RemovingFeedsAndOptimising)
{
    FakeChannel channel;
    for (const QString &feed : {kFeed, kOther, QStringLiteral("http://third/")}) {
        ASSERT_TRUE(mStore->setFeed(&channel, feed));
        // Each feed gets one entry, whose link is the feed address followed by 1.
        ASSERT_TRUE(store(makeEntry(feed + "1", day(1)), feed));
    }
    const QList<QVariantMap> before = dump();
    EXPECT_FALSE(mStore->removeFeed(QString()));
    EXPECT_FALSE(mStore->removeFeed(""));
    // An address that is not stored counts as removed (true), yet nothing changes.
    EXPECT_TRUE(mStore->removeFeed("http://not-stored/"));
    EXPECT_EQ(dump(), before);

    // Removing a feed also removes its entries; the other feeds keep theirs.
    ASSERT_TRUE(mStore->removeFeed(kFeed));
    EXPECT_EQ(mStore->feeds().size(), 2);
    EXPECT_TRUE(mStore->entriesWithURI(kFeed).isEmpty());
    EXPECT_EQ(mStore->entriesWithURI(kOther).size(), 1);

    ASSERT_TRUE(mStore->beginTransaction());
    // Feeds not in the list are removed together with their entries; an empty list, outside a
    // transaction, removes every feed and entry.
    EXPECT_TRUE(mStore->checkFeedsAndOptimize({kOther}));
    EXPECT_TRUE(mStore->endTransaction());
    ASSERT_EQ(mStore->feeds().size(), 1);
    EXPECT_EQ(mStore->entriesWithURI(QString()).size(), 1);
    EXPECT_TRUE(mStore->checkFeedsAndOptimize({}));
    EXPECT_TRUE(mStore->feeds().isEmpty());
    EXPECT_TRUE(mStore->entriesWithURI(QString()).isEmpty());
}

// The result is the removals' and the compaction's, not always true.
TEST_F(DatabaseToolTest, OptimisingReportsAFailedRemoval)
{
    FakeChannel channel;
    for (const QString &feed : {kFeed, kOther})
        ASSERT_TRUE(mStore->setFeed(&channel, feed));
    // The trigger makes deleting kOther's feed row fail, so checking against kFeed alone returns
    // false and both feeds remain.
    run("CREATE TRIGGER injected_abort BEFORE DELETE ON feed WHEN OLD.rdf_uri = 'http://example.net/atom.xml' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    EXPECT_FALSE(mStore->checkFeedsAndOptimize({kFeed}));
    EXPECT_EQ(mStore->feeds().size(), 2);

    ASSERT_TRUE(mStore->beginTransaction());
    // Inside a transaction the same failure also makes the commit fail, so nothing is removed.
    EXPECT_FALSE(mStore->checkFeedsAndOptimize({}));
    EXPECT_FALSE(mStore->endTransaction()) << "the failed removal fails the transaction";
    EXPECT_EQ(mStore->feeds().size(), 2);
}

TEST_F(DatabaseToolTest, ATransactionGuardCommitsOrRollsBack)
{
    {
        // ok() reports whether the transaction began; commit() ends it, and a second call returns
        // false.
        DatabaseTool::Transaction transaction(mStore.get());
        ASSERT_TRUE(transaction.ok());
        ASSERT_TRUE(store(makeEntry("http://example.org/committed", day(1))));
        EXPECT_TRUE(transaction.commit());
        EXPECT_FALSE(transaction.commit()) << "a transaction ends once";
    }
    {
        // Leaving the scope without commit rolls back, as does unwinding from the exception below.
        DatabaseTool::Transaction transaction(mStore.get());
        ASSERT_TRUE(transaction.ok());
        ASSERT_TRUE(store(makeEntry("http://example.org/left", day(1))));
    }
    try {
        DatabaseTool::Transaction transaction(mStore.get());
        ASSERT_TRUE(store(makeEntry("http://example.org/thrown", day(1))));
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(entry("http://example.org/committed").isEmpty());
    EXPECT_TRUE(entry("http://example.org/left").isEmpty());
    EXPECT_TRUE(entry("http://example.org/thrown").isEmpty());
    // Only the committed entry is left, and storing entries created no feed row, so dump() holds
    // one row.
    EXPECT_EQ(dump().size(), 1);

    // Each guard let go of the lock: another thread begins at once.
    bool begun = false;
    // A new thread's guard begins and commits, which needs each earlier guard to have released the
    // transaction.
    std::thread([&] {
        DatabaseTool::Transaction transaction(mStore.get());
        begun = transaction.ok() && transaction.commit();
    }).join();
    EXPECT_TRUE(begun);
    EXPECT_FALSE(DatabaseTool::Transaction(nullptr).ok());
}

// A connection left inside a transaction of its own makes BEGIN fail: the
// caller hears of it and the lock is free again.
TEST_F(DatabaseToolTest, AFailedBeginIsPassedBack)
{
    // A raw BEGIN on the store's own connection makes the store's BEGIN fail; beginTransaction
    // returns false rather than hanging.
    mStore->performQuery({"BEGIN;", {}});
    EXPECT_FALSE(mStore->beginTransaction());
    bool begun = true;
    // A guard on another thread also fails instead of blocking, because the lock was released
    // after the failed begin.
    std::thread([&] { begun = DatabaseTool::Transaction(mStore.get()).ok(); }).join();
    EXPECT_FALSE(begun);
    // Once the raw transaction is rolled back, a guard begins and commits normally.
    mStore->performQuery({"ROLLBACK;", {}});
    DatabaseTool::Transaction transaction(mStore.get());
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(store(makeEntry("http://example.org/after", day(1))));
    EXPECT_TRUE(transaction.commit());
    EXPECT_FALSE(entry("http://example.org/after").isEmpty());
}

using DatabaseToolDeathTest = DatabaseToolTest;

TEST_F(DatabaseToolDeathTest, MisusedTransactionsStopTheProgram)
{
    // The threadsafe style runs each death statement in a freshly started copy of the test
    // program, as gtest advises when threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The misuses expected to abort the program: beginning twice on one thread, ending with
    // nothing begun, ending from a thread other than the one that began, and committing a guard
    // from another thread.
    EXPECT_DEATH(
        {
            (void)mStore->beginTransaction();
            (void)mStore->beginTransaction();
        },
        "a transaction is already open on this thread");
    EXPECT_DEATH(mStore->endTransaction(), "endTransaction on a thread that holds no transaction");
    EXPECT_DEATH(
        {
            (void)mStore->beginTransaction();
            std::thread([&] { mStore->endTransaction(); }).join();
        },
        "endTransaction on a thread that holds no transaction");
    EXPECT_DEATH(
        {
            DatabaseTool::Transaction transaction(mStore.get());
            std::thread([&] { transaction.commit(); }).join();
        },
        "endTransaction on a thread that holds no transaction");
}

// A list of feeds or links is one statement whatever its length: past the
// 1,000 terms an OR chain may have and the 32,766 values a statement binds.
TEST_F(DatabaseToolTest, QueriesOverLongListsOfFeeds)
{
    ASSERT_TRUE(store(makeEntry(kFeed + "1", day(1)), kFeed));
    ASSERT_TRUE(store(makeEntry(kOther + "1", day(1)), kOther));
    QStringList feeds;
    // 40,001 addresses, all but the last unknown, go into single statements.
    for (int i = 0; i < 40000; ++i)
        feeds << QStringLiteral("http://many/%1").arg(i);
    feeds << kFeed;

    EXPECT_EQ(links(mStore->performQuery(DatabaseTool::entriesQuery(feeds, true))), QStringList{kFeed + "1"});
    ASSERT_TRUE(mStore->beginTransaction());
    mStore->performQuery(DatabaseTool::markAllAsReadQuery(feeds));
    EXPECT_TRUE(mStore->endTransaction());
    EXPECT_EQ(mStore->countUnreadRows(kFeed), 0);
    EXPECT_EQ(mStore->countUnreadRows(kOther), 1);
    // replaceInStrings changes the list in place: only its last item contains kFeed, and it
    // becomes kOther followed by 1, which is the other entry's link.
    EXPECT_EQ(links(mStore->performQuery(DatabaseTool::entriesWithLinksQuery(feeds.replaceInStrings(kFeed, kOther + "1")))),
              QStringList{kOther + "1"});
}

TEST_F(DatabaseToolTest, QueriesOfTheOtherComponents)
{
    for (const QString &feed : {kFeed, kOther, QStringLiteral("http://third/")}) {
        // Three feeds with entries 1 to 3 each, dated by their number.
        for (int d = 1; d <= 3; ++d)
            ASSERT_TRUE(store(makeEntry(feed + QString::number(d), day(d)), feed));
    }
    QVariantMap read = entry(kFeed + "2");
    read["entry.read_status"] = 0;
    ASSERT_TRUE(mStore->setRowValues(read, true));

    // With false, read entries are included; the list runs newest first, and on equal dates
    // kFeed's entry comes before kOther's.
    EXPECT_EQ(links(mStore->performQuery(DatabaseTool::entriesQuery({kFeed, kOther}, false))),
              (QStringList{kFeed + "3", kOther + "3", kFeed + "2", kOther + "2", kFeed + "1", kOther + "1"}));
    EXPECT_EQ(links(mStore->performQuery(DatabaseTool::entriesQuery({kFeed}, true))),
              (QStringList{kFeed + "3", kFeed + "1"}));
    EXPECT_TRUE(mStore->performQuery(DatabaseTool::entriesQuery({}, false)).isEmpty());
    EXPECT_EQ(mStore->countUnreadRows(kFeed), 2);
    // The stale key must be gone afterwards, so countUnreadRowsByFeed replaces the map's contents
    // rather than adding to them.
    QHash<QString, int> counts{{"stale", 1}};
    ASSERT_TRUE(mStore->countUnreadRowsByFeed(&counts));
    EXPECT_EQ(counts, (QHash<QString, int>{{kFeed, 2}, {kOther, 3}, {"http://third/", 3}}));

    ASSERT_TRUE(mStore->beginTransaction());
    // Only the two listed feeds are marked read; the third keeps its three unread entries.
    mStore->performQuery(DatabaseTool::markAllAsReadQuery({kFeed, kOther}));
    EXPECT_TRUE(mStore->endTransaction());
    EXPECT_EQ(mStore->countUnreadRows(kFeed), 0);
    EXPECT_EQ(mStore->countUnreadRows(kOther), 0);
    EXPECT_EQ(mStore->countUnreadRows("http://third/"), 3);
    ASSERT_TRUE(mStore->countUnreadRowsByFeed(&counts));
    EXPECT_EQ(counts, (QHash<QString, int>{{"http://third/", 3}})) << "a feed without unread entries is absent";
    EXPECT_EQ(links(mStore->performQuery(DatabaseTool::entriesWithLinksQuery({kOther + "1", "http://third/2"}))),
              (QStringList{kOther + "1", "http://third/2"}));

    // All three kOther entries are read by now, yet all are returned, so a null filter value does
    // not restrict the rows here. A true in the ordering gives oldest first.
    EXPECT_EQ(links(mStore->select("entry", {{"entry.rdf_uri", kOther}, {"entry.read_status", QVariant()}},
                                   {{"entry.date", true}})),
              (QStringList{kOther + "1", kOther + "2", kOther + "3"}));
    // A null table, an unknown column, an ordering column of another table, a table outside the
    // schema and an empty query each give an empty list.
    EXPECT_TRUE(mStore->select(QString(), {}, {}).isEmpty());
    EXPECT_TRUE(mStore->select("entry", {{"entry.nonsense", 1}}, {}).isEmpty());
    EXPECT_TRUE(mStore->select("entry", {}, {{"feed.title", true}}).isEmpty());
    EXPECT_TRUE(mStore->select("sqlite_master", {}, {}).isEmpty());
    EXPECT_TRUE(mStore->performQuery({}).isEmpty());
}

// A failure halfway through storing a feed leaves the database as it was.
TEST_F(DatabaseToolTest, AFailedFeedTransactionLeavesTheDatabaseAsItWas)
{
    FakeChannel channel;
    channel.mTitle = "before";
    ASSERT_TRUE(mStore->setFeed(&channel, kFeed));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(store(makeEntry(QStringLiteral("http://example.org/%1").arg(i), day(1))));
    QVariantMap read = entry("http://example.org/3");
    read["entry.read_status"] = 0;
    ASSERT_TRUE(mStore->setRowValues(read, true));
    // Two triggers fail the insert of one chosen link each. RAISE(ROLLBACK) ends the whole
    // database transaction, while RAISE(ABORT) fails only that statement.
    run("CREATE TRIGGER injected_rollback BEFORE INSERT ON entry WHEN NEW.link = 'http://example.org/rollback' "
        "BEGIN SELECT RAISE(ROLLBACK, 'injected'); END;");
    run("CREATE TRIGGER injected_abort BEFORE INSERT ON entry WHEN NEW.link = 'http://example.org/abort' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    const QList<QVariantMap> before = dump();

    for (const char *failing : {"http://example.org/rollback", "http://example.org/abort"}) {
        ASSERT_TRUE(mStore->beginTransaction());
        channel.mTitle = "after";
        EXPECT_TRUE(mStore->setFeed(&channel, kFeed));
        // The failure comes halfway, and the loop keeps storing afterwards. Even so, the title,
        // the day-2 re-dating that would make entry 3 unread, the history cut and saveIfNeeded
        // must all be undone.
        for (int i = 0; i < 20; ++i) {
            if (i == 10) {
                EXPECT_FALSE(store(makeEntry(failing, day(9))));
            }
            store(makeEntry(QStringLiteral("http://example.org/%1").arg(i), day(2)));
        }
        mStore->updateHistory(kFeed, day(5));
        mStore->saveIfNeeded();
        EXPECT_FALSE(mStore->endTransaction()) << failing;
        EXPECT_EQ(dump(), before) << failing;
    }
    // The store goes on working.
    ASSERT_TRUE(mStore->beginTransaction());
    EXPECT_TRUE(store(makeEntry("http://example.org/next", day(3))));
    EXPECT_TRUE(mStore->endTransaction());
    EXPECT_FALSE(entry("http://example.org/next").isEmpty());
}

TEST_F(DatabaseToolTest, RevertUndoesTheTransactionSoFar)
{
    ASSERT_TRUE(store(makeEntry("http://example.org/kept", day(1))));
    const QList<QVariantMap> before = dump();
    ASSERT_TRUE(mStore->beginTransaction());
    ASSERT_TRUE(store(makeEntry("http://example.org/merged", day(1))));
    ASSERT_TRUE(mStore->clearHistory());
    // revert undoes everything since the transaction began, clearHistory included, and the
    // transaction still ends with true.
    mStore->revert();
    EXPECT_TRUE(mStore->endTransaction());
    EXPECT_EQ(dump(), before);

    ASSERT_TRUE(mStore->beginTransaction());
    ASSERT_TRUE(store(makeEntry("http://example.org/saved", day(1))));
    // Work before saveIfNeeded survives a later revert; only the store made after it is undone.
    mStore->saveIfNeeded();
    ASSERT_TRUE(store(makeEntry("http://example.org/reverted", day(1))));
    mStore->revert();
    EXPECT_TRUE(mStore->endTransaction());
    EXPECT_FALSE(entry("http://example.org/saved").isEmpty());
    EXPECT_TRUE(entry("http://example.org/reverted").isEmpty());
}

// The alert is queued: it shows once the event loop runs again, after the
// transaction has let go of the lock.
TEST_F(DatabaseToolTest, AStatementThatCannotRunShowsTheExceptionAlertLater)
{
    // Only visible message boxes titled "Exception!" are collected.
    const auto alerts = [] {
        QList<QMessageBox *> boxes;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Other alerts (a failed write of an earlier test) are not this one.
            if (auto *box = qobject_cast<QMessageBox *>(widget);
                box && box->isVisible() && box->windowTitle() == "Exception!")
                boxes << box;
        }
        return boxes;
    };
    ASSERT_TRUE(mStore->beginTransaction());
    // The missing table makes the statement fail before it runs, which gives no rows. The alert
    // stays hidden while the transaction is open and appears only after endTransaction and an
    // event pass.
    EXPECT_TRUE(mStore->performQuery({"SELECT * FROM nowhere WHERE x=?;", {"%@ %s"}}).isEmpty());
    EXPECT_TRUE(alerts().isEmpty());
    mStore->endTransaction();
    QApplication::processEvents();
    const QList<QMessageBox *> shown = alerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->windowTitle(), "Exception!");
    // The expected text names the class, the method and the driver's message, not the bound value.
    EXPECT_EQ(shown[0]->text(), "DatabaseTool, performQuery: : SqlException, no such table: nowhere, ");
    EXPECT_EQ(shown[0]->textFormat(), Qt::PlainText);
    ASSERT_EQ(shown[0]->buttons().size(), 1);
    EXPECT_EQ(shown[0]->buttons()[0]->text(), "OK");
    shown[0]->close();
    QApplication::processEvents();

    // A statement that fails while running gives no rows and no alert.
    ASSERT_TRUE(store(makeEntry("http://example.org/1", day(1))));
    // The duplicate row id makes the insert fail while running; the result is empty and no alert
    // follows.
    EXPECT_TRUE(
        mStore->performQuery({"INSERT INTO entry (ROWID) VALUES (?);", {entry("http://example.org/1").value("entry.ROWID")}})
            .isEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(DatabaseToolTest, TransactionsFromSeveralThreadsDoNotMix)
{
    // Two threads each run 20 rounds of feed, entries, history and commit on their own feed. Each
    // feed must end with its own 10 entries, which shows the transactions did not mix.
    const auto load = [&](const QString &feed) {
        for (int round = 0; round < 20; ++round) {
            ASSERT_TRUE(mStore->beginTransaction());
            FakeChannel channel;
            mStore->setFeed(&channel, feed);
            for (int i = 0; i < 10; ++i) {
                // round % 20 makes each round's date differ from the one before, so every re-store
                // changes the date.
                const FakeEntry e = makeEntry(feed + QString::number(i), day(1 + round % 20));
                mStore->setEntry(&e, feed);
            }
            mStore->updateHistory(feed, day(1));
            mStore->endTransaction();
            mStore->countUnreadRows(feed);
        }
    };
    std::thread a(load, kFeed);
    std::thread b(load, kOther);
    a.join();
    b.join();
    EXPECT_EQ(mStore->feeds().size(), 2);
    EXPECT_EQ(mStore->entriesWithURI(kFeed).size(), 10);
    EXPECT_EQ(mStore->entriesWithURI(kOther).size(), 10);
}

TEST_F(DatabaseToolTest, AFailedWriteIsToldToTheUserOncePerPass)
{
    QStringList alerts;
    // The alert function is replaced so that texts are collected instead of shown; it is reset at
    // the end so later tests get the default back.
    ExceptionAlert::setAlertFunction([&](const QString &, const QString &text) { alerts << text; });
    run("CREATE TRIGGER full BEFORE INSERT ON entry WHEN NEW.link LIKE 'http://example.org/full%' "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    const auto storeFeed = [&](const QString &link) {
        if (!mStore->beginTransaction())
            return false;
        const bool stored = store(makeEntry(link, day(1)));
        // True only when both the store and the commit succeed.
        return mStore->endTransaction() && stored;
    };
    // Within one pass three failed writes give a single alert; a successful store after them still
    // works.
    mStore->beginPass();
    EXPECT_TRUE(storeFeed("http://example.org/1"));
    EXPECT_TRUE(alerts.isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(storeFeed(QStringLiteral("http://example.org/full%1").arg(i)));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains("database or disk is full")) << alerts[0].toStdString();
    EXPECT_TRUE(storeFeed("http://example.org/2"));

    // A new pass lets the next failure alert again, making two in all.
    mStore->beginPass();
    EXPECT_FALSE(storeFeed("http://example.org/full9"));
    EXPECT_EQ(alerts.size(), 2);
    ExceptionAlert::setAlertFunction({});
}
