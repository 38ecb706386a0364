/*
 * Turns a tree view's drag and drop into calls on its KOutlineDataSource. A drag collects the
 * selected rows in outline order, asks the data source for their data and tells it when the drag
 * is over. While a drag moves and when it drops, the pointer position becomes a parent item and
 * child index, and the data source decides whether the drop is allowed and what it does. The view
 * only narrows that answer against the actions the drag offers.
 */
#include "KOutlineView.h"

#include "KDraggingInfo.h"
#include "KOutlineDataSource.h"
#include "KTree.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace {

// The row numbers from the top level down to the index: sorting by them puts
// indexes in the order the outline shows them.
QList<int> pathOf(QModelIndex index)
{
    QList<int> path;
    // Example: the third child of the second top-level row gives [1, 2].
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

// The drop gets move when both sides allow it, else copy.
Qt::DropAction chosenAction(Qt::DropActions allowed, Qt::DropActions offered)
{
    // Example: allowed copy and move with only copy offered gives copy.
    const Qt::DropActions both = allowed & offered;
    if (both & Qt::MoveAction)
        return Qt::MoveAction;
    if (both & Qt::CopyAction)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

} // namespace

KOutlineView::KOutlineView(QWidget *parent)
    : QTreeView(parent), mDragTypes{QString::fromLatin1(KTreePboardType)}
{
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

KOutlineView::~KOutlineView() = default;

void KOutlineView::registerForDraggedTypes(const QStringList &types)
{
    // The tree archive type always comes first, whatever the caller passes.
    mDragTypes = QStringList{QString::fromLatin1(KTreePboardType)} + types;
}

KOutlineDataSource *KOutlineView::dataSource() const
{
    return qobject_cast<KOutlineDataSource *>(model());
}

bool KOutlineView::holdsRegisteredType(const KDraggingInfo &info) const
{
    // A drop is considered only when its data holds one of the registered types.
    return std::any_of(mDragTypes.cbegin(), mDragTypes.cend(),
                       [&](const QString &type) { return info.hasType(type); });
}

// Above or below a row in its margins, else onto it when it takes drops;
// below the last row, the root.
KOutlineView::DropTarget KOutlineView::dropTargetAt(const QPoint &position) const
{
    const KOutlineDataSource *source = dataSource();
    const QModelIndex index = indexAt(position).siblingAtColumn(0);
    if (!source || !index.isValid())
        return {};
    const QRect rect = visualRect(index);
    // Example: a 22-pixel row gives a margin of 4, so its top 4 pixels mean before the row and its
    // bottom 4 mean after it.
    const int margin = std::clamp(qRound(rect.height() / 5.5), 2, 12);
    KTree *parentItem = source->itemAtIndex(index.parent());
    if (position.y() - rect.top() < margin)
        return {parentItem, index.row()};
    if (rect.bottom() - position.y() < margin)
        return {parentItem, index.row() + 1};
    // The middle of a row that takes drops means onto it (child index -1); otherwise the row's
    // upper or lower half picks before or after it.
    if (source->flags(index) & Qt::ItemIsDropEnabled)
        return {source->itemAtIndex(index), -1};
    if (position.y() < rect.center().y())
        return {parentItem, index.row()};
    return {parentItem, index.row() + 1};
}

Qt::DropActions KOutlineView::validate(const QDropEvent *event, const DropTarget &target) const
{
    const KOutlineDataSource *source = dataSource();
    const KDraggingInfo info(event->mimeData(), event->possibleActions());
    if (!source || !holdsRegisteredType(info))
        return Qt::IgnoreAction;
    return source->validateDrop(info, target.item, target.childIndex);
}

void KOutlineView::startDrag(Qt::DropActions)
{
    KOutlineDataSource *source = dataSource();
    if (!source)
        return;
    QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows(0) : QModelIndexList();
    // Sorted by path, so the archives and the later insertion follow the order the outline shows,
    // not the order of selecting.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return pathOf(a) < pathOf(b); });
    QList<KTree *> items;
    for (const QModelIndex &row : std::as_const(rows)) {
        if (KTree *item = source->itemAtIndex(row))
            items.append(item);
    }
    QMimeData *data = source->writeItems(items);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // exec() runs until the drag ends, so dragEnded() comes only after any drop, including one
    // onto this view, is done.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    source->dragEnded();
}

void KOutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    const KDraggingInfo info(event->mimeData(), event->possibleActions());
    // A drag that does not offer move is not entered.
    if (!dataSource() || !(info.draggingSourceOperationMask() & Qt::MoveAction) || !holdsRegisteredType(info)) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void KOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    const Qt::DropActions allowed = validate(event, dropTargetAt(event->position().toPoint()));
    // Qt draws the indicator and scrolls; the answer is the data source's.
    setDropIndicatorShown(allowed != Qt::IgnoreAction);
    // The base call runs first, and its accept or ignore is then overridden by the data source's
    // answer.
    QTreeView::dragMoveEvent(event);
    const Qt::DropAction action = chosenAction(allowed, event->possibleActions());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void KOutlineView::dropEvent(QDropEvent *event)
{
    const DropTarget target = dropTargetAt(event->position().toPoint());
    const Qt::DropActions allowed = validate(event, target);
    // QTreeView::dropEvent is not called, so the drag state, auto-scroll and drop indicator are
    // ended and restored here.
    setState(QAbstractItemView::NoState);
    stopAutoScroll();
    setDropIndicatorShown(true);
    viewport()->update();
    const Qt::DropAction action = chosenAction(allowed, event->possibleActions());
    KOutlineDataSource *source = dataSource();
    // A missing data source gives no allowed action, so acceptDrop() is only reached when there is
    // one.
    if (action == Qt::IgnoreAction
        || !source->acceptDrop(KDraggingInfo(event->mimeData(), event->possibleActions()), target.item,
                               target.childIndex)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}
