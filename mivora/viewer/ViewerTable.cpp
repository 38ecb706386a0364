/*
 * Controls the entry table. A sort proxy over an entry model feeds the table view, and a
 * selection-change notification drives the chain that shows the one selected entry in the web
 * pane, marks it read in the store and in the outline's unread count, and patches the model row.
 * Menu commands arrive as notifications and are dispatched through an action table to the flag,
 * open-link and unread-search handlers. The "Copy to Pasteboard" submenu is built once in the
 * constructor and refilled from the selected row's stored values and the user's templates each
 * time the table's menu is about to show. Template changes reach it through the user-defaults
 * notification.
 */
#include "ViewerTable.h"

#include "Browser.h"
#include "DatabaseTool.h"
#include "EntryPage.h"
#include "GetProtocol.h"
#include "MVEntryModel.h"
#include "MVEntryOutline.h"
#include "MVEntrySortProxy.h"
#include "MVFeedInfo.h"
#include "MVTableIconCell.h"
#include "MVTableView.h"
#include "MenuManager.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "PreferenceManager.h"
#include "RSSViewer.h"
#include "UserDefaultForKey.h"
#include "ViewerWeb4Pane3.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kLink = QStringLiteral("entry.link");
const QString kReadStatus = QStringLiteral("entry.read_status");
const QString kFlag = QStringLiteral("entry.flag");
const QString kRdfUri = QStringLiteral("entry.rdf_uri");
const QString kSnipvaneTitle = QStringLiteral("cSnipvaneTitle");
const QString kSnipvaneTemplate = QStringLiteral("cSnipvaneTemplate");

// False for both an invalid variant and a valid null one, so a missing key and a null database
// value are treated alike.
bool IsPresent(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

bool IsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// The text a value takes in a copied template.
QString TemplateText(const QVariant &value)
{
    // Dates use the entry page's date format rather than QVariant's default conversion; every
    // other type goes through toString.
    if (value.typeId() == QMetaType::QDateTime)
        return EntryPage::dateText(value.toDateTime());
    return value.toString();
}

// The values a copy takes: the stored ones, not those on display (a search
// hit's texts are marked); the row as shown when the store has it no more.
QVariantMap StoredRow(const QVariantMap &row)
{
    // Looks the row up again by its link and feed URI. With no store, either key missing, or zero
    // or several matches, the displayed row is used unchanged.
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (!store || !IsPresent(row.value(kLink)) || !IsPresent(row.value(kRdfUri)))
        return row;
    const QList<QVariantMap> stored =
        store->select(QStringLiteral("entry"), {{kLink, row.value(kLink)}, {kRdfUri, row.value(kRdfUri)}}, {});
    return stored.size() == 1 ? stored.first() : row;
}

void SetFlag(const char *name, bool value)
{
    if (MenuManager *manager = GetMenuManager())
        manager->setProperty(name, value);
}

} // namespace

ViewerTable::ViewerTable(MVTableView *table, ViewerWeb4Pane3 *web, RSSViewer *rssMain, QObject *parent)
    : QObject(parent),
      oTable(table),
      oViewerWeb4Pane3(web),
      oRSSMain(rssMain),
      mModel(new MVEntryModel(this)),
      mProxy(new MVEntrySortProxy(this)),
      mDoActionDic({{MenuAction::OpenWebPage, &ViewerTable::doTableOpenWebPage},
                    {MenuAction::OpenWebPageInBackground, &ViewerTable::doTableOpenWebPageInBG},
                    {MenuAction::SelectPreviousUnread, &ViewerTable::doSearchUnread},
                    {MenuAction::SelectNextUnread, &ViewerTable::doSearchUnread},
                    {MenuAction::Flag, &ViewerTable::doFlag}}),
      mCopyPBMenuItemDic({{tr("URI"), kLink},
                          {tr("Title"), QStringLiteral("entry.title")},
                          {tr("Description"), QStringLiteral("entry.description")},
                          {tr("Content"), QStringLiteral("entry.content")}})
{
    // The view sees the proxy, so every display row index must be mapped through mapToSource
    // before it touches the model.
    mProxy->setSourceModel(mModel);
    if (oTable) {
        oTable->setModel(mProxy);
        oTable->setMenuDelegate(this);
        QHeaderView *header = oTable->horizontalHeader();
        header->setSectionResizeMode(MVEntryModel::Title, QHeaderView::Stretch);
        // Icon and flag columns are a little wider than a row is high: a 20-pixel row gives
        // 24-pixel columns.
        for (const int column : {MVEntryModel::Icon, MVEntryModel::Flag})
            header->resizeSection(column, oTable->verticalHeader()->defaultSectionSize() + 4);
        header->resizeSection(MVEntryModel::Date, 150);
        header->resizeSection(MVEntryModel::FeedTitle, 150);
        // Titles draw in their read status's colour, markup laid out.
        auto *cell = new MVTableIconCell(oTable);
        // The icon is square and as tall as a row.
        const double height = oTable->verticalHeader()->defaultSectionSize();
        cell->setIconSize(QSizeF(height, height));
        oTable->setItemDelegateForColumn(MVEntryModel::Title, cell);
    }

    // Observers are registered with this as owner; the destructor removes them first so no
    // callback reaches a half-destroyed object.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, [this](const Notification &) { tableViewSelectionDidChange(); },
                       NSTableViewSelectionDidChangeNotification);
    center.addObserver(this, [this](const Notification &n) { tableMenuAction(n); }, MVMenuActionNotification);
    center.addObserver(this, [this](const Notification &n) { userDefaultsChanged(n); },
                       MVUserDefaultsDidChangeNotification);
    if (PreferenceManager *preferences = GetProtocol<PreferenceManager>())
        preferences->addObserveKey(cSnipvaneArray);

    // Must run before setSnipvaneMenu, which returns early while the custom submenu does not
    // exist.
    buildMenu();

    // The font size follows the row height minus five: a 20-pixel row gives 15.
    if (oRSSMain && oTable)
        oRSSMain->setProperty("cRowFontSize", static_cast<int>(oTable->verticalHeader()->defaultSectionSize() - 5.0));

    // Loads the stored templates at start; later changes arrive through userDefaultsChanged.
    mSnipvaneArray = templatesFromValue(UserDefaultForKey(cSnipvaneArray));
    setSnipvaneMenu();
}

ViewerTable::~ViewerTable()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (oTable) {
        oTable->setMenuDelegate(nullptr);
        oTable->setModel(nullptr);
    }
    // The copy item loses its submenu before the menus are deleted. The item itself is deleted
    // only when buildMenu added it, since a found one belongs to the table menu.
    if (mCopyItem) {
        mCopyItem->setMenu(nullptr);
        if (mAddedCopyItem)
            delete mCopyItem.data();
    }
    delete mCopyMenu;
    delete mCustomMenu;
}

void ViewerTable::buildMenu()
{
    MenuManager *manager = GetMenuManager();
    oTableMenu = manager ? manager->menuWithType(MenuManager::TableMenu) : nullptr;
    // Without the table menu or the main viewer no copy menus are built, and mCopyMenu and
    // mCustomMenu stay null; the menu-display and template code both check for that.
    if (!oTableMenu || !oRSSMain)
        return;
    const QString copyTitle = tr("Copy to Pasteboard");
    // Reuses an existing item with this title; if several match, the last one found is kept.
    for (QAction *item : oTableMenu->actions()) {
        if (item->text() == copyTitle)
            mCopyItem = item;
    }
    if (!mCopyItem) {
        oTableMenu->addSeparator();
        mCopyItem = oTableMenu->addAction(copyTitle);
        // Records that the item was created here, so the destructor deletes only its own.
        mAddedCopyItem = true;
    }
    QStringList titles;
    // Copy items are created in the order of mCopyPBMenuItemDic and are found again later by these
    // same titles.
    for (const auto &[title, key] : mCopyPBMenuItemDic)
        titles << title;
    mCopyMenu = oRSSMain->createCopyPBMenu(titles);
    mCopyMenu->addSeparator();
    // Created without a parent; QMenu::addMenu does not take ownership, so the destructor deletes
    // it.
    mCustomMenu = new QMenu(tr("Custom Pasteboard"));
    mCustomMenu->setToolTipsVisible(true);
    mCopyMenu->addMenu(mCustomMenu);
    QAction *setting = mCopyMenu->addAction(tr("Custom Pasteboard Setting..."));
    connect(setting, &QAction::triggered, this, &ViewerTable::showSnipvaneWindow);
    mCopyItem->setMenu(mCopyMenu);
    if (oTable)
        oTable->setMenu(oTableMenu);
}

void ViewerTable::setCEntryArray(const QList<QVariantMap> &entries)
{
    mModel->setRows(entries);
}

void ViewerTable::setCEntryRows(const QList<EntryRow> &entries)
{
    mModel->setEntryRows(entries);
}

QList<QVariantMap> ViewerTable::cEntryArray() const
{
    return mModel->rows();
}

void ViewerTable::clear()
{
    setCEntryArray({});
}

bool ViewerTable::tableIsFirstResponder() const
{
    // True only while the table itself holds keyboard focus in its window.
    return oTable && oTable->window()->focusWidget() == oTable;
}

QList<int> ViewerTable::selectedRows() const
{
    QList<int> rows;
    if (!oTable || !oTable->selectionModel())
        return rows;
    for (const QModelIndex &index : oTable->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted so first() is always the topmost selected display row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ViewerTable::tableViewSelectionDidChange()
{
    const QList<int> selected = selectedRows();
    // Anything but a single selection in the focused table blanks the pane. Resetting
    // mSelectedIndex to -1 lets the same row show again when it is reselected.
    if (!tableIsFirstResponder() || selected.size() != 1) {
        if (oViewerWeb4Pane3)
            oViewerWeb4Pane3->clear();
        SetFlag("cSelectEntry", false);
        mSelectedIndex = -1;
        return;
    }
    const int row = selected.first();
    // row is a display (proxy) row; index is the matching model row.
    const int index = mProxy->mapToSource(mProxy->index(row, 0)).row();
    const int count = mModel->rowCount();
    // Ignores a repeated notification for the row already shown, so the page is not reloaded.
    if (index < 0 || index >= count || row < 0 || row >= count || row == mSelectedIndex)
        return;
    mSelectedIndex = row;
    QVariantMap entry = mModel->rowMap(index);

    SetFlag("cSelectEntry", true);
    SetFlag("cFlagChecked", checkFlag(entry));

    // The result is either a web URL to load or generated HTML to show.
    const EntryPage::Result page = EntryPage::entryPage(entry, UserDefaultBoolForKey(cShowWebPage));
    if (oViewerWeb4Pane3) {
        if (!page.webUrl.isEmpty())
            oViewerWeb4Pane3->openWeb(page.webUrl);
        else
            oViewerWeb4Pane3->showHtml(page.html);
    }

    // Only an unread entry becomes read; -1 is kept as it is.
    if (entry.value(kReadStatus).toLongLong() != 1 || !IsPresent(entry.value(kReadStatus)))
        return;
    // Read status 1 becomes 0 in the row. Then only that column is written, the outline's count
    // for the entry's feed drops by one, and the displayed row is replaced.
    entry.insert(kReadStatus, qlonglong(0));
    writeValue(entry, kReadStatus);
    if (oViewerOutline)
        oViewerOutline->incrementUnreadCountOfURI(-1, entry.value(kRdfUri).toString());
    replaceArrangedRow(row, entry);
}

bool ViewerTable::writeValue(const QVariantMap &row, const QString &key)
{
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (!store)
        return false;
    // Nothing is written if the transaction cannot start; the result is the commit's.
    DatabaseTool::Transaction transaction(store);
    if (!transaction.ok())
        return false;
    // The one column only: the row on display may hold texts the store
    // does not (a search hit's are marked).
    store->setEntryValue(row, key);
    store->saveIfNeeded();
    return transaction.commit();
}

void ViewerTable::replaceArrangedRow(int arrangedRow, const QVariantMap &row)
{
    // An arranged row outside the proxy maps to an invalid index, and the call does nothing.
    const QModelIndex source = mProxy->mapToSource(mProxy->index(arrangedRow, 0));
    if (source.isValid())
        mModel->replaceRow(source.row(), row);
}

bool ViewerTable::checkFlag(const QVariantMap &row)
{
    const QVariant flag = row.value(kFlag);
    if (!IsPresent(flag))
        return false;
    bool ok = false;
    // Any nonzero number counts as flagged, for example 2; a value that does not convert to a
    // number, or a missing one, counts as unflagged.
    const qlonglong value = flag.toLongLong(&ok);
    return ok && value != 0;
}

void ViewerTable::tableMenuAction(const Notification &notification)
{
    // Both unread-search actions map to doSearchUnread, which tells them apart by the code it
    // receives.
    mDoActionDic.perform(this, notification);
}

void ViewerTable::doFlag(MenuActionType)
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    // When several rows are selected, only the topmost one is toggled.
    const int row = selected.first();
    QVariantMap entry = mProxy->rowAt(row);
    const bool flag = !checkFlag(entry);
    entry.insert(kFlag, qlonglong(flag ? 1 : 0));
    writeValue(entry, kFlag);
    replaceArrangedRow(row, entry);
    // Keeps the menu's check state in step with the new value.
    SetFlag("cFlagChecked", flag);
}

void ViewerTable::doTableOpenWebPage(MenuActionType)
{
    openWebPage(false);
}

void ViewerTable::doTableOpenWebPageInBG(MenuActionType)
{
    openWebPage(true);
}

void ViewerTable::openWebPage(bool background)
{
    const QList<int> selected = selectedRows();
    if (!tableIsFirstResponder() || selected.size() != 1)
        return;
    // Needs focus in the table and exactly one selected row; the link is trimmed of surrounding
    // whitespace before use.
    const QUrl url(mProxy->rowAt(selected.first()).value(kLink).toString().trimmed());
    Browser::open(url, background);
}

int ViewerTable::unreadRowFrom(int from, bool previous, bool includeFrom) const
{
    const int count = mProxy->rowCount();
    const int step = previous ? -1 : 1;
    // Scans display rows in display order. Example: forward from 4 without includeFrom starts at
    // 5; backward from 4 starts at 3 and stops after row 0.
    for (int row = includeFrom ? from : from + step; row >= 0 && row < count; row += step) {
        const int source = mProxy->mapToSource(mProxy->index(row, 0)).row();
        const EntryRow &entry = mModel->entryRow(source);
        // A compact row may hold no map; then its own read-status value is used.
        const QVariant status = entry.map ? entry.map->value(kReadStatus) : entry.readStatusValue();
        if (IsPresent(status) && status.toLongLong() == 1)
            return row;
    }
    return -1;
}

void ViewerTable::doSearchUnread(MenuActionType code)
{
    const QList<int> selected = selectedRows();
    if (selected.size() != 1 || !oViewerOutline)
        return;
    const bool previous = code == MenuAction::SelectPreviousUnread;
    const int current = selected.first();
    // Copied before the outline selection below, so the current row's feed and id stay available
    // afterwards.
    const EntryRow currentRow = mModel->entryRow(mProxy->mapToSource(mProxy->index(current, 0)).row());

    // The target: a row of a feed, or the first (last) unread row of a feed.
    QString feed;
    EntryRow target;
    bool firstOfFeed = false;

    // Within the selected feeds, in the table's order. A current entry not
    // read yet is the next one itself.
    int found = -1;
    // The forward search includes the current row, while the backward one starts just above it.
    if (!oViewerOutline->selectedURIs().isEmpty())
        found = unreadRowFrom(current, previous, !previous);
    if (found >= 0) {
        target = mModel->entryRow(mProxy->mapToSource(mProxy->index(found, 0)).row());
        feed = target.rdfUri;
    } else {
        // Across the feeds in the outline's order, wrapping round: the store
        // names the next feed with an unread entry.
        const QStringList feeds = oViewerOutline->visibleFeedURIs();
        const int at = static_cast<int>(feeds.indexOf(currentRow.rdfUri));
        int next = -1;
        if (DatabaseTool *store = DatabaseTool::defaultDatabase()) {
            const int count = static_cast<int>(feeds.size());
            // The start index is the current feed's position or, when the feed is not listed, just
            // outside the list: with 3 feeds, -1 going forward and 3 going back. The second call
            // restarts from that outer edge, which gives the wrap.
            next = store->feedWithUnreadEntries(feeds, at >= 0 ? at : (previous ? count : -1), !previous);
            if (next < 0)
                next = store->feedWithUnreadEntries(feeds, previous ? count : -1, !previous);
        }
        if (next >= 0) {
            feed = feeds.at(next);
            firstOfFeed = true;
        } else {
            // No unread entry anywhere: the current one again.
            target = currentRow;
            feed = currentRow.rdfUri;
        }
    }

    // The target feed is selected in the outline first; if the outline cannot select it, nothing
    // else happens.
    if (!oViewerOutline->selectItemWithURI(feed))
        return;
    if (!oTable)
        return;
    oTable->setFocus(Qt::OtherFocusReason);
    int index = -1;
    // The target row is looked up only after that selection. For a newly chosen feed, the code
    // scans for its first unread row from the top (or its last from the bottom); otherwise it
    // finds the row by id, or by the row's map when it has no id.
    if (firstOfFeed)
        index = unreadRowFrom(previous ? mProxy->rowCount() - 1 : 0, previous, true);
    else if (target.rowId >= 0)
        index = mProxy->indexOfRowId(target.rowId);
    else if (target.map)
        index = mProxy->indexOfRow(*target.map);
    // A target that is not among the displayed rows leaves the table with no selection.
    if (index < 0) {
        oTable->clearSelection();
        return;
    }
    const QModelIndex cell = mProxy->index(index, 0);
    oTable->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    oTable->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    oTable->scrollTo(cell);
    // When the target is display row 0, the selection handler is called directly.
    if (index == 0)
        tableViewSelectionDidChange();
}

void ViewerTable::mvTableViewWillDisplayMenu(MVTableView *, QMenu *)
{
    if (!mCopyMenu)
        return;
    // Every item is reset first, so values from a previously selected entry never linger, even
    // when the function returns early below.
    RSSViewer::flushCopyPBMenuItems(mCopyMenu);
    for (QAction *item : mCustomMenu->actions())
        RSSViewer::setCopyPBItemText(item, QString());

    const QList<int> selected = selectedRows();
    if (selected.size() != 1)
        return;
    const QVariantMap shown = mProxy->rowAt(selected.first());
    if (shown.isEmpty())
        return;
    // Values come from the store, not from the display (see StoredRow).
    const QVariantMap row = StoredRow(shown);
    for (const auto &[title, key] : mCopyPBMenuItemDic) {
        for (QAction *item : mCopyMenu->actions()) {
            if (item->text() == title) {
                // Only non-empty text fills a copy item; numbers, dates and empty strings leave it
                // reset.
                const QVariant value = row.value(key);
                if (IsText(value) && !value.toString().isEmpty())
                    RSSViewer::setCopyPBItemText(item, value.toString());
                break;
            }
        }
    }
    // Templates need the feed URI to look up feed values, so without it the custom items stay
    // reset.
    if (!IsPresent(row.value(kRdfUri)))
        return;
    const QList<QAction *> customItems = mCustomMenu->actions();
    for (const Template &record : std::as_const(mSnipvaneArray)) {
        // Each template fills the first custom item that carries its title.
        const auto it = std::find_if(customItems.cbegin(), customItems.cend(),
                                     [&](QAction *item) { return item->text() == record.title; });
        if (it == customItems.cend())
            continue;
        const QString text = expandTemplate(record.text, row, [](const QString &key, const QString &uri) {
            return MVFeedInfo::defaultMVFeedInfo().objectForKey(key, uri);
        });
        RSSViewer::setCopyPBItemText(*it, text);
    }
}

QString ViewerTable::expandTemplate(const QString &text, const QVariantMap &row, const FeedValue &feedValue)
{
    // Matches keys of the form word.word, such as "%%_entry.title_%%"; any other text, including
    // stray percent signs, is copied as it is.
    static const QRegularExpression placeholder(QStringLiteral("%%_(\\w+\\.\\w+)_%%"));
    QString result;
    qsizetype last = 0;
    // One pass: an inserted value is never read for placeholders again.
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the literal text between the previous match and this one.
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString key = match.captured(1);
        QVariant value = row.value(key);
        // Falls back to the feed's value, looked up by the row's feed URI; a key found in neither
        // produces nothing. Example: "Title: %%_entry.title_%%" with title "News" gives "Title:
        // News".
        if (!IsPresent(value) && feedValue)
            value = feedValue(key, row.value(kRdfUri).toString());
        if (IsPresent(value))
            result += TemplateText(value);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

QList<ViewerTable::Template> ViewerTable::templatesFromValue(const QVariant &value)
{
    QList<Template> templates;
    // Any value other than a list gives no templates.
    if (value.typeId() != QMetaType::QVariantList)
        return templates;
    for (const QVariant &record : value.toList()) {
        if (record.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = record.toMap();
        const QVariant title = map.value(kSnipvaneTitle);
        const QVariant text = map.value(kSnipvaneTemplate);
        if (!IsText(title) || !IsText(text))
            continue;
        templates << Template{title.toString(), text.toString()};
    }
    return templates;
}

void ViewerTable::setSnipvaneMenu()
{
    if (!mCustomMenu)
        return;
    // The submenu is rebuilt from scratch; clear() deletes the actions it owns, together with
    // their connections.
    mCustomMenu->clear();
    for (const Template &record : std::as_const(mSnipvaneArray)) {
        QAction *item = mCustomMenu->addAction(record.title);
        // Items start disabled; each time the menu shows, mvTableViewWillDisplayMenu sets their
        // text for the selected entry.
        item->setEnabled(false);
        // The main viewer's doCopyPB is handed the triggered item itself.
        connect(item, &QAction::triggered, this, [this, item] {
            if (oRSSMain)
                oRSSMain->doCopyPB(item);
        });
    }
}

void ViewerTable::userDefaultsChanged(const Notification &notification)
{
    // Reacts only to changes of the template key.
    if (MVNotificationObject(notification).toString() != cSnipvaneArray)
        return;
    const QList<Template> templates = templatesFromValue(UserDefaultForKey(cSnipvaneArray));
    // Uses Template's member-wise equality, so an unchanged list leaves the menu and its items as
    // they are.
    if (templates == mSnipvaneArray)
        return;
    mSnipvaneArray = templates;
    setSnipvaneMenu();
}

void ViewerTable::showSnipvaneWindow()
{
    // Opens the preference panel named "Snipvane" when a preference manager exists.
    if (PreferenceManager *preferences = GetProtocol<PreferenceManager>())
        preferences->showPrefPanelWithIdentifier(QStringLiteral("Snipvane"));
}
