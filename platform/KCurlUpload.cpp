/*
 * Uploads a local file as the body of an HTTP PUT, serving the KCurl body hooks from one QFile.
 * open creates and opens the file, then bodySize, readBody and rewindBody work on it. Without an
 * open file they report an empty body or false. deliver returns the finished transfer to the
 * target as a KCurlUpload.
 */
#include "KCurlUpload.h"

#include "KCurlTarget.h"

#include <QFile>

std::unique_ptr<KCurlUpload> KCurlUpload::create(const QString &remote, const QString &local)
{
    const QUrl url = remoteUrl(remote);
    // Null for a URL that remoteUrl leaves empty or for an empty local path; upload takes that
    // null and does nothing.
    if (url.isEmpty() || local.isEmpty())
        return nullptr;
    return std::unique_ptr<KCurlUpload>(new KCurlUpload(url, remote, local));
}

KCurlUpload::KCurlUpload(const QUrl &url, const QString &remotePath, const QString &localPath)
    : KCurl(url, remotePath, localPath)
{
}

// A running request reads the file: it goes before the file does.
KCurlUpload::~KCurlUpload()
{
    abandonRequest();
}

void KCurlUpload::upload(std::unique_ptr<KCurlUpload> curl, KCurlTarget *target, const QVariant &object)
{
    if (curl)
        start(std::move(curl), target, object);
}

bool KCurlUpload::open(QString *error)
{
    mFile = std::make_unique<QFile>(localPath());
    if (!mFile->open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(localPath(), mFile->errorString());
        // Dropping the unopened file puts the body hooks back in their empty state.
        mFile.reset();
        return false;
    }
    return true;
}

qint64 KCurlUpload::bodySize() const
{
    return mFile ? mFile->size() : 0;
}

qint64 KCurlUpload::readBody(char *into, qint64 max, QString *error)
{
    if (!mFile)
        return 0;
    const qint64 got = mFile->read(into, max);
    if (got < 0)
        *error = QStringLiteral("cannot read %1: %2").arg(localPath(), mFile->errorString());
    return got;
}

bool KCurlUpload::rewindBody()
{
    return mFile && mFile->seek(0);
}

void KCurlUpload::deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result)
{
    // The downcast holds because this override only runs on a KCurlUpload.
    target->kCurlDidFinishUpload(std::unique_ptr<KCurlUpload>(static_cast<KCurlUpload *>(self.release())), result);
}
