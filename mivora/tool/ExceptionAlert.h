#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

// The alerts of the reader's files and store: queued to the main thread and
// shown without a nested event loop, so they may be posted from any thread
// and while a transaction holds the store's lock. Each shows in front of the
// main window, modal to it (to the application while there is none), so
// that none opens unseen behind it.
class ExceptionAlert {
    Q_DECLARE_TR_FUNCTIONS(ExceptionAlert)

public:
    // The alert that reports a database exception: title "Exception!", the
    // text shown literally, one button "OK".
    static void post(const QString &text);
    // An alert with its title (empty for none), the text shown literally,
    // one button "OK".
    static void postAlert(const QString &title, const QString &text);

    // Tests take the alerts instead of showing them (null restores).
    using AlertFunction = std::function<void(const QString &title, const QString &text)>;
    static void setAlertFunction(AlertFunction alert);
};
