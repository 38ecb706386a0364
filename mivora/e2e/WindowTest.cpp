#include "MivoraSession.h"

#include "PropertyList.h"
#include "SqlDatabase.h"
#include "SqlResult.h"
#include "TestHttpServer.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(e2e, WindowOpensAndQuits)
{
    MivoraSession session;
    const QString window = session.start(QStringLiteral("^Mivora$"));
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
    EXPECT_EQ(session.windowName(window), "Mivora");
    // Give the window a moment to draw before the picture is taken.
    QThread::msleep(1000);
    EXPECT_TRUE(session.screenshot("main-window-empty.png")) << session.error().toStdString();

    ASSERT_TRUE(session.pressKeys(window, "ctrl+shift+p")) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys(window, "ctrl+shift+p")) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);

    QFile defaults(session.configHome() + "/Mivora/Mivora.plist");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QVariantMap values = PropertyList::read(defaults.readAll()).toMap();
    EXPECT_EQ(values.value("cIs3Pane"), QVariant(true));
    EXPECT_TRUE(values.contains("KSplitView MainSplit"));
    EXPECT_TRUE(values.contains("KSplitView SubSplit"));
    EXPECT_TRUE(QFile::exists(session.dataHome() + "/Mivora/Mivora.db"));
}

// The display dies under a running reader: it ends at once with code 1,
// leaving its store and its tree file whole.
TEST(e2e, TheReaderEndsWhenItsDisplayDies)
{
    TestHttpServer server([](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        if (request.path == "/d.xml") {
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
            response.body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel D</title>"
                            "<link>http://d.test/</link><description>d</description>"
                            "<item><title>D0</title><link>http://d.test/0</link><description>d0</description></item>"
                            "<item><title>D1</title><link>http://d.test/1</link><description>d1</description></item>"
                            "</channel></rss>";
        } else {
            response.status = 404;
        }
        return response;
    });
    MivoraSession session;
    const QString window = session.start();
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
    ASSERT_TRUE(session.handOff(QStringLiteral("feed://127.0.0.1:%1/d.xml").arg(server.port())))
        << session.error().toStdString();
    ASSERT_TRUE(session.waitForWindowName(window, "Mivora (2)")) << session.windowName(window).toStdString();

    ASSERT_TRUE(session.killServer());
    // Generous: the point is that it ends, not how fast.
    EXPECT_EQ(session.waitForExit(30000), 1);

    SqlDatabase database;
    ASSERT_TRUE(database.open(session.dataHome() + "/Mivora/Mivora.db"));
    const SqlResult check = database.tryQuery({"PRAGMA integrity_check;", {}});
    ASSERT_TRUE(check.ok());
    ASSERT_EQ(check.rowCount(), 1);
    EXPECT_EQ(check.rows().first().first().toString(), "ok");
    EXPECT_EQ(database.tryQuery({"SELECT link FROM entry;", {}}).rowCount(), 2);
    QFile tree(session.dataHome() + "/Mivora/MivoraTree.plist");
    ASSERT_TRUE(tree.open(QIODevice::ReadOnly));
    EXPECT_TRUE(PropertyList::read(tree.readAll()).isValid());
}

} // namespace
