/*
 * Turns the pane's page-down into a posted select-next-unread menu action.
 */
#include "MVWebView.h"

#include "MenuActionType.h"

void MVWebView::scrollPageDown()
{
    PostMenuAction(MenuAction::SelectNextUnread, this);
}
