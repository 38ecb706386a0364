/*
 * Checks SaveFile::write from outside. Each test builds files in a fresh QTemporaryDir, saves over
 * them, then reads back the contents, the mode bits, the file types and the folder listing. The
 * listing checks show that a save leaves no temporary file beside the target, whether it succeeds,
 * fails at a size limit, or refuses a target that is no regular file. The last test plants the
 * leftovers of a killed save, one of them locked by a child process, and checks which of them the
 * next save removes.
 */
#include "SaveFile.h"
#include "FileSizeLimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives the bytes, or the text <missing> when the file cannot be opened, so a missing file fails
// an equality check with a readable value instead of matching an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(SaveFileTest, ReplacesTheFileAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc");
    ASSERT_TRUE(SaveFile::write(path, "first"));
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // The second save goes over a file whose mode was changed to 0640, so the replacement must
    // carry that mode rather than the one a new file would get.
    ASSERT_TRUE(SaveFile::write(path, "second"));
    EXPECT_EQ(contents(path), "second");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Only doc remains, so the successful save left no temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"doc"});
}

TEST(SaveFileTest, WritesThroughALinkAndKeepsTheLink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real");
    const QString link = dir.filePath("link");
    ASSERT_TRUE(SaveFile::write(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(SaveFile::write(link, "new"));
    // The save must write to the link's target and leave the link as a link, neither followed into
    // a new file nor replaced by one.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), "new");
}

TEST(SaveFileTest, AFullDiskKeepsTheOldFileAndNamesTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc");
    ASSERT_TRUE(SaveFile::write(path, "the old document"));
    // The save runs under a 4096-byte file size limit, so the 65536-byte write fails partway; the
    // test requires exited before it trusts saved and the reason passed out in error.
    const LimitedSave result = runWithFileSizeLimit(4096, [&](QString* error) {
        return SaveFile::write(path, QByteArray(64 * 1024, 'x'), error);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_FALSE(result.saved);
    // This is the system's text for a write past the file size limit.
    EXPECT_EQ(result.error, QStringLiteral("File too large"));
    EXPECT_EQ(contents(path), "the old document");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"doc"});
}

TEST(SaveFileTest, RefusesAFolderAndAMissingFolder)
{
    QTemporaryDir dir;
    QString error;
    // A folder as the target is refused with some reason, whatever its wording.
    EXPECT_FALSE(SaveFile::write(dir.path(), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(SaveFile::write(dir.filePath("no/such/file"), "x", &error));
    // A missing parent folder gives the system's own text for a missing path.
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
}

// Only a regular file is replaced: anything else of the name is left as it
// is, and the reason says what it is.
TEST(SaveFileTest, ATargetThatIsNoRegularFileIsLeftAndNamed)
{
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("fifo"), dir.filePath("link to fifo")));
    // /dev/null exists but is a character device, so this link points at something real that is
    // still no regular file.
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("link to device")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // For each name, type is what lstat must still report afterwards: the FIFO stays a FIFO, each
    // link stays a link rather than being followed or replaced, and the folder stays a folder.
    const struct {
        const char* name;
        const char* reason;
        mode_t type; // of what the name itself is, unchanged
    } cases[] = {
        {"fifo", "not a regular file", S_IFIFO},
        {"link to fifo", "not a regular file", S_IFLNK},
        {"link to device", "not a regular file", S_IFLNK},
        {"folder", "Is a directory", S_IFDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(SaveFile::write(dir.filePath(c.name), "x", &error));
        EXPECT_EQ(error, QString::fromLatin1(c.reason));
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(dir.filePath(c.name)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
    }
    // Four names were made, so a fifth entry of any kind would be something the refused saves left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 4)
        << "no temporary file left";
}

TEST(SaveFileTest, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc");
    ASSERT_TRUE(SaveFile::write(path, "first"));
    // Beside the document: a save killed with -9 (its file unlocked, made a
    // while ago), a save still running in another process (locked), and
    // files that only look alike.
    const auto make = [&](const QString& name, bool old) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
        file.flush();
        if (old) {
            EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
        }
    };
    // The killed save's leftover: it has the .doc.save- prefix and a six-character suffix, carries
    // no lock and is ten minutes old.
    make(".doc.save-Ab12Zz", true);
    // Just as old, but locked by a child process below, so it looks like a save still running.
    make(".doc.save-Runnin", true);
    // It matches and is unlocked, but it is new.
    make(".doc.save-Fresh1", false);
    // Each differs from the leftover in one way: no leading dot, a suffix that is too short or has
    // a dash, another document's name, or no save- part.
    const QStringList lookAlikes{"doc.backup", ".doc.save-abc", ".doc.save-abc-12", ".other.save-Ab12Zz",
                                 "doc.Ab12Zz"};
    for (const QString& name : lookAlikes)
        make(name, true);
    const int running = ::open(QFile::encodeName(dir.filePath(".doc.save-Runnin")).constData(), O_RDONLY);
    ASSERT_GE(running, 0);
    // Shows that flock works on this file system before the test relies on it; closing the
    // descriptor drops the lock again.
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    // Another process's lock: taken in a child that waits.
    ::close(running);
    // The child opens the file on its own, takes the lock and pauses until it is killed, so the
    // lock stays held while the save runs.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(dir.filePath(".doc.save-Runnin")).constData(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    // The child holds the lock once a lock of ours no longer succeeds.
    const int probe = ::open(QFile::encodeName(dir.filePath(".doc.save-Runnin")).constData(), O_RDONLY);
    // Polls up to 1000 times at 10 ms, about ten seconds, until a non-blocking lock fails, which
    // means the child holds it; each probe lock that succeeds is dropped at once so it cannot keep
    // the child waiting.
    for (int i = 0; i < 1000 && ::flock(probe, LOCK_EX | LOCK_NB) == 0; ++i) {
        ::flock(probe, LOCK_UN);
        ::usleep(10000);
    }
    ::close(probe);

    // The save runs while the child still holds its lock; the child is killed only after the save.
    ASSERT_TRUE(SaveFile::write(path, "second"));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(contents(path), "second");
    QStringList expected = lookAlikes;
    // Every look-alike, the document, the locked file and the fresh one must survive; only
    // .doc.save-Ab12Zz, old and unlocked, goes.
    expected << "doc" << ".doc.save-Runnin" << ".doc.save-Fresh1";
    expected.sort();
    QStringList found = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    found.sort();
    EXPECT_EQ(found, expected);
}
