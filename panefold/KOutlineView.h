#pragma once

#include <QStringList>
#include <QTreeView>

class KDraggingInfo;
class KOutlineDataSource;
class KTree;

// A tree view whose drags and drops go through its KOutlineDataSource. It
// always accepts dragged tree nodes ("KTreePboardType") and the other
// pasteboard types it is registered for; URLs from other programs come as
// "NSURLPboardType".
//
// Its drags offer copy and move to every destination. It starts its drags
// itself, so Qt never removes rows after a move: the data source removes the
// dragged nodes when they are dropped on this view, once.
class KOutlineView : public QTreeView {
    Q_OBJECT

public:
    explicit KOutlineView(QWidget *parent = nullptr);
    ~KOutlineView() override;

    // The registered list becomes "KTreePboardType" followed by the types.
    void registerForDraggedTypes(const QStringList &types);
    QStringList registeredDraggedTypes() const { return mDragTypes; }

    // The model, when it is a data source.
    KOutlineDataSource *dataSource() const;

    // Where a drop at a viewport position lands: the item (null for the
    // root) and the child index, -1 meaning onto the item itself.
    struct DropTarget {
        KTree *item = nullptr;
        int childIndex = -1;
    };
    DropTarget dropTargetAt(const QPoint &position) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool holdsRegisteredType(const KDraggingInfo &info) const;
    Qt::DropActions validate(const QDropEvent *event, const DropTarget &target) const;

    QStringList mDragTypes;
};
