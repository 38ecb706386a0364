#include "XMLTranscoder.h"

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <vector>

namespace {

// Longest XML declaration looked at; real ones are well under 100 bytes.
constexpr qsizetype kMaxDeclarationBytes = 1024;

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The declaration at the start of the document, "<?xml" up to its closing
// ">", or empty when the first node is not one.
QByteArray declarationOf(const QByteArray& data)
{
    qsizetype start = 0;
    while (start < data.size() && isXmlSpace(data[start]))
        ++start;
    if (data.size() - start < 5 || qstrnicmp(data.constData() + start, "<?xml", 5) != 0)
        return QByteArray();
    const qsizetype end = data.indexOf('>', start);
    if (end < 0 || end - start > kMaxDeclarationBytes)
        return QByteArray();
    return data.mid(start, end - start + 1);
}

bool isRegexSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of the first `encoding = "..."` (or '...') in the declaration,
// lower-cased; empty when there is none. The value holds no quote of
// either kind.
QString declaredEncodingOf(const QByteArray& declaration)
{
    static constexpr char kName[] = "encoding";
    const char* const begin = declaration.constData();
    const char* const end = begin + declaration.size();
    for (qsizetype at = declaration.indexOf(kName); at >= 0;
         at = declaration.indexOf(kName, at + 1)) {
        const char* p = begin + at + sizeof kName - 1;
        while (p < end && isRegexSpace(*p))
            ++p;
        if (p == end || *p != '=')
            continue;
        ++p;
        while (p < end && isRegexSpace(*p))
            ++p;
        if (p == end || (*p != '"' && *p != '\''))
            continue;
        const char quote = *p++;
        const char* const value = p;
        while (p < end && *p != '"' && *p != '\'')
            ++p;
        if (p < end && *p == quote)
            return QString::fromLatin1(value, p - value).toLower();
    }
    return QString();
}

// Decodes `data` from `charset` (a stateless encoding whose ASCII bytes
// stand for themselves: EUC-JP, CP932) to UTF-8 through iconv; each byte
// that does not decode becomes U+FFFD. A conversion restarted at every bad
// byte would cost a call into iconv for each one: after a bad byte, bytes
// known to fail where they stand and ASCII are passed over here, and iconv
// is called again only for the next byte that may start a character.
QByteArray decodeWithIconv(const QByteArray& data, const char* charset)
{
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromUtf8(data).toUtf8();

    const auto byteAt = [](const char* p) { return static_cast<unsigned char>(*p); };
    // The pairs of bytes iconv has failed on at their first byte in this
    // document (which of the two is looked at depends on the first), set
    // at the first failure. A byte starting EUC-JP's three-byte form can
    // fail on its third byte: it is always left to iconv.
    std::vector<bool> failingPairs;
    const auto knownToFail = [&](const char* p, size_t left) {
        return left >= 2 && !failingPairs.empty() && byteAt(p) != 0x8F
            && failingPairs[byteAt(p) << 8 | byteAt(p + 1)];
    };

    QByteArray out;
    out.reserve(data.size() * 3 / 2 + 16);
    char buffer[4096];
    char* in = const_cast<char*>(data.constData());
    size_t inLeft = static_cast<size_t>(data.size());
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // An invalid or truncated sequence at `in`: mark it and go on after
        // its first byte.
        if (inLeft >= 2) {
            if (failingPairs.empty())
                failingPairs.resize(256 * 256);
            failingPairs[byteAt(in) << 8 | byteAt(in + 1)] = true;
        }
        do {
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            const char* ascii = in;
            while (ascii < in + inLeft && byteAt(ascii) < 0x80)
                ++ascii;
            out.append(in, ascii - in);
            inLeft -= static_cast<size_t>(ascii - in);
            in += ascii - in;
        } while (knownToFail(in, inLeft));
    }
    iconv_close(cd);
    return out;
}

struct WideForm
{
    int width;  // bytes per code unit: 2 or 4
    bool bigEndian;
    qsizetype markLength;
};

// UTF-16 or UTF-32 told apart from the 8-bit encodings as XML's own
// detection does: by a byte order mark or, without one, by where the NUL
// bytes of the first characters sit (a document starts with "<" or white
// space, ASCII in every form). A UTF-32 mark starts like a UTF-16 one, so
// it is looked for first.
std::optional<WideForm> wideFormOf(const QByteArray& data)
{
    if (data.size() < 2)
        return std::nullopt;
    const auto byte = [&data](qsizetype i) {
        return i < data.size() ? static_cast<unsigned char>(data[i]) : 0x100u;
    };
    const unsigned b0 = byte(0), b1 = byte(1), b2 = byte(2), b3 = byte(3);
    if (b0 == 0x00 && b1 == 0x00 && b2 == 0xFE && b3 == 0xFF)
        return WideForm{4, true, 4};
    if (b0 == 0xFF && b1 == 0xFE && b2 == 0x00 && b3 == 0x00)
        return WideForm{4, false, 4};
    if (b0 == 0xFE && b1 == 0xFF)
        return WideForm{2, true, 2};
    if (b0 == 0xFF && b1 == 0xFE)
        return WideForm{2, false, 2};
    if (data.size() < 4)
        return std::nullopt;
    if (b0 == 0x00 && b1 == 0x00 && b2 == 0x00 && b3 != 0x00)
        return WideForm{4, true, 0};
    if (b0 != 0x00 && b1 == 0x00 && b2 == 0x00 && b3 == 0x00)
        return WideForm{4, false, 0};
    if (b0 == 0x00 && b1 != 0x00 && b2 == 0x00 && b3 != 0x00)
        return WideForm{2, true, 0};
    if (b0 != 0x00 && b1 == 0x00 && b2 != 0x00 && b3 == 0x00)
        return WideForm{2, false, 0};
    return std::nullopt;
}

// The text of UTF-16 or UTF-32 code units. A lone surrogate, a value beyond
// U+10FFFF and a unit cut short at the end each become U+FFFD; a second
// byte order mark at the start is dropped, as the UTF-8 decoder drops one.
QString decodeWide(QByteArrayView bytes, const WideForm& form)
{
    const qsizetype units = bytes.size() / form.width;
    const auto unitAt = [&](qsizetype i) {
        char32_t unit = 0;
        for (int b = 0; b < form.width; ++b) {
            const int shift = 8 * (form.bigEndian ? form.width - 1 - b : b);
            unit |= char32_t(static_cast<unsigned char>(bytes[i * form.width + b])) << shift;
        }
        return unit;
    };
    QString text;
    text.reserve(units + 1);
    for (qsizetype i = 0; i < units; ++i) {
        char32_t c = unitAt(i);
        if (i == 0 && c == 0xFEFF)
            continue;
        if (form.width == 2 && QChar::isHighSurrogate(c) && i + 1 < units
            && QChar::isLowSurrogate(unitAt(i + 1))) {
            text.append(QChar(static_cast<char16_t>(c)));
            text.append(QChar(static_cast<char16_t>(unitAt(++i))));
            continue;
        }
        if (c > 0x10FFFF || QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        if (QChar::requiresSurrogates(c)) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(static_cast<char16_t>(c)));
        }
    }
    if (bytes.size() % form.width != 0)
        text.append(QChar(QChar::ReplacementCharacter));
    return text;
}

bool isAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

XMLEncodingType XMLTranscoder::typeOfEncoding(const QString& lowerName)
{
    if (lowerName == QLatin1String("utf-8"))
        return XMLEncodingUTF8;
    if (lowerName == QLatin1String("euc-jp"))
        return XMLEncodingEUCJP;
    if (lowerName == QLatin1String("shift_jis"))
        return XMLEncodingShiftJIS;
    if (lowerName == QLatin1String("iso-8859-1"))
        return XMLEncodingISO88591;
    return XMLEncodingNone;
}

XMLTranscoder::Result XMLTranscoder::toUTF8(const QByteArray& data)
{
    Result result;
    const auto readDeclaration = [&result](const QByteArray& text) {
        const QByteArray declaration = declarationOf(text);
        if (!declaration.isEmpty()) {
            result.hasDeclaration = true;
            result.declaredEncoding = declaredEncodingOf(declaration);
            result.type = typeOfEncoding(result.declaredEncoding);
        }
    };

    // Read as 8-bit text, UTF-16 and UTF-32 would lose their NUL bytes as
    // forbidden characters and leave the rest garbled. The bytes decide the
    // form; the declaration (read once decoded) can only name it again.
    if (const std::optional<WideForm> wide = wideFormOf(data)) {
        result.utf8 = decodeWide(QByteArrayView(data).sliced(wide->markLength), *wide).toUtf8();
        readDeclaration(result.utf8);
        return result;
    }

    const QByteArray body = data.startsWith(kUtf8Bom) ? data.mid(kUtf8Bom.size()) : data;
    readDeclaration(body);

    // Well-formed UTF-8, and Latin-1 that is all ASCII, are already what the
    // decoding below would give back: keep their bytes without a copy. (The
    // UTF-8 decoder drops a second byte order mark at the start.)
    bool alreadyUTF8 = false;
    switch (result.type) {
    case XMLEncodingEUCJP:
    case XMLEncodingShiftJIS:
        break;
    case XMLEncodingISO88591:
        alreadyUTF8 = isAscii(body);
        break;
    default:
        alreadyUTF8 = body.isValidUtf8() && !body.startsWith(kUtf8Bom);
        break;
    }
    if (alreadyUTF8) {
        result.utf8 = body;
        return result;
    }

    QString text;
    switch (result.type) {
    case XMLEncodingEUCJP:
        result.utf8 = decodeWithIconv(body, "EUC-JP");
        return result;
    case XMLEncodingShiftJIS:
        // Shift_JIS as written by Windows and the Mac: the vendor extensions
        // of CP932 are common in real documents.
        result.utf8 = decodeWithIconv(body, "CP932");
        return result;
    case XMLEncodingISO88591:
        text = QString::fromLatin1(body);
        break;
    default:
        text = QString::fromUtf8(body);
        break;
    }
    result.utf8 = text.toUtf8();
    return result;
}
