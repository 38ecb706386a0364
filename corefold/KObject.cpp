/*
 * Connects property change signals to callbacks through KeyValueObservation objects, and copies
 * values between user defaults and object properties.
 */
#include "KObject.h"

#include "KeyValueObservation.h"

#include <QMetaProperty>

namespace KObject {

int addObserver(QObject *object, QObject *observer, const QStringList &keyPaths, ObservingOptions options,
                void *context, ObserveFunction observe)
{
    if (!object || !observe)
        return 0;
    int observed = 0;
    for (const QString &key : keyPaths) {
        // Keys are looked up as Latin-1 property names; a missing property, or one without a
        // notify signal, is skipped without a log.
        const int index = object->metaObject()->indexOfProperty(key.toLatin1().constData());
        if (index < 0)
            continue;
        const QMetaProperty property = object->metaObject()->property(index);
        if (!property.hasNotifySignal())
            continue;
        // When no observer is passed, the object itself is given as the observer.
        auto *observation = new KeyValueObservation(object, property, options, context, observe,
                                                    observer ? observer : object);
        // The initial call comes right after the observation is created, before any change.
        if (options & ObservingInitial)
            observation->notifyInitial();
        ++observed;
    }
    return observed;
}

void loadAndSetUserDefaults(QObject *object, const QVariantMap &defaults, UserDefaults &userDefaults)
{
    if (!object)
        return;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        QVariant value = userDefaults.value(it.key());
        // A stored value wins over the dictionary's; when neither is valid, the property is left
        // alone.
        if (!value.isValid())
            value = it.value();
        if (value.isValid())
            object->setProperty(it.key().toUtf8().constData(), value);
    }
}

void setupUserDefaults(const QVariantMap &defaults, UserDefaults &userDefaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        // Existing values are never overwritten, and synchronize runs once, after the loop.
        if (!userDefaults.value(it.key()).isValid())
            userDefaults.setValue(it.key(), it.value());
    }
    userDefaults.synchronize();
}

} // namespace KObject
