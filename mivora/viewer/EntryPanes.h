#pragma once

#include "MVEntryOutline.h"
#include "MVEntryPanes.h"

class ViewerOutline;
class ViewerTable;
class ViewerWeb4Pane2;
class ViewerWeb4Pane3;

// Joins the outline controller and the entry panes: a selection's rows go
// to the entry list or the two-pane page, and the entry list reaches the
// outline's feeds through it.
class EntryPanes : public MVEntryPanes, public MVEntryOutline {
public:
    EntryPanes(ViewerOutline *outline, ViewerTable *table, ViewerWeb4Pane3 *web, ViewerWeb4Pane2 *html);

    void setCEntryArray(const QList<QVariantMap> &rows) override;
    void setCEntryRows(const QList<EntryRow> &rows) override;
    void setEntries(const QList<QVariantMap> &rows) override;
    void clearEntryList() override;
    void clearWebPane() override;
    void clearTwoPane() override;

    KTree *treeWithURI(const QString &uri) override;
    void incrementUnreadCountOfURI(int amount, const QString &uri) override;
    QStringList selectedURIs() override;
    int treeItemIndexWithURI(const QString &uri) override;
    bool selectItemWithURI(const QString &uri) override;
    QStringList visibleFeedURIs() override;

private:
    ViewerOutline *oViewerOutline;
    ViewerTable *oViewerTable;
    ViewerWeb4Pane3 *oViewerWeb4Pane3;
    ViewerWeb4Pane2 *oViewerWeb4Pane2;
};
