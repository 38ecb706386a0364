#include "DatabaseTool.h"
#include "FeedCacheFile.h"
#include "KCurl.h"
#include "LaunchStore.h"
#include "LoaderFixture.h"

#include "QtPrinters.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kServed = 1700000000; // the first pass's Last-Modified

using MVSyndrillFeed = LoaderFixture;

} // namespace

// The first load of a feed always downloads, without a HEAD, and the cached
// copy takes the download's date; afterwards the server's Last-Modified
// decides: one HEAD and no GET unless it is later than the cached copy or
// cannot be compared.
TEST_F(MVSyndrillFeed, LastModifiedDecidesTheDownload)
{
    const QString longPath = "/" + QString(300, 'l') + ".xml";
    struct Case {
        QString path;
        QByteArray secondLastModified;
        bool downloadsAgain;
    };
    const Case cases[] = {
        {"/same", httpDate(kServed), false},
        {"/earlier", httpDate(kServed - 3600), false},
        {"/later", httpDate(kServed + 3600), true},
        {"/absent", QByteArray(), true},
        {"/garbage", "yesterday-ish", true},
        {longPath, httpDate(kServed), false},
    };
    QList<KTree *> nodes;
    for (const Case &c : cases) {
        serve(c.path, {200, 200, httpDate(kServed), rss("First " + c.path.left(20), "v1" + c.path.left(20), 3)});
        nodes << addFeed(c.path);
    }
    ASSERT_TRUE(runPass(nodes));
    EXPECT_EQ(mServer->count("GET"), int(std::size(cases)));
    EXPECT_EQ(mServer->count("HEAD"), 0) << "no cached copy: nothing for a HEAD to tell";
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.path.left(20).toStdString());
        EXPECT_EQ(state(nodes[i]), FeedLoadIdle);
        EXPECT_EQ(value(nodes[i], "base_title"), "First " + c.path.left(20));
        EXPECT_EQ(value(nodes[i], "uri"), "http://example.org/v1" + c.path.left(20) + "/");
        EXPECT_EQ(storedLinks(c.path).size(), 3);
        EXPECT_EQ(cachedTime(c.path), kServed);
    }
    EXPECT_EQ(QFileInfo(FeedCacheFile::feedPath(url(longPath))).fileName().toUtf8().size(),
              FeedCacheFile::kMaxNameBytes);
    EXPECT_GE(mMain.treeWrites, 1);
    EXPECT_EQ(mFavicons.asked.size(), int(std::size(cases)));

    mServer->resetStatistics();
    mMain.treeWrites = 0;
    for (const Case &c : cases)
        serve(c.path, {200, 200, c.secondLastModified, rss("Second", "v2" + c.path.left(20), 2)});
    ASSERT_TRUE(runPass(nodes));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.path.left(20).toStdString());
        EXPECT_EQ(mServer->count("HEAD", c.path), 1);
        EXPECT_EQ(mServer->count("GET", c.path), c.downloadsAgain ? 1 : 0);
        EXPECT_EQ(state(nodes[i]), FeedLoadIdle);
        EXPECT_EQ(value(nodes[i], "base_title"), c.downloadsAgain ? "Second" : "First " + c.path.left(20));
        // The new entries join the stored ones (all are within the history).
        EXPECT_EQ(storedLinks(c.path).size(), c.downloadsAgain ? 5 : 3);
    }
    EXPECT_GE(mMain.treeWrites, 1);
}

// A store that starts anew holds none of what the cached copies stand for:
// the next pass downloads every feed again, though the server's
// Last-Modified is the one the cached copy holds. Both ways a store starts
// anew: a damaged one set aside at launch, and a missing one created.
TEST_F(MVSyndrillFeed, AStoreStartedAnewTrustsNoCachedCopy)
{
    const QStringList paths{"/one", "/two"};
    QList<KTree *> nodes;
    for (const QString &path : paths) {
        // Enough rows that pages in the middle of the file hold entries.
        serve(path, {200, 200, httpDate(kServed), rss("Feed " + path, path.mid(1), 150)});
        nodes << addFeed(path);
    }
    ASSERT_TRUE(runPass(nodes));
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "a damaged store set aside" : "a missing store created");
        for (const QString &path : paths)
            ASSERT_EQ(storedLinks(path).size(), 150);
        // Quit and launch again: the loader's threads end before the store
        // closes.
        mLoader.reset();
        DatabaseTool::finalizeDatabase();
        const QString store = DatabaseTool::defaultPath();
        if (damaged) {
            QFile file(store);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_GT(file.size(), 8 * 4096);
            ASSERT_TRUE(file.seek(4 * 4096));
            file.write(QByteArray(2 * 4096, '\x5a'));
        } else {
            ASSERT_TRUE(QFile::remove(store));
        }
        QString notice;
        ASSERT_NE(LaunchStore(false, nullptr, &notice), nullptr);
        EXPECT_EQ(notice.isEmpty(), !damaged);
        for (const QString &path : paths)
            ASSERT_TRUE(storedLinks(path).isEmpty());
        makeLoader();

        mServer->resetStatistics();
        ASSERT_TRUE(runPass(nodes));
        EXPECT_EQ(mServer->count("GET"), int(paths.size()));
        for (int i = 0; i < int(paths.size()); ++i) {
            EXPECT_EQ(state(nodes[i]), FeedLoadIdle);
            EXPECT_EQ(storedLinks(paths[i]).size(), 150) << "every entry is back";
            EXPECT_EQ(cachedTime(paths[i]), kServed);
        }
        // Stored again, the cached copies are trusted again.
        mServer->resetStatistics();
        ASSERT_TRUE(runPass(nodes));
        EXPECT_EQ(mServer->count("HEAD"), int(paths.size()));
        EXPECT_EQ(mServer->count("GET"), 0);
    }
}

// Whatever fails leaves the cached copy as it was and marks the node -2; a
// server that refuses HEAD is read with a GET.
TEST_F(MVSyndrillFeed, FailuresKeepTheCachedCopy)
{
    struct Case {
        QString path;
        ServedFeed second;
        int state;
        bool replaced;
    };
    const QByteArray later = httpDate(kServed + 60);
    const QByteArray fresh = rss("Fresh", "fresh", 2);
    const Case cases[] = {
        {"/head404", {404, 200, later, fresh}, FeedLoadError, false},
        {"/head405", {405, 200, later, fresh}, FeedLoadIdle, true},
        {"/head501", {501, 200, later, fresh}, FeedLoadIdle, true},
        {"/get500", {200, 500, later, fresh}, FeedLoadError, false},
        {"/cut", {200, 200, later, fresh, 0, 100}, FeedLoadError, false},
        {"/notxml", {200, 200, later, "<html><body>moved</body></html>"}, FeedLoadError, false},
        {"/silent", {200, 200, later, fresh, 0, -1, true}, FeedLoadError, false},
    };
    QList<KTree *> nodes;
    for (const Case &c : cases) {
        serve(c.path, {200, 200, httpDate(kServed), rss("Old", "old" + c.path, 3)});
        nodes << addFeed(c.path);
    }
    setDefault("cMaxConnection", 7);
    ASSERT_TRUE(runPass(nodes));

    const int savedTimeout = KCurl::defaultTransferTimeout();
    KCurl::setDefaultTransferTimeout(1); // for the server that never answers
    for (const Case &c : cases)
        serve(c.path, c.second);
    mServer->resetStatistics();
    ASSERT_TRUE(runPass(nodes));
    KCurl::setDefaultTransferTimeout(savedTimeout);

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(state(nodes[i]), c.state);
        if (c.replaced) {
            EXPECT_EQ(cached(c.path), fresh);
            EXPECT_EQ(storedLinks(c.path).size(), 5);
        } else {
            EXPECT_TRUE(cached(c.path).contains("<title>Old</title>"));
            EXPECT_EQ(cachedTime(c.path), kServed);
            EXPECT_EQ(storedLinks(c.path).size(), 3);
            EXPECT_EQ(value(nodes[i], "base_title"), "Old");
        }
    }
    EXPECT_EQ(mServer->count("GET", "/head404"), 0);
    EXPECT_EQ(mPanel.value, mPanel.maxValue);
    // Nothing is left over in the download folder.
    EXPECT_TRUE(QDir(FeedCacheFile::downloadFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A feed whose entries carry no date cuts its history at midnight of today
// minus cHistoryDays days; what the download itself holds stays.
TEST_F(MVSyndrillFeed, UndatedFeedCutsHistoryFromToday)
{
    serve("/h", {200, 200, httpDate(kServed), rss("Old", "old", 2, 10)});
    KTree *node = addFeed("/h");
    ASSERT_TRUE(runPass({node}));
    ASSERT_EQ(storedLinks("/h").size(), 2);

    // A second document with the same old entries plus one from yesterday.
    QByteArray mixed = rss("Old", "old", 2, 10);
    mixed.replace("</channel>", "<item><title>recent</title><link>http://example.org/recent</link>"
                                "<dc:date>" + QDateTime::currentDateTimeUtc().addDays(-1).toString("yyyy-MM-ddThh:mm:ss").toUtf8()
                                + "+00:00</dc:date></item></channel>");
    serve("/h", {200, 200, httpDate(kServed + 10), mixed});
    ASSERT_TRUE(runPass({node}));
    ASSERT_EQ(storedLinks("/h").size(), 3);

    setDefault("cHistoryDays", 2);
    serve("/h", {200, 200, httpDate(kServed + 20), rss("Undated", "new", 2, -1)});
    ASSERT_TRUE(runPass({node}));
    // The ten-day-old entries are gone; yesterday's and the new ones stay.
    EXPECT_EQ(storedLinks("/h"), (QStringList{"http://example.org/new/0", "http://example.org/new/1",
                                               "http://example.org/recent"}));
}

// The history cut keeps what the user flagged: a flagged and an unflagged
// old entry both leave the feed, and the next load deletes only the
// unflagged one. Nor does a later cut take the flagged one.
TEST_F(MVSyndrillFeed, TheHistoryCutKeepsFlaggedEntries)
{
    serve("/flag", {200, 200, httpDate(kServed), rss("Flag", "old", 2, 10)});
    KTree *node = addFeed("/flag");
    ASSERT_TRUE(runPass({node}));
    ASSERT_EQ(storedLinks("/flag"), (QStringList{"http://example.org/old/0", "http://example.org/old/1"}));
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        QList<QVariantMap> rows = store->performQuery(DatabaseTool::entriesWithLinksQuery({"http://example.org/old/1"}));
        ASSERT_EQ(rows.size(), 1);
        rows[0]["entry.flag"] = 1;
        DatabaseTool::Transaction transaction(store);
        ASSERT_TRUE(store->setRowValues(rows[0], true));
        ASSERT_TRUE(transaction.commit());
    }

    for (const qint64 later : {10, 20}) {
        SCOPED_TRACE(later);
        serve("/flag", {200, 200, httpDate(kServed + later), rss("Flag", "new", 2, 1)});
        ASSERT_TRUE(runPass({node}));
        EXPECT_EQ(storedLinks("/flag"), (QStringList{"http://example.org/new/0", "http://example.org/new/1",
                                                      "http://example.org/old/1"}));
    }
}
