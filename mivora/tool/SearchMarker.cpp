#include "SearchMarker.h"

namespace {

// The text before ends inside an opened tag: a "<" with no ">" after it.
bool opensTag(QStringView before)
{
    const qsizetype open = before.lastIndexOf(u'<');
    return open >= 0 && before.indexOf(u'>', open) < 0;
}

// The text after closes that tag before any new one begins.
bool closesTag(QStringView after)
{
    const qsizetype close = after.indexOf(u'>');
    if (close < 0)
        return false;
    const qsizetype open = after.indexOf(u'<');
    return open < 0 || close < open;
}

} // namespace

QString SearchMarker::replaceSearchKeyword(const SearchMatch &match, const QString &)
{
    if (match.text.isEmpty())
        return {};
    if (opensTag(match.before) && closesTag(match.after))
        return match.text.toString();
    return QStringLiteral("<span class='search'>%1</span>").arg(match.text);
}
