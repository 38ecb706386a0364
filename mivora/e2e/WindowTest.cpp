#include "MivoraSession.h"

#include "PropertyList.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(e2e, WindowOpensAndQuits)
{
    MivoraSession session;
    ASSERT_TRUE(session.startServer()) << session.error().toStdString();
    ASSERT_TRUE(session.startProgram()) << session.error().toStdString();

    const QString window = session.waitForWindow("^Mivora$");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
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

} // namespace
