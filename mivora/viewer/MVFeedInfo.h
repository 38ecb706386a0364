#pragma once

#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class MVFeedInfoLookup;

// The shared cache of what is known about a feed, by feed URL: the keys of
// its subscription node, then the columns of its stored row ("feed.title",
// "feed.link", ...). An entry is built on first use and kept until flush(),
// which the tree file's writer calls before every write; until then it keeps
// the values it was built with.
//
// The cache is guarded by a mutex: the site-icon fetch reaches it from
// transfer callbacks. The node lookup and the store are used on the calling
// thread.
class MVFeedInfo {
public:
    static MVFeedInfo &defaultMVFeedInfo();

    MVFeedInfo();
    MVFeedInfo(const MVFeedInfo &) = delete;
    MVFeedInfo &operator=(const MVFeedInfo &) = delete;

    // Where nodes are found (not held; null: no node keys).
    void setLookup(MVFeedInfoLookup *lookup);

    // A node key such as "custom_title" or a row key such as "feed.link";
    // invalid when the feed has none.
    QVariant objectForKey(const QString &key, const QString &uri);
    // "custom_title" when not empty, else "base_title"; null when neither.
    QString titleForURI(const QString &uri);
    // "short_title" when not empty, else titleForURI.
    QString shortTitleForURI(const QString &uri);
    // The site icon, or the default one.
    QIcon iconForURI(const QString &uri);
    // Empties the cache and posts the outline's selection change, so that
    // the panes are rebuilt with fresh information.
    void flush();

private:
    QVariantMap infoDicForURI(const QString &uri);

    QMutex mLock;
    QHash<QString, QVariantMap> mInfoDic;
    MVFeedInfoLookup *oViewerOutline = nullptr;
};
