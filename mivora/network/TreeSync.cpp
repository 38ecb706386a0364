/*
 * Synchronises the tree file with a HEAD request, which compares the remote Last-Modified with the
 * local file's date. It then either downloads into the temporary folder or uploads from the
 * support folder. After an upload, a second HEAD reads the server's date, and mUploaded routes
 * that answer to stamping the local file instead of comparing again.
 */
#include "TreeSync.h"

#include "KCurlDownload.h"
#include "KCurlHead.h"
#include "KCurlUpload.h"
#include "LastModifiedCompare.h"
#include "Log.h"
#include "MVNetworkHost.h"
#include "MVString.h"
#include "MVTransfer.h"
#include "SupportFolder.h"
#include "SyncBackup.h"

#include <QFile>
#include <QFileInfo>

QString TreeSync::localFile() const
{
    return SupportFolder::filePath(filename());
}

void TreeSync::start()
{
    setCancelTransfer();
    displaySyncMessage(QStringLiteral("Site List"));
    mTransfer->setLocalDirectory(SupportFolder::path());
    QString error;
    if (!mTransfer->getHeaderWithTarget(this, &error))
        fail(error);
}

void TreeSync::kCurlDidGetHeader(std::unique_ptr<KCurlHead>, const QString &header, const KCurlResult &result)
{
    // Opened read-write because setting the modification time needs an open file; a failure here
    // is only logged, since the upload itself succeeded.
    if (mUploaded) {
        // The upload's own date becomes the local file's.
        const QDateTime remote = MVString::lastModifiedDate(header);
        QFile file(localFile());
        if (!remote.isValid() || !file.open(QIODevice::ReadWrite)
            || !file.setFileTime(remote, QFileDevice::FileModificationTime))
            Log::write("TreeSync : the uploaded tree file keeps its own date");
        notifyResult(SyncResult::Done);
        return;
    }
    const bool absent = isAbsent(result);
    if (result.resultCode != KCurlOK && !absent) {
        fail(failureMessage(result));
        return;
    }
    const bool haveLocal = QFileInfo(localFile()).isFile();
    // No header but a success or absent result: with no local file there is nothing to send, and a
    // missing remote file may need its folders created first.
    if (header.isEmpty()) {
        if (!haveLocal) {
            notifyResult(SyncResult::NothingDone);
            return;
        }
        if (absent)
            uploadCreatingFolders();
        else
            upload();
        return;
    }
    qint32 interval = 0;
    switch (MVString::compareLastModifiedDateAndFile(header, localFile(), &interval)) {
    case LastModifiedCompare::Compared:
        if (interval < 0)
            upload();
        else if (interval > 0)
            download();
        else
            notifyResult(SyncResult::NothingDone);
        return;
    case LastModifiedCompare::NoDate:
        fail(QString());
        return;
    case LastModifiedCompare::NoFileDate:
    case LastModifiedCompare::NoField:
        download();
        return;
    }
}

void TreeSync::download()
{
    // A null folder puts the download in the temporary folder, so the live tree file stays
    // untouched until the host has accepted the new one.
    mTransfer->setLocalDirectory(QString());
    QString error;
    if (!mTransfer->downloadWithTarget(this, &error))
        fail(error);
}

void TreeSync::kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result)
{
    if (result.resultCode != KCurlOK) {
        fail(failureMessage(result));
        return;
    }
    const QString path = curl->localPath();
    QString reason;
    if (mHost && !mHost->canReadTreeFile(path, &reason)) {
        Log::write("TreeSync : %@ : %@", path, reason);
        QFile::remove(path);
        fail(tr("The site list on the online disk cannot be read."));
        return;
    }
    // The current local file is backed up before the host reloads from the downloaded copy; a
    // failed backup does not stop the reload.
    SyncBackup::keep(localFile(), filename());
    if (mHost)
        mHost->reloadTreeDataFromFile(path);
    notifyResult(SyncResult::Done);
}

void TreeSync::upload()
{
    mTransfer->setLocalDirectory(SupportFolder::path());
    QString error;
    if (!mTransfer->uploadWithTarget(this, &error))
        fail(error);
}

void TreeSync::kCurlDidFinishUpload(std::unique_ptr<KCurlUpload>, const KCurlResult &result)
{
    if (result.resultCode != KCurlOK) {
        fail(failureMessage(result));
        return;
    }
    mUploaded = true;
    QString error;
    // If the follow-up HEAD cannot start, the run still ends as done; only the date stamping is
    // lost.
    if (!mTransfer->getHeaderWithTarget(this, &error))
        notifyResult(SyncResult::Done);
}
