#include "MivoraSession.h"

#include "PropertyList.h"
#include "SqlDatabase.h"
#include "SqlResult.h"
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
    // The hit in the found entry's title is highlighted twice: in the list
    // (its titles take the Web pane's style sheet) and on the entry's page
    // below it. Pictures until both show: on a loaded machine the list and
    // the page may draw late.
    struct Highlight {
        int pixels = 0;
        int bands = 0; // runs of picture rows holding highlighted pixels
    };
    const auto highlightOf = [](const QImage &picture) {
        Highlight found;
        int lastY = -10;
        for (int y = 0; y < picture.height(); ++y) {
            int inRow = 0;
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (std::abs(c.red() - 0xff) < 8 && std::abs(c.green() - 0xe0) < 8 && std::abs(c.blue() - 0x66) < 8)
                    ++inRow;
            }
            if (inRow == 0)
                continue;
            found.pixels += inRow;
            if (y - lastY > 2)
                ++found.bands;
            lastY = y;
        }
        return found;
    };
    Highlight highlight;
    QElapsedTimer clock;
    clock.start();
    while ((highlight.pixels <= 50 || highlight.bands < 2) && clock.elapsed() < 60000) {
        QThread::msleep(500);
        ASSERT_TRUE(session.screenshot("search.png")) << session.error().toStdString();
        highlight = highlightOf(QImage(QDir(MivoraSession::screenshotFolder()).filePath("search.png")));
    }
    EXPECT_GT(highlight.pixels, 50);
    EXPECT_GE(highlight.bands, 2) << "the list's title and the entry page's title";

    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);

    const std::optional<QStringList> read = session.readLinks();
    ASSERT_TRUE(read) << session.error().toStdString();
    const QStringList &links = *read;
    EXPECT_EQ(links, QStringList{"http://s.test/2"});
    // Reading the hit wrote its read status, not the marks it was shown
    // with.
    SqlDatabase database;
    ASSERT_TRUE(database.open(session.dataHome() + "/Mivora/Mivora.db"));
    const SqlResult stored = database.tryQuery({"SELECT title FROM entry WHERE link=?;", {"http://s.test/2"}});
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.rows().first().first().toString().toStdString(), "Gamma ray");
    EXPECT_EQ(database
                  .tryQuery({"SELECT link FROM entry WHERE title LIKE '%span%' OR description LIKE '%span%' OR "
                             "content LIKE '%span%';",
                             {}})
                  .rowCount(),
              0);

    QFile defaults(session.configHome() + "/Mivora/Mivora.plist");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    EXPECT_EQ(PropertyList::read(defaults.readAll()).toMap().value("Mivora Search"), QVariant(QVariantList{"gamma"}));
}

} // namespace
