/*
 * Drives the two-pane web view. setEntries keeps the rows whose entry.read_status is 1 and shows
 * every row as one page built by EntryPage. A "Mark All as Read" menu notification is routed
 * through mDoActionDic and writes 0 into the store for the kept rows, in one transaction, then
 * asks the RSSViewer to refresh read states. Both steps do nothing while the viewer reports the
 * three-pane layout. The kept list is emptied after each marking and by clearPage, so a second
 * command has nothing to mark until setEntries runs again.
 */
#include "ViewerWeb4Pane2.h"

#include "DatabaseTool.h"
#include "EntryPage.h"
#include "MVFeedInfo.h"
#include "MivoraNotifications.h"
#include "RSSViewer.h"

namespace {

const QString kIdentifier = QStringLiteral("Mivora_Pane2");
const QString kReadStatus = QStringLiteral("entry.read_status");

} // namespace

ViewerWeb4Pane2::ViewerWeb4Pane2(WebPane *web, RSSViewer *rssMain, QObject *parent)
    : ViewerWeb(web, rssMain, parent), mDoActionDic({{MenuAction::MarkAllAsRead, &ViewerWeb4Pane2::doMarkAllAsRead}})
{
    usePreferences(kIdentifier);
    // The destructor removes this observer again, before the captured this goes away.
    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification &n) { htmlMenuAction(n); }, MVMenuActionNotification);
}

ViewerWeb4Pane2::~ViewerWeb4Pane2()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool ViewerWeb4Pane2::is3Pane() const
{
    // With no RSSViewer the pane counts as two-pane.
    return oRSSMain && oRSSMain->cIs3Pane();
}

void ViewerWeb4Pane2::htmlMenuAction(const Notification &notification)
{
    mDoActionDic.perform(this, notification);
}

void ViewerWeb4Pane2::setEntries(const QList<QVariantMap> &entries)
{
    if (is3Pane())
        return;
    mUnreadEntries.clear();
    // An empty selection leaves the kept list empty and the page shown as it was.
    if (entries.isEmpty())
        return;
    for (const QVariantMap &row : entries) {
        if (row.value(kReadStatus).toLongLong() == 1)
            mUnreadEntries << row;
    }
    showHtml(EntryPage::twoPanePage(entries, [](const QString &uri) {
        return MVFeedInfo::defaultMVFeedInfo().shortTitleForURI(uri);
    }));
}

void ViewerWeb4Pane2::clearPage()
{
    mUnreadEntries.clear();
    clear();
}

void ViewerWeb4Pane2::doMarkAllAsRead(MenuActionType)
{
    if (is3Pane() || mUnreadEntries.isEmpty())
        return;
    if (DatabaseTool *store = DatabaseTool::defaultDatabase()) {
        DatabaseTool::Transaction transaction(store);
        if (transaction.ok()) {
            // The read status alone: the page's rows may hold texts the
            // store does not (a search's hits are marked).
            for (const QVariantMap &row : std::as_const(mUnreadEntries)) {
                QVariantMap copy = row;
                copy.insert(kReadStatus, 0);
                // A row already holding 0 equals its copy and is not written again.
                if (copy != row)
                    store->setEntryValue(copy, kReadStatus);
            }
            store->saveIfNeeded();
            transaction.commit();
        }
    }
    // Emptied even when no store or no transaction could be had.
    mUnreadEntries.clear();
    if (oRSSMain)
        oRSSMain->updateAllReadStatus();
}
