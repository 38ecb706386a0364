#pragma once

#include <memory>
#include <optional>
#include <vector>

class KDraggingInfo;
class KTree;

// The drop hooks of KOutlineDataSource. Every hook is optional: the default
// implementations answer "not answered", and the data source then goes on as
// if the delegate did not have the hook.
class KOutlineDataSourceDelegate {
public:
    virtual ~KOutlineDataSourceDelegate() = default;

    // Foreign data (anything but dragged tree nodes) was dropped: the new
    // parentless nodes to insert, or an empty list for none. Not answering
    // (std::nullopt) lets the data source build a node from its type map.
    virtual std::optional<std::vector<std::unique_ptr<KTree>>> outlineDataSourceShouldAcceptDrop(
        const KDraggingInfo &info)
    {
        (void)info;
        return std::nullopt;
    }

    // A moved node is about to leave its old place; it is still attached
    // here, and destroyed after this returns.
    virtual void outlineDataSourceWillRemoveFromParent(KTree *node) { (void)node; }

    // After a drop, once for each inserted node; fromExternal is false for
    // dropped tree nodes and true for everything else.
    virtual void outlineDataSourceDidDrop(KTree *node, bool fromExternal)
    {
        (void)node;
        (void)fromExternal;
    }
};
