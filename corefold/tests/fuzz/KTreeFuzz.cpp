// The mutation runs over the tree's outside forms: "archive" reads bytes as
// a tree archive, "pasteboard" as what another program put on the
// pasteboard under the tree's type. A tree that reads must archive and read
// back.

#include "KTree.h"
#include "Pasteboard.h"

#include "MutationRun.h"

#include <QDateTime>
#include <QMimeData>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Handler for every Qt message: everything below fatal is dropped, so the run's output stays
// quiet, while a fatal message is printed to stderr and then aborts, so the run records it as a
// crash.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// The round-trip rule for any tree a reader accepts. It archives the tree and reads the bytes
// straight back. An empty archive, or a second read that refuses, aborts with the reader's error
// text.
void checkArchives(const KTree &tree)
{
    const QByteArray again = tree.archivedData();
    QString error;
    if (again.isEmpty() || !KTree::treeFromArchive(again, &error)) {
        std::fprintf(stderr, "a tree read does not archive and read back: %s\n", qPrintable(error));
        std::abort();
    }
}

// Archive mode: the raw input goes straight to treeFromArchive. A refusal is allowed, but only
// with an error message; either way the function returns true, so no input is ever rejected by the
// target itself.
bool readArchive(const testkit::Bytes &input)
{
    QString error;
    const std::unique_ptr<KTree> tree = KTree::treeFromArchive(QByteArray::fromStdString(input), &error);
    if (tree)
        checkArchives(*tree);
    else if (error.isEmpty())
        std::abort(); // a refusal always says why
    return true;
}

bool readPasteboard(const testkit::Bytes &input)
{
    QMimeData data;
    // The input is stored under the same MIME type the pasteboard seeds are taken from in main, so
    // the mutated bytes reach the reader as if another program had put them there.
    data.setData(Pasteboard::mimeType(QString::fromLatin1(KTreePboardType)), QByteArray::fromStdString(input));
    // Every tree the reader returns must pass the round trip. An input that yields no trees
    // passes.
    for (const std::unique_ptr<KTree> &tree : KTree::treesFromPasteboard(&data))
        checkArchives(*tree);
    return true;
}

// The seed tree has a root and two children. The first child, a folder, has setEmptyChild set and
// one leaf holding a string, a UTC date and a two-byte blob with a zero byte. The second child
// holds only a double. Mixing value kinds, and putting & and < in a title, gives the seeds many
// element types to mutate.
std::unique_ptr<KTree> sampleTree()
{
    auto root = KTree::treeWithObject(QVariantMap{{"title", "Feeds"}, {"open", true}});
    auto folder = KTree::treeWithObject(QVariantMap{{"title", "Folder & <more>"}, {"unread", 3}});
    folder->setEmptyChild(true);
    // release hands the raw pointer to appendChild, and the unique_ptr no longer deletes it.
    folder->appendChild(KTree::treeWithObject(QVariantMap{{"uri", "http://example.org/rss.xml"},
                                                          {"when", QDateTime(QDate(2006, 5, 4), QTime(3, 2), Qt::UTC)},
                                                          {"blob", QByteArray("\x00\xff", 2)}})
                            .release());
    root->appendChild(folder.release());
    root->appendChild(KTree::treeWithObject(QVariantMap{{"ratio", 0.25}}).release());
    return root;
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    // With no mode argument the reader is empty, so neither strcmp matches and the usage text is
    // printed.
    const char *reader = argc > 1 ? argv[1] : "";
    const std::unique_ptr<KTree> tree = sampleTree();
    testkit::MutationRun run;
    // Fragments the mutator may splice into inputs: tags, fixed keys and values, an entity, one
    // encoded string and two single bytes.
    run.tokens = {"<dict>", "</dict>", "<array>", "</array>", "<key>", "</key>", "<key>child</key>",
                  "<key>version</key>", "<key>tree</key>", "<integer>1</integer>", "<integer>2</integer>",
                  "<string>", "</string>", "<data>", "</data>", "<true/>", "<dict/>", "<array/>", "&amp;",
                  "PHBsaXN0PjxkaWN0Lz48L3BsaXN0Pg==", "\xFF", "\n"};
    if (std::strcmp(reader, "archive") == 0) {
        run.target = readArchive;
        // The seeds are the whole tree's archive and the archive of the second child, the
        // single-value leaf.
        run.seeds = {tree->archivedData().toStdString(), tree->children().at(1)->archivedData().toStdString()};
    } else if (std::strcmp(reader, "pasteboard") == 0) {
        run.target = readPasteboard;
        QMimeData one, two;
        tree->writeToPasteboard(&one);
        // The static overload writes two trees in one pasteboard entry, which gives a seed for the
        // multi-tree form.
        KTree::writeToPasteboard(&two, {tree.get(), tree->children().at(0)});
        const QString type = Pasteboard::mimeType(QString::fromLatin1(KTreePboardType));
        run.seeds = {one.data(type).toStdString(), two.data(type).toStdString()};
        // A single archive, not in an array, is read too.
        QMimeData single;
        Pasteboard::setPropertyList(&single, tree->archivedData(), QString::fromLatin1(KTreePboardType));
        run.seeds.push_back(single.data(type).toStdString());
    } else {
        std::fprintf(stderr, "usage: %s archive|pasteboard [seed] [inputs] [seconds]\n", argv[0]);
        return 2;
    }
    run.name = std::string("corefold.fuzz.") + reader;
    // Each mode keeps its own run name and regression folder, so inputs saved by one reader are
    // never replayed against the other.
    run.regressFolder = std::string(COREFOLD_REGRESS "/") + reader;
    // Skipping the program name and the mode leaves the optional seed, inputs and seconds
    // arguments for runMutation.
    return testkit::runMutation(run, argc - 2, argv + 2);
}
