#include "XMLSourceRepair.h"

#include "Log.h"
#include "XMLSourceText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// SSE2 is always there on x86-64; other processors take the portable scan
// (as does a build that defines SYNDRILL_PORTABLE_SCAN).
#if defined(__SSE2__) && !defined(SYNDRILL_PORTABLE_SCAN)
#define SYNDRILL_SSE2_SCAN 1
#include <emmintrin.h>
#else
#define SYNDRILL_SSE2_SCAN 0
#endif

namespace {

using XMLSourceText::Markup;
using XMLSourceText::startsWith;
using XMLSourceText::startsWithNoCase;

// The first byte at or after `p` that is a control character (below 0x20)
// or, when `withAmpersand`, an "&"; `end` when there is none. Sixteen bytes
// at a time with SSE2, else eight at a time in a plain 64-bit word.
const char* findControl(const char* p, const char* end, bool withAmpersand)
{
#if SYNDRILL_SSE2_SCAN
    // Without the ampersand, its comparison looks for a control character
    // again and adds nothing.
    const __m128i ampersand = _mm_set1_epi8(withAmpersand ? '&' : 0x1F);
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highestControl), bytes);
        const __m128i found = _mm_or_si128(control, _mm_cmpeq_epi8(bytes, ampersand));
        const int mask = _mm_movemask_epi8(found);
        if (mask != 0)
            return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#else
    // A word with none of the bytes looked for is passed over in a few
    // instructions. The tests may report a byte that is not there (a borrow
    // runs into the next byte) but never miss one; the bytes of a word that
    // may hold one are then looked at one by one.
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t x = word ^ (kOnes * '&');
        const bool mayHoldControl = ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
        const bool mayHoldAmpersand = withAmpersand && ((x - kOnes) & ~x & kHighBits) != 0;
        if (!mayHoldControl && !mayHoldAmpersand)
            continue;
        for (int i = 0; i < 8; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c < 0x20 || (withAmpersand && c == '&'))
                return p + i;
        }
    }
#endif
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || (withAmpersand && c == '&'))
            return p;
    }
    return end;
}

// The first byte at or after `p` that is an "&" or one of `a`, `b` and `c`;
// `end` when there is none. Sixteen bytes at a time with SSE2.
const char* findMarkup(const char* p, const char* end, char a, char b, char c)
{
#if SYNDRILL_SSE2_SCAN
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i named = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, ampersand), _mm_cmpeq_epi8(bytes, va)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, vb), _mm_cmpeq_epi8(bytes, vc)));
        const int mask = _mm_movemask_epi8(named);
        if (mask != 0)
            return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    for (; p < end; ++p) {
        const char x = *p;
        if (x == '&' || x == a || x == b || x == c)
            return p;
    }
    return end;
}

// `utf8` without the characters XML forbids, one run of allowed bytes at a
// time.
QByteArray withoutForbidden(const QByteArray& utf8)
{
    QByteArray out;
    out.reserve(utf8.size());
    const char* from = utf8.constData();
    const char* const to = from + utf8.size();
    while (from < to) {
        const char* run = from;
        while (run < to && !XMLSourceRepair::isForbidden(static_cast<unsigned char>(*run)))
            ++run;
        out.append(from, static_cast<qsizetype>(run - from));
        from = run < to ? run + 1 : to;
    }
    return out;
}

// Appends [from, to) to `out` as white space, its line breaks kept, so the
// lines after it keep their numbers.
void appendBlank(const char* from, const char* to, QByteArray& out)
{
    const qsizetype blankFrom = out.size();
    out.append(from, to - from);
    for (char* b = out.data() + blankFrom; b < out.data() + out.size(); ++b) {
        if (*b != '\n' && *b != '\r')
            *b = ' ';
    }
}

// The first `first` followed by `second` at or after `p`, or `end`.
const char* findPair(const char* p, const char* end, char first, char second)
{
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, first, static_cast<size_t>(end - p)));
        if (!p || p + 1 >= end)
            return end;
        if (p[1] == second)
            return p;
        ++p;
    }
    return end;
}

// Where the processing instructions of one text end: at their first "?>",
// as XML has it, whatever they hold. Two kinds end at their first ">"
// instead, as the library ends them: one whose "?>" never comes, and an XML
// declaration closed by ">" alone ("<?xml version='1.0'>"), which is one
// whose "?>" comes only after the next "<?". A declaration holds nothing
// but quoted values, so a "<?" before its "?>" means it was never closed
// there. The next "?>" is kept between calls, and "<?" is looked for only
// up to it, so a text of many instructions is searched once.
class InstructionEnds
{
public:
    explicit InstructionEnds(const char* end) : mEnd(end) {}

    // Past the end of the instruction whose "<?" is at `p`.
    const char* after(const char* p)
    {
        const char* const from = p + 2;
        if (!mClose || mClose < from)
            mClose = findPair(from, mEnd, '?', '>');
        if (mClose < mEnd && (!isDeclaration(p) || findPair(from, mClose, '<', '?') == mClose))
            return mClose + 2;
        return XMLSourceText::pastTerminator(from, mEnd, ">");
    }

private:
    // "<?xml" in any case, then white space or the end: the library's
    // declaration, not an instruction whose name only starts with "xml".
    bool isDeclaration(const char* p) const
    {
        if (!startsWithNoCase(p, mEnd, "<?xml"))
            return false;
        const char* const next = p + 5;
        return next == mEnd || *next == ' ' || *next == '\t' || *next == '\n' || *next == '\r';
    }

    const char* const mEnd;
    const char* mClose = nullptr;
};

// The start of the document's first node: past its ASCII white space.
const char* firstNode(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    return p;
}

// The end of the document type declaration starting at `p`: past its ">",
// stepping over quoted literals, and over an internal subset in brackets
// with its own literals, comments and processing instructions.
const char* endOfDoctype(const char* p, const char* end)
{
    bool inSubset = false;
    char quote = 0;
    for (p += 2; p < end; ++p) {
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (inSubset && startsWith(p, end, "<!--")) {
            const char* close = p + 4;
            while (close < end && !startsWith(close, end, "-->"))
                ++close;
            p = close < end ? close + 2 : end - 1;
        } else if (inSubset && startsWith(p, end, "<?")) {
            // A processing instruction may hold a lone quote or "]".
            const char* close = p + 2;
            while (close < end && !startsWith(close, end, "?>"))
                ++close;
            p = close < end ? close + 1 : end - 1;
        } else if (*p == '[') {
            inSubset = true;
        } else if (*p == ']') {
            inSubset = false;
        } else if (*p == '>' && !inSubset) {
            return p + 1;
        }
    }
    return end;
}

bool startsDoctype(const char* p, const char* end)
{
    return startsWithNoCase(p, end, "<!doctype");
}

// What an "&" starts, and what the repair does with it.
enum class Reference {
    Kept,         // a predefined entity or a character reference to a character
    Unknown,      // anything else: escaped, so it reads as written
    Forbidden,    // a reference to a character XML forbids: dropped
    NoCharacter,  // a reference to a code point that is no character: U+FFFD
};

struct ReferenceAt
{
    Reference kind;
    const char* end;  // past the reference's ";"
};

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'))
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// The character reference at `p` ("&#"): decimal digits or "x" and
// hexadecimal digits, then ";". The lower-case "x" only, as XML has it.
ReferenceAt characterReferenceAt(const char* p, const char* end)
{
    const char* q = p + 2;
    const bool hex = q < end && *q == 'x';
    if (hex)
        ++q;
    const char* const digits = q;
    // Past U+10FFFF the value stays there: leading digits cannot overflow it.
    constexpr uint32_t kBeyond = 0x110000;
    uint32_t value = 0;
    for (int digit; q < end && (digit = digitValue(*q, hex)) >= 0; ++q)
        value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(digit), kBeyond);
    if (q == digits || q == end || *q != ';')
        return {Reference::Unknown, p + 1};
    const char* const after = q + 1;
    if (value >= kBeyond || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE
        || value == 0xFFFF)
        return {Reference::NoCharacter, after};
    if (XMLSourceRepair::isForbidden(value))
        return {Reference::Forbidden, after};
    return {Reference::Kept, after};
}

ReferenceAt referenceAt(const char* p, const char* end)
{
    if (end - p >= 2) {
        switch (p[1]) {
        case '#':
            return characterReferenceAt(p, end);
        case 'a':
            if (startsWith(p, end, "&amp;") || startsWith(p, end, "&apos;"))
                return {Reference::Kept, p + 1};
            break;
        case 'l':
            if (startsWith(p, end, "&lt;"))
                return {Reference::Kept, p + 1};
            break;
        case 'g':
            if (startsWith(p, end, "&gt;"))
                return {Reference::Kept, p + 1};
            break;
        case 'q':
            if (startsWith(p, end, "&quot;"))
                return {Reference::Kept, p + 1};
            break;
        default:
            break;
        }
    }
    return {Reference::Unknown, p + 1};
}

// Logs the first reference to no character of a document, with its line.
void logNoCharacter(const char* begin, const char* reference, const char* referenceEnd)
{
    constexpr qsizetype kLongestShown = 32;
    const QByteArrayView text(reference, std::min<qsizetype>(referenceEnd - reference, kLongestShown));
    const auto line = 1 + std::count(begin, reference, '\n');
    Log::write("XML character reference %@ on line %d names no character: read as U+FFFD",
               text.toByteArray(), line);
}

} // namespace

XMLSourceRepair::Need XMLSourceRepair::needsRepair(QByteArrayView utf8, Reader reader)
{
    const char* const begin = utf8.data();
    const char* const end = begin + utf8.size();
    for (const char* p = findControl(begin, end, true); p < end; p = findControl(p + 1, end, true)) {
        if (*p == '&' ? referenceAt(p, end).kind != Reference::Kept
                      : isForbidden(static_cast<unsigned char>(*p)))
            return Need::Lexing;
    }
    // "!" is rare outside markup declarations: look for it, then for what
    // comes around it.
    for (const char* p = begin; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '!', static_cast<size_t>(end - p)));
        if (!p)
            break;
        if (p > begin && startsDoctype(p - 1, end))
            return Need::Lexing;
    }
    if (reader == Reader::Stream)
        return Need::Nothing;
    // Nearly every feed starts with its declaration and has no other "<?".
    const char* const leading = firstNode(begin, end);
    bool leadingInstruction = false;
    for (const char* p = begin; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '?', static_cast<size_t>(end - p)));
        if (!p)
            break;
        if (p > begin && p[-1] == '<') {
            if (p - 1 != leading)
                return Need::Lexing;
            leadingInstruction = true;
        }
    }
    return leadingInstruction ? Need::LeadingInstruction : Need::Nothing;
}

bool XMLSourceRepair::containsForbidden(QByteArrayView utf8)
{
    const char* const end = utf8.data() + utf8.size();
    for (const char* p = findControl(utf8.data(), end, false); p < end;
         p = findControl(p + 1, end, false)) {
        if (isForbidden(static_cast<unsigned char>(*p)))
            return true;
    }
    return false;
}

int XMLSourceRepair::Source::linesSkipped() const
{
    // As the library counts them: "\r\n", "\n" and "\r" each end one.
    int lines = 0;
    for (qsizetype i = 0; i < start; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

XMLSourceRepair::Source XMLSourceRepair::repair(const QByteArray& text, Reader reader)
{
    switch (needsRepair(text, reader)) {
    case Need::Nothing:
        // Nearly every feed needs nothing: hand its bytes back without a copy.
        return {text, 0};
    case Need::LeadingInstruction: {
        // Nearly every other starts with its declaration: the library starts
        // past it, with neither a copy nor a pass over the rest of the text.
        const char* const end = text.constData() + text.size();
        InstructionEnds instructions(end);
        return {text, instructions.after(firstNode(text.constData(), end)) - text.constData()};
    }
    case Need::Lexing:
        break;
    }

    // Dropped first: "<\x01?" and "<!-\x01-" must not become markup once the
    // markup has been read.
    const QByteArray utf8 = containsForbidden(text) ? withoutForbidden(text) : text;
    const bool library = reader == Reader::Library;
    const char* const begin = utf8.constData();
    const char* p = begin;
    const char* const end = p + utf8.size();
    InstructionEnds instructions(end);

    bool loggedNoCharacter = false;
    qint64 escapedAmpersands = 0;
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 16);

    // Bytes not yet copied start at `pending`; they are copied a run at a
    // time when something has to be changed.
    const char* pending = p;
    // Inside a start tag (up to its ">", stepping over quoted attribute
    // values as the depth scan does), what looks like markup is text: only
    // references are repaired there.
    bool inTag = false;
    char quote = 0;
    while (p < end) {
        p = !inTag ? findMarkup(p, end, '<', '<', '<')
            : quote ? findMarkup(p, end, quote, quote, quote)
                    : findMarkup(p, end, '>', '"', '\'');
        if (p == end)
            break;
        const char c = *p;
        if (c == '>') {
            inTag = false;
        } else if (c == '"' || c == '\'') {
            quote = quote ? 0 : c;
        } else if (c == '<') {
            const Markup kind = XMLSourceText::markupAt(p, end);
            const char* after = nullptr;
            bool blank = false;
            switch (kind) {
            case Markup::StartTag:
                inTag = true;
                ++p;
                continue;
            case Markup::Comment:
            case Markup::Cdata:
                after = XMLSourceText::pastRawMarkup(kind, p, end);
                break;
            case Markup::Doctype:
                after = endOfDoctype(p, end);
                blank = true;
                break;
            case Markup::Instruction:
                if (library) {
                    after = instructions.after(p);
                    blank = true;
                } else {
                    const qsizetype at = QByteArrayView(p, end - p).indexOf("?>");
                    after = at < 0 ? end : p + at + 2;
                }
                break;
            case Markup::EndTag:
            case Markup::Other:
                // Read by the library to its first ">", references and all;
                // the stream reader takes them for text, as it always has.
                if (library)
                    after = XMLSourceText::pastRawMarkup(kind, p, end);
                break;
            }
            if (after) {
                if (blank) {
                    out.append(pending, p - pending);
                    appendBlank(p, after, out);
                    pending = after;
                }
                p = after;
                continue;
            }
        } else if (c == '&') {
            const ReferenceAt reference = referenceAt(p, end);
            switch (reference.kind) {
            case Reference::Kept:
                p = reference.end;
                continue;
            case Reference::Unknown:
                // The stream reader reads a character reference in half the
                // time it takes for an entity.
                out.append(pending, p + 1 - pending);
                out.append(library ? "amp;" : "#38;");
                pending = p + 1;
                ++escapedAmpersands;
                break;
            case Reference::NoCharacter:
                if (!loggedNoCharacter) {
                    logNoCharacter(begin, p, reference.end);
                    loggedNoCharacter = true;
                }
                out.append(pending, p - pending);
                out.append("\xEF\xBF\xBD");
                p = pending = reference.end;
                continue;
            case Reference::Forbidden:
                out.append(pending, p - pending);
                p = pending = reference.end;
                continue;
            }
        }
        ++p;
    }
    out.append(pending, end - pending);
    return {out, 0, escapedAmpersands};
}

QString XMLSourceRepair::withoutForbiddenCharacters(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && !isForbidden(text[i].unicode()))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        if (!isForbidden(text[i].unicode()))
            out.append(text[i]);
    }
    return out;
}
