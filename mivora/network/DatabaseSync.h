#pragma once

#include "DatabaseMergeDelegate.h"
#include "MVSynchronize.h"

#include <atomic>
#include <thread>

class DatabaseTool;

// The store's step: the remote database is downloaded, merged into the
// store on a worker thread (which holds the store's transaction for the
// whole merge, so the window and the panel's Cancel stay responsive), and
// a snapshot of the store is uploaded. A download that is byte for byte
// what was last uploaded from this store is not merged again. A remote database that is absent is
// replaced by the upload; one that cannot be read, or a merge that cannot
// be committed, ends the step with 1 and nothing is uploaded. The downloaded
// file goes into backup when it is refused.
class DatabaseSync : public MVSynchronize, public DatabaseMergeDelegate {
    Q_OBJECT

public:
    // store: the shared store (not owned; null ends the step with 1).
    DatabaseSync(MVTransfer *transfer, ProgressPanelProtocol *panel, MVNetworkHost *host, DatabaseTool *store);
    // Cancels a running merge and waits for its thread.
    ~DatabaseSync() override;

    static QString filename() { return QStringLiteral("Mivora.db"); }
    // The snapshot that is uploaded: support/tmp/"Mivora-upload.db".
    static QString snapshotPath();

    void onCancelMerge();
    bool merging() const { return mWorker.joinable(); }

    void dbToolMergeProgress(double fraction) override;

protected:
    void start() override;
    void upload() override;

    void kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result) override;
    void kCurlDidFinishUpload(std::unique_ptr<KCurlUpload> curl, const KCurlResult &result) override;

    // The digest of a database file as uploaded and downloaded.
    static QByteArray digestOf(const QString &path);

private:
    void merge(const QString &path);
    void mergeDidEnd(int result, bool committed, const QString &path, const QByteArray &snapshotDigest);

    DatabaseTool *mStore;
    std::thread mWorker;
    std::atomic<bool> mProgressShown{false};
    // The snapshot made after the merge, ready for the upload (empty when
    // the upload makes its own), and the digest of what is being uploaded.
    QByteArray mSnapshotDigest;
};
