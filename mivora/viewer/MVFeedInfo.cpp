/*
 * Keeps a process-wide, mutex-guarded cache of a feed's information, keyed by feed URL. On a miss,
 * infoDicForURI builds an entry by merging the outline node's dictionary, found through the lookup
 * given to setLookup, with the feed's first stored row. The row's columns overwrite node keys of
 * the same name. The title helpers read from this cache, and flush empties it and posts the
 * selection-change notification.
 */
#include "MVFeedInfo.h"

#include "DatabaseTool.h"
#include "MVFeedInfoLookup.h"
#include "MVTree.h"
#include "NotificationCenter.h"
#include "OutlineViewNotifications.h"

#include "KTree.h"

#include <QMutexLocker>

MVFeedInfo &MVFeedInfo::defaultMVFeedInfo()
{
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe.
    static MVFeedInfo s_self;
    return s_self;
}

MVFeedInfo::MVFeedInfo() = default;

void MVFeedInfo::setLookup(MVFeedInfoLookup *lookup)
{
    // The lookup is not owned, and it must outlive its use or be reset to null.
    oViewerOutline = lookup;
}

QVariant MVFeedInfo::objectForKey(const QString &key, const QString &uri)
{
    return infoDicForURI(uri).value(key);
}

QString MVFeedInfo::titleForURI(const QString &uri)
{
    const QVariantMap info = infoDicForURI(uri);
    // An empty custom title counts as none: a custom title of "" with a base title of "News" gives
    // "News".
    const QString custom = info.value(MVTree::CustomTitle).toString();
    if (!custom.isEmpty())
        return custom;
    return info.value(MVTree::BaseTitle).toString();
}

QString MVFeedInfo::shortTitleForURI(const QString &uri)
{
    const QString shortTitle = objectForKey(MVTree::ShortTitle, uri).toString();
    return shortTitle.isEmpty() ? titleForURI(uri) : shortTitle;
}

QIcon MVFeedInfo::iconForURI(const QString &)
{
    // Every URL gets the bundled default icon, and the argument is not read.
    return QIcon(QStringLiteral(":/cells/default_favicon.png"));
}

void MVFeedInfo::flush()
{
    {
        QMutexLocker locker(&mLock);
        // The lock is released before posting, so a handler that rebuilds entries can take it
        // again.
        mInfoDic.clear();
    }
    NotificationCenter::defaultCenter().post(NSOutlineViewSelectionDidChangeNotification);
}

QVariantMap MVFeedInfo::infoDicForURI(const QString &uri)
{
    {
        QMutexLocker locker(&mLock);
        const auto it = mInfoDic.constFind(uri);
        if (it != mInfoDic.cend())
            return it.value();
    }
    // No lock is held while the node and the store are queried, so a slow lookup does not block
    // other threads.
    QVariantMap info;
    if (oViewerOutline) {
        if (const KTree *node = oViewerOutline->treeWithURI(uri))
            info = MVTree::dictionary(node);
    }
    if (DatabaseTool *store = DatabaseTool::defaultDatabase()) {
        const QList<QVariantMap> rows =
            store->select(QStringLiteral("feed"), {{QStringLiteral("feed.rdf_uri"), uri}}, {});
        if (!rows.isEmpty()) {
            for (auto it = rows.first().cbegin(); it != rows.first().cend(); ++it)
                info.insert(it.key(), it.value());
        }
    }
    // Inserting value(uri, info) writes an existing entry back over itself, so the returned map is
    // whichever entry was published first.
    QMutexLocker locker(&mLock);
    // Another thread may have built it meanwhile; the first one stays.
    return *mInfoDic.insert(uri, mInfoDic.value(uri, info));
}
