#include "MVHtmlView.h"

#include "MenuActionType.h"

#include <QKeyEvent>

bool MVHtmlView::pageKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right)
        PostMenuAction(MenuAction::MarkAllAsRead, this); // and the page handles the key as usual
    return WebPane::pageKeyPress(event);
}

void MVHtmlView::scrollPageDown()
{
    PostMenuAction(MenuAction::MarkAllAsRead, this);
}
