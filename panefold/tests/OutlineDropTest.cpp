// Drops against the data source with QMimeData payloads, one table, with
// the model under QAbstractItemModelTester and an unrelated folder expanded
// in a view; and one real drop event sent to a view.

#include "KDraggingInfo.h"
#include "KOutlineDataSource.h"
#include "KOutlineView.h"
#include "KTree.h"
#include "OutlineFixture.h"
#include "Pasteboard.h"

#include <QAbstractItemModelTester>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Names with parentheses are folders, "B()" being an empty one, while "leaf" has none and is a
// plain leaf; the two "T()" nodes have equal contents but are distinct nodes.
const char kTree[] = "A(a1 a2 a3) B() leaf E(e1) T() T() P(Q(q1))";
constexpr Qt::DropActions kCopy = Qt::CopyAction;
constexpr Qt::DropActions kCopyMove = Qt::CopyAction | Qt::MoveAction;
constexpr Qt::DropActions kMove = Qt::MoveAction;
constexpr Qt::DropActions kNone = Qt::IgnoreAction;

enum class Payload {
    Own,            // the data source's own drag of `dragged`
    AbortedThenNew, // an own drag of `dragged` that ended, then new nodes `foreign` from elsewhere
    ForeignCopy,    // the archives of `dragged`, made elsewhere
    Raw,            // `raw` under `format`
};

struct DropCase {
    const char *name;
    Payload payload;
    QStringList dragged; // "T#1" is the second node titled T
    // The actions the drag's source allows; validates and accepted are the expected results of
    // validateDrop and acceptDrop.
    Qt::DropActions mask;
    const char *target; // "" is the root
    // Child index in target; -1 means onto the target itself, or appending where the row says so.
    int index;
    Qt::DropActions validates;
    bool accepted;
    const char *tree;  // afterwards; null when unchanged
    // The delegate's hooks joined by spaces, e.g. "remove:a1 drop:a1" for one moved node.
    const char *hooks; // afterwards, in order
    QStringList foreign = {};
    QString format = {};
    QByteArray raw = {};
    // When true, RecordingDelegate answers the drop with nodes "n1" and "n2".
    bool delegateAnswers = false;
    // When set, acceptDrop is called even though validateDrop refused, to check it refuses on its
    // own.
    bool acceptEvenIfRefused = false; // the data source's own refusal is tested too
};

KTree *nodeNamed(const KTree *root, const QString &name)
{
    const QStringList parts = name.split(u'#');
    // "T#1" searches for title "T" with occurrence 1, the second T in depth-first order.
    return findNode(root, parts.at(0), parts.size() > 1 ? parts.at(1).toInt() : 0);
}

QByteArray treeArchivesPlist(const QVariantList &archives)
{
    QMimeData data;
    // Wraps archives in the pasteboard's KTree format, so one row can mix a good archive with
    // undecodable bytes.
    Pasteboard::setPropertyList(&data, archives, QStringLiteral("KTreePboardType"));
    return data.data(Pasteboard::mimeType(QStringLiteral("KTreePboardType")));
}

const QByteArray kGoodArchive = KTree(QVariantMap{{"title", "ok"}}).archivedData();

// Row notes: three nodes dropped at index 0 are removed in dragged order, then inserted at 0 from
// last to first (a3, leaf, B), so they end in dragged order. An index of 3 within A counts a1
// before its removal, so a1 ends last. A copy-only mask gives no removal and a1 stays. After
// dragEnded a move from elsewhere detaches nothing. The URL row's node has no title and prints as
// "uri:" plus its rdf_uri value.
const DropCase kCases[] = {
    {"onto a plain leaf is refused", Payload::Own, {"a1"}, kCopyMove, "leaf", -1, kNone, false, nullptr, ""},
    {"onto an empty folder is allowed", Payload::Own, {"a1"}, kCopyMove, "B", -1, kMove, true,
     "A(a2 a3) B(a1) leaf E(e1) T() T() P(Q(q1))", "remove:a1 drop:a1"},
    {"a node onto itself is refused", Payload::Own, {"B"}, kCopyMove, "B", -1, kNone, false, nullptr, "", {}, {},
     {}, false, true},
    {"archives from elsewhere holding the target itself are refused", Payload::ForeignCopy, {"B"}, kCopyMove, "B",
     -1, kNone, false, nullptr, ""},
    {"three nodes to index 0 come first in dragged order", Payload::Own, {"B", "leaf", "a3"}, kCopyMove, "A", 0,
     kMove, true, "A(B() leaf a3 a1 a2) E(e1) T() T() P(Q(q1))",
     "remove:B remove:leaf remove:a3 drop:a3 drop:leaf drop:B"},
    {"a negative index appends in reverse order", Payload::Own, {"B", "leaf"}, kCopyMove, "A", -1, kMove, true,
     "A(a1 a2 a3 leaf B()) E(e1) T() T() P(Q(q1))", "remove:B remove:leaf drop:leaf drop:B"},
    {"a move within its parent to a later place", Payload::Own, {"a1"}, kCopyMove, "A", 3, kMove, true,
     "A(a2 a3 a1) B() leaf E(e1) T() T() P(Q(q1))", "remove:a1 drop:a1"},
    {"a move within its parent to an earlier place", Payload::Own, {"a3"}, kCopyMove, "A", 0, kMove, true,
     "A(a3 a1 a2) B() leaf E(e1) T() T() P(Q(q1))", "remove:a3 drop:a3"},
    {"a copy-only source copies and the dragged node stays", Payload::Own, {"a1"}, kCopy, "B", -1, kCopyMove, true,
     "A(a1 a2 a3) B(a1) leaf E(e1) T() T() P(Q(q1))", "drop:a1"},
    {"into the dragged node's own descendant is refused", Payload::Own, {"P"}, kCopyMove, "Q", -1, kNone, false,
     nullptr, "", {}, {}, {}, false, true},
    {"a move-drop from elsewhere after an aborted drag detaches nothing", Payload::AbortedThenNew, {"a1"}, kMove, "B",
     -1, kMove, true, "A(a1 a2 a3) B(x) leaf E(e1) T() T() P(Q(q1))", "drop:x", {"x"}},
    {"two nodes with equal contents drop onto each other", Payload::Own, {"T"}, kCopyMove, "T#1", -1, kMove, true,
     "A(a1 a2 a3) B() leaf E(e1) T(T()) P(Q(q1))", "remove:T drop:T"},
    {"a malformed payload is refused", Payload::Raw, {}, kCopyMove, "B", -1, kNone, false, nullptr, "", {},
     "application/x-KTreePboardType", "<plist><array><data>", false, true},
    {"a payload with one archive that does not decode is refused whole", Payload::Raw, {}, kCopyMove, "B", -1, kMove,
     false, nullptr, "", {}, "application/x-KTreePboardType",
     treeArchivesPlist({kGoodArchive, QByteArray("not an archive")})},
    {"URLs go through the type map, the first non-empty one wins", Payload::Raw, {}, kCopy, "B", -1, kCopyMove, true,
     "A(a1 a2 a3) B(uri:http://a.example/) leaf E(e1) T() T() P(Q(q1))", "drop:uri:http://a.example/(external)", {},
     "text/uri-list", "\r\n# comment\r\nhttp://a.example/\r\n\r\nhttp://b.example/\r\n"},
    {"a delegate's nodes go in last first", Payload::Raw, {}, kCopy, "B", 0, kCopyMove, true,
     "A(a1 a2 a3) B(n1 n2) leaf E(e1) T() T() P(Q(q1))", "drop:n2(external) drop:n1(external)", {},
     "text/uri-list", "http://a.example/\r\n", true},
};

// Builds the drop's QMimeData; only Own and AbortedThenNew go through the source's writeItems, the
// others are written as from elsewhere.
std::unique_ptr<QMimeData> payloadFor(const DropCase &c, KOutlineDataSource &source, const KTree *root)
{
    QList<KTree *> dragged;
    for (const QString &name : c.dragged)
        dragged.append(nodeNamed(root, name));
    switch (c.payload) {
    case Payload::Own:
        return std::unique_ptr<QMimeData>(source.writeItems(dragged));
    case Payload::AbortedThenNew: {
        std::unique_ptr<QMimeData> aborted(source.writeItems(dragged));
        // Ends the first drag before the new payload exists, so the source no longer holds a
        // dragged selection.
        source.dragEnded();
        std::vector<std::unique_ptr<KTree>> nodes;
        QList<const KTree *> archived;
        for (const QString &title : c.foreign) {
            nodes.push_back(std::make_unique<KTree>(QVariantMap{{"title", title}}));
            archived.append(nodes.back().get());
        }
        auto data = std::make_unique<QMimeData>();
        KTree::writeToPasteboard(data.get(), archived);
        return data;
    }
    case Payload::ForeignCopy: {
        auto data = std::make_unique<QMimeData>();
        KTree::writeToPasteboard(data.get(), QList<const KTree *>(dragged.cbegin(), dragged.cend()));
        return data;
    }
    case Payload::Raw: {
        auto data = std::make_unique<QMimeData>();
        data->setData(c.format, c.raw);
        return data;
    }
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

TEST(OutlineDrop, Table)
{
    // Each row gets a fresh tree, model, tester, delegate and view, so rows share no state.
    for (const DropCase &c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KTree> root = treeFromText(QString::fromLatin1(kTree));
        KOutlineDataSource source(root.get());
        // Stops the test at the first inconsistent model signal during the drop.
        QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Maps the URL type to the node object's "rdf_uri" key.
        source.setPbDictionary({{KDraggingInfo::urlType, "rdf_uri"}});
        RecordingDelegate delegate;
        delegate.answers = c.delegateAnswers;
        delegate.answer = {"n1", "n2"};
        source.setDelegate(&delegate);
        KOutlineView view;
        source.connect(&view);
        // E is expanded before the drop and checked at the end, so a drop elsewhere must keep an
        // unrelated folder's expanded state.
        const QModelIndex folder = source.indexOfItem(findNode(root.get(), "E"));
        view.expand(folder);

        std::unique_ptr<QMimeData> data = payloadFor(c, source, root.get());
        ASSERT_TRUE(data);
        const KDraggingInfo info(data.get(), c.mask);
        // An empty target string means the root, passed as null.
        KTree *target = *c.target ? nodeNamed(root.get(), QString::fromLatin1(c.target)) : nullptr;
        const Qt::DropActions validated = source.validateDrop(info, target, c.index);
        EXPECT_EQ(validated, c.validates);
        // acceptDrop follows only a successful validation, as in a view, unless the row asks for
        // it anyway.
        if (validated != kNone || c.acceptEvenIfRefused) {
            EXPECT_EQ(source.acceptDrop(info, target, c.index), c.accepted);
        }
        // Ends the drag as the return of QDrag::exec would.
        source.dragEnded();

        // A null tree in the row means the tree must be unchanged.
        EXPECT_EQ(textOfTree(root.get()), QString::fromLatin1(c.tree ? c.tree : kTree));
        EXPECT_EQ(delegate.hooks.join(u' '), QString::fromLatin1(c.hooks));
        EXPECT_TRUE(view.isExpanded(source.indexOfItem(findNode(root.get(), "E"))));
    }
}

TEST(OutlineDrop, WithoutRootOrTypeMapEverythingIsEmptyAndRefused)
{
    KOutlineDataSource empty;
    QAbstractItemModelTester tester(&empty, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A type map alone does not help without a root: URLs are still refused.
    empty.setPbDictionary({{KDraggingInfo::urlType, "rdf_uri"}});
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_FALSE(empty.hasChildren());
    EXPECT_EQ(empty.child(0, nullptr), nullptr);
    QMimeData urls;
    urls.setData("text/uri-list", "http://a.example/\r\n");
    EXPECT_EQ(empty.validateDrop(KDraggingInfo(&urls, kCopyMove), nullptr, -1), kNone);
    EXPECT_FALSE(empty.acceptDrop(KDraggingInfo(&urls, kCopyMove), nullptr, -1));

    std::unique_ptr<KTree> root = treeFromText("B()");
    // This source has a root but no type map, so the URL drop is refused and the tree is
    // unchanged.
    KOutlineDataSource noMap(root.get());
    EXPECT_FALSE(noMap.acceptDrop(KDraggingInfo(&urls, kCopyMove), nullptr, -1));
    EXPECT_EQ(textOfTree(root.get()), "B()");
}

TEST(OutlineDrop, RealDropEventOnViewMovesNodeOnce)
{
    std::unique_ptr<KTree> root = treeFromText(QString::fromLatin1(kTree));
    KOutlineDataSource source(root.get());
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Fatal);
    source.setPbDictionary({{KDraggingInfo::urlType, "rdf_uri"}});
    KOutlineView view;
    source.connect(&view);
    view.resize(300, 400);
    view.show();
    view.expandAll();
    QSignalSpy removed(&source, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&source, &QAbstractItemModel::rowsInserted);

    std::unique_ptr<QMimeData> data(source.writeItems({findNode(root.get(), "a1")}));
    // The centre of B's row, so the drop lands onto B itself.
    const QPoint onFolder = view.visualRect(source.indexOfItem(findNode(root.get(), "B"))).center();
    // Qt delivers a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(onFolder, kCopyMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(onFolder, kCopyMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    source.dragEnded(); // QDrag::exec has returned

    EXPECT_TRUE(drop.isAccepted());
    // The payload is the source's own drag, so the drop becomes a move.
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(textOfTree(root.get()), "A(a2 a3) B(a1) leaf E(e1) T() T() P(Q(q1))");
    // One removal and one insertion: the node was moved once.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
}

} // namespace
