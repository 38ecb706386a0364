#include "KCurlService.h"

#include "KCurl.h"
#include "KCurlTarget.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <vector>

namespace {

KCurlService *s_self = nullptr;

// Guards the pending starts: transfers started on other threads that the
// main thread has not run yet. They are kept apart from the service, which
// may not exist yet when they are started.
QMutex s_pendingLock;

bool IsMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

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
    std::map<KCurl *, std::unique_ptr<KCurl>> transfers;
    transfers.swap(mTransfers);
    transfers.clear();
}

KCurlService *KCurlService::instance()
{
    return s_self;
}

KCurlService *KCurlService::ensure()
{
    if (!s_self && IsMainThread()) {
        // Parented to the application so that a service nobody finalizes
        // still goes before the application does.
        s_self = new KCurlService(QCoreApplication::instance());
    }
    return s_self;
}

std::vector<KCurlService::PendingStart> &KCurlService::pending()
{
    static std::vector<PendingStart> starts;
    return starts;
}

std::vector<KCurlService::PendingStart> KCurlService::takePending()
{
    QMutexLocker lock(&s_pendingLock);
    std::vector<PendingStart> taken;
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
    QMetaObject::invokeMethod(app, &KCurlService::runPending, Qt::QueuedConnection);
}

void KCurlService::runPending()
{
    std::vector<PendingStart> starts = takePending();
    if (starts.empty())
        return;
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
    for (const auto &[curl, owned] : service->mTransfers)
        ended.push_back(curl);
    for (KCurl *curl : ended)
        service->deliver(curl);
    s_self = nullptr;
    delete service;
}

void KCurlService::start(std::unique_ptr<KCurl> curl, KCurlTarget *target, const QVariant &object)
{
    KCurl *raw = curl.get();
    raw->mTarget = target;
    raw->mObject = object;
    mTransfers.emplace(raw, std::move(curl));
    raw->run();
}

void KCurlService::finished(KCurl *curl)
{
    QMetaObject::invokeMethod(this, [this, curl] { deliver(curl); }, Qt::QueuedConnection);
}

void KCurlService::deliver(KCurl *curl)
{
    auto it = mTransfers.find(curl);
    if (it == mTransfers.end() || !it->second->mEnded)
        return;
    std::unique_ptr<KCurl> owned = std::move(it->second);
    mTransfers.erase(it);
    if (KCurlTarget *target = owned->mTarget) {
        const KCurlResult result = owned->mResult;
        curl->deliver(std::move(owned), target, result);
    }
}

void KCurlService::cancelAll(int code, const QString &reason)
{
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
        curl->mTarget = nullptr;
        if (!curl->mEnded)
            curl->stop(KCurlCancelled, QStringLiteral("the transfer's target went away"));
    }
}
