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

using XMLSourceText::Markup;
using XMLSourceText::pastTerminator;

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

// Past the white space at `p`: the ASCII white space every parser skips
// between nodes, whatever the locale.
const char* pastSpace(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    return p;
}

} // namespace

bool XMLDepthScanner::surelyWithin(QByteArrayView text, const Limits& limits)
{
    // Every start tag and every other node but text begins with its own "<",
    // every text run is followed by one (or by the end), and every attribute
    // the measure counts holds its own "=". So fewer than `open` "<" and
    // `equals` "=" bound each figure the measure gives.
    const int open = std::min(limits.depth, limits.elements);
    const int equals = limits.attributes;
    const qint64 nodes = 2 * qint64(open) + 1 + equals;
    if (nodes > limits.nodes || (2 * qint64(open) + 1) * (qint64(open) + 1) > limits.nodeDepths)
        return false;
    const char* const begin = text.data();
    return fewerThan(begin, begin + text.size(), open, equals);
}

int XMLDepthScanner::maxDepth(QByteArrayView text, int limit)
{
    constexpr int kNone = std::numeric_limits<int>::max();
    return measure(text, {limit, kNone, kNone}, Reader::Library).depth;
}

XMLDepthScanner::Shape XMLDepthScanner::measure(QByteArrayView text, const Limits& limits,
                                                Reader reader)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    int depth = 0;
    Shape shape;
    // Counts a node below `depth` open elements; false once a limit is
    // passed.
    const auto node = [&shape, &limits](int openAbove) {
        ++shape.nodes;
        shape.nodeDepths += openAbove + 1;
        return shape.nodes <= limits.nodes && shape.nodeDepths <= limits.nodeDepths;
    };

    while (p < end) {
        // Text up to the next markup: a node unless it is all white space.
        p = pastSpace(p, end);
        if (p == end)
            break;
        if (*p != '<') {
            if (!node(depth))
                return shape;
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
            if (!p)
                break;
        }
        const Markup kind = XMLSourceText::markupAt(p, end);
        // An end tag closes an element; outside every element the library
        // takes it for other markup.
        if (kind == Markup::EndTag && depth > 0) {
            --depth;
            p = pastTerminator(p + 2, end, ">");
            continue;
        }
        if (!node(depth))
            return shape;
        if (kind == Markup::StartTag) {
            // Up to its '>', stepping over quoted attribute values. Each
            // attribute either parser accepts has an "=" outside them.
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
            shape.nodes += attributes;
            if (shape.nodes > limits.nodes)
                return shape;
            if (++shape.elements > limits.elements)
                return shape;
            const bool selfClosing = q < end && q[-1] == '/';
            if (!selfClosing && ++depth > shape.depth) {
                shape.depth = depth;
                if (shape.depth > limits.depth)
                    return shape;
            }
            p = q < end ? q + 1 : end;
        } else if (kind == Markup::Instruction && reader == Reader::Stream) {
            p = pastTerminator(p + 2, end, "?>");
        } else {
            p = XMLSourceText::pastRawMarkup(kind, p, end);
        }
    }
    return shape;
}
