#include "MivoraSession.h"

#include "TestHttpServer.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray TwoEntries()
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Slow</title><link>http://slow.test/</link>"
           "<description>s</description>"
           "<item><title>S1</title><link>http://slow.test/1</link><description>s</description></item>"
           "<item><title>S2</title><link>http://slow.test/2</link><description>s</description></item>"
           "</channel></rss>";
}

// While the user types in another program, a load the reader starts by
// itself (here a feed link handed over, as a browser does) shows the
// progress panel without taking the keyboard: a Space typed there stays
// there and cancels nothing.
TEST(e2e, TheProgressPanelLeavesTheKeyboardToOtherPrograms)
{
    TestHttpServer server([](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        if (request.path == "/slow.xml") {
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
            response.body = TwoEntries();
            response.delayMs = 3000;
        } else {
            response.status = 404;
        }
        return response;
    });

    MivoraSession session;
    const QString main = session.start();
    ASSERT_FALSE(main.isEmpty()) << session.error().toStdString();

    // The other program: a window that takes keys and does nothing with them.
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", session.display());
    other.setProcessEnvironment(environment);
    other.start("xev", {"-name", "Another Program"});
    const QString otherWindow = session.waitForWindow("^Another Program$");
    ASSERT_FALSE(otherWindow.isEmpty()) << "xev did not open its window";
    ASSERT_TRUE(session.typeText(otherWindow, "a")) << session.error().toStdString();
    QString focused;
    ASSERT_TRUE(session.activeWindowName(&focused)) << session.error().toStdString();
    ASSERT_EQ(focused.toStdString(), "Another Program");

    ASSERT_TRUE(session.handOff(QStringLiteral("feed://127.0.0.1:%1/slow.xml").arg(server.port())))
        << session.error().toStdString();
    ASSERT_FALSE(session.waitForWindow("^Progress$").isEmpty()) << "the progress panel did not show";
    // Time for a window manager's or the reader's own activation to land.
    QThread::msleep(1000);
    ASSERT_TRUE(session.activeWindowName(&focused)) << session.error().toStdString();
    EXPECT_EQ(focused.toStdString(), "Another Program");
    ASSERT_TRUE(session.typeText(QString(), " ")) << session.error().toStdString();
    EXPECT_TRUE(session.waitForWindowName(main, "Mivora (2)")) << "the load did not end with the feed stored";

    other.kill();
    other.waitForFinished();
    ASSERT_TRUE(session.pressKeys(main, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);
}

} // namespace
