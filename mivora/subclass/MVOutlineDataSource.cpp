/*
 * Wraps tree edits in the model's insert and remove notifications so attached views stay in step.
 * It also redraws a node's row across every column, and it answers the node-dictionary role from
 * MVTree while other roles go to the base.
 */
#include "MVOutlineDataSource.h"

#include "KTree.h"
#include "MVTree.h"

MVOutlineDataSource::MVOutlineDataSource(KTree *tree, QObject *parent) : KOutlineDataSource(tree, parent) {}

MVOutlineDataSource::~MVOutlineDataSource() = default;

bool MVOutlineDataSource::insertItem(KTree *parent, KTree *node, int index)
{
    KTree *target = parent ? parent : tree();
    if (!target || !node)
        return false;
    // An index past the child count becomes -1. For example, index 5 with 3 children reports row 3
    // and appends.
    if (index > target->childCount())
        index = -1;
    const int row = index < 0 ? target->childCount() : index;
    beginInsertRows(indexOfItem(target), row, row);
    const bool inserted = AddTreeChild(target, node, index);
    endInsertRows();
    return inserted;
}

std::unique_ptr<KTree> MVOutlineDataSource::removeItem(KTree *node)
{
    KTree *parent = node ? node->parent() : nullptr;
    if (!parent)
        return nullptr;
    // The row is read before removeFromParent, while the node is still among the parent's
    // children.
    const int row = static_cast<int>(parent->children().indexOf(node));
    beginRemoveRows(indexOfItem(parent), row, row);
    node->removeFromParent();
    endRemoveRows();
    return std::unique_ptr<KTree>(node);
}

void MVOutlineDataSource::reloadItem(KTree *node)
{
    const QModelIndex first = indexOfItem(node, 0);
    if (!first.isValid())
        return;
    // The range runs from column 0 to the last column, so every cell of the row is redrawn.
    const QModelIndex last = indexOfItem(node, columnCount() - 1);
    emit dataChanged(first, last);
}

QVariant MVOutlineDataSource::data(const QModelIndex &index, int role) const
{
    if (role != NodeDictionaryRole)
        return KOutlineDataSource::data(index, role);
    const KTree *node = itemAtIndex(index);
    if (!tree() || !node)
        return {};
    return MVTree::dictionary(node);
}
