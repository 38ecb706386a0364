/*
 * Drives the reader end to end against a local HTTP server. Three feeds in different formats (RSS
 * 2.0, Atom 0.3 and RSS 1.0) are handed off one after another, and the window title's count is
 * checked to grow by each feed's entries. A reload is then checked to send only HEAD requests,
 * since every answer carries the same Last-Modified date. After Quit, the saved tree file and the
 * SQLite store are read back to confirm that all three feeds and their ten entries were kept.
 */
#include "MivoraSession.h"

#include "PropertyList.h"
#include "SqlDatabase.h"
#include "SqlResult.h"
#include "TestHttpServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray Rss2(int entries)
{
    QByteArray items;
    for (int i = 0; i < entries; ++i)
        items += "<item><title>A" + QByteArray::number(i) + "</title><link>http://a.test/" + QByteArray::number(i)
            + "</link><description>a</description></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel A</title>"
           "<link>http://a.test/</link><description>a</description>"
        + items + "</channel></rss>";
}

// Builds an Atom 0.3 feed whose entries B0, B1, … each carry an alternate link and an id holding
// the same URL, plus issued and modified stamps.
QByteArray Atom03(int entries)
{
    QByteArray items;
    for (int i = 0; i < entries; ++i)
        items += "<entry><title>B" + QByteArray::number(i) + "</title><link rel=\"alternate\" href=\"http://b.test/"
            + QByteArray::number(i) + "\"/><id>http://b.test/" + QByteArray::number(i)
            + "</id><issued>2026-01-01T00:00:00Z</issued><modified>2026-01-01T00:00:00Z</modified>"
              "<summary>b</summary></entry>";
    return "<?xml version=\"1.0\"?><feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><title>Channel B</title>"
           "<link rel=\"alternate\" href=\"http://b.test/\"/><modified>2026-01-01T00:00:00Z</modified>"
        + items + "</feed>";
}

// Builds RSS 1.0 (RDF): the channel lists each item's URL in its rdf:Seq, and the items follow the
// channel as its siblings, each with an rdf:about equal to its listed URL. Both loops build from
// the same link, so the list and the items stay in step.
QByteArray Rss1(int entries)
{
    QByteArray seq, items;
    for (int i = 0; i < entries; ++i) {
        const QByteArray link = "http://slow.test/" + QByteArray::number(i);
        seq += "<rdf:li rdf:resource=\"" + link + "\"/>";
        items += "<item rdf:about=\"" + link + "\"><title>S" + QByteArray::number(i) + "</title><link>" + link
            + "</link><description>s</description></item>";
    }
    return "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns=\"http://purl.org/rss/1.0/\"><channel rdf:about=\"http://slow.test/\"><title>Slow Channel</title>"
           "<link>http://slow.test/</link><description>s</description><items><rdf:Seq>"
        + seq + "</rdf:Seq></items></channel>" + items + "</rdf:RDF>";
}

// The feeds of the tree file's dictionary form, depth first.
void CollectFeeds(const QVariantMap &node, QList<QVariantMap> &feeds)
{
    // A node counts as a feed only if it has an rdf_uri key. Any node's child list is walked; a
    // missing list reads as empty, which ends the recursion.
    if (node.contains("rdf_uri"))
        feeds << node;
    for (const QVariant &child : node.value("child").toList())
        CollectFeeds(child.toMap(), feeds);
}

TEST(e2e, SubscribeAndLoad)
{
    // Fixed once at one hour in the past, so every answer, first load and reload alike, carries
    // the same Last-Modified date.
    const QByteArray modified = TestHttpServer::httpDate(QDateTime::currentSecsSinceEpoch() - 3600);
    TestHttpServer server([modified](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        // Set on every answer, the 404s included.
        response.headers.append(qMakePair(QByteArray("Last-Modified"), modified));
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
        if (request.path == "/a.xml") {
            response.body = Rss2(5);
        } else if (request.path == "/b.xml") {
            response.body = Atom03(3);
        } else if (request.path == "/slow.xml") {
            response.body = Rss1(2);
            // Holds the answer back 4000 ms, long enough for the progress panel still to be up
            // when it is pictured 1500 ms after the hand-off.
            response.delayMs = 4000;
        } else {
            response.status = 404;
        }
        return response;
    });
    // The feed scheme pointing at the server's loopback port; each feed's path is appended to it.
    const QString feedLink = QStringLiteral("feed://127.0.0.1:%1").arg(server.port());

    MivoraSession session;
    const QString window = session.start();
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();

    ASSERT_TRUE(session.handOff(feedLink + "/a.xml")) << session.error().toStdString();
    // The count in the title sums the entries of every feed so far: 5, then 5+3=8, then 8+2=10.
    EXPECT_TRUE(session.waitForWindowName(window, "Mivora (5)")) << session.windowName(window).toStdString();

    ASSERT_TRUE(session.handOff(feedLink + "/b.xml")) << session.error().toStdString();
    EXPECT_TRUE(session.waitForWindowName(window, "Mivora (8)")) << session.windowName(window).toStdString();

    ASSERT_TRUE(session.handOff(feedLink + "/slow.xml")) << session.error().toStdString();
    // The slow feed is answered after 4 s: the panel shows meanwhile (the
    // pause is for the picture only).
    QThread::msleep(1500);
    EXPECT_TRUE(session.screenshot("progress-panel.png")) << session.error().toStdString();
    EXPECT_TRUE(session.waitForWindowName(window, "Mivora (10)")) << session.windowName(window).toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(session.screenshot("main-window-outline.png")) << session.error().toStdString();

    // Nothing changed on the server: one HEAD per feed and no GET.
    server.resetStatistics();
    // The statistics were cleared just before this, so the counts cover only this reload; the loop
    // waits up to 60 s for three HEAD requests, one per feed.
    ASSERT_TRUE(session.pressKeys(window, "ctrl+r")) << session.error().toStdString();
    QElapsedTimer clock;
    clock.start();
    while (server.count("HEAD") < 3 && clock.elapsed() < 60000)
        QThread::msleep(100);
    // The slow feed's HEAD is answered after 4 s; a GET, were one wrongly
    // sent, would follow it. The reload has ended once its panel is gone.
    QThread::msleep(5000);
    EXPECT_TRUE(session.waitForNoWindow("^Progress$")) << "the reload did not end";
    EXPECT_EQ(server.count("HEAD"), 3);
    EXPECT_EQ(server.count("GET"), 0);
    // Still 10: the reload added no entries.
    EXPECT_TRUE(session.waitForWindowName(window, "Mivora (10)"));

    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);

    QFile treeFile(session.dataHome() + "/Mivora/MivoraTree.plist");
    ASSERT_TRUE(treeFile.open(QIODevice::ReadOnly));
    QList<QVariantMap> feeds;
    CollectFeeds(PropertyList::read(treeFile.readAll()).toMap(), feeds);
    // Exactly three feeds, wherever they sit in the tree, since CollectFeeds descends through
    // every child list.
    ASSERT_EQ(feeds.size(), 3);
    QStringList titles;
    for (const QVariantMap &feed : feeds)
        titles << feed.value("base_title").toString();
    // Where each feed goes follows the outline's selection (its first row
    // once it has the focus), so only the set is fixed.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Channel A", "Channel B", "Slow Channel"}));

    SqlDatabase database;
    ASSERT_TRUE(database.open(session.dataHome() + "/Mivora/Mivora.db"));
    // Counts the entries whose read_status is 1; all 5+3+2=10 are expected there, as none was
    // opened.
    const SqlResult unread = database.tryQuery({"SELECT count(*) AS n FROM entry WHERE read_status=?;", {1}});
    ASSERT_TRUE(unread.ok());
    ASSERT_EQ(unread.rows().size(), 1);
    EXPECT_EQ(unread.rows().first().first().toInt(), 10);
}

} // namespace
