#include "KCurl.h"

#include "KCurlService.h"
#include "KCurlTarget.h"
#include "UrlPolicy.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

std::atomic<int> sgConnectionTimeout{5};
std::atomic<int> sgTransferTimeout{30};

int Milliseconds(int seconds)
{
    return static_cast<int>(std::min<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max()));
}

bool IsMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The redirect statuses that name the document's new place.
bool IsFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header line without its line end.
QString HeaderLineText(const char *line, size_t size)
{
    while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == '\r'))
        --size;
    return QString::fromLatin1(line, static_cast<qsizetype>(size));
}

} // namespace

// libcurl's callbacks. They only note what happened and tell libcurl whether
// to go on: nothing in them calls back into libcurl or into a target.
struct KCurl::Callbacks {
    static size_t header(char *data, size_t size, size_t count, void *self)
    {
        const size_t bytes = size * count;
        KCurl *curl = static_cast<KCurl *>(self);
        curl->headerLine(data, bytes);
        return curl->mStopCode == KCurlOK ? bytes : 0;
    }
    static size_t write(char *data, size_t size, size_t count, void *self)
    {
        const size_t bytes = size * count;
        return static_cast<KCurl *>(self)->bodyPiece(data, bytes) ? bytes : 0;
    }
    static size_t read(char *into, size_t size, size_t count, void *self)
    {
        KCurl *curl = static_cast<KCurl *>(self);
        QString error;
        const qint64 got = curl->readBody(into, static_cast<qint64>(size * count), &error);
        if (got < 0) {
            curl->mStopCode = KCurlFileError;
            curl->mStopReason = error;
            curl->mStopHttpCode = 0;
            return CURL_READFUNC_ABORT;
        }
        return static_cast<size_t>(got);
    }
    static int seek(void *self, curl_off_t offset, int origin)
    {
        if (offset != 0 || origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;
        return static_cast<KCurl *>(self)->rewindBody() ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
    }
    static int progress(void *self, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                        curl_off_t uploadNow)
    {
        static_cast<KCurl *>(self)->progressed(downloadTotal, downloadNow, uploadTotal, uploadNow);
        return 0;
    }
};

KCurl::KCurl(const QUrl &url, const QString &remotePath, const QString &localPath)
    : mUrl(url), mRemotePath(remotePath), mLocalPath(localPath)
{
}

// A transfer dropped while it runs stops quietly: nobody is told.
KCurl::~KCurl()
{
    abandonRequest();
}

void KCurl::abandonRequest()
{
    if (mService)
        mService->release(this);
    if (mHandle) {
        curl_easy_cleanup(static_cast<CURL *>(mHandle));
        mHandle = nullptr;
    }
    if (mRequestHeaders) {
        curl_slist_free_all(static_cast<curl_slist *>(mRequestHeaders));
        mRequestHeaders = nullptr;
    }
}

void KCurl::setUserName(const QString &userName, const QString &password)
{
    mUserName = userName;
    mPassword = password;
}

void KCurl::setTransferTimeout(int seconds)
{
    mTransferTimeout = seconds;
}

void KCurl::setMaxBodySize(qint64 bytes)
{
    mMaxBodySize = bytes;
}

qint64 KCurl::effectiveBodyCap() const
{
    return mMaxBodySize > 0 ? std::min(mMaxBodySize, bodyCap()) : bodyCap();
}

bool KCurl::withCredentials() const
{
    return !mUserName.isEmpty() || !mUrl.userInfo().isEmpty();
}

void KCurl::setDefaultConnectionTimeout(int seconds)
{
    sgConnectionTimeout = std::max(seconds, 1);
}

void KCurl::setDefaultTransferTimeout(int seconds)
{
    sgTransferTimeout = std::max(seconds, 1);
}

int KCurl::defaultConnectionTimeout()
{
    return sgConnectionTimeout;
}

int KCurl::defaultTransferTimeout()
{
    return sgTransferTimeout;
}

QUrl KCurl::remoteUrl(const QString &remote)
{
    return UrlPolicy::loadableUrl(remote);
}

void KCurl::start(std::unique_ptr<KCurl> curl, KCurlTarget *target, const QVariant &object)
{
    if (IsMainThread()) {
        if (KCurlService *service = KCurlService::ensure()) {
            service->start(std::move(curl), target, object);
            return;
        }
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // Without an application no event loop can run the transfer or
        // deliver its end; the target hears of it at once.
        curl->mObject = object;
        curl->mEnded = true;
        curl->mResult = KCurlResult{KCurlFailed, 0, QStringLiteral("no application to run the transfer"), object};
        KCurl *raw = curl.get();
        const KCurlResult result = raw->mResult;
        if (target)
            raw->deliver(std::move(curl), target, result);
        return;
    }
    // Started from another thread: the main thread runs it. It is the
    // service's pending start from now on, so that a target that goes away
    // before then takes it along.
    KCurlService::startFromAnotherThread(std::move(curl), target, object);
}

bool KCurl::open(QString *)
{
    return true;
}

bool KCurl::receive(const QByteArray &, int *, QString *)
{
    return true;
}

bool KCurl::complete(int *, QString *)
{
    return true;
}

void KCurl::discard() {}

qint64 KCurl::readBody(char *, qint64, QString *)
{
    return 0;
}

void KCurl::run(KCurlService *service)
{
    mService = service;
    // Credentials named in the URL go by the same rule as given ones.
    if (withCredentials() && !UrlPolicy::mayCarryCredentials(mUrl)) {
        end(KCurlRefused, 0, QStringLiteral("credentials are sent only over https or to a loopback host"));
        return;
    }
    QString error;
    if (!open(&error)) {
        end(KCurlFileError, 0, error);
        return;
    }
    mMethod = method();

    const int transferTimeout = mTransferTimeout < 0 ? defaultTransferTimeout() : mTransferTimeout;
    if (transferTimeout > 0) {
        mTransferTimer = new QTimer(this);
        mTransferTimer->setSingleShot(true);
        connect(mTransferTimer, &QTimer::timeout, this, [this, transferTimeout] {
            stop(KCurlTimedOut, QStringLiteral("the transfer took longer than %1 s").arg(transferTimeout));
        });
        mTransferTimer->start(Milliseconds(transferTimeout));
    } else {
        // No limit on the whole transfer, but one that stalls still ends.
        const int stall = defaultTransferTimeout();
        mStallTimer = new QTimer(this);
        mStallTimer->setSingleShot(true);
        connect(mStallTimer, &QTimer::timeout, this,
                [this, stall] { stop(KCurlTimedOut, QStringLiteral("no progress for %1 s").arg(stall)); });
        mStallTimer->start(Milliseconds(stall));
    }
    service->enqueue(this);
}

bool KCurl::prepareRequest()
{
    CURL *handle = static_cast<CURL *>(mHandle);
    if (!handle) {
        handle = curl_easy_init();
        if (!handle)
            return false;
        mHandle = handle;
    } else {
        curl_easy_reset(handle);
    }
    if (mRequestHeaders) {
        curl_slist_free_all(static_cast<curl_slist *>(mRequestHeaders));
        mRequestHeaders = nullptr;
    }
    mHeaderBytes = 0;
    mStatus = 0;
    mHeaderDone = false;
    mErrorStatus = false;
    mNextHeaderText.clear();
    mErrorBuffer.fill('\0', CURL_ERROR_SIZE + 1);

    const QByteArray url = mUrl.toEncoded();
    bool ok = curl_easy_setopt(handle, CURLOPT_URL, url.constData()) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(handle, CURLOPT_PRIVATE, this);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, mErrorBuffer.data());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SHARE, mService->share());
    // Redirects are followed here, one request each, by UrlPolicy's rules.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // As the network layer before: no proxy from the environment, a
    // browser's user agent, compressed replies taken.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(Milliseconds(defaultConnectionTimeout())));
    curl_easy_setopt(handle, CURLOPT_FILETIME, 1L);
    // A request stopped while its host name is being looked up would
    // otherwise wait, on the main thread, for the lookup to end; this way
    // the lookup's thread ends by itself when the system's resolver gives up.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Callbacks::header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Callbacks::write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Callbacks::progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    if (!mUserName.isEmpty()) {
        // Sent with the first request, never to another origin (see
        // UrlPolicy::mayFollow).
        const QByteArray user = mUserName.toUtf8();
        const QByteArray password = mPassword.toUtf8();
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }

    curl_slist *headers = nullptr;
    switch (mMethod) {
    case Method::Head:
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        break;
    case Method::Get:
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Put:
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(bodySize()));
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &Callbacks::read);
        curl_easy_setopt(handle, CURLOPT_READDATA, this);
        curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &Callbacks::seek);
        curl_easy_setopt(handle, CURLOPT_SEEKDATA, this);
        headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
        // The body goes at once; no wait for a "100 Continue".
        headers = curl_slist_append(headers, "Expect:");
        break;
    case Method::MakeCollection:
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "MKCOL");
        break;
    }
    mRequestHeaders = headers;
    if (headers)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    return ok;
}

int KCurl::responseCode() const
{
    long code = 0;
    if (mHandle)
        curl_easy_getinfo(static_cast<CURL *>(mHandle), CURLINFO_RESPONSE_CODE, &code);
    return static_cast<int>(code);
}

void KCurl::stop(int code, const QString &reason)
{
    if (mEnded)
        return;
    end(code, mStopHttpCode >= 0 ? mStopHttpCode : responseCode(), reason);
}

void KCurl::onActivity()
{
    if (mStallTimer && !mEnded)
        mStallTimer->start();
}

void KCurl::headerLine(const char *line, size_t size)
{
    if (mStopCode != KCurlOK)
        return;
    // Counted before anything else: a header that never ends is cut off
    // here, not by the time-out.
    mHeaderBytes += static_cast<qint64>(size);
    if (mHeaderBytes > kMaxHeaderBytes) {
        mStopCode = KCurlFailed;
        mStopReason = QStringLiteral("header too large");
        mStopHttpCode = 0;
        return;
    }
    onActivity();
    const QString text = HeaderLineText(line, size);
    if (text.isEmpty()) {
        headerEnd();
    } else if (text.startsWith(QLatin1String("HTTP/"))) {
        mNextHeaderText = text.trimmed(); // a reply begins, after an interim one perhaps
    } else if (!mNextHeaderText.isEmpty()) {
        mNextHeaderText += QStringLiteral("\r\n") + text;
    }
}

void KCurl::headerEnd()
{
    CURL *handle = static_cast<CURL *>(mHandle);
    const int status = responseCode();
    if (status < 200)
        return; // an interim reply; the real one follows
    mHeaderDone = true;
    mStatus = status;
    if (status >= 300 && status < 400)
        return; // a redirect, followed or not; it describes no document
    mErrorStatus = status >= 400;
    mHeaderText = mNextHeaderText;
    curl_off_t modified = -1;
    if (curl_easy_getinfo(handle, CURLINFO_FILETIME_T, &modified) == CURLE_OK && modified >= 0)
        mLastModified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(modified), Qt::UTC);
    else
        mLastModified = QDateTime();
    if (mErrorStatus) {
        discard();
        return;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK
        && length > effectiveBodyCap()) {
        mStopCode = KCurlTooLarge;
        mStopReason = QStringLiteral("the reply is larger than %1 bytes").arg(effectiveBodyCap());
    }
}

bool KCurl::bodyPiece(const char *data, size_t size)
{
    if (mStopCode != KCurlOK)
        return false;
    // Every body counts toward the cap, kept or not: an error page that
    // never ends would otherwise be read for as long as it is sent.
    mReceived += static_cast<qint64>(size);
    if (mReceived > effectiveBodyCap()) {
        mStopCode = KCurlTooLarge;
        mStopReason = QStringLiteral("the reply is larger than %1 bytes").arg(effectiveBodyCap());
        return false;
    }
    if (!mHeaderDone || mErrorStatus || (mStatus >= 300 && mStatus < 400))
        return true;
    int code = KCurlFailed;
    QString error;
    if (!receive(QByteArray(data, static_cast<qsizetype>(size)), &code, &error)) {
        mStopCode = code;
        mStopReason = error;
        return false;
    }
    return true;
}

void KCurl::progressed(qint64 downloadTotal, qint64 downloadNow, qint64 uploadTotal, qint64 uploadNow)
{
    const KCurlProgress download{std::max<qint64>(downloadTotal, 0), std::max<qint64>(downloadNow, 0)};
    const KCurlProgress upload{std::max<qint64>(uploadTotal, 0), std::max<qint64>(uploadNow, 0)};
    if (download.contentsSize != mDownload.contentsSize || download.currentSize != mDownload.currentSize) {
        mDownload = download;
        mDownloadChanged = true;
        onActivity();
    }
    if (upload.contentsSize != mUpload.contentsSize || upload.currentSize != mUpload.currentSize) {
        mUpload = upload;
        mUploadChanged = true;
        onActivity();
    }
}

void KCurl::reportProgress()
{
    const bool download = mDownloadChanged;
    const bool upload = mUploadChanged;
    mDownloadChanged = mUploadChanged = false;
    // (0, 0) tells nothing.
    if (mEnded || !mTarget)
        return;
    if (download && (mDownload.currentSize > 0 || mDownload.contentsSize > 0))
        mTarget->kCurlNotifyDownloadProgress(this, mDownload);
    if (upload && !mEnded && mTarget && (mUpload.currentSize > 0 || mUpload.contentsSize > 0))
        mTarget->kCurlNotifyUploadProgress(this, mUpload);
}

void KCurl::requestDone(int curlCode)
{
    const int status = responseCode();
    if (mStopCode != KCurlOK) {
        end(mStopCode, mStopHttpCode >= 0 ? mStopHttpCode : status, mStopReason);
        return;
    }
    if (mHeaderDone && status >= 400) {
        end(KCurlHTTPError, status, QString());
        return;
    }
    if (curlCode == CURLE_OPERATION_TIMEDOUT) {
        // The only time-out libcurl keeps is the connection's.
        end(KCurlTimedOut, status, QStringLiteral("no connection within %1 s").arg(defaultConnectionTimeout()));
        return;
    }
    if (curlCode == CURLE_OUT_OF_MEMORY && !mHeaderDone) {
        // libcurl refuses one header line longer than its own limit before
        // the line reaches the count above, with this code.
        end(KCurlFailed, 0, QStringLiteral("header too large"));
        return;
    }
    if (curlCode != CURLE_OK) {
        // A reply that broke off, a TLS failure, a refused connection: the
        // status (when one came) does not make it a success.
        const QString detail = QString::fromLocal8Bit(mErrorBuffer.constData());
        end(KCurlFailed, status,
            detail.isEmpty() ? QString::fromLatin1(curl_easy_strerror(static_cast<CURLcode>(curlCode))) : detail);
        return;
    }
    if (status == 0) {
        end(KCurlFailed, 0, QStringLiteral("no HTTP reply"));
        return;
    }
    if (status >= 300 && status < 400) {
        const char *location = nullptr;
        curl_easy_getinfo(static_cast<CURL *>(mHandle), CURLINFO_REDIRECT_URL, &location);
        if (!IsFollowedRedirect(status) || !location || !*location) {
            // A redirect status that is not followed (a 300, or one without
            // a Location) carries no document; its body was never kept.
            end(KCurlFailed, status, QStringLiteral("the server answered %1 without the document").arg(status));
            return;
        }
        if (mRedirects >= UrlPolicy::kMaxRedirects) {
            end(KCurlFailed, status, QStringLiteral("more than %1 redirects").arg(UrlPolicy::kMaxRedirects));
            return;
        }
        const QUrl next = QUrl::fromEncoded(QByteArray(location), QUrl::StrictMode);
        if (!UrlPolicy::mayFollow(mUrl, next, withCredentials())) {
            end(KCurlFailed, status, QStringLiteral("the redirect to %1 was refused").arg(next.toDisplayString()));
            return;
        }
        ++mRedirects;
        mUrl = next;
        // As browsers do: a 303 asks for the new place with a GET.
        if (status == 303 && mMethod != Method::Head)
            mMethod = Method::Get;
        if (mMethod == Method::Put && !rewindBody()) {
            end(KCurlFileError, status, QStringLiteral("cannot read %1 again").arg(localPath()));
            return;
        }
        onActivity();
        mService->enqueue(this);
        return;
    }
    int code = KCurlFailed;
    QString error;
    if (!complete(&code, &error)) {
        end(code, status, error);
        return;
    }
    end(KCurlOK, status, QString());
}

void KCurl::end(int code, int httpCode, const QString &reason)
{
    if (mEnded)
        return;
    mEnded = true;
    for (QTimer *timer : {mTransferTimer, mStallTimer}) {
        if (timer)
            timer->stop();
    }
    KCurlService *service = mService;
    // Its connection goes back to the host's cache, or is closed when the
    // reply was cut off.
    abandonRequest();
    mService = nullptr;
    if (code != KCurlOK)
        discard();
    mResult = KCurlResult{code, httpCode, code == KCurlOK ? QString() : reason, mObject};
    if (!service)
        service = KCurlService::instance();
    if (service)
        service->finished(this);
}
