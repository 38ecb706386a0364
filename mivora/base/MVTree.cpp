/*
 * Reads a node's object as a map; a write copies that map, changes one key and stores it back.
 */
#include "MVTree.h"

#include "KTree.h"

namespace MVTree {

QVariantMap dictionary(const KTree *node)
{
    return node ? node->object().toMap() : QVariantMap();
}

QVariant treeObjectForKey(const KTree *node, const QString &key)
{
    return dictionary(node).value(key);
}

bool setTreeObject(KTree *node, const QVariant &value, const QString &key)
{
    if (!node || !value.isValid())
        return false;
    // When the object is not a map, this starts empty, so the write replaces it.
    QVariantMap map = dictionary(node);
    map.insert(key, value);
    node->setObject(map);
    return true;
}

bool isFeed(const KTree *node)
{
    return treeObjectForKey(node, RdfUri).isValid();
}

} // namespace MVTree
