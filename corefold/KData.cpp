/*
 * Decodes raw bytes into text after detecting their encoding, and finds and rewrites line breaks.
 * autoEncode runs the detector, then decode picks Qt's strict decoders for the Unicode encodings
 * or KIconv for the Japanese ones. Every decoder reports failure as a null string, and autoEncode
 * and detectCharacterCodeType pass that on. All the line-break functions rest on
 * detectReturnCodeType, so a buffer's kind is decided by its first break alone.
 */
#include "KData.h"

#include "KAutodetect.h"
#include "KIconv.h"
#include "Log.h"

#include <QStringDecoder>

namespace {

QString decodeStrictly(const QByteArray& data, QStringConverter::Encoding encoding)
{
    // Stateless makes each call start fresh, so hasError reflects only this buffer's bytes and any
    // invalid sequence fails the whole decode.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return QString();
    if (text.isNull())
        text = QStringLiteral(""); // empty input decodes to empty text, not null
    return text;
}

// A surrogate counts as paired only when a high unit is directly followed by a low one. For
// example D83D DE00 is skipped as a pair, while a lone DC00, or a D83D at the very end, returns
// true.
bool hasUnpairedSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

QString decode(const QByteArray& data, int encoding)
{
    std::optional<QString> text;
    switch (encoding) {
    case KEncoding::UTF16:
        // Endianness from the mark. Qt's decoder lets a cut-off last unit and
        // unpaired surrogates through, so those are refused here.
        if (data.size() % 2 != 0)
            return QString();
        text = decodeStrictly(data, QStringConverter::Utf16);
        if (text && hasUnpairedSurrogate(*text))
            return QString();
        return text ? *text : QString();
    case KEncoding::UTF8:
        return decodeStrictly(data, QStringConverter::Utf8);
    case KEncoding::EUCJP:
        text = KIconv::decode(data, "EUC-JP");
        break;
    case KEncoding::ShiftJIS:
        text = KIconv::decode(data, "CP932");
        break;
    case KEncoding::JIS:
        text = KIconv::decode(data, "ISO-2022-JP");
        break;
    // Any other detector code leaves text empty, so the result is null.
    default:
        break;
    }
    return text ? *text : QString();
}

} // namespace

int KData::detectReturnCodeType(const QByteArray& data)
{
    const qsizetype n = data.size();
    // Only the first break counts: "a\rb\n" is CR, and "a\r\nb" is CRLF because the byte after a
    // CR is checked.
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i] == '\n')
            return KReturnCode::LF;
        if (data[i] == '\r')
            return i + 1 < n && data[i + 1] == '\n' ? KReturnCode::CRLF : KReturnCode::CR;
    }
    return KReturnCode::LF;
}

QString KData::detectReturnCode(const QByteArray& data)
{
    switch (detectReturnCodeType(data)) {
    case KReturnCode::CR:
        return QStringLiteral("\r");
    case KReturnCode::CRLF:
        return QStringLiteral("\r\n");
    default:
        return QStringLiteral("\n");
    }
}

QByteArray KData::convertReturnCode(const QByteArray& data, int kind)
{
    const int detected = detectReturnCodeType(data);
    const char* name = detected == KReturnCode::LF ? "LF"
        : detected == KReturnCode::CR             ? "CR"
        : detected == KReturnCode::CRLF           ? "CR+LF"
                                                  : "unknown";
    Log::write("    return code is %@", name);
    if (kind != KReturnCode::LF && kind != KReturnCode::CR && kind != KReturnCode::CRLF)
        return QByteArray();

    // KMutableData::convertReturnCode reads a null result as an unknown kind, so a real result
    // must never be null.
    QByteArray out(""); // not null, even for empty data
    if (detected == kind) {
        out.append(data);
        return out;
    }
    // Every byte of the dropped kind goes, unpaired ones too: "a\r\nb\rc" converted to LF becomes
    // "a\nbc".
    if (detected == KReturnCode::CRLF) { // drop the half that is not the target
        const char dropped = kind == KReturnCode::LF ? '\r' : '\n';
        out.reserve(data.size());
        for (const char c : data)
            if (c != dropped)
                out.append(c);
        return out;
    }
    const char from = detected == KReturnCode::CR ? '\r' : '\n';
    if (kind == KReturnCode::CRLF) {
        // Each source break grows by one byte, so "a\rb\rc" (5 bytes, 2 CRs) reserves 7 and
        // becomes "a\r\nb\r\nc".
        out.reserve(data.size() + data.count(from));
        for (const char c : data) {
            if (c == from)
                out.append("\r\n", 2);
            else
                out.append(c);
        }
        return out;
    }
    // Only CR to LF or LF to CR is left here: a one-for-one swap that keeps the length.
    const char to = kind == KReturnCode::CR ? '\r' : '\n';
    out.append(data);
    out.replace(from, to);
    return out;
}

QString KData::autoEncode(const QByteArray& data, int* encoding)
{
    KAutodetectState state;
    const int detected = autodetect(reinterpret_cast<const unsigned char*>(data.constData()),
                                    static_cast<std::size_t>(data.size()), &state, nullptr);
    // The bytes are decoded only as the detector reported; if that decode fails, no other encoding
    // is tried.
    QString text = decode(data, detected);
    if (text.isNull()) {
        Log::write("    encoding fail");
        return QString();
    }
    if (encoding)
        *encoding = detected;
    return text;
}

int KData::detectCharacterCodeType(const QByteArray& data)
{
    // The out-parameter is written only on success, so it keeps this 0 when decoding fails.
    int encoding = 0;
    if (KData::autoEncode(data, &encoding).isNull())
        return 0;
    return encoding;
}
