#include "MivoraSession.h"

#include "TestHttpServer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An entry's HTML as a feed carries it, escaped inside the XML.
QByteArray Escaped(const QByteArray &html)
{
    return QString::fromUtf8(html).toHtmlEscaped().toUtf8();
}

QByteArray Png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The newest entry of a feed: a script that would call the server, and an
// image from it.
QByteArray Hostile(const QString &server, const QByteArray &name)
{
    return Escaped("<p>The newest of " + name + ".</p><img src='" + server.toUtf8() + "/img-" + name
                   + ".png'><script>new Image().src='" + server.toUtf8() + "/beacon';</script>");
}

QByteArray Rss2(const QString &server, int entries)
{
    QByteArray items;
    const QDateTime newest = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < entries; ++i) {
        const QByteArray date = newest.addSecs(-3600 * i).toString(Qt::RFC2822Date).toUtf8();
        items += "<item><title>A" + QByteArray::number(i) + "</title><link>http://a.test/" + QByteArray::number(i)
            + "</link><pubDate>" + date + "</pubDate><description>"
            + (i == 0 ? Hostile(server, "a") : QByteArray("Entry A") + QByteArray::number(i)) + "</description></item>";
    }
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel A</title>"
           "<link>http://a.test/</link><description>a</description>"
        + items + "</channel></rss>";
}

QByteArray Atom03(const QString &server, int entries)
{
    QByteArray items;
    const QDateTime newest = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < entries; ++i) {
        const QByteArray date = newest.addSecs(-3600 * i).toString(Qt::ISODate).toUtf8();
        items += "<entry><title>B" + QByteArray::number(i) + "</title><link rel=\"alternate\" href=\"http://b.test/"
            + QByteArray::number(i) + "\"/><id>http://b.test/" + QByteArray::number(i) + "</id><issued>" + date
            + "</issued><modified>" + date + "</modified><summary type=\"text/html\" mode=\"escaped\">"
            + (i == 0 ? Hostile(server, "b") : QByteArray("Entry B") + QByteArray::number(i)) + "</summary></entry>";
    }
    return "<?xml version=\"1.0\"?><feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><title>Channel B</title>"
           "<link rel=\"alternate\" href=\"http://b.test/\"/><modified>2026-01-01T00:00:00Z</modified>"
        + items + "</feed>";
}

TEST(e2e, ReadEntries)
{
    const QByteArray png = Png();
    QString base;
    TestHttpServer server([&base, png](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        if (request.path == "/a.xml" || request.path == "/b.xml") {
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
            response.body = request.path == "/a.xml" ? Rss2(base, 5) : Atom03(base, 3);
        } else if (request.path.startsWith("/img-")) {
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
            response.body = png;
        } else {
            response.status = 404;
        }
        return response;
    });
    base = server.url("");
    const QString feedLink = QStringLiteral("feed://127.0.0.1:%1").arg(server.port());

    MivoraSession session;
    const QString window = session.start();
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
    ASSERT_TRUE(session.handOff(feedLink + "/a.xml")) << session.error().toStdString();
    ASSERT_TRUE(session.waitForWindowName(window, "Mivora (5)")) << session.windowName(window).toStdString();
    ASSERT_TRUE(session.handOff(feedLink + "/b.xml")) << session.error().toStdString();
    ASSERT_TRUE(session.waitForWindowName(window, "Mivora (8)")) << session.windowName(window).toStdString();

    // "Search Result" is the first row; Down selects the feed below it,
    // Right shows its newest entry, Down twice the next two. Each entry
    // read lowers the count in the title: each key waits for its own.
    ASSERT_TRUE(session.pressKeys(window, "Down")) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys(window, "Right")) << session.error().toStdString();
    ASSERT_TRUE(session.waitForWindowName(window, "Mivora (7)")) << session.windowName(window).toStdString();
    // The newest entry's page asks for its image. The count drops when the
    // entry is selected, not when its page has loaded: the next key would
    // replace a page still loading (the web engine's first start can take
    // seconds on a loaded machine), so the image is waited for first.
    const auto images = [&server] { return server.count("GET", "/img-a.png") + server.count("GET", "/img-b.png"); };
    QElapsedTimer clock;
    clock.start();
    while (images() == 0 && clock.elapsed() < 60000)
        QThread::msleep(100);
    EXPECT_GE(images(), 1) << "the newest entry's page never asked for its image";
    ASSERT_TRUE(session.pressKeys(window, "Down")) << session.error().toStdString();
    ASSERT_TRUE(session.waitForWindowName(window, "Mivora (6)")) << session.windowName(window).toStdString();
    ASSERT_TRUE(session.pressKeys(window, "Down")) << session.error().toStdString();
    EXPECT_TRUE(session.waitForWindowName(window, "Mivora (5)")) << session.windowName(window).toStdString();
    // Give the page a moment to draw before the picture is taken.
    QThread::msleep(1000);
    EXPECT_TRUE(session.screenshot("main-window.png")) << session.error().toStdString();
    EXPECT_EQ(server.count("GET", "/beacon"), 0);

    ASSERT_TRUE(session.pressKeys(window, "ctrl+shift+p")) << session.error().toStdString();
    QThread::msleep(2000);
    EXPECT_TRUE(session.screenshot("two-pane.png")) << session.error().toStdString();
    EXPECT_EQ(server.count("GET", "/beacon"), 0);

    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);

    const std::optional<QStringList> read = session.readLinks();
    ASSERT_TRUE(read) << session.error().toStdString();
    const QStringList &links = *read;
    const bool feedA = links.value(0).startsWith("http://a.test/");
    const QString site = feedA ? "http://a.test/" : "http://b.test/";
    EXPECT_EQ(links, (QStringList{site + "0", site + "1", site + "2"}));
}

// The pure-red bands of the picture, top to bottom: the rows of unread
// entries, whose titles and dates are drawn in red.
QList<QRect> RedBands(const QImage &image)
{
    QList<QRect> bands;
    int lastY = -10;
    for (int y = 0; y < image.height(); ++y) {
        QRect row;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 50 && c.blue() < 50)
                row |= QRect(x, y, 1, 1);
        }
        if (row.isEmpty())
            continue;
        if (y - lastY > 2 || bands.isEmpty())
            bands << row;
        else
            bands.last() |= row;
        lastY = y;
    }
    return bands;
}

// The band of the picture's rows, within the region, that hold the
// selection's colour (a focused row's background); empty when none does.
QRect SelectionBand(const QImage &image, const QRect &region)
{
    QRect band;
    const QRect area = region & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - 0x30) < 12 && std::abs(c.green() - 0x8c) < 12 && std::abs(c.blue() - 0xc6) < 12)
                band |= QRect(x, y, 1, 1);
        }
    }
    return band;
}

// Polls until the program shows more windows than those given (a menu
// opened); false when it does not by the limit.
bool WaitForMoreWindows(MivoraSession &session, const QStringList &before, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        if (session.visibleWindows().size() > before.size())
            return true;
        QThread::msleep(200);
    }
    return false;
}

// A right click on the third entry of the list opens the menu on that row:
// it, and no other, is selected and read. The subscription outline has its
// menu too, by a right click on a feed and by the Menu key, and its items
// work.
TEST(e2e, ContextMenu)
{
    QString base;
    TestHttpServer server([&base](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        if (request.path == "/a.xml") {
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
            response.body = Rss2(base, 5);
        } else {
            response.status = 404;
        }
        return response;
    });
    base = server.url("");

    MivoraSession session;
    const QString window = session.start();
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
    ASSERT_TRUE(session.handOff(QStringLiteral("feed://127.0.0.1:%1/a.xml").arg(server.port())))
        << session.error().toStdString();
    ASSERT_TRUE(session.waitForWindowName(window, "Mivora (5)")) << session.windowName(window).toStdString();
    // The feed below "Search Result": its five entries fill the list.
    ASSERT_TRUE(session.pressKeys(window, "Down")) << session.error().toStdString();
    // Pictures until the list shows its five rows: on a loaded machine the
    // list may draw late.
    const QString rowsPicture = QDir(MivoraSession::screenshotFolder()).filePath("context-menu-rows.png");
    QList<QRect> rows;
    QElapsedTimer clock;
    clock.start();
    while (rows.size() != 5 && clock.elapsed() < 60000) {
        QThread::msleep(250);
        ASSERT_TRUE(session.screenshot("context-menu-rows.png")) << session.error().toStdString();
        rows = RedBands(QImage(rowsPicture));
    }
    QFile::remove(rowsPicture);
    ASSERT_EQ(rows.size(), 5);

    ASSERT_TRUE(session.rightClick(QPoint(rows[2].left() + 3, rows[2].center().y()))) << session.error().toStdString();
    QThread::msleep(1000);
    EXPECT_TRUE(session.screenshot("context-menu.png")) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys({}, "Escape")) << session.error().toStdString();
    EXPECT_TRUE(session.waitForWindowName(window, "Mivora (4)")) << session.windowName(window).toStdString();

    // The outline: Left in the list takes the focus back to it, its feed
    // row selected and drawn in the selection's colour, left of the list.
    ASSERT_TRUE(session.pressKeys(window, "Left")) << session.error().toStdString();
    const std::optional<QRect> frame = session.windowFrame(window);
    ASSERT_TRUE(frame) << session.error().toStdString();
    const QRect outlineArea(frame->left(), frame->top(), rows[2].left() - frame->left() - 10, frame->height());
    const QString outlinePicture = QDir(MivoraSession::screenshotFolder()).filePath("outline-rows.png");
    QRect feedRow;
    clock.restart();
    while (feedRow.height() < 8 && clock.elapsed() < 60000) {
        QThread::msleep(250);
        ASSERT_TRUE(session.screenshot("outline-rows.png")) << session.error().toStdString();
        feedRow = SelectionBand(QImage(outlinePicture), outlineArea);
    }
    QFile::remove(outlinePicture);
    ASSERT_GE(feedRow.height(), 8) << "no selected row in the outline";

    const QStringList shown = session.visibleWindows();
    ASSERT_TRUE(session.rightClick(QPoint(feedRow.left() + 20, feedRow.center().y()))) << session.error().toStdString();
    ASSERT_TRUE(WaitForMoreWindows(session, shown)) << "the outline's menu did not open";
    QThread::msleep(1000);
    EXPECT_TRUE(session.screenshot("outline-menu.png")) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys({}, "Escape")) << session.error().toStdString();
    clock.restart();
    while (session.visibleWindows().size() > shown.size() && clock.elapsed() < 20000)
        QThread::msleep(200);

    // The Menu key opens it on the selected feed; "Show Info", the third
    // item from its end, shows the feed's info panel.
    ASSERT_TRUE(session.pressKeys(window, "Menu")) << session.error().toStdString();
    ASSERT_TRUE(WaitForMoreWindows(session, shown)) << "the Menu key opened no menu";
    for (const char *key : {"Up", "Up", "Up", "Return"})
        ASSERT_TRUE(session.pressKeys({}, key)) << session.error().toStdString();
    EXPECT_FALSE(session.waitForWindow(QStringLiteral("^Feed Info$"), 20000).isEmpty()) << "no info panel";

    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);

    const std::optional<QStringList> read = session.readLinks();
    ASSERT_TRUE(read) << session.error().toStdString();
    const QStringList &links = *read;
    EXPECT_EQ(links, QStringList{"http://a.test/2"});
}

} // namespace
