#include "DatabaseTool.h"
#include "ExceptionAlert.h"
#include "FeedCacheFile.h"
#include "KCurl.h"
#include "LoaderFixture.h"
#include "MVOutlineDataSource.h"
#include "MVTree.h"
#include "MVTreeFile.h"
#include "MivoraNotifications.h"
#include "NotificationCenter.h"
#include "OutlineViewNotifications.h"
#include "RSSViewer.h"
#include "ViewerOutline.h"

#include "QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <future>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using MVSyndrillPass = LoaderFixture;

int CountState(const QList<KTree *> &nodes, int state)
{
    return static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [&](const KTree *node) {
        return node->object().toMap().value("loading").toInt() == state;
    }));
}

// The main window as far as the tree file goes: each write is a real one.
class TreeFileMain : public RSSMain {
public:
    TreeFileMain(RSSMain *counts, const KTree *tree, QString path) : mCounts(counts), mTree(tree), mPath(std::move(path)) {}
    int numberOfUnreadEntries() override { return mCounts->numberOfUnreadEntries(); }
    void writeTreeData() override { MVTreeFile::write(mTree, mPath); }

private:
    RSSMain *mCounts;
    const KTree *mTree;
    QString mPath;
};

// Counts the files renamed into place under one name in a folder.
class RenameCounter {
public:
    RenameCounter(const QString &folder, QString name) : mName(std::move(name))
    {
        mFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (mFd >= 0)
            inotify_add_watch(mFd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~RenameCounter()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    bool ok() const { return mFd >= 0; }
    int count()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(mFd, buffer, sizeof buffer);
            if (got <= 0)
                return mCount;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && QString::fromLocal8Bit(event->name) == mName)
                    ++mCount;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int mFd = -1;
    QString mName;
    int mCount = 0;
};

} // namespace

// At most cMaxConnection + 1 feeds are in transfer at once (1 when unset);
// the others wait, in order, with state -1.
TEST_F(MVSyndrillPass, ConnectionsNeverExceedTheSetting)
{
    struct Case {
        QVariant setting;
        int connections;
    };
    const Case cases[] = {{QVariant(), 1}, {0, 1}, {3, 4}};
    for (int i = 0; i < 8; ++i)
        serve(QString("/c%1").arg(i), {200, 200, {}, rss("C", QString("c%1").arg(i), 1), 40});
    QList<KTree *> nodes;
    for (int i = 0; i < 8; ++i)
        nodes << addFeed(QString("/c%1").arg(i));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.connections);
        if (c.setting.isValid())
            setDefault("cMaxConnection", c.setting);
        mServer->resetStatistics();
        mLoader->loadRSS(nodes);
        EXPECT_EQ(CountState(nodes, FeedLoadLoading), c.connections);
        EXPECT_EQ(CountState(nodes, FeedLoadWaiting), 8 - c.connections);
        EXPECT_EQ(state(nodes.last()), FeedLoadWaiting);
        ASSERT_TRUE(QTest::qWaitFor([&] { return mLoader->isDone(); }, 60000));
        EXPECT_LE(mServer->maxInFlight(), c.connections);
        EXPECT_EQ(CountState(nodes, FeedLoadIdle), 8);
        EXPECT_EQ(mPanel.value, 8);
        EXPECT_EQ(mPanel.maxValue, 8);
    }
}

// Cancel gives the waiting feeds back at once, counted as finished, and
// aborts the running one, which then ends the pass. A cancelled load is no
// failed one: the aborted feed goes back to idle, never marked failed.
TEST_F(MVSyndrillPass, CancelFreesWaitingFeedsAndAbortsRunningOnes)
{
    QList<KTree *> nodes;
    for (int i = 0; i < 5; ++i) {
        ServedFeed silent;
        silent.hang = true;
        serve(QString("/w%1").arg(i), silent);
        nodes << addFeed(QString("/w%1").arg(i));
    }
    mLoader->loadRSS(nodes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServer->count("GET") == 1; }, 60000));
    ASSERT_EQ(CountState(nodes, FeedLoadWaiting), 4);

    mPanel.pressCancel();
    EXPECT_EQ(CountState(nodes, FeedLoadIdle), 4);
    EXPECT_EQ(state(nodes[0]), FeedLoadLoading);
    EXPECT_EQ(mPanel.value, 4);
    EXPECT_EQ(mPanel.message, "canceling...");
    EXPECT_TRUE(mPanel.animating);
    EXPECT_FALSE(mLoader->isDone());

    ASSERT_TRUE(QTest::qWaitFor([&] { return mLoader->isDone(); }, 60000));
    EXPECT_EQ(state(nodes[0]), FeedLoadIdle);
    QList<int> aborted;
    for (const auto &[node, s] : mOutline.updates) {
        if (node == nodes[0])
            aborted << s;
    }
    EXPECT_FALSE(aborted.contains(FeedLoadError));
    EXPECT_EQ(mPanel.value, 5);
    EXPECT_EQ(mPanel.maxValue, 5);
    EXPECT_FALSE(mPanel.animating);
    EXPECT_EQ(mPanel.hides, 1);
    EXPECT_EQ(mPanel.cancelTarget, nullptr);
    // The one request made: a first load is a GET alone.
    EXPECT_EQ(mServer->count("HEAD"), 0);
    EXPECT_EQ(mServer->count("GET"), 1);
    // The waiting feeds were reported idle straight from waiting.
    for (int i = 1; i < 5; ++i) {
        QList<int> states;
        for (const auto &[node, s] : mOutline.updates) {
            if (node == nodes[i])
                states << s;
        }
        EXPECT_EQ(states, (QList<int>{FeedLoadWaiting, FeedLoadIdle}));
    }
}

// A cached feed's load begins with a HEAD: one cancelled there is not
// marked failed either, while one that fails is.
TEST_F(MVSyndrillPass, ACancelledHeadLeavesTheFeedUnmarked)
{
    serve("/h", {200, 200, httpDate(1700000000), rss("H", "h", 1)});
    KTree *node = addFeed("/h");
    ASSERT_TRUE(runPass({node}));
    ASSERT_EQ(state(node), FeedLoadIdle);

    ServedFeed silent;
    silent.hang = true;
    serve("/h", silent);
    mServer->resetStatistics();
    mLoader->loadRSS({node});
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServer->count("HEAD") == 1; }, 60000));
    mPanel.pressCancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mLoader->isDone(); }, 60000));
    EXPECT_EQ(state(node), FeedLoadIdle);

    serve("/h", {500, 500, {}, {}});
    ASSERT_TRUE(runPass({node}));
    EXPECT_EQ(state(node), FeedLoadError);
}

// A reload asked for right after Cancel, before the cancelled transfer has
// reported: the feeds the cancel gave back, and the one whose transfer it
// aborted, load normally; none is marked failed.
TEST_F(MVSyndrillPass, AReloadRightAfterCancelLoadsTheFeeds)
{
    QList<KTree *> nodes;
    for (int i = 0; i < 4; ++i) {
        ServedFeed served{200, 200, httpDate(1700000000), rss("R", QString("r%1").arg(i), 1)};
        served.hang = i == 0;
        serve(QString("/r%1").arg(i), served);
        nodes << addFeed(QString("/r%1").arg(i));
    }
    mLoader->loadRSS(nodes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServer->count("GET") == 1; }, 20000));
    ASSERT_EQ(CountState(nodes, FeedLoadWaiting), 3);

    mPanel.pressCancel();
    ASSERT_EQ(CountState(nodes, FeedLoadIdle), 3);
    serve("/r0", {200, 200, httpDate(1700000000), rss("R", "r0", 1)});
    mLoader->loadRSS(nodes);
    EXPECT_FALSE(mPanel.animating);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mLoader->isDone(); }, 20000));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(state(nodes[i]), FeedLoadIdle);
        EXPECT_EQ(storedLinks(QString("/r%1").arg(i)), QStringList{QString("http://example.org/r%1/0").arg(i)});
    }
    EXPECT_EQ(mPanel.value, mPanel.maxValue);
    EXPECT_EQ(mPanel.cancelTarget, nullptr);

    // The pass after it is a pass like any other.
    ASSERT_TRUE(runPass(nodes));
    EXPECT_EQ(CountState(nodes, FeedLoadIdle), 4);
}

// A pass over 50 feeds, with folders, the search node and broken addresses
// beside them, ends with the progress at its maximum: only what is loaded
// counts. The end is announced once; a reload is announced only when the
// unread total changed.
TEST_F(MVSyndrillPass, PassOverFiftyFeedsEndsAtItsMaximum)
{
    setDefault("cMaxConnection", 3);
    QList<KTree *> top, feeds;
    auto *folder = addNode({{"base_title", "folder"}}, true);
    for (int i = 0; i < 48; ++i) {
        serve(QString("/f%1").arg(i), {200, 200, httpDate(1700000000), rss("F", QString("f%1").arg(i), 2)});
        auto *feed = new KTree(QVariantMap{{"rdf_uri", url(QString("/f%1").arg(i))}});
        feeds << feed;
        if (i % 2)
            folder->appendChild(feed);
        else
            mRoot.appendChild(feed);
    }
    addNode({{"base_title", "empty"}}, true);
    addNode({{"base_title", "Search Result"}, {"smart_list", "s"}});
    KTree *emptyAddress = addNode({{"rdf_uri", ""}});
    KTree *otherScheme = addNode({{"rdf_uri", "ftp://example.org/feed.xml"}});
    top = mRoot.children();

    ASSERT_TRUE(runPass(top));
    EXPECT_EQ(mPanel.maxValue, 50);
    EXPECT_EQ(mPanel.value, 50);
    EXPECT_EQ(mPanel.hides, 1);
    EXPECT_EQ(state(emptyAddress), FeedLoadError);
    EXPECT_EQ(state(otherScheme), FeedLoadError);
    EXPECT_EQ(CountState(feeds, FeedLoadIdle), 48);
    EXPECT_LE(mServer->maxInFlight(), 4);
    EXPECT_EQ(mNotifications, (QStringList{NSOutlineViewSelectionDidChangeNotification, MVRSSDidReloadNotification}));

    // Nothing changed on the server: 48 HEADs, no GET, no reload announced.
    mNotifications.clear();
    mServer->resetStatistics();
    ASSERT_TRUE(runPass(top));
    EXPECT_EQ(mServer->count("HEAD"), 48);
    EXPECT_EQ(mServer->count("GET"), 0);
    EXPECT_EQ(mPanel.value, 50);
    EXPECT_EQ(mNotifications, (QStringList{NSOutlineViewSelectionDidChangeNotification}));
}

// A stored feed comes back with its unread count, taken by the store
// thread after the store: the count action gets it instead of the update
// action, and it includes entries stored before that are still unread but
// not those read.
TEST_F(MVSyndrillPass, StoredFeedsComeBackWithTheirUnreadCounts)
{
    mLoader->setCountAction("recordCount");
    serve("/a", {200, 200, httpDate(1700000000), rss("A", "a", 3)});
    serve("/b", {200, 200, httpDate(1700000000), rss("B", "b", 2)});
    serve("/bad", {200, 404, httpDate(1700000000), QByteArray()});
    KTree *a = addFeed("/a");
    KTree *b = addFeed("/b");
    KTree *bad = addFeed("/bad");
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    {
        DatabaseTool::Transaction transaction(store);
        store->setRowValues({{"entry.link", "http://example.org/old-unread"}, {"entry.rdf_uri", url("/b")},
                             {"entry.title", "old"}, {"entry.date", QDateTime::currentDateTimeUtc()},
                             {"entry.read_status", 1}},
                            true);
        store->setRowValues({{"entry.link", "http://example.org/old-read"}, {"entry.rdf_uri", url("/b")},
                             {"entry.title", "read"}, {"entry.date", QDateTime::currentDateTimeUtc()},
                             {"entry.read_status", 0}},
                            true);
        ASSERT_TRUE(transaction.commit());
    }
    ASSERT_TRUE(runPass({a, b, bad}));

    QHash<KTree *, int> counted;
    for (const auto &[node, unread] : mOutline.counts) {
        EXPECT_FALSE(counted.contains(node));
        counted.insert(node, unread);
    }
    EXPECT_EQ(counted.value(a, -1), 3);
    EXPECT_EQ(counted.value(b, -1), 3);
    EXPECT_EQ(counted.value(a), store->countUnreadRows(url("/a")));
    EXPECT_EQ(counted.value(b), store->countUnreadRows(url("/b")));
    // A feed that was not downloaded is not counted; it is told of its error.
    EXPECT_FALSE(counted.contains(bad));
    EXPECT_EQ(state(bad), FeedLoadError);
    EXPECT_TRUE(mOutline.updates.contains(qMakePair(bad, static_cast<int>(FeedLoadError))));
    // The stored feeds' last word is the count, not a state.
    EXPECT_FALSE(mOutline.updates.contains(qMakePair(a, static_cast<int>(FeedLoadIdle))));
}

// A count taken by the store thread reaches the outline only when nothing
// was written since that it does not hold. Each write here lands while the
// feed is being stored, once its rows are in the store and before the main
// thread hears of it: a removed feed, a cleared history, and a merge, on a
// thread of its own as the synchronisation runs it, whose rows its cancel
// reverts a while later. Whatever happened, the count the outline ends up
// showing is the one the store holds.
TEST_F(MVSyndrillPass, ACountOutlivedByAWriteIsNotShown)
{
    RSSViewer viewer;
    ViewerOutline *outline = viewer.viewerOutline();
    mLoader->setCountAction("recordCount");
    mOutline.onUpdate = [outline](KTree *node) { outline->updateReadStatus(node); };
    mOutline.onCount = [outline](KTree *node, int unread) { outline->setStoredUnreadCount(node, unread); };
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    const auto removeFeed = [&] {
        DatabaseTool::Transaction transaction(store);
        store->removeFeed(url("/w"));
        ASSERT_TRUE(transaction.commit());
    };
    const auto clearHistory = [&] {
        DatabaseTool::Transaction transaction(store);
        store->clearHistory();
        ASSERT_TRUE(transaction.commit());
    };
    // The main thread goes on once the merge has written its row.
    std::thread merge;
    const auto cancelledMerge = [&] {
        std::promise<void> written;
        std::future<void> done = written.get_future();
        merge = std::thread([&, written = std::move(written)]() mutable {
            DatabaseTool::Transaction transaction(store);
            store->setRowValues({{"entry.link", "http://example.org/merged"}, {"entry.rdf_uri", url("/w")},
                                 {"entry.title", "merged"}, {"entry.date", QDateTime::currentDateTimeUtc()},
                                 {"entry.read_status", 1}},
                                false);
            written.set_value();
            QThread::msleep(300);
            store->revert();
        });
        done.wait();
    };
    const struct {
        const char *name;
        std::function<void()> write;
        bool waitFirst; // the store thread is given time to end its work first
    } cases[] = {
        {"a removed feed", removeFeed, true},
        {"a cleared history", clearHistory, true},
        {"a cancelled merge", cancelledMerge, false},
    };
    auto *node = new KTree(QVariantMap{{"rdf_uri", url("/w")}, {"base_title", "untitled"}});
    ASSERT_TRUE(outline->dataSource()->insertItem(nullptr, node, -1));
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A round whose outcome reached the main thread before the write
        // could be made tells nothing: it is run again.
        bool early = true;
        for (int attempt = 0; early && attempt < 5; ++attempt) {
            mOutline.counts.clear();
            // Enough entries that storing them takes a while.
            serve("/w", {200, 200, {}, rss("W", QString("w%1").arg(++round), 1000)});
            // Turned by the event loop that runs the pass: once the feed's
            // rows are in the store (its transaction perhaps still open), the
            // write is made before the main thread goes on.
            bool written = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (written || store->countUnreadRows(url("/w")) == 0)
                    return;
                written = true;
                early = state(node) != FeedLoadLoading;
                if (early)
                    return;
                if (c.waitFirst)
                    QThread::msleep(200);
                c.write();
            });
            poll.setTimerType(Qt::PreciseTimer);
            poll.start(1);
            ASSERT_TRUE(runPass({node}));
            poll.stop();
            if (merge.joinable())
                merge.join();
            ASSERT_TRUE(written);
            if (!early) {
                EXPECT_EQ(MVTree::treeObjectForKey(node, MVTree::UnreadCount).toInt(),
                          store->countUnreadRows(url("/w")));
            }
            // Emptied for the next round.
            clearHistory();
        }
        EXPECT_FALSE(early);
    }
    mOutline.onUpdate = nullptr;
    mOutline.onCount = nullptr;
}

// A load asked for during a pass joins it: the counts grow, nothing is
// reset, a feed already in the pass is not loaded twice, and the pass ends
// once.
TEST_F(MVSyndrillPass, LoadDuringAPassJoinsIt)
{
    QList<KTree *> first, second;
    for (int i = 0; i < 5; ++i) {
        serve(QString("/j%1").arg(i), {200, 200, {}, rss("J", QString("j%1").arg(i), 1), 30});
        (i < 3 ? first : second) << addFeed(QString("/j%1").arg(i));
    }
    mLoader->loadRSS(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServer->count("GET") >= 1; }, 60000));
    mLoader->loadRSS(second + QList<KTree *>{first.last()});
    EXPECT_EQ(mPanel.maxValue, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mLoader->isDone(); }, 60000));
    EXPECT_EQ(mPanel.value, 5);
    EXPECT_EQ(CountState(first + second, FeedLoadIdle), 5);
    EXPECT_EQ(mServer->count("GET"), 5);
    EXPECT_EQ(mNotifications.count(NSOutlineViewSelectionDidChangeNotification), 1);

    // A pass with nothing to load ends at once.
    mNotifications.clear();
    mLoader->loadRSS({addNode({{"base_title", "empty"}}, true)});
    EXPECT_TRUE(mLoader->isDone());
    EXPECT_EQ(mNotifications, (QStringList{NSOutlineViewSelectionDidChangeNotification}));
}

// A feed whose start fails at once (a broken address) frees its connection
// there and then: the feed handed over after it starts instead of waiting
// behind nothing, and the pass ends.
TEST_F(MVSyndrillPass, FeedThatFailsAtOnceFreesItsConnection)
{
    serve("/after", {200, 200, {}, rss("A", "after", 1)});
    KTree *broken = addNode({{"rdf_uri", "ftp://example.org/feed.xml"}});
    KTree *after = addFeed("/after");

    ASSERT_TRUE(runPass({broken, after}));
    EXPECT_EQ(state(broken), FeedLoadError);
    EXPECT_EQ(state(after), FeedLoadIdle);
    EXPECT_EQ(mPanel.value, 2);
    EXPECT_EQ(mPanel.hides, 1);
}

// On a first load every feed's title changes. The tree file takes those
// changes at most once a second and once at the end of the pass, and ends
// as it would had each feed written it.
TEST_F(MVSyndrillPass, ChangedTitlesReachTheTreeFileAtMostOnceASecond)
{
    setDefault("cMaxConnection", 7);
    QList<KTree *> feeds;
    for (int i = 0; i < 200; ++i) {
        serve(QString("/t%1").arg(i), {200, 200, {}, rss(QString("Title %1").arg(i), QString("t%1").arg(i), 1)});
        feeds << addFeed(QString("/t%1").arg(i));
    }
    const QString folder = mData.filePath("trees");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/MivoraTree.plist";
    TreeFileMain main(&mMain, &mRoot, path);
    mLoader->setRSSMain(&main);
    RenameCounter renames(folder, "MivoraTree.plist");
    ASSERT_TRUE(renames.ok());

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runPass(feeds));
    const qint64 seconds = clock.elapsed() / MVSyndrill::treeWriteIntervalMs;
    // A pass under two seconds writes at most 3 times; a slow machine
    // stretches the pass, never the interval.
    EXPECT_GE(renames.count(), 1);
    EXPECT_LE(renames.count(), std::max<qint64>(3, seconds + 2));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(value(feeds[i], "base_title"), QString("Title %1").arg(i));

    const QString perFeed = folder + "/per-feed.plist";
    ASSERT_TRUE(MVTreeFile::write(&mRoot, perFeed));
    QFile written(path), expected(perFeed);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected.readAll());

    // The pass's log is folded back into the store behind it.
    const QString store = DatabaseTool::defaultPath();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(store + "-wal").size() == 0; }, 20000));
    const auto pragma = [](const char *name) {
        const QList<QVariantMap> rows = DatabaseTool::defaultDatabase()->performQuery({QString("PRAGMA %1;").arg(name), {}});
        return rows.isEmpty() ? 0 : rows.first().first().toLongLong();
    };
    const qint64 inUse = (pragma("page_count") - pragma("freelist_count")) * pragma("page_size");
    EXPECT_LE(QFileInfo(store).size() + QFileInfo(store + "-wal").size(), inUse * 6 / 5);

    // Nothing changed the second time: nothing is written.
    const int before = renames.count();
    ASSERT_TRUE(runPass(feeds));
    EXPECT_EQ(renames.count(), before);

    // Nor after a restart, whose nodes come from the tree file without the
    // home-page link: each gains it again, which the file does not keep.
    for (KTree *feed : std::as_const(feeds)) {
        QVariantMap dictionary = feed->object().toMap();
        dictionary.remove("uri");
        feed->setObject(dictionary);
    }
    ASSERT_TRUE(runPass(feeds));
    EXPECT_EQ(value(feeds[0], "uri"), "http://example.org/t0/");
    EXPECT_EQ(renames.count(), before);
    mLoader->setRSSMain(&mMain);
}

// Only the pass's own Cancel leaves its feeds idle, running or waiting,
// whatever their last load did. A transfer cancelled by anyone else (the
// synchronisation's Cancel posts the same cancel) fails its feed like any
// other failure, and the pass goes on with the rest.
TEST_F(MVSyndrillPass, OnlyThePassesOwnCancelLeavesFeedsIdle)
{
    QList<KTree *> nodes;
    for (int i = 0; i < 3; ++i)
        nodes << addFeed(QString("/x%1").arg(i));
    const auto states = [&] {
        return QList<int>{state(nodes[0]), state(nodes[1]), state(nodes[2])};
    };
    const auto serveAll = [&] {
        ServedFeed silent;
        silent.hang = true;
        serve("/x0", silent);
        serve("/x1", {200, 200, {}, rss("X", "x1", 1)});
        serve("/x2", {200, 200, {}, rss("X", "x2", 1)});
    };
    const auto passUntilTheFirstGET = [&] {
        mServer->resetStatistics();
        mLoader->loadRSS(nodes);
        return QTest::qWaitFor([&] { return mServer->count("GET", "/x0") == 1; }, 60000);
    };
    // The last pass failed x0 and x1.
    serve("/x0", {500, 500, {}, {}});
    serve("/x1", {500, 500, {}, {}});
    serve("/x2", {200, 200, {}, rss("X", "x2", 1)});
    ASSERT_TRUE(runPass(nodes));
    ASSERT_EQ(states(), (QList<int>{FeedLoadError, FeedLoadError, FeedLoadIdle}));

    // x0 runs, x1 and x2 wait; the pass's Cancel.
    serveAll();
    ASSERT_TRUE(passUntilTheFirstGET());
    mPanel.pressCancel();
    EXPECT_EQ(state(nodes[1]), FeedLoadIdle);
    EXPECT_EQ(state(nodes[2]), FeedLoadIdle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mLoader->isDone(); }, 60000));
    EXPECT_EQ(states(), (QList<int>{FeedLoadIdle, FeedLoadIdle, FeedLoadIdle}));

    // The same cancelled by someone else: x0 failed, the others load.
    ASSERT_TRUE(passUntilTheFirstGET());
    NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mLoader->isDone(); }, 60000));
    EXPECT_EQ(states(), (QList<int>{FeedLoadError, FeedLoadIdle, FeedLoadIdle}));
    EXPECT_EQ(storedLinks("/x1"), QStringList{"http://example.org/x1/0"});
}

// A download the disk cannot take (a full disk) fails its feed, is logged
// with the reason, and is told to the user once in each pass, naming the
// cause. Nothing is lost: the cached copy and the stored entries stay as
// they were, and the next pass with room loads the feeds.
TEST_F(MVSyndrillPass, ADownloadTheDiskCannotTakeIsToldOncePerPass)
{
    QStringList alerts;
    ExceptionAlert::setAlertFunction([&](const QString &, const QString &text) { alerts << text; });
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
        if (line.startsWith("Could not write the download"))
            logged << line;
    });
    const QStringList paths{"/a", "/b"};
    KTree *a = addFeed("/a");
    KTree *b = addFeed("/b");
    for (const QString &path : paths)
        serve(path, {200, 200, httpDate(1700000000), rss("Old", path.mid(1) + "-old", 1)});
    ASSERT_TRUE(runPass({a, b}));
    const QByteArray oldCopy = cached("/a");
    const QStringList oldLinks = storedLinks("/a");
    ASSERT_FALSE(oldCopy.isEmpty());

    for (const QString &path : paths)
        serve(path, {200, 200, httpDate(1700003600), rss("New", path.mid(1) + "-new", 2)});
    mLoader->setDownloadWriter([](const QString &, const QByteArray &, const QDateTime &) { return ENOSPC; });
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(runPass({a, b}));
        EXPECT_EQ(state(a), FeedLoadError);
        EXPECT_EQ(state(b), FeedLoadError);
        ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() >= pass; }, 5000));
        QCoreApplication::processEvents();
        ASSERT_EQ(alerts.size(), pass);
        EXPECT_TRUE(alerts.last().contains("No space left on device")) << alerts.last().toStdString();
        EXPECT_EQ(logged.size(), 2 * pass);
        EXPECT_EQ(cached("/a"), oldCopy);
        EXPECT_EQ(storedLinks("/a"), oldLinks);
    }
    EXPECT_TRUE(logged.first().contains(url("/a")) || logged.first().contains(url("/b")));
    EXPECT_TRUE(logged.first().contains("No space left on device")) << logged.first().toStdString();

    mLoader->setDownloadWriter(nullptr);
    ASSERT_TRUE(runPass({a, b}));
    EXPECT_EQ(state(a), FeedLoadIdle);
    EXPECT_TRUE(storedLinks("/b").contains("http://example.org/b-new/1"));
    EXPECT_TRUE(cached("/a").contains("http://example.org/a-new/1"));
    EXPECT_EQ(alerts.size(), 2);
    qInstallMessageHandler(previous);
    ExceptionAlert::setAlertFunction({});
}

// Something other than a readable regular file in place of a feed's cached
// copy holds no copy, whatever its own date: the pass downloads the feed
// (its new entries arrive), and the download takes its place. A folder,
// which is not removed, is named in the alert, which agrees with the feed:
// its entries are stored.
TEST_F(MVSyndrillPass, AnOddFileInPlaceOfACachedCopyIsNoCopy)
{
    QStringList alerts;
    ExceptionAlert::setAlertFunction([&](const QString &, const QString &text) { alerts << text; });
    const struct {
        const char *path;
        std::function<bool(const QString &cached)> make;
        bool replaced;
    } cases[] = {
        {"/fifo", [](const QString &c) { return ::mkfifo(QFile::encodeName(c).constData(), 0600) == 0; }, true},
        {"/dangling", [](const QString &c) { return QFile::link(c + ".gone", c); }, true},
        {"/zero", [](const QString &c) { return QFile::link("/dev/zero", c); }, true},
        {"/folder", [](const QString &c) { return QDir().mkdir(c); }, false},
    };
    QList<KTree *> nodes;
    for (const auto &c : cases) {
        serve(c.path, {200, 200, httpDate(1700000000), rss("Old", QString(c.path).mid(1) + "-old", 1)});
        nodes << addFeed(c.path);
    }
    ASSERT_TRUE(runPass(nodes));
    for (const auto &c : cases) {
        const QString cachedPath = FeedCacheFile::feedPath(url(c.path));
        ASSERT_TRUE(QFile::remove(cachedPath));
        ASSERT_TRUE(c.make(cachedPath)) << c.path;
        // The server's date lies before the odd entry's own.
        serve(c.path, {200, 200, httpDate(1700003600), rss("New", QString(c.path).mid(1) + "-new", 2)});
    }
    ASSERT_TRUE(runPass(nodes));
    QCoreApplication::processEvents();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.path);
        const QString cachedPath = FeedCacheFile::feedPath(url(c.path));
        EXPECT_EQ(state(nodes[i]), FeedLoadIdle);
        EXPECT_TRUE(storedLinks(c.path).contains(QString("http://example.org/%1-new/1").arg(QString(c.path).mid(1))));
        if (c.replaced) {
            // Read only as a regular file: a FIFO would wait for a writer.
            ASSERT_TRUE(QFileInfo(cachedPath).isFile() && !QFileInfo(cachedPath).isSymLink());
            EXPECT_TRUE(cached(c.path).contains("-new/1"));
        } else {
            EXPECT_TRUE(QFileInfo(cachedPath).isDir());
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_TRUE(alerts[0].contains(cachedPath)) << alerts[0].toStdString();
            EXPECT_TRUE(alerts[0].contains("Is a directory")) << alerts[0].toStdString();
            EXPECT_TRUE(alerts[0].contains("stored")) << alerts[0].toStdString();
        }
    }
    ExceptionAlert::setAlertFunction({});
}

// Stopping a pass, as the reader does before it quits, ends it there and
// then: the titles it brought are in the tree file, the panel hides, each
// feed it stops goes idle, and the end is
// announced to nobody. What the stopped transfers report later is dropped,
// and the next pass is like any other.
TEST_F(MVSyndrillPass, StoppingAPassEndsItAtOnceAndAnnouncesNothing)
{
    QList<KTree *> nodes;
    for (int i = 0; i < 4; ++i) {
        ServedFeed served{200, 200, {}, rss(QString("S%1").arg(i), QString("s%1").arg(i), 1)};
        served.delayMs = i == 1 ? 3000 : 0;
        serve(QString("/s%1").arg(i), served);
        nodes << addFeed(QString("/s%1").arg(i));
    }
    mLoader->loadRSS(nodes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServer->count("GET", "/s1") == 1; }, 60000));
    ASSERT_EQ(value(nodes[0], "base_title"), "S0");
    mNotifications.clear();

    mLoader->stopPass();
    EXPECT_TRUE(mLoader->isDone());
    EXPECT_GE(mMain.treeWrites, 1);
    EXPECT_EQ(mPanel.hides, 1);
    EXPECT_EQ(mPanel.cancelTarget, nullptr);
    EXPECT_EQ(mPanel.value, mPanel.maxValue);
    EXPECT_EQ((QList<int>{state(nodes[0]), state(nodes[1]), state(nodes[2]), state(nodes[3])}),
              (QList<int>{FeedLoadIdle, FeedLoadIdle, FeedLoadIdle, FeedLoadIdle}));
    EXPECT_TRUE(mNotifications.isEmpty());
    // Between passes it does nothing.
    mLoader->stopPass();
    EXPECT_EQ(mPanel.hides, 1);

    // s1's answer comes and goes unheard.
    QTest::qWait(3500);
    EXPECT_EQ(value(nodes[1], "base_title"), "untitled");
    EXPECT_TRUE(storedLinks("/s1").isEmpty());
    ASSERT_TRUE(runPass(nodes));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(value(nodes[i], "base_title"), QString("S%1").arg(i));
    EXPECT_EQ(mNotifications, (QStringList{NSOutlineViewSelectionDidChangeNotification, MVRSSDidReloadNotification}));
}
