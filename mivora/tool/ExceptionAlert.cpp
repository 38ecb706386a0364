#include "ExceptionAlert.h"

#include "Log.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include <mutex>

namespace {

std::mutex s_alertLock;

ExceptionAlert::AlertFunction &Alert()
{
    static ExceptionAlert::AlertFunction alert;
    return alert;
}

// The window an alert belongs in front of: the active main window, else the
// first one shown.
QWidget *MainWindow()
{
    if (QWidget *active = QApplication::activeWindow()) {
        if (auto *main = qobject_cast<QMainWindow *>(active->window()))
            return main;
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

void ExceptionAlert::post(const QString &text)
{
    postAlert(tr("Exception!"), text);
}

void ExceptionAlert::postAlert(const QString &title, const QString &text)
{
    AlertFunction alert;
    {
        std::lock_guard<std::mutex> lock(s_alertLock);
        alert = Alert();
    }
    if (alert) {
        alert(title, text);
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(app)) {
        // No user interface to show it in: the log keeps it.
        Log::write("%@", text);
        return;
    }
    // Queued: by the time it runs the main window of a starting reader is
    // up, and the alert goes in front of it.
    QMetaObject::invokeMethod(
        app,
        [title, text] {
            QWidget *window = MainWindow();
            auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
            box->show();
            box->raise();
            box->activateWindow();
        },
        Qt::QueuedConnection);
}

void ExceptionAlert::setAlertFunction(AlertFunction alert)
{
    std::lock_guard<std::mutex> lock(s_alertLock);
    Alert() = std::move(alert);
}
