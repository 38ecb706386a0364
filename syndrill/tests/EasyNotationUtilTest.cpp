#include <gtest/gtest.h>

#include "EasyNotationUtil.h"
#include "FeedAnalyzerFactory.h"
#include "LocalHttpServer.h"
#include "UrlLoader.h"

#include <QFile>

#include <chrono>
#include <future>

namespace {

// Hands the one callback it gets to the waiting test.
class Recorder : public EasyNotationDelegate
{
public:
    void didRequestWithURI(const QUrl& uri, const QString& easyNotation) override
    {
        mResult.set_value({uri, easyNotation});
    }
    std::future<std::pair<QUrl, QString>> result() { return mResult.get_future(); }

private:
    std::promise<std::pair<QUrl, QString>> mResult;
};

// Far beyond any real wait: only a broken fetch gets near it.
constexpr auto kGenerous = std::chrono::seconds(60);

} // namespace

TEST(EasyNotationUtil, FetchesTheBracketedTitlePrefix)
{
    QFile feed(QStringLiteral(SYNDRILL_FIXTURES "/rss20.xml"));
    ASSERT_TRUE(feed.open(QIODevice::ReadOnly));
    LocalHttpServer server({
        {QStringLiteral("/bracket"), {200, "<html><head><title>\n  [News] Today</title></head></html>"}},
        {QStringLiteral("/two"), {200, "<title>[a] x [b]</title><title>[c]</title>"}},
        {QStringLiteral("/plain"), {200, "<html><title>Today [News]</title></html>"}},
        {QStringLiteral("/split"), {200, "<title>[News] first line\nsecond line</title>"}},
        {QStringLiteral("/latin"), {200, "<title>[Caf\xE9] menu</title>"}},
        {QStringLiteral("/gone"), {404, "<title>[404] Not here</title>"}},
        {QStringLiteral("/feed.xml"), {200, feed.readAll()}},
    });

    struct Case { const char* path; QString expected; };
    const Case cases[] = {
        {"/bracket", QStringLiteral("[News]")},
        {"/two", QStringLiteral("[a]")},
        {"/plain", QString()},
        {"/split", QString()},
        {"/latin", QString()},
        // An error page is a page like any other.
        {"/gone", QStringLiteral("[404]")},
        {"/nothing-here", QString()},
    };
    EasyNotationUtil util;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto recorder = std::make_shared<Recorder>();
        auto result = recorder->result();
        const QUrl url = server.url(QString::fromLatin1(c.path));
        util.sendRequestWithURI(url, recorder);
        // The test's reference is the only one left once the worker is done.
        recorder.reset();
        ASSERT_EQ(result.wait_for(kGenerous), std::future_status::ready);
        const auto [uri, notation] = result.get();
        EXPECT_EQ(uri, url);
        EXPECT_EQ(notation, c.expected);
        EXPECT_EQ(notation.isNull(), c.expected.isNull());
    }

    // Feeds come over http as well.
    auto analyzer =
        FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzerForURL(
            server.url(QStringLiteral("/feed.xml")));
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(analyzer->channelInfo()->title(), "Kiln Weekly");
}

TEST(EasyNotationUtil, UnreachablePageGivesNull)
{
    QUrl url;
    {
        LocalHttpServer closed({});
        url = closed.url(QStringLiteral("/"));
    }
    auto recorder = std::make_shared<Recorder>();
    auto result = recorder->result();
    EasyNotationUtil().sendRequestWithURI(url, recorder);
    ASSERT_EQ(result.wait_for(kGenerous), std::future_status::ready);
    EXPECT_TRUE(result.get().second.isNull());
}

TEST(UrlLoader, EnforcesTheCapAndTheTimeOut)
{
    LocalHttpServer server({
        {QStringLiteral("/big"), {200, QByteArray(1000, 'x')}},
        {QStringLiteral("/hang"), {200, {}, true}},
    });
    const UrlLoader::Result whole = UrlLoader::fetch(server.url(QStringLiteral("/big")), 60000, 1000);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.data.size(), 1000);

    const UrlLoader::Result capped = UrlLoader::fetch(server.url(QStringLiteral("/big")), 60000, 999);
    EXPECT_FALSE(capped.ok);
    EXPECT_TRUE(capped.data.isEmpty());

    const UrlLoader::Result late = UrlLoader::fetch(server.url(QStringLiteral("/hang")), 200, 1000);
    EXPECT_FALSE(late.ok);

    const UrlLoader::Result missing = UrlLoader::fetch(server.url(QStringLiteral("/nope")), 60000, 1000);
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.httpStatus, 404);

    EXPECT_FALSE(UrlLoader::fetch(QUrl(QStringLiteral("ftp://127.0.0.1/x")), 60000, 1000).ok);
}
