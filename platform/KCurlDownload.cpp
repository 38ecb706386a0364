#include "KCurlDownload.h"

#include "KCurlTarget.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>

std::unique_ptr<KCurlDownload> KCurlDownload::create(const QString &remote, const QString &local)
{
    const QUrl url = remoteUrl(remote);
    if (url.isEmpty())
        return nullptr;
    return std::unique_ptr<KCurlDownload>(new KCurlDownload(url, remote, local));
}

KCurlDownload::KCurlDownload(const QUrl &url, const QString &remotePath, const QString &localPath)
    : KCurl(url, remotePath, localPath)
{
}

KCurlDownload::~KCurlDownload() = default;

void KCurlDownload::download(std::unique_ptr<KCurlDownload> curl, KCurlTarget *target, const QVariant &object)
{
    if (curl)
        start(std::move(curl), target, object);
}

qint64 KCurlDownload::bodyCap() const
{
    return toFile() ? kMaxFileBytes : kMaxMemoryBytes;
}

bool KCurlDownload::open(QString *error)
{
    if (!toFile())
        return true;
    mFile = std::make_unique<QSaveFile>(localPath());
    if (!mFile->open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(localPath(), mFile->errorString());
        mFile.reset();
        return false;
    }
    return true;
}

QNetworkReply *KCurlDownload::send(QNetworkAccessManager &manager, const QNetworkRequest &request)
{
    return manager.get(request);
}

bool KCurlDownload::receive(const QByteArray &piece, int *code, QString *error)
{
    if (!toFile()) {
        mData.append(piece);
        return true;
    }
    if (mFile && mFile->write(piece) == piece.size())
        return true;
    *code = KCurlFileError;
    *error = QStringLiteral("cannot write %1: %2").arg(localPath(), mFile ? mFile->errorString() : QString());
    return false;
}

bool KCurlDownload::complete(int *code, QString *error)
{
    if (!toFile()) {
        if (mData.isNull())
            mData = QByteArray(""); // an empty body is still a body
        return true;
    }
    if (!mFile || !mFile->commit()) {
        *code = KCurlFileError;
        *error = QStringLiteral("cannot write %1: %2").arg(localPath(), mFile ? mFile->errorString() : QString());
        mFile.reset();
        return false;
    }
    mFile.reset();
    const QDateTime modified = lastModified();
    if (modified.isValid()) {
        // The cached copy then compares equal with the server's date.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified.toSecsSinceEpoch()), 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(localPath()).constData(), times, 0);
    }
    return true;
}

void KCurlDownload::discard()
{
    if (mFile) {
        mFile->cancelWriting();
        mFile.reset(); // removes the temporary file
    }
    mData = QByteArray();
}

void KCurlDownload::deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result)
{
    std::unique_ptr<KCurlDownload> curl(static_cast<KCurlDownload *>(self.release()));
    if (toFile()) {
        target->kCurlDidFinishDownload(std::move(curl), result);
        return;
    }
    const QByteArray data = result.resultCode == KCurlOK ? mData : QByteArray();
    target->kCurlDidFinishDownloadWithData(std::move(curl), result, data);
}
