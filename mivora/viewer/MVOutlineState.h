#pragma once

class KTree;

// What the tree file needs of the outline that shows the tree: whether a node
// is shown expanded. The outline controller supplies it; without one, the
// nodes' own "expanded" values are written.
class MVOutlineState {
public:
    virtual ~MVOutlineState() = default;
    virtual bool isItemExpanded(const KTree *node) const = 0;
};
