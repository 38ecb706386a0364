#include "MivoraSession.h"

#include "PropertyList.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>

namespace {

QByteArray Channel(const QByteArray &name)
{
    QByteArray items;
    for (int i = 0; i < 2; ++i)
        items += "<item><title>E" + QByteArray::number(i) + "</title><link>http://" + name + ".test/"
            + QByteArray::number(i) + "</link><description>e</description></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel " + name + "</title><link>http://"
        + name + ".test/</link><description>d</description>" + items + "</channel></rss>";
}

// The feed addresses of the tree file, depth first; empty when it cannot
// be read.
QStringList TreeFeeds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList feeds;
    QVariantList pending{PropertyList::read(file.readAll())};
    while (!pending.isEmpty()) {
        const QVariantMap node = pending.takeFirst().toMap();
        if (node.contains("rdf_uri"))
            feeds << node.value("rdf_uri").toString();
        pending = node.value("child").toList() + pending;
    }
    return feeds;
}

// An OPML list whose titles are the channels' own, as an exported list
// names them, imported on a new profile: the downloads change no title,
// yet a signal that ends the reader soon after the import (a logout's
// SIGTERM while the feeds load, a kill after the pass) keeps every
// imported feed, the tree file having been written by the import itself.
TEST(e2e, AnImportIsWrittenAtOnceAndSurvivesAKill)
{
    auto delayMs = std::make_shared<std::atomic<int>>(0);
    TestHttpServer server([delayMs](const TestHttpServer::Request &request) {
        static const QRegularExpression feedPath(QStringLiteral("^/(\\w)\\.xml$"));
        const QRegularExpressionMatch match = feedPath.match(request.path);
        TestHttpServer::Response response;
        if (!match.hasMatch()) {
            response.status = 404;
            return response;
        }
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
        response.body = Channel(match.captured(1).toLatin1());
        response.delayMs = delayMs->load();
        return response;
    });
    const QStringList feeds{server.url("/a.xml"), server.url("/b.xml"), server.url("/c.xml")};
    QTemporaryDir dir;
    const QString list = dir.filePath("list.opml");
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>t</title></head><body>"
                    "<outline title=\"News\" text=\"News\">"
                    "<outline title=\"Channel a\" text=\"Channel a\" type=\"rss\" xmlUrl=\""
                    + feeds[0] + "\"/><outline title=\"Channel b\" text=\"Channel b\" type=\"rss\" xmlUrl=\"" + feeds[1]
                    + "\"/></outline><outline title=\"Channel c\" text=\"Channel c\" type=\"rss\" xmlUrl=\"" + feeds[2]
                    + "\"/></body></opml>")
                       .toUtf8());
    }

    const struct {
        const char *name;
        int signal;
        bool afterThePass;
    } cases[] = {
        {"SIGTERM while the feeds load", SIGTERM, false},
        {"SIGKILL after the pass", SIGKILL, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The feeds answer slowly while the panel is to be seen.
        delayMs->store(c.afterThePass ? 0 : 8000);
        MivoraSession session;
        const QString treeFile = session.dataHome() + "/Mivora/MivoraTree.plist";
        const QString window = session.start(QStringLiteral("^Mivora$"));
        ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();

        // File > Import...: the first menu opened with a click, the File
        // menu beside it, its last items reached from the top (Synchronize
        // is off).
        const std::optional<QRect> frame = session.windowFrame(window);
        ASSERT_TRUE(frame) << session.error().toStdString();
        ASSERT_TRUE(session.leftClick(frame->topLeft() + QPoint(20, 10))) << session.error().toStdString();
        QThread::msleep(500);
        for (const char *key : {"Right", "Up", "Up", "Return"})
            ASSERT_TRUE(session.pressKeys({}, key)) << session.error().toStdString();
        const QString fileDialog = session.waitForWindow(QStringLiteral("^Import OPML File$"), 30000);
        ASSERT_FALSE(fileDialog.isEmpty()) << "no file dialog";
        ASSERT_TRUE(session.typeText(fileDialog, list)) << session.error().toStdString();
        ASSERT_TRUE(session.pressKeys({}, "Return")) << session.error().toStdString();
        // The options dialog, of the same name once the file dialog has
        // gone, with folders by default.
        QString options;
        QElapsedTimer clock;
        clock.start();
        while ((options.isEmpty() || options == fileDialog) && clock.elapsed() < 30000)
            options = session.waitForWindow(QStringLiteral("^Import OPML File$"), 30000);
        ASSERT_FALSE(options.isEmpty() || options == fileDialog) << "no options dialog";
        ASSERT_TRUE(session.pressKeys(options, "Return")) << session.error().toStdString();

        if (c.afterThePass) {
            // The pass stores six entries; no title changes.
            EXPECT_TRUE(session.waitForWindowName(window, "Mivora (6)")) << session.windowName(window).toStdString();
            EXPECT_TRUE(session.waitForNoWindow("^Progress$")) << "the pass did not end";
        } else {
            EXPECT_FALSE(session.waitForWindow("^Progress$", 30000).isEmpty()) << "no progress panel";
        }
        ASSERT_TRUE(session.signalProgram(c.signal));
        session.waitForExit();

        EXPECT_EQ(TreeFeeds(treeFile).join(' ').toStdString(), feeds.join(' ').toStdString());
    }
}

} // namespace
