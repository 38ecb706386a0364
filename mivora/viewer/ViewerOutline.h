#pragma once

#include "ActionTable.h"
#include "KTree.h"
#include "KOutlineDataSourceDelegate.h"
#include "MVFeedInfoLookup.h"
#include "MVOutlineState.h"
#include "MVTreeFile.h"
#include "MVOPMLOptionsDialog.h"
#include "MVOutlineViewDelegate.h"
#include "NotificationCenter.h"
#include "OPMLOutlineBase.h"
#include "SheetDelegate.h"

#include <QHash>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KTree;
class MVOutlineIconCell;
class MVEntryPanes;
class MVOutlineDataSource;
class MVOutlineView;
class MVSmartList;
class MVSyndrill;
class MVTreeConverter;
class ProgressPanelProtocol;
class QMenu;
class MVXMLSourcePanel;
class OPMLOutlineFolder;
class RSSViewer;

// The controller of the subscription outline, the main window's left pane.
// It owns the live subscription tree, reads it from the tree file and writes
// it back, keeps every node's unread count (a folder's is the sum of its
// feeds', the root's is the window's total), turns the selection into the
// rows of the entry panes, adds, places and deletes feeds, hands feeds to
// the loader, adjusts the context menu, and runs the outline's commands.
//
// A node is never removed from the tree while the loader holds it: the
// loader forgets it and the feeds below it first.
//
// Main thread only; recounts hold the data source's lock.
class ViewerOutline : public QObject,
                      public KOutlineDataSourceDelegate,
                      public MVOutlineViewDelegate,
                      public MVOutlineState,
                      public MVFeedInfoLookup,
                      public SheetDelegate {
    Q_OBJECT

public:
    using AlertFunction = std::function<void(const QString &message)>;

    // The window's controller and its outline view are not owned.
    ViewerOutline(RSSViewer *rssMain, MVOutlineView *outline, QObject *parent = nullptr);
    ~ViewerOutline() override;

    // ---- wiring (none owned; each may be null)
    void setSyndrill(MVSyndrill *syndrill) { oSyndrill = syndrill; }
    void setEntryPanes(MVEntryPanes *panes) { oEntryPanes = panes; }
    void setProgressPanel(ProgressPanelProtocol *panel) { oProgressPanel = panel; }
    // The object whose cSelectFeed and cSelectFolder properties the
    // selection sets (the menu manager).
    void setMenuFlags(QObject *flags) { oMenuFlags = flags; }
    // The outline's context menu; its item "Copy to Pasteboard" gets the
    // copy submenu. The view gets it at set-up, or at once when set-up has
    // run: the menu may be made after the window.
    void setOutlineMenu(QMenu *menu);
    // The search list the search node stands for.
    void setSearchList(MVSmartList *list) { oSearchList = list; }
    // The tree file, where the tree is written (see writtenTreeFilePath);
    // the support folder's by default.
    void setTreeFilePath(const QString &path) { mTreeFilePath = path; }
    QString treeFilePath() const { return mTreeFilePath; }
    // How the user is told of a refused feed; a message box with an empty
    // title and "OK" by default.
    void setAlertFunction(AlertFunction alert) { mAlert = std::move(alert); }

    // Set-up once the wiring is done: the title cell, drags, observers, the
    // loader's delegate and the context menu.
    void awakeFromNib();

    // ---- the tree file
    // Reads the tree from the path; an unreadable or missing file leaves the
    // tree as it is (with a search node). Then counts it, unless count is
    // false (a launch counts once its store is open). Always true.
    bool loadTreeDataFromFile(const QString &path, bool count = true);
    // A read of the tree file begun ahead: the next load of its path takes
    // what it read when the file has not changed since.
    void setTreeReadAhead(std::unique_ptr<MVTreeFile::ReadAhead> ahead) { mTreeAhead = std::move(ahead); }
    bool saveTreeData();
    // True when written, false when unchanged (or the write failed).
    bool compareAndSaveTreeData();
    // Whether the last read found a tree file it could not read: the tree
    // shown is then not the user's whole list.
    bool treeFileUnreadable() const { return mTreeFileUnreadable; }
    // Where the tree is written: the tree file, or, once this run could not
    // read it, the file named in its place (the tree file is then never
    // written over).
    QString writtenTreeFilePath() const;

    // ---- loading
    void loadAllRSS();
    // Loads the feeds of the nodes; false (nothing done) when they hold no
    // feed.
    bool doLoadTreeRSS(const QList<KTree *> &nodes);
    void prepareToLoadRSS(KTree *node);

    // ---- unread counts
    // Adds the amount to the node (null: the selected row's node) and each
    // of its ancestors, each clamped at 0; the root's count is shown as the
    // window's total.
    void incrementUnreadCount(int amount, KTree *node);
    // Sets each feed at or below the node to its number of unread stored
    // entries (0 while it loads), counted under the store's lock: not
    // inside a store transaction of the caller. The loader's update action.
    Q_INVOKABLE int updateReadStatus(KTree *node);
    // Sets the feed to the count the store gave when it stored the feed's
    // download (the loader's count action).
    Q_INVOKABLE void setStoredUnreadCount(KTree *feed, int count);
    // The longest a row waits to be redrawn for a changed count.
    static constexpr int countRedrawIntervalMs = 100;
    // Adds the amount to every feed node of the address (and their
    // ancestors): they show the same stored entries.
    void incrementUnreadCountOfURI(int amount, const QString &uri);
    // The window's total: the root's count, with the entries of an address
    // held by several nodes counted once.
    int unreadTotal();
    // Recounts the whole tree; the window's total.
    int updateOutlineReadStatus();
    void clearAllReadStatus();

    // ---- finding and selecting
    KTree *treeWithURI(const QString &uri) override;
    // Every feed node of the address, in tree order.
    QList<KTree *> feedsWithURI(const QString &uri);
    // The visible row of the feed; -1 when there is none or it is hidden in
    // a collapsed folder.
    int treeItemIndexWithURI(const QString &uri);
    bool selectItemWithURI(const QString &uri);
    // The feeds with a visible row, in row order.
    QStringList visibleFeedURIs() const;
    // Selects the node's row alone, telling no one; false when it is not shown.
    bool selectTree(KTree *node);
    QStringList selectedURIs() const;
    // The nodes of the selected rows in row order.
    QList<KTree *> selectedItems() const;
    void clear();
    void outlineViewSelectionDidChange();

    // ---- adding and deleting
    // Subscribes to an http or https URL not yet in the tree.
    bool addFeed(const QString &url);
    // Places the node: under an expanded selected folder as its last child,
    // after any other selected node, else at the end of the top level.
    KTree *addTree(std::unique_ptr<KTree> node);
    static std::unique_ptr<KTree> createUntitledItemWithURI(const QString &url);
    // Gives an outline cell the feed icons and smart lists it draws.
    static void giveCellItsLookups(MVOutlineIconCell *cell);
    void feedSchemePosted(const Notification &notification);
    // Removes the node, its stored feeds and their counts; the loader
    // forgets it first.
    void deleteFeed(KTree *node);
    void checkExpandStatus(KTree *node);

    // ---- outline hooks
    std::optional<std::vector<std::unique_ptr<KTree>>> outlineDataSourceShouldAcceptDrop(
        const KDraggingInfo &info) override;
    void outlineDataSourceWillRemoveFromParent(KTree *node) override;
    void outlineDataSourceDidDrop(KTree *node, bool fromExternal) override;
    void mvOutlineViewWillDisplayMenu(MVOutlineView *outlineView, QMenu *menu) override;
    bool isItemExpanded(const KTree *node) const override;

    // ---- the command bus
    void outlineMenuAction(const Notification &notification);
    void doReloadAll(MenuActionType code);
    void doReloadSelectedRSS(MenuActionType code);

    // ---- the commands with their sheets, OPML, the feed's page and source,
    // marking, optimising and info (ViewerOutlineMenuAction.cpp)
    using OPMLChooser = std::function<std::optional<MVOPMLOptionsDialog::Choice>(bool forExport)>;
    using OpenURLFunction = std::function<void(const QUrl &url, bool background)>;
    // Seams: how the OPML file and its options are chosen (by default the
    // file panels and the options dialog), how a web page is opened (by
    // default the browser) and how the user is told of nothing to do (by
    // default the system beep).
    void setOPMLChooser(OPMLChooser chooser) { mOPMLChooser = std::move(chooser); }
    void setOpenURLFunction(OpenURLFunction open) { mOpenURL = std::move(open); }
    void setBeepFunction(std::function<void()> beep) { mBeep = std::move(beep); }

    void doOutlineSubscribe(MenuActionType code);
    void doOutlineAddFolder(MenuActionType code);
    void doOutlineDelete(MenuActionType code);
    // A sheet ended: on OK (1) the command's second half runs.
    void sheetDidEnd(QDialog *sheet, int returnCode, const QVariant &context) override;
    void afterOutlineSubscribe(MenuActionType code);
    void afterOutlineAddFolder(MenuActionType code);
    void afterOutlineDelete(MenuActionType code);
    void doImportOPML(MenuActionType code);
    void doExportOPML(MenuActionType code);
    void doOutlineOpenWebPage(MenuActionType code);
    void doOutlineOpenWebPageInBG(MenuActionType code);
    void doMarkAllAsRead(MenuActionType code);
    void doDisplayXMLSource(MenuActionType code);
    void doOptimizeDatabase(MenuActionType code);
    void doShowInfo(MenuActionType code);

    // Appends the feeds of the OPML file at the top level and loads them;
    // false, with an alert that says why ("fail to open OPML file", or the
    // line where the XML breaks), when the file is not read whole: nothing
    // is added then.
    bool importOPMLFile(const QString &path, bool withFolders);
    // Writes the whole tree or the selection; false, with "fail to save OPML
    // file", when the file cannot be written.
    bool exportOPMLFile(const QString &path, bool withFolders, bool selection);
    static std::unique_ptr<KTree> createTreeFromOPMLTree(const KTree *opmlNode);
    static std::shared_ptr<OPMLOutlineFolder> createOPMLOutline(const KTree *node);
    // Deletes the nodes (a node inside another one goes with it) in one
    // transaction, with their feeds' cached downloads and icons.
    void deleteFeeds(const QList<KTree *> &nodes);
    MVXMLSourcePanel *xmlPanel() const;

    // A node's titles changed elsewhere (the info panels): its row is
    // redrawn and the tree file written when the tree changed.
    void nodeDidChange(KTree *node);

    // ---- parts
    KTree *tree() const { return mTree.get(); }
    KTree *searchNode() const;
    MVOutlineDataSource *dataSource() const { return mDataSource.get(); }
    MVOutlineView *outlineView() const { return oOutline; }
    RSSViewer *rssMain() const { return oRSSMain; }
    MVSyndrill *syndrill() const { return oSyndrill; }
    MVEntryPanes *entryPanes() const { return oEntryPanes; }
    QMenu *copyPBMenu() const { return mCopyPBMenu; }
    // The copy submenu's titles in order, each with the feed column it
    // copies.
    QList<QPair<QString, QString>> copyPBMenuItems() const { return mCopyPBMenuItemDic; }

private:
    // Hands the context menu to the view, its copy submenu made.
    void attachOutlineMenu();
    void setSearchNode();
    void syncDidEnd();
    void alert(const QString &message);
    void openWebPage(bool background);
    void beep();
    // deleteFeed's work, inside a transaction the caller holds: the node
    // leaves the tree with its counts; its stored feeds stay.
    void removeNode(KTree *node);
    // removeNode for each, the total shown once at the end.
    void removeNodes(const QList<KTree *> &nodes);
    // Removes from the store, inside the caller's transaction, the feeds of
    // these addresses that no node of the tree holds any longer; the
    // addresses removed.
    QStringList removeUnheldFeeds(const QStringList &addresses);
    // Feed nodes by address, built when first asked for after a change of
    // the tree.
    const QHash<QString, QList<KTree *>> &feedIndex();
    void redraw(KTree *node);
    // The end of the outermost recount: the window shows the total.
    void endRecount();
    // Counts change once per feed in a pass: their rows are redrawn together,
    // at most every countRedrawIntervalMs.
    void scheduleRedraw(KTree *node);
    void flushRedraws();

    RSSViewer *oRSSMain;
    MVOutlineView *oOutline;
    MVSyndrill *oSyndrill = nullptr;
    MVEntryPanes *oEntryPanes = nullptr;
    ProgressPanelProtocol *oProgressPanel = nullptr;
    QPointer<QObject> oMenuFlags;
    QPointer<QMenu> oOutlineMenu;
    MVSmartList *oSearchList = nullptr;

    std::unique_ptr<KTree> mTree;
    std::unique_ptr<MVOutlineDataSource> mDataSource;
    std::unique_ptr<MVTreeConverter> mConverter;
    ActionTable<ViewerOutline> mDoActionDic;
    QList<QPair<QString, QString>> mCopyPBMenuItemDic;
    QPointer<QMenu> mCopyPBMenu;
    QString mTreeFilePath;
    AlertFunction mAlert;
    bool mTreeFileUnreadable = false;
    // Written in place of a tree file this run could not read; empty while
    // the tree file was read.
    QString mInsteadPath;
    // The tree's form when it was loaded in place of an unreadable file.
    QVariantMap mUnchangedForm;
    std::unique_ptr<MVTreeFile::ReadAhead> mTreeAhead;
    bool mSelecting = false;
    bool mInRecount = false;
    bool mAwoken = false;
    ActionTable<ViewerOutline> mAfterActionDic;
    OPMLChooser mOPMLChooser;
    OpenURLFunction mOpenURL;
    std::function<void()> mBeep;
    QPointer<MVXMLSourcePanel> mXMLPanel;
    // Nodes whose rows wait for the redraw timer; only compared, never read,
    // since a node may have left the tree in the meantime.
    QSet<KTree *> mPendingRedraws;
    std::optional<QHash<QString, QList<KTree *>>> mFeedIndex;
    // The index's addresses held by more than one node.
    QList<QList<KTree *>> mCopiedFeeds;
    QTimer mRedrawTimer;
    // Loads asked for while a synchronisation runs start when it ends.
    bool mSyncRunning = false;
    bool mPendingLoadAll = false;
    QStringList mPendingLoads;
};
