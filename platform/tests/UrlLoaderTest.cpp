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
