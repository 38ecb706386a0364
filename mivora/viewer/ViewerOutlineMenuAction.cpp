// The outline's commands: subscribe, add a folder and delete through the
// main window's sheets, OPML import and export, the feed's web page, mark
// all as read, the XML source, optimising the store and the info panels.

#include "ViewerOutline.h"

#include "DatabaseTool.h"
#include "FeedCacheFile.h"
#include "KTree.h"
#include "MVEntryPanes.h"
#include "MVFavicon.h"
#include "MVFeedInfo.h"
#include "MVOPMLConverter.h"
#include "MVOPMLOptionsDialog.h"
#include "MVOutlineDataSource.h"
#include "MVOutlineView.h"
#include "MVTree.h"
#include "MVXMLSourcePanel.h"
#include "OPMLAnalyzer.h"
#include "OPMLDocument.h"
#include "OutlineViewNotifications.h"
#include "RSSViewer.h"
#include "TreeInfo.h"
#include "UrlPolicy.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QSet>

namespace {

// Every feed at or below the node, in tree order.
QList<KTree *> FeedsAtOrBelow(KTree *node)
{
    if (!node)
        return {};
    if (MVTree::isFeed(node))
        return {node};
    QList<KTree *> feeds;
    for (KTree *leaf : node->allLeaves()) {
        if (MVTree::isFeed(leaf))
            feeds << leaf;
    }
    return feeds;
}

int CountOf(const KTree *node)
{
    return MVTree::treeObjectForKey(node, MVTree::UnreadCount).toInt();
}

bool HasAncestorIn(const KTree *node, const QSet<const KTree *> &nodes)
{
    for (const KTree *walk = node->parent(); walk; walk = walk->parent()) {
        if (nodes.contains(walk))
            return true;
    }
    return false;
}

} // namespace

// ---- the sheets

void ViewerOutline::doOutlineSubscribe(MenuActionType code)
{
    if (oRSSMain)
        oRSSMain->showTextModalSheetWithMessage(tr("Input RSS URL"), QString(), this, code);
}

void ViewerOutline::doOutlineAddFolder(MenuActionType code)
{
    if (oRSSMain)
        oRSSMain->showTextModalSheetWithMessage(tr("Input folder name"), tr("untitled"), this, code);
}

void ViewerOutline::doOutlineDelete(MenuActionType code)
{
    if (oRSSMain)
        oRSSMain->showModalSheetWithMessage(tr("Delete?"), this, code);
}

void ViewerOutline::sheetDidEnd(QDialog *sheet, int returnCode, const QVariant &context)
{
    if (sheet)
        sheet->hide();
    bool ok = false;
    const int code = context.toInt(&ok);
    if (returnCode == 1 && ok)
        mAfterActionDic.perform(this, code);
}

void ViewerOutline::afterOutlineSubscribe(MenuActionType)
{
    // Blanks around a pasted address are no part of it; only a loadable URL
    // is taken.
    const QString text = oRSSMain ? oRSSMain->cTextModalInput().trimmed() : QString();
    if (UrlPolicy::loadableUrl(text).isEmpty()) {
        alert(tr("Invalid URI"));
        return;
    }
    addFeed(text);
}

void ViewerOutline::afterOutlineAddFolder(MenuActionType)
{
    const QString name = oRSSMain ? oRSSMain->cTextModalInput() : QString();
    auto folder = std::make_unique<KTree>(QVariantMap{{MVTree::BaseTitle, name}, {MVTree::Title, name}});
    folder->setEmptyChild(true);
    addTree(std::move(folder));
    saveTreeData();
}

void ViewerOutline::afterOutlineDelete(MenuActionType)
{
    deleteFeeds(selectedItems());
}

void ViewerOutline::deleteFeeds(const QList<KTree *> &selected)
{
    // The nodes first; a node inside another chosen one goes with it.
    const QSet<const KTree *> chosen(selected.cbegin(), selected.cend());
    QList<KTree *> nodes;
    QStringList feeds;
    for (KTree *node : selected) {
        if (!node || node == mTree.get() || HasAncestorIn(node, chosen) || nodes.contains(node))
            continue;
        nodes << node;
        for (KTree *feed : FeedsAtOrBelow(node))
            feeds << MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
    }
    // Deselected first: the selection handler queries the store, which it
    // cannot do inside the transaction below.
    clear();
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        std::optional<DatabaseTool::Transaction> transaction;
        if (store)
            transaction.emplace(store);
        for (KTree *node : std::as_const(nodes)) {
            // An info panel showing the node closes without writing.
            if (oRSSMain && oRSSMain->treeInfo())
                oRSSMain->treeInfo()->treeWillRemove(node);
            removeNode(node);
        }
        if (transaction && transaction->ok())
            transaction->commit();
    }
    for (const QString &url : std::as_const(feeds)) {
        if (url.isEmpty())
            continue;
        QFile::remove(FeedCacheFile::feedPath(url));
        MVFavicon::shared().removeFavicon(url);
    }
    if (oEntryPanes) {
        oEntryPanes->clearEntryList();
        oEntryPanes->clearWebPane();
        oEntryPanes->clearTwoPane();
    }
    saveTreeData();
}

void ViewerOutline::nodeDidChange(KTree *node)
{
    if (node)
        redraw(node);
    compareAndSaveTreeData();
}

// ---- OPML

void ViewerOutline::doImportOPML(MenuActionType)
{
    const std::optional<MVOPMLOptionsDialog::Choice> choice =
        mOPMLChooser ? mOPMLChooser(false) : MVOPMLOptionsDialog::runImport(oOutline ? oOutline->window() : nullptr);
    if (choice)
        importOPMLFile(choice->path, choice->withFolders);
}

bool ViewerOutline::importOPMLFile(const QString &path, bool withFolders)
{
    OPMLAnalyzer *analyzer = OPMLAnalyzer::defaultOPMLAnalyzer();
    const bool rootMade = analyzer && analyzer->analyze(path);
    // A list not read whole imports nothing: the user is told why.
    switch (rootMade ? analyzer->status() : OPMLAnalyzer::Status::Unreadable) {
    case OPMLAnalyzer::Status::Read:
        break;
    case OPMLAnalyzer::Status::Unreadable:
        alert(tr("fail to open OPML file"));
        return false;
    case OPMLAnalyzer::Status::Malformed:
        alert(tr("The OPML file could not be read: it is not well-formed XML (line %1).").arg(analyzer->errorLine()));
        return false;
    case OPMLAnalyzer::Status::Refused:
        alert(tr("The OPML file could not be read: it is larger or nested deeper than the reader accepts."));
        return false;
    }
    // No duplicate test: an imported feed already subscribed is added again.
    QList<KTree *> added;
    for (std::unique_ptr<KTree> &node : MVOPMLConverter::importNodes(analyzer->opmlTree().get(), withFolders)) {
        KTree *item = node.get();
        if (mDataSource->insertItem(mTree.get(), item, -1)) {
            node.release();
            added << item;
        }
    }
    if (!added.isEmpty())
        doLoadTreeRSS(added);
    return true;
}

void ViewerOutline::doExportOPML(MenuActionType)
{
    const std::optional<MVOPMLOptionsDialog::Choice> choice =
        mOPMLChooser ? mOPMLChooser(true) : MVOPMLOptionsDialog::runExport(oOutline ? oOutline->window() : nullptr);
    if (choice)
        exportOPMLFile(choice->path, choice->withFolders, choice->selection);
}

bool ViewerOutline::exportOPMLFile(const QString &path, bool withFolders, bool selection)
{
    OPMLDocument document;
    const std::vector<OPMLOutlinePtr> outlines = selection
                                                     ? MVOPMLConverter::exportSelection(selectedItems(), withFolders)
                                                     : MVOPMLConverter::exportTree(mTree.get(), withFolders);
    for (const OPMLOutlinePtr &outline : outlines)
        document.addOPMLOutline(outline);
    if (document.saveToFile(path))
        return true;
    alert(tr("fail to save OPML file"));
    return false;
}

std::unique_ptr<KTree> ViewerOutline::createTreeFromOPMLTree(const KTree *opmlNode)
{
    return MVOPMLConverter::createTreeFromOPMLTree(opmlNode);
}

std::shared_ptr<OPMLOutlineFolder> ViewerOutline::createOPMLOutline(const KTree *node)
{
    return MVOPMLConverter::createOPMLOutline(node);
}

// ---- the feed's page and source

void ViewerOutline::doOutlineOpenWebPage(MenuActionType)
{
    openWebPage(false);
}

void ViewerOutline::doOutlineOpenWebPageInBG(MenuActionType)
{
    openWebPage(true);
}

void ViewerOutline::openWebPage(bool background)
{
    // The entry list answers the same codes while it has the focus.
    if (!oOutline || oOutline->window()->focusWidget() != oOutline)
        return;
    const QList<KTree *> selected = selectedItems();
    KTree *item = selected.isEmpty() ? nullptr : selected.last();
    if (!item || !MVTree::isFeed(item))
        return;
    const QString uri = MVTree::treeObjectForKey(item, MVTree::RdfUri).toString();
    const QString link = MVFeedInfo::defaultMVFeedInfo().objectForKey(QStringLiteral("feed.link"), uri).toString();
    const QUrl url = UrlPolicy::loadableUrl(link);
    if (url.isEmpty())
        return;
    if (mOpenURL)
        mOpenURL(url, background);
    else
        QDesktopServices::openUrl(url);
}

void ViewerOutline::doDisplayXMLSource(MenuActionType)
{
    const QList<KTree *> selected = selectedItems();
    KTree *item = selected.isEmpty() ? nullptr : selected.last();
    const QString uri = item && MVTree::isFeed(item) ? MVTree::treeObjectForKey(item, MVTree::RdfUri).toString()
                                                     : QString();
    if (uri.isEmpty() || !QFile::exists(FeedCacheFile::feedPath(uri))) {
        beep();
        return;
    }
    if (!mXMLPanel)
        mXMLPanel = new MVXMLSourcePanel(oOutline ? oOutline->window() : nullptr);
    // Bytes of no known encoding show nothing.
    mXMLPanel->showSourceOfFile(FeedCacheFile::feedPath(uri));
}

// ---- marking, optimising, info

void ViewerOutline::doMarkAllAsRead(MenuActionType)
{
    QStringList urls;
    for (KTree *node : selectedItems()) {
        for (KTree *feed : FeedsAtOrBelow(node)) {
            const int count = CountOf(feed);
            if (count <= 0)
                continue;
            urls << MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
            incrementUnreadCount(-count, feed);
        }
    }
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (!urls.isEmpty() && store) {
        DatabaseTool::Transaction transaction(store);
        if (transaction.ok()) {
            store->performQuery(DatabaseTool::markAllAsReadQuery(urls));
            transaction.commit();
        }
    }
    NotificationCenter::defaultCenter().post(NSOutlineViewSelectionDidChangeNotification);
}

void ViewerOutline::doOptimizeDatabase(MenuActionType)
{
    // With no feed in the tree, or a tree file that could not be read, the
    // list would remove every stored feed.
    if (mTreeFileUnreadable)
        return;
    QStringList urls;
    for (KTree *feed : FeedsAtOrBelow(mTree.get()))
        urls << MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (urls.isEmpty() || !store)
        return;
    DatabaseTool::Transaction transaction(store);
    if (!transaction.ok())
        return;
    store->checkFeedsAndOptimize(urls);
    transaction.commit();
}

void ViewerOutline::doShowInfo(MenuActionType)
{
    const QList<KTree *> selected = selectedItems();
    if (!selected.isEmpty() && oRSSMain && oRSSMain->treeInfo())
        oRSSMain->treeInfo()->showTreeInfo(selected.last());
}

void ViewerOutline::beep()
{
    if (mBeep)
        mBeep();
    else
        QApplication::beep();
}

MVXMLSourcePanel *ViewerOutline::xmlPanel() const
{
    return mXMLPanel;
}
