/*
 * Looks a field up in header text by splitting it on '\n', taking the text before each line's
 * first colon as the name, comparing names case-insensitively and returning the first match's
 * trimmed value.
 */
#include "KCurlHeader.h"

#include <QList>
#include <QStringView>

namespace KCurlHeader {

QString headerValueForKey(const QString &header, const QString &key)
{
    for (QStringView line : QStringView(header).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        // A line with no colon, or with one at the start (no name), is skipped. The '\r' of a CRLF
        // line is removed by trimming, so "Age: 5\r" gives "5".
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            const QString value = line.mid(colon + 1).trimmed().toString();
            return value.isNull() ? QStringLiteral("") : value; // present, if empty
        }
    }
    return QString();
}

} // namespace KCurlHeader
