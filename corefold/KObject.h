#pragma once

#include "UserDefaults.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// Operations on any object: observing several properties at once, and
// loading properties from user defaults.
namespace KObject {

enum ObservingOption {
    ObservingNew = 0x01,     // the change holds "new", the value after it
    ObservingOld = 0x02,     // the change holds "old", the value before it
    ObservingInitial = 0x04, // the observer is called once at once
};
Q_DECLARE_FLAGS(ObservingOptions, ObservingOption)

// Called with the key, the observed object, the change ("kind" 1, and "new"
// and "old" as the options ask) and the context given when observing.
using ObserveFunction =
    std::function<void(const QString &keyPath, QObject *object, const QVariantMap &change, void *context)>;

// Observes each key, a property of object with a change signal, with the same
// options and context. The observation ends when the observer or the object is
// destroyed. Keys that are no such property are skipped; the result is the
// number of keys observed.
int addObserver(QObject *object, QObject *observer, const QStringList &keyPaths, ObservingOptions options,
                void *context, ObserveFunction observe);

// For each key: the user-defaults value, else the dictionary's value, set on
// the object's property of that name.
void loadAndSetUserDefaults(QObject *object, const QVariantMap &defaults,
                            UserDefaults &userDefaults = UserDefaults::standard());

// Writes every key user defaults lack with the dictionary's value, then saves.
void setupUserDefaults(const QVariantMap &defaults, UserDefaults &userDefaults = UserDefaults::standard());

} // namespace KObject

Q_DECLARE_OPERATORS_FOR_FLAGS(KObject::ObservingOptions)
