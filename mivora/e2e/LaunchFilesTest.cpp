#include "MivoraSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsFifo(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// The reader started on files it must not open: its window comes up, an
// alert is in front of it, Return closes that, and Ctrl+Q ends the reader.
void ExpectAlertAndQuit(MivoraSession &session, const QString &window)
{
    ASSERT_FALSE(window.isEmpty()) << "no window: " << session.error().toStdString();
    ASSERT_FALSE(session.waitForFocusAway({window}, 30000).isEmpty()) << "no alert in front of the window";
    ASSERT_TRUE(session.pressKeys(QString(), "Return")) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(30000), 0);
}

// A FIFO in place of the user defaults: the launch does not wait for a
// writer; the defaults are used (the three-pane window), and the FIFO is
// left as it was, neither replaced nor copied at quit.
TEST(e2e, SettingsThatAreNoRegularFileGetAnAlertAndAreLeftAsFound)
{
    MivoraSession session;
    const QString folder = session.configHome() + "/Mivora";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString settings = folder + "/Mivora.plist";
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);

    ExpectAlertAndQuit(session, session.start(QStringLiteral("^Mivora$")));
    EXPECT_TRUE(IsFifo(settings));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"Mivora.plist"});
}

// A FIFO beside a sound store in place of one of its side files: the store
// is not opened (its library would wait in the FIFO's open), the alert says
// so, the reader runs on and quits, and the store and the FIFO stay as they
// were.
TEST(e2e, ASideFileOfTheStoreThatIsNoRegularFileGetsAnAlert)
{
    MivoraSession session;
    const QString first = session.start(QStringLiteral("^Mivora$"));
    ASSERT_FALSE(first.isEmpty()) << session.error().toStdString();
    ASSERT_TRUE(session.pressKeys(first, "ctrl+q")) << session.error().toStdString();
    ASSERT_EQ(session.waitForExit(), 0);
    const QString store = session.dataHome() + "/Mivora/Mivora.db";
    const QByteArray sound = Contents(store);
    ASSERT_FALSE(sound.isEmpty());

    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        for (const char *side : {"-journal", "-wal", "-shm"})
            ASSERT_FALSE(QFileInfo::exists(store + side)) << side << " left by the run before";
        const QString fifo = store + suffix;
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ASSERT_TRUE(session.startProgram()) << session.error().toStdString();
        ExpectAlertAndQuit(session, session.waitForWindow(QStringLiteral("^Mivora$")));
        EXPECT_TRUE(IsFifo(fifo));
        EXPECT_EQ(Contents(store), sound);
        ASSERT_TRUE(QFile::remove(fifo));
    }
}

} // namespace
