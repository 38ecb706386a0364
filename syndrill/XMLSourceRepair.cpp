#include "XMLSourceRepair.h"

#include <cstring>

namespace {

bool startsWith(const char* p, const char* end, const char* literal)
{
    const size_t n = std::strlen(literal);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

// Copies from `p` up to and including `terminator` (or to the end), leaving
// out forbidden characters; returns where it stopped.
const char* copyPast(const char* p, const char* end, const char* terminator, QByteArray& out)
{
    const size_t n = std::strlen(terminator);
    while (p < end) {
        if (static_cast<size_t>(end - p) >= n && std::memcmp(p, terminator, n) == 0) {
            out.append(p, static_cast<qsizetype>(n));
            return p + n;
        }
        if (!XMLSourceRepair::isForbidden(static_cast<unsigned char>(*p)))
            out.append(*p);
        ++p;
    }
    return end;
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
    if (p + 1 < end && p[1] == '#')
        return true;
    static const char* const kPredefined[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* entity : kPredefined) {
        if (startsWith(p, end, entity))
            return true;
    }
    return false;
}

} // namespace

QByteArray XMLSourceRepair::repair(const QByteArray& utf8)
{
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 16);

    while (p < end) {
        const char c = *p;
        if (c == '<') {
            if (startsWith(p, end, "<!--")) {
                p = copyPast(p, end, "-->", out);
                continue;
            }
            if (startsWith(p, end, "<![CDATA[")) {
                p = copyPast(p, end, "]]>", out);
                continue;
            }
            if (startsWith(p, end, "<?")) {
                p = copyPast(p, end, "?>", out);
                continue;
            }
            if (startsWith(p, end, "<!DOCTYPE")) {
                for (const char* stop = endOfDoctype(p, end); p < stop; ++p)
                    out.append(*p == '\n' || *p == '\r' ? *p : ' ');
                continue;
            }
        } else if (c == '&') {
            out.append(startsKnownReference(p, end) ? "&" : "&amp;");
            ++p;
            continue;
        } else if (isForbidden(static_cast<unsigned char>(c))) {
            ++p;
            continue;
        }
        out.append(c);
        ++p;
    }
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
