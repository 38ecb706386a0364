#include "MVOutlineView.h"

#include "KOutlineDataSource.h"
#include "KOutlineDataSourceDelegate.h"
#include "KTree.h"
#include "MVOutlineViewDelegate.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

MVOutlineView::MVOutlineView(QWidget *parent) : KOutlineView(parent) {}

MVOutlineView::~MVOutlineView() = default;

QMenu *MVOutlineView::menuForEvent(const QPoint &position)
{
    const QModelIndex index = indexAt(position);
    if (index.isValid() && selectionModel()) {
        const QModelIndex row = index.siblingAtColumn(0);
        if (!selectionModel()->isRowSelected(row.row(), row.parent()))
            selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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
    QMenu *menu = menuForEvent(viewport()->mapFrom(this, event->pos()));
    if (menu)
        menu->popup(event->globalPos());
    event->accept();
}
