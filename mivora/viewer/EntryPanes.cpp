#include "EntryPanes.h"

#include "ViewerOutline.h"
#include "ViewerTable.h"
#include "ViewerWeb4Pane2.h"
#include "ViewerWeb4Pane3.h"
#include "WebPane.h"

EntryPanes::EntryPanes(ViewerOutline *outline, ViewerTable *table, ViewerWeb4Pane3 *web, ViewerWeb4Pane2 *html)
    : oViewerOutline(outline), oViewerTable(table), oViewerWeb4Pane3(web), oViewerWeb4Pane2(html)
{
}

namespace {

// Entries on display are about to be read: the web engine starts now, while
// the user looks at the list, not when the first entry is shown.
void StartEngine(ViewerWeb *pane)
{
    WebPane *web = pane ? pane->webView() : nullptr;
    if (!web || web->hasStartedEngine())
        return;
    web->startEngine();
    pane->clear(); // a blank page starts the engine's page process too
}

} // namespace

void EntryPanes::setCEntryArray(const QList<QVariantMap> &rows)
{
    oViewerTable->setCEntryArray(rows);
    StartEngine(oViewerWeb4Pane3);
}

void EntryPanes::setCEntryRows(const QList<EntryRow> &rows)
{
    oViewerTable->setCEntryRows(rows);
    StartEngine(oViewerWeb4Pane3);
}

void EntryPanes::setEntries(const QList<QVariantMap> &rows)
{
    oViewerWeb4Pane2->setEntries(rows);
}

void EntryPanes::clearEntryList()
{
    oViewerTable->clear();
}

void EntryPanes::clearWebPane()
{
    oViewerWeb4Pane3->clear();
}

void EntryPanes::clearTwoPane()
{
    oViewerWeb4Pane2->clearPage();
}

KTree *EntryPanes::treeWithURI(const QString &uri)
{
    return oViewerOutline->treeWithURI(uri);
}

void EntryPanes::incrementUnreadCountOfURI(int amount, const QString &uri)
{
    oViewerOutline->incrementUnreadCountOfURI(amount, uri);
}

QStringList EntryPanes::selectedURIs()
{
    return oViewerOutline->selectedURIs();
}

int EntryPanes::treeItemIndexWithURI(const QString &uri)
{
    return oViewerOutline->treeItemIndexWithURI(uri);
}

bool EntryPanes::selectItemWithURI(const QString &uri)
{
    return oViewerOutline->selectItemWithURI(uri);
}

QStringList EntryPanes::visibleFeedURIs()
{
    return oViewerOutline->visibleFeedURIs();
}
