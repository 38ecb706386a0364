#pragma once

#include "KCurlResult.h"

#include <QObject>
#include <QVariant>

#include <map>
#include <memory>

class KCurl;
class KCurlTarget;
class QNetworkAccessManager;

// The one network access manager behind every transfer, and the transfers
// it runs: it owns each from its start until its final callback, which it
// delivers from the main thread's event loop. Main thread only.
class KCurlService : public QObject {
    Q_OBJECT

public:
    ~KCurlService() override;

    // The running service; null before KCurlInitialize() (or the first
    // transfer) and after KCurlFinalize().
    static KCurlService *instance();
    // The running service, set up when there is none.
    static KCurlService *ensure();
    static void finalize();

    void start(std::unique_ptr<KCurl> curl, KCurlTarget *target, const QVariant &object);
    // A transfer ended: its final callback is queued.
    void finished(KCurl *curl);
    // Stops every running transfer with that code and reason.
    void cancelAll(int code, const QString &reason);
    // Drops the target's transfers without calling it.
    void forgetTarget(KCurlTarget *target);

private:
    explicit KCurlService(QObject *parent);

    void deliver(KCurl *curl);

    QNetworkAccessManager *mManager;
    // Running transfers and ended ones whose callback is still queued.
    std::map<KCurl *, std::unique_ptr<KCurl>> mTransfers;
};
