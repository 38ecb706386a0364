/*
 * Caches feed site icons on disk and in memory. The constructor loads every ".ico" file of the
 * folder into mFavicons, keyed by IconKey. downloadFavicon runs at most fetchesAtOnce fetches and
 * queues the rest once each. Each fetch looks up the home page, sends a HEAD for the icon URL,
 * downloads to a temporary file when the date comparison asks for it, and renames a decoded image
 * over the icon. mPending counts running HEADs and downloads, and every callback refills free
 * slots from the queue on exit. mLock guards mFavicons, which favicon() reads from other threads.
 */
#include "MVFavicon.h"

#include "DatabaseTool.h"
#include "FeedCacheFile.h"
#include "KCurlDownload.h"
#include "KCurlHead.h"
#include "MVString.h"
#include "SupportFolder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QScopeGuard>

#include <cstdio>

namespace {

// Without the dot; the code adds it.
const QString kIconSuffix = QStringLiteral("ico");
// Decoding a small file may still ask for a huge picture; this bounds it.
constexpr int kAllocationLimitMB = 64;

QString StoredHomePage(const QString &feedURL)
{
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    return store ? store->feedLink(feedURL) : QString();
}

// The icon's key: its file name without ".ico" (cut with a hash when the
// URL is long, as every cache file name is).
QString IconKey(const QString &feedURL)
{
    QString name = FeedCacheFile::fileName(feedURL, kIconSuffix);
    // Removes ".ico" (suffix plus dot), giving the same key that completeBaseName yields for the
    // file in scanFolder, so scanned and fetched icons share keys.
    name.chop(kIconSuffix.size() + 1);
    return name;
}

QImage ReadImage(QIODevice *device)
{
    QImageReader reader(device);
    // Decided from the bytes: the temporary download has no suffix, and a ".ico" file may hold
    // another format.
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMB);
    QImage image;
    // A read that succeeds but gives an empty or zero-sized image counts as no image.
    if (!reader.read(&image) || image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    return image;
}

} // namespace

MVFavicon &MVFavicon::shared()
{
    // Never destroyed: transfers may still report while the program ends.
    static MVFavicon *s_self = new MVFavicon(QString());
    return *s_self;
}

MVFavicon::MVFavicon(const QString &folder) : mFolder(folder), mHomePage(StoredHomePage)
{
    scanFolder();
    // Loaded from the program's resources; favicon() returns it for any feed with no icon.
    mDefaultFavicon = QImage(QStringLiteral(":/mivora/default_favicon.png"));
}

MVFavicon::~MVFavicon() = default;

void MVFavicon::setHomePageLookup(HomePageLookup lookup)
{
    // A null lookup brings back the stored-link default instead of leaving no lookup.
    mHomePage = lookup ? std::move(lookup) : HomePageLookup(StoredHomePage);
}

QString MVFavicon::folder() const
{
    // An empty mFolder is resolved at every call rather than stored.
    return mFolder.isEmpty() ? SupportFolder::filePath(QStringLiteral("cache/favicon")) : mFolder;
}

void MVFavicon::scanFolder()
{
    const QFileInfoList files =
        QDir(folder()).entryInfoList({QStringLiteral("*.") + kIconSuffix}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        // A non-empty file that does not decode stays on disk but is not loaded, so its feed gets
        // the default image.
        if (file.size() == 0) {
            QFile::remove(file.filePath());
            continue;
        }
        const QImage image = imageFromFile(file.filePath());
        if (!image.isNull())
            mFavicons.insert(file.completeBaseName(), image);
    }
}

QString MVFavicon::iconPath(const QString &feedURL) const
{
    return QDir(folder()).filePath(FeedCacheFile::fileName(feedURL, kIconSuffix));
}

QString MVFavicon::localPath(const QString &feedURL)
{
    return shared().iconPath(feedURL);
}

QImage MVFavicon::favicon(const QString &feedURL) const
{
    const QString key = IconKey(feedURL);
    // The key is computed before locking; only the table lookup is under the lock.
    QMutexLocker locker(&mLock);
    const auto found = mFavicons.constFind(key);
    return found != mFavicons.cend() ? found.value() : mDefaultFavicon;
}

void MVFavicon::removeFavicon(const QString &feedURL)
{
    // A URL with no cache name has no icon file to remove.
    if (MVString::uriToFilename(feedURL).isEmpty())
        return;
    QFile::remove(iconPath(feedURL));
    QMutexLocker locker(&mLock);
    mFavicons.remove(IconKey(feedURL));
}

QImage MVFavicon::faviconWithPath(const QString &feedURL)
{
    return shared().favicon(feedURL);
}

QUrl MVFavicon::iconURL(const QString &homePage)
{
    const QUrl page(homePage.trimmed(), QUrl::StrictMode);
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || (scheme != u"http" && scheme != u"https") || page.host().isEmpty())
        return QUrl();
    QUrl icon;
    icon.setScheme(scheme);
    icon.setHost(page.host());
    icon.setPort(page.port());
    icon.setPath(QStringLiteral("/favicon.ico"));
    return icon;
}

QImage MVFavicon::imageFromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxIconBytes)
        return QImage();
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return ReadImage(&buffer);
}

QImage MVFavicon::imageFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > maxIconBytes)
        return QImage();
    return ReadImage(&file);
}

void MVFavicon::downloadFavicon(const QString &feedURL)
{
    if (feedURL.isEmpty() || MVString::uriToFilename(feedURL).isEmpty())
        return;
    // Running fetches are counted in mPending; further requests wait in mWaiting, and mWaitingSet
    // keeps each feed in the queue once.
    if (mPending < fetchesAtOnce) {
        startFetch(feedURL);
        return;
    }
    if (!mWaitingSet.contains(feedURL)) {
        mWaitingSet.insert(feedURL);
        mWaiting.append(feedURL);
    }
}

void MVFavicon::startWaiting(const KCurlResult &ended)
{
    // A cancel stops the waiting fetches too.
    if (ended.resultCode == KCurlCancelled) {
        // Cancelled results clear the queue; other results only free a slot.
        mWaiting.clear();
        mWaitingSet.clear();
    }
    // startFetch may return without counting a fetch (no home page, no icon URL), so the loop goes
    // on to the next waiting feed.
    while (mPending < fetchesAtOnce && !mWaiting.isEmpty()) {
        const QString feedURL = mWaiting.takeFirst();
        mWaitingSet.remove(feedURL);
        startFetch(feedURL);
    }
}

void MVFavicon::startFetch(const QString &feedURL)
{
    const QString homePage = mHomePage ? mHomePage(feedURL) : QString();
    if (homePage.isEmpty())
        return;
    const QUrl icon = iconURL(homePage);
    if (icon.isEmpty())
        return;
    // The HEAD's local path is the icon file, whose date kCurlDidGetHeader compares with the
    // server's.
    std::unique_ptr<KCurlHead> head = KCurlHead::create(icon.toString(QUrl::FullyEncoded), iconPath(feedURL));
    if (!head)
        return;
    ++mPending;
    // The feed URL rides along as the result's object and is read back from result.object in both
    // callbacks.
    KCurlHead::getHeaderInBackground(std::move(head), this, feedURL);
}

void MVFavicon::kCurlDidGetHeader(std::unique_ptr<KCurlHead> curl, const QString &header,
                                  const KCurlResult &result)
{
    --mPending;
    // Whether it goes on to a download or ends here.
    const auto next = qScopeGuard([this, &result] { startWaiting(result); });
    if (!curl || result.resultCode != KCurlOK || header.isEmpty())
        return;
    qint32 interval = 0;
    const LastModifiedCompare compared =
        MVString::compareLastModifiedDateAndFile(header, curl->localPath(), &interval);
    // A positive interval means the server's date is later than the file's. A missing file date
    // (no icon yet) or a missing Last-Modified field also fetches.
    const bool fetch = (compared == LastModifiedCompare::Compared && interval > 0) ||
                       compared == LastModifiedCompare::NoFileDate || compared == LastModifiedCompare::NoField;
    if (!fetch)
        return;
    // The body goes beside the icon first, under a short name of its own:
    // the icon is replaced only by something that turns out to be one.
    const QString feedURL = result.object.toString();
    // A dot-prefixed name without ".ico", so scanFolder's "*.ico" filter never loads a
    // half-written download; the hash keeps it one name per feed.
    const QString temporary = QDir(folder()).filePath(
        QStringLiteral(".download-") +
        QString::fromLatin1(
            QCryptographicHash::hash(IconKey(feedURL).toUtf8(), QCryptographicHash::Sha1).toHex().left(16)));
    std::unique_ptr<KCurlDownload> download = KCurlDownload::create(curl->remotePath(), temporary);
    if (!download)
        return;
    // Caps the body at maxIconBytes, the same limit imageFromFile applies when reading it back.
    download->setMaxBodySize(maxIconBytes);
    ++mPending;
    KCurlDownload::download(std::move(download), this, result.object);
}

void MVFavicon::kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result)
{
    --mPending;
    const auto next = qScopeGuard([this, &result] { startWaiting(result); });
    if (!curl)
        return;
    const QString temporary = curl->localPath();
    const QString feedURL = result.object.toString();
    // A failed transfer or a body that does not decode leaves the current icon untouched and
    // removes only the temporary file.
    const QImage image = result.resultCode == KCurlOK ? imageFromFile(temporary) : QImage();
    if (image.isNull() || feedURL.isEmpty()) {
        QFile::remove(temporary);
        return;
    }
    const QString path = iconPath(feedURL);
    // rename(2) replaces the old icon in one step and keeps the date the
    // download gave the file.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return;
    }
    // Only the table update is under the lock; the file work above runs without it.
    QMutexLocker locker(&mLock);
    mFavicons.insert(IconKey(feedURL), image);
}
