#pragma once

#include "KCurlTarget.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QHash>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>

class FaviconDownloader;
class FeedAnalyzer;
class KTree;
class ProgressPanelProtocol;
class RSSMain;

// The number a feed node keeps under its "loading" key. A feed the pass's
// own Cancel stops (waiting, or with its transfer aborted) goes idle; a
// transfer cancelled by anyone else is a failure like any other.
enum FeedLoadState : int {
    FeedLoadIdle = 0,     // finished, unchanged, or stopped by the pass's Cancel
    FeedLoadLoading = 1,
    FeedLoadWaiting = -1, // in the queue for a connection
    FeedLoadError = -2,   // the last load failed
};

// The feed loader. A pass loads the feeds of a set of subscription-tree
// nodes: at most cMaxConnection + 1 at a time, the rest waiting in a queue,
// oldest first. Each feed costs a HEAD; it is downloaded only when the
// server's Last-Modified is later than the cached copy's time or cannot be
// compared (a server that refuses HEAD is read with a GET). A download is
// parsed, stored with the history cut in one transaction, and only then
// replaces the cached copy; any failure leaves the old copy and marks the
// node as an error.
//
// Every node's state is kept under its "loading" key and reported to the
// delegate; the progress panel shows finished feeds out of those the pass
// loads. A pass ends when each of its feeds has finished: the panel hides,
// the entry list is told to reload, and MVRSSDidReloadNotification is posted
// when the unread total changed. A load asked for during a pass joins it.
// A download that cannot be written to the disk fails its feed, is logged
// with the reason, and is told to the user once in each pass.
//
// Threads: the loader's interface, the transfers' callbacks, the nodes, the
// counts, the queue and every call to the delegate, the panel and the main
// window belong to the main thread (the transfer service reports there).
// A finished download goes to a pool of parse workers, which write it to a
// download file and parse it, and then to the one store thread, which
// stores every feed ready at that moment in one transaction (each feed
// whole or absent), counts each one's unread entries and moves its file
// into the cache; the outcome comes back to the main thread as a queued
// call. Workers see a node only as a token they hand back, never
// dereference. Nodes must outlive the pass that loads them; the loader
// waits for its workers when destroyed, so it must go before the store
// does.
class MVSyndrill : public QObject, public KCurlTarget {
    Q_OBJECT

public:
    explicit MVSyndrill(QObject *parent = nullptr);
    ~MVSyndrill() override;

    // The delegate is not held. The update action names one of its
    // invokable methods taking a KTree*, such as "updateReadStatus"; it is
    // called with a node whenever that node's state changes.
    void setDelegate(QObject *delegate);
    QObject *delegate() const;
    void setUpdateAction(const QByteArray &action);
    // The count action names an invokable method of the delegate taking a
    // KTree* and an int, such as "setStoredUnreadCount": a feed stored by a
    // pass comes back with its number of unread stored entries, counted on
    // the store thread, and is handed to it instead of the update action.
    // A delegate without it is given the update action.
    void setCountAction(const QByteArray &action);

    // What the loader reaches around it; none is held, each may be null.
    void setRSSMain(RSSMain *rssMain);
    void setProgressPanel(ProgressPanelProtocol *panel);
    void setFaviconDownloader(FaviconDownloader *favicons);

    // Loads each feed node given, and every feed below each other node, in
    // order.
    void loadRSS(const QList<KTree *> &nodes);
    // The panel's cancel action: waiting feeds go idle at once, running
    // transfers are cancelled (and their feeds go idle too).
    void cancelLoadRSS(QObject *sender);
    // The nodes are about to leave the tree: the loader lets go of them and
    // of every feed below them. Waiting feeds leave the queue and running
    // ones are dropped, whatever their transfers or parses still report;
    // both count as finished, so the pass still ends. A parsed download of
    // a forgotten feed that has not reached the store is not stored.
    // Nobody is called back from here (the caller may be inside a store
    // transaction, or destroying the tree): the freed connections go to
    // the waiting feeds, and the pass ends, from the event loop.
    void forgetNodes(const QList<KTree *> &nodes);
    // Ends the pass under way now, as the reader does before it quits:
    // waiting feeds leave the queue, the downloads already in hand are
    // parsed and stored (this waits for the workers), and transfers still
    // running are let go, their reports dropped; a feed stopped so goes
    // idle. The changed titles are written and the panel hides, but the end
    // is announced to nobody. Nothing happens between passes.
    void stopPass();
    // Stores one parsed feed on the calling thread and finishes its node;
    // false, with the node in error, when it could not be stored.
    bool rssAnalyzerDidParsed(FeedAnalyzer *analyzer, const QString &feedURL, KTree *node);

    // Whether the last pass has ended.
    bool isDone() const { return mIsDone; }

    // Writes a download to the file it is parsed from: 0 when written, else
    // the errno of the failure. Called on the parse workers.
    using DownloadWriter = std::function<int(const QString &path, const QByteArray &data, const QDateTime &modified)>;
    // FeedCacheFile::writeDownload unless set (null restores it); set it
    // between passes.
    void setDownloadWriter(DownloadWriter writer);

    // The shortest time between two writes of the tree file for changed
    // titles during a pass.
    static constexpr int treeWriteIntervalMs = 1000;

    void kCurlDidGetHeader(std::unique_ptr<KCurlHead> curl, const QString &header,
                           const KCurlResult &result) override;
    void kCurlDidFinishDownloadWithData(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result,
                                        const QByteArray &data) override;

    // A download between the transfer and the main thread's finish.
    struct ParsedFeed;

private:
    void doLoadRSS(KTree *node);
    bool startLoading(KTree *node);
    void startDownload(KTree *node, const QString &feedURL, const QDateTime &lastModified);
    // Worker threads.
    void parseDownload(const std::shared_ptr<ParsedFeed> &feed);
    void storeReady();
    // Main thread: a feed back from the workers.
    void finishParsed(const std::shared_ptr<ParsedFeed> &feed);
    // unread: the feed's unread entries as the store counted them; -1 when
    // not counted.
    void finishStored(KTree *node, const QString &title, const QString &link, int unread = -1);
    void updateProgress();
    void startWaiting(int freedConnections);
    QDateTime createHistoryDate(const QDateTime &date) const;
    void doProgressWithoutLoad(int state, KTree *node);
    bool checkProgress();
    // A load that ended without a feed: stopped by the pass's Cancel, or
    // failed.
    int endState(const KCurlResult &result) const;
    // Connections no running load holds.
    int freeConnections();
    // Logs a download the cache could not take; the first of a pass is
    // told to the user.
    void tellCacheFailure(const QString &feedURL, const QString &reason);
    // The same for a download that was stored but could not take the place
    // of the cached copy, which is named.
    void tellCachedCopyNotReplaced(const QString &feedURL, const QString &cached, const QString &reason);
    void notify(KTree *node);
    void resolveActions();
    void setLoading(KTree *node, int state);
    KTree *nodeOf(const KCurlResult &result) const;
    quint64 beginLoad(KTree *node);
    void endLoad(KTree *node);
    void treeDidChange();
    void writeChangedTree();

    QPointer<QObject> mDelegate;
    QByteArray mUpdateAction;
    QByteArray mCountAction;
    // The delegate's methods the actions name, looked up once; invalid when
    // it has none.
    QMetaMethod mUpdateMethod;
    QMetaMethod mCountMethod;
    RSSMain *oRSSMain = nullptr;
    ProgressPanelProtocol *mPanel = nullptr;
    FaviconDownloader *mFavicons = nullptr;

    int mQueueCount = 0;    // feeds handed over in this pass, started or queued
    int mFinishedCount = 0; // of those, the ones that have finished
    QList<KTree *> mWaitQueue;
    QMutex mQueueLock;
    QSet<KTree *> mInPass; // handed over and not finished
    bool mIsCanceled = false;
    bool mIsStopping = false; // stopPass runs: the end is announced to nobody
    int mUnreadCount = -1;
    bool mIsDone = false;
    quint64 mPassNumber = 0; // grows at the start of every pass
    bool mCacheFailureTold = false;
    DownloadWriter mDownloadWriter;
    bool mTreeChanged = false; // titles changed that the tree file lacks
    QTimer mTreeWriteTimer;

    bool mHandingOver = false;
    bool mInUpdate = false;
    int mPendingStarts = 0;
    // The Last-Modified date each feed's HEAD gave, for its cache file.
    QHash<KTree *, QDateTime> mServerDates;
    // Each start of a feed's transfers gets a new number, which its
    // transfers and its parse carry instead of the node: a result whose
    // number is gone (finished or forgotten) is dropped, even when a new
    // node now has the old one's address.
    quint64 mNextLoadId = 0;
    QHash<KTree *, quint64> mLoadIds;
    QHash<quint64, KTree *> mLoadNodes;
    QHash<quint64, std::weak_ptr<ParsedFeed>> mParsing;

    // Shared with the workers, under mReadyLock: feeds parsed and waiting
    // for the store thread, and whether a store run is scheduled.
    QMutex mReadyLock;
    QList<std::shared_ptr<ParsedFeed>> mReady;
    bool mStoreScheduled = false;
    // Destroyed first (declared last): each waits for its jobs.
    QThreadPool mStorePool; // one thread
    QThreadPool mParsePool;
};
