#include "KCurl.h"

#include "KCurlProgress.h"
#include "KCurlService.h"
#include "KCurlTarget.h"
#include "UrlPolicy.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

std::atomic<int> sgConnectionTimeout{5};
std::atomic<int> sgTransferTimeout{30};

// Header text beyond this is dropped; replies do not need more.
constexpr qsizetype kMaxHeaderText = 256 * 1024;
// What the network thread may read ahead of the main thread. Without a
// bound it reads on for as long as the server sends, however far past the
// cap, while the main thread has not yet seen a byte of it.
constexpr qint64 kReadAhead = 256 * 1024;

int Milliseconds(int seconds)
{
    return static_cast<int>(std::min<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max()));
}

bool IsMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

KCurl::KCurl(const QUrl &url, const QString &remotePath, const QString &localPath)
    : mUrl(url), mRemotePath(remotePath), mLocalPath(localPath)
{
}

// A transfer dropped while it runs stops quietly: nobody is told.
KCurl::~KCurl()
{
    abandonReply();
}

void KCurl::abandonReply()
{
    if (!mReply)
        return;
    disconnect(mReply, nullptr, this, nullptr);
    mReply->abort();
    delete mReply;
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

void KCurl::run()
{
    if (!mUserName.isEmpty() && !UrlPolicy::mayCarryCredentials(mUrl)) {
        end(KCurlRefused, 0, QStringLiteral("credentials are sent only over https or to a loopback host"));
        return;
    }
    QString error;
    if (!open(&error)) {
        end(KCurlFileError, 0, error);
        return;
    }

    // A manager of its own: each runs its connections on a network thread of
    // its own, so a server that keeps one busy delays no other transfer.
    auto *manager = new QNetworkAccessManager(this);
    QNetworkRequest request(mUrl);
    const bool withCredentials = !mUserName.isEmpty();
    UrlPolicy::prepare(request, withCredentials);
    // The network layer would otherwise keep credentials per connection and
    // per host and hand them to later transfers that have none.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    if (withCredentials) // sent with the request, so never followed to another host
        request.setRawHeader("Authorization", "Basic " + (mUserName + u':' + mPassword).toUtf8().toBase64());
    mReply = send(*manager, request);
    if (!mReply) {
        end(KCurlFailed, 0, QStringLiteral("the request could not be sent"));
        return;
    }
    mReply->setReadBufferSize(kReadAhead);

    mConnectTimer = new QTimer(this);
    mConnectTimer->setSingleShot(true);
    connect(mConnectTimer, &QTimer::timeout, this, [this] {
        stop(KCurlTimedOut, QStringLiteral("no connection within %1 s").arg(defaultConnectionTimeout()));
    });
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

    QNetworkReply *reply = mReply;
    connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] {
        onActivity();
        mConnectTimer->start(Milliseconds(defaultConnectionTimeout()));
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        mConnectTimer->stop();
        onActivity();
    });
    connect(reply, &QNetworkReply::redirected, this, &KCurl::onActivity);
    connect(reply, &QNetworkReply::metaDataChanged, this, &KCurl::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &KCurl::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 current, qint64 total) { onProgress(current, total, false); });
    connect(reply, &QNetworkReply::uploadProgress, this,
            [this](qint64 current, qint64 total) { onProgress(current, total, true); });
    connect(reply, &QNetworkReply::finished, this, &KCurl::onFinished);
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &KCurl::onFinished, Qt::QueuedConnection);
}

void KCurl::stop(int code, const QString &reason)
{
    if (mEnded || mStopCode != KCurlOK)
        return;
    mStopCode = code;
    mStopReason = reason;
    if (mReply)
        mReply->abort(); // finishes the reply, which ends the transfer
    else
        end(code, 0, reason);
}

void KCurl::onActivity()
{
    if (mStallTimer && !mEnded)
        mStallTimer->start();
}

void KCurl::onMetaData()
{
    if (!mReply || mEnded)
        return;
    mConnectTimer->stop();
    onActivity();
    const int status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return; // a redirect on its way; its own reply follows
    mErrorStatus = status >= 400;

    const bool http2 = mReply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    const QString reasonPhrase = mReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    QString text = QStringLiteral("HTTP/%1 %2 %3").arg(http2 ? QStringLiteral("2") : QStringLiteral("1.1")).arg(status).arg(reasonPhrase);
    for (const auto &[name, value] : mReply->rawHeaderPairs()) {
        const QString line = QStringLiteral("\r\n") + QString::fromLatin1(name) + QStringLiteral(": ")
                             + QString::fromLatin1(value);
        if (text.size() + line.size() > kMaxHeaderText)
            break;
        text += line;
    }
    mHeaderText = text;
    mLastModified = mReply->header(QNetworkRequest::LastModifiedHeader).toDateTime();

    if (mErrorStatus) {
        discard();
        return;
    }
    const QVariant length = mReply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > effectiveBodyCap())
        stop(KCurlTooLarge, QStringLiteral("the reply is larger than %1 bytes").arg(effectiveBodyCap()));
}

void KCurl::onReadyRead()
{
    if (!mReply || mEnded || mStopCode != KCurlOK)
        return;
    const QByteArray piece = mReply->readAll();
    const int status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (piece.isEmpty())
        return;
    // Every body counts toward the cap, kept or not: an error page that
    // never ends would otherwise be read for as long as it is sent.
    mReceived += piece.size();
    if (mReceived > effectiveBodyCap()) {
        stop(KCurlTooLarge, QStringLiteral("the reply is larger than %1 bytes").arg(effectiveBodyCap()));
        return;
    }
    if (mErrorStatus || (status >= 300 && status < 400))
        return;
    int code = KCurlFailed;
    QString error;
    if (!receive(piece, &code, &error))
        stop(code, error);
}

void KCurl::onProgress(qint64 current, qint64 total, bool upload)
{
    onActivity();
    // (0, 0) tells nothing; the end of an upload reports it once more.
    if (mEnded || !mTarget || (current <= 0 && total <= 0))
        return;
    const KCurlProgress progress{std::max<qint64>(total, 0), std::max<qint64>(current, 0)};
    if (upload)
        mTarget->kCurlNotifyUploadProgress(this, progress);
    else
        mTarget->kCurlNotifyDownloadProgress(this, progress);
}

void KCurl::onFinished()
{
    if (mEnded || !mReply)
        return;
    const int status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (mStopCode != KCurlOK) {
        end(mStopCode, status, mStopReason);
        return;
    }
    onReadyRead(); // whatever is left of the body
    if (mStopCode != KCurlOK) {
        end(mStopCode, status, mStopReason);
        return;
    }
    if (status >= 400) {
        end(KCurlHTTPError, status, QString());
        return;
    }
    if (mReply->error() != QNetworkReply::NoError) {
        // A reply that broke off, a refused redirect, a TLS failure: the
        // status (when one came) does not make it a success.
        end(KCurlFailed, status, mReply->errorString());
        return;
    }
    if (status == 0) {
        end(KCurlFailed, 0, QStringLiteral("no HTTP reply"));
        return;
    }
    if (status >= 300 && status < 400) {
        // A redirect status that was not followed (a 300, or one without a
        // Location) carries no document; its body was never kept.
        end(KCurlFailed, status, QStringLiteral("the server answered %1 without the document").arg(status));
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
    for (QTimer *timer : {mConnectTimer, mTransferTimer, mStallTimer}) {
        if (timer)
            timer->stop();
    }
    if (mReply) {
        disconnect(mReply, nullptr, this, nullptr);
        mReply->deleteLater();
        mReply = nullptr;
    }
    if (code != KCurlOK)
        discard();
    mResult = KCurlResult{code, httpCode, code == KCurlOK ? QString() : reason, mObject};
    if (KCurlService *service = KCurlService::instance())
        service->finished(this);
}
