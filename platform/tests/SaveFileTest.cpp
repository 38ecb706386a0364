#include "SaveFile.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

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
    ASSERT_TRUE(SaveFile::write(path, "second"));
    EXPECT_EQ(contents(path), "second");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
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
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), "new");
}

TEST(SaveFileTest, AFullDiskKeepsTheOldFileAndNamesTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc");
    ASSERT_TRUE(SaveFile::write(path, "the old document"));
    const LimitedSave result = runWithFileSizeLimit(4096, [&](QString* error) {
        return SaveFile::write(path, QByteArray(64 * 1024, 'x'), error);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, QStringLiteral("File too large"));
    EXPECT_EQ(contents(path), "the old document");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"doc"});
}

TEST(SaveFileTest, RefusesAFolderAndAMissingFolder)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(SaveFile::write(dir.path(), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(SaveFile::write(dir.filePath("no/such/file"), "x", &error));
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
}
