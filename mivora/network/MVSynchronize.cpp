/*
 * Gives each synchronisation step its shared plumbing. startSyncWithTarget records the target and
 * calls the subclass's start. The subclass reports through notifyResult or fail, which clear the
 * panel's cancel action and tell the target at most once. uploadCreatingFolders creates the
 * transfer's remote folders one request at a time, each continued from kCurlDidMakeCollection,
 * before calling upload.
 */
#include "MVSynchronize.h"

#include "KCurl.h"
#include "KCurlMakeCollection.h"
#include "Log.h"
#include "MVTransfer.h"
#include "NotificationCenter.h"
#include "ProgressPanelProtocol.h"

MVSynchronize::MVSynchronize(MVTransfer *transfer, ProgressPanelProtocol *panel, MVNetworkHost *host)
    : mTransfer(transfer), mPanel(panel), mHost(host)
{
}

MVSynchronize::~MVSynchronize()
{
    // The cancel action was registered with this object as its context, so it is cleared before
    // the object goes.
    if (mPanel)
        mPanel->setCancelAction(nullptr, nullptr);
}

void MVSynchronize::startSyncWithTarget(MVSyncTarget *target)
{
    mDelegate = target;
    start();
}

QString MVSynchronize::syncMessage(const QString &step)
{
    const QString syncing = QCoreApplication::translate("MVSynchronize", "Synchronizing...");
    if (step.isEmpty())
        return syncing;
    // The step text is also the translation key, so "Uploading" gives "Synchronizing... : "
    // followed by its translation.
    return QStringLiteral("%1 : %2").arg(syncing, QCoreApplication::translate("MVSynchronize", step.toUtf8().constData()));
}

QString MVSynchronize::failureMessage(const KCurlResult &result)
{
    // An HTTP error with status 404 gives "HTTP Error : 404"; an HTTP error with status 0, or any
    // other failure, gives errorReason.
    if (result.resultCode == KCurlHTTPError && result.httpCode > 0)
        return QStringLiteral("HTTP Error : %1").arg(result.httpCode);
    return result.errorReason;
}

void MVSynchronize::displaySyncMessage(const QString &step)
{
    if (mPanel)
        mPanel->setMessage(syncMessage(step));
}

void MVSynchronize::setCancelTransfer()
{
    if (mPanel)
        mPanel->setCancelAction([](QObject *) { NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification); },
                                this);
}

void MVSynchronize::notifyResult(SyncResult code)
{
    // Later reports, such as a transfer answering after a failure was already reported, are
    // dropped here.
    if (mReported)
        return;
    mReported = true;
    if (mPanel)
        mPanel->setCancelAction(nullptr, nullptr);
    if (mDelegate)
        mDelegate->mvSyncDidFinish(this, code);
}

void MVSynchronize::fail(const QString &message)
{
    mErrorMsg = message;
    notifyResult(SyncResult::Error);
}

void MVSynchronize::uploadCreatingFolders()
{
    // The list is taken once, and each folder leaves it as its request starts.
    mFolders = mTransfer->remoteFolders();
    makeNextFolder();
}

void MVSynchronize::makeNextFolder()
{
    if (mFolders.isEmpty()) {
        upload();
        return;
    }
    QString error;
    // A request that cannot start fails the step with its error text; one that starts continues in
    // kCurlDidMakeCollection.
    if (!mTransfer->makeCollectionWithTarget(mFolders.takeFirst(), this, &error))
        fail(error);
}

void MVSynchronize::kCurlDidMakeCollection(std::unique_ptr<KCurlMakeCollection>, const KCurlResult &result)
{
    // 201: made; 405: already there. Anything else fails the step.
    if (result.httpCode == 201 || result.httpCode == 405)
        makeNextFolder();
    else
        fail(failureMessage(result));
}

void MVSynchronize::kCurlNotifyDownloadProgress(KCurl *, const KCurlProgress &progress)
{
    if (!mPanel)
        return;
    mPanel->setMaxValue(double(progress.contentsSize));
    mPanel->setValue(double(progress.currentSize));
}
