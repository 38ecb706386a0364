#include "TaskText.h"

#include <QByteArray>

#include <cstring>

namespace TaskText {

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes of the UTF-8 sequence that `lead` starts; 0 when it starts none.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The length of the text in a field: up to the first NUL, never the whole
// field (the last byte is always the terminator).
std::size_t textLength(const char* field, std::size_t size)
{
    if (size == 0)
        return 0;
    const void* nul = std::memchr(field, 0, size);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : size;
    return fittingLength(field, length, size - 1);
}

} // namespace

bool isUtf8(const char* bytes, std::size_t length)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (length - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if (!isContinuation(b[i + k]))
                return false;
            code = (code << 6) | (b[i + k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::size_t fittingLength(const char* bytes, std::size_t length, std::size_t limit)
{
    if (length <= limit)
        return length;
    // The character the limit splits starts at most three bytes before it.
    std::size_t cut = limit;
    while (cut > 0 && limit - cut < 3 && isContinuation(static_cast<unsigned char>(bytes[cut])))
        --cut;
    // Text that is not UTF-8 is read byte per character, so any cut is whole.
    // The bytes are no UTF-8 when nothing starting at `cut` crosses the limit.
    if (cut < limit && cut + sequenceLength(static_cast<unsigned char>(bytes[cut])) <= limit)
        return limit;
    return isUtf8(bytes, cut) ? cut : limit;
}

void store(char* field, std::size_t size, const QString& text)
{
    if (size == 0)
        return;
    const QByteArray utf8 = text.toUtf8();
    std::memset(field, 0, size);
    std::memcpy(field, utf8.constData(), fittingLength(utf8.constData(), static_cast<std::size_t>(utf8.size()), size - 1));
    // A NUL inside the text ends it, as it would for any reader of the file.
    normalize(field, size);
}

QString load(const char* field, std::size_t size)
{
    const std::size_t length = textLength(field, size);
    if (isUtf8(field, length))
        return QString::fromUtf8(field, static_cast<qsizetype>(length));
    return QString::fromLatin1(field, static_cast<qsizetype>(length));
}

void normalize(char* field, std::size_t size)
{
    const std::size_t length = textLength(field, size);
    std::memset(field + length, 0, size - length);
}

} // namespace TaskText
