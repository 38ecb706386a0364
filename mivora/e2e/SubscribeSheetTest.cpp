#include "MivoraSession.h"

#include "PropertyList.h"
#include "TestHttpServer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray FeedC()
{
    QByteArray items;
    for (int i = 0; i < 4; ++i)
        items += "<item><title>C" + QByteArray::number(i) + "</title><link>http://c.test/" + QByteArray::number(i) +
                 "</link><description>c</description></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel C</title>"
           "<link>LINK/</link><description>c</description>" +
           items + "</channel></rss>";
}

// The cache file name of a URL: after "://", every "/" and "." made "_".
QString CacheName(const QString &url)
{
    QString name = url.mid(url.indexOf("://") + 3);
    return name.replace('/', '_').replace('.', '_');
}

QByteArray Icon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(230, 120, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(e2e, SubscribeSheetAndIcons)
{
    const QByteArray icon = Icon();
    auto home = std::make_shared<QByteArray>();
    auto server = std::make_unique<TestHttpServer>([icon, home](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        if (request.path == "/c.xml")
            response.body = FeedC().replace("LINK", *home);
        else if (request.path == "/favicon.ico")
            response.body = icon;
        else
            response.status = 404;
        return response;
    });
    *home = server->url("/c").toUtf8(); // set before the reader asks
    const QString feed = server->url("/c.xml");

    MivoraSession session;
    const QString window = session.start();
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();

    // Ctrl+N opens the sheet; the URL and Return subscribe and load.
    // The text goes to the sheet only once it has the focus.
    ASSERT_TRUE(session.pressKeys(window, "ctrl+n")) << session.error().toStdString();
    ASSERT_FALSE(session.waitForFocusAway({window}).isEmpty()) << "the sheet did not open";
    ASSERT_TRUE(session.typeText(QString(), feed)) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys(QString(), "Return")) << session.error().toStdString();
    EXPECT_TRUE(session.waitForWindowName(window, "Mivora (4)")) << session.windowName(window).toStdString();

    // The first load stores the channel's home page; the icon comes with
    // the next load, at the root of that page's host.
    ASSERT_TRUE(session.pressKeys(window, "ctrl+r")) << session.error().toStdString();
    const QString iconFile =
        session.dataHome() + "/Mivora/cache/favicon/" + CacheName(feed) + ".ico";
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(iconFile) && clock.elapsed() < 60000)
        QThread::msleep(100);
    QFile cached(iconFile);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << iconFile.toStdString();
    EXPECT_EQ(cached.readAll(), icon);

    // The same URL again is refused; Return closes the alert.
    ASSERT_TRUE(session.pressKeys(window, "ctrl+n"));
    const QString sheet = session.waitForFocusAway({window});
    ASSERT_FALSE(sheet.isEmpty()) << "the sheet did not open";
    ASSERT_TRUE(session.typeText(QString(), feed));
    ASSERT_TRUE(session.pressKeys(QString(), "Return"));
    // The alert "The RSS feed exists!" takes the focus; Return closes it.
    ASSERT_FALSE(session.waitForFocusAway({window, sheet}).isEmpty()) << "no alert in front";
    // Give the alert a moment to draw before the picture is taken.
    QThread::msleep(1000);
    EXPECT_TRUE(session.screenshot("main-window-toolbar.png")) << session.error().toStdString();
    QString active;
    EXPECT_TRUE(session.activeWindowName(&active));
    EXPECT_NE(active, session.windowName(window)) << "no alert in front";
    ASSERT_TRUE(session.pressKeys(QString(), "Return"));

    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);
    // Added and loaded once: the second try was refused.
    EXPECT_EQ(server->count("GET", "/favicon.ico"), 1);
    QFile treeFile(session.dataHome() + "/Mivora/MivoraTree.plist");
    ASSERT_TRUE(treeFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(treeFile.readAll().count(feed.toUtf8()), 1); // one node
}

} // namespace
