#pragma once

class QWidget;

// Window helpers.
namespace KWindow {

// Brings the widget's window in front of every other window and gives it the
// keyboard focus. The window is raised and activated as it is: toggling its
// stay-on-top flag would recreate it on X11.
void forceKeyAndOrderFront(QWidget *window);

} // namespace KWindow
