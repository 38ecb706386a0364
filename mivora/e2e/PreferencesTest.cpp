#include "MivoraSession.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

// The preference window opens on its first pane; its toolbar and panes come
// from the bundles beside the program (the optiloom tests check the items).
TEST(e2e, Preferences)
{
    MivoraSession session;
    const QString main = session.start(QStringLiteral("^Mivora$"));
    ASSERT_FALSE(main.isEmpty()) << session.error().toStdString();

    ASSERT_TRUE(session.pressKeys(main, "ctrl+comma")) << session.error().toStdString();
    const QString preferences = session.waitForWindow("^General$");
    ASSERT_FALSE(preferences.isEmpty()) << "the preference window did not open on General";
    // Give the window a moment to draw before the picture is taken.
    QThread::msleep(1000);
    EXPECT_TRUE(session.screenshot("preferences.png")) << session.error().toStdString();

    ASSERT_TRUE(session.pressKeys(preferences, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);
}

} // namespace
