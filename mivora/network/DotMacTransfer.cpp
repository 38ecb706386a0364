/*
 * Builds the online-disk URLs for a file. baseURL() checks the configured base. pathSegments()
 * splits the configured folder path and rejects empty, "." and ".." parts. folderURLs() appends
 * the user name and each folder, giving one URL per level, and remotePath() and remoteFolders()
 * build on that list. create() refuses an empty file name, user name or password.
 */
#include "DotMacTransfer.h"

#include "MivoraKeys.h"
#include "UserDefaultForKey.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

QString segment(const QString &text)
{
    // Encodes "/" too, so a name stays one segment; for example "a b/c" becomes "a%20b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

std::unique_ptr<DotMacTransfer> DotMacTransfer::create(const QString &filename, const QString &username,
                                                       const QString &password)
{
    if (filename.isEmpty() || username.isEmpty() || password.isEmpty())
        return nullptr;
    return std::unique_ptr<DotMacTransfer>(new DotMacTransfer(filename, username, password));
}

QString DotMacTransfer::baseURL()
{
    const QString text = UserDefaultStringForKey(cOnlineDiskURL).trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A query or fragment is refused because the segments are appended to the text of the base,
    // which would put them after "?" or "#".
    if (text.isEmpty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    // FullyEncoded, so the base has the same encoding as the percent-encoded segments joined to
    // it.
    QString base = url.toString(QUrl::FullyEncoded);
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

bool DotMacTransfer::pathSegments(const QString &path, QStringList *segments, QString *error)
{
    segments->clear();
    // An empty path means no folders: files go straight under the user's folder.
    if (path.isEmpty())
        return true;
    // A leading, trailing or doubled "/" gives an empty part and fails. "." and ".." survive
    // percent-encoding unchanged, so they are refused.
    for (const QString &part : path.split(u'/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            if (error)
                *error = QCoreApplication::translate("DotMacTransfer", "The folder on the online disk is not "
                                                                       "usable: %1")
                             .arg(path);
            return false;
        }
        *segments << part;
    }
    return true;
}

bool DotMacTransfer::folderURLs(QStringList *urls, QString *error) const
{
    const QString base = baseURL();
    if (base.isNull()) {
        if (error)
            *error = QCoreApplication::translate("DotMacTransfer", "No online disk is set.");
        return false;
    }
    QStringList folders;
    if (!pathSegments(UserDefaultStringForKey(cPath), &folders, error))
        return false;
    folders.prepend(mUsername);
    // The user name goes through the same "." and ".." test as the path; create() has already
    // refused an empty one.
    if (mUsername == QLatin1String(".") || mUsername == QLatin1String("..")) {
        if (error)
            *error = QCoreApplication::translate("DotMacTransfer", "The user name is not usable.");
        return false;
    }
    QString url = base;
    urls->clear();
    for (const QString &folder : std::as_const(folders)) {
        url += segment(folder) + u'/';
        *urls << url;
    }
    return true;
}

QString DotMacTransfer::remotePath(const QString &filename, QString *error) const
{
    QStringList urls;
    if (!folderURLs(&urls, error))
        return {};
    // last() is the deepest folder; the list always has one entry at least, the user's.
    return urls.last() + segment(filename);
}

QStringList DotMacTransfer::remoteFolders() const
{
    QStringList urls;
    // The error text is dropped; any failure gives an empty list.
    return folderURLs(&urls, nullptr) ? urls : QStringList();
}
