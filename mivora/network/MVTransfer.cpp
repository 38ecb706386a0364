/*
 * Builds transfers for one remote file: a HEAD, a download, an upload, and the creation of a
 * remote folder, each with the stored user name and password, handed to a KCurlTarget that
 * receives the result. The first three take their URL from remotePath and use a local copy under
 * mLocalDir with the same file name. remotePath as defined here gives a null string and the reason
 * "no remote location", so those three return false until it yields a path.
 */
#include "MVTransfer.h"

#include "KCurlDownload.h"
#include "KCurlHead.h"
#include "KCurlMakeCollection.h"
#include "KCurlUpload.h"
#include "SupportFolder.h"

#include <QDir>

namespace {

QString tmpFolder()
{
    return SupportFolder::filePath(QStringLiteral("tmp"));
}

// Writes the reason only when the caller gave a slot, and always returns false so a caller can
// return it directly.
bool noURL(const QString &reason, QString *error)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

// Any empty argument makes this return null instead of a transfer.
std::unique_ptr<MVTransfer> MVTransfer::create(const QString &filename, const QString &username,
                                               const QString &password)
{
    if (filename.isEmpty() || username.isEmpty() || password.isEmpty())
        return nullptr;
    return std::unique_ptr<MVTransfer>(new MVTransfer(filename, username, password));
}

MVTransfer::MVTransfer(const QString &filename, const QString &username, const QString &password)
    : mFilename(filename), mUsername(username), mPassword(password), mLocalDir(tmpFolder())
{
}

QString MVTransfer::remotePath(const QString &, QString *error) const
{
    if (error)
        *error = QStringLiteral("no remote location");
    return {};
}

QStringList MVTransfer::remoteFolders() const
{
    return {};
}

QString MVTransfer::localPath(const QString &filename) const
{
    return QDir(mLocalDir).filePath(filename);
}

// Only a null folder restores the support folder's "tmp"; an empty but non-null string is kept as
// given.
void MVTransfer::setLocalDirectory(const QString &folder)
{
    mLocalDir = folder.isNull() ? tmpFolder() : folder;
}

bool MVTransfer::getHeaderWithTarget(KCurlTarget *target, QString *error)
{
    const QString remote = remotePath(mFilename, error);
    auto curl = remote.isNull() ? nullptr : KCurlHead::create(remote, localPath(mFilename));
    // A null remote means remotePath already wrote its reason, so that reason is kept; a non-null
    // remote the factory rejects gets the URL reason.
    if (!curl)
        return remote.isNull() ? false : noURL(QStringLiteral("not an http or https URL: ") + remote, error);
    curl->setUserName(mUsername, mPassword);
    KCurlHead::getHeaderInBackground(std::move(curl), target, QVariant());
    return true;
}

bool MVTransfer::downloadWithTarget(KCurlTarget *target, QString *error)
{
    const QString remote = remotePath(mFilename, error);
    auto curl = remote.isNull() ? nullptr : KCurlDownload::create(remote, localPath(mFilename));
    if (!curl)
        return remote.isNull() ? false : noURL(QStringLiteral("not an http or https URL: ") + remote, error);
    curl->setUserName(mUsername, mPassword);
    curl->setTransferTimeout(0);
    KCurlDownload::download(std::move(curl), target, QVariant());
    return true;
}

bool MVTransfer::uploadWithTarget(KCurlTarget *target, QString *error, const QString &localFile)
{
    const QString remote = remotePath(mFilename, error);
    auto curl = remote.isNull() ? nullptr
                                : KCurlUpload::create(remote, localFile.isEmpty() ? localPath(mFilename) : localFile);
    if (!curl)
        return remote.isNull() ? false : noURL(QStringLiteral("not an http or https URL: ") + remote, error);
    curl->setUserName(mUsername, mPassword);
    curl->setTransferTimeout(0);
    KCurlUpload::upload(std::move(curl), target, QVariant());
    return true;
}

// The URL is used as given, not through remotePath, so this can run when remotePath gives nothing.
bool MVTransfer::makeCollectionWithTarget(const QString &folderUrl, KCurlTarget *target, QString *error)
{
    auto curl = KCurlMakeCollection::create(folderUrl);
    if (!curl)
        return noURL(QStringLiteral("not an http or https URL: ") + folderUrl, error);
    curl->setUserName(mUsername, mPassword);
    KCurlMakeCollection::makeCollection(std::move(curl), target, QVariant());
    return true;
}
