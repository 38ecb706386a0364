/*
 * Answers drag type queries and values from a pasteboard, letting a text/uri-list format satisfy
 * urlType and passing every other type on to Pasteboard. Without a pasteboard each query gives
 * false or an empty value.
 */
#include "KDraggingInfo.h"

#include "Pasteboard.h"

#include <QMimeData>

namespace {

const QString sgUriListType = QStringLiteral("text/uri-list");

} // namespace

bool KDraggingInfo::hasType(const QString &type) const
{
    if (!mPasteboard)
        return false;
    // The uri-list format is checked first, so urlType is reported even when Pasteboard alone
    // would not report it.
    if (type == urlType && mPasteboard->hasFormat(sgUriListType))
        return true;
    return Pasteboard::hasType(mPasteboard, type);
}

QVariant KDraggingInfo::propertyList(const QString &type) const
{
    if (!mPasteboard)
        return {};
    if (type == urlType && mPasteboard->hasFormat(sgUriListType))
        return urlList();
    return Pasteboard::propertyList(mPasteboard, type);
}

// A uri-list is lines ended by CRLF (or LF alone), "#" starting a comment.
QVariant KDraggingInfo::urlList() const
{
    const QByteArray bytes = mPasteboard->data(sgUriListType);
    // Data larger than maxUriListBytes gives an empty value, not a partial list.
    if (bytes.size() > maxUriListBytes)
        return {};
    QVariantList urls;
    // Splitting on LF and trimming removes the CR of each CRLF ending; blank lines and comment
    // lines are skipped.
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        urls.append(QString::fromUtf8(text));
    }
    return urls;
}
