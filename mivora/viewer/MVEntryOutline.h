#pragma once

#include <QString>
#include <QStringList>

class KTree;

// What the entry list asks of the subscription outline: the feed nodes and
// their unread counts, the selected feeds, and selecting a feed.
class MVEntryOutline {
public:
    virtual ~MVEntryOutline() = default;

    // The first feed node of the tree with that URL; null when none.
    virtual KTree *treeWithURI(const QString &uri) = 0;
    // Adds the amount to the unread count of every feed node of the URL
    // and to their ancestors'.
    virtual void incrementUnreadCountOfURI(int amount, const QString &uri) = 0;
    // The URLs of the selected feeds, a selected folder giving every feed
    // below it.
    virtual QStringList selectedURIs() = 0;
    // The feed's visible row in the outline; -1 when it has none.
    virtual int treeItemIndexWithURI(const QString &uri) = 0;
    // The feeds with a visible row, in row order.
    virtual QStringList visibleFeedURIs() = 0;
    // Selects the feed's row, which hands its entries to the entry list
    // before this returns; false when the feed has no visible row.
    virtual bool selectItemWithURI(const QString &uri) = 0;
};
