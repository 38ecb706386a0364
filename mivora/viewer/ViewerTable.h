#pragma once

#include "ActionTable.h"
#include "EntryRow.h"
#include "MVTableViewDelegate.h"
#include "NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class MVEntryModel;
class MVEntryOutline;
class MVEntrySortProxy;
class MVTableView;
class QAction;
class QMenu;
class RSSViewer;
class ViewerWeb4Pane3;

// The controller of the entry table of the three-pane layout. It shows the
// entries the outline hands over, shows the selected one in the web pane and
// marks it read, toggles its flag, steps to the previous or next unread
// entry (within the selected feeds, then across all feeds, wrapping round),
// opens its link in the browser, and fills the table's "Copy to Pasteboard"
// submenu with the entry's values and the user's templates. Main thread
// only.
class ViewerTable : public QObject, public MVTableViewDelegate {
    Q_OBJECT

public:
    // A template record: its title and its text with placeholders.
    struct Template {
        QString title;
        QString text;
        bool operator==(const Template &) const = default;
    };

    ViewerTable(MVTableView *table, ViewerWeb4Pane3 *web, RSSViewer *rssMain, QObject *parent = nullptr);
    ~ViewerTable() override;

    // The outline (not owned; may be null until it exists).
    void setOutline(MVEntryOutline *outline) { oViewerOutline = outline; }

    // The entries on display, replaced as a whole.
    void setCEntryArray(const QList<QVariantMap> &entries);
    // The same, as compact rows (the store's read for the outline).
    void setCEntryRows(const QList<EntryRow> &entries);
    QList<QVariantMap> cEntryArray() const;
    void clear();

    // Shows the selected entry (see the class comment).
    void tableViewSelectionDidChange();
    void mvTableViewWillDisplayMenu(MVTableView *table, QMenu *menu) override;

    // Commands 6, 7, 11, 12 and 17.
    void doTableOpenWebPage(MenuActionType code);
    void doTableOpenWebPageInBG(MenuActionType code);
    void doSearchUnread(MenuActionType code);
    void doFlag(MenuActionType code);

    void setSnipvaneMenu();
    void showSnipvaneWindow();
    static bool checkFlag(const QVariantMap &row);

    // The templates of a cSnipvaneArray value; records that are not
    // dictionaries, or whose title or template is not text, are left out.
    static QList<Template> templatesFromValue(const QVariant &value);
    // Replaces every "%%_table.column_%%" of the template by the row's value
    // of that key, else the feed's (feedValue, may be null), else nothing.
    using FeedValue = std::function<QVariant(const QString &key, const QString &rdfUri)>;
    static QString expandTemplate(const QString &text, const QVariantMap &row, const FeedValue &feedValue);

    MVEntryModel *model() const { return mModel; }
    MVEntrySortProxy *arrangedObjects() const { return mProxy; }
    QMenu *copyMenu() const { return mCopyMenu; }
    QMenu *customMenu() const { return mCustomMenu; }
    const QList<Template> &snipvaneArray() const { return mSnipvaneArray; }
    int selectedIndex() const { return mSelectedIndex; }

private:
    void tableMenuAction(const Notification &notification);
    void userDefaultsChanged(const Notification &notification);
    void buildMenu();
    void openWebPage(bool background);
    bool tableIsFirstResponder() const;
    QList<int> selectedRows() const;
    void replaceArrangedRow(int arrangedRow, const QVariantMap &row);
    // Stores the row's value of that column, and nothing else of the row.
    bool writeValue(const QVariantMap &row, const QString &key);
    // The first display row from "from" on (back when previous) whose
    // entry is unread; -1 when none.
    int unreadRowFrom(int from, bool previous, bool includeFrom) const;

    QPointer<MVTableView> oTable;
    ViewerWeb4Pane3 *oViewerWeb4Pane3;
    RSSViewer *oRSSMain;
    MVEntryOutline *oViewerOutline = nullptr;
    MVEntryModel *mModel;
    MVEntrySortProxy *mProxy;
    ActionTable<ViewerTable> mDoActionDic;
    QList<QPair<QString, QString>> mCopyPBMenuItemDic; // title, row key
    int mSelectedIndex = -1;
    QList<Template> mSnipvaneArray;

    QPointer<QMenu> oTableMenu;
    QPointer<QAction> mCopyItem;
    bool mAddedCopyItem = false;
    QMenu *mCopyMenu = nullptr;
    QMenu *mCustomMenu = nullptr;
};
