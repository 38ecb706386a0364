/*
 * Exposes a KTree as a Qt item model and carries out drags and drops of its nodes. Model queries
 * go through the item helpers, which take a null item as the root and an index's internal pointer
 * as its node. A drag started through writeItems() keeps the dragged nodes and the data object
 * until dragEnded(). validateDrop() and acceptDrop() use them to tell an own drag from a foreign
 * one, to refuse drops into a dragged node and to remove the originals after a move. Each
 * insertion and removal is wrapped in row signals, so views keep their state.
 */
#include "KOutlineDataSource.h"

#include "KDraggingInfo.h"
#include "KOutlineDataSourceDelegate.h"
#include "KOutlineView.h"
#include "KTree.h"
#include "Pasteboard.h"

#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

const QString sgTreeType = QString::fromLatin1(KTreePboardType);

// A value worth storing from a dropped property list.
bool isNonEmpty(const QVariant &value)
{
    // Empty strings, byte arrays, lists and maps are skipped; any other valid value, such as a
    // number, counts.
    switch (value.typeId()) {
    case QMetaType::QString:
        return !value.toString().isEmpty();
    case QMetaType::QByteArray:
        return !value.toByteArray().isEmpty();
    case QMetaType::QVariantList:
        return !value.toList().isEmpty();
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    default:
        return value.isValid();
    }
}

// Every node under the root, the root aside; iterative, so deep trees cannot
// exhaust the stack.
QSet<const KTree *> nodesUnder(const KTree *root)
{
    QSet<const KTree *> nodes;
    // Children are pushed onto and popped from the end, a depth-first walk with an explicit stack.
    QList<const KTree *> pending{root};
    while (!pending.isEmpty()) {
        const KTree *node = pending.takeLast();
        const QList<KTree *> children = node->children();
        for (const KTree *child : children) {
            nodes.insert(child);
            pending.append(child);
        }
    }
    return nodes;
}

} // namespace

bool AddTreeChild(KTree *parent, KTree *node, int index)
{
    if (index < 0)
        return parent->appendChild(node);
    return parent->insertChild(node, index);
}

KOutlineDataSource::KOutlineDataSource(KTree *tree, QObject *parent)
    : QAbstractItemModel(parent), mTree(tree), mColumns{QStringLiteral("title")}
{
}

KOutlineDataSource::~KOutlineDataSource() = default;

void KOutlineDataSource::setTree(KTree *tree)
{
    // The kept drag nodes belong to the old tree, so they are dropped inside the reset.
    beginResetModel();
    mTree = tree;
    mDragItemsTmp.clear();
    endResetModel();
}

void KOutlineDataSource::setColumnIdentifiers(const QStringList &identifiers)
{
    beginResetModel();
    mColumns = identifiers;
    endResetModel();
}

void KOutlineDataSource::connect(KOutlineView *view)
{
    if (view)
        view->setModel(this);
}

// ---- items

KTree *KOutlineDataSource::itemAtIndex(const QModelIndex &index) const
{
    // An index of another model carries a pointer that is no node of this tree, so it is refused.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<KTree *>(index.internalPointer());
}

int KOutlineDataSource::rowOfItem(const KTree *item) const
{
    // The root and parentless nodes have no row and give -1.
    const KTree *parent = item ? item->parent() : nullptr;
    if (!parent)
        return -1;
    return static_cast<int>(parent->children().indexOf(item));
}

QModelIndex KOutlineDataSource::indexOfItem(const KTree *item, int column) const
{
    // The root and any column beyond the identifiers get the invalid index, which is the root in
    // Qt's calls.
    if (!item || item == mTree || column < 0 || column >= mColumns.size())
        return {};
    const int row = rowOfItem(item);
    if (row < 0)
        return {};
    return createIndex(row, column, const_cast<KTree *>(item));
}

bool KOutlineDataSource::isItemExpandable(const KTree *item) const
{
    const KTree *node = item ? item : mTree;
    // A node with no children still counts as expandable when isEmptyChild() is true; flags() and
    // validateDrop() follow the same rule for drops.
    return node && (node->childCount() > 0 || node->isEmptyChild());
}

int KOutlineDataSource::numberOfChildrenOfItem(const KTree *item) const
{
    const KTree *node = item ? item : mTree;
    return node ? node->childCount() : 0;
}

KTree *KOutlineDataSource::child(int index, const KTree *item) const
{
    const KTree *node = item ? item : mTree;
    if (!node || index < 0 || index >= node->childCount())
        return nullptr;
    return node->childAtIndex(index);
}

QVariant KOutlineDataSource::objectValue(const QString &columnIdentifier, const KTree *item) const
{
    if (!mTree || !item)
        return {};
    // A node whose object is no map, or has no value under the identifier, shows an invalid value.
    return item->object().toMap().value(columnIdentifier);
}

// ---- drag and drop

QMimeData *KOutlineDataSource::writeItems(const QList<KTree *> &items)
{
    if (items.isEmpty())
        return nullptr;
    // The data object is owned here until it is handed out; on failure it is deleted and no node
    // is kept.
    auto data = std::make_unique<QMimeData>();
    if (!KTree::writeToPasteboard(data.get(), QList<const KTree *>(items.cbegin(), items.cend())))
        return nullptr;
    mDragItemsTmp = items;
    // Only a guarded pointer is kept, since the drag takes the object; it reads null once the
    // object is deleted.
    mDragData = data.get();
    return data.release();
}

void KOutlineDataSource::dragEnded()
{
    // Called after the drag returns, whatever its result; acceptDrop() has already cleared the
    // nodes when the drop landed here.
    mDragItemsTmp.clear();
    mDragData = nullptr;
}

// A drag of this data source is recognised by its own data object, which
// lives exactly as long as the drag.
bool KOutlineDataSource::isOwnDrag(const KDraggingInfo &info) const
{
    // Without a kept data object no drop counts as own, and that includes drops of copies made by
    // mimeData().
    return mDragData && info.draggingPasteboard() == mDragData.data();
}

// The kept nodes still in the tree, without those whose ancestor is kept too
// (they leave with it). A kept node that was removed meanwhile is never
// dereferenced.
QList<KTree *> KOutlineDataSource::liveDraggedNodes() const
{
    if (!mTree || mDragItemsTmp.isEmpty())
        return {};
    // Membership is checked against the live tree before any kept pointer is followed, because a
    // kept node may have been deleted since the drag began.
    const QSet<const KTree *> nodes = nodesUnder(mTree);
    QSet<const KTree *> kept;
    for (const KTree *node : mDragItemsTmp) {
        if (nodes.contains(node))
            kept.insert(node);
    }
    QList<KTree *> live;
    // Example: kept A, its child B and A again give only A, since B leaves with A and the repeat
    // is skipped.
    for (KTree *node : mDragItemsTmp) {
        if (!kept.contains(node) || live.contains(node))
            continue;
        bool underKept = false;
        for (const KTree *up = node->parent(); up && !underKept; up = up->parent())
            underKept = kept.contains(up);
        if (!underKept)
            live.append(node);
    }
    return live;
}

bool KOutlineDataSource::isInsideDraggedNode(const KTree *target) const
{
    const QList<KTree *> dragged = liveDraggedNodes();
    // Walks from the target up to the root, so a drop onto a dragged node or any of its
    // descendants is found.
    for (const KTree *node = target; node; node = node->parent()) {
        if (dragged.contains(node))
            return true;
    }
    return false;
}

Qt::DropActions KOutlineDataSource::validateDrop(const KDraggingInfo &info, KTree *item, int childIndex) const
{
    (void)childIndex;
    const KTree *target = item ? item : mTree;
    // Only the root or a node that can hold children takes a drop; the child index is not checked
    // here.
    if (!target || (target->childCount() == 0 && !target->isEmptyChild()))
        return Qt::IgnoreAction;

    if (info.hasType(sgTreeType)) {
        if (isOwnDrag(info)) {
            // Into a dragged node or below it: a move would take the new copy
            // away with the node.
            if (isInsideDraggedNode(target))
                return Qt::IgnoreAction;
        } else {
            // A foreign tree drop with no archives is refused, and so is one whose archives
            // include the target item's own archive.
            const QList<QByteArray> archives = KTree::archivesFromPasteboard(info.draggingPasteboard());
            if (archives.isEmpty())
                return Qt::IgnoreAction;
            if (item) {
                const QByteArray own = item->archivedData();
                if (!own.isEmpty() && archives.contains(own))
                    return Qt::IgnoreAction;
            }
        }
    }

    // Generic and move are both Qt's move.
    const Qt::DropActions mask = info.draggingSourceOperationMask();
    // Example: a source offering only copy gets copy and move, which the view narrows against the
    // offered actions to copy.
    if (mask & Qt::MoveAction)
        return Qt::MoveAction;
    if (mask & Qt::CopyAction)
        return Qt::CopyAction | Qt::MoveAction;
    return Qt::IgnoreAction;
}

bool KOutlineDataSource::acceptDrop(const KDraggingInfo &info, KTree *item, int childIndex)
{
    const Qt::DropActions mask = info.draggingSourceOperationMask();
    if (!mTree || !mPbDic || !(mask & (Qt::CopyAction | Qt::MoveAction)))
        return false;
    KTree *target = item ? item : mTree;
    // An index past the end would make insertChild throw, so it is refused before anything
    // changes.
    if (childIndex > target->childCount())
        return false;

    QList<KTree *> collected;
    bool fromExternal = true;
    if (info.hasType(sgTreeType)) {
        const bool own = isOwnDrag(info);
        if (own && isInsideDraggedNode(target))
            return false;
        // All or nothing: a payload that does not decode whole changes nothing.
        std::vector<std::unique_ptr<KTree>> trees = KTree::treesFromPasteboard(info.draggingPasteboard());
        if (trees.empty())
            return false;
        // Inserting in reverse at one child index keeps the dragged order: A, B, C at index 2 go
        // in as C at 2, then B at 2, then A at 2, which leaves A, B, C.
        for (auto it = trees.rbegin(); it != trees.rend(); ++it) {
            KTree *node = it->release();
            insertNode(target, node, childIndex);
            collected.append(node);
        }
        // The originals are removed only after the copies are in, and only those still in the
        // tree, so a node deleted meanwhile is not touched.
        if (own && (mask & Qt::MoveAction)) {
            const QList<KTree *> moved = liveDraggedNodes();
            for (KTree *node : moved)
                removeNode(node);
        }
        // Cleared so that dragEnded() and later checks find no kept nodes once the drop is done.
        mDragItemsTmp.clear();
        fromExternal = false;
    } else if (std::optional<std::vector<std::unique_ptr<KTree>>> nodes =
                   mDelegate ? mDelegate->outlineDataSourceShouldAcceptDrop(info) : std::nullopt) {
        // The same reverse insertion keeps the delegate's order; null entries are skipped.
        for (auto it = nodes->rbegin(); it != nodes->rend(); ++it) {
            if (!*it || (*it)->parent()) // owned elsewhere: not ours to insert
                continue;
            KTree *node = it->release();
            insertNode(target, node, childIndex);
            collected.append(node);
        }
    } else {
        QVariantMap dictionary;
        for (auto type = mPbDic->cbegin(); type != mPbDic->cend(); ++type) {
            // Each type of the map that the dropped data holds as a property list makes one node.
            const QVariant plist = info.propertyList(type.key());
            if (!plist.isValid())
                continue;
            const QVariantList values =
                plist.typeId() == QMetaType::QVariantList ? plist.toList() : QVariantList{plist};
            const QString key = type.value().toString();
            // Walking backwards lets the first non-empty value win: for "", "b", "c" the key gets
            // "c", then "b", and the empty string is skipped.
            for (auto value = values.crbegin(); value != values.crend(); ++value) {
                if (isNonEmpty(*value))
                    dictionary.insert(key, *value);
            }
            auto node = std::make_unique<KTree>(dictionary);
            insertNode(target, node.get(), childIndex);
            collected.append(node.release());
        }
    }

    // The hook runs after all insertions and removals, once for each inserted node.
    if (mDelegate) {
        for (KTree *node : std::as_const(collected))
            mDelegate->outlineDataSourceDidDrop(node, fromExternal);
    }
    return true;
}

void KOutlineDataSource::insertNode(KTree *parent, KTree *node, int index)
{
    // The row Qt is told matches where AddTreeChild puts the node, since a negative index appends.
    const int row = index < 0 ? parent->childCount() : index;
    // indexOfItem gives the invalid index for the root, which is how Qt names the parent of
    // top-level rows.
    beginInsertRows(indexOfItem(parent), row, row);
    AddTreeChild(parent, node, index);
    endInsertRows();
}

// The delegate hears of the removal first; the node is destroyed after the
// hook has returned.
void KOutlineDataSource::removeNode(KTree *node)
{
    // The hook is called even for a node without a parent, which is then neither removed nor
    // deleted.
    if (mDelegate)
        mDelegate->outlineDataSourceWillRemoveFromParent(node);
    KTree *parent = node->parent();
    const int row = rowOfItem(node);
    if (!parent || row < 0)
        return;
    beginRemoveRows(indexOfItem(parent), row, row);
    node->removeFromParent();
    endRemoveRows();
    // The node is detached before it is deleted, so the model never reports a row for a freed
    // node.
    delete node;
}

bool KOutlineDataSource::controlTextDidEndEditing(const QModelIndex &index, const QString &text)
{
    KTree *node = itemAtIndex(index);
    if (!node || index.column() < 0 || index.column() >= mColumns.size() || text.isEmpty())
        return false;
    QVariantMap dictionary = node->object().toMap();
    dictionary.insert(mColumns.at(index.column()), text);
    node->setObject(dictionary);
    // Only the edited cell is reported, not a reset, so selection and expansion stay.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

// ---- QAbstractItemModel

QModelIndex KOutlineDataSource::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against rowCount() and columnCount() of the parent.
    if (!hasIndex(row, column, parent))
        return {};
    KTree *node = child(row, itemAtIndex(parent));
    return node ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex KOutlineDataSource::parent(const QModelIndex &index) const
{
    const KTree *node = itemAtIndex(index);
    if (!node)
        return {};
    // A top-level node's parent is the root, which gives the invalid index.
    return indexOfItem(node->parent());
}

int KOutlineDataSource::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt's tree models expect.
    if (parent.column() > 0)
        return 0;
    return numberOfChildrenOfItem(itemAtIndex(parent));
}

int KOutlineDataSource::columnCount(const QModelIndex &) const
{
    return static_cast<int>(mColumns.size());
}

bool KOutlineDataSource::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    return isItemExpandable(itemAtIndex(parent));
}

QVariant KOutlineDataSource::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const KTree *node = itemAtIndex(index);
    if (!node || index.column() >= mColumns.size())
        return {};
    return objectValue(mColumns.at(index.column()), node);
}

bool KOutlineDataSource::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    return controlTextDidEndEditing(index, value.toString());
}

QVariant KOutlineDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= mColumns.size())
        return {};
    return mColumns.at(section);
}

Qt::ItemFlags KOutlineDataSource::flags(const QModelIndex &index) const
{
    const KTree *node = itemAtIndex(index);
    // The invalid index is the root: it takes drops whenever there is a tree, so a drop below the
    // last row lands there.
    if (!node)
        return mTree ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    if (isItemExpandable(node))
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

Qt::DropActions KOutlineDataSource::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions KOutlineDataSource::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList KOutlineDataSource::mimeTypes() const
{
    return {Pasteboard::mimeType(sgTreeType), QStringLiteral("text/uri-list")};
}

// For views other than KOutlineView: a plain copy of the rows, which keeps no
// nodes and so never detaches any.
QMimeData *KOutlineDataSource::mimeData(const QModelIndexList &indexes) const
{
    QList<const KTree *> nodes;
    for (const QModelIndex &index : indexes) {
        const KTree *node = itemAtIndex(index);
        if (node && !nodes.contains(node))
            nodes.append(node);
    }
    auto data = std::make_unique<QMimeData>();
    // No own data object is kept, so a drop of this data is handled as foreign tree archives:
    // copies are made and nothing is removed.
    if (nodes.isEmpty() || !KTree::writeToPasteboard(data.get(), nodes))
        return nullptr;
    return data.release();
}

// The view decides with validateDrop(), which needs the whole dragging
// information; this only lets Qt's own drag handling go on.
bool KOutlineDataSource::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return data != nullptr;
}

bool KOutlineDataSource::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                      const QModelIndex &parent)
{
    // The single proposed action is passed as the source operation mask.
    const KDraggingInfo info(data, action);
    KTree *item = itemAtIndex(parent);
    // Flags with no bit set test false, so a refused drop changes nothing.
    if (!validateDrop(info, item, row))
        return false;
    return acceptDrop(info, item, row);
}
