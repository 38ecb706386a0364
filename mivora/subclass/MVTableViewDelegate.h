#pragma once

class MVTableView;
class QMenu;

// Told by the entry table before its context menu shows, so that the
// controller can fill the menu for the selection.
class MVTableViewDelegate {
public:
    virtual ~MVTableViewDelegate() = default;
    virtual void mvTableViewWillDisplayMenu(MVTableView *table, QMenu *menu) = 0;
};
