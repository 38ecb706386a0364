/*
 * Keeps the store in step with the database on the online disk. start() downloads the remote copy.
 * The download callback then does one of three things: it uploads the store when the remote copy
 * is absent, ends the step on a failed transfer, or hands the file to merge(). merge() runs on
 * mWorker. The worker skips a download whose SHA-256 equals the store's last uploaded digest,
 * otherwise merges it inside a transaction, and snapshots the store after a committed merge. Its
 * outcome is queued back to this object's thread as mergeDidEnd(), which joins the worker and
 * either uploads the snapshot or reports the result. A successful upload records the snapshot's
 * digest in the store for the next comparison.
 */
#include "DatabaseSync.h"

#include "DatabaseTool.h"
#include "KCurlDownload.h"
#include "KCurlUpload.h"
#include "Log.h"
#include "MVTransfer.h"
#include "ProgressPanelProtocol.h"
#include "SupportFolder.h"
#include "SyncBackup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMetaObject>

#include <utility>

namespace {

// Deletes the file together with any companion files carrying these suffixes, so nothing of an
// earlier database at the path is left beside a new one.
void removeDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

DatabaseSync::DatabaseSync(MVTransfer *transfer, ProgressPanelProtocol *panel, MVNetworkHost *host, DatabaseTool *store)
    : MVSynchronize(transfer, panel, host), mStore(store)
{
}

DatabaseSync::~DatabaseSync()
{
    // Joinable only while a merge has started and mergeDidEnd has not yet joined it. Cancelling
    // first keeps the join from waiting out the whole merge, and the worker holds a raw this.
    if (mWorker.joinable()) {
        mStore->cancelMerge();
        mWorker.join();
    }
}

QString DatabaseSync::snapshotPath()
{
    return SupportFolder::filePath(QStringLiteral("tmp/Mivora-upload.db"));
}

void DatabaseSync::start()
{
    setCancelTransfer();
    displaySyncMessage(QStringLiteral("Download Database"));
    mTransfer->setLocalDirectory(QString());
    QString error;
    if (!mTransfer->downloadWithTarget(this, &error))
        fail(error);
}

void DatabaseSync::kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result)
{
    // With no remote copy there is nothing to merge, so the store goes up as it is.
    if (isAbsent(result)) {
        if (mPanel)
            mPanel->start();
        uploadCreatingFolders();
        return;
    }
    if (result.resultCode != KCurlOK) {
        fail(failureMessage(result));
        return;
    }
    // The download sits at the transfer's local path; merge() owns it from here, and mergeDidEnd
    // deletes it.
    merge(curl->localPath());
}

void DatabaseSync::merge(const QString &path)
{
    if (!mStore) {
        fail(tr("The database cannot be opened."));
        return;
    }
    displaySyncMessage(QStringLiteral("Merge Database"));
    if (mPanel) {
        mPanel->setMaxValue(1.0);
        mPanel->setValue(0.0);
        mPanel->start();
        // A Cancel on the panel reaches the store through onCancelMerge; the worker then comes
        // back with a Cancelled result.
        mPanel->setCancelAction([this](QObject *) { onCancelMerge(); }, this);
    }
    // Reset, so that only the first progress report from this merge turns the started panel into a
    // bar.
    mProgressShown = false;
    mSnapshotDigest.clear();
    // Read here, before the worker starts, and captured by value with the path, so the worker
    // reads neither from members.
    const QByteArray ownUpload = mStore->uploadedDigest();
    mWorker = std::thread([this, path, ownUpload] {
        // Stays Refused with committed false when the transaction cannot begin, so mergeDidEnd
        // keeps a backup and fails.
        int result = int(DatabaseTool::MergeResult::Refused);
        bool committed = false;
        if (!ownUpload.isEmpty() && digestOf(path) == ownUpload) {
            // Every row of it came from this store: merging it again would
            // only take the time, and bring back what was removed since.
            Log::write("DatabaseSync : the online disk holds this reader's own upload; not merged again");
            result = int(DatabaseTool::MergeResult::Done);
            committed = true;
        } else if (mStore->beginTransaction()) {
            // The delegate is set only around the merge, so dbToolMergeProgress is called on this
            // worker thread and only for this merge.
            mStore->setDelegate(this);
            result = int(mStore->mergeDatabaseWithPath(path));
            mStore->setDelegate(nullptr);
            // Ends the transaction whatever the merge returned; committed records only whether
            // that end succeeded.
            committed = mStore->endTransaction();
        }
        // The upload's snapshot, made here rather than on the main thread.
        QByteArray snapshotDigest;
        // If snapshotTo fails, snapshotDigest stays empty, and upload() tries again to make the
        // snapshot on the main thread.
        if (result == int(DatabaseTool::MergeResult::Done) && committed) {
            const QString snapshot = snapshotPath();
            removeDatabaseFile(snapshot);
            if (mStore->snapshotTo(snapshot))
                snapshotDigest = digestOf(snapshot);
        }
        // Queued onto this object's thread, so mergeDidEnd runs there; the worker returns right
        // after posting, so that join is short.
        QMetaObject::invokeMethod(
            this, [this, result, committed, path, snapshotDigest] { mergeDidEnd(result, committed, path, snapshotDigest); },
            Qt::QueuedConnection);
    });
}

// SHA-256 of the whole file. It is empty when the file cannot be opened or read, and merge() never
// treats an empty digest as a match.
QByteArray DatabaseSync::digestOf(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

void DatabaseSync::mergeDidEnd(int result, bool committed, const QString &path, const QByteArray &snapshotDigest)
{
    // Joined before anything else, so merging() turns false. Assigning a new thread to a
    // still-joinable std::thread would call std::terminate.
    if (mWorker.joinable())
        mWorker.join();
    mSnapshotDigest = snapshotDigest;
    setCancelTransfer();
    const auto merged = DatabaseTool::MergeResult(result);
    // Only a refused download is kept, under filename(), before the next line deletes it; a
    // cancelled or merged one is simply removed.
    if (merged == DatabaseTool::MergeResult::Refused)
        SyncBackup::keep(path, filename());
    removeDatabaseFile(path);
    switch (merged) {
    case DatabaseTool::MergeResult::Done:
        // A Done merge whose transaction did not commit is not uploaded, since the snapshot would
        // not hold it.
        if (!committed) {
            fail(tr("The merged database cannot be saved."));
            return;
        }
        if (mPanel)
            mPanel->start();
        upload();
        return;
    case DatabaseTool::MergeResult::Cancelled:
        notifyResult(SyncResult::MergeCancelled);
        return;
    case DatabaseTool::MergeResult::Refused:
        fail(tr("The database on the online disk cannot be read."));
        return;
    }
}

void DatabaseSync::onCancelMerge()
{
    if (mStore)
        mStore->cancelMerge();
}

// Runs on the worker thread. The atomic exchange lets exactly one call, the first, stop the panel
// and reset its range.
void DatabaseSync::dbToolMergeProgress(double fraction)
{
    if (!mPanel)
        return;
    if (!mProgressShown.exchange(true)) {
        mPanel->stop();
        mPanel->setMaxValue(1.0);
        mPanel->setValue(0.0);
    }
    mPanel->setValue(fraction);
}

void DatabaseSync::upload()
{
    displaySyncMessage(QStringLiteral("Upload Database"));
    if (!mStore) {
        fail(tr("The database cannot be opened."));
        return;
    }
    // Never the live file: a snapshot made under the store's lock (after a
    // merge, the worker has made it already).
    const QString snapshot = snapshotPath();
    // Empty when no worker snapshot is ready: on the absent-remote path, or when the worker's
    // snapshot failed.
    if (mSnapshotDigest.isEmpty()) {
        removeDatabaseFile(snapshot);
        if (!mStore->snapshotTo(snapshot)) {
            fail(tr("The database cannot be copied for the upload."));
            return;
        }
        mSnapshotDigest = digestOf(snapshot);
    }
    QString error;
    if (!mTransfer->uploadWithTarget(this, &error, snapshot)) {
        // The snapshot is not left behind when the transfer cannot even start.
        removeDatabaseFile(snapshot);
        fail(error);
    }
}

void DatabaseSync::kCurlDidFinishUpload(std::unique_ptr<KCurlUpload>, const KCurlResult &result)
{
    // The snapshot is deleted whatever the outcome; a later upload makes a new one.
    removeDatabaseFile(snapshotPath());
    if (result.resultCode != KCurlOK) {
        fail(failureMessage(result));
        return;
    }
    if (mStore)
        mStore->setUploadedDigest(std::exchange(mSnapshotDigest, QByteArray()));
    notifyResult(SyncResult::Done);
}
