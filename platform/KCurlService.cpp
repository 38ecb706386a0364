/*
 * Drives libcurl's multi interface from the Qt event loop. libcurl's socket and timer requests
 * become socket notifiers and a single-shot timer; when these fire, perform() calls
 * curl_multi_socket_action and afterPerform() reports progress and hands finished handles back to
 * their transfers. Each transfer is owned in mTransfers from start() until deliver() passes it to
 * its target through a queued call. The counts in mRunning and the queues in mWaiting hold each
 * host to KCurl::kMaxConnectionsPerHost. Starts from other threads wait in a process-wide list
 * under s_pendingLock until runPending() runs them on the main thread; finalize() and
 * forgetTarget() also drain that list.
 */
#include "KCurlService.h"

#include "KCurl.h"
#include "KCurlTarget.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Set by ensure(); cleared by finalize() and by the destructor.
KCurlService *s_self = nullptr;

// Guards the pending starts: transfers started on other threads that the
// main thread has not run yet. They are kept apart from the service, which
// may not exist yet when they are started.
QMutex s_pendingLock;

// Idle connections kept for reuse, over all hosts.
constexpr long kKeptConnections = 32;

// Returns false before the application exists, so ensure() then makes no service.
bool IsMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Requests to one scheme, host and port share connections.
QString HostKey(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + QStringLiteral("://") + url.host().toLower() + u':'
           + QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

} // namespace

struct KCurlService::Callbacks {
    // self is the service, given to libcurl as SOCKETDATA and TIMERDATA in the constructor;
    // returning 0 tells libcurl the call succeeded.
    static int socket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        static_cast<KCurlService *>(self)->watch(socket, what);
        return 0;
    }
    static int timer(CURLM *, long milliseconds, void *self)
    {
        static_cast<KCurlService *>(self)->setTimer(milliseconds);
        return 0;
    }
};

void KCurlInitialize()
{
    KCurlService::ensure();
}

void KCurlFinalize()
{
    KCurlService::finalize();
}

KCurlService::KCurlService(QObject *parent) : QObject(parent)
{
    static std::once_flag initialized;
    // The global init runs once per process, even when a new service is made after finalize().
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURLM *multi = curl_multi_init();
    mMulti = multi;
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Callbacks::socket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Callbacks::timer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    // The host limit is kept by the waiting lists here; libcurl's own is a
    // second guard.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(KCurl::kMaxConnectionsPerHost));
    // This caps libcurl's cache of idle connections over all hosts together.
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
    // Every request runs on this one thread: the share needs no locks.
    CURLSH *share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    mShare = share;
    mTimer.setSingleShot(true);
    // The timeout tells libcurl to act on its time-outs rather than on a socket.
    connect(&mTimer, &QTimer::timeout, this, [this] { perform(CURL_SOCKET_TIMEOUT, 0); });

    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification &) { cancelAll(KCurlCancelled, QStringLiteral("the transfer was cancelled")); },
        KCurlCancelTransferNotification);
}

// Reached by KCurlFinalize() after every transfer has been delivered, or
// with the application when the service set itself up: targets may be gone
// by then, so what is left ends without callbacks.
KCurlService::~KCurlService()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (s_self == this)
        s_self = nullptr;
    mClosing = true;
    // The map is emptied first, so nothing looks a transfer up while it is destroyed. Each one
    // leaves its request and loses its service while the multi handle still exists. mClosing keeps
    // release() from launching waiting requests.
    std::map<KCurl *, std::unique_ptr<KCurl>> transfers;
    transfers.swap(mTransfers);
    for (auto &[curl, owned] : transfers) {
        curl->abandonRequest();
        curl->mService = nullptr;
    }
    transfers.clear();
    mTimer.stop();
    curl_multi_cleanup(static_cast<CURLM *>(mMulti));
    curl_share_cleanup(static_cast<CURLSH *>(mShare));
    // Notifiers already dropped by watch() were handed to deleteLater; these are the ones still
    // held.
    for (auto &[socket, watch] : mWatches) {
        delete watch.read;
        delete watch.write;
    }
}

KCurlService *KCurlService::instance()
{
    return s_self;
}

KCurlService *KCurlService::ensure()
{
    // Only the main thread makes the service; on another thread this returns null when there is
    // none.
    if (!s_self && IsMainThread()) {
        // Parented to the application so that a service nobody finalizes
        // still goes before the application does.
        s_self = new KCurlService(QCoreApplication::instance());
    }
    return s_self;
}

std::vector<KCurlService::PendingStart> &KCurlService::pending()
{
    // A function-local static exists before any service does; callers take s_pendingLock around
    // it.
    static std::vector<PendingStart> starts;
    return starts;
}

std::vector<KCurlService::PendingStart> KCurlService::takePending()
{
    QMutexLocker lock(&s_pendingLock);
    std::vector<PendingStart> taken;
    // Swapping under the lock lets the starts run outside it while other threads add more.
    taken.swap(pending());
    return taken;
}

void KCurlService::startFromAnotherThread(std::unique_ptr<KCurl> curl, KCurlTarget *target, const QVariant &object)
{
    QCoreApplication *app = QCoreApplication::instance();
    curl->moveToThread(app->thread());
    {
        QMutexLocker lock(&s_pendingLock);
        pending().push_back(PendingStart{std::move(curl), target, object});
    }
    // The call is queued to the application rather than the service, so it still runs when no
    // service exists yet.
    QMetaObject::invokeMethod(app, &KCurlService::runPending, Qt::QueuedConnection);
}

void KCurlService::runPending()
{
    std::vector<PendingStart> starts = takePending();
    if (starts.empty())
        return;
    // runPending() runs on the main thread, so ensure() can set the service up there. If it still
    // gives none, the starts are destroyed without a callback.
    KCurlService *service = ensure();
    for (PendingStart &start : starts) {
        if (service)
            service->start(std::move(start.curl), start.target, start.object);
    }
}

void KCurlService::finalize()
{
    // Transfers still waiting for their start end as cancelled too.
    for (PendingStart &start : takePending()) {
        // A start with no target is dropped; the others are ended as cancelled and delivered at
        // once.
        if (!start.target)
            continue;
        KCurl *curl = start.curl.get();
        curl->mObject = start.object;
        curl->mEnded = true;
        curl->mResult = KCurlResult{KCurlCancelled, 0, QStringLiteral("the transfer service shut down"), start.object};
        const KCurlResult result = curl->mResult;
        curl->deliver(std::move(start.curl), start.target, result);
    }
    KCurlService *service = s_self;
    if (!service)
        return;
    service->cancelAll(KCurlCancelled, QStringLiteral("the transfer service shut down"));
    // The event loop may not turn again: deliver what is queued now.
    std::vector<KCurl *> ended;
    // cancelAll() may add ended transfers, so the list is taken after it; deliver() skips any that
    // have not ended.
    for (const auto &[curl, owned] : service->mTransfers)
        ended.push_back(curl);
    for (KCurl *curl : ended)
        service->deliver(curl);
    // s_self is cleared before the delete, so instance() gives null from here on.
    s_self = nullptr;
    delete service;
}

void KCurlService::start(std::unique_ptr<KCurl> curl, KCurlTarget *target, const QVariant &object)
{
    // The pointer is the map key and is taken before the move. The transfer is in the map before
    // run(), so a transfer that ends at once still finds itself there.
    KCurl *raw = curl.get();
    raw->mTarget = target;
    raw->mObject = object;
    mTransfers.emplace(raw, std::move(curl));
    raw->run(this);
}

void KCurlService::enqueue(KCurl *curl)
{
    const QString key = HostKey(curl->mUrl);
    curl->mHostKey = key;
    // operator[] makes a zero count for a new host. At the limit, the request queues; for example,
    // with a limit of 2 and two running, the third waits.
    if (mRunning[key] < KCurl::kMaxConnectionsPerHost) {
        launch(curl);
        return;
    }
    // The flag tells release() to take the request off the queue rather than detach a handle.
    curl->mWaiting = true;
    mWaiting[key].push_back(curl);
}

void KCurlService::launch(KCurl *curl)
{
    // A request that fails here ends without taking one of its host's places.
    if (!curl->prepareRequest()) {
        curl->end(KCurlFailed, 0, QStringLiteral("the request could not be sent"));
        return;
    }
    if (curl_multi_add_handle(static_cast<CURLM *>(mMulti), static_cast<CURL *>(curl->mHandle)) != CURLM_OK) {
        curl->end(KCurlFailed, 0, QStringLiteral("the request could not be sent"));
        return;
    }
    curl->mAttached = true;
    ++mRunning[curl->mHostKey];
    curl->onActivity();
}

void KCurlService::release(KCurl *curl)
{
    // A waiting request never joined the multi handle, so it only leaves the queue.
    if (curl->mWaiting) {
        curl->mWaiting = false;
        std::deque<KCurl *> &waiting = mWaiting[curl->mHostKey];
        waiting.erase(std::remove(waiting.begin(), waiting.end(), curl), waiting.end());
        if (waiting.empty())
            mWaiting.erase(curl->mHostKey);
        return;
    }
    if (!curl->mAttached)
        return;
    curl->mAttached = false;
    curl_multi_remove_handle(static_cast<CURLM *>(mMulti), static_cast<CURL *>(curl->mHandle));
    const QString key = curl->mHostKey;
    // A host's entry goes when its count reaches 0, keeping the map to hosts with running
    // requests.
    if (--mRunning[key] <= 0)
        mRunning.erase(key);
    // While the service is destroyed, nothing new is launched into the multi handle being torn
    // down.
    if (!mClosing)
        launchWaiting(key);
}

void KCurlService::launchWaiting(const QString &hostKey)
{
    auto found = mWaiting.find(hostKey);
    // The lookup is repeated after each launch, so no stale iterator is used if mWaiting changed
    // during launch.
    while (found != mWaiting.end() && !found->second.empty() && mRunning[hostKey] < KCurl::kMaxConnectionsPerHost) {
        KCurl *next = found->second.front();
        found->second.pop_front();
        next->mWaiting = false;
        launch(next);
        found = mWaiting.find(hostKey);
    }
    if (found != mWaiting.end() && found->second.empty())
        mWaiting.erase(found);
    // The loop's operator[] may have added a zero count for the host; it is removed here.
    if (mRunning.count(hostKey) && mRunning[hostKey] == 0)
        mRunning.erase(hostKey);
}

void KCurlService::watch(qintptr socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto found = mWatches.find(socket);
        if (found == mWatches.end())
            return;
        // Perhaps inside the notifier's own signal: it goes later, and
        // stops watching now.
        for (QSocketNotifier *notifier : {found->second.read, found->second.write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        mWatches.erase(found);
        return;
    }
    // The first call for a socket makes both notifiers; later calls only switch them. For example,
    // CURL_POLL_OUT enables the write notifier and disables the read one.
    Watch &watch = mWatches[socket];
    if (!watch.read) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(watch.read, &QSocketNotifier::activated, this, [this, socket] { perform(socket, CURL_CSELECT_IN); });
        connect(watch.write, &QSocketNotifier::activated, this,
                [this, socket] { perform(socket, CURL_CSELECT_OUT); });
    }
    watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void KCurlService::setTimer(long milliseconds)
{
    // Acted on from the event loop: libcurl may not be called from inside
    // its own callbacks.
    if (milliseconds < 0)
        mTimer.stop();
    else
        mTimer.start(static_cast<int>(std::min<long>(milliseconds, 24L * 3600 * 1000)));
}

void KCurlService::perform(qintptr socket, int events)
{
    int running = 0;
    // The count of running handles is not used; ended requests are read from libcurl's messages in
    // afterPerform().
    curl_multi_socket_action(static_cast<CURLM *>(mMulti), static_cast<curl_socket_t>(socket), events, &running);
    afterPerform();
}

void KCurlService::afterPerform()
{
    // Targets may cancel, start or go away in their progress callbacks, or
    // shut the service down: each step looks again at what is left.
    QPointer<KCurlService> self(this);
    // The transfers are gathered first, because a progress callback may add or remove entries in
    // mTransfers.
    std::vector<KCurl *> progressed;
    for (const auto &[curl, owned] : mTransfers) {
        if (curl->mDownloadChanged || curl->mUploadChanged)
            progressed.push_back(curl);
    }
    for (KCurl *curl : progressed) {
        if (!self)
            return;
        if (mTransfers.count(curl))
            curl->reportProgress();
    }
    if (!self)
        return;
    std::vector<std::pair<KCurl *, CURLcode>> done;
    int left = 0;
    // All messages are drained before any is acted on, since requestDone may lead into callbacks.
    while (CURLMsg *message = curl_multi_info_read(static_cast<CURLM *>(mMulti), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        char *owner = nullptr;
        // CURLINFO_PRIVATE holds the transfer's own pointer, stored on its easy handle.
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        done.emplace_back(reinterpret_cast<KCurl *>(owner), message->data.result);
    }
    for (const auto &[curl, code] : done) {
        // This skips transfers that were already removed, or already detached by an earlier stop.
        if (!mTransfers.count(curl) || !curl->mAttached)
            continue;
        // Releasing first frees the host's place and launches the next waiting request before this
        // one finishes.
        release(curl);
        curl->requestDone(code);
    }
}

void KCurlService::finished(KCurl *curl)
{
    // Queued, so the final callback never runs inside libcurl or inside whatever ended the
    // transfer. The transfer may be gone by then, so deliver() looks it up again.
    QMetaObject::invokeMethod(this, [this, curl] { deliver(curl); }, Qt::QueuedConnection);
}

void KCurlService::deliver(KCurl *curl)
{
    auto it = mTransfers.find(curl);
    // Not found means already delivered or dropped. Not ended means there is nothing to hand over
    // yet.
    if (it == mTransfers.end() || !it->second->mEnded)
        return;
    // The transfer leaves the map before the callback, so the target may delete it or start
    // others. With no target, it is destroyed here unseen.
    std::unique_ptr<KCurl> owned = std::move(it->second);
    mTransfers.erase(it);
    if (KCurlTarget *target = owned->mTarget) {
        const KCurlResult result = owned->mResult;
        curl->deliver(std::move(owned), target, result);
    }
}

void KCurlService::cancelAll(int code, const QString &reason)
{
    // The running transfers are gathered first, and each is checked again, because a stop may
    // remove other transfers.
    std::vector<KCurl *> running;
    for (const auto &[curl, owned] : mTransfers) {
        if (!curl->mEnded)
            running.push_back(curl);
    }
    for (KCurl *curl : running) {
        if (mTransfers.count(curl))
            curl->stop(code, reason);
    }
}

void KCurlService::forgetTarget(KCurlTarget *target)
{
    // The dropped starts are moved out here so that they are destroyed after the lock is released.
    std::vector<std::unique_ptr<KCurl>> dropped;
    {
        QMutexLocker lock(&s_pendingLock);
        std::vector<PendingStart> &starts = pending();
        for (auto it = starts.begin(); it != starts.end();) {
            if (it->target == target) {
                dropped.push_back(std::move(it->curl));
                it = starts.erase(it);
            } else {
                ++it;
            }
        }
    }
    dropped.clear(); // outside the lock: a transfer's destructor may take time
    if (s_self)
        s_self->forgetRunning(target);
}

void KCurlService::forgetRunning(KCurlTarget *target)
{
    std::vector<KCurl *> theirs;
    for (const auto &[curl, owned] : mTransfers) {
        if (curl->mTarget == target)
            theirs.push_back(curl);
    }
    for (KCurl *curl : theirs) {
        // The target is cleared before stop(), so the end of the transfer never reaches it, and
        // deliver() destroys it unseen.
        curl->mTarget = nullptr;
        if (!curl->mEnded)
            curl->stop(KCurlCancelled, QStringLiteral("the transfer's target went away"));
    }
}
