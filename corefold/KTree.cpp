/*
 * Keeps an ordered tree whose nodes link both ways: each node holds raw pointers to the children
 * it owns and one to its parent. Every change of structure goes through canAdopt, detach and
 * insertAt, so the two links always agree. An insertion first refuses a cycle, then detaches the
 * node from where it was, then links it at a position worked out after that detach. Finding a
 * node's place means a linear scan of its parent's list.
 */
#include "KTree.h"

#include "Log.h"

#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void beyondRange()
{
    throw std::out_of_range("Beyond range");
}

} // namespace

KTree::KTree() = default;

KTree::KTree(const QVariant &object) : mObj(object) {}

// Detaching first takes this node out of its parent's list, so the parent keeps no pointer to
// freed memory; the children are then deleted with it.
KTree::~KTree()
{
    detach();
    removeAllChildren();
}

std::unique_ptr<KTree> KTree::treeWithObject(const QVariant &object)
{
    return std::make_unique<KTree>(object);
}

// This node may take child unless child is this node or one of its ancestors.
bool KTree::canAdopt(const KTree *child) const
{
    if (!child)
        return false;
    // Walks from this node up to the root. Example: with A over B, B->appendChild(A) meets A on
    // the way up and is refused, as is a node adopting itself.
    for (const KTree *node = this; node; node = node->mParent) {
        if (node == child)
            return false;
    }
    return true;
}

void KTree::detach()
{
    if (!mParent)
        return;
    auto &siblings = mParent->mChildren;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    mParent = nullptr;
}

void KTree::insertAt(KTree *child, std::size_t position)
{
    mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(position), child);
    child->mParent = this;
}

std::size_t KTree::indexOf(const KTree *child) const
{
    return static_cast<std::size_t>(std::find(mChildren.begin(), mChildren.end(), child) - mChildren.begin());
}

bool KTree::appendChild(KTree *child)
{
    if (!canAdopt(child))
        return false;
    child->detach();
    insertAt(child, mChildren.size());
    return true;
}

bool KTree::prependChild(KTree *child)
{
    if (!canAdopt(child))
        return false;
    child->detach();
    insertAt(child, 0);
    return true;
}

bool KTree::insertSibling(KTree *sibling)
{
    if (!mParent || sibling == this || !mParent->canAdopt(sibling))
        return false;
    sibling->detach();
    // The check against this is needed because this node is not an ancestor of its parent, so
    // canAdopt alone would let it insert itself. indexOf(this) is taken after the detach, because
    // detaching a sibling from the same parent can shift this node's index.
    mParent->insertAt(sibling, mParent->indexOf(this) + 1);
    return true;
}

bool KTree::insertChild(KTree *child, int index)
{
    if (index < 0 || index > childCount())
        beyondRange();
    if (index == 0)
        return prependChild(child);
    // The anchor is held by pointer before the child is detached, so the target stays right when
    // the child was earlier in the same list: with [X, C, Y], insertChild(C, 3) anchors on Y,
    // detaching gives [X, Y], and C goes to index 2.
    KTree *anchor = mChildren[static_cast<std::size_t>(index - 1)];
    if (!canAdopt(child))
        return false;
    if (anchor == child)
        return true; // already right after the child before it
    child->detach();
    insertAt(child, indexOf(anchor) + 1);
    return true;
}

KTree *KTree::childAtIndex(int index) const
{
    if (index < 0 || index >= childCount())
        beyondRange();
    return mChildren[static_cast<std::size_t>(index)];
}

QList<KTree *> KTree::children() const
{
    return QList<KTree *>(mChildren.begin(), mChildren.end());
}

KTree *KTree::firstChild() const
{
    return mChildren.empty() ? nullptr : mChildren.front();
}

KTree *KTree::nextSibling() const
{
    if (!mParent)
        return nullptr;
    const std::size_t next = mParent->indexOf(this) + 1;
    return next < mParent->mChildren.size() ? mParent->mChildren[next] : nullptr;
}

KTree *KTree::findRoot() const
{
    const KTree *node = this;
    while (node->mParent)
        node = node->mParent;
    return const_cast<KTree *>(node);
}

void KTree::removeFromParent()
{
    detach();
}

void KTree::removeAllChildren()
{
    std::vector<KTree *> children;
    children.swap(mChildren);
    for (KTree *child : children) {
        // Clearing the parent link first keeps the child's destructor from searching this node's
        // list, which has already been swapped out.
        child->mParent = nullptr;
        delete child;
    }
}

void KTree::sortChildren(const Comparator &compare, void *context)
{
    // Sorted on a copy: a comparison that throws in the middle of the sort
    // leaves the range with some children twice and others missing, which
    // for owned children means a double delete and a leak.
    std::vector<KTree *> sorted = mChildren;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const KTree *a, const KTree *b) { return compare(a, b, context) < 0; });
    mChildren.swap(sorted);
}

QList<KTree *> KTree::allLeaves() const
{
    QList<KTree *> leaves;
    for (KTree *child : mChildren) {
        if (!child->mChildren.empty())
            leaves += child->allLeaves();
        else if (!child->mIsEmptyChild)
            leaves += child;
    }
    return leaves;
}

bool KTree::isEqualTo(const KTree *other) const
{
    if (!other)
        return false;
    const std::optional<QVariantMap> mine = dictionaryFromTree();
    const std::optional<QVariantMap> theirs = other->dictionaryFromTree();
    return mine && theirs && *mine == *theirs;
}

void KTree::displayHierarchy() const
{
    Log::write("%p : %@", this, mObj);
    for (const KTree *child : mChildren)
        child->displayHierarchy();
}
