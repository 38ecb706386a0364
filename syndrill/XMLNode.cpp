/*
 * Grows and searches the element tree: each node owns its children through unique pointers, and
 * each child links back to its parent without owning it.
 */
#include "XMLNode.h"

XMLNode* XMLNode::appendChild(const QString& childTag)
{
    auto node = std::make_unique<XMLNode>();
    node->tag = childTag;
    node->parent = this;
    child.push_back(std::move(node));
    return child.back().get();
}

XMLNode* XMLNode::firstChild(QStringView childTag) const
{
    for (const auto& c : child) {
        if (c->tag == childTag)
            return c.get();
    }
    return nullptr;
}
