/*
 * Tests the URL loader against the local test server. It covers replies that break off, the byte
 * cap, the time-out, other schemes and redirects, along with the shared URL rules behind them.
 * Each fetch goes through Fetch, which runs the loader on a short-lived worker thread and waits
 * for it.
 */
#include "KCurlRecorder.h"
#include "TestHttpServer.h"
#include "UrlLoader.h"
#include "UrlPolicy.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The loader runs on worker threads only.
UrlLoader::Result Fetch(const QUrl &url, int timeoutMs, qint64 maxBytes)
{
    // The worker writes result through the reference, and it is read only after wait() returns.
    UrlLoader::Result result;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = UrlLoader::fetch(url, timeoutMs, maxBytes); }));
    worker->start();
    worker->wait();
    return result;
}

} // namespace

TEST(UrlLoaderDeathTest, RefusesTheMainThread)
{
    // The threadsafe style re-runs the test binary for the death check, rather than forking a
    // process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call must die on its thread check before it tries port 9.
    EXPECT_DEATH(UrlLoader::fetch(QUrl(QStringLiteral("http://127.0.0.1:9/")), 1000, 1000), "main thread");
}

// A reply is whole only when its body arrived to the end: one that breaks off
// is a failure, whatever status it began with, and hands back no data.
TEST(UrlLoader, ReplyThatBreaksOffIsNoSuccess)
{
    // The server declares all 20000 bytes in Content-Length. Except on /whole, it sends 500 of
    // them and closes, so the loader sees a short body under both a 200 and a 404.
    const QByteArray body(20000, 'p');
    TestHttpServer server([body](const TestHttpServer::Request &request) {
        TestHttpServer::Response response{request.path == "/gone" ? 404 : 200, {}, body};
        if (request.path != "/whole")
            response.cutAfter = 500;
        return response;
    });
    const UrlLoader::Result whole = Fetch(QUrl(server.url("/whole")), 60000, 100000);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.data, body);

    for (const char *path : {"/cut", "/gone"}) {
        SCOPED_TRACE(path);
        const UrlLoader::Result cut = Fetch(QUrl(server.url(QString::fromLatin1(path))), 60000, 100000);
        EXPECT_FALSE(cut.ok);
        EXPECT_TRUE(cut.data.isEmpty());
        EXPECT_FALSE(cut.error.isEmpty());
    }
}

TEST(UrlLoader, EnforcesTheCapAndTheTimeOut)
{
    TestHttpServer server([](const TestHttpServer::Request &request) {
        TestHttpServer::Response response{200, {}, QByteArray(1000, 'x')};
        if (request.path == "/hang")
            response.hang = true;
        else if (request.path != "/big")
            response = {404, {}, "missing"};
        return response;
    });
    // A body of exactly the cap is accepted. With a cap of 999 against 1000 bytes the fetch fails
    // and returns no data.
    const UrlLoader::Result whole = Fetch(QUrl(server.url("/big")), 60000, 1000);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.data.size(), 1000);

    const UrlLoader::Result capped = Fetch(QUrl(server.url("/big")), 60000, 999);
    EXPECT_FALSE(capped.ok);
    EXPECT_TRUE(capped.data.isEmpty());

    // The hung request never gets an answer, so only the 200 ms time-out can end it.
    const UrlLoader::Result late = Fetch(QUrl(server.url("/hang")), 200, 1000);
    EXPECT_FALSE(late.ok);

    const UrlLoader::Result missing = Fetch(QUrl(server.url("/nope")), 60000, 1000);
    // A 404 that arrives whole still counts as ok, and its status is reported apart from success.
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.httpStatus, 404);

    EXPECT_FALSE(Fetch(QUrl(QStringLiteral("ftp://127.0.0.1/x")), 60000, 1000).ok);
}

// The page loader and the transfer service follow the same redirects: up to
// ten, to http and https only; one to another scheme fails.
TEST(UrlPolicy, BothFetchersFollowTheSameRedirects)
{
    TestHttpServer server([](const TestHttpServer::Request &request) {
        if (request.path.startsWith("/hop/")) {
            const int left = request.path.mid(5).toInt();
            // Each /hop/n redirects to /hop/n-1, and /hop/0 redirects to /end. So /hop/9 takes 10
            // redirects, which is within the limit, and /hop/10 takes 11, one too many.
            const QByteArray next = left > 0 ? "/hop/" + QByteArray::number(left - 1) : QByteArray("/end");
            return TestHttpServer::Response{302, {{"Location", next}}, {}};
        }
        if (request.path == "/ftp")
            return TestHttpServer::Response{302, {{"Location", "ftp://127.0.0.1/end"}}, {}};
        return TestHttpServer::Response{200, {}, "arrived"};
    });
    struct Case {
        QString path;
        bool arrives;
    };
    // "/hop/n" is n + 1 redirects away from the end.
    const Case cases[] = {{"/hop/9", true}, {"/hop/10", false}, {"/ftp", false}};
    // The page loader is checked inline. The transfer service is started for each case with the
    // path as its tag, and its outcomes are checked together once all three have come in.
    KCurlRecorder target;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const UrlLoader::Result loaded = Fetch(QUrl(server.url(c.path)), 60000, 1000);
        EXPECT_EQ(loaded.ok && loaded.data == "arrived", c.arrives) << loaded.error.toStdString();
        KCurlDownload::download(KCurlDownload::create(server.url(c.path)), &target, c.path);
    }
    ASSERT_TRUE(target.waitFor(std::size(cases)));
    for (const auto &f : target.finals) {
        // Each outcome is matched to its case by the path it carries, not by its position.
        const QString path = f.result.object.toString();
        const bool arrives = path == "/hop/9";
        EXPECT_EQ(f.result.resultCode == KCurlOK && f.data == "arrived", arrives) << path.toStdString();
    }
}

TEST(UrlPolicy, Rules)
{
    const QUrl http(QStringLiteral("http://a.example/x"));
    const QUrl https(QStringLiteral("https://a.example/x"));
    // The scheme is matched without case. Anything not http or https, or a URL with no host, gives
    // an empty URL.
    EXPECT_TRUE(UrlPolicy::loadableUrl(QStringLiteral("HTTPS://a.example/feed")).isValid());
    for (const char *bad : {"ftp://a.example/x", "file:///etc/passwd", "http://", "javascript:alert(1)", "feed.xml"})
        EXPECT_TRUE(UrlPolicy::loadableUrl(QString::fromLatin1(bad)).isEmpty()) << bad;

    // Credentials may go over https, or over plain http only to a loopback host.
    EXPECT_TRUE(UrlPolicy::mayCarryCredentials(QUrl(QStringLiteral("https://a.example/"))));
    EXPECT_TRUE(UrlPolicy::mayCarryCredentials(QUrl(QStringLiteral("http://127.0.0.1:8080/"))));
    EXPECT_TRUE(UrlPolicy::mayCarryCredentials(QUrl(QStringLiteral("http://localhost/"))));
    EXPECT_FALSE(UrlPolicy::mayCarryCredentials(QUrl(QStringLiteral("http://a.example/"))));

    struct Redirect {
        const char *from;
        const char *to;
        bool withCredentials;
        bool follows;
    };
    // Each row gives the source, the target, whether the request carries credentials, and whether
    // the redirect may be followed. With credentials, only the same scheme, host and port qualify,
    // where 443 counts as https's own port. A target with its own user and password is followed
    // only over https.
    const Redirect redirects[] = {
        {"http://a.example/x", "https://b.example/y", false, true},
        {"http://a.example/x", "http://b.example/y", false, true},
        {"https://a.example/x", "http://a.example/y", false, false}, // down to http
        {"http://a.example/x", "ftp://a.example/y", false, false},
        {"https://a.example/x", "https://a.example:443/y", true, true},
        {"https://a.example/x", "https://b.example/y", true, false}, // credentials to another host
        {"https://a.example/x", "https://a.example:8443/y", true, false},
        {"http://127.0.0.1/x", "https://127.0.0.1/y", true, false},
        {"http://a.example/x", "http://user:pw@b.example/y", false, false}, // its own, over http
        {"http://a.example/x", "https://user:pw@b.example/y", false, true},
    };
    for (const Redirect &r : redirects) {
        EXPECT_EQ(UrlPolicy::mayFollow(QUrl(QString::fromLatin1(r.from)), QUrl(QString::fromLatin1(r.to)),
                                       r.withCredentials),
                  r.follows)
            << r.from << " -> " << r.to;
    }
}
