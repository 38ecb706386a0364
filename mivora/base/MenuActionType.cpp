/*
 * Reads a command code from a notification's object, and posts codes boxed as qint32, an integer
 * type the reader accepts.
 */
#include "MenuActionType.h"

#include "MivoraNotifications.h"

#include <limits>

std::optional<MenuActionType> MenuActionCode(const Notification &notification)
{
    const QVariant object = MVNotificationObject(notification);
    switch (object.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong code = object.toLongLong(&ok);
        // A value outside qint32 gives no code instead of wrapping; 4294967296 would otherwise
        // become 0.
        if (ok && code >= std::numeric_limits<MenuActionType>::min() && code <= std::numeric_limits<MenuActionType>::max())
            return MenuActionType(code);
        return std::nullopt;
    }
    // Doubles, strings and a missing object give none.
    default:
        return std::nullopt;
    }
}

void PostMenuAction(MenuActionType code, QObject *sender)
{
    PostMVNotification(MVMenuActionNotification, sender, QVariant::fromValue<qint32>(code));
}
