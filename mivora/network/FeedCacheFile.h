#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Where the reader keeps the last download of each feed.
namespace FeedCacheFile {

// The longest file name, in bytes, the file systems we run on take.
constexpr int kMaxNameBytes = 255;

// The cache file name of a URL: its uriToFilename, with the extension when
// one is given. A name that would be longer than kMaxNameBytes is cut and
// ends in "_" and a short hash of the whole name, so it stays one per URL.
QString fileName(const QString &url, const QString &extension = QString());

// The feed's cache file: support/cache/feed/<fileName(url)>.
QString feedPath(const QString &url);

// The folder downloads go to before they replace a cache file: support/tmp,
// emptied at every launch.
QString downloadFolder();

// Writes a download to a new file at the path, whole and on the disk, with
// the server's date (when valid) as its modification time; 0 when written,
// else the errno of the step that failed, with nothing left at the path.
// Any thread.
int writeDownload(const QString &path, const QByteArray &data, const QDateTime &modified);

// The text of an errno, such as "No space left on device". Any thread.
QString errorText(int error);

} // namespace FeedCacheFile
