#pragma once

#include "KCurlProgress.h"
#include "KCurlResult.h"

#include <QByteArray>
#include <QString>

#include <memory>

class KCurl;
class KCurlDownload;
class KCurlHead;
class KCurlMakeCollection;
class KCurlUpload;

// The receiver of a transfer's reports. Every started transfer calls exactly
// one of the final callbacks, once, also when it fails or is cancelled,
// and hands itself over with it: the target owns the finished transfer.
// Progress may come before. Every call arrives on the main thread, never
// from inside the call that started the transfer.
//
// A target that goes away first takes its transfers with it: they are
// stopped and dropped without any further call. Targets are destroyed on the
// main thread.
class KCurlTarget {
public:
    KCurlTarget() = default;
    virtual ~KCurlTarget();
    KCurlTarget(const KCurlTarget &) = delete;
    KCurlTarget &operator=(const KCurlTarget &) = delete;

    // A HEAD ended. header is the reply's header text on success; null when
    // the transfer failed or the status was an error.
    virtual void kCurlDidGetHeader(std::unique_ptr<KCurlHead> curl, const QString &header, const KCurlResult &result);
    // A download into its local file ended.
    virtual void kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result);
    // A download into memory ended; data is the body on success, else null.
    virtual void kCurlDidFinishDownloadWithData(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result,
                                                const QByteArray &data);
    // An upload ended.
    virtual void kCurlDidFinishUpload(std::unique_ptr<KCurlUpload> curl, const KCurlResult &result);

    // A folder request (MKCOL) ended.
    virtual void kCurlDidMakeCollection(std::unique_ptr<KCurlMakeCollection> curl, const KCurlResult &result);

    // The transfer stays the service's during these two.
    virtual void kCurlNotifyDownloadProgress(KCurl *curl, const KCurlProgress &progress);
    virtual void kCurlNotifyUploadProgress(KCurl *curl, const KCurlProgress &progress);
};
