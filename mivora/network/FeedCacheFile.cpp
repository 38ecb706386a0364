/*
 * Names feed cache files, keeping each name within kMaxNameBytes UTF-8 bytes, and writes downloads
 * to new files. A download either reaches the disk whole or is deleted, and its result comes back
 * as an errno value that errorText() turns into a message.
 */
#include "FeedCacheFile.h"

#include "MVString.h"
#include "SupportFolder.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace FeedCacheFile {

QString fileName(const QString &url, const QString &extension)
{
    const QString name = MVString::uriToFilename(url);
    const QString suffix = extension.isEmpty() ? QString() : u'.' + extension;
    // The limit is counted in UTF-8 bytes, not characters, because that is how file systems
    // measure names.
    if ((name + suffix).toUtf8().size() <= kMaxNameBytes)
        return name + suffix;

    // "_" plus 12 hex digits makes 13 ASCII bytes. With suffix ".ico", room is 255 - 13 - 4 = 238
    // bytes for the head.
    const QString hash =
        u'_' + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    const qsizetype room = kMaxNameBytes - (hash + suffix).toUtf8().size();
    QString head;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        // Whole characters only: a surrogate pair goes in or stays out as one.
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        // A character outside the BMP takes 4 UTF-8 bytes. Copying stops at the first character
        // that does not fit, so no character is split.
        const qsizetype size = name.mid(i, length).toUtf8().size();
        if (bytes + size > room)
            break;
        head += name.mid(i, length);
        bytes += size;
        i += length;
    }
    return head + hash + suffix;
}

QString feedPath(const QString &url)
{
    return SupportFolder::filePath(QStringLiteral("cache/feed/") + fileName(url));
}

QString downloadFolder()
{
    return SupportFolder::filePath(QStringLiteral("tmp"));
}

int writeDownload(const QString &path, const QByteArray &data, const QDateTime &modified)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails with EEXIST when the path exists, so nothing is ever overwritten, and the
    // unlink below only removes a file this call made.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    const char *bytes = data.constData();
    qsizetype left = data.size();
    int error = 0;
    while (error == 0 && left > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(left));
        // A write interrupted by a signal before writing anything is retried.
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write with data left is reported as EIO, so the loop cannot spin.
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
        } else {
            bytes += written;
            left -= written;
        }
    }
    // Only a file that reached the disk whole replaces the cached one: a
    // full disk may only show at the flush or the close.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Always closed. A close error is kept only when no earlier step failed.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && modified.isValid()) {
        // UTIME_OMIT leaves the access time as it is; the modification time is set to whole
        // seconds. A failed utimensat does not fail the write.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified.toSecsSinceEpoch()), 0}};
        ::utimensat(AT_FDCWD, name.constData(), times, 0);
    }
    if (error != 0)
        ::unlink(name.constData());
    return error;
}

QString errorText(int error)
{
    // The message of the errno value in the standard generic category.
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace FeedCacheFile
