#pragma once

#include "KOutlineView.h"

#include <QMenu>
#include <QPointer>

class MVOutlineViewDelegate;
class QContextMenuEvent;
class QMenu;

// The subscription outline. Its context menu first selects the row under
// the pointer (the selection stays as it is when it already holds that row),
// then lets the delegate adjust the menu: the view's own delegate when it
// has one, else the data source's delegate when that one is an outline
// delegate.
class MVOutlineView : public KOutlineView {
    Q_OBJECT

public:
    explicit MVOutlineView(QWidget *parent = nullptr);
    ~MVOutlineView() override;

    // The context menu (not owned; may be null: no menu).
    void setMenu(QMenu *menu) { mMenu = menu; }
    QMenu *menu() const { return mMenu; }
    // Not held; may be null.
    void setDelegate(MVOutlineViewDelegate *delegate) { mDelegate = delegate; }
    MVOutlineViewDelegate *delegate() const { return mDelegate; }

    // Selects as a context menu at the viewport position does, tells the
    // delegate and returns the menu to show (null when there is none).
    QMenu *menuForEvent(const QPoint &position);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QPointer<QMenu> mMenu;
    MVOutlineViewDelegate *mDelegate = nullptr;
};
