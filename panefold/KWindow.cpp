/*
 * Brings a widget's top-level window forward: un-minimizes, shows, raises and activates it; null
 * is ignored.
 */
#include "KWindow.h"

#include <QWidget>

namespace KWindow {

void forceKeyAndOrderFront(QWidget *window)
{
    if (!window)
        return;
    QWidget *top = window->window();
    if (top->isMinimized())
        top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    top->show();
    top->raise();
    top->activateWindow();
}

} // namespace KWindow
