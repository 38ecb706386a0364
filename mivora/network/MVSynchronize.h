#pragma once

#include "KCurlTarget.h"
#include "MVNetworkDelegate.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

class MVNetworkHost;
class MVSynchronize;
class MVTransfer;
class ProgressPanelProtocol;

// Hears the end of one step of a synchronisation, on the main thread.
class MVSyncTarget {
public:
    virtual ~MVSyncTarget() = default;
    virtual void mvSyncDidFinish(MVSynchronize *step, SyncResult code) = 0;
};

// One step of a synchronisation, working on one remote file through its
// transfer: the base of TreeSync and DatabaseSync. A step reports exactly
// once; its message (lastError) tells why it failed, when it has one. Main
// thread only.
class MVSynchronize : public QObject, public KCurlTarget {
    Q_OBJECT

public:
    // transfer, panel and host are not owned; panel and host may be null.
    MVSynchronize(MVTransfer *transfer, ProgressPanelProtocol *panel, MVNetworkHost *host);
    ~MVSynchronize() override;

    void startSyncWithTarget(MVSyncTarget *target);
    QString lastError() const { return mErrorMsg; }
    MVTransfer *transfer() const { return mTransfer; }

    // "Synchronizing... : <step>", or "Synchronizing..." alone.
    static QString syncMessage(const QString &step);
    // The failure text of a transfer: "HTTP Error : <status>" for an error
    // status, else the transfer's reason.
    static QString failureMessage(const KCurlResult &result);
    static bool isAbsent(const KCurlResult &result) { return result.resultCode == KCurlHTTPError && result.httpCode == 404; }

protected:
    virtual void start() = 0;
    // Called when the remote folders exist: sends the local file.
    virtual void upload() = 0;

    void displaySyncMessage(const QString &step);
    void notifyResult(SyncResult code);
    // Reports 1 with the message (none when empty).
    void fail(const QString &message);
    // Makes the remote file's folders from the top down, then uploads.
    void uploadCreatingFolders();
    // The cancel action of the panel during a transfer.
    void setCancelTransfer();

    void kCurlDidMakeCollection(std::unique_ptr<KCurlMakeCollection> curl, const KCurlResult &result) override;
    void kCurlNotifyDownloadProgress(KCurl *curl, const KCurlProgress &progress) override;

    MVTransfer *mTransfer;
    QString mErrorMsg;
    MVSyncTarget *mDelegate = nullptr;
    ProgressPanelProtocol *mPanel;
    MVNetworkHost *mHost;

private:
    void makeNextFolder();

    QStringList mFolders;
    bool mReported = false;
};
