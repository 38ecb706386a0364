#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class KDraggingInfo;
class KOutlineDataSourceDelegate;
class KOutlineView;
class KTree;
class QMimeData;

// Inserts the node under the parent: a negative index appends it, any other
// index inserts it there (KTree::insertChild, which throws std::out_of_range
// "Beyond range" above the child count).
bool AddTreeChild(KTree *parent, KTree *node, int index);

// An item model over a KTree root, whose children are the top-level rows.
// Each index's internal pointer is its node; columns are named by identifier
// and a cell shows the node's dictionary value under its column's identifier.
// Nodes are dragged as archives under "KTreePboardType", dropped from inside
// or outside, and renamed in place.
//
// The data source does not own its root or its delegate. Every change it
// makes is reported with row insertions, removals and data changes, never a
// reset, so a view keeps its expanded folders across a drop. Only setTree()
// resets the model.
//
// Main thread only.
class KOutlineDataSource : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit KOutlineDataSource(KTree *tree = nullptr, QObject *parent = nullptr);
    ~KOutlineDataSource() override;

    void setTree(KTree *tree);
    KTree *tree() const { return mTree; }

    // Pasteboard type -> the key under which a dropped value of that type is
    // stored in a new node's dictionary. Without a map no drop is accepted.
    void setPbDictionary(const QVariantMap &dictionary) { mPbDic = dictionary; }
    QVariantMap pbDictionary() const { return mPbDic.value_or(QVariantMap()); }

    void setDelegate(KOutlineDataSourceDelegate *delegate) { mDelegate = delegate; }
    KOutlineDataSourceDelegate *delegate() const { return mDelegate; }

    // The column identifiers, one column each; "title" by default.
    void setColumnIdentifiers(const QStringList &identifiers);
    QStringList columnIdentifiers() const { return mColumns; }

    // Makes this the view's model, so the view's drags, drops and in-place
    // edits come here.
    void connect(KOutlineView *view);

    // ---- items: a null item is the root
    KTree *itemAtIndex(const QModelIndex &index) const;
    QModelIndex indexOfItem(const KTree *item, int column = 0) const;
    bool isItemExpandable(const KTree *item) const;
    int numberOfChildrenOfItem(const KTree *item) const;
    KTree *child(int index, const KTree *item) const;
    QVariant objectValue(const QString &columnIdentifier, const KTree *item) const;

    // ---- drag and drop
    // Starts a drag of the nodes: the data holds their archives under
    // "KTreePboardType", and the nodes are kept until dragEnded(). Null (and
    // no drag) when a node has no archive form.
    QMimeData *writeItems(const QList<KTree *> &items);
    // The drag this data source started is over (dropped or abandoned).
    void dragEnded();

    // The operations a drop onto the item at the child index would get (the
    // child index -1 is "onto the item"); none when it is refused.
    Qt::DropActions validateDrop(const KDraggingInfo &info, KTree *item, int childIndex) const;
    // Performs the drop; false, with nothing changed and no hook sent, when
    // it is refused.
    bool acceptDrop(const KDraggingInfo &info, KTree *item, int childIndex);

    // The end of an in-place edit of a cell: the text is stored under the
    // column's identifier in a copy of the node's dictionary. An empty text
    // changes nothing (false).
    bool controlTextDidEndEditing(const QModelIndex &index, const QString &text);

    // ---- QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    bool isOwnDrag(const KDraggingInfo &info) const;
    bool isInsideDraggedNode(const KTree *target) const;
    QList<KTree *> liveDraggedNodes() const;
    void insertNode(KTree *parent, KTree *node, int index);
    void removeNode(KTree *node);
    int rowOfItem(const KTree *item) const;

    KTree *mTree = nullptr;
    std::optional<QVariantMap> mPbDic;
    QList<KTree *> mDragItemsTmp; // not dereferenced until found in the tree
    QPointer<QMimeData> mDragData;
    KOutlineDataSourceDelegate *mDelegate = nullptr;
    QStringList mColumns;
};
