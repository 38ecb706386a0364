#pragma once

#include "FaviconDownloader.h"
#include "KCurlTarget.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

// The site icons of the feeds: "favicon.ico" at the root of each feed's home
// page, fetched when the feed is loaded, kept in support/cache/favicon under
// the feed URL's cache file name with ".ico", and handed out by feed URL, or
// the default image when there is none.
//
// A download goes to a temporary file and replaces the icon only when it is
// a small image (at most maxIconBytes, decoded within an allocation limit);
// anything else leaves the old icon in place. The icon table is guarded by a
// lock: the viewer reads it while transfers write it.
class MVFavicon : public FaviconDownloader, public KCurlTarget {
public:
    // Largest icon file taken.
    static constexpr qint64 maxIconBytes = 1024 * 1024;
    // Fetches that run at once; the others wait in turn. A pass asks for
    // every feed's icon, each from a host of its own, and a host whose name
    // does not resolve (no network) holds its fetch, and a thread of the
    // transfer library, for the whole name-lookup time-out.
    static constexpr int fetchesAtOnce = 4;

    // The shared cache over support/cache/favicon, made on first use.
    static MVFavicon &shared();

    // A cache over the folder (empty: support/cache/favicon, looked up at
    // each use): scans it (zero-size files are deleted, images kept by
    // their file names) and loads the default image.
    explicit MVFavicon(const QString &folder);
    ~MVFavicon() override;

    // Where a feed's home page is found: by default the stored channel link
    // ("feed.link" of the feed's row).
    using HomePageLookup = std::function<QString(const QString &feedURL)>;
    void setHomePageLookup(HomePageLookup lookup);

    // Starts fetching the feed's icon, or queues it behind the running
    // fetches (once per feed): a HEAD of the icon URL, then a download when
    // the server's Last-Modified is later than the icon file, or when either
    // is unknown.
    void downloadFavicon(const QString &feedURL) override;
    // The icon file of the feed in this cache's folder.
    QString iconPath(const QString &feedURL) const;
    // The feed's icon, or the default image.
    QImage favicon(const QString &feedURL) const;
    QImage defaultFavicon() const { return mDefaultFavicon; }
    // Fetches asked for and not yet ended, waiting ones included (a HEAD and
    // the download it leads to count as one).
    int pendingFetches() const { return mPending + int(mWaiting.size()); }

    // Removes the feed's icon file and forgets its image (a deleted feed).
    void removeFavicon(const QString &feedURL);

    // The same, on the shared cache.
    static QString localPath(const QString &feedURL);
    static QImage faviconWithPath(const QString &feedURL);

    // The icon of a home page: its scheme, host and port with the path
    // "/favicon.ico"; empty for anything but an http or https URL with a
    // host. User name and password are dropped.
    static QUrl iconURL(const QString &homePage);
    // The image the bytes hold when they are a small image; null otherwise.
    static QImage imageFromBytes(const QByteArray &bytes);

    void kCurlDidGetHeader(std::unique_ptr<KCurlHead> curl, const QString &header,
                           const KCurlResult &result) override;
    void kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result) override;

private:
    void startFetch(const QString &feedURL);
    // After a fetch ended: starts waiting ones while fewer than
    // fetchesAtOnce run, or drops them all when it was cancelled.
    void startWaiting(const KCurlResult &ended);
    void scanFolder();
    QString folder() const;
    static QImage imageFromFile(const QString &path);

    QString mFolder;
    int mPending = 0;
    QList<QString> mWaiting; // feed URLs, in turn
    QSet<QString> mWaitingSet;
    HomePageLookup mHomePage;
    mutable QMutex mLock;
    QHash<QString, QImage> mFavicons;
    QImage mDefaultFavicon;
};
