/*
 * Creates the application, shows the TmConnect window and runs the event loop.
 */
#include "TmConnect.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taskmoor"));
    TmConnect window;
    window.show();
    return QApplication::exec();
}
