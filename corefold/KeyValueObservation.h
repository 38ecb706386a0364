#pragma once

#include "KObject.h"

#include <QMetaProperty>
#include <QObject>

// One observed property: connected to the property's change signal, it calls
// the observer's function with the change. Owned by the observer, so that it
// goes with it; the connection goes with the observed object.
class KeyValueObservation : public QObject {
    Q_OBJECT

public:
    KeyValueObservation(QObject *object, const QMetaProperty &property, KObject::ObservingOptions options,
                        void *context, KObject::ObserveFunction observe, QObject *owner);

    void notifyInitial();

public slots:
    void changed();

private:
    QObject *mObject;
    QMetaProperty mProperty;
    KObject::ObservingOptions mOptions;
    void *mContext;
    KObject::ObserveFunction mObserve;
    QVariant mOld;
};
