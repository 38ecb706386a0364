#include "KCurl.h"
#include "MVFavicon.h"
#include "MVFeedInfo.h"
#include "MVString.h"
#include "NotificationCenter.h"
#include "TestHttpServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <map>

namespace {

QByteArray Png(const QColor &color, int size = 16)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QColor Corner(const QImage &image)
{
    return image.pixelColor(0, 0);
}

class MVFaviconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        KCurlInitialize();
        auto served = mServed;
        auto lock = mLock;
        mServer = std::make_unique<TestHttpServer>([served, lock](const TestHttpServer::Request &request) {
            QMutexLocker locker(lock.get());
            const auto found = served->find(request.path);
            return found == served->end() ? TestHttpServer::Response{404, {}, "missing"} : found->second;
        });
    }

    void serve(const QString &path, const QByteArray &body, const QByteArray &lastModified = {})
    {
        TestHttpServer::Response response;
        response.body = body;
        if (!lastModified.isEmpty())
            response.headers.append({"Last-Modified", lastModified});
        QMutexLocker locker(mLock.get());
        (*mServed)[path] = response;
    }

    // Starts the fetch and turns the event loop until it has ended.
    void fetch(MVFavicon &icons, const QString &feed)
    {
        icons.downloadFavicon(feed);
        ASSERT_TRUE(QTest::qWaitFor([&icons] { return icons.pendingFetches() == 0; }, 60000));
    }

    std::unique_ptr<MVFavicon> cache(const QString &homePage)
    {
        auto icons = std::make_unique<MVFavicon>(mDir.path());
        icons->setHomePageLookup([homePage](const QString &) { return homePage; });
        return icons;
    }

    QTemporaryDir mDir;
    std::shared_ptr<QMutex> mLock = std::make_shared<QMutex>();
    std::shared_ptr<std::map<QString, TestHttpServer::Response>> mServed =
        std::make_shared<std::map<QString, TestHttpServer::Response>>();
    std::unique_ptr<TestHttpServer> mServer;
    const QString mFeed = QStringLiteral("http://feeds.example/a/rss.xml");
};

TEST(MVFaviconURL, TheIconLiesAtTheRootOfTheHomePagesHost)
{
    const struct {
        const char *home;
        const char *icon; // empty: none
    } cases[] = {
        {"http://example.com/blog/2024/index.html", "http://example.com/favicon.ico"},
        {"http://example.com", "http://example.com/favicon.ico"},
        {"HTTPS://Example.COM:8443/x?y#z", "https://example.com:8443/favicon.ico"},
        {"https://user:secret@example.com/", "https://example.com/favicon.ico"},
        {"ftp://example.com/", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"http:///nohost", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MVFavicon::iconURL(c.home).toString(), QString(c.icon)) << c.home;
}

TEST_F(MVFaviconTest, AHomePageWithAPathGivesTheIconAtTheRootOfItsHost)
{
    serve("/favicon.ico", Png(Qt::red));
    auto icons = cache(mServer->url("/blog/index.html"));
    EXPECT_EQ(icons->favicon(mFeed), icons->defaultFavicon());
    fetch(*icons, mFeed);
    EXPECT_EQ(mServer->count("HEAD", "/favicon.ico"), 1);
    EXPECT_EQ(mServer->count("GET", "/favicon.ico"), 1);
    EXPECT_EQ(Corner(icons->favicon(mFeed)), QColor(Qt::red));
    EXPECT_EQ(icons->iconPath(mFeed), mDir.filePath(MVString::uriToFilename(mFeed) + ".ico"));
    EXPECT_EQ(Contents(icons->iconPath(mFeed)), Png(Qt::red));
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{MVString::uriToFilename(mFeed) + ".ico"});

    // A feed without a stored home page fetches nothing.
    auto none = cache(QString());
    fetch(*none, "http://other.example/rss");
    EXPECT_EQ(mServer->count("HEAD"), 1);
}

// A pass asks for every feed's icon at once: they are fetched a few at a
// time, a feed asked for again while it waits once; a cancel drops the
// waiting ones.
TEST_F(MVFaviconTest, IconsAreFetchedAFewAtATime)
{
    TestHttpServer::Response slow;
    slow.body = Png(Qt::red);
    slow.delayMs = 100;
    {
        QMutexLocker locker(mLock.get());
        (*mServed)["/favicon.ico"] = slow;
    }
    const auto feed = [](int i) { return QString("http://feeds.example/%1/rss.xml").arg(i); };
    auto icons = cache(mServer->url("/"));
    for (int i = 0; i < 10; ++i)
        icons->downloadFavicon(feed(i));
    icons->downloadFavicon(feed(9));
    EXPECT_EQ(icons->pendingFetches(), 10);
    ASSERT_TRUE(QTest::qWaitFor([&icons] { return icons->pendingFetches() == 0; }, 60000));
    EXPECT_LE(mServer->maxInFlight(), MVFavicon::fetchesAtOnce);
    EXPECT_EQ(mServer->count("HEAD"), 10);
    EXPECT_EQ(mServer->count("GET"), 10);

    mServer->resetStatistics();
    for (int i = 10; i < 20; ++i)
        icons->downloadFavicon(feed(i));
    NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
    ASSERT_TRUE(QTest::qWaitFor([&icons] { return icons->pendingFetches() == 0; }, 60000));
    EXPECT_LE(mServer->count("HEAD"), MVFavicon::fetchesAtOnce);
    EXPECT_EQ(mServer->count("GET"), 0);
}

TEST_F(MVFaviconTest, LastModifiedDecidesWhetherTheIconIsFetchedAgain)
{
    const qint64 past = QDateTime::currentSecsSinceEpoch() - 86400;
    serve("/favicon.ico", Png(Qt::blue), TestHttpServer::httpDate(past));
    auto icons = cache(mServer->url("/"));
    fetch(*icons, mFeed);
    fetch(*icons, mFeed); // not later than the file: no download
    EXPECT_EQ(mServer->count("HEAD"), 2);
    EXPECT_EQ(mServer->count("GET"), 1);

    serve("/favicon.ico", Png(Qt::green), TestHttpServer::httpDate(past + 3600));
    fetch(*icons, mFeed);
    EXPECT_EQ(mServer->count("GET"), 2);
    EXPECT_EQ(Corner(icons->favicon(mFeed)), QColor(Qt::green));

    serve("/favicon.ico", Png(Qt::green)); // no Last-Modified: every time
    fetch(*icons, mFeed);
    fetch(*icons, mFeed);
    EXPECT_EQ(mServer->count("GET"), 4);
}

TEST_F(MVFaviconTest, ABodyThatIsNoSmallImageKeepsTheOldIcon)
{
    serve("/favicon.ico", Png(Qt::red));
    auto icons = cache(mServer->url("/"));
    fetch(*icons, mFeed);
    const QByteArray good = Png(Qt::red);
    ASSERT_EQ(Contents(icons->iconPath(mFeed)), good);

    const QByteArray bodies[] = {
        QByteArray(MVFavicon::maxIconBytes + 1, 'x'),
        "<html>not an icon</html>",
        Png(Qt::black).left(40), // cut off
    };
    for (const QByteArray &body : bodies) {
        serve("/favicon.ico", body);
        fetch(*icons, mFeed);
        EXPECT_EQ(Contents(icons->iconPath(mFeed)), good);
        EXPECT_EQ(Corner(icons->favicon(mFeed)), QColor(Qt::red));
        EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files).size(), 1);
    }
    EXPECT_EQ(mServer->count("GET"), 4);
}

TEST_F(MVFaviconTest, StartUpDeletesZeroSizeFilesAndKeepsImages)
{
    const auto write = [this](const QString &name, const QByteArray &bytes) {
        QFile file(mDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("empty.ico", {});
    write("broken.ico", "not an image");
    write("good.ico", Png(Qt::red));
    write("other.png", {});
    MVFavicon icons(mDir.path());
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), (QStringList{"broken.ico", "good.ico", "other.png"}));
    // "good" is the cache file name of "http://good".
    EXPECT_EQ(Corner(icons.favicon("http://good")), QColor(Qt::red));
    EXPECT_EQ(icons.favicon("http://broken"), icons.defaultFavicon());
    EXPECT_FALSE(icons.defaultFavicon().isNull());

    icons.removeFavicon("http://good");
    EXPECT_FALSE(QFile::exists(mDir.filePath("good.ico")));
    EXPECT_EQ(icons.favicon("http://good"), icons.defaultFavicon());
}

TEST_F(MVFaviconTest, TheFeedInformationHandsOutTheDownloadedIcon)
{
    MVFavicon &shared = MVFavicon::shared();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(MVFavicon::localPath(mFeed)).path()));
    serve("/favicon.ico", Png(Qt::magenta));
    const QString home = mServer->url("/index.html");
    shared.setHomePageLookup([home](const QString &) { return home; });
    fetch(shared, mFeed);
    shared.setHomePageLookup(nullptr);
    const QImage shown = MVFeedInfo::defaultMVFeedInfo().iconForURI(mFeed).pixmap(16, 16).toImage();
    EXPECT_EQ(Corner(shown), QColor(Qt::magenta));
    shared.removeFavicon(mFeed);
}

} // namespace
