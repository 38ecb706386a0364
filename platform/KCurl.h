#pragma once

#include "KCurlResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

class KCurlTarget;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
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

// One HTTP transfer, run in the background over the service's network
// access manager: the base of KCurlHead, KCurlDownload and KCurlUpload.
//
// Only the URLs UrlPolicy allows are taken, and only the redirects it allows
// are followed. Credentials (HTTP basic) go with the request, only over
// https or to a loopback host; a transfer that would send them elsewhere is
// refused, and they never reach a log or another transfer.
// Whatever the framing, a body that passes the transfer's cap ends it as too
// large, and no more of it than a small read-ahead is held in memory beyond
// what the transfer keeps.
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

protected:
    // Null unless remote is an http or https URL with a host.
    static QUrl remoteUrl(const QString &remote);
    KCurl(const QUrl &url, const QString &remotePath, const QString &localPath);

    // Hands the transfer to the service, which owns it until it gives it to
    // the target's final callback.
    static void start(std::unique_ptr<KCurl> curl, KCurlTarget *target, const QVariant &object);

    // What a kind of transfer does. open() runs at the start (false, with
    // *error set, ends the transfer with a file error); send() issues the
    // request; receive() takes each piece of a body of a successful status
    // (false ends the transfer with *code and *error); complete() runs after
    // the whole body arrived (the same); discard() drops whatever was kept.
    virtual bool open(QString *error);
    virtual QNetworkReply *send(QNetworkAccessManager &manager, const QNetworkRequest &request) = 0;
    virtual bool receive(const QByteArray &piece, int *code, QString *error);
    virtual bool complete(int *code, QString *error);
    virtual void discard();
    // Hands the finished transfer to the target's final callback.
    virtual void deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result) = 0;
    // The reply's header text (status line, then one "Name: value" line per
    // field), and its Last-Modified date; available from the reply's
    // headers on.
    QString headerText() const { return mHeaderText; }
    QDateTime lastModified() const { return mLastModified; }
    // The cap on the body this transfer keeps.
    virtual qint64 bodyCap() const { return kMaxMemoryBytes; }

    const QUrl &url() const { return mUrl; }
    // Drops a running reply without telling anyone; for subclasses whose
    // reply reads from something they own and destroy first.
    void abandonReply();

private:
    friend class KCurlService;

    // Called by the service on the main thread.
    void run();
    void stop(int code, const QString &reason);
    qint64 effectiveBodyCap() const;

    void onMetaData();
    void onReadyRead();
    void onProgress(qint64 current, qint64 total, bool upload);
    void onActivity();
    void onFinished();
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
    QPointer<QNetworkReply> mReply;
    QTimer *mConnectTimer = nullptr;
    QTimer *mTransferTimer = nullptr;
    QTimer *mStallTimer = nullptr;
    bool mErrorStatus = false;
    bool mEnded = false;
    KCurlResult mResult;
    int mStopCode = KCurlOK;
    QString mStopReason;
    qint64 mReceived = 0;
    QString mHeaderText;
    QDateTime mLastModified;
};
