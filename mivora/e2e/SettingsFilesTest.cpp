#include "MivoraSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kind of what is at the path, not following a link.
mode_t Kind(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

bool MakeFile(const QString &path, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(permissions);
}

struct Case {
    const char *name;
    const char *path; // in the configuration folder
    std::function<bool(const QString &path)> make;
    bool needsUser = false; // a mode that stops users but not root
};

// Settings the reader cannot use or cannot save, whatever lies in their
// place: the window comes up, an alert in front of it says so, and the
// reader quits; what was found is left as it was.
TEST(e2e, SettingsThatCannotBeUsedOrSavedAreToldAndTheLaunchGoesOn)
{
    const auto fifo = [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    const auto folder = [](const QString &path) { return QDir().mkdir(path); };
    const auto linkToNothing = [](const QString &path) { return QFile::link(path + ".gone", path); };
    const Case cases[] = {
        {"a FIFO as the lock", "Mivora/Mivora.plist.lock", fifo},
        {"a folder as the lock", "Mivora/Mivora.plist.lock", folder},
        {"a link to nothing as the lock", "Mivora/Mivora.plist.lock", linkToNothing},
        {"a link to /dev/zero as the lock", "Mivora/Mivora.plist.lock",
         [](const QString &path) { return QFile::link("/dev/zero", path); }},
        {"a new lock that cannot be read", "Mivora/Mivora.plist.lock",
         [](const QString &path) { return MakeFile(path, {}); }},
        {"a FIFO as the settings folder", "Mivora", fifo},
        {"a link to nothing as the settings folder", "Mivora", linkToNothing},
        {"settings that cannot be read", "Mivora/Mivora.plist",
         [](const QString &path) { return MakeFile(path, {}); }, true},
        {"a settings folder that cannot be entered", "Mivora",
         [](const QString &path) { return QDir().mkdir(path) && QFile::setPermissions(path, {}); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsUser && ::geteuid() == 0)
            continue; // root reads them all the same
        MivoraSession session;
        const QString path = session.configHome() + '/' + c.path;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(c.make(path));
        const mode_t kind = Kind(path);

        const QString window = session.start(QStringLiteral("^Mivora$"));
        if (window.isEmpty()) {
            ADD_FAILURE() << "no window: " << session.error().toStdString();
            continue;
        }
        if (session.waitForFocusAway({window}, 30000).isEmpty()) {
            ADD_FAILURE() << "no alert in front of the window";
            continue;
        }
        ASSERT_TRUE(session.pressKeys(QString(), "Return")) << session.error().toStdString();
        ASSERT_TRUE(session.pressKeys(window, "ctrl+q")) << session.error().toStdString();
        EXPECT_EQ(session.waitForExit(30000), 0);
        EXPECT_EQ(Kind(path), kind);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
