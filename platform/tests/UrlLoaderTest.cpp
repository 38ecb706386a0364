#include "UrlLoader.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

// A reply is whole only when its body arrived to the end: one that breaks off
// is a failure, whatever status it began with, and hands back no data.
TEST(UrlLoader, ReplyThatBreaksOffIsNoSuccess)
{
    const QByteArray body(20000, 'p');
    TestHttpServer server([body](const TestHttpServer::Request &request) {
        TestHttpServer::Response response{request.path == "/gone" ? 404 : 200, {}, body};
        if (request.path != "/whole")
            response.cutAfter = 500;
        return response;
    });
    const UrlLoader::Result whole = UrlLoader::fetch(QUrl(server.url("/whole")), 60000, 100000);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.data, body);

    for (const char *path : {"/cut", "/gone"}) {
        SCOPED_TRACE(path);
        const UrlLoader::Result cut = UrlLoader::fetch(QUrl(server.url(QString::fromLatin1(path))), 60000, 100000);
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
    const UrlLoader::Result whole = UrlLoader::fetch(QUrl(server.url("/big")), 60000, 1000);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.data.size(), 1000);

    const UrlLoader::Result capped = UrlLoader::fetch(QUrl(server.url("/big")), 60000, 999);
    EXPECT_FALSE(capped.ok);
    EXPECT_TRUE(capped.data.isEmpty());

    const UrlLoader::Result late = UrlLoader::fetch(QUrl(server.url("/hang")), 200, 1000);
    EXPECT_FALSE(late.ok);

    const UrlLoader::Result missing = UrlLoader::fetch(QUrl(server.url("/nope")), 60000, 1000);
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.httpStatus, 404);

    EXPECT_FALSE(UrlLoader::fetch(QUrl(QStringLiteral("ftp://127.0.0.1/x")), 60000, 1000).ok);
}
