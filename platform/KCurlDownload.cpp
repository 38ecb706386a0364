/*
 * Implements the GET body for the two kinds of download. With a local path, open() makes a
 * temporary file beside the target, receive() writes each piece to it in full, and complete()
 * syncs it, closes it, renames it over the target and sets its modification time. Without a local
 * path, the pieces gather in mData instead. Every failure goes through failWith() or
 * dropTemporary(), which close and unlink the temporary so the old file stays as it was. receive()
 * and complete() fail with EBADF while mFd is -1, so a file download writes nothing unless open()
 * succeeded.
 */
#include "KCurlDownload.h"

#include "KCurlTarget.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<KCurlDownload> KCurlDownload::create(const QString &remote, const QString &local)
{
    // remoteUrl gives an empty URL for a remote path it refuses, and then no transfer is made.
    const QUrl url = remoteUrl(remote);
    if (url.isEmpty())
        return nullptr;
    return std::unique_ptr<KCurlDownload>(new KCurlDownload(url, remote, local));
}

KCurlDownload::KCurlDownload(const QUrl &url, const QString &remotePath, const QString &localPath)
    : KCurl(url, remotePath, localPath)
{
}

KCurlDownload::~KCurlDownload()
{
    // A transfer destroyed partway leaves no temporary file behind. After a successful complete(),
    // mFd is -1 and mTemporary is empty, so nothing is closed or unlinked here.
    dropTemporary();
}

void KCurlDownload::download(std::unique_ptr<KCurlDownload> curl, KCurlTarget *target, const QVariant &object)
{
    // The null result of a failed create() is ignored, so create's result can be passed straight
    // in.
    if (curl)
        start(std::move(curl), target, object);
}

qint64 KCurlDownload::bodyCap() const
{
    // The cap depends on where the body goes: KCurl's file limit on disk, its memory limit in
    // mData.
    return toFile() ? kMaxFileBytes : kMaxMemoryBytes;
}

bool KCurlDownload::open(QString *error)
{
    if (!toFile())
        return true;
    // A link is followed, so that the file it names is replaced and the
    // link stays.
    QString target = localPath();
    const QFileInfo info(target);
    // A dangling link keeps the link's own path, so stat below fails, exists is false and the
    // rename replaces the link itself.
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing;
    // stat follows links, so the mode read here is that of the file being replaced; it drives the
    // folder check and the copied permissions.
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    int failure = 0;
    QString reason;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A folder is told as the system tells it; a FIFO, a device or a
        // socket is no file to write a download to.
        if (S_ISDIR(existing.st_mode))
            failure = EISDIR;
        else
            reason = QStringLiteral("not a regular file");
    } else {
        // mkostemp overwrites the six X in place, so mTemporary then holds the real name. Being in
        // the same folder keeps the rename in complete() within one file system.
        mTemporary = targetName + ".XXXXXX";
        // O_CLOEXEC keeps the descriptor out of any child process started while the download runs.
        mFd = ::mkostemp(mTemporary.data(), O_CLOEXEC);
        if (mFd < 0)
            failure = errno;
        else if (exists && ::fchmod(mFd, existing.st_mode & 07777) != 0)
            failure = errno;
    }
    // Both paths funnel into reason here: an errno becomes the system's text, while a non-regular
    // file already set its own text.
    if (failure != 0)
        reason = QString::fromLocal8Bit(std::strerror(failure));
    if (!reason.isEmpty()) {
        // This also removes a temporary that was already made when only fchmod failed.
        dropTemporary();
        *error = QStringLiteral("cannot write %1: %2").arg(localPath(), reason);
        return false;
    }
    // The resolved name is stored, so complete() renames over a link's target and not over the
    // link.
    mTarget = targetName;
    return true;
}

// Always returns false, so a caller can return its result directly; the code is always
// KCurlFileError.
bool KCurlDownload::failWith(int errorNumber, int *code, QString *error)
{
    dropTemporary();
    *code = KCurlFileError;
    *error = QStringLiteral("cannot write %1: %2").arg(localPath(), QString::fromLocal8Bit(std::strerror(errorNumber)));
    return false;
}

void KCurlDownload::dropTemporary()
{
    if (mFd >= 0)
        ::close(mFd);
    // Resetting both fields makes a second call harmless, as in discard() followed by the
    // destructor.
    mFd = -1;
    if (!mTemporary.isEmpty())
        ::unlink(mTemporary.constData());
    mTemporary.clear();
}

bool KCurlDownload::receive(const QByteArray &piece, int *code, QString *error)
{
    if (!toFile()) {
        mData.append(piece);
        return true;
    }
    if (mFd < 0)
        return failWith(EBADF, code, error);
    const char *bytes = piece.constData();
    qsizetype left = piece.size();
    // write may take fewer bytes than offered. For example, with 16384 left and 8192 written, the
    // loop goes round again for the other 8192.
    while (left > 0) {
        const ssize_t written = ::write(mFd, bytes, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return failWith(errno, code, error);
        // A write of zero bytes is told as a full disk, so the loop cannot spin forever.
        if (written == 0)
            return failWith(ENOSPC, code, error);
        bytes += written;
        left -= written;
    }
    return true;
}

bool KCurlDownload::complete(int *code, QString *error)
{
    if (!toFile()) {
        // Success with no body thus gives an empty but non-null array. deliver() passes a null one
        // on failure, so a target can tell the two apart with isNull().
        if (mData.isNull())
            mData = QByteArray(""); // an empty body is still a body
        return true;
    }
    if (mFd < 0)
        return failWith(EBADF, code, error);
    // Only a file that reached the disk whole replaces the old one.
    if (::fsync(mFd) != 0)
        return failWith(errno, code, error);
    // mFd is cleared before close, so a failing close is not closed a second time by failWith;
    // failWith then only unlinks the temporary.
    const int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0)
        return failWith(errno, code, error);
    // If the rename fails, the temporary still has its name, and failWith removes it; the target
    // is untouched.
    if (::rename(mTemporary.constData(), mTarget.constData()) != 0)
        return failWith(errno, code, error);
    // The temporary name no longer exists after the rename; clearing it keeps the destructor and
    // discard() from unlinking it.
    mTemporary.clear();
    const QDateTime modified = lastModified();
    if (modified.isValid()) {
        // The cached copy then compares equal with the server's date.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified.toSecsSinceEpoch()), 0}};
        ::utimensat(AT_FDCWD, mTarget.constData(), times, 0);
    }
    return true;
}

void KCurlDownload::discard()
{
    dropTemporary();
    mData = QByteArray();
}

void KCurlDownload::deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result)
{
    // self owns this very object; it is handed on to the target as the derived type.
    std::unique_ptr<KCurlDownload> curl(static_cast<KCurlDownload *>(self.release()));
    if (toFile()) {
        target->kCurlDidFinishDownload(std::move(curl), result);
        return;
    }
    // The data is copied out before the call because the target gets ownership and may destroy the
    // transfer, and mData with it.
    const QByteArray data = result.resultCode == KCurlOK ? mData : QByteArray();
    target->kCurlDidFinishDownloadWithData(std::move(curl), result, data);
}
