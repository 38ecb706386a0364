#include "MVTableView.h"

#include "KeyViewLoop.h"
#include "MVTableViewDelegate.h"
#include "MenuActionType.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

MVTableView::MVTableView(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows as high as the list's text plus a small margin: the title cell
    // draws its text five pixels smaller than the row, so it matches the
    // other columns instead of growing with the style's default row.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(
        std::max(QFontInfo(font()).pixelSize() + 5, QFontMetrics(font()).height() + 2));
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void MVTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (QItemSelectionModel *selection = selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { postSelectionDidChange(this); });
    }
    // A new list empties the selection without a selection signal.
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, [this] { postSelectionDidChange(this); });
}

void MVTableView::postSelectionDidChange(QObject *sender)
{
    NotificationCenter::defaultCenter().post(NSTableViewSelectionDidChangeNotification, sender);
}

void MVTableView::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Space: {
        // The next key view takes the focus and the same key (it scrolls).
        KeyViewLoop::selectNextKeyView(this);
        QWidget *next = window()->focusWidget();
        if (next && next != this) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                           static_cast<ushort>(event->count()));
            QApplication::sendEvent(next, &copy);
        }
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        PostMenuAction(ctrl ? MenuAction::OpenWebPageInBackground : MenuAction::OpenWebPage, this);
        return;
    case Qt::Key_Left:
        KeyViewLoop::selectPreviousKeyView(this);
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

void MVTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    PostMenuAction(ctrl ? MenuAction::OpenWebPageInBackground : MenuAction::OpenWebPage, this);
}

void MVTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rowAt(event->position().toPoint().y()) == 0)
        postSelectionDidChange();
    QTableView::mousePressEvent(event);
}

void MVTableView::contextMenuEvent(QContextMenuEvent *event)
{
    // A click comes through the viewport, in its coordinates already; the
    // menu key acts on the selection as it is.
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Keyboard ? QModelIndex() : indexAt(event->pos());
    QItemSelectionModel *selection = selectionModel();
    if (index.isValid() && selection && !selection->isRowSelected(index.row(), index.parent())) {
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    if (!mMenu)
        return;
    if (mMenuDelegate)
        mMenuDelegate->mvTableViewWillDisplayMenu(this, mMenu);
    mMenu->popup(event->globalPos());
}
