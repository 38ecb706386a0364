#pragma once

#include "KCurlResult.h"

#include <QObject>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

class KCurl;
class KCurlTarget;

// The transfers that run: it owns each from its start until its final callback, which it
// delivers from the main thread's event loop. Main thread only, but for
// startFromAnotherThread().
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
    // Any thread: the transfer is held as a pending start at once and run
    // by the main thread's event loop. Forgetting its target before then
    // drops it unseen.
    static void startFromAnotherThread(std::unique_ptr<KCurl> curl, KCurlTarget *target, const QVariant &object);
    // A transfer ended: its final callback is queued.
    void finished(KCurl *curl);
    // Stops every running transfer with that code and reason.
    void cancelAll(int code, const QString &reason);
    // Drops the target's transfers, running and pending, without calling
    // it; with or without a running service.
    static void forgetTarget(KCurlTarget *target);

private:
    struct PendingStart {
        std::unique_ptr<KCurl> curl;
        KCurlTarget *target;
        QVariant object;
    };

    explicit KCurlService(QObject *parent);

    void deliver(KCurl *curl);
    void forgetRunning(KCurlTarget *target);
    // The pending starts, under s_pendingLock; and taken out of the list.
    static std::vector<PendingStart> &pending();
    static std::vector<PendingStart> takePending();
    static void runPending();

    // Running transfers and ended ones whose callback is still queued.
    std::map<KCurl *, std::unique_ptr<KCurl>> mTransfers;
};
