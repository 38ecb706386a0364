#include "MivoraSession.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Whatever lies at the hand-off socket's path, a second start on the same
// files never runs beside the first (both would write the same tree file
// and store): it ends, and the first runs on and quits as usual.
TEST(e2e, ASecondReaderNeverRunsBesideTheFirst)
{
    const struct {
        const char *name;
        bool (*make)(const QString &path);
    } cases[] = {
        {"a folder", [](const QString &path) { return QDir().mkdir(path); }},
        {"a link to nothing", [](const QString &path) { return QFile::link(path + ".gone", path); }},
        {"a regular file", [](const QString &path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MivoraSession session;
        ASSERT_TRUE(c.make(session.runtimeDir() + "/mivora.handoff"));
        const QString window = session.start(QStringLiteral("^Mivora$"));
        ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();

        EXPECT_NE(session.runAgain({}, 30000), -1) << "a second reader ran beside the first";
        EXPECT_NE(session.runAgain({QStringLiteral("feed://127.0.0.1:9/rss.xml")}, 30000), -1)
            << "a second reader with a link ran beside the first";

        ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
        EXPECT_EQ(session.waitForExit(), 0);
    }
}

// A reader that was killed leaves its socket behind: the next start takes it
// over, runs, and takes the hand-off of a start after it.
TEST(e2e, AReaderThatWasKilledLeavesNothingInTheWay)
{
    MivoraSession session;
    ASSERT_FALSE(session.start(QStringLiteral("^Mivora$")).isEmpty()) << session.error().toStdString();
    ASSERT_TRUE(session.signalProgram(SIGKILL));
    ASSERT_EQ(session.waitForExit(), -1);
    ASSERT_TRUE(QFile::exists(session.runtimeDir() + "/mivora.handoff"));

    ASSERT_TRUE(session.startProgram()) << session.error().toStdString();
    const QString window = session.waitForWindow(QStringLiteral("^Mivora$"));
    ASSERT_FALSE(window.isEmpty()) << "the reader did not start after one was killed";
    EXPECT_EQ(session.runAgain({}, 30000), 0) << "the running reader did not take the hand-off";

    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);
}

} // namespace
