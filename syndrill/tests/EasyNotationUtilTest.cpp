/*
 * Tests EasyNotationUtil's request against a local TestHttpServer whose fixed pages cover each
 * title shape. Each request reports through a Recorder, and the test waits on the Recorder's
 * promise with a long timeout. It then checks the URL handed back and both the value and the
 * nullness of the notation. The same server then serves an RSS fixture to a feed analyzer built on
 * a separate thread. A second test points the util at a server that no longer exists.
 */
#include <gtest/gtest.h>

#include "EasyNotationUtil.h"
#include "FeedAnalyzerFactory.h"
#include "TestHttpServer.h"

#include <QFile>
#include <QThread>

#include <chrono>
#include <future>
#include <map>
#include <utility>

namespace {

// Hands the one callback it gets to the waiting test.
class Recorder : public EasyNotationDelegate
{
public:
    // Called once per request: a second call would make set_value throw std::future_error, since a
    // promise can be satisfied only once.
    void didRequestWithURI(const QUrl& uri, const QString& easyNotation) override
    {
        mResult.set_value({uri, easyNotation});
    }
    // Must be called once, before the request is sent, because get_future throws on a second call;
    // the future shares the promise's state, so it stays usable after the Recorder is gone.
    std::future<std::pair<QUrl, QString>> result() { return mResult.get_future(); }

private:
    std::promise<std::pair<QUrl, QString>> mResult;
};

// Far beyond any real wait: only a broken fetch gets near it.
constexpr auto kGenerous = std::chrono::seconds(60);

// Fixed replies by path; any other path gets a 404.
TestHttpServer::Handler Pages(std::map<QString, std::pair<int, QByteArray>> pages)
{
    // The map is captured by copy, so the handler keeps its pages after the argument is gone.
    return [pages](const TestHttpServer::Request& request) {
        const auto found = pages.find(request.path);
        if (found == pages.end())
            return TestHttpServer::Response{404, {}, "missing"};
        return TestHttpServer::Response{found->second.first, {}, found->second.second};
    };
}

} // namespace

TEST(EasyNotationUtil, FetchesTheBracketedTitlePrefix)
{
    QFile feed(QStringLiteral(SYNDRILL_FIXTURES "/rss20.xml"));
    ASSERT_TRUE(feed.open(QIODevice::ReadOnly));
    TestHttpServer server(Pages({
        {QStringLiteral("/bracket"), {200, "<html><head><title>\n  [News] Today</title></head></html>"}},
        {QStringLiteral("/two"), {200, "<title>[a] x [b]</title><title>[c]</title>"}},
        {QStringLiteral("/plain"), {200, "<html><title>Today [News]</title></html>"}},
        {QStringLiteral("/split"), {200, "<title>[News] first line\nsecond line</title>"}},
        {QStringLiteral("/latin"), {200, "<title>[Caf\xE9] menu</title>"}},
        {QStringLiteral("/gone"), {404, "<title>[404] Not here</title>"}},
        {QStringLiteral("/feed.xml"), {200, feed.readAll()}},
    }));

    struct Case { const char* path; QString expected; };
    // These expectations pin the rule down: only a bracket at the start of the first title, after
    // leading white space, counts. A bracket later in the title, a title running over two lines, a
    // byte that is not UTF-8 or a missing page each give a null string, not an empty one.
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
        const QUrl url(server.url(QString::fromLatin1(c.path)));
        util.sendRequestWithURI(url, recorder);
        // The test's reference is the only one left once the worker is done.
        recorder.reset();
        ASSERT_EQ(result.wait_for(kGenerous), std::future_status::ready);
        const auto [uri, notation] = result.get();
        EXPECT_EQ(uri, url);
        EXPECT_EQ(notation, c.expected);
        // QString's == treats null and empty as equal, so nullness is checked on its own.
        EXPECT_EQ(notation.isNull(), c.expected.isNull());
    }

    // Feeds come over http as well, loaded off the main thread.
    std::unique_ptr<FeedAnalyzer> analyzer;
    // The lambda captures by reference, which holds because wait() returns only after the thread
    // has finished running it.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        analyzer = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzerForURL(
            QUrl(server.url(QStringLiteral("/feed.xml"))));
    }));
    worker->start();
    worker->wait();
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(analyzer->channelInfo()->title(), "Kiln Weekly");
}

TEST(EasyNotationUtil, UnreachablePageGivesNull)
{
    QUrl url;
    {
        // The server lives only in this block, so by the time of the request nothing answers at
        // its address; the callback must still arrive, with a null notation.
        TestHttpServer closed(Pages({}));
        url = QUrl(closed.url(QStringLiteral("/")));
    }
    auto recorder = std::make_shared<Recorder>();
    auto result = recorder->result();
    EasyNotationUtil().sendRequestWithURI(url, recorder);
    ASSERT_EQ(result.wait_for(kGenerous), std::future_status::ready);
    EXPECT_TRUE(result.get().second.isNull());
}
