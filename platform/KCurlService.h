#pragma once

#include "KCurlResult.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;

class KCurl;
class KCurlTarget;

// The transfers that run: it owns each from its start until its final callback, which it
// delivers from the main thread's event loop. Main thread only, but for
// startFromAnotherThread().
//
// The requests run in one libcurl multi handle driven by the main thread's
// event loop (curl_multi_socket_action, with a socket notifier per socket
// and one timer): libcurl's callbacks and every report then come on the one
// thread that owns the transfers, so a cancel or a target that goes away
// takes effect at once, and no thread of ours is ever left running. The
// multi handle keeps the connections of each host for reuse, with TLS
// sessions shared between them; at most KCurl::kMaxConnectionsPerHost
// requests of one host run at a time, the rest waiting in turn.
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
    friend class KCurl;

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

    // For KCurl: the TLS session cache (CURLSH *); a request to run, now or
    // when its host has a connection free; a request that ended or was
    // dropped, which frees its place.
    void *share() const { return mShare; }
    void enqueue(KCurl *curl);
    void release(KCurl *curl);

    void launch(KCurl *curl);
    void launchWaiting(const QString &hostKey);
    // Lets libcurl act on a socket (or on its time-out) and then reports
    // progress and handles the requests that ended.
    void perform(qintptr socket, int events);
    void afterPerform();
    // What libcurl asks for: which events of a socket to watch (libcurl's
    // CURL_POLL_* values), and when to act on its time-outs (below 0: no
    // time-out).
    struct Callbacks;
    void watch(qintptr socket, int what);
    void setTimer(long milliseconds);

    // Running transfers and ended ones whose callback is still queued.
    std::map<KCurl *, std::unique_ptr<KCurl>> mTransfers;

    void *mMulti = nullptr; // CURLM *
    void *mShare = nullptr; // CURLSH *
    QTimer mTimer;
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    std::map<qintptr, Watch> mWatches;
    // Requests running per host, and those waiting for one of them to end.
    std::map<QString, int> mRunning;
    std::map<QString, std::deque<KCurl *>> mWaiting;
    bool mClosing = false;
};
