#pragma once

#include <cstddef>
#include <cstring>

// The small tests the structure scan and the repair make on a document's raw
// bytes, before the XML library reads it; both must see the text alike.
namespace XMLSourceText {

// The literal's length is known when this is compiled, so the comparison is
// a few instructions rather than calls.
template <std::size_t N>
inline bool startsWith(const char* p, const char* end, const char (&literal)[N])
{
    return static_cast<std::size_t>(end - p) >= N - 1 && std::memcmp(p, literal, N - 1) == 0;
}

// Whether the text at `p` starts with `lowerLiteral`, its letters in any
// case.
template <std::size_t N>
inline bool startsWithNoCase(const char* p, const char* end, const char (&lowerLiteral)[N])
{
    if (static_cast<std::size_t>(end - p) < N - 1)
        return false;
    for (std::size_t i = 0; i < N - 1; ++i) {
        const char c = lowerLiteral[i];
        const char folded = c >= 'a' && c <= 'z' ? static_cast<char>(p[i] | 0x20) : p[i];
        if (folded != c)
            return false;
    }
    return true;
}

// What the parsers take for the first character of an element name in their
// UTF-8 mode: an ASCII letter, an underscore or any byte from 127 up.
inline bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

} // namespace XMLSourceText
