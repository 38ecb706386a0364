/*
 * Strips every backslash in place, doubled ones included.
 */
#include "KMutableString.h"

namespace KMutableString {

void deleteEscapeCharacter(QString &text)
{
    text.remove(u'\\');
}

} // namespace KMutableString
