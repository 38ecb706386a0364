#include "FeedCacheFile.h"

#include "MVString.h"
#include "SupportFolder.h"

#include <QCryptographicHash>

namespace FeedCacheFile {

QString fileName(const QString &url, const QString &extension)
{
    const QString name = MVString::uriToFilename(url);
    const QString suffix = extension.isEmpty() ? QString() : u'.' + extension;
    if ((name + suffix).toUtf8().size() <= kMaxNameBytes)
        return name + suffix;

    const QString hash =
        u'_' + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    const qsizetype room = kMaxNameBytes - (hash + suffix).toUtf8().size();
    QString head;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        // Whole characters only: a surrogate pair goes in or stays out as one.
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const qsizetype size = name.mid(i, length).toUtf8().size();
        if (bytes + size > room)
            break;
        head += name.mid(i, length);
        bytes += size;
        i += length;
    }
    return head + hash + suffix;
}

QString feedPath(const QString &url)
{
    return SupportFolder::filePath(QStringLiteral("cache/feed/") + fileName(url));
}

QString downloadFolder()
{
    return SupportFolder::filePath(QStringLiteral("tmp"));
}

} // namespace FeedCacheFile
