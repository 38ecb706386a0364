/*
 * On every focus-out of a watched object, the filter updates the task and then the display, and it
 * does not consume the event.
 */
#include "textUpdateDelegate.h"

#include "TmConnect.h"

#include <QEvent>

textUpdateDelegate::textUpdateDelegate(TmConnect* frontEnd, QObject* parent)
    : QObject(parent)
    , frontEnd(frontEnd)
{
}

void textUpdateDelegate::textDidEndEditing()
{
    frontEnd->taskUpdate();
    frontEnd->updateDisplay();
}

bool textUpdateDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        textDidEndEditing();
    return QObject::eventFilter(watched, event);
}
