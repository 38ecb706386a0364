#include "NotificationCenter.h"

#include "Log.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>
#include <vector>

NotificationCenter::NotificationCenter(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && !parent && thread() != app->thread())
        moveToThread(app->thread());
}

NotificationCenter::~NotificationCenter()
{
    for (auto &[id, entry] : mEntries)
        disconnect(entry.ownerGone);
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never destroyed: objects of every lifetime, static ones among them,
    // remove their observations in their destructors, to the very end of
    // the process.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(QObject *observer, Handler handler,
                                                              const QString &name, QObject *sender)
{
    QMutexLocker lock(&mMutex);
    const ObserverId id = mNextId++;
    Entry entry{observer, std::move(handler), name, sender, sender == nullptr, {}};
    if (observer) {
        entry.ownerGone = connect(observer, &QObject::destroyed, this, [this, id] { removeObserver(id); },
                                  Qt::DirectConnection);
    }
    mEntries.emplace(id, std::move(entry));
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    QMutexLocker lock(&mMutex);
    auto it = mEntries.find(id);
    if (it == mEntries.end())
        return;
    disconnect(it->second.ownerGone);
    mEntries.erase(it);
}

void NotificationCenter::removeObserver(QObject *observer)
{
    removeObserver(observer, QString(), nullptr);
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name, QObject *sender)
{
    QMutexLocker lock(&mMutex);
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        const Entry &e = it->second;
        const bool matches = e.observer == observer && (name.isEmpty() || e.name == name)
                             && (!sender || e.sender == sender);
        if (matches) {
            disconnect(e.ownerGone);
            it = mEntries.erase(it);
        } else {
            ++it;
        }
    }
}

void NotificationCenter::post(const QString &name, QObject *sender, const QVariantMap &userInfo)
{
    if (isMainThread()) {
        deliver(Notification{name, sender, userInfo});
        return;
    }
    // The sender may be gone by the time the main thread gets to it; the
    // observers then see a null sender rather than a dangling one.
    QPointer<QObject> guardedSender(sender);
    QMetaObject::invokeMethod(
        this,
        [this, name, guardedSender, userInfo] {
            try {
                deliver(Notification{name, guardedSender.data(), userInfo});
            } catch (const std::exception &e) {
                Log::write("Notification %@: an observer threw %@", name, e.what());
            }
        },
        Qt::QueuedConnection);
}

// Observers are called without the lock held, so that they may post, add and
// remove; each one is looked up again just before its call, so that one
// removed meanwhile is skipped.
void NotificationCenter::deliver(const Notification &notification)
{
    std::vector<ObserverId> ids;
    {
        QMutexLocker lock(&mMutex);
        ids.reserve(mEntries.size());
        for (const auto &[id, e] : mEntries) {
            const bool nameMatches = e.name.isEmpty() || e.name == notification.name;
            const bool senderMatches = e.anySender || (e.sender && e.sender == notification.sender);
            if (nameMatches && senderMatches)
                ids.push_back(id);
        }
    }
    for (ObserverId id : ids) {
        Handler handler;
        {
            QMutexLocker lock(&mMutex);
            auto it = mEntries.find(id);
            if (it == mEntries.end())
                continue;
            handler = it->second.handler;
        }
        handler(notification);
    }
}

// Without an application there is no main loop to queue onto: deliver at once.
bool NotificationCenter::isMainThread() const
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
