#pragma once

#include "KCurlProgress.h"
#include "KCurlResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

class KCurlService;
class KCurlTarget;
class QTimer;

// Sets the transfer service up before the first transfer, and shuts it down:
// transfers still running then end as cancelled, their targets called before
// KCurlFinalize() returns. Main thread only. A transfer started without
// KCurlInitialize() sets the service up itself, for the application's life.
void KCurlInitialize();
void KCurlFinalize();

// Posting this name on the default notification centre cancels every
// running transfer; each reports KCurlCancelled to its target.
inline const QString KCurlCancelTransferNotification = QStringLiteral("KCurlCancelTransferNotification");

// One HTTP transfer, run in the background by the service's connections:
// the base of KCurlHead, KCurlDownload and KCurlUpload.
//
// Only the URLs UrlPolicy allows are taken, and only the redirects it allows
// are followed. Transfers to one host share its kept-alive connections, at
// most kMaxConnectionsPerHost of them; the others to that host wait for
// one. Credentials (HTTP basic, or named in the URL) go with the request,
// only over https or to a loopback host; a transfer that would send them
// elsewhere is refused, and they never reach a log or another transfer.
// Whatever the framing, a body that passes the transfer's cap ends it as too
// large, and no more of it than a small read-ahead is held in memory beyond
// what the transfer keeps. A reply header of more than kMaxHeaderBytes ends
// it at once as failed ("header too large"), its connection closed.
// Certificates and host names of https servers are always checked against
// the system's certificate store.
// The connection time-out bounds connecting; the transfer time-out the whole
// transfer, or, when it is 0, any stretch without progress (which then lasts
// the default transfer time-out).
class KCurl : public QObject {
    Q_OBJECT

public:
    ~KCurl() override;

    // The values given at creation.
    QString remotePath() const { return mRemotePath; }
    QString localPath() const { return mLocalPath; }
    // The reply's Last-Modified date, from its headers on; invalid when it
    // had none.
    QDateTime lastModified() const { return mLastModified; }

    // Before the start: HTTP credentials, and this transfer's time-out in
    // seconds (0: no limit on the whole transfer; below 0: the default).
    void setUserName(const QString &userName, const QString &password);
    void setTransferTimeout(int seconds);
    // Before the start: a lower cap on the body than the kind's own, for
    // callers that cannot use more (0 keeps the kind's cap).
    void setMaxBodySize(qint64 bytes);

    // Seconds; taken by transfers started afterwards. Values below 1 are
    // taken as 1.
    static void setDefaultConnectionTimeout(int seconds);
    static void setDefaultTransferTimeout(int seconds);
    static int defaultConnectionTimeout();
    static int defaultTransferTimeout();

    // Body caps: a reply kept in memory, and one written to a file.
    static constexpr qint64 kMaxMemoryBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxFileBytes = 1024LL * 1024 * 1024;
    // The most header bytes of the replies to one request (each redirect
    // followed starts anew), and the requests run, so the connections used,
    // to one host at a time.
    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;
    static constexpr int kMaxConnectionsPerHost = 6;

protected:
    // Null unless remote is an http or https URL with a host.
    static QUrl remoteUrl(const QString &remote);
    KCurl(const QUrl &url, const QString &remotePath, const QString &localPath);

    // Hands the transfer to the service, which owns it until it gives it to
    // the target's final callback.
    static void start(std::unique_ptr<KCurl> curl, KCurlTarget *target, const QVariant &object);

    enum class Method { Head, Get, Put, MakeCollection };

    // What a kind of transfer does. method() is its request; open() runs at
    // the start (false, with *error set, ends the transfer with a file
    // error); receive() takes each piece of a body of a successful status
    // (false ends the transfer with *code and *error); complete() runs after
    // the whole body arrived (the same); discard() drops whatever was kept.
    // A request with a body (Put) gives its size and its bytes: readBody()
    // fills at most max bytes and returns how many (0 at the end, below 0
    // with *error set on a failure), rewindBody() starts it again.
    virtual Method method() const = 0;
    virtual bool open(QString *error);
    virtual bool receive(const QByteArray &piece, int *code, QString *error);
    virtual bool complete(int *code, QString *error);
    virtual void discard();
    virtual qint64 bodySize() const { return 0; }
    virtual qint64 readBody(char *into, qint64 max, QString *error);
    virtual bool rewindBody() { return true; }
    // Hands the finished transfer to the target's final callback.
    virtual void deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result) = 0;
    // The reply's header text (status line, then one "Name: value" line per
    // field); available from the reply's headers on.
    QString headerText() const { return mHeaderText; }
    // The cap on the body this transfer keeps.
    virtual qint64 bodyCap() const { return kMaxMemoryBytes; }

    const QUrl &url() const { return mUrl; }
    // Stops a running request without telling anyone; for subclasses whose
    // request reads from something they own and destroy first.
    void abandonRequest();

private:
    friend class KCurlService;
    struct Callbacks;

    // Called by the service on the main thread.
    void run(KCurlService *service);
    void stop(int code, const QString &reason);
    qint64 effectiveBodyCap() const;
    bool withCredentials() const;

    // One request of the transfer: the first, and one per redirect followed.
    // Sets up the handle for mUrl; false when libcurl refuses it.
    bool prepareRequest();
    // The current request ended with libcurl's code: the transfer ends, or
    // follows a redirect.
    void requestDone(int curlCode);
    void headerLine(const char *line, size_t size);
    void headerEnd();
    bool bodyPiece(const char *data, size_t size);
    void progressed(qint64 downloadTotal, qint64 downloadNow, qint64 uploadTotal, qint64 uploadNow);
    void reportProgress();
    int responseCode() const;
    void onActivity();
    void end(int code, int httpCode, const QString &reason);

    QUrl mUrl;
    QString mRemotePath;
    QString mLocalPath;
    QString mUserName;
    QString mPassword;
    int mTransferTimeout = -1;
    qint64 mMaxBodySize = 0;

    // Run state, main thread only.
    KCurlTarget *mTarget = nullptr;
    QVariant mObject;
    // The service that runs it, from its start to its end.
    KCurlService *mService = nullptr;
    // The libcurl easy handle (CURL *) of the running request and its
    // header list (curl_slist *), or null.
    void *mHandle = nullptr;
    void *mRequestHeaders = nullptr;
    // Set while the handle is in the service's multi handle.
    bool mAttached = false;
    // The host key the transfer counts against while attached or waiting.
    QString mHostKey;
    bool mWaiting = false;
    Method mMethod = Method::Get;
    int mRedirects = 0;
    QByteArray mErrorBuffer;
    QTimer *mTransferTimer = nullptr;
    QTimer *mStallTimer = nullptr;
    bool mEnded = false;
    KCurlResult mResult;
    int mStopCode = KCurlOK;
    QString mStopReason;
    int mStopHttpCode = -1;
    qint64 mReceived = 0;
    // The current reply's header bytes, its status, and whether its
    // header is complete.
    qint64 mHeaderBytes = 0;
    int mStatus = 0;
    bool mHeaderDone = false;
    bool mErrorStatus = false;
    QString mHeaderText;
    QString mNextHeaderText;
    QDateTime mLastModified;
    // Progress noted by libcurl, reported after it returns.
    KCurlProgress mDownload;
    KCurlProgress mUpload;
    bool mDownloadChanged = false;
    bool mUploadChanged = false;
};
