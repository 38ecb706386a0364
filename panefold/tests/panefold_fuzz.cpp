// The mutation run over drops from other programs: mutated "KTreePboardType"
// payloads (whole, or one mutated archive in a sound payload), URL lists and
// property lists of a mapped type, dropped into a data source over a small
// tree at a place the input picks. After each drop the tree is either as it
// was or holds only whole decoded nodes more, all at the drop place.
//
// Command line: drop [seed] [inputs] [seconds].

#include "KDraggingInfo.h"
#include "KOutlineDataSource.h"
#include "KOutlineDataSourceDelegate.h"
#include "KTree.h"
#include "MutationRun.h"
#include "Pasteboard.h"
#include "PropertyList.h"

#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>
#include <cstdlib>

namespace {

// The MIME type the tree payload sits under; modes 0 and 1 put the body here, and outerPayload
// reads its result back from it.
const QString sgTreeMime = QStringLiteral("application/x-KTreePboardType");

std::unique_ptr<KTree> node(const char *title, bool folder = false)
{
    auto tree = std::make_unique<KTree>(QVariantMap{{"title", QString::fromLatin1(title)}});
    tree->setEmptyChild(folder);
    return tree;
}

// root: A(a1 a2) B() c
std::unique_ptr<KTree> smallTree()
{
    auto root = node("root", true);
    auto a = node("A", true);
    a->appendChild(node("a1").release());
    a->appendChild(node("a2").release());
    root->appendChild(a.release());
    root->appendChild(node("B", true).release());
    root->appendChild(node("c").release());
    return root;
}

// Wraps the archives as a property list of byte arrays for "KTreePboardType" through Pasteboard,
// and returns the bytes QMimeData then holds under sgTreeMime, ready to be mutated or set again.
QByteArray outerPayload(const QList<QByteArray> &archives)
{
    QMimeData data;
    QVariantList list;
    for (const QByteArray &archive : archives)
        list.append(archive);
    Pasteboard::setPropertyList(&data, list, QStringLiteral("KTreePboardType"));
    return data.data(sgTreeMime);
}

// Aborts rather than returning false, so a broken invariant ends the process on the input that
// caused it.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "panefold.fuzz: %s\n", what);
    std::abort();
}

// Counts the hooks, so a refused drop can be seen to send none.
struct CountingDelegate : KOutlineDataSourceDelegate {
    void outlineDataSourceWillRemoveFromParent(KTree *) override { ++removals; }
    void outlineDataSourceDidDrop(KTree *, bool) override { ++drops; }
    int removals = 0;
    int drops = 0;
};

// Printed once by main at the end; drops refused by validateDrop count as refused too.
long sgAccepted = 0;
long sgRefused = 0;

// Inputs under two bytes are skipped with false; every other input returns true, since any failed
// check aborts through fail.
bool dropOnce(const testkit::Bytes &input)
{
    if (input.size() < 2)
        return false;
    const int mode = static_cast<unsigned char>(input[0]) % 4;
    // The low two bits pick the target, the bits from 2 up pick the index, and bit 7 limits the
    // drag to copying.
    const int place = static_cast<unsigned char>(input[1]);
    const QByteArray body(input.data() + 2, static_cast<qsizetype>(input.size() - 2));

    QMimeData data;
    switch (mode) {
    case 0: // the whole payload
        data.setData(sgTreeMime, body);
        break;
    case 1: // one archive, in a sound payload beside a good one
        data.setData(sgTreeMime, outerPayload({node("good")->archivedData(), body}));
        break;
    case 2:
        data.setData(QStringLiteral("text/uri-list"), body);
        break;
    default:
        data.setData(Pasteboard::mimeType(QStringLiteral("TitleType")), body);
        break;
    }

    std::unique_ptr<KTree> root = smallTree();
    const std::optional<QVariantMap> before = root->dictionaryFromTree();
    KOutlineDataSource source(root.get());
    source.setPbDictionary({{KDraggingInfo::urlType, "rdf_uri"}, {"TitleType", "title"}});
    CountingDelegate delegate;
    source.setDelegate(&delegate);

    // The targets are the root, folder A, empty folder B and leaf a1, so drops onto a leaf are
    // tried as well.
    KTree *targets[] = {nullptr, root->childAtIndex(0), root->childAtIndex(1), root->childAtIndex(0)->childAtIndex(0)};
    KTree *target = targets[place % 4];
    const KTree *parent = target ? target : root.get();
    // The index runs from -1 to the parent's child count: place 9 gives target A with 2 children,
    // (9 / 4) % 4 - 1 = 1; place 0 gives the root and -1.
    const int index = (place / 4) % (parent->childCount() + 2) - 1;
    const QList<KTree *> oldChildren = parent->children();

    const KDraggingInfo info(&data, (place & 0x80) ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction);
    // A drop refused at validation is never offered to acceptDrop.
    if (source.validateDrop(info, target, index) == Qt::IgnoreAction) {
        ++sgRefused;
        return true;
    }
    const bool accepted = source.acceptDrop(info, target, index);
    ++(accepted ? sgAccepted : sgRefused);

    // Take the new nodes out again: what stays must be the tree as it was.
    QList<KTree *> added;
    // New nodes are found by pointer against the snapshot of the parent's children; an insertion
    // anywhere else shows only in the final dictionary comparison.
    for (KTree *child : parent->children()) {
        if (!oldChildren.contains(child))
            added.append(child);
    }
    if (!accepted && (!added.isEmpty() || delegate.drops != 0))
        fail("a refused drop changed the tree or sent a hook");
    // A drop from outside must never report a removal, and each inserted node needs exactly one
    // DidDrop hook.
    if (delegate.removals != 0 || added.size() != delegate.drops)
        fail("the hooks do not match the inserted nodes");
    // The payload is decoded again on its own for comparison; URL and title drops (modes 2 and 3)
    // leave this empty and skip the wholeness check.
    const std::vector<std::unique_ptr<KTree>> decoded =
        mode <= 1 ? KTree::treesFromPasteboard(&data) : std::vector<std::unique_ptr<KTree>>();
    if (mode <= 1 && accepted && added.size() != static_cast<qsizetype>(decoded.size()))
        fail("a tree drop did not insert every decoded node");
    for (KTree *child : std::as_const(added)) {
        if (mode <= 1) {
            bool whole = false;
            for (const auto &tree : decoded)
                whole = whole || child->isEqualTo(tree.get());
            if (!whole)
                fail("an inserted node is no whole decoded node");
        }
        // Taking every added node out must give back the tree as it was, which the dictionary
        // comparison below checks.
        child->removeFromParent();
        delete child;
    }
    if (root->dictionaryFromTree() != before)
        fail("the tree changed beyond the inserted nodes");
    return true;
}

testkit::Bytes bytes(const QByteArray &data)
{
    return testkit::Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

} // namespace

// The first argument must be "drop", else the usage text and exit code 2; the rest go to
// runMutation.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2 || std::string(argv[1]) != "drop") {
        std::fprintf(stderr, "usage: panefold_fuzz drop [seed] [inputs] [seconds]\n");
        return 2;
    }

    // The folder F(x y()) is archived once for the first two seeds.
    auto folder = node("F", true);
    folder->appendChild(node("x").release());
    folder->appendChild(node("y", true).release());
    const QByteArray archive = folder->archivedData();

    testkit::MutationRun run;
    run.name = "panefold.fuzz.drop";
    run.regressFolder = PANEFOLD_REGRESS "/drop";
    // The seeds' leading bytes pick mode 0 to 3 in turn; place 1 drops onto A at -1, 5 onto A at
    // 0, 9 onto A at 1, and 0x86 (134) onto B at index 0 as a copy only, since bit 7 is set.
    run.seeds = {
        bytes(QByteArray("\0\x01", 2) + outerPayload({archive, node("z")->archivedData()})),
        bytes(QByteArray("\x01\x05", 2) + archive),
        bytes(QByteArray("\x02\x09", 2) + "http://a.example/feed\r\n# note\r\n\r\nhttp://b.example/\r\n"),
        bytes(QByteArray("\x03\x86", 2) + PropertyList::write(QVariantList{"Title one", "", "Title two"})),
    };
    // Pieces of property-list XML, URL-list line syntax and odd bytes, handed to the run as
    // tokens.
    run.tokens = {"<array>", "</array>", "<dict>", "</dict>", "<key>child</key>", "<key>title</key>",
                  "<key>version</key>", "<integer>1</integer>", "<integer>2</integer>", "<string>", "</string>",
                  "<data>", "</data>", "<true/>", "<real>", "\r\n", "#", "http://", "\xFF", "&amp;", "&#0;"};
    run.target = dropOnce;
    // Skips the program name and "drop"; the run's result is the exit code.
    const int result = testkit::runMutation(run, argc - 2, argv + 2);
    std::printf("panefold.fuzz.drop: %ld drops accepted, %ld refused\n", sgAccepted, sgRefused);
    return result;
}
