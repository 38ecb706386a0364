/*
 * Three end-to-end checks of the reader's main window and its lifetime, each run through a
 * MivoraSession. The first checks that the window opens and that Quit saves its layout settings
 * and creates the store. The second checks that the window frame survives each of three ways of
 * quitting followed by a restart. The third checks that losing the display ends the reader with
 * code 1 without damaging the SQLite store or the tree file.
 */
#include "MivoraSession.h"

#include "PropertyList.h"
#include "SqlDatabase.h"
#include "SqlResult.h"
#include "TestHttpServer.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Formats a rectangle for failure messages; for example, QRect(40, 30, 700, 480) becomes "40,30
// 700x480".
std::string Text(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

TEST(e2e, WindowOpensAndQuits)
{
    MivoraSession session;
    // The anchored pattern accepts only a window named exactly Mivora, which the next check
    // confirms.
    const QString window = session.start(QStringLiteral("^Mivora$"));
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
    EXPECT_EQ(session.windowName(window), "Mivora");
    // Give the window a moment to draw before the picture is taken.
    QThread::msleep(1000);
    EXPECT_TRUE(session.screenshot("main-window-empty.png")) << session.error().toStdString();

    // The shortcut is pressed twice. Afterwards the saved cIs3Pane must read true, and both split
    // views must have stored their state.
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
    // The store file is created even though no feed was ever added.
    EXPECT_TRUE(QFile::exists(session.dataHome() + "/Mivora/Mivora.db"));
}

// The main window comes back where the user left it, as large as it was,
// however the reader was ended: Ctrl+Q, Mivora > Quit Mivora, or the
// frame's close button. Without a window manager the window has no border
// of its own, so the frame comes back exactly.
TEST(e2e, TheWindowKeepsItsFrame)
{
    using Way = MivoraSession::QuitWay;
    const struct {
        const char *name;
        Way way;
        QRect frame;
    } cases[] = {
        {"Ctrl+Q", Way::CtrlQ, QRect(40, 30, 700, 480)},
        {"Mivora > Quit Mivora", Way::QuitItem, QRect(130, 90, 820, 520)},
        {"the close button", Way::CloseButton, QRect(210, 60, 760, 600)},
    };
    // One session serves all cases. Each case quits and relaunches the same program, so the window
    // id is looked up again after every start and carried into the next case.
    MivoraSession session;
    QString window = session.start(QStringLiteral("^Mivora$"));
    ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(session.setWindowFrame(window, c.frame)) << session.error().toStdString();
        // The way of quitting differs per case, but each must end with exit code 0 before the
        // settings file is read.
        ASSERT_TRUE(session.quit(window, c.way)) << session.error().toStdString();
        ASSERT_EQ(session.waitForExit(), 0);

        QFile defaults(session.configHome() + "/Mivora/Mivora.plist");
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        // Only the key's presence is checked here; the geometry restored after the relaunch is the
        // real check.
        EXPECT_TRUE(PropertyList::read(defaults.readAll()).toMap().contains("ViewerWindow Frame"));

        // Relaunches the reader in the same session, so it reads the settings that were just
        // written.
        ASSERT_TRUE(session.startProgram()) << session.error().toStdString();
        window = session.waitForWindow(QStringLiteral("^Mivora$"));
        ASSERT_FALSE(window.isEmpty()) << "the window did not come back";
        const std::optional<QRect> frame = session.windowFrame(window);
        ASSERT_TRUE(frame) << session.error().toStdString();
        EXPECT_EQ(*frame, c.frame) << Text(*frame) << " instead of " << Text(c.frame);
    }
    // The window from the last relaunch is closed with Ctrl+Q, so the session ends with exit code
    // 0.
    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);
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
    // Two entries in the title confirm the feed was stored before the display goes away.
    ASSERT_TRUE(session.waitForWindowName(window, "Mivora (2)")) << session.windowName(window).toStdString();

    // Ends the display server the reader runs under, while the reader is still running.
    ASSERT_TRUE(session.killServer());
    // Generous: the point is that it ends, not how fast.
    EXPECT_EQ(session.waitForExit(30000), 1);

    SqlDatabase database;
    ASSERT_TRUE(database.open(session.dataHome() + "/Mivora/Mivora.db"));
    // SQLite's integrity_check returns a single row reading ok when it finds no damage; any
    // problem shows up as other rows.
    const SqlResult check = database.tryQuery({"PRAGMA integrity_check;", {}});
    ASSERT_TRUE(check.ok());
    ASSERT_EQ(check.rowCount(), 1);
    EXPECT_EQ(check.rows().first().first().toString(), "ok");
    // Both entries loaded before the display died are still in the store.
    EXPECT_EQ(database.tryQuery({"SELECT link FROM entry;", {}}).rowCount(), 2);
    QFile tree(session.dataHome() + "/Mivora/MivoraTree.plist");
    ASSERT_TRUE(tree.open(QIODevice::ReadOnly));
    // The tree file must still parse as a property list, so it cannot have been left half-written.
    EXPECT_TRUE(PropertyList::read(tree.readAll()).isValid());
}

} // namespace
