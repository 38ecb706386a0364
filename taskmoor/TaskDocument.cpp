/*
 * Stores document content as gzip and reads it back with zlib. write names the member after the
 * file, stamps it with the current time, compresses it in one deflate call and hands it to
 * SaveFile. read opens the path without blocking, refuses anything that is not a regular file, and
 * reads at most one byte past kMaxFileSize. inflate then requires a gzip stream, or gzip members
 * in a row, that inflates to exactly the expected size. All failures are reported through the
 * optional error string.
 */
#include "TaskDocument.h"

#include "SaveFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Unix, as the gzip tool on this system marks its members.
constexpr int kGzipOsUnix = 3;
// Adding 16 to zlib's 15-bit window makes deflate and inflate use the gzip wrapper instead of
// zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
// Level 6 and memory level 8 are zlib's defaults.
constexpr int kDefaultLevel = 6;
constexpr int kMemLevel = 8;

QString tr(const char* text)
{
    return QCoreApplication::translate("TaskDocument", text);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A gzip member starts with the two magic bytes 0x1f 0x8b.
bool startsMember(const unsigned char* bytes, std::size_t length)
{
    return length >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

} // namespace

QByteArray TaskDocument::compress(const QByteArray& content, const QByteArray& name, std::uint32_t mtime)
{
    z_stream stream{};
    if (deflateInit2(&stream, kDefaultLevel, Z_DEFLATED, kGzipWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};

    QByteArray headerName = name;
    // The header name is read up to its first NUL, so an embedded NUL is replaced rather than
    // allowed to cut the name short.
    headerName.replace('\0', '_');
    gz_header header{};
    header.time = mtime;
    header.os = kGzipOsUnix;
    header.name = reinterpret_cast<Bytef*>(headerName.data()); // QByteArray keeps a NUL after its data
    deflateSetHeader(&stream, &header);

    QByteArray out;
    // The bound plus the header name and some slack lets a single Z_FINISH call finish the stream.
    // Otherwise the result is not Z_STREAM_END and an empty array is returned.
    out.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(content.size())) + static_cast<uLong>(headerName.size()) + 64));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // total_out is taken before deflateEnd releases the stream.
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    out.truncate(written);
    return out;
}

bool TaskDocument::inflate(const QByteArray& compressed, qsizetype expectedSize, QByteArray* content, QString* error)
{
    const auto* in = reinterpret_cast<const unsigned char*>(compressed.constData());
    const auto inLength = static_cast<std::size_t>(compressed.size());
    // The third byte is the compression method, and zlib accepts only 8 (deflate).
    if (!startsMember(in, inLength) || inLength < 3 || in[2] != Z_DEFLATED) {
        setError(error, tr("The file is not a gzip-compressed document."));
        return false;
    }
    // Lengths go into zlib's uInt counters, and the output buffer is expectedSize + 1, so that sum
    // must fit as well.
    if (compressed.size() > std::numeric_limits<uInt>::max() || expectedSize >= std::numeric_limits<uInt>::max()) {
        setError(error, tr("The file is too large to be a document."));
        return false;
    }

    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        setError(error, tr("The decompressor could not be started."));
        return false;
    }

    // One byte more than expected, so that a longer content shows itself
    // without ever being inflated any further.
    QByteArray out(expectedSize + 1, Qt::Uninitialized);
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    qsizetype produced = 0;
    QString failure;

    for (;;) {
        const int result = ::inflate(&stream, Z_NO_FLUSH);
        // Because the buffer has one spare byte, too long a content shows up as produced exceeding
        // expectedSize. For example, with expectedSize 100 a full buffer gives produced 101, and
        // inflation stops there.
        produced = out.size() - static_cast<qsizetype>(stream.avail_out);
        if (produced > expectedSize) {
            failure = tr("The file holds more than the %1 bytes of a document.").arg(expectedSize);
            break;
        }
        if (result == Z_STREAM_END) {
            // A stream end with no input left is a normal finish.
            if (stream.avail_in == 0)
                break;
            // Another member follows, as in files joined with cat.
            if (!startsMember(stream.next_in, stream.avail_in)) {
                failure = tr("The file has unexpected data after its compressed content.");
                break;
            }
            // The reset keeps next_out and avail_out, so the next member's output is appended
            // after the previous one.
            inflateReset(&stream);
            continue;
        }
        if (result == Z_OK)
            continue;
        // No progress with all input used up means the stream ended early. A full output buffer
        // was already caught by the size check above.
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            failure = tr("The file is truncated.");
            break;
        }
        if (result == Z_DATA_ERROR) {
            failure = tr("The file is damaged (%1).").arg(QString::fromLatin1(stream.msg ? stream.msg : "invalid data"));
            break;
        }
        failure = tr("The file could not be decompressed (zlib error %1).").arg(result);
        break;
    }
    inflateEnd(&stream);

    // A stream that completes cleanly but short is still refused. For example, 90 of 100 bytes
    // fails here.
    if (failure.isEmpty() && produced != expectedSize)
        failure = tr("The file holds %1 bytes instead of the %2 bytes of a document.").arg(produced).arg(expectedSize);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    // On success produced equals expectedSize, so this drops only the spare byte.
    out.truncate(produced);
    *content = out;
    return true;
}

bool TaskDocument::write(const QString& path, const QByteArray& content, QString* error)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    // The gzip header holds a 32-bit time, so a clock before 1970 is stored as 0 and one past 2106
    // is capped.
    const qint64 now = std::clamp<qint64>(QDateTime::currentSecsSinceEpoch(), 0, std::numeric_limits<std::uint32_t>::max());
    const QByteArray compressed = compress(content, name, static_cast<std::uint32_t>(now));
    if (compressed.isEmpty()) {
        setError(error, tr("The document could not be compressed."));
        return false;
    }
    return SaveFile::write(path, compressed, error);
}

bool TaskDocument::read(const QString& path, qsizetype expectedSize, QByteArray* content, QString* error)
{
    // Opened without blocking and checked before anything is read: a FIFO
    // or a device would otherwise hold the window inside open() or read().
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    // Directories, FIFOs and devices are refused with a message before any byte is read.
    if (!S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        setError(error, folder ? tr("It is a folder, not a document.") : tr("It is not a regular file."));
        return false;
    }
    // Read in pieces up to one byte past the cap, so that a larger file is
    // seen without being read in full (its size may change while we read
    // it) and a small file costs no more memory than its size.
    QByteArray compressed;
    compressed.reserve(static_cast<qsizetype>(std::min<qint64>(info.st_size, kMaxFileSize + 1)));
    char buffer[64 * 1024];
    // Reads stop once the data passes the cap. A 100 MiB file stops after 64 MiB plus one chunk
    // and is then refused.
    while (compressed.size() <= kMaxFileSize) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            setError(error, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return false;
        }
        // End of file ends the loop.
        if (got == 0)
            break;
        compressed.append(buffer, static_cast<qsizetype>(got));
    }
    ::close(fd);
    if (compressed.size() > kMaxFileSize) {
        setError(error, tr("The file is too large to be a document."));
        return false;
    }
    // The file is closed by now, so inflate works only on the bytes in memory.
    return inflate(compressed, expectedSize, content, error);
}
