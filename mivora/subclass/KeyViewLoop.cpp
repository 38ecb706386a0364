/*
 * Keeps, per top-level window, an ordered list of views and moves keyboard focus forward or
 * backward along it, wrapping at both ends. The table lives in a function-local static. Views are
 * held by QPointer, so destroyed ones read as null and are skipped. A window's entry is dropped
 * when the window is destroyed.
 */
#include "KeyViewLoop.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

QHash<const QWidget *, QList<QPointer<QWidget>>> &Loops()
{
    static QHash<const QWidget *, QList<QPointer<QWidget>>> loops;
    return loops;
}

} // namespace

void KeyViewLoop::setLoop(QWidget *window, const QList<QWidget *> &views)
{
    if (!window)
        return;
    if (views.isEmpty()) {
        Loops().remove(window);
        return;
    }
    if (!Loops().contains(window))
        QObject::connect(window, &QObject::destroyed, [window] { Loops().remove(window); });
    QList<QPointer<QWidget>> loop;
    for (QWidget *view : views)
        loop << view;
    Loops().insert(window, loop);
}

QWidget *KeyViewLoop::selectNextKeyView(QWidget *from)
{
    return select(from, 1);
}

QWidget *KeyViewLoop::selectPreviousKeyView(QWidget *from)
{
    return select(from, -1);
}

QWidget *KeyViewLoop::select(QWidget *from, int step)
{
    if (!from)
        return nullptr;
    const auto it = Loops().constFind(from->window());
    if (it == Loops().cend())
        return nullptr;
    const QList<QPointer<QWidget>> &loop = it.value();
    const qsizetype n = loop.size();
    qsizetype at = -1;
    // The first view that is, or contains, the widget sets the start, so a child of a view counts
    // as that view.
    for (qsizetype i = 0; i < n && at < 0; ++i) {
        if (loop[i] && (loop[i] == from || loop[i]->isAncestorOf(from)))
            at = i;
    }
    if (at < 0)
        return nullptr;
    for (qsizetype k = 1; k <= n; ++k) {
        // Adding n before the second modulo keeps backward steps in range: with n = 3, at = 0,
        // step = -1 and k = 1, ((-1 % 3) + 3) % 3 = 2, the last view.
        QWidget *view = loop[((at + step * k) % n + n) % n];
        if (view && view->isVisible() && view->isEnabled()) {
            view->setFocus(Qt::TabFocusReason);
            return view;
        }
    }
    return nullptr;
}
