#pragma once

#include "ActionTable.h"
#include "MVTreeFile.h"
#include "MivoraComponent.h"
#include "NotificationCenter.h"
#include "RSSMain.h"
#include "RSSViewerProtocol.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class ColumnManager;
class MVToolBar;
class KSplitView;
class EntryPanes;
class MVEntryPanes;
class MVHtmlView;
class MVOutlineView;
class MVSyndrill;
class MVTableView;
class MVWebView;
class ProgressPanelProtocol;
class ViewerOutline;
class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QStackedWidget;
class QTimer;
class QTableView;
class QWidget;
class SheetDelegate;
class TreeInfo;
class ViewerTable;
class ViewerWeb4Pane2;
class ViewerWeb4Pane3;

// The reader's main window and what belongs to it as a whole: the two saved
// split views, the switch between three panes (outline, entry table, entry
// web view) and two panes (outline, HTML view of all entries), the unread
// total in the title and on the application icon, the two sheets, the
// copy-to-clipboard menus, clearing the history and bringing the window
// back. It owns the outline controller, which the tree operations go to,
// the feed loader, and the entry table and the two web panes with their
// controllers. Main thread only.
class RSSViewer : public QObject, public MivoraComponent, public RSSViewerProtocol, public RSSMain {
    Q_OBJECT
    Q_PROPERTY(bool cIs3Pane READ cIs3Pane WRITE setCIs3Pane NOTIFY cIs3PaneChanged)
    Q_PROPERTY(int cRowFontSize READ cRowFontSize WRITE setCRowFontSize NOTIFY cRowFontSizeChanged)
    Q_PROPERTY(bool cEditable READ cEditable CONSTANT)
    Q_PROPERTY(QString cTextModalMsg READ cTextModalMsg WRITE setCTextModalMsg NOTIFY cTextModalMsgChanged)
    Q_PROPERTY(QString cTextModalInput READ cTextModalInput WRITE setCTextModalInput NOTIFY cTextModalInputChanged)
    Q_PROPERTY(QString cModalMsg READ cModalMsg WRITE setCModalMsg NOTIFY cModalMsgChanged)

public:
    // The longest text a copy item's tool tip shows.
    static constexpr int maxToolTipLength = 500;

    explicit RSSViewer(QObject *parent = nullptr);
    ~RSSViewer() override;

    // The menus the window carries (not owned).
    void setMainMenus(const QList<QMenu *> &menus);
    // The menu manager (not owned): the selection sets its cSelectFeed and
    // cSelectFolder, and its cSelectOutline enables toolbar items; the
    // outline gets its context menu; the columns menu's items show and hide
    // the entry table's columns.
    void setMenuManager(QObject *flags, QMenu *outlineMenu, QMenu *columnsMenu = nullptr);
    // The shared progress panel the loads show (not owned).
    void setProgressPanel(ProgressPanelProtocol *panel);
    // Where a selection's rows go (not owned); null puts back the entry
    // table and the web panes.
    void setEntryPanes(MVEntryPanes *panes);
    MVEntryPanes *entryPanes() const { return oEntryPanes; }
    ViewerOutline *viewerOutline() const { return mViewerOutline.get(); }
    MVSyndrill *syndrill() const { return mSyndrill.get(); }

    // The tree file the setup loads, and a read of it begun ahead (for a
    // launch that has other work before the setup).
    static QString treeFilePath();
    void setTreeReadAhead(std::unique_ptr<MVTreeFile::ReadAhead> ahead);
    // The part of the setup that needs no store: the outline and its tree
    // (not yet counted), the saved layout, the window shown. A launch runs
    // it while the store is checked; setup() runs it when it has not run,
    // then counts the tree.
    void setupWindow();
    void setup() override;
    void finalize() override;

    void reloadAll() override;
    void reloadTreeData() override;
    void reloadTreeDataFromFile(const QString &path) override;
    void writeTreeData() override;
    void showWindow() override;
    // Ends a pass of feed loads at once, as the reader does before it quits
    // (MVSyndrill::stopPass).
    void stopLoading();
    void updateAllReadStatus();

    // The unread total: the title and the badge; 0 or less shows neither.
    // The title follows at once; the badge is drawn at most once per
    // badgeIntervalMs, and only when its total changed: a pass changes the
    // total once per feed, and drawing is nearly all of a change's cost.
    void displayAllReadStatus(int total);
    static constexpr int badgeIntervalMs = 200;
    int numberOfUnreadEntries() override { return mNumOfUnread; }

    // The sheets. Each ends through onModalOK or onModalCancel, and then the
    // delegate (not held; may be null) is told.
    void showTextModalSheetWithMessage(const QString &message, const QString &text, SheetDelegate *delegate,
                                       const QVariant &context);
    void showModalSheetWithMessage(const QString &message, SheetDelegate *delegate, const QVariant &context);
    // Tag 0 is the text-input sheet's button, any other the message sheet's.
    void onModalOK(int tag);
    void onModalCancel(int tag);

    // A menu of disabled copy items with these titles; the caller owns it.
    QMenu *createCopyPBMenu(const QStringList &titles);
    // Gives the item the text it copies: kept in its data, shown (escaped,
    // cut) as its tool tip; the item is enabled exactly when it is not empty.
    static void setCopyPBItemText(QAction *item, const QString &text);
    // Every item before the first separator loses its text and is disabled.
    static void flushCopyPBMenuItems(QMenu *menu);
    // Puts the item's text on the clipboard as plain text, or beeps.
    void doCopyPB(QAction *item);

    // Commands 15, 19 and 21.
    void doChangePane(MenuActionType code = 15);
    void doClearHistory(MenuActionType code = 19);
    void doViewer(MenuActionType code = 21);

    bool cIs3Pane() const { return mIs3Pane; }
    void setCIs3Pane(bool value);
    int cRowFontSize() const { return mRowFontSize; }
    void setCRowFontSize(int value);
    bool cEditable() const { return false; }
    QString cTextModalMsg() const { return mTextModalMsg; }
    void setCTextModalMsg(const QString &value);
    QString cTextModalInput() const { return mTextModalInput; }
    void setCTextModalInput(const QString &value);
    QString cModalMsg() const { return mModalMsg; }
    void setCModalMsg(const QString &value);

    // The application icon with the badge of the total drawn on it.
    static QImage badgedImage(const QImage &icon, int total);
    // The badge's number font.
    static QFont badgeFont();
    // The application icon as it was at start, without badge.
    QImage defaultIconImage() const { return mDefaultIconImg; }

    QMainWindow *window() const { return oViewerWindow.get(); }
    KSplitView *mainSplit() const { return oMainSplit; }
    KSplitView *subSplit() const { return oSubSplit; }
    MVOutlineView *outlineView() const { return oOutlineView; }
    MVTableView *tableView() const { return oTableView; }
    MVWebView *webView() const { return oWebView; }
    MVHtmlView *htmlView() const { return oHtmlView; }
    ViewerTable *viewerTable() const { return oViewerTable; }
    ViewerWeb4Pane3 *viewerWeb4Pane3() const { return oViewerWeb4Pane3; }
    ViewerWeb4Pane2 *viewerWeb4Pane2() const { return oViewerWeb4Pane2; }
    QDialog *textModalSheet() const { return oTextModalSheet; }
    QLineEdit *textModalSheetInput() const { return oTextModalSheetInput; }
    QDialog *modalSheet() const { return oModalSheet; }
    MVToolBar *toolbar() const { return oToolbar; }
    ColumnManager *columnManager() const { return oColumnManager; }
    TreeInfo *treeInfo() const { return oTreeInfo; }

    // Starts the web panes' engine now, if not yet started (it otherwise
    // starts when a pane is first used).
    void startWebPanes();

signals:
    void cIs3PaneChanged(bool value);
    void cRowFontSizeChanged(int value);
    void cTextModalMsgChanged(const QString &value);
    void cTextModalInputChanged(const QString &value);
    void cModalMsgChanged(const QString &value);

protected:
    // Keeps the main window's frame when it closes (see saveWindowFrame).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The main window's frame into the user defaults, written at once, while
    // it is shown: a window that closes is hidden, and quitting closes every
    // window before the components are finalized.
    void saveWindowFrame();
    void buildWindow();
    void buildSheets();
    void observeValue(const QString &keyPath, const QVariant &value);
    void applyLayout();
    void endSheet(QDialog *sheet, int returnCode);
    void rssViewerMenuAction(const Notification &notification);
    void applicationDidBecomeActive();
    void setApplicationIcon(const QImage &image);
    void drawBadge();

    std::unique_ptr<QMainWindow> oViewerWindow;
    KSplitView *oMainSplit = nullptr;
    KSplitView *oSubSplit = nullptr;
    QStackedWidget *mPanes = nullptr;
    MVOutlineView *oOutlineView = nullptr;
    MVTableView *oTableView = nullptr;
    MVWebView *oWebView = nullptr;
    MVHtmlView *oHtmlView = nullptr;
    ViewerTable *oViewerTable = nullptr;
    ViewerWeb4Pane3 *oViewerWeb4Pane3 = nullptr;
    ViewerWeb4Pane2 *oViewerWeb4Pane2 = nullptr;
    MVToolBar *oToolbar = nullptr;
    ColumnManager *oColumnManager = nullptr;
    TreeInfo *oTreeInfo = nullptr;

    QDialog *oTextModalSheet = nullptr;
    QLabel *oTextModalSheetMsg = nullptr;
    QLineEdit *oTextModalSheetInput = nullptr;
    QDialog *oModalSheet = nullptr;
    QLabel *oModalSheetMsg = nullptr;
    SheetDelegate *mSheetDelegate = nullptr;
    QVariant mSheetContext;

    QImage mDefaultIconImg;
    int mNumOfUnread = 0;
    int mBadgeTotal = 0; // the total the icon shows (0: no badge)
    QTimer *mBadgeTimer = nullptr;
    QElapsedTimer mBadgeClock; // since the last drawing
    ActionTable<RSSViewer> mDoActionDic;
    bool mIs3Pane = false;
    bool mWindowSetUp = false;
    int mRowFontSize = 0;
    QString mTextModalMsg;
    QString mTextModalInput;
    QString mModalMsg;
    QMetaObject::Connection mActiveConnection;

    // The loader goes after the outline controller, which lets go of its
    // nodes first.
    std::unique_ptr<MVSyndrill> mSyndrill;
    std::unique_ptr<EntryPanes> mEntryPanes;
    MVEntryPanes *oEntryPanes = nullptr;
    std::unique_ptr<ViewerOutline> mViewerOutline;
};
