#include "XMLSourceRepair.h"

#include <cstdint>
#include <cstring>

namespace {

// Eight bytes at a time: a word with none of the bytes looked for is passed
// over in a few instructions, one that may hold some is looked at byte by
// byte. The tests below may report a byte that is not there (a borrow runs
// into the next byte) but never miss one.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t loadWord(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether `word` may hold a byte below 0x20.
bool mayHoldControl(uint64_t word)
{
    return ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
}

// Whether `word` may hold the byte `c`.
bool mayHold(uint64_t word, char c)
{
    const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ((x - kOnes) & ~x & kHighBits) != 0;
}

// The literal's length is known when this is compiled, so the comparison is
// a few instructions rather than calls.
template <size_t N>
bool startsWith(const char* p, const char* end, const char (&literal)[N])
{
    return static_cast<size_t>(end - p) >= N - 1 && std::memcmp(p, literal, N - 1) == 0;
}

// Appends [from, to) to `out` leaving out forbidden characters, one run of
// allowed bytes at a time.
void appendAllowed(const char* from, const char* to, QByteArray& out)
{
    while (from < to) {
        const char* run = from;
        while (run < to && !XMLSourceRepair::isForbidden(static_cast<unsigned char>(*run)))
            ++run;
        out.append(from, static_cast<qsizetype>(run - from));
        from = run < to ? run + 1 : to;
    }
}

// Copies from `p` up to and including `terminator` (or to the end), leaving
// out forbidden characters; returns where it stopped.
const char* copyPast(const char* p, const char* end, QByteArrayView terminator, QByteArray& out)
{
    const QByteArrayView rest(p, end - p);
    const qsizetype at = rest.indexOf(terminator);
    const char* stop = at < 0 ? end : p + at + terminator.size();
    appendAllowed(p, stop, out);
    return stop;
}

// The end of the document type declaration starting at `p`: past its ">",
// stepping over quoted literals, and over an internal subset in brackets
// with its own literals and comments.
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

// Whether the "&" at `p` starts a reference the parsers decode.
bool startsKnownReference(const char* p, const char* end)
{
    if (end - p < 2)
        return false;
    switch (p[1]) {
    case '#':
        return true;
    case 'a':
        return startsWith(p, end, "&amp;") || startsWith(p, end, "&apos;");
    case 'l':
        return startsWith(p, end, "&lt;");
    case 'g':
        return startsWith(p, end, "&gt;");
    case 'q':
        return startsWith(p, end, "&quot;");
    default:
        return false;
    }
}

} // namespace

bool XMLSourceRepair::needsRepair(QByteArrayView utf8)
{
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    // A byte that needs a look: an "&" or a control character.
    const auto check = [end](const char* at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        return c == '&' ? !startsKnownReference(at, end) : isForbidden(c);
    };
    for (; end - p >= 8; p += 8) {
        const uint64_t word = loadWord(p);
        if (!mayHold(word, '&') && !mayHoldControl(word))
            continue;
        for (int i = 0; i < 8; ++i) {
            if (check(p + i))
                return true;
        }
    }
    for (; p < end; ++p) {
        if (check(p))
            return true;
    }
    static constexpr char kDoctype[] = "<!DOCTYPE";
    return memmem(utf8.data(), static_cast<size_t>(utf8.size()), kDoctype, sizeof kDoctype - 1)
        != nullptr;
}

bool XMLSourceRepair::containsForbidden(QByteArrayView utf8)
{
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    for (; end - p >= 8; p += 8) {
        if (!mayHoldControl(loadWord(p)))
            continue;
        for (int i = 0; i < 8; ++i) {
            if (isForbidden(static_cast<unsigned char>(p[i])))
                return true;
        }
    }
    for (; p < end; ++p) {
        if (isForbidden(static_cast<unsigned char>(*p)))
            return true;
    }
    return false;
}

QByteArray XMLSourceRepair::repair(const QByteArray& utf8)
{
    // Nearly every feed needs nothing: hand its bytes back without a copy.
    if (!needsRepair(utf8))
        return utf8;

    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 16);

    // Bytes not yet copied start at `pending`; they are copied a run at a
    // time when something has to be changed.
    const char* pending = p;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c > '<') {
            ++p;
            continue;
        }
        if (c == '<') {
            // Comments, CDATA sections and processing instructions lose only
            // their forbidden characters.
            const char* terminator = startsWith(p, end, "<!--")        ? "-->"
                                     : startsWith(p, end, "<![CDATA[") ? "]]>"
                                     : startsWith(p, end, "<?")        ? "?>"
                                                                       : nullptr;
            if (terminator) {
                out.append(pending, p - pending);
                p = pending = copyPast(p, end, terminator, out);
                continue;
            }
            if (startsWith(p, end, "<!DOCTYPE")) {
                out.append(pending, p - pending);
                const char* const doctypeEnd = endOfDoctype(p, end);
                const qsizetype blankFrom = out.size();
                out.append(p, doctypeEnd - p);
                for (char* b = out.data() + blankFrom; b < out.data() + out.size(); ++b) {
                    if (*b != '\n' && *b != '\r')
                        *b = ' ';
                }
                p = pending = doctypeEnd;
                continue;
            }
        } else if (c == '&') {
            if (!startsKnownReference(p, end)) {
                out.append(pending, p + 1 - pending);
                out.append("amp;");
                pending = p + 1;
            }
        } else if (isForbidden(c)) {
            out.append(pending, p - pending);
            pending = p + 1;
        }
        ++p;
    }
    out.append(pending, end - pending);
    return out;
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
