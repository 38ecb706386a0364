/*
 * Tracks one property of a QObject. Each notify signal triggers changed(), which reads the
 * property and passes the new and previous values, as the options ask, to the observer's function.
 * mOld keeps the last value seen and is first read at construction, so each change reports the
 * value that came before it.
 */
#include "KeyValueObservation.h"

KeyValueObservation::KeyValueObservation(QObject *object, const QMetaProperty &property,
                                         KObject::ObservingOptions options, void *context,
                                         KObject::ObserveFunction observe, QObject *owner)
    : QObject(owner), mObject(object), mProperty(property), mOptions(options), mContext(context),
      mObserve(std::move(observe)), mOld(property.read(object))
{
    const int slot = metaObject()->indexOfSlot("changed()");
    // The slot is looked up by its signature because the connect overload taking a QMetaMethod
    // signal also needs the slot as a QMetaMethod.
    connect(object, property.notifySignal(), this, metaObject()->method(slot));
    connect(object, &QObject::destroyed, this, &QObject::deleteLater);
}

void KeyValueObservation::notifyInitial()
{
    // Reports the value read at construction as "new" and never includes an "old" entry.
    QVariantMap change{{QStringLiteral("kind"), 1}};
    if (mOptions & KObject::ObservingNew)
        change.insert(QStringLiteral("new"), mOld);
    mObserve(QString::fromLatin1(mProperty.name()), mObject, change, mContext);
}

void KeyValueObservation::changed()
{
    const QVariant now = mProperty.read(mObject);
    QVariantMap change{{QStringLiteral("kind"), 1}};
    if (mOptions & KObject::ObservingNew)
        change.insert(QStringLiteral("new"), now);
    if (mOptions & KObject::ObservingOld)
        change.insert(QStringLiteral("old"), mOld);
    mOld = now;
    mObserve(QString::fromLatin1(mProperty.name()), mObject, change, mContext);
}
