#include "ViewerOutline.h"

#include "DatabaseTool.h"
#include "KDraggingInfo.h"
#include "KTree.h"
#include "MVEntryPanes.h"
#include "MVFeedInfo.h"
#include "MVSmartList.h"
#include "MVOutlineDataSource.h"
#include "MVOutlineIconCell.h"
#include "MVOutlineView.h"
#include "MVSearchList.h"
#include "MVSyndrill.h"
#include "MVToolBar.h"
#include "MVTree.h"
#include "MVTreeConverter.h"
#include "MVTreeFile.h"
#include "MivoraNotifications.h"
#include "OutlineViewNotifications.h"
#include "ProgressPanelProtocol.h"
#include "RSSViewer.h"
#include "SupportFolder.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

const QString kTreeFile = QStringLiteral("MivoraTree.plist");
const QString kUntitled = QStringLiteral("untitled");

int UnreadCountOf(const KTree *node)
{
    return MVTree::treeObjectForKey(node, MVTree::UnreadCount).toInt();
}

void SetUnreadCount(KTree *node, int count)
{
    MVTree::setTreeObject(node, count, MVTree::UnreadCount);
}

// Feeds are taken only from the web: any other scheme could make the loader
// read local files or reach other services.
bool IsWebURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

// The feeds at or below the node, depth first.
QList<KTree *> FeedsOf(KTree *node)
{
    if (!node)
        return {};
    if (MVTree::isFeed(node))
        return {node};
    QList<KTree *> feeds;
    const QList<KTree *> leaves = node->allLeaves();
    for (KTree *leaf : leaves) {
        if (MVTree::isFeed(leaf))
            feeds << leaf;
    }
    return feeds;
}

QString AddressOf(const KTree *feed)
{
    return MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
}

// A feed that is loading or waiting shows no count until it is stored; one
// whose load failed keeps its entries, and their count.
bool IsCounted(const KTree *feed)
{
    const QVariant loading = MVTree::treeObjectForKey(feed, MVTree::Loading);
    return !loading.isValid() || loading.toInt() == 0 || loading.toInt() == FeedLoadError;
}

// Every node below the node, depth first, the node itself aside.
QList<KTree *> Descendants(const KTree *node)
{
    QList<KTree *> found;
    QList<KTree *> pending = node->children();
    std::reverse(pending.begin(), pending.end());
    while (!pending.isEmpty()) {
        KTree *next = pending.takeLast();
        found << next;
        QList<KTree *> children = next->children();
        std::reverse(children.begin(), children.end());
        pending << children;
    }
    return found;
}

} // namespace

ViewerOutline::ViewerOutline(RSSViewer *rssMain, MVOutlineView *outline, QObject *parent)
    : QObject(parent),
      oRSSMain(rssMain),
      oOutline(outline),
      mTree(std::make_unique<KTree>()),
      mDoActionDic({{MenuAction::Subscribe, &ViewerOutline::doOutlineSubscribe},
                    {MenuAction::AddFolder, &ViewerOutline::doOutlineAddFolder},
                    {MenuAction::Delete, &ViewerOutline::doOutlineDelete},
                    {MenuAction::Import, &ViewerOutline::doImportOPML},
                    {MenuAction::Export, &ViewerOutline::doExportOPML},
                    {MenuAction::OpenWebPage, &ViewerOutline::doOutlineOpenWebPage},
                    {MenuAction::OpenWebPageInBackground, &ViewerOutline::doOutlineOpenWebPageInBG},
                    {MenuAction::UpdateAll, &ViewerOutline::doReloadAll},
                    {MenuAction::UpdateSelectedSite, &ViewerOutline::doReloadSelectedRSS},
                    {MenuAction::MarkAllAsRead, &ViewerOutline::doMarkAllAsRead},
                    {MenuAction::DisplayXMLSource, &ViewerOutline::doDisplayXMLSource},
                    {MenuAction::OptimizeDatabase, &ViewerOutline::doOptimizeDatabase},
                    {MenuAction::ShowInfo, &ViewerOutline::doShowInfo}}),
      mCopyPBMenuItemDic{{tr("RSS URI"), QStringLiteral("feed.rdf_uri")},
                         {tr("HomePage URI"), QStringLiteral("feed.link")},
                         {tr("Title"), QStringLiteral("feed.title")},
                         {tr("Creator"), QStringLiteral("feed.creator")},
                         {tr("Description"), QStringLiteral("feed.description")}},
      mTreeFilePath(SupportFolder::filePath(kTreeFile)),
      mAfterActionDic({{MenuAction::Subscribe, &ViewerOutline::afterOutlineSubscribe},
                       {MenuAction::AddFolder, &ViewerOutline::afterOutlineAddFolder},
                       {MenuAction::Delete, &ViewerOutline::afterOutlineDelete}})
{
    mTree->setEmptyChild(true);
    mDataSource = std::make_unique<MVOutlineDataSource>(mTree.get());
    mRedrawTimer.setSingleShot(true);
    mRedrawTimer.setInterval(countRedrawIntervalMs);
    connect(&mRedrawTimer, &QTimer::timeout, this, &ViewerOutline::flushRedraws);
    // The index of feeds by address holds nodes of the tree: it is dropped
    // whenever the tree changes, before a removed node goes.
    const auto drop = [this] { mFeedIndex.reset(); };
    MVOutlineDataSource *source = mDataSource.get();
    connect(source, &QAbstractItemModel::rowsInserted, this, drop);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, drop);
    connect(source, &QAbstractItemModel::rowsRemoved, this, drop);
    connect(source, &QAbstractItemModel::rowsMoved, this, drop);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, drop);
    connect(source, &QAbstractItemModel::modelReset, this, drop);
    connect(source, &QAbstractItemModel::layoutChanged, this, drop);
}

ViewerOutline::~ViewerOutline()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (oSyndrill)
        oSyndrill->forgetNodes({mTree.get()});
    MVFeedInfo::defaultMVFeedInfo().setLookup(nullptr);
    if (oSearchList)
        oSearchList->setTree(nullptr);
    if (oOutline && oOutline->model() == mDataSource.get())
        oOutline->setModel(nullptr);
    delete mCopyPBMenu.data();
}

void ViewerOutline::giveCellItsLookups(MVOutlineIconCell *cell)
{
    cell->setFeedIconLookup([](const QString &rdfUri) { return MVFeedInfo::defaultMVFeedInfo().iconForURI(rdfUri); });
    cell->setSmartListLookup([](const QString &listId, QString *keyword, qsizetype *rows) {
        MVSmartList *list = MVSmartList::listObjForID(listId);
        if (!list)
            return false;
        *keyword = list->keyword();
        *rows = list->getList().size();
        return true;
    });
}

void ViewerOutline::awakeFromNib()
{
    if (mAwoken)
        return;
    mAwoken = true;
    // The title cell draws the icon at the row's height.
    auto *cell = new MVOutlineIconCell(oOutline);
    giveCellItsLookups(cell);
    const int rowHeight = std::max(18, QFontMetrics(oOutline->font()).height() + 4);
    cell->setIconSize(QSizeF(rowHeight, rowHeight));
    oOutline->setItemDelegateForColumn(0, cell);
    oOutline->setUniformRowHeights(true);
    oOutline->setSelectionMode(QAbstractItemView::ExtendedSelection);

    oOutline->registerForDraggedTypes({KDraggingInfo::urlType});
    mDataSource->setPbDictionary({{KDraggingInfo::urlType, MVTree::RdfUri}});
    mDataSource->connect(oOutline);
    mDataSource->setDelegate(this);
    connect(oOutline->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!mSelecting)
            NotificationCenter::defaultCenter().post(NSOutlineViewSelectionDidChangeNotification, oOutline);
    });

    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, [this](const Notification &) { outlineViewSelectionDidChange(); },
                       NSOutlineViewSelectionDidChangeNotification);
    center.addObserver(this, [this](const Notification &n) { outlineMenuAction(n); }, MVMenuActionNotification);
    center.addObserver(this, [this](const Notification &n) { feedSchemePosted(n); }, MVFeedSchemePostedNotification);
    center.addObserver(this, [this](const Notification &) { mSyncRunning = true; }, MVSyncWillStartNotification);
    center.addObserver(this, [this](const Notification &) { syncDidEnd(); }, MVSyncDidEndNotification);

    if (oSyndrill) {
        oSyndrill->setDelegate(this);
        oSyndrill->setUpdateAction("updateReadStatus");
        oSyndrill->setCountAction("setStoredUnreadCount");
        oSyndrill->setRSSMain(oRSSMain);
        oSyndrill->setProgressPanel(oProgressPanel);
    }
    MVFeedInfo::defaultMVFeedInfo().setLookup(this);

    mConverter = std::make_unique<MVTreeConverter>();

    attachOutlineMenu();
}

void ViewerOutline::setOutlineMenu(QMenu *menu)
{
    oOutlineMenu = menu;
    if (mAwoken)
        attachOutlineMenu();
}

void ViewerOutline::attachOutlineMenu()
{
    oOutline->setMenu(oOutlineMenu);
    if (oOutlineMenu && oRSSMain) {
        const QString copyTitle = tr("Copy to Pasteboard");
        QAction *copyItem = nullptr;
        for (QAction *item : oOutlineMenu->actions()) {
            if (item->text() == copyTitle)
                copyItem = item;
        }
        if (copyItem) {
            QStringList titles;
            for (const auto &[title, column] : std::as_const(mCopyPBMenuItemDic))
                titles << title;
            delete mCopyPBMenu.data();
            mCopyPBMenu = oRSSMain->createCopyPBMenu(titles);
            copyItem->setMenu(mCopyPBMenu);
        }
    }
}

// ---- the tree file

bool ViewerOutline::loadTreeDataFromFile(const QString &path, bool count)
{
    MVTreeFile::ReadResult read;
    if (const std::unique_ptr<MVTreeFile::ReadAhead> ahead = std::move(mTreeAhead); ahead && ahead->path() == path)
        read.tree = ahead->take();
    // The tree file itself, once it could not be read, is left as it is
    // for the rest of the run: written over, it would lose what it holds.
    const bool ownFile = path == mTreeFilePath;
    if (read.tree)
        read.status = MVTreeFile::Status::Loaded;
    else
        read = MVTreeFile::read(path, QString(), ownFile);
    if (read.status == MVTreeFile::Status::Unreadable) {
        mTreeFileUnreadable = true;
        if (ownFile)
            mInsteadPath = read.insteadPath;
    }
    if (read.status == MVTreeFile::Status::Loaded && read.tree) {
        mTreeFileUnreadable = false;
        if (ownFile)
            mInsteadPath.clear();
        // The loader lets go of the old tree before it goes.
        if (oSyndrill)
            oSyndrill->forgetNodes({mTree.get()});
        if (oSearchList)
            oSearchList->setTree(nullptr);
        std::unique_ptr<KTree> old = std::exchange(mTree, std::move(read.tree));
        mTree->setEmptyChild(true);
        mDataSource->setTree(mTree.get());
    }
    // The tree is shown again, expanded as stored, and counted.
    setSearchNode();
    mDataSource->setTree(mTree.get());
    clear();
    checkExpandStatus(mTree.get());
    if (!mInsteadPath.isEmpty() && !QFileInfo::exists(mInsteadPath))
        mUnchangedForm = MVTreeConverter().plistFromTree(mTree.get(), this);
    if (count && oRSSMain)
        oRSSMain->updateAllReadStatus();
    return true;
}

void ViewerOutline::setSearchNode()
{
    if (!oSearchList) {
        MVSearchList *list = MVSearchList::create();
        list->setViewerOutline(this);
        list->awakeFromNib();
        oSearchList = list;
    }
    const QString title = tr("Search Result");
    KTree *node = nullptr;
    for (KTree *child : mTree->children()) {
        if (MVTree::treeObjectForKey(child, MVTree::BaseTitle).toString() == title) {
            node = child;
            break;
        }
    }
    if (!node) {
        auto created = std::make_unique<KTree>(QVariantMap{{MVTree::BaseTitle, title}});
        node = created.get();
        mTree->appendChild(created.release());
        // The search field comes back with its node.
        if (oRSSMain && oRSSMain->toolbar()) {
            MVToolBar *toolbar = oRSSMain->toolbar();
            if (!toolbar->itemIdentifiers().contains(MVToolBar::searchItem))
                toolbar->insertItemWithItemIdentifier(MVToolBar::searchItem,
                                                      static_cast<int>(toolbar->itemIdentifiers().size()));
        }
    }
    MVTree::setTreeObject(node, oSearchList->uuid(), MVTree::SmartList);
    oSearchList->setTree(node);
    if (auto *search = dynamic_cast<MVSearchList *>(oSearchList); search && oRSSMain && oRSSMain->toolbar())
        search->setSearchField(oRSSMain->toolbar()->searchView());
}

KTree *ViewerOutline::searchNode() const
{
    for (KTree *child : mTree->children()) {
        if (MVTree::treeObjectForKey(child, MVTree::SmartList).isValid())
            return child;
    }
    return nullptr;
}

QString ViewerOutline::writtenTreeFilePath() const
{
    return mInsteadPath.isEmpty() ? mTreeFilePath : mInsteadPath;
}

bool ViewerOutline::saveTreeData()
{
    return MVTreeFile::write(mTree.get(), writtenTreeFilePath(), this);
}

bool ViewerOutline::compareAndSaveTreeData()
{
    // A run that changed nothing in place of an unreadable file leaves no
    // file behind.
    if (!mInsteadPath.isEmpty() && !QFileInfo::exists(mInsteadPath)
        && MVTreeConverter().plistFromTree(mTree.get(), this) == mUnchangedForm)
        return false;
    return MVTreeFile::writeWhenChanged(mTree.get(), writtenTreeFilePath(), this);
}

void ViewerOutline::checkExpandStatus(KTree *node)
{
    if (!node || MVTree::isFeed(node))
        return;
    if (node != mTree.get() && MVTree::treeObjectForKey(node, MVTree::Expanded).toBool())
        oOutline->expand(mDataSource->indexOfItem(node));
    for (KTree *child : node->children())
        checkExpandStatus(child);
}

bool ViewerOutline::isItemExpanded(const KTree *node) const
{
    const QModelIndex index = mDataSource->indexOfItem(node);
    return index.isValid() && oOutline->isExpanded(index);
}

// ---- loading

void ViewerOutline::loadAllRSS()
{
    if (mSyncRunning) {
        mPendingLoadAll = true;
        return;
    }
    if (!doLoadTreeRSS(mTree->children()))
        return;
    if (oRSSMain)
        oRSSMain->updateAllReadStatus();
    PostMVNotification(MVRSSWillReloadNotification, this);
}

bool ViewerOutline::doLoadTreeRSS(const QList<KTree *> &nodes)
{
    qsizetype feeds = 0;
    for (KTree *node : nodes)
        feeds += FeedsOf(node).size();
    if (mSyncRunning) {
        // The store belongs to the synchronisation until it ends; the feeds
        // are kept by address, as the run may bring another tree.
        for (KTree *node : nodes)
            for (KTree *feed : FeedsOf(node))
                mPendingLoads << MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
        return false;
    }
    for (KTree *node : nodes)
        prepareToLoadRSS(node);
    if (feeds == 0)
        return false;
    if (oProgressPanel) {
        oProgressPanel->showInThread();
        oProgressPanel->setMessage(tr("loading..."));
        oProgressPanel->setMaxValue(static_cast<double>(feeds));
        oProgressPanel->setValue(0);
    }
    if (oEntryPanes) {
        oEntryPanes->clearWebPane();
        oEntryPanes->clearEntryList();
    }
    if (oSyndrill)
        oSyndrill->loadRSS(nodes);
    return true;
}

void ViewerOutline::syncDidEnd()
{
    mSyncRunning = false;
    const QStringList pending = std::exchange(mPendingLoads, {});
    if (std::exchange(mPendingLoadAll, false)) {
        loadAllRSS();
        return;
    }
    QList<KTree *> nodes;
    for (const QString &uri : pending)
        if (KTree *node = treeWithURI(uri); node && !nodes.contains(node))
            nodes << node;
    if (!nodes.isEmpty())
        doLoadTreeRSS(nodes);
}

void ViewerOutline::prepareToLoadRSS(KTree *node)
{
    if (!node)
        return;
    incrementUnreadCount(-UnreadCountOf(node), node);
    for (KTree *below : Descendants(node)) {
        if (UnreadCountOf(below) != 0) {
            SetUnreadCount(below, 0);
            redraw(below);
        }
    }
}

// ---- unread counts

void ViewerOutline::incrementUnreadCount(int amount, KTree *node)
{
    if (amount == 0)
        return;
    if (!node) {
        const QList<KTree *> selected = selectedItems();
        if (selected.isEmpty())
            return;
        node = selected.last();
    }
    for (KTree *n = node; n; n = n->parent()) {
        const qint64 sum = static_cast<qint64>(UnreadCountOf(n)) + amount;
        const int count = static_cast<int>(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
        SetUnreadCount(n, count);
        scheduleRedraw(n);
        if (n == mTree.get() && oRSSMain && !mInRecount)
            oRSSMain->displayAllReadStatus(unreadTotal());
    }
}

int ViewerOutline::updateReadStatus(KTree *node)
{
    if (!node)
        return 0;
    QMutexLocker lock(&mDataSource->recountLock());
    // The window shows the total once, at the end, not at every feed.
    const bool outer = !std::exchange(mInRecount, true);
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    const QList<KTree *> feeds = FeedsOf(node);
    const auto isCounted = IsCounted;
    // Counted under the store's lock, which every writer holds for its
    // transaction: a count never holds rows that another thread has
    // written so far and may yet undo (a merge that is then cancelled).
    // Taken only when there is something to count: a pass changes states
    // far more often than it stores.
    // A store that will not begin a transaction is counted as it is.
    std::optional<DatabaseTool::Transaction> locked;
    if (store && std::any_of(feeds.cbegin(), feeds.cend(), isCounted))
        locked.emplace(store);
    const bool canCount = store != nullptr;
    // Past a few hundred feeds one statement counting them all is cheaper
    // than a statement per feed.
    constexpr qsizetype kCountAllFrom = 100;
    QHash<QString, int> counts;
    const bool countedAll = canCount && feeds.size() >= kCountAllFrom && store->countUnreadRowsByFeed(&counts);
    // Each node's change is summed over its feeds and set once, so that a
    // folder is not redrawn for every feed in it.
    QHash<KTree *, qint64> changes;
    for (KTree *feed : feeds) {
        const bool counted = isCounted(feed);
        int target = 0;
        if (counted && canCount) {
            const QString uri = MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
            target = countedAll ? counts.value(uri) : store->countUnreadRows(uri);
        }
        // Exact: a count falls as well as rises, so entries read elsewhere
        // (another copy of the store, "Mark All as Read") show.
        const qint64 change = static_cast<qint64>(target) - UnreadCountOf(feed);
        if (change != 0) {
            for (KTree *n = feed; n; n = n->parent())
                changes[n] += change;
        }
        if (!changes.contains(feed))
            scheduleRedraw(feed);
    }
    // Only read: nothing to keep.
    locked.reset();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const qint64 sum = UnreadCountOf(it.key()) + it.value();
        SetUnreadCount(it.key(), static_cast<int>(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max())));
        scheduleRedraw(it.key());
    }
    if (!changes.contains(node))
        scheduleRedraw(node);
    if (outer)
        endRecount();
    return 0;
}

void ViewerOutline::setStoredUnreadCount(KTree *feed, int count)
{
    if (!feed || count < 0)
        return;
    QMutexLocker lock(&mDataSource->recountLock());
    // As a recount of the feed: the window shows the total once.
    const bool outer = !std::exchange(mInRecount, true);
    incrementUnreadCount(count - UnreadCountOf(feed), feed);
    scheduleRedraw(feed);
    // The other nodes of the address show the same stored entries; one that
    // waits or loads is counted when its own load ends.
    for (KTree *copy : feedsWithURI(AddressOf(feed))) {
        if (copy == feed || !IsCounted(copy))
            continue;
        incrementUnreadCount(count - UnreadCountOf(copy), copy);
        scheduleRedraw(copy);
    }
    if (outer)
        endRecount();
}

void ViewerOutline::endRecount()
{
    mInRecount = false;
    const int total = unreadTotal();
    if (oRSSMain && oRSSMain->numberOfUnreadEntries() != total)
        oRSSMain->displayAllReadStatus(total);
}

int ViewerOutline::updateOutlineReadStatus()
{
    updateReadStatus(mTree.get());
    return unreadTotal();
}

void ViewerOutline::incrementUnreadCountOfURI(int amount, const QString &uri)
{
    for (KTree *feed : feedsWithURI(uri))
        incrementUnreadCount(amount, feed);
}

int ViewerOutline::unreadTotal()
{
    // The root's count sums every node; an address held by several nodes
    // counts its entries once, as its fullest node shows them (another may
    // be loading, and show none).
    qint64 total = UnreadCountOf(mTree.get());
    feedIndex();
    for (const QList<KTree *> &copies : std::as_const(mCopiedFeeds)) {
        qint64 sum = 0;
        int most = 0;
        for (const KTree *feed : copies) {
            const int count = UnreadCountOf(feed);
            sum += count;
            most = std::max(most, count);
        }
        total -= sum - most;
    }
    return static_cast<int>(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
}

const QHash<QString, QList<KTree *>> &ViewerOutline::feedIndex()
{
    if (!mFeedIndex) {
        QHash<QString, QList<KTree *>> index;
        for (KTree *feed : FeedsOf(mTree.get()))
            index[AddressOf(feed)] << feed;
        mCopiedFeeds.clear();
        for (const QList<KTree *> &feeds : std::as_const(index)) {
            if (feeds.size() > 1)
                mCopiedFeeds << feeds;
        }
        mFeedIndex = std::move(index);
    }
    return *mFeedIndex;
}

QList<KTree *> ViewerOutline::feedsWithURI(const QString &uri)
{
    return feedIndex().value(uri);
}

void ViewerOutline::clearAllReadStatus()
{
    for (KTree *feed : FeedsOf(mTree.get()))
        incrementUnreadCount(-UnreadCountOf(feed), feed);
}

void ViewerOutline::redraw(KTree *node)
{
    mDataSource->reloadItem(node);
}

void ViewerOutline::scheduleRedraw(KTree *node)
{
    if (!node)
        return;
    mPendingRedraws.insert(node);
    if (!mRedrawTimer.isActive())
        mRedrawTimer.start();
}

void ViewerOutline::flushRedraws()
{
    mRedrawTimer.stop();
    if (mPendingRedraws.isEmpty())
        return;
    const QSet<KTree *> pending = std::exchange(mPendingRedraws, {});
    // Found from the root: a pending node no longer in the tree is left.
    for (KTree *node : Descendants(mTree.get())) {
        if (pending.contains(node))
            mDataSource->reloadItem(node);
    }
}

// ---- finding and selecting

KTree *ViewerOutline::treeWithURI(const QString &uri)
{
    if (uri.isEmpty())
        return nullptr;
    for (KTree *node : Descendants(mTree.get())) {
        if (MVTree::isFeed(node) && node->childCount() == 0
            && MVTree::treeObjectForKey(node, MVTree::RdfUri).toString() == uri)
            return node;
    }
    return nullptr;
}

int ViewerOutline::treeItemIndexWithURI(const QString &uri)
{
    KTree *node = treeWithURI(uri);
    if (!node)
        return -1;
    const QModelIndex target = mDataSource->indexOfItem(node);
    for (QModelIndex up = target.parent(); up.isValid(); up = up.parent()) {
        if (!oOutline->isExpanded(up))
            return -1;
    }
    int row = 0;
    for (QModelIndex index = mDataSource->index(0, 0); index.isValid(); index = oOutline->indexBelow(index), ++row) {
        if (index == target)
            return row;
    }
    return -1;
}

QStringList ViewerOutline::visibleFeedURIs() const
{
    QStringList uris;
    for (QModelIndex index = mDataSource->index(0, 0); index.isValid(); index = oOutline->indexBelow(index)) {
        KTree *node = mDataSource->itemAtIndex(index);
        if (node && MVTree::isFeed(node))
            uris << MVTree::treeObjectForKey(node, MVTree::RdfUri).toString();
    }
    return uris;
}

bool ViewerOutline::selectItemWithURI(const QString &uri)
{
    if (treeItemIndexWithURI(uri) < 0)
        return false;
    const QModelIndex index = mDataSource->indexOfItem(treeWithURI(uri));
    mSelecting = true;
    oOutline->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    oOutline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    mSelecting = false;
    NotificationCenter::defaultCenter().post(NSOutlineViewSelectionDidChangeNotification, oOutline);
    return true;
}

bool ViewerOutline::selectTree(KTree *node)
{
    const QModelIndex index = node ? mDataSource->indexOfItem(node) : QModelIndex();
    if (!index.isValid())
        return false;
    mSelecting = true;
    oOutline->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    oOutline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    mSelecting = false;
    return true;
}

QList<KTree *> ViewerOutline::selectedItems() const
{
    const QItemSelectionModel *selection = oOutline->selectionModel();
    if (!selection || !selection->hasSelection())
        return {};
    // In row order: the order of the rows shown.
    QList<KTree *> items;
    for (QModelIndex index = mDataSource->index(0, 0); index.isValid(); index = oOutline->indexBelow(index)) {
        if (selection->isRowSelected(index.row(), index.parent()))
            items << mDataSource->itemAtIndex(index);
    }
    return items;
}

QStringList ViewerOutline::selectedURIs() const
{
    QStringList uris;
    for (KTree *item : selectedItems()) {
        for (KTree *feed : FeedsOf(item))
            uris << MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
    }
    return uris;
}

void ViewerOutline::clear()
{
    oOutline->clearSelection();
}

void ViewerOutline::outlineViewSelectionDidChange()
{
    oOutline->setFocus();
    QList<QVariantMap> result;
    if (oEntryPanes) {
        oEntryPanes->clearWebPane();
        oEntryPanes->clearEntryList();
        oEntryPanes->clearTwoPane();
    }

    QStringList uris;
    bool isFeed = false;
    bool isFolder = false;
    for (KTree *item : selectedItems()) {
        if (MVTree::isFeed(item)) {
            uris << MVTree::treeObjectForKey(item, MVTree::RdfUri).toString();
            // Selecting a feed clears its error mark.
            if (MVTree::treeObjectForKey(item, MVTree::Loading).toInt() == FeedLoadError) {
                MVTree::setTreeObject(item, static_cast<int>(FeedLoadIdle), MVTree::Loading);
                redraw(item);
            }
            isFeed = true;
            isFolder = false;
        } else if (const QVariant list = MVTree::treeObjectForKey(item, MVTree::SmartList); list.isValid()) {
            if (MVSmartList *smartList = MVSmartList::listObjForID(list.toString()))
                result << smartList->getList();
            isFeed = false;
            isFolder = false;
        } else {
            for (KTree *feed : FeedsOf(item))
                uris << MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
            isFeed = false;
            isFolder = true;
        }
    }

    // Three panes: the list takes compact rows, read without a map each.
    const bool threePane = oRSSMain && oRSSMain->cIs3Pane();
    QList<EntryRow> rows;
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (!uris.isEmpty() && store) {
        if (threePane) {
            rows = store->entryRows(uris);
        } else {
            DatabaseTool::Transaction transaction(store);
            if (transaction.ok()) {
                result << store->performQuery(DatabaseTool::entriesQuery(uris, false));
                transaction.commit();
            }
        }
    }

    if (oMenuFlags) {
        oMenuFlags->setProperty("cSelectFeed", isFeed);
        oMenuFlags->setProperty("cSelectFolder", isFolder);
    }

    if (!oEntryPanes)
        return;
    if (threePane) {
        if (!result.isEmpty() && rows.isEmpty()) {
            oEntryPanes->setCEntryArray(result);
        } else if (!rows.isEmpty()) {
            // The search list's rows first, as maps.
            QList<EntryRow> all;
            all.reserve(result.size() + rows.size());
            for (const QVariantMap &row : std::as_const(result))
                all << EntryRow::fromMap(row);
            all << std::move(rows);
            oEntryPanes->setCEntryRows(all);
        }
    } else if (!result.isEmpty()) {
        oEntryPanes->setEntries(result);
    }
}

// ---- adding and deleting

std::unique_ptr<KTree> ViewerOutline::createUntitledItemWithURI(const QString &url)
{
    return std::make_unique<KTree>(QVariantMap{
        {MVTree::Title, kUntitled},
        {MVTree::BaseTitle, kUntitled},
        {MVTree::RdfUri, url},
        {MVTree::Uri, url},
        {MVTree::Loading, static_cast<int>(FeedLoadIdle)},
        {MVTree::UnreadCount, 0},
    });
}

bool ViewerOutline::addFeed(const QString &url)
{
    if (!IsWebURL(url)) {
        alert(tr("Invalid URI"));
        return false;
    }
    // A duplicate is a feed of the live tree with exactly this address.
    if (treeWithURI(url)) {
        alert(tr("The RSS feed exists!"));
        return false;
    }
    KTree *node = addTree(createUntitledItemWithURI(url));
    doLoadTreeRSS({node});
    saveTreeData();
    return true;
}

KTree *ViewerOutline::addTree(std::unique_ptr<KTree> node)
{
    KTree *added = node.get();
    const QList<KTree *> selected = selectedItems();
    KTree *item = selected.isEmpty() ? nullptr : selected.last();
    bool inserted = false;
    if (item && !MVTree::isFeed(item) && isItemExpanded(item))
        inserted = mDataSource->insertItem(item, added, -1);
    else if (item && item->parent())
        inserted = mDataSource->insertItem(item->parent(), added,
                                           static_cast<int>(item->parent()->children().indexOf(item)) + 1);
    else
        inserted = mDataSource->insertItem(mTree.get(), added, -1);
    if (inserted)
        node.release();
    else
        mDataSource->insertItem(mTree.get(), node.release(), -1);
    return added;
}

void ViewerOutline::feedSchemePosted(const Notification &notification)
{
    const QString url = MVNotificationObject(notification).toString();
    if (!url.isEmpty())
        addFeed(url);
}

void ViewerOutline::deleteFeed(KTree *node)
{
    if (!node || node == mTree.get())
        return;
    QStringList addresses;
    for (KTree *feed : FeedsOf(node))
        addresses << AddressOf(feed);
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    std::optional<DatabaseTool::Transaction> transaction;
    if (store)
        transaction.emplace(store);
    removeNodes({node});
    removeUnheldFeeds(addresses);
    if (transaction && transaction->ok())
        transaction->commit();
}

void ViewerOutline::removeNodes(const QList<KTree *> &nodes)
{
    // As one recount: the window shows the total once, not for every feed
    // that goes (each would take a new index of the tree).
    QMutexLocker lock(&mDataSource->recountLock());
    const bool outer = !std::exchange(mInRecount, true);
    for (KTree *node : nodes)
        removeNode(node);
    if (outer)
        endRecount();
}

QStringList ViewerOutline::removeUnheldFeeds(const QStringList &addresses)
{
    QStringList removed;
    QSet<QString> seen;
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    for (const QString &address : addresses) {
        // Another node of the address shows the same stored entries.
        if (address.isEmpty() || seen.contains(address) || !feedsWithURI(address).isEmpty())
            continue;
        seen.insert(address);
        removed << address;
        // Inside the caller's transaction, when the store would begin one.
        if (store)
            store->removeFeed(address);
    }
    return removed;
}

void ViewerOutline::removeNode(KTree *node)
{
    if (!node || node == mTree.get())
        return;
    if (oSyndrill)
        oSyndrill->forgetNodes({node});
    if (MVTree::isFeed(node)) {
        incrementUnreadCount(-UnreadCountOf(node), node);
    } else {
        for (KTree *child : node->children())
            removeNode(child);
    }
    if (oSearchList && oSearchList->tree() == node)
        oSearchList->setTree(nullptr);
    mDataSource->removeItem(node);
}

// ---- outline hooks

std::optional<std::vector<std::unique_ptr<KTree>>> ViewerOutline::outlineDataSourceShouldAcceptDrop(
    const KDraggingInfo &info)
{
    std::vector<std::unique_ptr<KTree>> nodes;
    QList<KTree *> added;
    const QVariantList urls = info.propertyList(KDraggingInfo::urlType).toList();
    for (const QVariant &value : urls) {
        const QString url = value.toString();
        if (url.isEmpty() || !IsWebURL(url))
            continue;
        nodes.push_back(createUntitledItemWithURI(url));
        added << nodes.back().get();
    }
    if (!added.isEmpty())
        doLoadTreeRSS(added);
    return nodes;
}

void ViewerOutline::outlineDataSourceWillRemoveFromParent(KTree *node)
{
    if (oSyndrill)
        oSyndrill->forgetNodes({node});
    incrementUnreadCount(-UnreadCountOf(node), node);
}

void ViewerOutline::outlineDataSourceDidDrop(KTree *node, bool fromExternal)
{
    if (!fromExternal && node) {
        // A moved copy that was loading lost its load with the original:
        // it is counted again from the store.
        bool wasLoading = false;
        for (KTree *feed : FeedsOf(node)) {
            const int state = MVTree::treeObjectForKey(feed, MVTree::Loading).toInt();
            if (state == FeedLoadLoading || state == FeedLoadWaiting) {
                MVTree::setTreeObject(feed, static_cast<int>(FeedLoadIdle), MVTree::Loading);
                wasLoading = true;
            }
        }
        incrementUnreadCount(UnreadCountOf(node), node->parent());
        if (wasLoading)
            updateReadStatus(node);
    }
    saveTreeData();
}

void ViewerOutline::mvOutlineViewWillDisplayMenu(MVOutlineView *, QMenu *menu)
{
    if (!menu)
        return;
    const QString copyTitle = tr("Copy to Pasteboard");
    QMenu *submenu = nullptr;
    for (QAction *item : menu->actions()) {
        if (item->text() == copyTitle)
            submenu = item->menu();
    }
    if (!submenu)
        return;
    RSSViewer::flushCopyPBMenuItems(submenu);
    const QList<KTree *> selected = selectedItems();
    KTree *item = selected.isEmpty() ? nullptr : selected.last();
    if (!item || !MVTree::isFeed(item))
        return;
    const QString uri = MVTree::treeObjectForKey(item, MVTree::RdfUri).toString();
    for (const auto &[title, column] : std::as_const(mCopyPBMenuItemDic)) {
        for (QAction *action : submenu->actions()) {
            if (action->text() == title)
                RSSViewer::setCopyPBItemText(action, MVFeedInfo::defaultMVFeedInfo().objectForKey(column, uri).toString());
        }
    }
}

// ---- the command bus

void ViewerOutline::outlineMenuAction(const Notification &notification)
{
    mDoActionDic.perform(this, notification);
}

void ViewerOutline::doReloadAll(MenuActionType)
{
    loadAllRSS();
}

void ViewerOutline::doReloadSelectedRSS(MenuActionType)
{
    const QList<KTree *> selected = selectedItems();
    if (!selected.isEmpty())
        doLoadTreeRSS(selected);
}

void ViewerOutline::alert(const QString &message)
{
    if (mAlert) {
        mAlert(message);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok,
                                oOutline ? oOutline->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
