/*
 * Decodes CDATA text the way the XML library decodes element text, checking the library's
 * white-space condensing switch on every call. decode walks the raw text once. White space is held
 * back as a single pending space, and each '&' is tried as a predefined entity or a numeric
 * character reference through decodeReference. Everything else is copied in runs. Code points from
 * references are written out as UTF-8, and values that cannot be encoded become U+FFFD.
 */
#include "CdataSection.h"

#include <tinyxml.h>

#include <cstring>

namespace {

// The longest digit run of a character reference that can still name a
// code point; longer ones are left as they stand.
constexpr size_t kMaxReferenceDigits = 8;

// The six ASCII white-space characters, checked directly so that the current C locale has no
// effect on the result.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void appendUtf8(std::string& out, unsigned long cp)
{
    // Zero, values above U+10FFFF and surrogate halves cannot be written as UTF-8 text, so each
    // becomes U+FFFD. For example, "&#0;" decodes to EF BF BD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns -1 for any character that is not a digit of the base. This ends the digit run, and the
// caller then expects ';'.
int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes the reference at raw[pos] (which is '&') into `out` and returns the
// length it covered, or 0 when it is no reference the library knows.
size_t decodeReference(const std::string& raw, size_t pos, std::string& out)
{
    struct Entity { const char* text; char value; };
    static constexpr Entity kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    for (const Entity& e : kEntities) {
        if (raw.compare(pos, std::strlen(e.text), e.text) == 0) {
            out += e.value;
            return std::strlen(e.text);
        }
    }
    if (raw.compare(pos, 2, "&#") != 0)
        return 0;
    size_t i = pos + 2;
    int base = 10;
    // Only a lowercase 'x' selects hexadecimal, so "&#X41;" finds no digits and is left as it
    // stands.
    if (i < raw.size() && raw[i] == 'x') {
        base = 16;
        ++i;
    }
    const size_t digitsStart = i;
    unsigned long cp = 0;
    // The bound lets one digit past the limit be read, so the check after the loop can reject a
    // run that is too long. Eight hex digits still fit in an unsigned long, and an oversized value
    // is later replaced rather than encoded.
    while (i < raw.size() && i - digitsStart <= kMaxReferenceDigits) {
        const int d = digitValue(raw[i], base);
        if (d < 0)
            break;
        cp = cp * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
        ++i;
    }
    // A reference needs at least one digit and a closing ';'. Example: "&#x41;" gives base 16, cp
    // 65, and covers 6 characters. "&#65" without ';' covers 0.
    if (i == digitsStart || i - digitsStart > kMaxReferenceDigits || i >= raw.size()
        || raw[i] != ';')
        return 0;
    appendUtf8(out, cp);
    return i + 1 - pos;
}

} // namespace

std::string CdataSection::decode(const std::string& raw)
{
    const bool condense = TiXmlBase::IsWhiteSpaceCondensed();
    std::string out;
    out.reserve(raw.size());
    size_t pos = 0;
    if (condense) {
        while (pos < raw.size() && isSpace(raw[pos]))
            ++pos;
    }
    // A pending space is written only before the next non-space character, so trailing white space
    // is dropped. Example: "  a \n b  " becomes "a b".
    bool pendingSpace = false;
    while (pos < raw.size()) {
        const char c = raw[pos];
        if (condense && isSpace(c)) {
            pendingSpace = true;
            ++pos;
            continue;
        }
        if (pendingSpace) {
            out += ' ';
            pendingSpace = false;
        }
        // An '&' that is not a recognised reference falls through to the copy below, so it is kept
        // literally.
        if (c == '&') {
            const size_t used = decodeReference(raw, pos, out);
            if (used > 0) {
                pos += used;
                continue;
            }
        }
        // The run up to the next reference or white space is copied as it is.
        size_t run = pos + 1;
        while (run < raw.size() && raw[run] != '&' && !(condense && isSpace(raw[run])))
            ++run;
        out.append(raw, pos, run - pos);
        pos = run;
    }
    return out;
}
