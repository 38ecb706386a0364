#include "MVSyndrill.h"

#include "ChannelInfo.h"
#include "DatabaseTool.h"
#include "EntryInfo.h"
#include "FaviconDownloader.h"
#include "FeedAnalyzer.h"
#include "FeedAnalyzerFactory.h"
#include "FeedCacheFile.h"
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

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QUrl>
#include <QUuid>

#include <cstdio>

namespace {

const QString kUri = QStringLiteral("uri");
const QString kBaseTitle = QStringLiteral("base_title");
const QString kLoading = QStringLiteral("loading");

QString FeedURLOf(const KTree *node)
{
    return MVTree::treeObjectForKey(node, MVTree::RdfUri).toString();
}

// A server that will not answer HEAD may still serve the document.
bool RefusesHead(const KCurlResult &result)
{
    return result.resultCode == KCurlHTTPError && (result.httpCode == 405 || result.httpCode == 501);
}

} // namespace

MVSyndrill::MVSyndrill(QObject *parent) : QObject(parent) {}

MVSyndrill::~MVSyndrill() = default;

void MVSyndrill::setDelegate(QObject *delegate)
{
    mDelegate = delegate;
}

QObject *MVSyndrill::delegate() const
{
    return mDelegate;
}

void MVSyndrill::setUpdateAction(const QByteArray &action)
{
    mUpdateAction = action;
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

void MVSyndrill::notify(KTree *node)
{
    if (!mDelegate || mUpdateAction.isEmpty() || !node)
        return;
    const QByteArray signature = QMetaObject::normalizedSignature(mUpdateAction + "(KTree*)");
    if (mDelegate->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(mDelegate, mUpdateAction.constData(), Qt::DirectConnection, Q_ARG(KTree *, node));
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
        mUnreadCount = oRSSMain ? oRSSMain->numberOfUnreadEntries() : 0;
        mFinishedCount = 0;
        {
            QMutexLocker lock(&mQueueLock);
            mWaitQueue.clear();
        }
        mIsDone = false;
        mIsCanceled = false;
        if (mPanel)
            mPanel->setValue(0);
    }

    mHandingOver = true;
    for (KTree *node : nodes) {
        if (!node)
            continue;
        if (MVTree::isFeed(node)) {
            doLoadRSS(node);
            notify(node);
            continue;
        }
        for (KTree *leaf : node->allLeaves()) {
            doLoadRSS(leaf);
            notify(leaf);
        }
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
    // A connection is held by a feed handed over that has neither finished
    // nor is waiting; one whose start failed at once holds none.
    const qint64 connections = UserDefaultIntegerForKey(cMaxConnection) + 1;
    qsizetype waiting = 0;
    {
        QMutexLocker lock(&mQueueLock);
        waiting = mWaitQueue.size();
    }
    const bool startNow = mQueueCount - mFinishedCount - waiting < connections;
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
    std::unique_ptr<KCurlHead> head = KCurlHead::create(feedURL, FeedCacheFile::feedPath(feedURL));
    if (!head) {
        doProgressWithoutLoad(FeedLoadError, node);
        return false;
    }
    KCurlHead::getHeaderInBackground(std::move(head), this, QVariant::fromValue(node));
    if (mFavicons)
        mFavicons->downloadFavicon(feedURL);
    return true;
}

KTree *MVSyndrill::nodeOf(const KCurlResult &result) const
{
    KTree *node = result.object.value<KTree *>();
    return mInPass.contains(node) ? node : nullptr;
}

void MVSyndrill::kCurlDidGetHeader(std::unique_ptr<KCurlHead> curl, const QString &header,
                                   const KCurlResult &result)
{
    KTree *node = nodeOf(result);
    if (!node)
        return;
    if (result.resultCode != KCurlOK) {
        if (RefusesHead(result) && !mIsCanceled)
            startDownload(node, curl->remotePath());
        else
            doProgressWithoutLoad(FeedLoadError, node);
        return;
    }
    qint32 interval = 0;
    const LastModifiedCompare compared = MVString::compareLastModifiedDateAndFile(header, curl->localPath(), &interval);
    if (compared == LastModifiedCompare::Compared && interval <= 0) {
        doProgressWithoutLoad(FeedLoadIdle, node);
        return;
    }
    // A HEAD that came back just before a cancel starts no download.
    if (mIsCanceled) {
        doProgressWithoutLoad(FeedLoadError, node);
        return;
    }
    startDownload(node, curl->remotePath());
}

void MVSyndrill::startDownload(KTree *node, const QString &feedURL)
{
    const QString folder = FeedCacheFile::downloadFolder();
    QDir().mkpath(folder);
    QDir().mkpath(QFileInfo(FeedCacheFile::feedPath(feedURL)).path());
    const QString partial = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".feed");
    std::unique_ptr<KCurlDownload> download = KCurlDownload::create(feedURL, partial);
    if (!download) {
        doProgressWithoutLoad(FeedLoadError, node);
        return;
    }
    // Nothing larger can be parsed: stop such a download early.
    download->setMaxBodySize(SyndrillLimits::kMaxDocumentBytes);
    KCurlDownload::download(std::move(download), this, QVariant::fromValue(node));
}

void MVSyndrill::kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result)
{
    const QString feedURL = curl->remotePath();
    const QString partial = curl->localPath();
    KTree *node = nodeOf(result);
    if (!node) {
        QFile::remove(partial);
        return;
    }
    if (result.resultCode != KCurlOK) {
        doProgressWithoutLoad(FeedLoadError, node);
        return;
    }
    FeedAnalyzerFactory *factory = FeedAnalyzerFactory::defaultFeedAnalyzerFactory();
    std::unique_ptr<FeedAnalyzer> analyzer =
        factory ? factory->CreateFeedAnalyzerForURL(QUrl::fromLocalFile(partial)) : nullptr;
    if (!analyzer) {
        QFile::remove(partial);
        doProgressWithoutLoad(FeedLoadError, node);
        return;
    }
    // The cache takes the download only once it is stored: a feed whose
    // store failed is fetched again next time.
    const QString cached = FeedCacheFile::feedPath(feedURL);
    if (rssAnalyzerDidParsed(analyzer.get(), feedURL, node)
        && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(cached).constData()) == 0)
        return;
    QFile::remove(partial);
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
    db->setFeed(channel, feedURL);
    QDateTime oldest;
    for (const std::unique_ptr<EntryInfo> &entry : analyzer->entryInfos()) {
        db->setEntry(entry.get(), feedURL);
        const QDateTime date = entry->date();
        if (date.isValid() && (!oldest.isValid() || date < oldest))
            oldest = date;
    }
    if (!oldest.isValid())
        oldest = QDateTime::currentDateTime();
    db->updateHistory(feedURL, createHistoryDate(oldest));
    if (!transaction.commit()) {
        doProgressWithoutLoad(FeedLoadError, node);
        return false;
    }

    QVariantMap dictionary = MVTree::dictionary(node);
    const QVariantMap before = dictionary;
    const QString title = channel->title();
    const QString link = channel->link();
    if (!title.isNull())
        dictionary.insert(kBaseTitle, title);
    if (!link.isNull())
        dictionary.insert(kUri, link);
    const bool treeChanged = dictionary != before;

    dictionary.insert(kLoading, FeedLoadIdle);
    node->setObject(dictionary);
    mInPass.remove(node);
    notify(node);
    updateProgress();

    if (treeChanged && oRSSMain)
        oRSSMain->writeTreeData();
    return true;
}

QDateTime MVSyndrill::createHistoryDate(const QDateTime &date) const
{
    const int days = static_cast<int>(UserDefaultIntegerForKey(cHistoryDays));
    return KCalendarDate::shortCalendar(KCalendarDate::dateByAddingDay(date, -days));
}

void MVSyndrill::doProgressWithoutLoad(int state, KTree *node)
{
    setLoading(node, state);
    mInPass.remove(node);
    notify(node);
    updateProgress();
}

void MVSyndrill::updateProgress()
{
    ++mFinishedCount;
    if (mPanel)
        mPanel->setValue(mFinishedCount);

    // Each finished feed frees a connection for the oldest waiting one. A
    // start that fails at once finishes inside this loop; the loop, not the
    // call stack, takes care of the next.
    ++mPendingStarts;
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
    // The pass is over before anyone hears of it: an observer may start the
    // next one.
    const int unreadAtStart = mUnreadCount;
    mUnreadCount = -1;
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
    // The running transfers end as failures, and with them the pass.
    if (!checkProgress())
        NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
}
