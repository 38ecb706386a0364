/*
 * Adds the subscription outline's keyboard, double-click and context-menu behaviour on top of the
 * outline view. Keys and double clicks become menu actions posted with the view as sender. Right
 * either expands a row through the base or hands focus to the next view in the window's key-view
 * loop. Focusing a view with no selection selects the first row. selectedItem prefers the current
 * row when it is selected and otherwise takes the first selected row, and the key and click
 * handlers act on that item.
 */
#include "MVOutlineView.h"

#include "KOutlineDataSource.h"
#include "KOutlineDataSourceDelegate.h"
#include "KTree.h"
#include "KeyViewLoop.h"
#include "MVOutlineViewDelegate.h"
#include "MVTableView.h"
#include "MVTree.h"
#include "MenuActionType.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QMenu>

MVOutlineView::MVOutlineView(QWidget *parent) : KOutlineView(parent) {}

MVOutlineView::~MVOutlineView() = default;

QMenu *MVOutlineView::menuForEvent(const QPoint &position)
{
    const QModelIndex index = indexAt(position);
    if (index.isValid() && selectionModel()) {
        const QModelIndex row = index.siblingAtColumn(0);
        // Right-clicking a row already in a multi-row selection keeps the whole selection;
        // otherwise that row alone becomes selected.
        if (!selectionModel()->isRowSelected(row.row(), row.parent()))
            selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the selection just made, so selectedItem
        // then finds this row.
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    }
    MVOutlineViewDelegate *delegate = mDelegate;
    if (!delegate) {
        if (KOutlineDataSource *source = dataSource())
            delegate = dynamic_cast<MVOutlineViewDelegate *>(source->delegate());
    }
    if (delegate)
        delegate->mvOutlineViewWillDisplayMenu(this, mMenu);
    return mMenu;
}

void MVOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    // A click comes through the viewport, in its coordinates already; the
    // menu key acts on the selection as it is.
    QMenu *menu = menuForEvent(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->pos());
    if (menu)
        menu->popup(event->globalPos());
    // The event is accepted even when there is no menu, so it goes no further.
    event->accept();
}

KTree *MVOutlineView::selectedItem() const
{
    KOutlineDataSource *source = dataSource();
    if (!source || !selectionModel())
        return nullptr;
    QModelIndex row = currentIndex().siblingAtColumn(0);
    // When the current row is not selected, the first selected row is used, or null when nothing
    // is selected.
    if (!row.isValid() || !selectionModel()->isRowSelected(row.row(), row.parent())) {
        const QModelIndexList rows = selectionModel()->selectedRows();
        row = rows.isEmpty() ? QModelIndex() : rows.first();
    }
    return row.isValid() ? source->itemAtIndex(row) : nullptr;
}

void MVOutlineView::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    KTree *item = selectedItem();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return on anything but a feed falls through to the base handler.
        if (item && MVTree::isFeed(item)) {
            PostMenuAction(ctrl ? MenuAction::OpenWebPageInBackground : MenuAction::OpenWebPage, this);
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Both delete keys post the command and never reach the base handler.
        PostMenuAction(MenuAction::Delete, this);
        return;
    case Qt::Key_Right: {
        KOutlineDataSource *source = dataSource();
        const QModelIndex index = item && source ? source->indexOfItem(item) : QModelIndex();
        const bool expandable = item && source && source->isItemExpandable(item);
        // Right expands a collapsed, expandable row through the base; on a leaf or an open row it
        // moves to the next pane instead.
        if (!expandable || isExpanded(index)) {
            // On to the next pane; an entry table there shows its first entry.
            if (auto *table = qobject_cast<MVTableView *>(KeyViewLoop::selectNextKeyView(this))) {
                // Only a table with rows gets its first row selected, but the notification is
                // posted either way so the entry list updates.
                if (table->model() && table->model()->rowCount() > 0)
                    table->selectionModel()->select(table->model()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                MVTableView::postSelectionDidChange();
            }
            return;
        }
        break;
    }
    case Qt::Key_Space:
        // Space is consumed here and never reaches the base handler.
        PostMenuAction(MenuAction::SelectNextUnread, this);
        return;
    default:
        break;
    }
    KOutlineView::keyPressEvent(event);
}

void MVOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    KTree *item = selectedItem();
    if (item && MVTree::isFeed(item)) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        PostMenuAction(ctrl ? MenuAction::OpenWebPageInBackground : MenuAction::OpenWebPage, this);
        return;
    }
    KOutlineView::mouseDoubleClickEvent(event);
}

void MVOutlineView::focusInEvent(QFocusEvent *event)
{
    // The outline starts its keyboard life with the first row selected.
    if (selectionModel() && !selectionModel()->hasSelection() && model() && model()->rowCount() > 0) {
        const QModelIndex first = model()->index(0, 0);
        selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
    KOutlineView::focusInEvent(event);
}
