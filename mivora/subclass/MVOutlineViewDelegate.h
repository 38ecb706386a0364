#pragma once

class MVOutlineView;
class QMenu;

// Told by the subscription outline before its context menu opens, once the
// row under the pointer is selected: the receiver adjusts the menu's items.
class MVOutlineViewDelegate {
public:
    virtual ~MVOutlineViewDelegate() = default;
    virtual void mvOutlineViewWillDisplayMenu(MVOutlineView *outlineView, QMenu *menu) = 0;
};
