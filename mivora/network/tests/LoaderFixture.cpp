/*
 * Builds the loader tests' world: a temporary data home with support folders and a store, a
 * scripted local HTTP server, and a loader wired to fakes that record what it does. Tests add feed
 * nodes under mRoot, script responses with serve and run a pass with runPass. They then inspect
 * node states, cache files and stored links.
 */
#include "LoaderFixture.h"

#include "DatabaseTool.h"
#include "FeedCacheFile.h"
#include "KCurl.h"
#include "LaunchStore.h"
#include "MivoraNotifications.h"
#include "NotificationCenter.h"
#include "OutlineViewNotifications.h"
#include "SupportFolder.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

int FakeRSSMain::numberOfUnreadEntries()
{
    DatabaseTool *db = DatabaseTool::defaultDatabase();
    if (!db)
        return 0;
    int unread = 0;
    for (const QVariantMap &row : db->entriesWithURI(QString()))
        unread += row.value("entry.read_status").toInt() == 1 ? 1 : 0;
    return unread;
}

void StateRecorder::updateReadStatus(KTree *node)
{
    // The node's loading value is taken at call time, so updates keeps the whole sequence of
    // states, not just the last one.
    updates.append({node, node->object().toMap().value("loading").toInt()});
    if (onUpdate)
        onUpdate(node);
}

void StateRecorder::recordCount(KTree *node, int unread)
{
    counts.append({node, unread});
    if (onCount)
        onCount(node, unread);
}

void LoaderFixture::SetUp()
{
    ASSERT_TRUE(mData.isValid());
    // Saved and redirected first, since the support folders and the store below are created after
    // it; the old value comes back in TearDown.
    mSavedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", mData.path().toLocal8Bit());
    for (const QString &folder : SupportFolder::folders())
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_NE(LaunchStore(false, nullptr, nullptr), nullptr);
    // Removed so that values set by an earlier test do not carry over.
    for (const QString &key : {QStringLiteral("cMaxConnection"), QStringLiteral("cHistoryDays")})
        UserDefaults::standard().remove(key);
    KCurlInitialize();

    // The server's handler gets its own shared pointers to the map and its lock, and serve writes
    // through the same ones under that lock.
    auto feeds = mFeeds;
    auto lock = mFeedsLock;
    mServer = std::make_unique<TestHttpServer>([feeds, lock](const TestHttpServer::Request &request) {
        ServedFeed feed;
        {
            QMutexLocker locker(lock.get());
            const auto found = feeds->find(request.path);
            if (found == feeds->end())
                return TestHttpServer::Response{404, {}, "missing"};
            // The feed is copied under the lock, and the response is built after the lock is
            // released.
            feed = found->second;
        }
        TestHttpServer::Response response;
        const bool head = request.method == "HEAD";
        response.status = head ? feed.headStatus : feed.getStatus;
        if (!feed.lastModified.isEmpty())
            response.headers.append({"Last-Modified", feed.lastModified});
        response.body = feed.body;
        response.delayMs = feed.delayMs;
        response.cutAfter = head ? -1 : feed.cutAfter;
        response.hang = feed.hang;
        return response;
    });

    makeLoader();
    for (const QString &name : {NSOutlineViewSelectionDidChangeNotification, MVRSSDidReloadNotification}) {
        NotificationCenter::defaultCenter().addObserver(
            &mObserver, [this](const Notification &n) { mNotifications << n.name; }, name);
    }
}

void LoaderFixture::makeLoader()
{
    // Reset first so the old loader is destroyed before the new one is built; assigning
    // make_unique directly would construct the new loader while the old one still exists.
    mLoader.reset();
    mLoader = std::make_unique<MVSyndrill>();
    mLoader->setDelegate(&mOutline);
    mLoader->setUpdateAction("updateReadStatus");
    mLoader->setRSSMain(&mMain);
    mLoader->setProgressPanel(&mPanel);
    mLoader->setFaviconDownloader(&mFavicons);
}

void LoaderFixture::TearDown()
{
    NotificationCenter::defaultCenter().removeObserver(&mObserver);
    // The loader goes before the server and before KCurlFinalize, so no transfer outlives either;
    // the environment is restored last.
    mLoader.reset();
    mServer.reset();
    KCurlFinalize();
    DatabaseTool::finalizeDatabase();
    for (const QString &key : {QStringLiteral("cMaxConnection"), QStringLiteral("cHistoryDays")})
        UserDefaults::standard().remove(key);
    qputenv("XDG_DATA_HOME", mSavedDataHome);
}

void LoaderFixture::serve(const QString &path, const ServedFeed &feed)
{
    QMutexLocker locker(mFeedsLock.get());
    (*mFeeds)[path] = feed;
}

KTree *LoaderFixture::addFeed(const QString &path)
{
    return addNode({{"rdf_uri", url(path)}, {"base_title", "untitled"}, {"uri", url(path)}});
}

KTree *LoaderFixture::addNode(const QVariantMap &dictionary, bool folder)
{
    auto *node = new KTree(dictionary);
    node->setEmptyChild(folder);
    mRoot.appendChild(node);
    return node;
}

bool LoaderFixture::runPass(const QList<KTree *> &nodes)
{
    mLoader->loadRSS(nodes);
    // Waits up to 60 seconds while the event loop keeps turning; false means the pass did not
    // finish in time.
    return QTest::qWaitFor([&] { return mLoader->isDone(); }, 60000);
}

int LoaderFixture::state(const KTree *node)
{
    return node->object().toMap().value("loading").toInt();
}

QString LoaderFixture::value(const KTree *node, const QString &key)
{
    return node->object().toMap().value(key).toString();
}

QByteArray LoaderFixture::cached(const QString &path) const
{
    QFile file(FeedCacheFile::feedPath(url(path)));
    // An empty array when no cache file exists or it cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 LoaderFixture::cachedTime(const QString &path) const
{
    return QFileInfo(FeedCacheFile::feedPath(url(path))).lastModified().toSecsSinceEpoch();
}

QStringList LoaderFixture::storedLinks(const QString &path) const
{
    QStringList links;
    for (const QVariantMap &row : DatabaseTool::defaultDatabase()->entriesWithURI(url(path)))
        links << row.value("entry.link").toString();
    // Sorted so tests can compare links regardless of store order.
    links.sort();
    return links;
}

void LoaderFixture::setDefault(const QString &key, const QVariant &value)
{
    UserDefaults::standard().setValue(key, value);
}

QByteArray LoaderFixture::rss(const QString &title, const QString &tag, int entries, int daysAgo)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
                     "<title>" + title.toUtf8() + "</title><link>http://example.org/" + tag.toUtf8()
                     + "/</link><description>about " + title.toUtf8() + "</description>\n";
    const QDateTime date = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
    for (int i = 0; i < entries; ++i) {
        xml += "<item><title>" + title.toUtf8() + " " + QByteArray::number(i) + "</title><link>http://example.org/"
               + tag.toUtf8() + "/" + QByteArray::number(i) + "</link><description>entry " + QByteArray::number(i)
               + "</description>";
        if (daysAgo >= 0)
            xml += "<dc:date>" + date.addSecs(-60 * i).toString("yyyy-MM-ddThh:mm:ss").toUtf8() + "+00:00</dc:date>";
        xml += "</item>\n";
    }
    return xml + "</channel></rss>\n";
}
