#pragma once

#include <cstddef>
#include <cstring>

// The small tests the structure scan and the repair make on a document's raw
// bytes, before an XML parser reads it, and the one reading of markup both
// share: they must see the text alike, and alike with the parser.
namespace XMLSourceText {

// The parser a text is prepared for and measured for.
enum class Reader {
    // The XML library (TinyXml), which parses recursively.
    Library,
    // The stream reader, which reads XML's own grammar without recursion.
    Stream,
};

// The literal's length is known when this is compiled, so the comparison is
// a few instructions rather than calls.
template <std::size_t N>
inline bool startsWith(const char* p, const char* end, const char (&literal)[N])
{
    return static_cast<std::size_t>(end - p) >= N - 1 && std::memcmp(p, literal, N - 1) == 0;
}

// Whether the text at `p` starts with `lowerLiteral`, its letters in any
// case. Only ASCII letters are folded, whatever the locale.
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

// Just past the first `terminator` at or after `p`, or `end`.
template <std::size_t N>
inline const char* pastTerminator(const char* p, const char* end, const char (&terminator)[N])
{
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, terminator[0], static_cast<std::size_t>(end - p)));
        if (!p)
            return end;
        if (startsWith(p, end, terminator))
            return p + N - 1;
        ++p;
    }
    return end;
}

// What the parsers take for the first character of an element name in their
// UTF-8 mode: an ASCII letter, an underscore or any byte from 127 up.
inline bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

// What a "<" starts where a parser looks for markup: between the nodes of a
// document or of an element's content (not inside a start tag, a comment or
// a CDATA section).
enum class Markup {
    Comment,      // "<!--"
    Cdata,        // "<![CDATA["
    Doctype,      // "<!DOCTYPE", in any case
    Instruction,  // "<?": a processing instruction or the XML declaration
    EndTag,       // "</"
    StartTag,     // "<" and a name
    Other,        // any other "<!" and a stray "<": to the library, to its first ">"
};

inline Markup markupAt(const char* p, const char* end)
{
    if (end - p < 2)
        return Markup::Other;
    switch (p[1]) {
    case '!':
        if (startsWith(p, end, "<!--"))
            return Markup::Comment;
        if (startsWith(p, end, "<![CDATA["))
            return Markup::Cdata;
        if (startsWithNoCase(p, end, "<!doctype"))
            return Markup::Doctype;
        return Markup::Other;
    case '?':
        return Markup::Instruction;
    case '/':
        return Markup::EndTag;
    default:
        return isNameStart(static_cast<unsigned char>(p[1])) ? Markup::StartTag : Markup::Other;
    }
}

// Past the end of the comment, CDATA section, end tag or other markup at `p`
// as the library reads it: a comment at the first "-->" after its "<!--"
// (so "<!-->" does not end one), a CDATA section at the first "]]>", the
// rest (a DOCTYPE and an instruction included) at their first ">"; `end`
// when that never comes. Nothing inside is read as a reference.
inline const char* pastRawMarkup(Markup kind, const char* p, const char* end)
{
    switch (kind) {
    case Markup::Comment:
        return pastTerminator(p + 4, end, "-->");
    case Markup::Cdata:
        return pastTerminator(p + 9, end, "]]>");
    default:
        return pastTerminator(p + 1, end, ">");
    }
}

} // namespace XMLSourceText
