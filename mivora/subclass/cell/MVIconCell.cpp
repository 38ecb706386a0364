/*
 * Base of the reader's item delegates: it registers the cells image resource on construction and
 * decides, from a style option, whether a selected row belongs to the focused view of the active
 * window.
 */
#include "MVIconCell.h"

#include <QAbstractItemView>
#include <QApplication>

static void InitCellResources()
{
    Q_INIT_RESOURCE(cells);
}

MVIconCell::MVIconCell(QObject *parent) : QStyledItemDelegate(parent)
{
    InitCellResources();
}

MVIconCell::~MVIconCell() = default;

bool MVIconCell::isFocusedSelection(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Selected))
        return false;
    const QWidget *view = option.widget;
    // Without a widget, as when painting into an image, no row counts as focused.
    if (!view)
        return false;
    const QWidget *window = view->window();
    // The view or its viewport holds the focus in the active window.
    const QWidget *focus = QApplication::focusWidget();
    const bool viewFocused = focus && (focus == view || view->isAncestorOf(focus));
    return window && window->isActiveWindow() && viewFocused;
}
