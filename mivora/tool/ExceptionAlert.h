#pragma once

#include <QCoreApplication>
#include <QString>

// The alert that reports a database exception to the user: title
// "Exception!", the text shown literally, one button "OK". It is queued to
// the main thread and shown without a nested event loop, so it may be
// posted from any thread and while a transaction holds the store's lock.
class ExceptionAlert {
    Q_DECLARE_TR_FUNCTIONS(ExceptionAlert)

public:
    static void post(const QString &text);
};
