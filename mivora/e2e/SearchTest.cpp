#include "MivoraSession.h"

#include "PropertyList.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Four entries; only the third's title holds the word searched for, and no
// other text of the feed does.
QByteArray Rss2()
{
    const char *titles[] = {"Alpha", "Beta", "Gamma ray", "Delta"};
    QByteArray items;
    for (int i = 0; i < 4; ++i)
        items += QByteArray("<item><title>") + titles[i] + "</title><link>http://s.test/" + QByteArray::number(i)
            + "</link><description>Entry number " + QByteArray::number(i) + "</description></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel S</title>"
           "<link>http://s.test/</link><description>s</description>"
        + items + "</channel></rss>";
}

TEST(e2e, Search)
{
    TestHttpServer server([](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        if (request.path == "/s.xml") {
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
            response.body = Rss2();
        } else {
            response.status = 404;
        }
        return response;
    });

    MivoraSession session;
    const QString window = session.start();
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
    ASSERT_TRUE(session.handOff(QStringLiteral("feed://127.0.0.1:%1/s.xml").arg(server.port())))
        << session.error().toStdString();
    ASSERT_TRUE(session.waitForWindowName(window, "Mivora (4)")) << session.windowName(window).toStdString();

    // Find, the word, Return: the results are selected in the outline, which
    // takes the focus; Right shows the one entry found, which reads it.
    ASSERT_TRUE(session.pressKeys(window, "ctrl+f")) << session.error().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(session.typeText({}, "gamma")) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys({}, "Return")) << session.error().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(session.pressKeys({}, "Right")) << session.error().toStdString();
    EXPECT_TRUE(session.waitForWindowName(window, "Mivora (3)")) << session.windowName(window).toStdString();
    // The hit in the found entry's title is highlighted (the list's titles
    // take the Web pane's style sheet). Pictures until it shows: on a loaded
    // machine the list may draw late.
    const auto highlightedPixels = [](const QImage &picture) {
        int highlighted = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (std::abs(c.red() - 0xff) < 8 && std::abs(c.green() - 0xe0) < 8 && std::abs(c.blue() - 0x66) < 8)
                    ++highlighted;
            }
        }
        return highlighted;
    };
    int highlighted = 0;
    QElapsedTimer clock;
    clock.start();
    while (highlighted <= 50 && clock.elapsed() < 60000) {
        QThread::msleep(500);
        ASSERT_TRUE(session.screenshot("search.png")) << session.error().toStdString();
        highlighted = highlightedPixels(QImage(QDir(MivoraSession::screenshotFolder()).filePath("search.png")));
    }
    EXPECT_GT(highlighted, 50);

    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);

    const std::optional<QStringList> read = session.readLinks();
    ASSERT_TRUE(read) << session.error().toStdString();
    const QStringList &links = *read;
    EXPECT_EQ(links, QStringList{"http://s.test/2"});

    QFile defaults(session.configHome() + "/Mivora/Mivora.plist");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    EXPECT_EQ(PropertyList::read(defaults.readAll()).toMap().value("Mivora Search"), QVariant(QVariantList{"gamma"}));
}

} // namespace
