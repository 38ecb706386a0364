/*
 * Tests TaskDocument's gzip compression, its inflation to an exact expected size, and its file
 * read and write. Compressed output is checked field by field and against the system gzip tool in
 * both directions; inflate must refuse every malformed or wrongly sized stream and leave its
 * output untouched. Read and write must report errors, refuse oversized files, replace a file
 * without leaving others beside it, and keep the old file when a size limit stops a write. A
 * forked child under an address-space limit checks that reading a small file takes memory in
 * proportion to it.
 */
#include "TaskDocument.h"

#include "FileSizeLimit.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

using TestSupport::readFile;
using TestSupport::runGzip;
using TestSupport::writeFile;

namespace {

constexpr qsizetype kSize = 5000;

// Puts a letter every seventh byte and zeros between, so the data compresses yet is not uniform;
// bytes 0, 7 and 14 are 'a', 'h' and 'o'.
QByteArray sampleContent(qsizetype size = kSize)
{
    QByteArray content(size, '\0');
    for (qsizetype i = 0; i < size; i += 7)
        content[i] = char('a' + i % 26);
    return content;
}

TEST(TaskDocument, WritesOneGzipMemberWithNameAndTime)
{
    const QByteArray content = sampleContent();
    // The third argument goes into the header's four-byte time field, read back little-endian at
    // offset 4.
    const QByteArray gz = TaskDocument::compress(content, "plan.tmdoc", 1700000000u);
    ASSERT_GT(gz.size(), 18);
    EXPECT_EQ(quint8(gz[0]), 0x1f);
    EXPECT_EQ(quint8(gz[1]), 0x8b);
    EXPECT_EQ(quint8(gz[2]), 8);    // deflate
    EXPECT_EQ(quint8(gz[3]), 0x08); // FNAME only
    EXPECT_EQ(qFromLittleEndian<quint32>(gz.constData() + 4), 1700000000u);
    EXPECT_EQ(quint8(gz[9]), 3);    // Unix
    // The name follows the ten-byte fixed header and ends in a NUL, where this QByteArray
    // constructor stops.
    EXPECT_EQ(QByteArray(gz.constData() + 10), QByteArray("plan.tmdoc"));

    // The system's gzip reads it back, and so do we.
    EXPECT_EQ(runGzip({ QStringLiteral("-dc") }, gz), content);
    QByteArray inflated;
    QString error;
    ASSERT_TRUE(TaskDocument::inflate(gz, kSize, &inflated, &error)) << error.toStdString();
    EXPECT_EQ(inflated, content);
}

TEST(TaskDocument, ReadsWhatTheGzipToolWritesIncludingJoinedMembers)
{
    const QByteArray content = sampleContent();
    QByteArray inflated;
    QString error;
    ASSERT_TRUE(TaskDocument::inflate(runGzip({ QStringLiteral("-c") }, content), kSize, &inflated, &error)) << error.toStdString();
    EXPECT_EQ(inflated, content);

    // Two members at different compression levels, joined end to end, must inflate to the whole
    // content, as the gzip format allows.
    const QByteArray joined = runGzip({ QStringLiteral("-c9") }, content.left(1234)) + runGzip({ QStringLiteral("-c1") }, content.mid(1234));
    ASSERT_TRUE(TaskDocument::inflate(joined, kSize, &inflated, &error)) << error.toStdString();
    EXPECT_EQ(inflated, content);
}

// Deflate data in a zlib wrapper rather than gzip; compressBound sizes the buffer, compress2
// returns the real length, and the buffer is cut to it.
QByteArray zlibStream(const QByteArray& content)
{
    uLongf length = compressBound(uLong(content.size()));
    QByteArray out(qsizetype(length), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(content.constData()), uLong(content.size()), 6);
    out.truncate(qsizetype(length));
    return out;
}

TEST(TaskDocument, RefusesEveryStreamThatIsNotExactlyADocument)
{
    const QByteArray content = sampleContent();
    const QByteArray good = TaskDocument::compress(content, "x", 0);
    QByteArray badCrc = good;
    // The gzip trailer holds the CRC in its first four bytes and the length in its last four, so
    // these flips damage one field each.
    badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 0x55);
    QByteArray badLength = good;
    badLength[badLength.size() - 4] = char(badLength[badLength.size() - 4] ^ 0x01);
    QByteArray badData = good;
    badData[good.size() / 2] = char(badData[good.size() / 2] ^ 0xff);

    struct {
        const char* label;
        QByteArray bytes;
    } const cases[] = {
        { "empty", QByteArray() },
        { "plain text", QByteArray("just some text, not compressed at all") },
        { "zlib stream without gzip wrapper", zlibStream(content) },
        { "truncated in the middle", good.left(good.size() / 2) },
        { "truncated before the trailer", good.left(good.size() - 4) },
        { "only the magic", good.left(2) },
        { "wrong CRC", badCrc },
        { "wrong length field", badLength },
        { "damaged deflate data", badData },
        { "too short content", TaskDocument::compress(content.left(kSize - 1), "x", 0) },
        { "too long content", TaskDocument::compress(content + 'z', "x", 0) },
        { "far too long content", TaskDocument::compress(QByteArray(64 * kSize, '\0'), "x", 0) },
        { "trailing garbage", good + QByteArray("garbage") },
    };
    for (const auto& c : cases) {
        // The marker shows that a refused stream leaves the output buffer unchanged.
        QByteArray inflated("untouched");
        QString error;
        EXPECT_FALSE(TaskDocument::inflate(c.bytes, kSize, &inflated, &error)) << c.label;
        EXPECT_FALSE(error.isEmpty()) << c.label;
        EXPECT_EQ(inflated, QByteArray("untouched")) << c.label;
    }
}

TEST(TaskDocument, FileErrorsAreReportedAndSavingReplacesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray content;
    QString error;

    EXPECT_FALSE(TaskDocument::read(dir.filePath(QStringLiteral("missing.tmdoc")), kSize, &content, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // A folder path must fail too, not read as an empty file.
    EXPECT_FALSE(TaskDocument::read(dir.path(), kSize, &content, &error));
    EXPECT_FALSE(error.isEmpty());

    // A huge file is refused without being read (a sparse file costs no disk).
    const QString huge = dir.filePath(QStringLiteral("huge.tmdoc"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TaskDocument::compress(sampleContent(), "x", 0));
        // Resizing past kMaxFileSize means read must refuse on size alone, before it would inflate
        // anything.
        ASSERT_TRUE(file.resize(TaskDocument::kMaxFileSize + 1));
    }
    error.clear();
    EXPECT_FALSE(TaskDocument::read(huge, kSize, &content, &error));
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    EXPECT_FALSE(TaskDocument::write(dir.filePath(QStringLiteral("no/such/folder/x.tmdoc")), sampleContent(), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString path = dir.filePath(QStringLiteral("doc.tmdoc"));
    writeFile(path, "old contents");
    ASSERT_TRUE(TaskDocument::write(path, sampleContent(), &error)) << error.toStdString();
    ASSERT_TRUE(TaskDocument::read(path, kSize, &content, &error)) << error.toStdString();
    EXPECT_EQ(content, sampleContent());
    const QStringList expected{ QStringLiteral("doc.tmdoc"), QStringLiteral("huge.tmdoc") };
    // Only huge.tmdoc may sit beside the saved file, so write must leave no temporary or backup
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected);
    // The stored name is the file name without its folder.
    EXPECT_EQ(QByteArray(readFile(path).constData() + 10), QByteArray("doc.tmdoc"));
}

TEST(TaskDocument, AFullDiskKeepsTheOldFileAndNamesTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.tmdoc"));
    writeFile(path, "the old document");
    // Bytes that hardly compress, so that the file passes the limit.
    QByteArray content(64 * 1024, '\0');
    quint32 state = 12345;
    for (char& c : content) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    // 64 KiB of hardly compressible bytes passes the 4096-byte limit well before the write ends.
    const LimitedSave result = runWithFileSizeLimit(4096, [&](QString* error) {
        return TaskDocument::write(path, content, error);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, QStringLiteral("File too large"));
    EXPECT_EQ(readFile(path), QByteArray("the old document"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("doc.tmdoc") });
}

// The address space of this process in bytes, as the kernel counts it for RLIMIT_AS.
rlim_t addressSpace()
{
    // Reads the VmSize line, in kB, and returns bytes, e.g. "VmSize: 200000 kB" gives 204800000;
    // if the file cannot be opened or has no such line the result is 0.
    std::FILE* status = std::fopen("/proc/self/status", "re");
    unsigned long long kib = 0;
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1)
            break;
    }
    if (status)
        std::fclose(status);
    return rlim_t(kib) * 1024;
}

TEST(TaskDocument, ASmallFileIsReadWithMemoryInProportionToIt)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves address space of its own; RLIMIT_AS cannot measure the reader";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("small.tmdoc"));
    writeFile(path, TaskDocument::compress(sampleContent(), "small.tmdoc", 0));

    // In a child whose address space may grow by 32 MiB only: far more than
    // the document needs, far less than the 64 MiB cap on the file size.
    const pid_t child = ::fork();
    if (child == 0) {
        // Measured in the child after fork, so the limit is the child's own size plus 32 MiB.
        const rlim_t limit = addressSpace() + 32 * 1024 * 1024;
        const rlimit bounds{ limit, limit };
        ::setrlimit(RLIMIT_AS, &bounds);
        QByteArray content;
        QString error;
        bool read = false;
        // A failed allocation that throws counts as a failed read instead of ending the child
        // through an uncaught exception.
        try {
            read = TaskDocument::read(path, kSize, &content, &error) && content == sampleContent();
        } catch (...) {
        }
        ::_exit(read ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Passes only on a normal exit with code 0; a crash or a signal fails the test.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace
