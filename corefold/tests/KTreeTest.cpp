/*
 * Tests KTree, a node holding a QVariant object (here a map with a "title"), a folder flag set
 * through setEmptyChild, and an ordered list of children. The helpers build nodes and read titles,
 * and sample() builds the fixed tree most tests start from. The tests cover index bounds and the
 * std::out_of_range they throw, moving nodes without ever making a cycle, stable sorting that is
 * undone when the comparator throws, leaf listing, the nested dictionary form, archives and
 * QMimeData transfer. Nodes from node() are handed raw to a parent and never deleted here, while
 * roots sit in unique_ptr or on the stack.
 */
#include "KTree.h"

#include "Pasteboard.h"
#include "PropertyList.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Allocates on the heap; whoever receives it, a parent or a unique_ptr, must own it.
KTree *node(const QString &title, bool folder = false)
{
    auto *n = new KTree(QVariantMap{{"title", title}});
    n->setEmptyChild(folder);
    return n;
}

QString title(const KTree *n)
{
    // A null node reads as "-", so a missing node shows in a title list instead of crashing.
    return n ? n->object().toMap().value("title").toString() : QStringLiteral("-");
}

QStringList titles(const QList<KTree *> &nodes)
{
    QStringList out;
    for (const KTree *n : nodes)
        out << title(n);
    return out;
}

// root
//   a            (leaf)
//   f            (folder)
//     b          (leaf)
//     g          (empty folder)
//   h            (empty folder)
std::unique_ptr<KTree> sample()
{
    auto root = std::make_unique<KTree>(QVariantMap{{"title", "root"}});
    root->appendChild(node("a"));
    KTree *f = node("f", true);
    root->appendChild(f);
    f->appendChild(node("b"));
    f->appendChild(node("g", true));
    root->appendChild(node("h", true));
    return root;
}

} // namespace

TEST(KTree, InsertChildAndChildAtIndexBounds)
{
    // Each row: existing child count, target index, whether it must throw, and the titles after.
    // Valid insert indices run from 0 to the count inclusive.
    const struct {
        int children;
        int index;
        bool beyondRange;
        QStringList after;
    } inserts[] = {
        {0, 0, false, {"new"}},
        {0, 1, true, {}},
        {0, -1, true, {}},
        {2, 0, false, {"new", "0", "1"}},
        {2, 1, false, {"0", "new", "1"}},
        {2, 2, false, {"0", "1", "new"}}, // index == count appends
        {2, 3, true, {"0", "1"}},
        {2, -1, true, {"0", "1"}},
    };
    for (const auto &c : inserts) {
        KTree parent;
        for (int i = 0; i < c.children; ++i)
            parent.appendChild(node(QString::number(i)));
        // Held in unique_ptr so a throwing insert cannot leak it; released only once the parent
        // has taken it.
        auto fresh = std::unique_ptr<KTree>(node("new"));
        if (c.beyondRange) {
            try {
                parent.insertChild(fresh.get(), c.index);
                ADD_FAILURE() << "no exception for index " << c.index;
            } catch (const std::out_of_range &e) {
                EXPECT_STREQ(e.what(), "Beyond range");
            }
            // A refused insert changes neither the parent nor the node.
            EXPECT_EQ(parent.childCount(), c.children); // nothing changed
            EXPECT_EQ(fresh->parent(), nullptr);
        } else {
            EXPECT_TRUE(parent.insertChild(fresh.release(), c.index));
            EXPECT_EQ(titles(parent.children()), c.after) << "index " << c.index;
        }
    }

    const struct {
        int index;
        bool beyondRange;
    } reads[] = {{0, false}, {2, false}, {3, true}, {-1, true}, {100, true}};
    KTree parent;
    for (int i = 0; i < 3; ++i)
        parent.appendChild(node(QString::number(i)));
    for (const auto &c : reads) {
        if (c.beyondRange) {
            EXPECT_THROW(parent.childAtIndex(c.index), std::out_of_range) << c.index;
        } else {
            EXPECT_EQ(title(parent.childAtIndex(c.index)), QString::number(c.index));
        }
    }
}

TEST(KTree, NavigationAndSiblings)
{
    auto root = sample();
    KTree *a = root->firstChild();
    KTree *f = a->nextSibling();
    KTree *b = f->firstChild();
    EXPECT_EQ(title(f), "f");
    EXPECT_EQ(b->findRoot(), root.get());
    EXPECT_EQ(b->parent(), f);
    EXPECT_EQ(root->findRoot(), root.get());
    EXPECT_EQ(root->childAtIndex(2)->nextSibling(), nullptr);
    EXPECT_EQ(root->nextSibling(), nullptr);

    // insertSibling puts the new node right after a in a's parent.
    EXPECT_TRUE(a->insertSibling(node("a2")));
    EXPECT_TRUE(root->prependChild(node("first")));
    EXPECT_EQ(titles(root->children()), (QStringList{"first", "a", "a2", "f", "h"}));
    auto lone = std::unique_ptr<KTree>(node("lone"));
    // The root has no parent, so this fails and lone stays owned by its unique_ptr.
    EXPECT_FALSE(root->insertSibling(lone.get())); // the root has no parent
}

TEST(KTree, MovingKeepsObjectFlagAndChildren)
{
    auto root = sample();
    KTree *f = root->childAtIndex(1);
    KTree *h = root->childAtIndex(2);

    // Removed, then appended elsewhere.
    f->removeFromParent();
    EXPECT_EQ(f->parent(), nullptr);
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_TRUE(h->appendChild(f));
    EXPECT_EQ(f->parent(), h);
    EXPECT_EQ(title(f), "f");
    EXPECT_TRUE(f->isEmptyChild());
    EXPECT_EQ(titles(f->children()), (QStringList{"b", "g"}));

    // Inserted while still attached: detached first, never in two places.
    EXPECT_TRUE(root->insertChild(f, 0));
    EXPECT_EQ(titles(root->children()), (QStringList{"f", "a", "h"}));
    EXPECT_EQ(h->childCount(), 0);

    // Moving within the same parent, to the end and back.
    EXPECT_TRUE(root->insertChild(f, 3));
    EXPECT_EQ(titles(root->children()), (QStringList{"a", "h", "f"}));
    // f is at 2; index 3 means right after itself, so nothing moves.
    EXPECT_TRUE(root->insertChild(f, 3)); // right after itself: stays
    EXPECT_EQ(titles(root->children()), (QStringList{"a", "h", "f"}));
    EXPECT_TRUE(root->childAtIndex(0)->insertSibling(f));
    EXPECT_EQ(titles(root->children()), (QStringList{"a", "f", "h"}));
}

TEST(KTree, NoCyclesAreMade)
{
    auto root = sample();
    KTree *f = root->childAtIndex(1);
    KTree *g = f->childAtIndex(1);
    // Snapshot of the whole tree so every refused move below can be checked to have changed
    // nothing.
    const QVariantMap before = *root->dictionaryFromTree();

    EXPECT_FALSE(f->appendChild(f));
    EXPECT_FALSE(g->appendChild(f));
    EXPECT_FALSE(g->prependChild(root.get()));
    EXPECT_FALSE(g->insertChild(f, 0));
    // b is f's own child, so f as b's sibling would put f inside itself.
    EXPECT_FALSE(f->firstChild()->insertSibling(f));
    EXPECT_FALSE(f->insertSibling(f));
    // Every attempt here would make a node its own ancestor, or passes null; each must return
    // false.
    EXPECT_FALSE(f->appendChild(nullptr));
    EXPECT_EQ(*root->dictionaryFromTree(), before);
}

TEST(KTree, RemoveAllChildrenAndSort)
{
    auto root = sample();
    root->removeAllChildren();
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(root->firstChild(), nullptr);

    for (const char *t : {"c", "a", "b", "a"})
        root->appendChild(node(t));
    // Marks the first "a" so the sort can be checked to keep equal titles in their old order.
    root->childAtIndex(1)->setEmptyChild(true); // marks the first "a"
    int comparisons = 0;
    // The comparator returns an int like QString::compare and gets the context pointer back, here
    // a call counter.
    root->sortChildren([](const KTree *x, const KTree *y, void *context) {
        ++*static_cast<int *>(context);
        return title(x).compare(title(y));
    }, &comparisons);
    EXPECT_EQ(titles(root->children()), (QStringList{"a", "a", "b", "c"}));
    EXPECT_TRUE(root->childAtIndex(0)->isEmptyChild()); // stable
    EXPECT_GT(comparisons, 0);
}

TEST(KTree, AComparatorThatThrowsLeavesTheChildrenAsTheyWere)
{
    // Enough children for both the insertion and the merge steps of the sort;
    // the comparison fails at every point of it in turn.
    QStringList order;
    // 7 and 24 share no factor, so (i*7)%24 for i = 0..23 is a shuffle of 0..23: 0, 7, 14, 21, 4,
    // 11, ...
    for (int i = 0; i < 24; ++i)
        order << QString::number((i * 7) % 24);
    bool threw = true;
    // Round at throws on comparison number at; rounds go on until a sort finishes in fewer
    // comparisons, which ends the loop.
    for (int at = 1; threw; ++at) {
        auto root = std::make_unique<KTree>();
        for (const QString &t : order)
            root->appendChild(node(t));
        const QList<KTree *> before = root->children();
        // Counts down each comparison; the one reaching zero throws.
        int calls = at;
        threw = false;
        try {
            root->sortChildren([](const KTree *x, const KTree *y, void *context) {
                if (--*static_cast<int *>(context) == 0)
                    throw std::runtime_error("comparison failed");
                // Numeric difference, so "10" sorts after "9" as a number.
                return title(x).toInt() - title(y).toInt();
            }, &calls);
        } catch (const std::runtime_error &) {
            threw = true;
        }
        if (threw) {
            // Whatever comparison failed, the children must be the same nodes in the same order as
            // before.
            ASSERT_EQ(root->children(), before) << "throwing at comparison " << at;
        } else {
            // Finishing means the sort made fewer than at comparisons, so at passed 24, and "0"
            // comes first.
            EXPECT_GT(at, 24);
            EXPECT_EQ(title(root->firstChild()), "0");
        }
    }
}

namespace {
// Global because a Qt message handler is a plain function with no context pointer.
QStringList sgLogLines;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    sgLogLines << message;
}
} // namespace

TEST(KTree, DisplayHierarchyLogsEveryNodeDepthFirst)
{
    auto root = sample();
    sgLogLines.clear();
    // The previous handler is restored at once so other tests log as usual.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    root->displayHierarchy();
    qInstallMessageHandler(previous);
    // One line per node, depth first: root, a, f, b, g, h, so b is the fourth, index 3, printed as
    // its address then its object.
    ASSERT_EQ(sgLogLines.size(), 6);
    const KTree *b = root->childAtIndex(1)->firstChild();
    EXPECT_EQ(sgLogLines[3], QString::asprintf("%p", static_cast<const void *>(b)) + " : {title = b; }");
}

TEST(KTree, AllLeaves)
{
    const struct {
        const char *name;
        // Each case builds its own tree because allLeaves must see a fresh one.
        std::function<std::unique_ptr<KTree>()> build;
        QStringList leaves;
    } cases[] = {
        {"sample", sample, {"a", "b"}},
        {"only empty folders",
         [] {
             auto root = std::make_unique<KTree>();
             KTree *f = node("f", true);
             root->appendChild(f);
             f->appendChild(node("g", true));
             root->appendChild(node("h", true));
             return root;
         },
         {}},
        {"folder flag off but with children",
         [] {
             auto root = std::make_unique<KTree>();
             KTree *f = node("f", false);
             root->appendChild(f);
             f->appendChild(node("x"));
             f->appendChild(node("y"));
             root->appendChild(node("z"));
             return root;
         },
         {"x", "y", "z"}},
        {"childless root", [] { return std::unique_ptr<KTree>(node("root")); }, {}},
    };
    for (const auto &c : cases) {
        auto root = c.build();
        EXPECT_EQ(titles(root->allLeaves()), c.leaves) << c.name;
        EXPECT_EQ(root->allLeafCount(), c.leaves.size()) << c.name;
    }
}

TEST(KTree, DictionaryFormRoundTrips)
{
    // An empty "child" list is how the dictionary form marks an empty folder.
    const QVariantList noChildren;
    const struct {
        const char *name;
        QVariantMap form;
        bool folder;
        int children;
    } cases[] = {
        {"childless leaf", {{"title", "leaf"}, {"unread_count", 3}}, false, 0},
        {"empty folder", {{"title", "folder"}, {"child", noChildren}}, true, 0},
        {"nested folders",
         {{"title", "top"},
          {"child",
           QVariantList{QVariantMap{{"title", "inner"},
                                    {"child", QVariantList{QVariantMap{{"title", "deep"}, {"child", noChildren}},
                                                           QVariantMap{{"rdf_uri", "http://x/feed"}}}}},
                        QVariantMap{{"title", "second"}}}}},
         true,
         2},
    };
    for (const auto &c : cases) {
        KTree tree;
        // On success the node itself is returned.
        ASSERT_EQ(tree.treeFromDictionary(c.form), &tree) << c.name;
        EXPECT_EQ(tree.isEmptyChild(), c.folder) << c.name;
        EXPECT_EQ(tree.childCount(), c.children) << c.name;
        // The "child" key becomes child nodes and the folder flag, and is not kept in the stored
        // object.
        EXPECT_FALSE(tree.object().toMap().contains("child")) << c.name;
        // Writing back gives the same map, so the round trip loses nothing.
        EXPECT_EQ(tree.dictionaryFromTree(), c.form) << c.name;
    }

    // A leaf's form has no "child" key; a node with children comes back a
    // folder even when its flag was off.
    auto root = std::make_unique<KTree>();
    root->appendChild(node("x"));
    EXPECT_FALSE(root->childAtIndex(0)->dictionaryFromTree()->contains("child"));
    KTree back;
    // The root's flag is off but it has a child, so its form carries "child" and reading it back
    // sets the flag.
    back.treeFromDictionary(*root->dictionaryFromTree());
    EXPECT_TRUE(back.isEmptyChild());

    // Reading into a node with children appends after them.
    KTree existing;
    existing.appendChild(node("old"));
    // Existing children stay; the read ones follow them.
    existing.treeFromDictionary({{"child", QVariantList{QVariantMap{{"title", "new"}}}}});
    EXPECT_EQ(titles(existing.children()), (QStringList{"old", "new"}));

    // A null object is an empty dictionary.
    EXPECT_EQ(KTree().dictionaryFromTree(), QVariantMap());
}

TEST(KTree, MalformedDictionaryFormsChangeNothing)
{
    // Rows: "child" not a list, an entry that is no map, and a bad entry one level down.
    const QVariantMap cases[] = {
        {{"child", "not an array"}},
        {{"child", QVariantList{1}}},
        {{"child", QVariantList{QVariantMap{{"child", QVariantList{QString("x")}}}}}},
    };
    for (const QVariantMap &form : cases) {
        KTree tree(QVariantMap{{"title", "kept"}});
        // Even when the fault lies below the top, the node keeps its object, flag and children.
        EXPECT_EQ(tree.treeFromDictionary(form), nullptr);
        EXPECT_EQ(title(&tree), "kept");
        EXPECT_FALSE(tree.isEmptyChild());
        EXPECT_EQ(tree.childCount(), 0);
    }

    // Each pass wraps the previous map in a "child" list, nesting deeper than maxDictionaryDepth;
    // reading it must fail.
    QVariantMap deep;
    for (int i = 0; i < KTree::maxDictionaryDepth + 5; ++i)
        deep = QVariantMap{{"child", QVariantList{deep}}};
    KTree tree;
    EXPECT_EQ(tree.treeFromDictionary(deep), nullptr);
}

TEST(KTree, ObjectsThatAreNoDictionaryGiveNullAndFalse)
{
    auto root = sample();
    KTree *b = root->childAtIndex(1)->firstChild();
    // One object that is no map anywhere in the tree makes its dictionary absent, its archive
    // empty, its equality with itself false and its pasteboard write fail.
    b->setObject(QStringLiteral("an outline object"));
    EXPECT_FALSE(root->dictionaryFromTree().has_value());
    EXPECT_FALSE(b->dictionaryFromTree().has_value());
    EXPECT_TRUE(root->archivedData().isEmpty());
    EXPECT_FALSE(root->isEqualTo(root.get()));
    QMimeData data;
    EXPECT_FALSE(root->writeToPasteboard(&data));
    EXPECT_FALSE(data.hasFormat(Pasteboard::mimeType(KTreePboardType)));
}

TEST(KTree, Equality)
{
    auto one = sample();
    auto two = sample();
    // Two separately built samples are equal, so equality compares content, not identity.
    EXPECT_TRUE(one->isEqualTo(two.get()));
    EXPECT_FALSE(one->isEqualTo(nullptr));
    // Only h's folder flag differs, so the flag counts in equality.
    two->childAtIndex(2)->setEmptyChild(false);
    EXPECT_FALSE(one->isEqualTo(two.get()));
}

TEST(KTree, ArchiveDecodesIntoANewParentlessNode)
{
    auto root = sample();
    KTree *f = root->childAtIndex(1);
    const QByteArray archive = f->archivedData();
    ASSERT_FALSE(archive.isEmpty());
    // The same content gives the same bytes.
    EXPECT_EQ(archive, sample()->childAtIndex(1)->archivedData()); // deterministic

    QString error;
    std::unique_ptr<KTree> copy = KTree::treeFromArchive(archive, &error);
    ASSERT_TRUE(copy) << error.toStdString();
    EXPECT_NE(copy.get(), f);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_TRUE(copy->isEqualTo(f));
    EXPECT_TRUE(copy->isEmptyChild());
    EXPECT_EQ(titles(copy->children()), (QStringList{"b", "g"}));
    EXPECT_TRUE(copy->childAtIndex(1)->isEmptyChild());
}

TEST(KTree, ForeignArchivesAreRefused)
{
    // The accepted form, per the last check, is a map holding integer version 1, a "tree" map and
    // no other key.
    auto archiveOf = [](const QVariant &root) { return PropertyList::write(root); };
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x04\x0bstreamtyped\x81\xe8\x03", 16),
        archiveOf(QVariantMap{{"title", "plain dictionary"}}),
        archiveOf(QVariantMap{{"version", 2}, {"tree", QVariantMap()}}),
        archiveOf(QVariantMap{{"version", "1"}, {"tree", QVariantMap()}}),
        archiveOf(QVariantMap{{"version", 1}, {"tree", QVariantList()}}),
        archiveOf(QVariantMap{{"version", 1}, {"tree", QVariantMap{{"child", 5}}}}),
        archiveOf(QVariantMap{{"version", 1}, {"tree", QVariantMap()}, {"extra", true}}),
    };
    // Every refused archive gives null and fills the error text.
    for (const QByteArray &bytes : cases) {
        QString error;
        EXPECT_EQ(KTree::treeFromArchive(bytes, &error), nullptr) << bytes.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(KTree::treeFromArchive(archiveOf(QVariantMap{{"version", 1}, {"tree", QVariantMap()}})));
}

TEST(KTree, MimeDataRoundTrip)
{
    auto root = sample();
    QMimeData data;
    // Empty mime data holds no tree.
    EXPECT_EQ(KTree::treeFromPasteboard(&data), nullptr);

    ASSERT_TRUE(root->childAtIndex(1)->writeToPasteboard(&data));
    // Even a single node is written as a list of archives.
    EXPECT_EQ(Pasteboard::propertyList(&data, KTreePboardType).typeId(), QMetaType::QVariantList);
    std::unique_ptr<KTree> one = KTree::treeFromPasteboard(&data);
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->isEqualTo(root->childAtIndex(1)));
    EXPECT_EQ(one->parent(), nullptr);

    // Several nodes travel as an array in order.
    ASSERT_TRUE(KTree::writeToPasteboard(&data, {root->childAtIndex(2), root->childAtIndex(0)}));
    const auto trees = KTree::treesFromPasteboard(&data);
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(title(trees[0].get()), "h");
    EXPECT_EQ(title(trees[1].get()), "a");
    EXPECT_EQ(KTree::archivesFromPasteboard(&data).value(1), root->childAtIndex(0)->archivedData());

    // A single archive, not in an array, is read too.
    Pasteboard::setPropertyList(&data, root->archivedData(), KTreePboardType);
    std::unique_ptr<KTree> whole = KTree::treeFromPasteboard(&data);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->isEqualTo(root.get()));

    // Anything else under the type gives nothing.
    for (const QVariant &other : {QVariant(QStringLiteral("text")), QVariant(QVariantList{QByteArray("junk")}),
                                  QVariant(QVariantList{root->archivedData(), 5})}) {
        Pasteboard::setPropertyList(&data, other, KTreePboardType);
        EXPECT_EQ(KTree::treeFromPasteboard(&data), nullptr);
        EXPECT_TRUE(KTree::treesFromPasteboard(&data).empty());
    }
}
