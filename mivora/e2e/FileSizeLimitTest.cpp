#include "MivoraSession.h"

#include "PropertyList.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A feed whose entries take more room in the store than the limit below,
// while the feed itself fits under it.
QByteArray LargeFeed()
{
    // Long links: the store keeps each twice, in its row and in its index.
    QByteArray items;
    const QByteArray path(300, 'p');
    for (int i = 0; i < 1800; ++i)
        items += "<item><title>E" + QByteArray::number(i) + "</title><link>http://large.test/" + path
            + QByteArray::number(i) + "</link><description>d</description></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Large</title><link>http://large.test/</link>"
           "<description>l</description>" + items + "</channel></rss>";
}

// Under a file-size limit (as "prlimit --fsize" sets), the store's write
// that passes it fails and is told like a full disk's; the reader runs on
// and quits as usual, instead of being killed by SIGXFSZ (at launch already,
// where the libraries write their caches, or when the store's log grows).
TEST(e2e, AWritePastTheFileSizeLimitIsToldAndTheReaderRunsOn)
{
    const QByteArray feed = LargeFeed();
    constexpr qint64 kLimit = 1024 * 1024;
    ASSERT_LT(feed.size(), kLimit);
    TestHttpServer server([&feed](const TestHttpServer::Request &) {
        TestHttpServer::Response response;
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
        response.body = feed;
        return response;
    });
    MivoraSession session;
    session.setProgramWrapper({"prlimit", QStringLiteral("--fsize=%1").arg(kLimit), "--"});
    const QString folder = session.dataHome() + "/Mivora";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(PropertyList::save(folder + "/MivoraTree.plist",
                                   QVariantMap{{"child", QVariantList{QVariantMap{{"rdf_uri", server.url("/large.xml")},
                                                                                  {"base_title", "Large"}}}}}));
    const QString window = session.start(QStringLiteral("^Mivora$"));
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();

    ASSERT_TRUE(session.pressKeys(window, "ctrl+r")) << session.error().toStdString();
    // A window other than the main window and the panel of the load: the
    // alert.
    QString alert;
    QElapsedTimer clock;
    clock.start();
    while (alert.isEmpty() && session.programId() != 0 && clock.elapsed() < 60000) {
        const QString main = session.currentId(window);
        for (const QString &id : session.visibleWindows()) {
            if (id != main && session.windowName(id) != "Progress")
                alert = id;
        }
        QThread::msleep(200);
    }
    ASSERT_NE(session.programId(), 0) << "the reader was killed by the write";
    ASSERT_FALSE(alert.isEmpty()) << "no alert";
    ASSERT_TRUE(session.pressKeys(alert, "Return")) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);
}

} // namespace
