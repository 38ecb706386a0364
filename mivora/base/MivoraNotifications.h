#pragma once

#include "NotificationCenter.h"

#include <QString>
#include <QVariant>

// The reader's notifications, posted on NotificationCenter::defaultCenter().
//
// A notification whose object is a value (a command code, a URL, a settings
// key) carries it in the user information under MVNotificationObjectKey;
// one whose object is itself a component travels with it as the sender.
//
// name                                 object
// MVMenuActionNotification             MenuActionType code (int)
// MVFeedSchemePostedNotification       the "http://" URL of a "feed://" link
// MVRSSWillReloadNotification          sender: the subscription outline
// MVRSSDidReloadNotification           none
// MVUserDefaultsDidChangeNotification  the changed user-defaults key
// MVPasswordDidChangeNotification      any
// MVSyncWillStartNotification          none (a synchronisation starts)
// MVSyncDidEndNotification             none (it ended; the store is free again)
inline const QString MVMenuActionNotification = QStringLiteral("MVMenuActionNotification");
inline const QString MVFeedSchemePostedNotification = QStringLiteral("MVFeedSchemePostedNotification");
inline const QString MVRSSWillReloadNotification = QStringLiteral("MVRSSWillReloadNotification");
inline const QString MVRSSDidReloadNotification = QStringLiteral("MVRSSDidReloadNotification");
inline const QString MVUserDefaultsDidChangeNotification = QStringLiteral("MVUserDefaultsDidChangeNotification");
inline const QString MVPasswordDidChangeNotification = QStringLiteral("MVPasswordDidChangeNotification");
inline const QString MVSyncWillStartNotification = QStringLiteral("MVSyncWillStartNotification");
inline const QString MVSyncDidEndNotification = QStringLiteral("MVSyncDidEndNotification");

inline const QString MVNotificationObjectKey = QStringLiteral("object");

// Posts the notification with the value as its object (none when invalid).
void PostMVNotification(const QString &name, QObject *sender, const QVariant &object = {});

// The value a notification carries as its object; invalid when none.
QVariant MVNotificationObject(const Notification &notification);
