#include "ExceptionAlert.h"

#include "Log.h"

#include <QApplication>
#include <QMessageBox>

void ExceptionAlert::post(const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(app)) {
        // No user interface to show it in: the log keeps it.
        Log::write("%@", text);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [text] {
            auto *box = new QMessageBox(QMessageBox::Warning, tr("Exception!"), text, QMessageBox::Ok);
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::ApplicationModal);
            box->show();
        },
        Qt::QueuedConnection);
}
