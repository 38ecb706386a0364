/*
 * Stores a notification's value object in its user information under one key, and reads it back
 * from there.
 */
#include "MivoraNotifications.h"

void PostMVNotification(const QString &name, QObject *sender, const QVariant &object)
{
    QVariantMap userInfo;
    // An invalid value adds no key, so reading it back gives an invalid value.
    if (object.isValid())
        userInfo.insert(MVNotificationObjectKey, object);
    NotificationCenter::defaultCenter().post(name, sender, userInfo);
}

QVariant MVNotificationObject(const Notification &notification)
{
    return notification.userInfo.value(MVNotificationObjectKey);
}
