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
#include "XML2NSDictionary.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUrl>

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

// The name of the file's document element as the OPML reader sees it;
// empty when it has none.
QString DocumentElementName(const QString &path)
{
    XML2NSDictionary document(QUrl::fromLocalFile(path));
    if (document.doParse() != XMLParseResult::Parsed)
        return {};
    const XMLNode *element = document.documentElement();
    return element ? element->tag : QString();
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
        // An info panel showing a node closes without writing.
        for (KTree *node : std::as_const(nodes)) {
            if (oRSSMain && oRSSMain->treeInfo())
                oRSSMain->treeInfo()->treeWillRemove(node);
        }
        removeNodes(nodes);
        // An address another node still holds keeps its entries.
        feeds = removeUnheldFeeds(feeds);
        if (transaction && transaction->ok())
            transaction->commit();
    }
    // And its cached download and icon, which that node goes on using.
    for (const QString &url : std::as_const(feeds)) {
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
    // A well-formed file of another kind (a feed, a web page) holds no
    // outline: it is told, not taken for an empty list.
    if (analyzer->opmlTree()->childCount() == 0) {
        const QString element = DocumentElementName(path);
        if (element != u"opml") {
            alert(element.isEmpty()
                      ? tr("The file could not be imported: it is not an OPML file.")
                      : tr("The file could not be imported: it is not an OPML file (its document element is "
                           "\"%1\").")
                            .arg(element.left(100)));
            return false;
        }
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
    if (added.isEmpty())
        return true;
    // Written at once, as after every other edit: the loads may bring no
    // new title to write it, and a kill or a crash would lose the list.
    saveTreeData();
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
    QString reason;
    if (document.saveToFile(path, &reason))
        return true;
    alert(tr("fail to save OPML file") + QStringLiteral("\n\n")
          + tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), reason));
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
            const QString url = MVTree::treeObjectForKey(feed, MVTree::RdfUri).toString();
            if (!urls.contains(url))
                urls << url;
            incrementUnreadCount(-count, feed);
            // Every node of the address shows the same entries, now read.
            for (KTree *copy : feedsWithURI(url))
                incrementUnreadCount(-CountOf(copy), copy);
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
