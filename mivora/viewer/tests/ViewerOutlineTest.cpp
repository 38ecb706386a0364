#include "DatabaseTool.h"
#include "EntryPanesRecorder.h"
#include "FeedCacheFile.h"
#include "FakeRecords.h"
#include "KDraggingInfo.h"
#include "KTree.h"
#include "LoaderFixture.h"
#include "MVFavicon.h"
#include "MVOPMLOptionsDialog.h"
#include "MVOutlineDataSource.h"
#include "MVOutlineView.h"
#include "MVSmartList.h"
#include "MVSyndrill.h"
#include "MVTree.h"
#include "MVTreeFile.h"
#include "MVTableView.h"
#include "MVToolBar.h"
#include "MVXMLSourcePanel.h"
#include "MivoraKeys.h"
#include "OPMLAnalyzer.h"
#include "PropertyList.h"
#include "MivoraNotifications.h"
#include "RSSViewer.h"
#include "SupportFolder.h"
#include "SyndrillLimits.h"
#include "TreeInfo.h"
#include "UserDefaults.h"
#include "ViewerOutline.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A smart list with rows of its own.
class RowsList : public MVSmartList {
public:
    explicit RowsList(QList<QVariantMap> rows) : mRows(std::move(rows)) {}
    QList<QVariantMap> getList() override { return mRows; }

private:
    QList<QVariantMap> mRows;
};

int Count(const KTree *node)
{
    return MVTree::treeObjectForKey(node, MVTree::UnreadCount).toInt();
}

QString Title(const KTree *node)
{
    return MVTree::treeObjectForKey(node, MVTree::BaseTitle).toString();
}

QStringList Links(const QList<QVariantMap> &rows)
{
    QStringList links;
    for (const QVariantMap &row : rows)
        links << row.value(QStringLiteral("entry.link")).toString();
    return links;
}

class ViewerOutlineTest : public LoaderFixture {
protected:
    void SetUp() override
    {
        LoaderFixture::SetUp();
        mViewer = std::make_unique<RSSViewer>();
        mOutline = mViewer->viewerOutline();
        mViewer->setProgressPanel(&mPanel);
        mOutline->setTreeFilePath(mData.filePath(QStringLiteral("MivoraTree.plist")));
        mOutline->setAlertFunction([this](const QString &message) { mAlerts << message; });
        mOutline->awakeFromNib();
        mTester = std::make_unique<QAbstractItemModelTester>(mOutline->dataSource(),
                                                             QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    void TearDown() override
    {
        mTester.reset();
        mViewer.reset();
        UserDefaults::standard().remove(cMaxConnection);
        LoaderFixture::TearDown();
    }

    // Stores entries for the feed: the first `unread` unread, then `read` read.
    void storeEntries(const QString &uri, int unread, int read = 0, const QString &title = QStringLiteral("t"))
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        DatabaseTool::Transaction transaction(store);
        ASSERT_TRUE(transaction.ok());
        FakeChannel channel;
        channel.mTitle = title;
        channel.mLink = uri;
        store->setFeed(&channel, uri);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < unread + read; ++i) {
            const FakeEntry entry = makeEntry(uri + "#" + QString::number(i), now.addSecs(-60 * i));
            store->setEntry(&entry, uri);
        }
        ASSERT_TRUE(transaction.commit());
        for (int i = unread; i < unread + read; ++i)
            markRead(uri + "#" + QString::number(i));
    }

    void markRead(const QString &link)
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        QList<QVariantMap> rows = store->performQuery(DatabaseTool::entriesWithLinksQuery({link}));
        ASSERT_EQ(rows.size(), 1);
        rows[0]["entry.read_status"] = 0;
        ASSERT_TRUE(store->setRowValues(rows[0], true));
    }

    KTree *folder(const QString &title, KTree *parent = nullptr, bool expanded = true)
    {
        auto *node = new KTree(QVariantMap{{MVTree::BaseTitle, title}, {MVTree::Expanded, expanded}});
        node->setEmptyChild(true);
        mOutline->dataSource()->insertItem(parent, node, -1);
        return node;
    }

    KTree *feed(const QString &uri, KTree *parent = nullptr, const QString &title = QStringLiteral("feed"))
    {
        auto *node = new KTree(QVariantMap{{MVTree::RdfUri, uri}, {MVTree::BaseTitle, title}});
        mOutline->dataSource()->insertItem(parent, node, -1);
        return node;
    }

    void select(const QList<KTree *> &nodes)
    {
        QItemSelectionModel *selection = mViewer->outlineView()->selectionModel();
        selection->clearSelection();
        for (KTree *node : nodes)
            selection->select(mOutline->dataSource()->indexOfItem(node),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QModelIndex indexOf(KTree *node) { return mOutline->dataSource()->indexOfItem(node); }

    bool waitForPass()
    {
        return QTest::qWaitFor([this] { return mViewer->syndrill()->isDone(); }, 60000);
    }

    // Before the viewer, which may reach them until it is gone.
    EntryPanesRecorder mPanes;
    std::unique_ptr<RSSViewer> mViewer;
    ViewerOutline *mOutline = nullptr;
    std::unique_ptr<QAbstractItemModelTester> mTester;
    QStringList mAlerts;
};

} // namespace

TEST_F(ViewerOutlineTest, UnreadCountsFollowLoadsMovesAndReadsElsewhere)
{
    KTree *a = folder("A");
    KTree *b = folder("B");
    KTree *feedA = feed("http://a.test/feed", a);
    KTree *feedB = feed("http://b.test/feed", b);
    storeEntries("http://a.test/feed", 5, 2);
    storeEntries("http://b.test/feed", 3);
    KTree *root = mOutline->tree();

    const struct {
        const char *step;
        std::function<void()> run;
        int a, feedA, b, root;
    } steps[] = {
        {"recount", [&] { mViewer->updateAllReadStatus(); }, 5, 5, 3, 8},
        {"prepare A for a load", [&] { mOutline->prepareToLoadRSS(a); }, 0, 0, 3, 3},
        {"recount again", [&] { mViewer->updateAllReadStatus(); }, 5, 5, 3, 8},
        {"move the feed into B",
         [&] {
             std::unique_ptr<QMimeData> drag(mOutline->dataSource()->writeItems({feedA}));
             ASSERT_TRUE(mOutline->dataSource()->acceptDrop(KDraggingInfo(drag.get(), Qt::MoveAction), b, -1));
             feedA = b->childAtIndex(1);
         },
         0, 5, 8, 8},
        {"two entries read elsewhere",
         [&] {
             markRead("http://a.test/feed#0");
             markRead("http://a.test/feed#1");
             mViewer->updateAllReadStatus();
         },
         0, 3, 6, 6},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.run();
        EXPECT_EQ(Count(a), step.a);
        EXPECT_EQ(Count(feedA), step.feedA);
        EXPECT_EQ(Count(b), step.b);
        EXPECT_EQ(Count(root), step.root);
        EXPECT_EQ(mViewer->numberOfUnreadEntries(), step.root);
    }
    EXPECT_EQ(Count(feedB), 3);
    EXPECT_EQ(mViewer->window()->windowTitle(), "Mivora (6)");
    // The move wrote the tree file, with the feed in B.
    MVTreeFile::ReadResult written = MVTreeFile::read(mOutline->treeFilePath());
    ASSERT_TRUE(written.tree);
    EXPECT_EQ(written.tree->childAtIndex(1)->childCount(), 2);
}

// A whole outline is counted in one statement: the same counts as feed by
// feed, a loading feed at 0, every folder the sum of its feeds, and a count
// falls when entries are read elsewhere.
TEST_F(ViewerOutlineTest, RecountingManyFeedsAtOnce)
{
    QList<KTree *> folders{folder("A"), folder("B"), folder("C")};
    QList<KTree *> feeds;
    for (int i = 0; i < 150; ++i) {
        const QString uri = QStringLiteral("http://many.test/%1").arg(i);
        feeds << feed(uri, folders[i % 3]);
        storeEntries(uri, i % 4, i % 3 == 0 ? 1 : 0);
    }
    storeEntries("http://not-in-the-tree.test/", 9);
    MVTree::setTreeObject(feeds[6], 1, MVTree::Loading);

    for (const int readElsewhere : {0, 1}) {
        SCOPED_TRACE(readElsewhere);
        if (readElsewhere)
            markRead("http://many.test/5#0");
        mViewer->updateAllReadStatus();
        int total = 0;
        QList<int> sums(3, 0);
        for (int i = 0; i < feeds.size(); ++i) {
            const int expected = i == 6 || (i == 5 && readElsewhere) ? 0 : i % 4;
            EXPECT_EQ(Count(feeds[i]), expected) << i;
            sums[i % 3] += expected;
            total += expected;
        }
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(Count(folders[f]), sums[f]);
        EXPECT_EQ(Count(mOutline->tree()), total);
        EXPECT_EQ(mViewer->numberOfUnreadEntries(), total);
    }
}

// A count the store gave is the feed's at once, with its folders' and the
// total; the rows are redrawn together a little later, each once, and a
// node gone in the meantime is left alone.
TEST_F(ViewerOutlineTest, StoredCountsShowAtOnceAndRedrawTogether)
{
    KTree *a = folder("A");
    KTree *f1 = feed("http://one.test/", a);
    KTree *f2 = feed("http://two.test/", a);
    KTree *gone = feed("http://gone.test/");
    QSignalSpy changed(mOutline->dataSource(), &QAbstractItemModel::dataChanged);

    mOutline->setStoredUnreadCount(f1, 4);
    mOutline->setStoredUnreadCount(f2, 2);
    mOutline->setStoredUnreadCount(gone, 1);
    mOutline->setStoredUnreadCount(f2, 3);
    EXPECT_EQ(Count(f1), 4);
    EXPECT_EQ(Count(f2), 3);
    EXPECT_EQ(Count(a), 7);
    EXPECT_EQ(Count(mOutline->tree()), 8);
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 8);
    EXPECT_TRUE(changed.isEmpty());
    mOutline->deleteFeed(gone);
    EXPECT_EQ(Count(mOutline->tree()), 7);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    QMap<QModelIndex, int> redrawn;
    for (const QList<QVariant> &signal : std::as_const(changed)) {
        const QModelIndex first = signal.at(0).value<QModelIndex>();
        ASSERT_TRUE(first.isValid());
        ++redrawn[first.siblingAtColumn(0)];
    }
    EXPECT_EQ(redrawn, (QMap<QModelIndex, int>{{indexOf(a), 1}, {indexOf(f1), 1}, {indexOf(f2), 1}}));
    // A count below zero is no count.
    mOutline->setStoredUnreadCount(f1, -1);
    EXPECT_EQ(Count(f1), 4);
}

TEST_F(ViewerOutlineTest, SelectionShowsTheRowsOfItsFeedsAndLists)
{
    KTree *empty = folder("empty");
    KTree *big = folder("big", nullptr, false);
    KTree *lone = feed("http://lone.test/");
    storeEntries("http://lone.test/", 2);
    for (int i = 0; i < 1500; ++i) {
        const QString uri = QStringLiteral("http://big.test/%1").arg(i);
        auto *node = new KTree(QVariantMap{{MVTree::RdfUri, uri}});
        big->appendChild(node);
    }
    mOutline->dataSource()->setTree(mOutline->tree());
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        DatabaseTool::Transaction transaction(store);
        for (int i = 0; i < 1500; ++i) {
            const QString uri = QStringLiteral("http://big.test/%1").arg(i);
            const FakeEntry entry = makeEntry(uri + "#0", QDateTime::currentDateTime());
            store->setEntry(&entry, uri);
        }
        ASSERT_TRUE(transaction.commit());
    }
    MVSmartList::setListObj(std::make_unique<RowsList>(QList<QVariantMap>{{{"entry.link", "found"}}}),
                            QStringLiteral("rows-list"));
    auto searchNode = std::make_unique<KTree>(QVariantMap{{MVTree::SmartList, "rows-list"}});
    KTree *search = searchNode.get();
    mOutline->dataSource()->insertItem(nullptr, searchNode.release(), 0);
    MVTree::setTreeObject(lone, static_cast<int>(FeedLoadError), MVTree::Loading);
    mViewer->setCIs3Pane(true);
    EntryPanesRecorder *panes = &mPanes;
    mViewer->setEntryPanes(panes);
    DatabaseTool *store = DatabaseTool::defaultDatabase();

    const int queries = store->queriesPerformed();
    select({empty});
    EXPECT_TRUE(panes->entryArray().isEmpty());
    EXPECT_EQ(store->queriesPerformed(), queries);

    select({search, lone});
    EXPECT_EQ(Links(panes->entryArray()), (QStringList{"found", "http://lone.test/#0", "http://lone.test/#1"}));
    EXPECT_EQ(MVTree::treeObjectForKey(lone, MVTree::Loading).toInt(), FeedLoadIdle);

    select({big});
    EXPECT_EQ(panes->entryArray().size(), 1500);

    // Two panes: the page gets the rows.
    mViewer->setCIs3Pane(false);
    select({lone});
    EXPECT_TRUE(panes->entryArray().isEmpty());
    EXPECT_EQ(panes->entries().size(), 2);
}

TEST_F(ViewerOutlineTest, AddFeedPlacesRefusesAndLoads)
{
    KTree *open = folder("open", nullptr, true);
    KTree *closed = folder("closed", nullptr, false);
    KTree *inOpen = feed(url("/feed.xml"), open, "see " + url("/x") + " in the title");
    mViewer->outlineView()->expand(indexOf(open));

    // Beginnings of other feeds' URLs and URLs in titles are new feeds.
    const struct {
        const char *name;
        KTree *selected;
        QString url;
        KTree *parent;
        int index;
    } placements[] = {
        {"a feed selected", inOpen, url("/feed"), open, 1},
        {"an expanded folder selected", open, url("/x"), open, 2},
        {"a collapsed folder selected", closed, url("/y"), mOutline->tree(), 2},
        {"nothing selected", nullptr, url("/z"), mOutline->tree(), 3},
    };
    for (const auto &c : placements) {
        SCOPED_TRACE(c.name);
        select(c.selected ? QList<KTree *>{c.selected} : QList<KTree *>{});
        ASSERT_TRUE(mOutline->addFeed(c.url));
        ASSERT_LT(c.index, c.parent->childCount());
        KTree *added = c.parent->childAtIndex(c.index);
        EXPECT_EQ(MVTree::treeObjectForKey(added, MVTree::RdfUri).toString(), c.url);
        EXPECT_EQ(Title(added), "untitled");
        EXPECT_NE(MVTree::treeObjectForKey(added, MVTree::Loading).toInt(), FeedLoadIdle);
    }
    EXPECT_TRUE(mAlerts.isEmpty());
    ASSERT_TRUE(waitForPass());

    EXPECT_FALSE(mOutline->addFeed(url("/feed.xml")));
    EXPECT_FALSE(mOutline->addFeed("file:///etc/passwd"));
    EXPECT_EQ(mAlerts, (QStringList{"The RSS feed exists!", "Invalid URI"}));
    // The tree file holds what was added.
    MVTreeFile::ReadResult written = MVTreeFile::read(mOutline->treeFilePath());
    ASSERT_TRUE(written.tree);
    EXPECT_EQ(written.tree->allLeafCount(), 5);
}

TEST_F(ViewerOutlineTest, LoadingTheTreeFindsTheSearchNodeAndExpandsFolders)
{
    const QString path = mData.filePath("tree.plist");
    const auto writeTree = [&](const std::function<void(KTree &)> &fill) {
        KTree root;
        root.setEmptyChild(true);
        fill(root);
        ASSERT_TRUE(MVTreeFile::write(&root, path));
    };
    const auto addNode = [](KTree *parent, const QVariantMap &dictionary, bool isFolder) {
        auto *node = new KTree(dictionary);
        node->setEmptyChild(isFolder);
        parent->appendChild(node);
        return node;
    };

    writeTree([&](KTree &root) {
        KTree *open = addNode(&root, {{"base_title", "open"}, {"expanded", true}}, true);
        addNode(open, {{"rdf_uri", "http://shown.test/"}, {"base_title", "shown"}}, false);
        KTree *closed = addNode(&root, {{"base_title", "closed"}, {"expanded", false}}, true);
        addNode(closed, {{"rdf_uri", "http://hidden.test/"}, {"base_title", "hidden"}}, false);
    });
    ASSERT_TRUE(mOutline->loadTreeDataFromFile(path));
    KTree *root = mOutline->tree();
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(mOutline->searchNode(), root->childAtIndex(2));
    EXPECT_EQ(Title(root->childAtIndex(2)), "Search Result");
    EXPECT_TRUE(mViewer->outlineView()->isExpanded(indexOf(root->childAtIndex(0))));
    EXPECT_FALSE(mViewer->outlineView()->isExpanded(indexOf(root->childAtIndex(1))));
    EXPECT_EQ(mOutline->treeItemIndexWithURI("http://shown.test/"), 1);
    EXPECT_EQ(mOutline->treeItemIndexWithURI("http://hidden.test/"), -1);
    EXPECT_FALSE(mOutline->selectItemWithURI("http://hidden.test/"));
    EXPECT_TRUE(mOutline->selectItemWithURI("http://shown.test/"));
    EXPECT_EQ(mOutline->selectedURIs(), QStringList{"http://shown.test/"});

    // A folder the user named like the search node, before it, is taken.
    writeTree([&](KTree &root) {
        addNode(&root, {{"base_title", "Search Result"}}, true);
        addNode(&root, {{"rdf_uri", "http://x.test/"}}, false);
        addNode(&root, {{"base_title", "Search Result"}}, false);
    });
    ASSERT_TRUE(mOutline->loadTreeDataFromFile(path));
    root = mOutline->tree();
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(mOutline->searchNode(), root->childAtIndex(0));
    EXPECT_FALSE(MVTree::treeObjectForKey(root->childAtIndex(2), MVTree::SmartList).isValid());
}

TEST_F(ViewerOutlineTest, DeletingAFolderWhileItsFeedsLoad)
{
    UserDefaults::standard().setValue(cMaxConnection, 0);
    ServedFeed held;
    held.hang = true;
    KTree *doomed = folder("doomed");
    QList<KTree *> feeds;
    for (int i = 0; i < 3; ++i) {
        serve(QStringLiteral("/held%1").arg(i), held);
        feeds << feed(url(QStringLiteral("/held%1").arg(i)), doomed);
    }
    KTree *kept = feed("http://kept.test/");
    storeEntries("http://kept.test/", 4);
    storeEntries(url("/held0"), 2);
    mViewer->updateAllReadStatus();
    ASSERT_EQ(Count(mOutline->tree()), 6);

    ASSERT_TRUE(mOutline->doLoadTreeRSS({doomed}));
    EXPECT_EQ(MVTree::treeObjectForKey(feeds[0], MVTree::Loading).toInt(), FeedLoadLoading);
    EXPECT_EQ(MVTree::treeObjectForKey(feeds[2], MVTree::Loading).toInt(), FeedLoadWaiting);
    mOutline->deleteFeed(doomed);

    ASSERT_TRUE(waitForPass());
    EXPECT_EQ(mOutline->tree()->children(), QList<KTree *>{kept});
    EXPECT_EQ(Count(kept), 4);
    EXPECT_EQ(Count(mOutline->tree()), 4);
    EXPECT_TRUE(storedLinks("/held0").isEmpty());
    // A later pass is not disturbed by the dropped transfers.
    serve("/later", ServedFeed{200, 200, {}, rss("later", "l", 2), 0, -1, false});
    KTree *later = feed(url("/later"));
    ASSERT_TRUE(mOutline->doLoadTreeRSS({later}));
    ASSERT_TRUE(waitForPass());
    EXPECT_EQ(Count(later), 2);
    EXPECT_EQ(Count(mOutline->tree()), 6);
}

TEST_F(ViewerOutlineTest, DroppedURLsBecomeFeedsThatLoad)
{
    serve("/dropped", ServedFeed{200, 200, {}, rss("dropped", "d", 3), 0, -1, false});
    KTree *target = folder("target");
    QMimeData drop;
    drop.setData("text/uri-list", (url("/dropped") + "\r\nfile:///etc/passwd\r\n").toUtf8());
    ASSERT_TRUE(mOutline->dataSource()->acceptDrop(KDraggingInfo(&drop, Qt::CopyAction), target, -1));
    ASSERT_EQ(target->childCount(), 1);
    KTree *added = target->childAtIndex(0);
    EXPECT_EQ(MVTree::treeObjectForKey(added, MVTree::RdfUri).toString(), url("/dropped"));
    ASSERT_TRUE(waitForPass());
    EXPECT_EQ(Title(added), "dropped");
    EXPECT_EQ(Count(added), 3);
    EXPECT_EQ(Count(mOutline->tree()), 3);
}

TEST_F(ViewerOutlineTest, AFeedThatFailsToLoadKeepsItsUnreadCount)
{
    serve("/failing", ServedFeed{500, 500, {}, {}, 0, -1, false});
    KTree *failing = feed(url("/failing"));
    storeEntries(url("/failing"), 4, 1);
    mViewer->updateAllReadStatus();
    ASSERT_EQ(Count(failing), 4);
    ASSERT_EQ(mViewer->window()->windowTitle(), "Mivora (4)");

    ASSERT_TRUE(mOutline->doLoadTreeRSS({failing}));
    ASSERT_TRUE(waitForPass());
    EXPECT_EQ(MVTree::treeObjectForKey(failing, MVTree::Loading).toInt(), FeedLoadError);
    // Its entries are still unread: the count stays beside the error icon.
    EXPECT_EQ(Count(failing), 4);
    EXPECT_EQ(Count(mOutline->tree()), 4);
    EXPECT_EQ(mViewer->window()->windowTitle(), "Mivora (4)");
}

TEST_F(ViewerOutlineTest, LoadsAskedForDuringASynchronisationStartWhenItEnds)
{
    serve("/kept", ServedFeed{200, 200, {}, rss("kept", "k", 1), 0, -1, false});
    serve("/linked", ServedFeed{200, 200, {}, rss("linked", "l", 2), 0, -1, false});
    serve("/dropped", ServedFeed{200, 200, {}, rss("dropped", "d", 3), 0, -1, false});
    KTree *kept = feed(url("/kept"));

    // A link and a drop: the feeds are added, and only they load at the end.
    NotificationCenter::defaultCenter().post(MVSyncWillStartNotification);
    PostMVNotification(MVFeedSchemePostedNotification, nullptr, url("/linked"));
    QMimeData drop;
    drop.setData("text/uri-list", url("/dropped").toUtf8());
    ASSERT_TRUE(mOutline->dataSource()->acceptDrop(KDraggingInfo(&drop, Qt::CopyAction), nullptr, -1));
    ASSERT_EQ(mOutline->tree()->childCount(), 3);
    KTree *linked = mOutline->tree()->childAtIndex(1);
    KTree *dropped = mOutline->tree()->childAtIndex(2);
    for (KTree *node : {linked, dropped})
        EXPECT_EQ(MVTree::treeObjectForKey(node, MVTree::Loading).toInt(), FeedLoadIdle);
    QTest::qWait(0);
    EXPECT_TRUE(storedLinks("/linked").isEmpty());
    NotificationCenter::defaultCenter().post(MVSyncDidEndNotification);
    ASSERT_TRUE(waitForPass());
    EXPECT_EQ(Count(linked), 2);
    EXPECT_EQ(Count(dropped), 3);
    EXPECT_EQ(Count(kept), 0);

    // The timer's reload of every feed: held, then run whole.
    NotificationCenter::defaultCenter().post(MVSyncWillStartNotification);
    mOutline->loadAllRSS();
    EXPECT_EQ(MVTree::treeObjectForKey(kept, MVTree::Loading).toInt(), FeedLoadIdle);
    NotificationCenter::defaultCenter().post(MVSyncDidEndNotification);
    ASSERT_TRUE(waitForPass());
    EXPECT_EQ(Count(kept), 1);
}

TEST_F(ViewerOutlineTest, ContextMenuSelectsTheRowAndFillsTheCopyMenu)
{
    QMenu menu;
    QAction *copy = menu.addAction("Copy to Pasteboard");
    storeEntries("http://menu.test/", 1);
    RSSViewer viewer;
    ViewerOutline *outline = viewer.viewerOutline();
    viewer.setMenuManager(nullptr, &menu);
    outline->awakeFromNib();
    ASSERT_TRUE(copy->menu());
    auto *node = new KTree(QVariantMap{{MVTree::RdfUri, "http://menu.test/"}, {MVTree::BaseTitle, "menu"}});
    outline->dataSource()->insertItem(nullptr, node, -1);
    auto *other = new KTree(QVariantMap{{MVTree::BaseTitle, "folder"}});
    other->setEmptyChild(true);
    outline->dataSource()->insertItem(nullptr, other, -1);
    viewer.window()->show();
    MVOutlineView *view = viewer.outlineView();
    view->selectionModel()->select(outline->dataSource()->indexOfItem(other),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QRect row = view->visualRect(outline->dataSource()->indexOfItem(node));
    EXPECT_EQ(view->menuForEvent(row.center()), &menu);
    EXPECT_EQ(outline->selectedItems(), QList<KTree *>{node});
    const QList<QAction *> items = copy->menu()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[0]->data().toString(), "http://menu.test/");
}

// The launch sets the window up before the menus exist: the menu handed
// over afterwards still becomes the outline's, with its copy submenu.
TEST_F(ViewerOutlineTest, AMenuMadeAfterTheWindowIsTheOutlines)
{
    QMenu menu;
    QAction *copy = menu.addAction("Copy to Pasteboard");
    RSSViewer viewer;
    viewer.setupWindow();
    EXPECT_EQ(viewer.outlineView()->menu(), nullptr);
    viewer.setMenuManager(nullptr, &menu);
    EXPECT_EQ(viewer.outlineView()->menu(), &menu);
    ASSERT_TRUE(copy->menu());
    EXPECT_EQ(copy->menu()->actions().size(), 5);
}

// A right click selects the row under the pointer, also on the row's top
// edge.
TEST_F(ViewerOutlineTest, TheContextMenuSelectsTheRowClicked)
{
    QMenu menu;
    menu.addAction("Copy to Pasteboard");
    RSSViewer viewer;
    ViewerOutline *outline = viewer.viewerOutline();
    viewer.setMenuManager(nullptr, &menu);
    outline->awakeFromNib();
    QList<KTree *> nodes;
    for (int i = 0; i < 4; ++i) {
        auto *node = new KTree(QVariantMap{{MVTree::RdfUri, QString("http://menu%1.test/").arg(i)},
                                           {MVTree::BaseTitle, QString("menu %1").arg(i)}});
        outline->dataSource()->insertItem(nullptr, node, -1);
        nodes << node;
    }
    viewer.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.window()));
    MVOutlineView *view = viewer.outlineView();
    for (const bool onTheTop : {false, true}) {
        SCOPED_TRACE(onTheTop ? "the row's top edge" : "the row's middle");
        view->selectionModel()->select(outline->dataSource()->indexOfItem(nodes[0]),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QRect row = view->visualRect(outline->dataSource()->indexOfItem(nodes[2]));
        const QPoint at = onTheTop ? QPoint(row.center().x(), row.top()) : row.center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
        menu.hide();
        EXPECT_EQ(outline->selectedItems(), QList<KTree *>{nodes[2]});
    }
}

// ---- the outline's commands

namespace {

class OutlineCommandsTest : public ViewerOutlineTest {
protected:
    void SetUp() override
    {
        ViewerOutlineTest::SetUp();
        mOutline->setOpenURLFunction([this](const QUrl &url, bool background) {
            mOpened << url.toString() + (background ? " (background)" : "");
        });
        mOutline->setBeepFunction([this] { ++mBeeps; });
    }

    // Runs a command with a sheet and ends the sheet with OK (typing the
    // text first) or Cancel.
    void sheet(MenuActionType code, bool ok, const QString &text = QString())
    {
        PostMenuAction(code);
        const int tag = code == MenuAction::Delete ? 1 : 0;
        if (tag == 0)
            mViewer->textModalSheetInput()->setText(text);
        if (ok)
            mViewer->onModalOK(tag);
        else
            mViewer->onModalCancel(tag);
    }

    QString shape(const KTree *node) const
    {
        QStringList parts;
        for (const KTree *child : node->children()) {
            if (MVTree::treeObjectForKey(child, MVTree::SmartList).isValid())
                continue;
            parts << Title(child) + (MVTree::isFeed(child) ? QString() : "[" + shape(child) + "]");
        }
        return parts.join(",");
    }

    int storedUnread(const QString &uri)
    {
        return DatabaseTool::defaultDatabase()->countUnreadRows(uri);
    }

    QStringList mOpened;
    int mBeeps = 0;
};

} // namespace

TEST_F(OutlineCommandsTest, SheetsChangeNothingOnCancelAndTheirSecondHalfRunsOnOK)
{
    KTree *top = folder("Top");
    KTree *inside = feed("http://x.test/feed", top, "inside");
    QFile::remove(mOutline->treeFilePath());
    const QString before = shape(mOutline->tree());

    // Cancelling any of the three sheets changes nothing.
    select({inside});
    for (const MenuActionType code : {MenuAction::Subscribe, MenuAction::AddFolder, MenuAction::Delete})
        sheet(code, false, "http://new.test/feed");
    EXPECT_EQ(shape(mOutline->tree()), before);
    EXPECT_FALSE(QFile::exists(mOutline->treeFilePath()));
    EXPECT_TRUE(mAlerts.isEmpty());

    // Texts that form no loadable URL.
    for (const QString &text : {QString(), QString("not a url"), QString("file:///etc/passwd"),
                                QString("javascript:alert(1)"), QString(" \t "), QString("http://in side.test/")}) {
        mAlerts.clear();
        sheet(MenuAction::Subscribe, true, text);
        EXPECT_EQ(mAlerts, QStringList{"Invalid URI"}) << text.toStdString();
    }
    EXPECT_EQ(shape(mOutline->tree()), before);

    // A new folder goes into a selected expanded folder as its last child.
    mViewer->outlineView()->expand(indexOf(top));
    select({top});
    sheet(MenuAction::AddFolder, true, "New");
    EXPECT_EQ(shape(mOutline->tree()), "Top[inside,New[]]");
    EXPECT_TRUE(QFile::exists(mOutline->treeFilePath()));

    // A delete with nothing selected deletes nothing and still writes.
    QFile::remove(mOutline->treeFilePath());
    select({});
    sheet(MenuAction::Delete, true);
    EXPECT_EQ(shape(mOutline->tree()), "Top[inside,New[]]");
    EXPECT_TRUE(QFile::exists(mOutline->treeFilePath()));
}

// A pasted address often brings blanks along: they are no part of it.
TEST_F(OutlineCommandsTest, SubscribeTakesTheAddressWithoutTheBlanksAroundIt)
{
    const QString feedUrl = url("/feed.xml");
    const QString pasted[] = {
        "  " + feedUrl + " ",
        "\t" + feedUrl + "\r\n",
        QChar(0x00a0) + feedUrl + QChar(0x00a0), // no-break spaces, as web pages give them
    };
    for (const QString &text : pasted) {
        SCOPED_TRACE(text.toStdString());
        mAlerts.clear();
        if (KTree *earlier = mOutline->treeWithURI(feedUrl))
            mOutline->deleteFeeds({earlier});
        sheet(MenuAction::Subscribe, true, text);
        EXPECT_TRUE(mAlerts.isEmpty()) << mAlerts.join(", ").toStdString();
        const KTree *added = mOutline->treeWithURI(feedUrl);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(MVTree::treeObjectForKey(added, MVTree::RdfUri).toString(), feedUrl);
        ASSERT_TRUE(waitForPass());
    }
}

TEST_F(OutlineCommandsTest, DeletingAFolderRemovesItsFeedsEntriesAndCachedFiles)
{
    KTree *top = folder("Top");
    KTree *inner = folder("Inner", top);
    const QStringList uris{"http://a.test/feed", "http://b.test/feed"};
    KTree *a = feed(uris[0], top, "a");
    feed(uris[1], inner, "b");
    KTree *other = feed("http://keep.test/feed", nullptr, "keep");
    storeEntries("http://keep.test/feed", 1);
    for (const QString &uri : uris) {
        storeEntries(uri, 2);
        for (const QString &path : {FeedCacheFile::feedPath(uri), MVFavicon::localPath(uri)}) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    }
    mViewer->updateAllReadStatus();
    mViewer->treeInfo()->showTreeInfo(a);

    // The folder and a feed inside it, both selected: the feed goes with it.
    select({top, a});
    sheet(MenuAction::Delete, true);
    EXPECT_EQ(shape(mOutline->tree()), "keep");
    EXPECT_EQ(mViewer->treeInfo()->tree(), nullptr);
    EXPECT_FALSE(mViewer->treeInfo()->feedPanel()->isVisible());
    for (const QString &uri : uris) {
        EXPECT_EQ(DatabaseTool::defaultDatabase()->entriesWithURI(uri).size(), 0) << uri.toStdString();
        EXPECT_FALSE(QFile::exists(FeedCacheFile::feedPath(uri)));
        EXPECT_FALSE(QFile::exists(MVFavicon::localPath(uri)));
    }
    EXPECT_EQ(storedUnread("http://keep.test/feed"), 1);
    EXPECT_EQ(Count(mOutline->tree()), 1);

    // The search node goes too, until the tree file is read again.
    select({mOutline->searchNode()});
    sheet(MenuAction::Delete, true);
    EXPECT_EQ(mOutline->searchNode(), nullptr);
    mOutline->loadTreeDataFromFile(mOutline->treeFilePath());
    EXPECT_NE(mOutline->searchNode(), nullptr);
    (void)other;
}

TEST_F(OutlineCommandsTest, MarkAllAsReadOpenWebPageXMLSourceAndInfo)
{
    // The outline's own rule; in two-pane mode the page marks what it shows.
    mViewer->setCIs3Pane(true);
    KTree *loading = folder("Loading");
    KTree *idle = feed("http://idle.test/feed", loading, "idle");
    KTree *ready = feed("http://ready.test/feed", nullptr, "ready");
    storeEntries("http://idle.test/feed", 2);
    storeEntries("http://ready.test/feed", 3);
    mViewer->updateAllReadStatus();
    mOutline->prepareToLoadRSS(loading); // counts 0 while it loads

    select({loading});
    PostMenuAction(MenuAction::MarkAllAsRead);
    EXPECT_EQ(storedUnread("http://idle.test/feed"), 2);
    select({ready, loading});
    PostMenuAction(MenuAction::MarkAllAsRead);
    EXPECT_EQ(storedUnread("http://ready.test/feed"), 0);
    EXPECT_EQ(storedUnread("http://idle.test/feed"), 2);
    EXPECT_EQ(Count(ready), 0);

    // The web page: only with the outline focused, only web links.
    mViewer->window()->show();
    QApplication::setActiveWindow(mViewer->window());
    mViewer->outlineView()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(mViewer->window()->focusWidget(), mViewer->outlineView());
    mViewer->outlineView()->expand(indexOf(loading));
    select({idle}); // stored link "http://idle.test/feed"
    KTree *never = feed("http://never.test/feed", nullptr, "never");
    PostMenuAction(MenuAction::OpenWebPage);
    PostMenuAction(MenuAction::OpenWebPageInBackground);
    select({never}); // never downloaded: no link
    PostMenuAction(MenuAction::OpenWebPage);
    EXPECT_EQ(mOpened, (QStringList{"http://idle.test/feed", "http://idle.test/feed (background)"}));

    // The XML source: a beep without a cached copy, the text with one.
    PostMenuAction(MenuAction::DisplayXMLSource);
    EXPECT_EQ(mBeeps, 1);
    select({ready});
    QDir().mkpath(QFileInfo(FeedCacheFile::feedPath("http://ready.test/feed")).path());
    QFile cache(FeedCacheFile::feedPath("http://ready.test/feed"));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write("<rss>cached</rss>");
    cache.close();
    PostMenuAction(MenuAction::DisplayXMLSource);
    ASSERT_NE(mOutline->xmlPanel(), nullptr);
    EXPECT_EQ(mOutline->xmlPanel()->textView()->toPlainText(), "<rss>cached</rss>");
    EXPECT_EQ(mBeeps, 1);

    PostMenuAction(MenuAction::ShowInfo);
    EXPECT_EQ(mViewer->treeInfo()->tree(), ready);
    // A title of the user's own is written to the tree file.
    mViewer->treeInfo()->setProperty("cCustomTitle", "Mine");
    MVTreeFile::ReadResult written = MVTreeFile::read(mOutline->treeFilePath());
    ASSERT_TRUE(written.tree);
    EXPECT_EQ(MVTree::treeObjectForKey(written.tree->childAtIndex(1), "custom_title"), "Mine");
    EXPECT_EQ(MVTree::treeObjectForKey(ready, "custom_title"), "Mine");
}

// A list the reader cannot read whole adds nothing, not even what came
// before the fault, and the user is told why.
TEST_F(OutlineCommandsTest, AnOPMLFileNotReadWholeImportsNothingAndSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray head = "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><body>";
    const QByteArray tooDeep = head + QByteArray("<outline title='F'>").repeated(SyndrillLimits::kMaxElementDepth);
    const struct {
        const char *name;
        QByteArray bytes;
        QString alert;
    } cases[] = {
        {"an unclosed attribute list",
         head + "<outline title='F'>\n<outline title='a' xmlUrl='http://x/a'\n</outline></body></opml>",
         "The OPML file could not be read: it is not well-formed XML (line 4)."},
        {"a list cut short", head + "\n<outline title='F'><outline title='a' xmlUrl='http://x/a'/>",
         "The OPML file could not be read: it is not well-formed XML (line 3)."},
        {"no XML at all", "\x89PNG\r\n", "The OPML file could not be read: it is not well-formed XML (line 1)."},
        {"an empty file", "", "The OPML file could not be read: it is not well-formed XML (line 1)."},
        {"folders nested past the cap", tooDeep,
         "The OPML file could not be read: it is larger or nested deeper than the reader accepts."},
        {"no file", QByteArray(), "fail to open OPML file"},
        {"a feed", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title></channel></rss>",
         "The file could not be imported: it is not an OPML file (its document element is \"rss\")."},
        {"a web page", "<html><head><title>T</title></head><body><p>page</p></body></html>",
         "The file could not be imported: it is not an OPML file (its document element is \"html\")."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".opml");
        if (!c.bytes.isNull()) { // null: no file at all
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        const QString before = shape(mOutline->tree());
        mAlerts.clear();
        for (const bool withFolders : {false, true})
            EXPECT_FALSE(mOutline->importOPMLFile(path, withFolders));
        EXPECT_EQ(mAlerts, QStringList(2, c.alert));
        EXPECT_EQ(shape(mOutline->tree()), before);
    }

    // An OPML list with no outline is no fault: nothing is added, silently.
    const QString empty = dir.filePath("empty.opml");
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head + "</body></opml>");
    file.close();
    mAlerts.clear();
    EXPECT_TRUE(mOutline->importOPMLFile(empty, true));
    EXPECT_TRUE(mAlerts.isEmpty()) << mAlerts.join('|').toStdString();
}

// A failed export names the file and the system's reason beside the
// usual message, for a new file and for one in the way.
TEST_F(OutlineCommandsTest, AFailedExportSaysWhichFileAndWhy)
{
    QTemporaryDir dir;
    const QString folderInTheWay = dir.filePath("folder.opml");
    ASSERT_TRUE(QDir().mkpath(folderInTheWay));
    const struct {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"a new file in a missing folder", dir.filePath("missing/out.opml"), "No such file or directory"},
        {"a folder in the way", folderInTheWay, "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mAlerts.clear();
        EXPECT_FALSE(mOutline->exportOPMLFile(c.path, true, false));
        ASSERT_EQ(mAlerts.size(), 1);
        EXPECT_EQ(mAlerts[0], "fail to save OPML file\n\n" + c.path + " could not be written: " + c.reason);
    }
}

TEST_F(OutlineCommandsTest, ImportExportAndOptimise)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("in.opml");
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><opml version=\"1.0\"><body>"
                   "<outline title='F1'><outline title='a' xmlUrl='http://x/a'/><outline title='b' xmlUrl='http://x/b'/>"
                   "<outline title='c' xmlUrl='http://x/c'/></outline>"
                   "<outline title='F2'><outline title='d' xmlUrl='http://x/d'/><outline title='e' xmlUrl='http://x/e'/>"
                   "<outline text='only text' xmlUrl='http://x/f'/></outline></body></opml>");
    }
    QList<std::optional<MVOPMLOptionsDialog::Choice>> choices{
        MVOPMLOptionsDialog::Choice{list, false, false}, MVOPMLOptionsDialog::Choice{list, true, false}, std::nullopt};
    mOutline->setOPMLChooser([&choices](bool) { return choices.takeFirst(); });
    PostMenuAction(MenuAction::Import);
    EXPECT_EQ(shape(mOutline->tree()), "a,b,c,d,e,untitled");
    // Written at once: the loads may never bring a title that would write it.
    MVTreeFile::ReadResult written = MVTreeFile::read(mOutline->treeFilePath());
    ASSERT_TRUE(written.tree);
    EXPECT_EQ(shape(written.tree.get()), "a,b,c,d,e,untitled");
    PostMenuAction(MenuAction::Import); // no duplicate test
    EXPECT_EQ(shape(mOutline->tree()), "a,b,c,d,e,untitled,F1[a,b,c],F2[d,e,untitled]");
    PostMenuAction(MenuAction::Import); // cancelled
    EXPECT_EQ(shape(mOutline->tree()), "a,b,c,d,e,untitled,F1[a,b,c],F2[d,e,untitled]");
    ASSERT_TRUE(waitForPass());

    // A selected folder, with folders, writes its children at the top.
    const QString out = dir.filePath("out.opml");
    select({mOutline->tree()->childAtIndex(7)});
    EXPECT_TRUE(mOutline->exportOPMLFile(out, true, true));
    OPMLAnalyzer::defaultOPMLAnalyzer()->analyze(out);
    EXPECT_EQ(OPMLAnalyzer::defaultOPMLAnalyzer()->opmlTree()->childCount(), 3);
    EXPECT_FALSE(mOutline->exportOPMLFile(dir.filePath("missing/folder/out.opml"), true, false));
    EXPECT_TRUE(mAlerts.last().startsWith("fail to save OPML file")) << mAlerts.last().toStdString();

    // Optimising keeps the tree's feeds and drops the others.
    storeEntries("http://x/a", 1);
    storeEntries("http://gone.test/feed", 1);
    PostMenuAction(MenuAction::OptimizeDatabase);
    EXPECT_EQ(storedUnread("http://x/a"), 1);
    EXPECT_EQ(storedUnread("http://gone.test/feed"), 0);
}

TEST_F(OutlineCommandsTest, OptimisingDoesNothingWithoutFeedsOrWithAnUnreadableTreeFile)
{
    storeEntries("http://kept.test/feed", 1);
    PostMenuAction(MenuAction::OptimizeDatabase); // only the search node
    EXPECT_EQ(storedUnread("http://kept.test/feed"), 1);

    QFile broken(mOutline->treeFilePath());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<plist><dict><key>child</key>");
    broken.close();
    MVTreeFile::setAlertFunction([](const QString &) {});
    mOutline->loadTreeDataFromFile(mOutline->treeFilePath());
    feed("http://other.test/feed");
    PostMenuAction(MenuAction::OptimizeDatabase);
    EXPECT_EQ(storedUnread("http://kept.test/feed"), 1);
}

// A tree file this run could not read is never written over, by an edit or
// at quit: the run writes its list to the file the alert names, beside it,
// and only once there is something to keep. Reading the tree file again
// lifts that.
TEST_F(OutlineCommandsTest, ATreeFileThisRunCouldNotReadIsNeverWrittenOver)
{
    const QString path = mOutline->treeFilePath();
    const QString backup = SupportFolder::filePath("backup");
    const QByteArray broken = "<plist><dict><key>child</key>";
    QStringList alerts;
    MVTreeFile::setAlertFunction([&alerts](const QString &message) { alerts << message; });
    const auto contents = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto insteadFiles = [&] {
        return QDir(QFileInfo(path).path()).entryList({"MivoraTree_instead_*.plist"}, QDir::Files);
    };
    const struct {
        const char *name;
        std::function<void()> make;
        std::function<bool()> untouched;
        bool needsNonRoot;
    } cases[] = {
        {"unparseable, with no room for a copy",
         [&] {
             QDir(backup).removeRecursively();
             QFile blocker(backup); // a file where the backup folder goes
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(broken);
         },
         [&] { return contents(path) == broken; }, false},
        {"unparseable, a copy kept",
         [&] {
             QFile::remove(backup);
             QDir().mkpath(backup);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(broken);
         },
         [&] { return contents(path) == broken; }, false},
        {"a FIFO",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         [&] {
             struct stat info {};
             return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
         },
         false},
        {"mode 000",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(PropertyList::write(QVariantMap{{"child", QVariantList{QVariantMap{
                                                                       {"rdf_uri", "http://mine.test/feed"}}}}}));
             file.close();
             ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
         },
         [&] { return QFileInfo(path).permissions() == QFileDevice::Permissions(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": root reads a file of mode 000\n";
            continue;
        }
        QFile::remove(path);
        for (const QString &name : insteadFiles())
            QFile::remove(QFileInfo(path).dir().filePath(name));
        alerts.clear();
        c.make();
        mOutline->loadTreeDataFromFile(path);
        ASSERT_TRUE(mOutline->treeFileUnreadable());
        const QString instead = mOutline->writtenTreeFilePath();
        EXPECT_NE(instead, path);
        EXPECT_EQ(QFileInfo(instead).path(), QFileInfo(path).path());
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts[0].contains(instead)) << alerts[0].toStdString();

        // Quitting without a change leaves both as they were.
        EXPECT_FALSE(mOutline->compareAndSaveTreeData());
        EXPECT_TRUE(c.untouched());
        EXPECT_TRUE(insteadFiles().isEmpty());

        // What the user adds goes to the named file, at once and at quit.
        const QString added = QStringLiteral("http://added.test/") + QString::fromLatin1(c.name).replace(' ', '-');
        ASSERT_TRUE(mOutline->addFeed(added));
        mOutline->compareAndSaveTreeData();
        EXPECT_TRUE(c.untouched());
        const MVTreeFile::ReadResult kept = MVTreeFile::read(instead);
        ASSERT_TRUE(kept.tree);
        EXPECT_EQ(MVTree::treeObjectForKey(kept.tree->children().last(), MVTree::RdfUri), added);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        QFile::remove(path);
    }
    QFile::remove(backup);
    QDir().mkpath(backup);

    // A tree file read again is written as before.
    ASSERT_TRUE(MVTreeFile::write(mOutline->tree(), path));
    mOutline->loadTreeDataFromFile(path);
    EXPECT_FALSE(mOutline->treeFileUnreadable());
    EXPECT_EQ(mOutline->writtenTreeFilePath(), path);
    ASSERT_TRUE(mOutline->addFeed("http://later.test/feed"));
    const MVTreeFile::ReadResult written = MVTreeFile::read(path);
    ASSERT_TRUE(written.tree);
    EXPECT_EQ(MVTree::treeObjectForKey(written.tree->children().last(), MVTree::RdfUri), "http://later.test/feed");
    MVTreeFile::setAlertFunction({});
}

// Two nodes of one address show the same stored entries: a download or a
// Mark All as Read through one shows in the other, the window counts the
// entries once, and deleting one node leaves the other its entries, their
// states and the cached files.
TEST_F(OutlineCommandsTest, NodesOfOneAddressShareItsEntries)
{
    mViewer->setCIs3Pane(true);
    ServedFeed served;
    served.body = rss("Shared", "s", 3);
    serve("/shared.xml", served);
    const QString shared = url("/shared.xml");
    KTree *folderF = folder("F");
    KTree *inFolder = feed(shared, folderF, "Shared");
    KTree *atTop = feed(shared, nullptr, "Shared");
    storeEntries("http://other.test/feed", 2);
    feed("http://other.test/feed", nullptr, "other");
    mViewer->updateAllReadStatus();
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 2);

    ASSERT_TRUE(mOutline->doLoadTreeRSS({inFolder}));
    ASSERT_TRUE(waitForPass());
    EXPECT_EQ(Count(inFolder), 3);
    EXPECT_EQ(Count(atTop), 3);
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 5);
    mViewer->updateAllReadStatus();
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 5);
    EXPECT_EQ(mViewer->window()->windowTitle(), "Mivora (5)");

    // An entry read in the list of the second node.
    select({atTop});
    MVTableView *table = mViewer->tableView();
    ASSERT_EQ(table->model()->rowCount(), 3);
    table->setFocus();
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(storedUnread(shared), 2);
    EXPECT_EQ(Count(atTop), 2);
    EXPECT_EQ(Count(inFolder), 2);
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 4);

    select({atTop});
    PostMenuAction(MenuAction::MarkAllAsRead);
    EXPECT_EQ(storedUnread(shared), 0);
    EXPECT_EQ(Count(atTop), 0);
    EXPECT_EQ(Count(inFolder), 0);
    EXPECT_EQ(Count(folderF), 0);
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 2);

    // Two entries unread again, one flagged; the feed's files cached.
    QList<QVariantMap> rows = DatabaseTool::defaultDatabase()->entriesWithURI(shared);
    ASSERT_EQ(rows.size(), 3);
    rows[0]["entry.read_status"] = 1;
    rows[1]["entry.read_status"] = 1;
    rows[2]["entry.flag"] = 1;
    for (const QVariantMap &row : std::as_const(rows))
        ASSERT_TRUE(DatabaseTool::defaultDatabase()->setRowValues(row, true));
    for (const QString &file : {FeedCacheFile::feedPath(shared), MVFavicon::localPath(shared)}) {
        QDir().mkpath(QFileInfo(file).path());
        QFile cached(file);
        ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
        cached.write("x");
    }
    mViewer->updateAllReadStatus();
    EXPECT_EQ(Count(atTop), 2);
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 4);

    select({folderF});
    sheet(MenuAction::Delete, true);
    EXPECT_EQ(storedUnread(shared), 2);
    rows = DatabaseTool::defaultDatabase()->entriesWithURI(shared);
    ASSERT_EQ(rows.size(), 3);
    int flagged = 0;
    for (const QVariantMap &row : std::as_const(rows))
        flagged += row.value("entry.flag").toInt();
    EXPECT_EQ(flagged, 1);
    EXPECT_TRUE(QFile::exists(FeedCacheFile::feedPath(shared)));
    EXPECT_TRUE(QFile::exists(MVFavicon::localPath(shared)));
    EXPECT_EQ(Count(atTop), 2);
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 4);
    mViewer->updateAllReadStatus();
    EXPECT_EQ(Count(atTop), 2);

    // The last node of the address takes its entries and files with it.
    select({atTop});
    sheet(MenuAction::Delete, true);
    EXPECT_TRUE(DatabaseTool::defaultDatabase()->entriesWithURI(shared).isEmpty());
    EXPECT_FALSE(QFile::exists(FeedCacheFile::feedPath(shared)));
    EXPECT_FALSE(QFile::exists(MVFavicon::localPath(shared)));
    EXPECT_EQ(mViewer->numberOfUnreadEntries(), 2);
}

TEST_F(OutlineCommandsTest, LoadingATreeWithoutTheSearchNodePutsTheSearchFieldBack)
{
    mViewer->toolbar()->setItemIdentifiers({"update", "info"});
    QFile file(mOutline->treeFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PropertyList::write(QVariantMap{{"child", QVariantList{QVariantMap{{"base_title", "x"}}}}}));
    file.close();
    mOutline->loadTreeDataFromFile(mOutline->treeFilePath());
    EXPECT_EQ(mViewer->toolbar()->itemIdentifiers(), (QStringList{"update", "info", "search"}));
    UserDefaults::standard().remove("MivoraViewerToolBar");
}

TEST_F(ViewerOutlineTest, OutlineKeysPostTheirCommandsAndRightMovesOnOrOpens)
{
    KTree *closed = folder("Closed", nullptr, false);
    feed("http://inside.test/feed", closed);
    KTree *open = folder("Open");
    feed("http://open.test/feed", open);
    KTree *plain = feed("http://plain.test/feed");
    QList<QUrl> opened;
    mOutline->setOpenURLFunction([&opened](const QUrl &url, bool) { opened << url; });
    QList<MenuActionType> codes;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer,
        [&codes](const Notification &n) {
            if (const auto code = MenuActionCode(n))
                codes << *code;
        },
        MVMenuActionNotification);

    MVOutlineView *view = mViewer->outlineView();
    mViewer->setCIs3Pane(true); // the entry table is the next pane
    mViewer->window()->show();
    QApplication::setActiveWindow(mViewer->window());

    const struct {
        const char *name;
        KTree *node;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<MenuActionType> codes;
        bool focusLeaves;
    } cases[] = {
        {"Return on a feed", plain, Qt::Key_Return, Qt::NoModifier, {MenuAction::OpenWebPage}, false},
        {"Ctrl+Return on a feed", plain, Qt::Key_Return, Qt::ControlModifier, {MenuAction::OpenWebPageInBackground}, false},
        {"Return on a folder", open, Qt::Key_Return, Qt::NoModifier, {}, false},
        {"Space", plain, Qt::Key_Space, Qt::NoModifier, {MenuAction::SelectNextUnread}, false},
        {"Right on a collapsed folder opens it", closed, Qt::Key_Right, Qt::NoModifier, {}, false},
        {"Right on an expanded folder moves on", open, Qt::Key_Right, Qt::NoModifier, {}, true},
        {"Right on a feed moves on", plain, Qt::Key_Right, Qt::NoModifier, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view->setFocus();
        QApplication::processEvents();
        view->expand(indexOf(open)); // Return on a folder may have closed it
        select({c.node});
        codes.clear();
        const bool wasExpanded = view->isExpanded(indexOf(c.node));
        QTest::keyClick(view, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(std::vector<MenuActionType>(codes.cbegin(), codes.cend()), c.codes);
        EXPECT_EQ(mViewer->window()->focusWidget() != view, c.focusLeaves);
        if (c.node == closed) {
            EXPECT_FALSE(wasExpanded);
            EXPECT_TRUE(view->isExpanded(indexOf(c.node)));
        }
    }
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

// Find puts the focus in the toolbar's field; Return there shows the results
// in the outline, which takes the focus so that the arrow keys go on.
TEST_F(ViewerOutlineTest, FindFocusesTheSearchFieldAndReturnShowsTheResultsInTheOutline)
{
    // A tree read from its file gets the search node and hands the field to
    // the search list.
    const QString uri = QStringLiteral("http://s.test/feed");
    QFile file(mOutline->treeFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PropertyList::write(QVariantMap{{"child", QVariantList{QVariantMap{{"rdf_uri", uri}}}}}));
    file.close();
    ASSERT_TRUE(mOutline->loadTreeDataFromFile(mOutline->treeFilePath()));
    ASSERT_NE(mOutline->searchNode(), nullptr);
    storeEntries(uri, 2);
    {
        const FakeEntry entry = makeEntry(uri + "#gamma", QDateTime::currentDateTime(), QStringLiteral("Gamma ray"));
        DatabaseTool::defaultDatabase()->setEntry(&entry, uri);
    }
    mViewer->setCIs3Pane(true);
    EntryPanesRecorder *panes = &mPanes;
    mViewer->setEntryPanes(panes);
    QLineEdit *field = mViewer->toolbar()->searchView();
    ASSERT_NE(field, nullptr);
    MVOutlineView *view = mViewer->outlineView();
    mViewer->window()->show();
    QApplication::setActiveWindow(mViewer->window());
    view->setFocus();
    QApplication::processEvents();

    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("gamma"));
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(mOutline->selectedItems(), QList<KTree *>{mOutline->searchNode()});
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(Links(panes->entryArray()), QStringList{uri + "#gamma"});
    UserDefaults::standard().remove(QStringLiteral("Mivora Search"));
}


// The import and export panels open in the home folder, whatever the
// program's working folder; their option dialogs are wide enough for their
// whole title beside a title bar's buttons.
TEST(OPMLDialogs, PanelsStartAtHomeAndOptionsShowTheirTitle)
{
    QTemporaryDir elsewhere;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    ASSERT_NE(QDir(elsewhere.path()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
    for (const bool forExport : {false, true}) {
        SCOPED_TRACE(forExport ? "export" : "import");
        QString folder;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                folder = panel->directory().absolutePath();
                panel->reject();
            }
        });
        poll.start(20);
        const auto choice = forExport ? MVOPMLOptionsDialog::runExport(nullptr) : MVOPMLOptionsDialog::runImport(nullptr);
        EXPECT_FALSE(choice.has_value());
        EXPECT_EQ(QDir(folder).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
    }
    QDir::setCurrent(saved);

    for (const bool forExport : {false, true}) {
        MVOPMLOptionsDialog options(forExport);
        options.show();
        QFont bold = options.font();
        bold.setBold(true);
        EXPECT_GE(options.width(), QFontMetrics(bold).horizontalAdvance(options.windowTitle()) + 160)
            << options.windowTitle().toStdString();
    }
}
