#include "MVSyndrill.h"

#include "ChannelInfo.h"
#include "DatabaseTool.h"
#include "EntryInfo.h"
#include "ExceptionAlert.h"
#include "FaviconDownloader.h"
#include "FeedAnalyzer.h"
#include "FeedAnalyzerFactory.h"
#include "FeedCacheFile.h"
#include "RegularFile.h"
#include "KCurlDownload.h"
#include "SyndrillLimits.h"
#include "KCurlHead.h"
#include "KCalendarDate.h"
#include "KTree.h"
#include "MVTree.h"
#include "Log.h"
#include "MVString.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "NotificationCenter.h"
#include "OutlineViewNotifications.h"
#include "ProgressPanelProtocol.h"
#include "RSSMain.h"
#include "UserDefaultForKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QUrl>
#include <QUuid>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

namespace {

const QString kUri = QStringLiteral("uri");
const QString kBaseTitle = QStringLiteral("base_title");
const QString kLoading = QStringLiteral("loading");

QString FeedURLOf(const KTree *node)
{
    return MVTree::treeObjectForKey(node, MVTree::RdfUri).toString();
}

// Whether the feed has a cached copy for a HEAD's date to be compared with:
// a regular file that can be read, through a link. Anything else in its
// place (a FIFO, a folder, a link to nothing or to a device) holds no copy,
// whatever its own date says: the feed is downloaded, and the download
// takes its place.
bool HasCachedCopy(const QString &path)
{
    return RegularFile::isRegular(path) && ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

// A server that will not answer HEAD may still serve the document.
bool RefusesHead(const KCurlResult &result)
{
    return result.resultCode == KCurlHTTPError && (result.httpCode == 405 || result.httpCode == 501);
}

// The history cut of a feed whose oldest entry is dated so.
QDateTime HistoryDate(const QDateTime &date, int days)
{
    return KCalendarDate::shortCalendar(KCalendarDate::dateByAddingDay(date, -days));
}

// Stores the channel, its entries and the history cut into the store's open
// transaction; the channel's title and link come back through the last two.
void StoreFeed(DatabaseTool *db, FeedAnalyzer *analyzer, const QString &feedURL, int historyDays)
{
    db->setFeed(analyzer->channelInfo(), feedURL);
    QDateTime oldest;
    for (const std::unique_ptr<EntryInfo> &entry : analyzer->entryInfos()) {
        db->setEntry(entry.get(), feedURL);
        const QDateTime date = entry->date();
        if (date.isValid() && (!oldest.isValid() || date < oldest))
            oldest = date;
    }
    if (!oldest.isValid())
        oldest = QDateTime::currentDateTime();
    db->updateHistory(feedURL, HistoryDate(oldest, historyDays));
}

} // namespace

// Filled on the main thread, then owned in turn by one parse worker, the
// store thread and the main thread again; never by two at once.
struct MVSyndrill::ParsedFeed {
    quint64 loadId = 0;
    std::atomic<bool> dropped{false}; // its feed was forgotten: not stored
    QString feedURL;
    QByteArray data;
    QDateTime lastModified;
    QString downloadFolder;
    QString partial;
    QString cached;
    DownloadWriter writer;
    QString cacheError; // why the download did not reach the cache
    bool cacheNotReplaced = false; // stored, but its file did not take the cached copy's place
    DatabaseTool *store = nullptr;
    int historyDays = 0;
    std::unique_ptr<FeedAnalyzer> analyzer;
    bool stored = false;
    int unread = -1; // the feed's unread entries once stored
    quint64 writesBeforeCount = 0; // the store's outside writes when counted
    QString title; // the channel's, null when it has none
    QString link;
};

MVSyndrill::MVSyndrill(QObject *parent) : QObject(parent)
{
    mStorePool.setMaxThreadCount(1);
    mParsePool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    mTreeWriteTimer.setSingleShot(true);
    mTreeWriteTimer.setInterval(treeWriteIntervalMs);
    connect(&mTreeWriteTimer, &QTimer::timeout, this, &MVSyndrill::writeChangedTree);
}

MVSyndrill::~MVSyndrill()
{
    // Parse workers hand feeds to the store thread: they end first.
    mParsePool.waitForDone();
    mStorePool.waitForDone();
}

void MVSyndrill::setDelegate(QObject *delegate)
{
    mDelegate = delegate;
    resolveActions();
}

QObject *MVSyndrill::delegate() const
{
    return mDelegate;
}

void MVSyndrill::setUpdateAction(const QByteArray &action)
{
    mUpdateAction = action;
    resolveActions();
}

void MVSyndrill::setCountAction(const QByteArray &action)
{
    mCountAction = action;
    resolveActions();
}

void MVSyndrill::resolveActions()
{
    const auto find = [this](const QByteArray &action, const char *arguments) {
        if (!mDelegate || action.isEmpty())
            return QMetaMethod();
        const QByteArray signature = QMetaObject::normalizedSignature(action + arguments);
        const QMetaObject *meta = mDelegate->metaObject();
        const int index = meta->indexOfMethod(signature.constData());
        return index < 0 ? QMetaMethod() : meta->method(index);
    };
    mUpdateMethod = find(mUpdateAction, "(KTree*)");
    mCountMethod = find(mCountAction, "(KTree*,int)");
}

void MVSyndrill::setRSSMain(RSSMain *rssMain)
{
    oRSSMain = rssMain;
}

void MVSyndrill::setProgressPanel(ProgressPanelProtocol *panel)
{
    mPanel = panel;
}

void MVSyndrill::setFaviconDownloader(FaviconDownloader *favicons)
{
    mFavicons = favicons;
}

void MVSyndrill::setDownloadWriter(DownloadWriter writer)
{
    mDownloadWriter = std::move(writer);
}

void MVSyndrill::notify(KTree *node)
{
    // The method was looked up for the delegate the pointer held then.
    if (!mDelegate || !mUpdateMethod.isValid() || !node)
        return;
    mUpdateMethod.invoke(mDelegate, Qt::DirectConnection, Q_ARG(KTree *, node));
}

void MVSyndrill::setLoading(KTree *node, int state)
{
    MVTree::setTreeObject(node, state, MVTree::Loading);
}

void MVSyndrill::loadRSS(const QList<KTree *> &nodes)
{
    // A pass already running takes the new feeds in; its counts, its queue
    // and the unread total it started with stay as they are.
    if (mQueueCount == 0) {
        ++mPassNumber;
        mUnreadCount = oRSSMain ? oRSSMain->numberOfUnreadEntries() : 0;
        mFinishedCount = 0;
        mCacheFailureTold = false;
        {
            QMutexLocker lock(&mQueueLock);
            mWaitQueue.clear();
        }
        mIsDone = false;
        mIsCanceled = false;
        if (mPanel)
            mPanel->setValue(0);
        // A store that fails to write tells the user once in each pass.
        if (DatabaseTool *db = DatabaseTool::defaultDatabase())
            db->beginPass();
    }

    // A load asked for while a cancelled pass winds down revives the pass:
    // the feeds the cancel gave back load like any others, and a feed whose
    // transfer the cancel aborted starts again (its aborted report is
    // dropped). A feed already past its transfer finishes as it was.
    const bool revive = mQueueCount != 0 && mIsCanceled;
    if (revive) {
        mIsCanceled = false;
        if (mPanel)
            mPanel->stop();
    }
    const auto hand = [this, revive](KTree *node) {
        const quint64 id = mLoadIds.value(node);
        if (revive && mInPass.contains(node) && id != 0 && !mParsing.contains(id)) {
            mServerDates.remove(node);
            setLoading(node, FeedLoadLoading);
            startLoading(node);
        } else {
            doLoadRSS(node);
        }
        notify(node);
    };

    mHandingOver = true;
    for (KTree *node : nodes) {
        if (!node)
            continue;
        if (MVTree::isFeed(node)) {
            hand(node);
            continue;
        }
        for (KTree *leaf : node->allLeaves())
            hand(leaf);
    }
    mHandingOver = false;
    // A pass with nothing (left) to load ends here.
    checkProgress();
}

void MVSyndrill::doLoadRSS(KTree *node)
{
    // Only what will be loaded counts toward the pass, so that it ends.
    if (!MVTree::isFeed(node) || mInPass.contains(node))
        return;
    if (mPanel) {
        QPointer<MVSyndrill> self(this);
        mPanel->setCancelAction(
            [self](QObject *sender) {
                if (self)
                    self->cancelLoadRSS(sender);
            },
            this);
    }
    const bool startNow = freeConnections() > 0;
    mInPass.insert(node);
    ++mQueueCount;
    if (mPanel)
        mPanel->setMaxValue(mQueueCount);
    if (startNow) {
        setLoading(node, FeedLoadLoading);
        startLoading(node);
    } else {
        setLoading(node, FeedLoadWaiting);
        QMutexLocker lock(&mQueueLock);
        mWaitQueue.append(node);
    }
}

bool MVSyndrill::startLoading(KTree *node)
{
    const QString feedURL = FeedURLOf(node);
    if (feedURL.isEmpty()) {
        doProgressWithoutLoad(FeedLoadError, node);
        return false;
    }
    notify(node);
    const QString cached = FeedCacheFile::feedPath(feedURL);
    // A cached copy stands for what the store holds of the feed: one the
    // store does not know (a store started anew, a damaged one set aside)
    // would keep the entries out until the feed changes.
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (HasCachedCopy(cached) && store && store->holdsFeed(feedURL)) {
        std::unique_ptr<KCurlHead> head = KCurlHead::create(feedURL, cached);
        if (!head) {
            doProgressWithoutLoad(FeedLoadError, node);
            return false;
        }
        KCurlHead::getHeaderInBackground(std::move(head), this, QVariant::fromValue(beginLoad(node)));
    } else {
        // Nothing for a HEAD's date to be compared with: the download would
        // follow whatever it said. A feed's first load is one request.
        beginLoad(node);
        startDownload(node, feedURL, QDateTime());
    }
    if (mFavicons)
        mFavicons->downloadFavicon(feedURL);
    return true;
}

KTree *MVSyndrill::nodeOf(const KCurlResult &result) const
{
    KTree *node = mLoadNodes.value(result.object.value<quint64>());
    return mInPass.contains(node) ? node : nullptr;
}

quint64 MVSyndrill::beginLoad(KTree *node)
{
    endLoad(node);
    const quint64 id = ++mNextLoadId;
    mLoadIds.insert(node, id);
    mLoadNodes.insert(id, node);
    return id;
}

void MVSyndrill::endLoad(KTree *node)
{
    const quint64 id = mLoadIds.take(node);
    if (id == 0)
        return;
    mLoadNodes.remove(id);
    if (const std::shared_ptr<ParsedFeed> feed = mParsing.take(id).lock())
        feed->dropped = true;
}

void MVSyndrill::kCurlDidGetHeader(std::unique_ptr<KCurlHead> curl, const QString &header,
                                   const KCurlResult &result)
{
    KTree *node = nodeOf(result);
    if (!node)
        return;
    if (result.resultCode != KCurlOK) {
        // A refused HEAD during a cancel: the download it leads to is what
        // the cancel stops.
        if (RefusesHead(result) && !mIsCanceled)
            startDownload(node, curl->remotePath(), QDateTime());
        else
            doProgressWithoutLoad(RefusesHead(result) ? FeedLoadIdle : endState(result), node);
        return;
    }
    qint32 interval = 0;
    const LastModifiedCompare compared = MVString::compareLastModifiedDateAndFile(header, curl->localPath(), &interval);
    if (compared == LastModifiedCompare::Compared && interval <= 0) {
        doProgressWithoutLoad(FeedLoadIdle, node);
        return;
    }
    // A HEAD that came back just before a cancel starts no download; the
    // feed goes idle.
    if (mIsCanceled) {
        doProgressWithoutLoad(FeedLoadIdle, node);
        return;
    }
    startDownload(node, curl->remotePath(), MVString::lastModifiedDate(header));
}

void MVSyndrill::startDownload(KTree *node, const QString &feedURL, const QDateTime &lastModified)
{
    // The body comes into memory; a worker writes and parses it.
    std::unique_ptr<KCurlDownload> download = KCurlDownload::create(feedURL);
    if (!download) {
        doProgressWithoutLoad(FeedLoadError, node);
        return;
    }
    // Nothing larger can be parsed: stop such a download early.
    download->setMaxBodySize(SyndrillLimits::kMaxDocumentBytes);
    mServerDates.insert(node, lastModified);
    KCurlDownload::download(std::move(download), this, QVariant::fromValue(mLoadIds.value(node)));
}

void MVSyndrill::kCurlDidFinishDownloadWithData(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result,
                                                const QByteArray &data)
{
    KTree *node = nodeOf(result);
    if (!node)
        return;
    // The HEAD's date, or the download's own when it came without one.
    QDateTime lastModified = mServerDates.take(node);
    if (!lastModified.isValid() && curl)
        lastModified = curl->lastModified();
    DatabaseTool *db = DatabaseTool::defaultDatabase();
    if (result.resultCode != KCurlOK || !db) {
        doProgressWithoutLoad(result.resultCode != KCurlOK ? endState(result) : FeedLoadError, node);
        return;
    }
    auto feed = std::make_shared<ParsedFeed>();
    feed->loadId = mLoadIds.value(node);
    mParsing.insert(feed->loadId, feed);
    feed->feedURL = curl->remotePath();
    feed->data = data;
    feed->lastModified = lastModified;
    feed->downloadFolder = FeedCacheFile::downloadFolder();
    feed->partial = QDir(feed->downloadFolder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".feed");
    feed->store = db;
    feed->historyDays = static_cast<int>(UserDefaultIntegerForKey(cHistoryDays));
    feed->writer = mDownloadWriter ? mDownloadWriter : DownloadWriter(FeedCacheFile::writeDownload);
    mParsePool.start([this, feed] { parseDownload(feed); });
}

void MVSyndrill::parseDownload(const std::shared_ptr<ParsedFeed> &feed)
{
    feed->cached = FeedCacheFile::feedPath(feed->feedURL);
    QDir().mkpath(feed->downloadFolder);
    QDir().mkpath(QFileInfo(feed->cached).path());
    FeedAnalyzerFactory *factory = FeedAnalyzerFactory::defaultFeedAnalyzerFactory();
    if (factory) {
        if (const int error = feed->writer(feed->partial, feed->data, feed->lastModified); error != 0) {
            feed->cacheError = FeedCacheFile::errorText(error);
        } else {
            feed->data = QByteArray();
            feed->analyzer = factory->CreateFeedAnalyzerForURL(QUrl::fromLocalFile(feed->partial));
        }
    }
    if (!feed->analyzer || !feed->analyzer->channelInfo()) {
        feed->analyzer.reset();
        QFile::remove(feed->partial);
        QMetaObject::invokeMethod(this, [this, feed] { finishParsed(feed); }, Qt::QueuedConnection);
        return;
    }
    QMutexLocker lock(&mReadyLock);
    mReady << feed;
    if (!mStoreScheduled) {
        mStoreScheduled = true;
        mStorePool.start([this] { storeReady(); });
    }
}

// The store thread: every feed ready at that moment goes into one
// transaction. Should it fail, each is stored again in its own, so a bad
// feed costs only itself.
void MVSyndrill::storeReady()
{
    for (;;) {
        QList<std::shared_ptr<ParsedFeed>> batch;
        {
            QMutexLocker lock(&mReadyLock);
            batch.swap(mReady);
            if (batch.isEmpty()) {
                mStoreScheduled = false;
                return;
            }
        }
        // A forgotten feed is not stored: its node and perhaps its stored
        // rows are gone.
        QList<std::shared_ptr<ParsedFeed>> dropped;
        for (auto it = batch.begin(); it != batch.end();) {
            if ((*it)->dropped) {
                dropped << *it;
                it = batch.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto &feed : std::as_const(dropped)) {
            feed->analyzer.reset();
            QFile::remove(feed->partial);
            QMetaObject::invokeMethod(this, [this, feed] { finishParsed(feed); }, Qt::QueuedConnection);
        }
        if (batch.isEmpty())
            continue;
        // Counted here, not on the main thread, which only shows it; and
        // inside the feed's transaction, under the store's lock, so that it
        // never holds a write of another thread that may yet be undone (a
        // merge that is then cancelled).
        const auto countUnread = [](const std::shared_ptr<ParsedFeed> &feed) {
            feed->writesBeforeCount = feed->store->outsideWrites();
            feed->unread = feed->store->countUnreadRows(feed->feedURL);
        };
        DatabaseTool *db = batch.first()->store;
        bool together = false;
        if (batch.size() > 1 && std::all_of(batch.cbegin(), batch.cend(), [db](const auto &f) { return f->store == db; })) {
            DatabaseTool::Transaction transaction(db);
            if (transaction.ok()) {
                for (const auto &feed : std::as_const(batch)) {
                    StoreFeed(db, feed->analyzer.get(), feed->feedURL, feed->historyDays);
                    countUnread(feed);
                }
                together = transaction.commit();
            }
        }
        for (const auto &feed : std::as_const(batch)) {
            if (together) {
                feed->stored = true;
            } else {
                DatabaseTool::Transaction transaction(feed->store);
                if (transaction.ok()) {
                    StoreFeed(feed->store, feed->analyzer.get(), feed->feedURL, feed->historyDays);
                    countUnread(feed);
                    feed->stored = transaction.commit();
                }
            }
            ChannelInfo *channel = feed->analyzer->channelInfo();
            feed->title = channel->title();
            feed->link = channel->link();
            feed->analyzer.reset();
            // The cache takes the download only once it is stored: a feed
            // whose store failed is fetched again next time. One whose file
            // could not take the place of the cached copy keeps its stored
            // entries, and the older copy (or what is in its place, which
            // holds none) has it fetched again next time.
            if (!feed->stored) {
                QFile::remove(feed->partial);
            } else if (std::rename(QFile::encodeName(feed->partial).constData(),
                                   QFile::encodeName(feed->cached).constData())
                       != 0) {
                feed->cacheError = FeedCacheFile::errorText(errno);
                feed->cacheNotReplaced = true;
                QFile::remove(feed->partial);
            }
            QMetaObject::invokeMethod(this, [this, feed] { finishParsed(feed); }, Qt::QueuedConnection);
        }
    }
}

void MVSyndrill::finishParsed(const std::shared_ptr<ParsedFeed> &feed)
{
    mParsing.remove(feed->loadId);
    KTree *node = mLoadNodes.value(feed->loadId);
    if (feed->cacheNotReplaced)
        tellCachedCopyNotReplaced(feed->feedURL, feed->cached, feed->cacheError);
    else if (!feed->cacheError.isEmpty())
        tellCacheFailure(feed->feedURL, feed->cacheError);
    if (!node || !mInPass.contains(node) || feed->dropped)
        return;
    if (!feed->stored) {
        doProgressWithoutLoad(FeedLoadError, node);
        return;
    }
    // A read mark written since the count makes it stale: the outline then
    // counts the feed itself.
    const bool countHolds = feed->store && feed->store->outsideWrites() == feed->writesBeforeCount;
    finishStored(node, feed->title, feed->link, countHolds ? feed->unread : -1);
}

bool MVSyndrill::rssAnalyzerDidParsed(FeedAnalyzer *analyzer, const QString &feedURL, KTree *node)
{
    if (!node)
        return false;
    DatabaseTool *db = DatabaseTool::defaultDatabase();
    ChannelInfo *channel = analyzer ? analyzer->channelInfo() : nullptr;
    if (!db || !channel) {
        doProgressWithoutLoad(FeedLoadError, node);
        return false;
    }
    DatabaseTool::Transaction transaction(db);
    if (!transaction.ok()) {
        doProgressWithoutLoad(FeedLoadError, node);
        return false;
    }
    StoreFeed(db, analyzer, feedURL, static_cast<int>(UserDefaultIntegerForKey(cHistoryDays)));
    if (!transaction.commit()) {
        doProgressWithoutLoad(FeedLoadError, node);
        return false;
    }
    finishStored(node, channel->title(), channel->link());
    return true;
}

void MVSyndrill::finishStored(KTree *node, const QString &title, const QString &link, int unread)
{
    QVariantMap dictionary = MVTree::dictionary(node);
    const QVariantMap before = dictionary;
    if (!title.isNull())
        dictionary.insert(kBaseTitle, title);
    if (!link.isNull())
        dictionary.insert(kUri, link);
    // Of the two only the title is kept in the tree file. The home-page link
    // is not, so every node read from the file gains it at its first
    // download: no change the file could hold.
    const bool treeChanged = dictionary.value(kBaseTitle) != before.value(kBaseTitle);

    dictionary.insert(kLoading, FeedLoadIdle);
    node->setObject(dictionary);
    mInPass.remove(node);
    endLoad(node);
    if (unread >= 0 && mDelegate && mCountMethod.isValid())
        mCountMethod.invoke(mDelegate, Qt::DirectConnection, Q_ARG(KTree *, node), Q_ARG(int, unread));
    else
        notify(node);
    // Before the progress, which may end the pass and with it write the tree.
    if (treeChanged)
        treeDidChange();
    updateProgress();
}

void MVSyndrill::treeDidChange()
{
    mTreeChanged = true;
    // Outside a pass (a feed stored directly) nothing gathers the changes.
    if (mQueueCount == 0) {
        writeChangedTree();
        return;
    }
    if (!mTreeWriteTimer.isActive())
        mTreeWriteTimer.start();
}

void MVSyndrill::writeChangedTree()
{
    mTreeWriteTimer.stop();
    if (!std::exchange(mTreeChanged, false))
        return;
    if (oRSSMain)
        oRSSMain->writeTreeData();
}

QDateTime MVSyndrill::createHistoryDate(const QDateTime &date) const
{
    return HistoryDate(date, static_cast<int>(UserDefaultIntegerForKey(cHistoryDays)));
}

void MVSyndrill::doProgressWithoutLoad(int state, KTree *node)
{
    setLoading(node, state);
    mInPass.remove(node);
    mServerDates.remove(node);
    endLoad(node);
    notify(node);
    updateProgress();
}

void MVSyndrill::updateProgress()
{
    ++mFinishedCount;
    if (mPanel)
        mPanel->setValue(mFinishedCount);
    startWaiting(1);
}

void MVSyndrill::startWaiting(int freedConnections)
{
    // Each finished feed frees a connection for the oldest waiting one. A
    // start that fails at once finishes inside this loop; the loop, not the
    // call stack, takes care of the next.
    mPendingStarts += freedConnections;
    if (mInUpdate)
        return;
    mInUpdate = true;
    while (mPendingStarts > 0) {
        --mPendingStarts;
        KTree *next = nullptr;
        {
            QMutexLocker lock(&mQueueLock);
            if (!mWaitQueue.isEmpty())
                next = mWaitQueue.takeFirst();
        }
        if (next) {
            setLoading(next, FeedLoadLoading);
            startLoading(next);
        }
    }
    mInUpdate = false;
    checkProgress();
}

bool MVSyndrill::checkProgress()
{
    if (mHandingOver || mInUpdate || mFinishedCount != mQueueCount)
        return false;
    mQueueCount = 0;
    mFinishedCount = 0;
    mInPass.clear();
    mServerDates.clear();
    for (auto it = mLoadIds.cbegin(); it != mLoadIds.cend(); ++it) {
        if (const std::shared_ptr<ParsedFeed> feed = mParsing.take(it.value()).lock())
            feed->dropped = true;
    }
    mLoadIds.clear();
    mLoadNodes.clear();
    {
        QMutexLocker lock(&mQueueLock);
        mWaitQueue.clear();
    }
    if (mIsCanceled) {
        if (mPanel)
            mPanel->stop();
        mIsCanceled = false;
    }
    if (mPanel) {
        mPanel->hide();
        mPanel->setCancelAction(nullptr, nullptr);
    }
    mIsDone = true;
    writeChangedTree();
    // Fold the pass's log back into the store, behind its last feed, so
    // that the files do not stay far larger than the pages in use.
    if (DatabaseTool *db = DatabaseTool::defaultDatabase())
        mStorePool.start([db] { db->checkpoint(); });
    // The pass is over before anyone hears of it: an observer may start the
    // next one.
    const int unreadAtStart = mUnreadCount;
    mUnreadCount = -1;
    if (mIsStopping)
        return true;
    NotificationCenter::defaultCenter().post(NSOutlineViewSelectionDidChangeNotification);
    const int unread = oRSSMain ? oRSSMain->numberOfUnreadEntries() : 0;
    if (unread != unreadAtStart)
        PostMVNotification(MVRSSDidReloadNotification, nullptr);
    return true;
}

void MVSyndrill::cancelLoadRSS(QObject *)
{
    if (mQueueCount == 0)
        return; // no pass to cancel
    mIsCanceled = true;
    if (mPanel) {
        mPanel->setMessage(tr("canceling..."));
        mPanel->start();
    }
    QList<KTree *> waiting;
    {
        QMutexLocker lock(&mQueueLock);
        Log::write("[mWaitQueue count] = %d", mWaitQueue.size());
        waiting.swap(mWaitQueue);
    }
    for (KTree *node : waiting) {
        setLoading(node, FeedLoadIdle);
        mInPass.remove(node);
        notify(node);
    }
    mFinishedCount += static_cast<int>(waiting.size());
    if (mPanel)
        mPanel->setValue(mFinishedCount);
    // The running transfers end as cancelled, their feeds idle, and with
    // them the pass.
    if (!checkProgress())
        NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
}

int MVSyndrill::endState(const KCurlResult &result) const
{
    // Other parts cancel transfers too (the synchronisation's Cancel, a
    // quit): only the pass's own Cancel is no failure of the feed.
    return result.resultCode == KCurlCancelled && mIsCanceled ? FeedLoadIdle : FeedLoadError;
}

int MVSyndrill::freeConnections()
{
    // A connection is held by a feed handed over that has neither finished
    // nor is waiting; one whose start failed at once holds none.
    qsizetype waiting = 0;
    {
        QMutexLocker lock(&mQueueLock);
        waiting = mWaitQueue.size();
    }
    const qint64 connections = UserDefaultIntegerForKey(cMaxConnection) + 1;
    const qint64 running = mQueueCount - mFinishedCount - waiting;
    return static_cast<int>(std::max<qint64>(connections - running, 0));
}

void MVSyndrill::tellCacheFailure(const QString &feedURL, const QString &reason)
{
    Log::write("Could not write the download of %@ to the disk: %@", feedURL, reason);
    if (!std::exchange(mCacheFailureTold, true))
        ExceptionAlert::postAlert(QString(), tr("Downloaded feeds could not be written to the disk (%1).").arg(reason));
}

void MVSyndrill::tellCachedCopyNotReplaced(const QString &feedURL, const QString &cached, const QString &reason)
{
    Log::write("Stored %@, but could not put its download in place of %@: %@", feedURL, cached, reason);
    if (!std::exchange(mCacheFailureTold, true))
        ExceptionAlert::postAlert(QString(), tr("A downloaded feed was stored, but could not take the place of its "
                                                "cached copy %1 (%2): it is downloaded again next time.")
                                                 .arg(cached, reason));
}

void MVSyndrill::forgetNodes(const QList<KTree *> &nodes)
{
    // Every node at or below the given ones; the nodes are only compared,
    // never read, once found not to be held.
    QSet<KTree *> gone;
    QList<KTree *> pending;
    for (KTree *node : nodes) {
        if (node)
            pending << node;
    }
    while (!pending.isEmpty()) {
        KTree *node = pending.takeLast();
        gone.insert(node);
        pending << node->children();
    }
    int forgotten = 0;
    {
        QMutexLocker lock(&mQueueLock);
        mWaitQueue.removeIf([&gone](KTree *node) { return gone.contains(node); });
    }
    const QList<KTree *> held(mInPass.cbegin(), mInPass.cend());
    for (KTree *node : held) {
        if (!gone.contains(node))
            continue;
        mInPass.remove(node);
        mServerDates.remove(node);
        endLoad(node);
        setLoading(node, FeedLoadIdle);
        ++forgotten;
    }
    if (forgotten == 0)
        return;
    mFinishedCount += forgotten;
    if (mPanel)
        mPanel->setValue(mFinishedCount);
    // Later, and only for the pass the feeds belonged to.
    QMetaObject::invokeMethod(
        this,
        [this, pass = mPassNumber] {
            if (pass == mPassNumber && mQueueCount != 0)
                startWaiting(freeConnections()); // at most the waiting ones start
        },
        Qt::QueuedConnection);
}

void MVSyndrill::stopPass()
{
    if (mQueueCount == 0)
        return;
    mIsStopping = true;
    // Nothing starts from here on, and a HEAD's answer would start no
    // download.
    mIsCanceled = true;
    QList<KTree *> stopped;
    {
        QMutexLocker lock(&mQueueLock);
        stopped.swap(mWaitQueue);
    }
    // Running transfers are let go: whatever they report is dropped. A
    // download the workers hold is kept.
    for (KTree *node : std::as_const(mInPass)) {
        const quint64 id = mLoadIds.value(node);
        if (id == 0 || !mParsing.contains(id))
            stopped << node;
    }
    for (KTree *node : std::as_const(stopped)) {
        if (!mInPass.remove(node))
            continue;
        mServerDates.remove(node);
        endLoad(node);
        setLoading(node, FeedLoadIdle);
        notify(node);
        ++mFinishedCount;
    }
    if (mPanel)
        mPanel->setValue(mFinishedCount);
    // The workers finish what they hold; their outcomes, queued to this
    // thread, are taken in now, and the last of them ends the pass.
    mParsePool.waitForDone();
    mStorePool.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Unless that ended it already, anything still held (a parse whose
    // outcome never came) ends as stopped, and with it the pass.
    if (mQueueCount != 0) {
        const QList<KTree *> left(mInPass.cbegin(), mInPass.cend());
        for (KTree *node : left) {
            mInPass.remove(node);
            endLoad(node);
            setLoading(node, FeedLoadIdle);
        }
        mFinishedCount = mQueueCount;
        checkProgress();
    }
    mIsStopping = false;
}
