/*
 * Destroying a target removes its transfers, pending and running, through
 * KCurlService::forgetTarget, so none of them calls back into a destroyed object. Each callback
 * does nothing by default, so a target overrides only the ones it uses. Once a transfer is passed
 * to a callback, it is destroyed with the unique_ptr unless the target keeps it.
 */
#include "KCurlTarget.h"

#include "KCurlDownload.h"
#include "KCurlHead.h"
#include "KCurlMakeCollection.h"
#include "KCurlService.h"
#include "KCurlUpload.h"

KCurlTarget::~KCurlTarget()
{
    // This works with or without a running service, so a target can go away at any time, even
    // after KCurlFinalize().
    KCurlService::forgetTarget(this);
}

void KCurlTarget::kCurlDidGetHeader(std::unique_ptr<KCurlHead>, const QString &, const KCurlResult &) {}
void KCurlTarget::kCurlDidFinishDownload(std::unique_ptr<KCurlDownload>, const KCurlResult &) {}
void KCurlTarget::kCurlDidFinishDownloadWithData(std::unique_ptr<KCurlDownload>, const KCurlResult &,
                                                 const QByteArray &)
{
}
void KCurlTarget::kCurlDidFinishUpload(std::unique_ptr<KCurlUpload>, const KCurlResult &) {}
void KCurlTarget::kCurlDidMakeCollection(std::unique_ptr<KCurlMakeCollection>, const KCurlResult &) {}
void KCurlTarget::kCurlNotifyDownloadProgress(KCurl *, const KCurlProgress &) {}
void KCurlTarget::kCurlNotifyUploadProgress(KCurl *, const KCurlProgress &) {}
