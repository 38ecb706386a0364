#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

// The pasteboard type under which tree nodes travel.
inline constexpr char KTreePboardType[] = "KTreePboardType";

// An ordered tree node holding a copy of one object (a QVariant: a
// QVariantMap in the reader) and a folder flag.
//
// Ownership: a node owns its children and deletes them when it is deleted or
// when removeAllChildren() is called. A node without parent belongs to whoever
// made it. Appending or inserting a node hands it to its new parent; a node
// that still has a parent is first detached from it, so a move is a single
// insertion and keeps the node's object, flag and children. removeFromParent()
// hands the node back to the caller without deleting it. Deleting a node that
// has a parent detaches it first.
//
// A node is never inserted under itself or one of its own descendants: such
// an insertion is refused (false) and nothing changes, so no cycle is made
// and no subtree is lost.
//
// Nodes are used on the thread that owns them; there are no locks.
class KTree {
public:
    KTree();
    explicit KTree(const QVariant &object);
    virtual ~KTree();

    KTree(const KTree &) = delete;
    KTree &operator=(const KTree &) = delete;

    static std::unique_ptr<KTree> treeWithObject(const QVariant &object);

    // ---- contents
    QVariant object() const { return mObj; }
    void setObject(const QVariant &object) { mObj = object; }
    // The folder flag: a folder stays a folder even without children.
    void setEmptyChild(bool isEmptyChild) { mIsEmptyChild = isEmptyChild; }
    bool isEmptyChild() const { return mIsEmptyChild; }

    // ---- structure
    bool appendChild(KTree *child);
    bool prependChild(KTree *child);
    // Inserts the node right after this one under this one's parent; refused
    // when this node has no parent.
    bool insertSibling(KTree *sibling);
    // Index 0 prepends; any other index inserts right after the child at
    // index - 1, so index == childCount() appends. Throws std::out_of_range
    // "Beyond range" when the index is below 0 or above childCount(), before
    // anything changes.
    bool insertChild(KTree *child, int index);
    // Throws std::out_of_range "Beyond range" when the index is below 0 or not
    // below childCount().
    KTree *childAtIndex(int index) const;
    int childCount() const { return static_cast<int>(mChildren.size()); }
    // Snapshots of the children in order; changing the tree later does not
    // change them.
    QList<KTree *> children() const;
    QList<KTree *> childEnumerator() const { return children(); }
    KTree *firstChild() const;
    KTree *nextSibling() const;
    KTree *parent() const { return mParent; }
    KTree *findRoot() const;

    void removeFromParent();
    // Deletes every child (and so every descendant).
    void removeAllChildren();

    // Sorts the children by a comparison answering below 0, 0 or above 0, as
    // a strcmp does; children comparing equal keep their order. When the
    // comparison throws, the children stay as they were.
    using Comparator = std::function<int(const KTree *, const KTree *, void *context)>;
    void sortChildren(const Comparator &compare, void *context = nullptr);

    // For each child in order: a child with children adds its own leaves, a
    // childless child is added when it is not a folder. Never this node.
    QList<KTree *> allLeaves() const;
    int allLeafCount() const { return static_cast<int>(allLeaves().size()); }

    // True when other is a node and both dictionary forms exist and are equal.
    bool isEqualTo(const KTree *other) const;

    // Logs "%p : %@" for this node and then, depth first, every descendant.
    void displayHierarchy() const;

    // ---- serialised forms
    // The nested dictionary form: the object's entries, and under "child" the
    // children's forms (an empty array for a childless folder). Null when the
    // object of this node or of a descendant is neither a dictionary nor null.
    std::optional<QVariantMap> dictionaryFromTree() const;

    // Fills this node from a dictionary form and returns it. With "child" the
    // node becomes a folder and a new node for each element is appended after
    // any children it has. Null, and nothing changed, when the form is
    // malformed ("child" not an array of dictionaries) or nested deeper than
    // maxDictionaryDepth.
    KTree *treeFromDictionary(const QVariantMap &dictionary);
    static constexpr int maxDictionaryDepth = 1000;

    // The archive form: the dictionary form in versioned property-list bytes,
    // the same bytes for equal trees. Empty when there is no dictionary form
    // or it holds a value a property list cannot.
    QByteArray archivedData() const;
    // A new parentless node from an archive, or null (the reason in *error)
    // for bytes that are no archive of ours; safe for bytes from anywhere.
    static std::unique_ptr<KTree> treeFromArchive(const QByteArray &archive, QString *error = nullptr);

    // Puts an array of archives on the pasteboard under KTreePboardType (this
    // node alone is an array of one). False, and nothing put, when a node has
    // no archive form.
    bool writeToPasteboard(QMimeData *pasteboard) const;
    static bool writeToPasteboard(QMimeData *pasteboard, const QList<const KTree *> &trees);
    // The archives under KTreePboardType, from an array or a single archive;
    // empty when there are none or the data is not that.
    static QList<QByteArray> archivesFromPasteboard(const QMimeData *pasteboard);
    // Every tree on the pasteboard, in order; empty unless all decode.
    static std::vector<std::unique_ptr<KTree>> treesFromPasteboard(const QMimeData *pasteboard);
    // The first tree on the pasteboard, or null.
    static std::unique_ptr<KTree> treeFromPasteboard(const QMimeData *pasteboard);

private:
    bool canAdopt(const KTree *child) const;
    void detach();
    void insertAt(KTree *child, std::size_t position);
    std::size_t indexOf(const KTree *child) const;

    KTree *mParent = nullptr;
    std::vector<KTree *> mChildren; // owned
    QVariant mObj;
    bool mIsEmptyChild = false;
};
