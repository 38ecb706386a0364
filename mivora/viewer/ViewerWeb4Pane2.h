#pragma once

#include "ActionTable.h"
#include "NotificationCenter.h"
#include "ViewerWeb.h"

#include <QList>
#include <QVariantMap>

// The web pane of the two-pane layout: every entry of the outline's
// selection on one page, styled by the program's "style.css". "Mark All as
// Read" (code 10) marks the page's unread entries read, once.
class ViewerWeb4Pane2 : public ViewerWeb {
    Q_OBJECT

public:
    ViewerWeb4Pane2(WebPane *web, RSSViewer *rssMain, QObject *parent = nullptr);
    ~ViewerWeb4Pane2() override;

    // Shows the rows as one page (only while the two-pane layout is shown).
    void setEntries(const QList<QVariantMap> &entries);
    // A blank page with nothing left to mark.
    void clearPage();
    // Command 10.
    void doMarkAllAsRead(MenuActionType code = MenuAction::MarkAllAsRead);

    const QList<QVariantMap> &unreadEntries() const { return mUnreadEntries; }

private:
    void htmlMenuAction(const Notification &notification);
    bool is3Pane() const;

    QList<QVariantMap> mUnreadEntries;
    ActionTable<ViewerWeb4Pane2> mDoActionDic;
};
