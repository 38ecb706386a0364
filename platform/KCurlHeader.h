#pragma once

#include <QString>

// Reading the header text a HEAD hands back.
namespace KCurlHeader {

// The value of the first field of that name (names compare without regard to
// case), trimmed; null when the header has no such field.
QString headerValueForKey(const QString &header, const QString &key);

} // namespace KCurlHeader
