#pragma once

#include <QString>

// Operations that change a text in place.
namespace KMutableString {

// Removes every backslash.
void deleteEscapeCharacter(QString &text);

} // namespace KMutableString
