#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <map>

struct Notification {
    QString name;
    QObject *sender = nullptr;
    QVariantMap userInfo;
};

// Notifications by name, with a sender and a dictionary. A post on the main
// thread reaches every matching observer before post() returns, in the order
// the observers were added; a post from any other thread is queued onto the
// main thread, so observers always run there. An observer may add or remove
// observers (itself included) while it is being called: one removed before
// its turn is not called, one added is called from the next post on.
class NotificationCenter : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const Notification &)>;
    using ObserverId = quint64;

    explicit NotificationCenter(QObject *parent = nullptr);
    ~NotificationCenter() override;

    // The application's centre.
    static NotificationCenter &defaultCenter();

    // Calls handler for notifications with the name (any name when empty)
    // from the sender (any sender when null). The observation ends when the
    // observer object is destroyed, or when it is removed.
    ObserverId addObserver(QObject *observer, Handler handler, const QString &name, QObject *sender = nullptr);

    void removeObserver(ObserverId id);
    // Every observation the observer holds.
    void removeObserver(QObject *observer);
    // The observer's observations of that name (any when empty) and sender
    // (any when null).
    void removeObserver(QObject *observer, const QString &name, QObject *sender = nullptr);

    void post(const QString &name, QObject *sender = nullptr, const QVariantMap &userInfo = {});

private:
    struct Entry {
        QObject *observer;
        Handler handler;
        QString name;
        QPointer<QObject> sender;
        bool anySender;
        QMetaObject::Connection ownerGone;
    };

    void deliver(const Notification &notification);
    bool isMainThread() const;

    mutable QMutex mMutex;
    std::map<ObserverId, Entry> mEntries;
    ObserverId mNextId = 1;
};
