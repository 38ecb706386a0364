/*
 * Tests how the feed tree is written to and read from its property-list file, and what happens to
 * bad, legacy and special files. SampleTree builds a root holding a feed, an empty folder, a
 * search node and a folder with a feed. Tests write it with MVTreeFile::write or writeWhenChanged
 * and read it back with read, which returns a status, a tree and, for unreadable files, the path
 * of a timestamped backup copy. The fixture routes alerts into mAlerts so tests can count them.
 * ReadAhead is checked to give a tree only while the file still holds it, and MVFeedInfo to answer
 * from the tree through a lookup, refreshing after each write.
 */
#include "DatabaseTool.h"
#include "KTree.h"
#include "MVFeedInfo.h"
#include "MVFeedInfoLookup.h"
#include "MVTree.h"
#include "MVTreeConverter.h"
#include "MVTreeFile.h"
#include "PropertyList.h"
#include "ReturnsWithoutAWriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A feed node carrying more keys than the file keeps; the first test shows only rdf_uri,
// base_title and custom_title survive a write and read.
QVariantMap Feed(const QString &uri, const QString &title)
{
    return {{MVTree::RdfUri, uri}, {MVTree::Uri, QStringLiteral("http://home/")}, {MVTree::Title, QStringLiteral("untitled")},
            {MVTree::BaseTitle, title}, {MVTree::CustomTitle, QString()}, {MVTree::UnreadCount, 3}, {MVTree::Loading, 0}};
}

// root: feed, empty folder, search node, folder holding a feed.
std::unique_ptr<KTree> SampleTree()
{
    auto root = std::make_unique<KTree>();
    root->appendChild(new KTree(Feed("http://a/feed", "A")));
    auto *empty = new KTree(QVariantMap{{MVTree::BaseTitle, "Empty"}, {MVTree::Expanded, true}});
    // setEmptyChild(true) is what marks a node as a folder here; the search node has no such flag
    // and reads back as neither feed nor folder.
    empty->setEmptyChild(true);
    root->appendChild(empty);
    root->appendChild(new KTree(QVariantMap{{MVTree::BaseTitle, "Search Result"}, {MVTree::SmartList, "x"},
                                            {MVTree::Expanded, false}}));
    auto *folder = new KTree(QVariantMap{{MVTree::BaseTitle, "Folder"}, {MVTree::Expanded, false}});
    folder->setEmptyChild(true);
    folder->appendChild(new KTree(Feed("http://b/feed", "B")));
    root->appendChild(folder);
    return root;
}

// Names of the regular files only, sorted by name; a missing folder gives an empty list.
QStringList Files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class TreeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mPath = mDir.filePath("MivoraTree.plist");
        mBackup = mDir.filePath("backup");
        // Alerts are collected instead of shown so tests can count them; the backup folder is not
        // created here, which lets tests check whether read made it.
        MVTreeFile::setAlertFunction([this](const QString &message) { mAlerts << message; });
    }
    // An empty function restores the default alert, which the message-box test relies on.
    void TearDown() override { MVTreeFile::setAlertFunction({}); }

    QTemporaryDir mDir;
    QString mPath;
    QString mBackup;
    QStringList mAlerts;
};

TEST_F(TreeFileTest, WrittenTreeReadsBackAsTheFileKeepsIt)
{
    const auto tree = SampleTree();
    ASSERT_TRUE(MVTreeFile::write(tree.get(), mPath));
    const MVTreeFile::ReadResult read = MVTreeFile::read(mPath, mBackup);
    ASSERT_EQ(read.status, MVTreeFile::Status::Loaded);
    const KTree *root = read.tree.get();
    ASSERT_EQ(root->childCount(), 4);

    struct Case {
        const char *what;
        const KTree *node;
        QVariantMap dictionary;
        bool feed;
        bool folder;
        int children;
    };
    // Each case checks one top-level node after the round trip: its stored dictionary, whether it
    // is a feed, its folder flag and its child count.
    const Case cases[] = {
        {"a feed keeps only its three keys", root->childAtIndex(0),
         {{"rdf_uri", "http://a/feed"}, {"base_title", "A"}, {"custom_title", ""}}, true, false, 0},
        {"an empty folder stays a folder", root->childAtIndex(1), {{"base_title", "Empty"}, {"expanded", true}}, false,
         true, 0},
        {"the search node is neither", root->childAtIndex(2), {{"base_title", "Search Result"}, {"expanded", false}},
         false, false, 0},
        {"a folder keeps its feed", root->childAtIndex(3), {{"base_title", "Folder"}, {"expanded", false}}, false, true,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MVTree::dictionary(c.node), c.dictionary);
        EXPECT_EQ(MVTree::isFeed(c.node), c.feed);
        EXPECT_EQ(c.node->isEmptyChild(), c.folder);
        EXPECT_EQ(c.node->childCount(), c.children);
    }
    // The search node writes no "child"; the empty folder an empty array.
    const QVariantList top = PropertyList::read([&] {
                                 // The raw file is parsed here, not through read, to see exactly
                                 // what the writer put under child.
                                 QFile f(mPath);
                                 f.open(QIODevice::ReadOnly);
                                 return f.readAll();
                             }())
                                 .toMap()
                                 .value("child")
                                 .toList();
    // An empty folder writes child as an empty array while the search node writes no child key,
    // which is how the two stay apart on reading.
    EXPECT_EQ(top.at(1).toMap().value("child"), QVariantList());
    EXPECT_FALSE(top.at(2).toMap().contains("child"));

    // A "child" key makes a folder whatever else the element holds.
    const auto fromChild = MVTreeConverter().treeFromPlist({{"rdf_uri", "http://c/"}, {"child", QVariantList()}});
    // A child key turns the element into a folder even with rdf_uri present, and child itself is
    // not kept in the node's dictionary.
    ASSERT_TRUE(fromChild);
    EXPECT_TRUE(fromChild->isEmptyChild());
    EXPECT_FALSE(MVTree::dictionary(fromChild.get()).contains("child"));
}

TEST_F(TreeFileTest, WriteWhenChangedWritesOnlyChanges)
{
    const auto tree = SampleTree();
    EXPECT_TRUE(MVTreeFile::writeWhenChanged(tree.get(), mPath));
    // Returns false when the tree matches what was last written, so the second call writes
    // nothing.
    EXPECT_FALSE(MVTreeFile::writeWhenChanged(tree.get(), mPath));
    MVTree::setTreeObject(tree->childAtIndex(0), QStringLiteral("Mine"), MVTree::CustomTitle);
    EXPECT_TRUE(MVTreeFile::writeWhenChanged(tree.get(), mPath));
    EXPECT_FALSE(MVTree::setTreeObject(tree->childAtIndex(0), QVariant(), MVTree::CustomTitle));
}

// A read ahead gives only a tree the file still holds, and leaves every
// other case (no file, a bad one, a legacy one) to read(), with its alert
// and backups: it neither tells nor copies anything itself.
TEST_F(TreeFileTest, AReadAheadGivesOnlyATreeTheFileStillHolds)
{
    const auto tree = SampleTree();
    ASSERT_TRUE(MVTreeFile::write(tree.get(), mPath));
    {
        // take hands the tree over once; a second take gives nothing.
        MVTreeFile::ReadAhead ahead(mPath);
        const std::unique_ptr<KTree> read = ahead.take();
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->isEqualTo(MVTreeFile::read(mPath, mBackup).tree.get()));
        EXPECT_EQ(ahead.take(), nullptr) << "taken once";
    }
    {
        // Replaced after the read began, with a tree of the same size.
        MVTreeFile::ReadAhead ahead(mPath);
        // The file is rewritten after the read ahead began, so take must refuse the tree it read
        // from the older contents.
        MVTree::setTreeObject(tree->childAtIndex(0), QStringLiteral("a"), MVTree::BaseTitle);
        ASSERT_TRUE(MVTreeFile::write(tree.get(), mPath));
        EXPECT_EQ(ahead.take(), nullptr);
    }
    // First a truncated property list, then, for the null array, no plist at all but a legacy
    // archive beside it; QByteArray() is null while the literal is not, which picks the branch.
    for (const QByteArray &contents : {QByteArray("<plist><dict><key>child</key><string/>"), QByteArray()}) {
        if (contents.isNull()) {
            QFile::remove(mPath);
            QFile legacy(mDir.filePath("MivoraTree.data"));
            ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
            legacy.write(tree->archivedData());
        } else {
            QFile file(mPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(contents);
        }
        EXPECT_EQ(MVTreeFile::ReadAhead(mPath).take(), nullptr);
    }
    // No alert, no backup folder and the legacy file still in place.
    EXPECT_TRUE(mAlerts.isEmpty());
    EXPECT_FALSE(QDir(mBackup).exists());
    EXPECT_TRUE(QFile::exists(mDir.filePath("MivoraTree.data")));
}

// A tree file that is no regular file (a FIFO here) is never opened, and
// never waited for: the read ahead gives nothing, and the read tells the
// user, without a copy.
TEST_F(TreeFileTest, ATreeFileThatIsNoRegularFileIsNotWaitedFor)
{
    // A FIFO at the tree path; opening a FIFO for reading blocks until a writer opens it, so both
    // calls below must return without doing that.
    ASSERT_EQ(::mkfifo(QFile::encodeName(mPath).constData(), 0600), 0);
    std::unique_ptr<KTree> ahead;
    EXPECT_TRUE(ReturnsWithoutAWriter(mPath, [&] { ahead = MVTreeFile::ReadAhead(mPath).take(); }));
    EXPECT_EQ(ahead, nullptr);
    MVTreeFile::ReadResult result;
    EXPECT_TRUE(ReturnsWithoutAWriter(mPath, [&] { result = MVTreeFile::read(mPath, mBackup); }));
    // read reports the FIFO unreadable with no tree and no backup path, and its single alert says
    // no copy was made.
    EXPECT_EQ(result.status, MVTreeFile::Status::Unreadable);
    EXPECT_EQ(result.tree, nullptr);
    EXPECT_TRUE(result.backupPath.isEmpty());
    ASSERT_EQ(mAlerts.size(), 1);
    EXPECT_TRUE(mAlerts[0].contains("no copy")) << mAlerts[0].toStdString();
    EXPECT_TRUE(Files(mBackup).isEmpty());
}

TEST_F(TreeFileTest, LegacyFileMigratesOnce)
{
    const auto tree = SampleTree();
    QFile legacy(mDir.filePath("MivoraTree.data"));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    // Only the legacy archive exists; the plist path does not.
    legacy.write(tree->archivedData());
    legacy.close();

    // The first read loads from the legacy file and moves it into the backup folder under a name
    // of MivoraTree_, 14 digits and .data.
    MVTreeFile::ReadResult first = MVTreeFile::read(mPath, mBackup);
    ASSERT_EQ(first.status, MVTreeFile::Status::Loaded);
    EXPECT_EQ(first.tree->childCount(), 4);
    EXPECT_FALSE(QFile::exists(mDir.filePath("MivoraTree.data")));
    const QStringList moved = Files(mBackup);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_TRUE(QRegularExpression("^MivoraTree_\\d{14}\\.data$").match(moved.first()).hasMatch()) << moved.first().toStdString();

    // The legacy file is gone, so this tree comes from the plist the first read left; it equals
    // the first tree and the backup folder gains nothing.
    MVTreeFile::ReadResult second = MVTreeFile::read(mPath, mBackup);
    ASSERT_EQ(second.status, MVTreeFile::Status::Loaded);
    EXPECT_TRUE(second.tree->isEqualTo(first.tree.get()));
    EXPECT_EQ(Files(mBackup), moved);

    // A legacy file that does not decode stays, and there is no tree.
    QFile::remove(mPath);
    QFile junk(mDir.filePath("MivoraTree.data"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    // With no plist and an undecodable legacy file the status is NoTree, the file stays and no
    // alert is raised.
    EXPECT_EQ(MVTreeFile::read(mPath, mBackup).status, MVTreeFile::Status::NoTree);
    EXPECT_TRUE(QFile::exists(mDir.filePath("MivoraTree.data")));
    EXPECT_TRUE(mAlerts.isEmpty());
}

TEST_F(TreeFileTest, BadFilesGiveNoTreeAndAreKept)
{
    // 10,000 nested folders inside the top-level child array.
    QByteArray deep = "<plist><dict><key>child</key><array>";
    for (int i = 0; i < 10000; ++i)
        deep += "<dict><key>child</key><array>";
    for (int i = 0; i < 10000; ++i)
        deep += "</array></dict>";
    deep += "</array></dict></plist>";
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"not a property list", "hello"},
        {"an array", "<plist><array/></plist>"},
        {"child not an array", "<plist><dict><key>child</key><string>x</string></dict></plist>"},
        {"child holding a string", "<plist><dict><key>child</key><array><string>x</string></array></dict></plist>"},
        {"10,000 levels deep", deep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no backups and no alerts, so the counts below belong to it alone.
        QDir(mBackup).removeRecursively();
        mAlerts.clear();
        QFile file(mPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();

        const MVTreeFile::ReadResult read = MVTreeFile::read(mPath, mBackup);
        EXPECT_EQ(read.status, MVTreeFile::Status::Unreadable);
        EXPECT_FALSE(read.tree);
        // Every unreadable case yields a backup path ending in MivoraTree_, 14 digits and .plist.
        ASSERT_FALSE(read.backupPath.isEmpty());
        EXPECT_TRUE(QRegularExpression("/MivoraTree_\\d{14}\\.plist$").match(read.backupPath).hasMatch());
        QFile copy(read.backupPath);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.bytes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Both the copy and the original still hold the exact bytes written; read neither rewrites
        // nor removes the bad file.
        EXPECT_EQ(file.readAll(), c.bytes);
        file.close();
        ASSERT_EQ(mAlerts.size(), 1);
        // One alert per read, naming the backup so the user can find it.
        EXPECT_TRUE(mAlerts.first().contains(read.backupPath));
    }
}

TEST_F(TreeFileTest, WrongValueTypesAreDroppedFromTheirNode)
{
    // Wrong types throughout: a number for rdf_uri, a list for base_title, a double for
    // custom_title, a string for expanded and bytes for custom_title.
    const QVariantMap plist{
        {"child", QVariantList{QVariantMap{{"rdf_uri", 5}, {"base_title", "kept"}},
                               QVariantMap{{"base_title", QVariantList()}, {"custom_title", 1.5},
                                           {"expanded", "yes"}, {"child", QVariantList()}},
                               QVariantMap{{"rdf_uri", "http://ok/"}, {"custom_title", QByteArray("x")}}}}};
    const auto tree = MVTreeConverter().treeFromPlist(plist);
    ASSERT_TRUE(tree);
    // Only the wrong-typed key is dropped and the rest of the node stays; the second element loses
    // every key yet stays a folder because of its child list.
    EXPECT_EQ(MVTree::dictionary(tree->childAtIndex(0)), (QVariantMap{{"base_title", "kept"}}));
    EXPECT_EQ(MVTree::dictionary(tree->childAtIndex(1)), QVariantMap());
    EXPECT_TRUE(tree->childAtIndex(1)->isEmptyChild());
    EXPECT_EQ(MVTree::dictionary(tree->childAtIndex(2)), (QVariantMap{{"rdf_uri", "http://ok/"}}));
}

TEST_F(TreeFileTest, AFailedWriteKeepsTheOldFile)
{
    const auto tree = SampleTree();
    ASSERT_TRUE(MVTreeFile::write(tree.get(), mPath));
    QFile before(mPath);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    // A tree no property list can hold.
    MVTree::setTreeObject(tree->childAtIndex(1), QVariant::fromValue(QRegularExpression()), MVTree::BaseTitle);
    QString error;
    EXPECT_FALSE(MVTreeFile::write(tree.get(), mPath, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The failed write leaves the previous file byte for byte.
    EXPECT_EQ(before.readAll(), old);
    before.close();
    // The user is told at once, and once while the fault lasts.
    ASSERT_EQ(mAlerts.size(), 1);
    EXPECT_TRUE(mAlerts[0].contains(error)) << mAlerts[0].toStdString();
    // A repeat failure while the fault lasts raises no second alert.
    EXPECT_FALSE(MVTreeFile::write(tree.get(), mPath));
    EXPECT_EQ(mAlerts.size(), 1);

    // A tree one level deeper than the file is read with is not written
    // (it would lose the whole list at the next start); told again after a
    // write that succeeded.
    auto deep = std::make_unique<KTree>();
    KTree *node = deep.get();
    // The root counts as depth 1, so folders take depths 2 through maxNodeDepth and the feed
    // appended below lies one level past it.
    for (int depth = 2; depth <= MVTreeConverter::maxNodeDepth; ++depth) {
        auto *folder = new KTree(QVariantMap{{MVTree::BaseTitle, QString::number(depth)}});
        folder->setEmptyChild(true);
        node->appendChild(folder);
        node = folder;
    }
    node->appendChild(new KTree(Feed("http://deep/feed", "Deep")));
    ASSERT_EQ(MVTreeConverter::depthOf(deep.get()), MVTreeConverter::maxNodeDepth + 1);
    // A successful write here resets the once-only alert, so the deep failure below is told again,
    // making two alerts.
    ASSERT_TRUE(MVTreeFile::write(SampleTree().get(), mPath));
    EXPECT_FALSE(MVTreeFile::write(deep.get(), mPath));
    EXPECT_EQ(mAlerts.size(), 2);
    // The file still holds the sample tree from the successful write.
    EXPECT_EQ(MVTreeFile::read(mPath, mBackup).status, MVTreeFile::Status::Loaded);
    // One level less is written and read back.
    node->removeAllChildren();
    // Without the feed the deepest folder sits at maxNodeDepth, which is written and read back.
    EXPECT_TRUE(MVTreeFile::write(deep.get(), mPath));
    EXPECT_EQ(MVTreeFile::read(mPath, mBackup).status, MVTreeFile::Status::Loaded);
}

TEST_F(TreeFileTest, TheAlertOfAnUnreadableFileShowsInFrontOfTheMainWindow)
{
    // Restores the default alert so a real message box appears.
    MVTreeFile::setAlertFunction({});
    QFile file(mPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    // Read at start, before the window shows, as the reader does.
    EXPECT_EQ(MVTreeFile::read(mPath, mBackup).status, MVTreeFile::Status::Unreadable);
    QMainWindow window;
    window.show();
    QMessageBox *shown = nullptr;
    // Polls the top-level widgets for up to ten seconds until a visible message box appears.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                shown = box;
        }
        return shown != nullptr;
    }, 10000));
    EXPECT_EQ(shown->parentWidget(), &window);
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(shown->text().contains("could not be read"));
    // Deleting the box keeps it from lingering into later tests.
    delete shown;
}

// A lookup over the test tree: treeWithURI walks every leaf and returns the first whose rdf_uri
// matches, or null.
class Lookup : public MVFeedInfoLookup {
public:
    KTree *treeWithURI(const QString &uri) override
    {
        for (KTree *leaf : root->allLeaves()) {
            if (MVTree::treeObjectForKey(leaf, MVTree::RdfUri) == uri)
                return leaf;
        }
        return nullptr;
    }
    // Must be set before any lookup, since treeWithURI dereferences it.
    KTree *root = nullptr;
};

TEST_F(TreeFileTest, FeedInfoAnswersFromTheNodeAndKeepsItUntilTheNextWrite)
{
    const auto tree = SampleTree();
    Lookup lookup;
    lookup.root = tree.get();
    // The shared default instance; flush drops any answers cached from earlier use.
    MVFeedInfo &info = MVFeedInfo::defaultMVFeedInfo();
    info.setLookup(&lookup);
    info.flush();

    EXPECT_EQ(info.titleForURI("http://a/feed"), "A"); // empty custom title
    EXPECT_EQ(info.shortTitleForURI("http://a/feed"), "A");
    EXPECT_FALSE(info.objectForKey("feed.title", "http://a/feed").isValid()); // never downloaded
    EXPECT_FALSE(info.objectForKey("feed.link", "http://a/feed").isValid());
    // An unknown URI gives a null title rather than an empty one.
    EXPECT_TRUE(info.titleForURI("http://unknown/").isNull());
    EXPECT_FALSE(info.iconForURI("http://a/feed").isNull());

    MVTree::setTreeObject(tree->childAtIndex(0), QStringLiteral("Mine"), MVTree::CustomTitle);
    // Still the old title: the answer is kept until the next write.
    EXPECT_EQ(info.titleForURI("http://a/feed"), "A");
    ASSERT_TRUE(MVTreeFile::write(tree.get(), mPath));
    EXPECT_EQ(info.titleForURI("http://a/feed"), "Mine");
    // Detaching and flushing leave the shared instance with no pointer to this test's local lookup
    // or tree.
    info.setLookup(nullptr);
    info.flush();
}

} // namespace
