#include "XMLDepthScanner.h"

#include "XMLSourceText.h"

#include <algorithm>
#include <cstring>
#include <limits>

// SSE2 is always there on x86-64; other processors take the portable count
// (as does a build that defines SYNDRILL_PORTABLE_SCAN).
#if defined(__SSE2__) && !defined(SYNDRILL_PORTABLE_SCAN)
#define SYNDRILL_SSE2_SCAN 1
#include <emmintrin.h>
#else
#define SYNDRILL_SSE2_SCAN 0
#endif

namespace {

using XMLSourceText::isNameStart;
using XMLSourceText::startsWith;
using XMLSourceText::startsWithNoCase;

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

// Whether [p, end) holds fewer than `mostOpen` "<" and fewer than
// `mostEquals` "=". Sixteen bytes at a time with SSE2 (a long text is
// counted in blocks of about 4 KB), else one occurrence at a time through
// memchr.
bool fewerThan(const char* p, const char* end, int mostOpen, int mostEquals)
{
#if SYNDRILL_SSE2_SCAN
    // Each byte of an accumulator counts the matches at its place, at most
    // 255 blocks of sixteen bytes, before it is added up.
    const __m128i open = _mm_set1_epi8('<');
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i zero = _mm_setzero_si128();
    const auto sum = [&zero](__m128i counts) {
        const __m128i halves = _mm_sad_epu8(counts, zero);
        return _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4);
    };
    int opens = 0;
    int equalSigns = 0;
    while (end - p >= 16) {
        __m128i openCounts = zero;
        __m128i equalsCounts = zero;
        for (int block = 0; block < 255 && end - p >= 16; ++block, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            openCounts = _mm_sub_epi8(openCounts, _mm_cmpeq_epi8(bytes, open));
            equalsCounts = _mm_sub_epi8(equalsCounts, _mm_cmpeq_epi8(bytes, equals));
        }
        opens += sum(openCounts);
        equalSigns += sum(equalsCounts);
        if (opens >= mostOpen || equalSigns >= mostEquals)
            return false;
    }
    for (; p < end; ++p) {
        opens += *p == '<';
        equalSigns += *p == '=';
    }
    return opens < mostOpen && equalSigns < mostEquals;
#else
    const auto fewer = [end](const char* from, char c, int most) {
        for (int count = 0; from < end; ++from, ++count) {
            if (count >= most)
                return false;
            from = static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
            if (!from)
                break;
        }
        return true;
    };
    return fewer(p, '<', mostOpen) && fewer(p, '=', mostEquals);
#endif
}

// The rest of a name as the library reads it.
bool isNameCharacter(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// White space as the library tests for it: C's six.
bool isLibrarySpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Past the white space at `p` as the library skips it in its UTF-8 mode,
// which also passes over a byte order mark and the noncharacters U+FFFE and
// U+FFFF.
const char* skipLibrarySpace(const char* p, const char* end)
{
    while (p < end) {
        if (isLibrarySpace(*p)) {
            ++p;
            continue;
        }
        if (end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xEF) {
            const unsigned char b1 = static_cast<unsigned char>(p[1]);
            const unsigned char b2 = static_cast<unsigned char>(p[2]);
            if ((b1 == 0xBB && b2 == 0xBF) || (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF))) {
                p += 3;
                continue;
            }
        }
        break;
    }
    return p;
}

// Past the attribute at `p` inside a declaration, read the way the library
// reads the attributes of a start tag: a name, "=", and a value in quotes or
// up to white space, "/" or ">". Null where the library gives up, which ends
// its reading of the whole document.
const char* pastDeclarationAttribute(const char* p, const char* end)
{
    while (p < end && isNameCharacter(static_cast<unsigned char>(*p)))
        ++p;
    p = skipLibrarySpace(p, end);
    if (p == end || *p != '=')
        return nullptr;
    p = skipLibrarySpace(p + 1, end);
    if (p == end)
        return nullptr;
    if (*p == '"' || *p == '\'') {
        const void* close = std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1));
        return close ? static_cast<const char*>(close) + 1 : nullptr;
    }
    for (; p < end && !isLibrarySpace(*p) && *p != '/' && *p != '>'; ++p) {
        if (*p == '"' || *p == '\'')
            return nullptr;
    }
    return p;
}

// Past the declaration at `p` ("<?xml" in any case) the way the library
// reads it: word by word up to a ">" between words, where a word that starts
// with "version", "encoding" or "standalone" (in any case) is an attribute
// whose quoted value may hold anything. Null where the library stops reading
// the document.
const char* pastLibraryDeclaration(const char* p, const char* end)
{
    p += 5;
    while (p < end) {
        if (*p == '>')
            return p + 1;
        p = skipLibrarySpace(p, end);
        if (startsWithNoCase(p, end, "version") || startsWithNoCase(p, end, "encoding")
            || startsWithNoCase(p, end, "standalone")) {
            p = pastDeclarationAttribute(p, end);
            if (!p)
                return nullptr;
        } else {
            while (p < end && *p != '>' && !isLibrarySpace(*p))
                ++p;
        }
    }
    return nullptr;
}

} // namespace

bool XMLDepthScanner::surelyWithin(const QByteArray& text, const Limits& limits)
{
    // Every start tag the measure counts begins with its own "<", and every
    // attribute it counts holds its own "=".
    const char* const begin = text.constData();
    const char* const end = begin + text.size();
    return fewerThan(begin, end, std::min(limits.depth, limits.elements), limits.attributes);
}

int XMLDepthScanner::maxDepth(const QByteArray& text, int limit)
{
    constexpr int kNone = std::numeric_limits<int>::max();
    return measure(text, {limit, kNone, kNone}, Reader::Library).depth;
}

XMLDepthScanner::Shape XMLDepthScanner::measure(const QByteArray& text, const Limits& limits,
                                                Reader reader)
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
            // A start tag: up to its '>', stepping over quoted attribute
            // values. Each attribute either parser accepts has an "=" outside
            // them.
            const char* q = p + 1;
            char quote = 0;
            int attributes = 0;
            for (; q < end; ++q) {
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                } else if (*q == '=') {
                    ++attributes;
                } else if (*q == '>') {
                    break;
                }
            }
            if (attributes > shape.attributes) {
                shape.attributes = attributes;
                if (shape.attributes > limits.attributes)
                    return shape;
            }
            if (++shape.elements > limits.elements)
                return shape;
            const bool selfClosing = q < end && q[-1] == '/';
            if (!selfClosing && ++depth > shape.depth) {
                shape.depth = depth;
                if (shape.depth > limits.depth)
                    return shape;
            }
            p = q < end ? q + 1 : end;
        } else if (reader == Reader::Stream && startsWith(p, end, "<?")) {
            p = skipPast(p + 2, end, "?>");
        } else if (reader == Reader::Library && startsWithNoCase(p, end, "<?xml")) {
            p = pastLibraryDeclaration(p, end);
            if (!p)
                break;  // the library reads nothing after it
        } else {
            // The library's other processing instructions, declarations,
            // DOCTYPE and stray '<'.
            p = skipPast(p + 1, end, ">");
        }
    }
    return shape;
}
