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
const QString kRowId = QStringLiteral("entry.ROWID");
const QString kSnipvaneTitle = QStringLiteral("cSnipvaneTitle");
const QString kSnipvaneTemplate = QStringLiteral("cSnipvaneTemplate");

bool IsPresent(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

bool IsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// Row values in the order of one sort key: missing values first, dates by
// time, numbers by value, anything else as text.
int CompareValues(const QVariant &a, const QVariant &b)
{
    if (!IsPresent(a) || !IsPresent(b))
        return IsPresent(a) - IsPresent(b);
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (okA && okB && !IsText(a) && !IsText(b))
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::localeAwareCompare(a.toString(), b.toString());
}

void SortRows(QList<QVariantMap> &rows, const QList<DatabaseTool::SortKey> &keys)
{
    std::stable_sort(rows.begin(), rows.end(), [&keys](const QVariantMap &a, const QVariantMap &b) {
        for (const DatabaseTool::SortKey &key : keys) {
            const int order = CompareValues(a.value(key.key), b.value(key.key));
            if (order != 0)
                return key.ascending ? order < 0 : order > 0;
        }
        return false;
    });
}

// The text a value takes in a copied template.
QString TemplateText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return EntryPage::dateText(value.toDateTime());
    return value.toString();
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
    mProxy->setSourceModel(mModel);
    if (oTable) {
        oTable->setModel(mProxy);
        oTable->setMenuDelegate(this);
        QHeaderView *header = oTable->horizontalHeader();
        header->setSectionResizeMode(MVEntryModel::Title, QHeaderView::Stretch);
        for (const int column : {MVEntryModel::Icon, MVEntryModel::Flag})
            header->resizeSection(column, oTable->verticalHeader()->defaultSectionSize() + 4);
        header->resizeSection(MVEntryModel::Date, 150);
        header->resizeSection(MVEntryModel::FeedTitle, 150);
        // Titles draw in their read status's colour, markup laid out.
        auto *cell = new MVTableIconCell(oTable);
        const double height = oTable->verticalHeader()->defaultSectionSize();
        cell->setIconSize(QSizeF(height, height));
        oTable->setItemDelegateForColumn(MVEntryModel::Title, cell);
    }

    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, [this](const Notification &) { tableViewSelectionDidChange(); },
                       NSTableViewSelectionDidChangeNotification);
    center.addObserver(this, [this](const Notification &n) { tableMenuAction(n); }, MVMenuActionNotification);
    center.addObserver(this, [this](const Notification &n) { userDefaultsChanged(n); },
                       MVUserDefaultsDidChangeNotification);
    if (PreferenceManager *preferences = GetProtocol<PreferenceManager>())
        preferences->addObserveKey(cSnipvaneArray);

    buildMenu();

    if (oRSSMain && oTable)
        oRSSMain->setProperty("cRowFontSize", static_cast<int>(oTable->verticalHeader()->defaultSectionSize() - 5.0));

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
    if (!oTableMenu || !oRSSMain)
        return;
    const QString copyTitle = tr("Copy to Pasteboard");
    for (QAction *item : oTableMenu->actions()) {
        if (item->text() == copyTitle)
            mCopyItem = item;
    }
    if (!mCopyItem) {
        oTableMenu->addSeparator();
        mCopyItem = oTableMenu->addAction(copyTitle);
        mAddedCopyItem = true;
    }
    QStringList titles;
    for (const auto &[title, key] : mCopyPBMenuItemDic)
        titles << title;
    mCopyMenu = oRSSMain->createCopyPBMenu(titles);
    mCopyMenu->addSeparator();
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
    mUnreadEntries.clear();
    mModel->setRows(entries);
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
    return oTable && oTable->window()->focusWidget() == oTable;
}

QList<int> ViewerTable::selectedRows() const
{
    QList<int> rows;
    if (!oTable || !oTable->selectionModel())
        return rows;
    for (const QModelIndex &index : oTable->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ViewerTable::tableViewSelectionDidChange()
{
    const QList<int> selected = selectedRows();
    if (!tableIsFirstResponder() || selected.size() != 1) {
        if (oViewerWeb4Pane3)
            oViewerWeb4Pane3->clear();
        SetFlag("cSelectEntry", false);
        mSelectedIndex = -1;
        return;
    }
    const int row = selected.first();
    const int index = mProxy->mapToSource(mProxy->index(row, 0)).row();
    const int count = static_cast<int>(mModel->rows().size());
    if (index < 0 || index >= count || row < 0 || row >= count || row == mSelectedIndex)
        return;
    mSelectedIndex = row;
    QVariantMap entry = mModel->rows().at(index);

    SetFlag("cSelectEntry", true);
    SetFlag("cFlagChecked", checkFlag(entry));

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
    entry.insert(kReadStatus, qlonglong(0));
    writeRow(entry);
    if (oViewerOutline) {
        if (KTree *node = oViewerOutline->treeWithURI(entry.value(kRdfUri).toString()))
            oViewerOutline->incrementUnreadCount(-1, node);
    }
    replaceArrangedRow(row, entry);
}

bool ViewerTable::writeRow(const QVariantMap &row)
{
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (!store)
        return false;
    DatabaseTool::Transaction transaction(store);
    if (!transaction.ok())
        return false;
    store->setRowValues(row, true);
    store->saveIfNeeded();
    return transaction.commit();
}

void ViewerTable::replaceArrangedRow(int arrangedRow, const QVariantMap &row)
{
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
    const qlonglong value = flag.toLongLong(&ok);
    return ok && value != 0;
}

void ViewerTable::tableMenuAction(const Notification &notification)
{
    mDoActionDic.perform(this, notification);
}

void ViewerTable::doFlag(MenuActionType)
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first();
    QVariantMap entry = mProxy->rowAt(row);
    const bool flag = !checkFlag(entry);
    entry.insert(kFlag, qlonglong(flag ? 1 : 0));
    writeRow(entry);
    replaceArrangedRow(row, entry);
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
    const QUrl url(mProxy->rowAt(selected.first()).value(kLink).toString().trimmed());
    Browser::open(url, background);
}

void ViewerTable::doSearchUnread(MenuActionType code)
{
    const QList<int> selected = selectedRows();
    if (selected.size() != 1)
        return;
    const QVariantMap current = mProxy->rowAt(selected.first());
    DatabaseTool *store = DatabaseTool::defaultDatabase();

    // The table's order; without one, newest first.
    QList<DatabaseTool::SortKey> keys;
    if (mProxy->sortColumn() >= 0)
        keys << DatabaseTool::SortKey{MVEntryModel::columnSortKey(mProxy->sortColumn()),
                                      mProxy->sortOrder() == Qt::AscendingOrder};
    else
        keys << DatabaseTool::SortKey{QStringLiteral("entry.date"), false};
    keys << DatabaseTool::SortKey{kRowId, true};

    // Within the selected feeds.
    if (mUnreadEntries.isEmpty() && store && oViewerOutline) {
        const QStringList uris = oViewerOutline->selectedURIs();
        if (!uris.isEmpty() && store->beginTransaction()) {
            mUnreadEntries = store->performQuery(DatabaseTool::entriesQuery(uris, true));
            store->endTransaction();
        }
    }
    mUnreadEntries << current;
    SortRows(mUnreadEntries, keys);
    const qsizetype i = mUnreadEntries.indexOf(current);
    const bool previous = code == MenuAction::SelectPreviousUnread;
    QVariantMap target;
    if (previous && i > 0) {
        target = mUnreadEntries.at(i - 1);
    } else if (!previous && i >= 0 && i < mUnreadEntries.size() - 1) {
        target = mUnreadEntries.at(i + 1);
    } else {
        // Across all feeds, in the outline's order of the feeds, wrapping.
        QList<QVariantMap> all;
        if (store && store->beginTransaction()) {
            all = store->select(QStringLiteral("entry"), {{kReadStatus, 1}}, keys);
            store->endTransaction();
        }
        all << current;
        SortRows(all, keys);
        QHash<QString, int> positions;
        const auto position = [&](const QVariantMap &row) {
            const QString uri = row.value(kRdfUri).toString();
            auto it = positions.find(uri);
            if (it == positions.end())
                it = positions.insert(uri, oViewerOutline ? oViewerOutline->treeItemIndexWithURI(uri) : -1);
            return it.value();
        };
        std::stable_sort(all.begin(), all.end(),
                         [&](const QVariantMap &a, const QVariantMap &b) { return position(a) < position(b); });
        const qsizetype n = all.size();
        const qsizetype j = all.indexOf(current);
        target = all.at(previous ? (j - 1 + n) % n : (j + 1) % n);
    }

    if (!oViewerOutline || !oViewerOutline->selectItemWithURI(target.value(kRdfUri).toString()))
        return;
    if (!oTable)
        return;
    oTable->setFocus(Qt::OtherFocusReason);
    const int index = mProxy->indexOfRow(target);
    if (index < 0) {
        oTable->clearSelection();
        return;
    }
    const QModelIndex cell = mProxy->index(index, 0);
    oTable->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    oTable->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    oTable->scrollTo(cell);
    if (index == 0)
        tableViewSelectionDidChange();
}

void ViewerTable::mvTableViewWillDisplayMenu(MVTableView *, QMenu *)
{
    if (!mCopyMenu)
        return;
    RSSViewer::flushCopyPBMenuItems(mCopyMenu);
    for (QAction *item : mCustomMenu->actions())
        RSSViewer::setCopyPBItemText(item, QString());

    const QList<int> selected = selectedRows();
    if (selected.size() != 1)
        return;
    const QVariantMap row = mProxy->rowAt(selected.first());
    if (row.isEmpty())
        return;
    for (const auto &[title, key] : mCopyPBMenuItemDic) {
        for (QAction *item : mCopyMenu->actions()) {
            if (item->text() == title) {
                const QVariant value = row.value(key);
                if (IsText(value) && !value.toString().isEmpty())
                    RSSViewer::setCopyPBItemText(item, value.toString());
                break;
            }
        }
    }
    if (!IsPresent(row.value(kRdfUri)))
        return;
    const QList<QAction *> customItems = mCustomMenu->actions();
    for (const Template &record : std::as_const(mSnipvaneArray)) {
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
    static const QRegularExpression placeholder(QStringLiteral("%%_(\\w+\\.\\w+)_%%"));
    QString result;
    qsizetype last = 0;
    // One pass: an inserted value is never read for placeholders again.
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString key = match.captured(1);
        QVariant value = row.value(key);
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
    mCustomMenu->clear();
    for (const Template &record : std::as_const(mSnipvaneArray)) {
        QAction *item = mCustomMenu->addAction(record.title);
        item->setEnabled(false);
        connect(item, &QAction::triggered, this, [this, item] {
            if (oRSSMain)
                oRSSMain->doCopyPB(item);
        });
    }
}

void ViewerTable::userDefaultsChanged(const Notification &notification)
{
    if (MVNotificationObject(notification).toString() != cSnipvaneArray)
        return;
    const QList<Template> templates = templatesFromValue(UserDefaultForKey(cSnipvaneArray));
    if (templates == mSnipvaneArray)
        return;
    mSnipvaneArray = templates;
    setSnipvaneMenu();
}

void ViewerTable::showSnipvaneWindow()
{
    if (PreferenceManager *preferences = GetProtocol<PreferenceManager>())
        preferences->showPrefPanelWithIdentifier(QStringLiteral("Snipvane"));
}
