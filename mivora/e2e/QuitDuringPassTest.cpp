#include "MivoraSession.h"

#include "PropertyList.h"
#include "SqlDatabase.h"
#include "SqlResult.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr int kFeeds = 6;
// Its GET is never answered: the feeds after it wait in the queue.
constexpr int kSlowFeed = 3;

QByteArray Channel(int feed)
{
    const QByteArray n = QByteArray::number(feed);
    QByteArray items;
    for (int i = 0; i < 2; ++i)
        items += "<item><title>E" + QByteArray::number(i) + "</title><link>http://f" + n + ".test/"
            + QByteArray::number(i) + "</link><description>e</description></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel " + n + "</title><link>http://f" + n
        + ".test/</link><description>f</description>" + items + "</channel></rss>";
}

// The feeds of the tree file in order, each with its title; empty when the
// file cannot be read.
QList<QPair<QString, QString>> TreeFeeds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QPair<QString, QString>> feeds;
    for (const QVariant &child : PropertyList::read(file.readAll()).toMap().value("child").toList()) {
        const QVariantMap node = child.toMap();
        if (node.contains("rdf_uri"))
            feeds << qMakePair(node.value("rdf_uri").toString(), node.value("base_title").toString());
    }
    return feeds;
}

// Quitting while a pass loads: with one connection, the slow feed's GET
// waits and two feeds wait behind it. However the reader is ended, it
// ends the pass, writes the tree while everything still exists and exits
// with 0; the tree file holds every feed with the titles the pass brought,
// and the store is whole, its log folded in.
TEST(e2e, QuittingDuringAPassEndsThePassFirst)
{
    TestHttpServer server([](const TestHttpServer::Request &request) {
        static const QRegularExpression feedPath(QStringLiteral("^/f(\\d)\\.xml$"));
        const QRegularExpressionMatch match = feedPath.match(request.path);
        TestHttpServer::Response response;
        if (!match.hasMatch()) {
            response.status = 404;
            return response;
        }
        const int feed = match.captured(1).toInt();
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
        response.body = Channel(feed);
        response.hang = feed == kSlowFeed && request.method == "GET";
        return response;
    });

    MivoraSession session;
    const QString folder = session.dataHome() + "/Mivora";
    ASSERT_TRUE(QDir().mkpath(folder));
    QVariantList children;
    for (int feed = 0; feed < kFeeds; ++feed)
        children << QVariantMap{{"rdf_uri", server.url(QStringLiteral("/f%1.xml").arg(feed))}, {"base_title", "untitled"}};
    ASSERT_TRUE(PropertyList::save(folder + "/MivoraTree.plist", QVariantMap{{"child", children}}));

    for (const MivoraSession::QuitWay way : MivoraSession::kQuitWays) {
        SCOPED_TRACE(MivoraSession::nameOf(way));
        const QString window = session.start(QStringLiteral("^Mivora"));
        ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();

        const int slowGets = server.count("GET", QStringLiteral("/f%1.xml").arg(kSlowFeed));
        ASSERT_TRUE(session.pressKeys(window, "ctrl+r")) << session.error().toStdString();
        QElapsedTimer clock;
        clock.start();
        while (server.count("GET", QStringLiteral("/f%1.xml").arg(kSlowFeed)) == slowGets && clock.elapsed() < 60000)
            QThread::msleep(20);
        ASSERT_GT(server.count("GET", QStringLiteral("/f%1.xml").arg(kSlowFeed)), slowGets) << "the slow GET never came";
        // Without an additional connection nothing after it has started.
        EXPECT_EQ(server.count("GET", QStringLiteral("/f%1.xml").arg(kSlowFeed + 1)), 0);

        ASSERT_TRUE(session.quit(window, way)) << session.error().toStdString();
        ASSERT_EQ(session.waitForExit(), 0);

        const QList<QPair<QString, QString>> feeds = TreeFeeds(folder + "/MivoraTree.plist");
        ASSERT_EQ(feeds.size(), kFeeds);
        for (int feed = 0; feed < kFeeds; ++feed) {
            SCOPED_TRACE(feed);
            EXPECT_EQ(feeds[feed].first, server.url(QStringLiteral("/f%1.xml").arg(feed)));
            EXPECT_EQ(feeds[feed].second, feed < kSlowFeed ? QStringLiteral("Channel %1").arg(feed) : "untitled");
        }

        // Before the store is opened here, which would fold the log itself.
        EXPECT_EQ(QFileInfo(folder + "/Mivora.db-wal").size(), 0) << "the store's log was not folded in";
        SqlDatabase database;
        ASSERT_TRUE(database.open(folder + "/Mivora.db"));
        const SqlResult check = database.tryQuery({"PRAGMA integrity_check;", {}});
        ASSERT_TRUE(check.ok());
        ASSERT_EQ(check.rowCount(), 1);
        EXPECT_EQ(check.rows().first().first().toString(), "ok");
        const SqlResult links = database.tryQuery({"SELECT link FROM entry ORDER BY link;", {}});
        ASSERT_TRUE(links.ok());
        QStringList stored;
        for (const auto &row : links.rows())
            stored << row.first().toString();
        EXPECT_EQ(stored, (QStringList{"http://f0.test/0", "http://f0.test/1", "http://f1.test/0", "http://f1.test/1",
                                       "http://f2.test/0", "http://f2.test/1"}));
    }
}

} // namespace
