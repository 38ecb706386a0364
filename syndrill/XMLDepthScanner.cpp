#include "XMLDepthScanner.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The literal's length is known when this is compiled, so the comparison is
// a few instructions rather than calls.
template <size_t N>
bool startsWith(const char* p, const char* end, const char (&literal)[N])
{
    return static_cast<size_t>(end - p) >= N - 1 && std::memcmp(p, literal, N - 1) == 0;
}

// Just past the first `terminator` at or after `p`, or `end`.
template <size_t N>
const char* skipPast(const char* p, const char* end, const char (&terminator)[N])
{
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, terminator[0], static_cast<size_t>(end - p)));
        if (!p)
            return end;
        if (startsWith(p, end, terminator))
            return p + N - 1;
        ++p;
    }
    return end;
}

// What the parser takes for the first character of an element name in its
// UTF-8 mode: an ASCII letter, an underscore or any byte from 127 up.
bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

} // namespace

bool XMLDepthScanner::surelyWithin(const QByteArray& text, int depthLimit, int elementLimit)
{
    // Every start tag the measure counts begins with its own "<".
    const qsizetype most = std::min(depthLimit, elementLimit);
    const char* p = text.constData();
    const char* const end = p + text.size();
    for (qsizetype count = 0; p < end; ++p, ++count) {
        if (count >= most)
            return false;
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!p)
            break;
    }
    return true;
}

int XMLDepthScanner::maxDepth(const QByteArray& text, int limit)
{
    return measure(text, limit, std::numeric_limits<int>::max()).depth;
}

XMLDepthScanner::Shape XMLDepthScanner::measure(const QByteArray& text, int depthLimit,
                                                int elementLimit)
{
    const char* p = text.constData();
    const char* const end = p + text.size();
    int depth = 0;
    Shape shape;

    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!p)
            break;
        if (startsWith(p, end, "<!--")) {
            p = skipPast(p + 4, end, "-->");
        } else if (startsWith(p, end, "<![CDATA[")) {
            p = skipPast(p + 9, end, "]]>");
        } else if (startsWith(p, end, "</")) {
            if (depth > 0)
                --depth;
            p = skipPast(p + 2, end, ">");
        } else if (p + 1 < end && isNameStart(static_cast<unsigned char>(p[1]))) {
            // A start tag: up to its '>', stepping over quoted attribute values.
            const char* q = p + 1;
            char quote = 0;
            for (; q < end; ++q) {
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
            }
            if (++shape.elements > elementLimit)
                return shape;
            const bool selfClosing = q < end && q[-1] == '/';
            if (!selfClosing && ++depth > shape.depth) {
                shape.depth = depth;
                if (shape.depth > depthLimit)
                    return shape;
            }
            p = q < end ? q + 1 : end;
        } else {
            // Declarations, processing instructions, DOCTYPE and stray '<'.
            p = skipPast(p + 1, end, ">");
        }
    }
    return shape;
}
