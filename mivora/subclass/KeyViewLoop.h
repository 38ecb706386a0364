#pragma once

#include <QList>

class QWidget;

// The order in which a window's key views take the focus when a view hands
// it on (Right or Space from the outline, Left from the entry table): the
// window controller sets it for the layout on display, the views follow
// it. The last view leads back to the first.
class KeyViewLoop {
public:
    // The loop of the window the views are in; an empty list forgets it.
    static void setLoop(QWidget *window, const QList<QWidget *> &views);
    // Focuses the visible view after (or before) the one holding the widget,
    // and returns it; null when the widget is in no loop.
    static QWidget *selectNextKeyView(QWidget *from);
    static QWidget *selectPreviousKeyView(QWidget *from);

private:
    static QWidget *select(QWidget *from, int step);
};
