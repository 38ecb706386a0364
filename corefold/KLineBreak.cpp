/*
 * Implements the exported line-break functions once, as templates over the unit width: 1 for
 * bytes, 2 for UTF-16BE. Units reads a unit and Writer emits one, both high byte first for width
 * 2; set, convert and detectIn build on them, and the exported functions only choose the width.
 * convert makes a single pass and holds the source kind it has settled on, so a CR held back at
 * the end of one piece must be re-sent with the next.
 */
#include "KLineBreak.h"

#include <cstring>

namespace {

constexpr unsigned kCR = 0x0D;
constexpr unsigned kLF = 0x0A;
// Selects the source-kind bits, 0x10 to 0x30, from the flags.
constexpr unsigned kSourceBits = 0x30;

// A buffer seen as units of one byte or of two (UTF-16BE).
template<std::size_t Width>
struct Units {
    const unsigned char* p;
    std::size_t count;
    unsigned at(std::size_t i) const
    {
        // For width 2 the high byte comes first: bytes 0x00 0x0D read as 0x000D.
        if constexpr (Width == 1)
            return p[i];
        else
            return (unsigned(p[2 * i]) << 8) | p[2 * i + 1];
    }
};

template<std::size_t Width>
struct Writer {
    unsigned char* out;
    std::size_t written = 0;
    void put(unsigned unit)
    {
        // put does no bounds check; set and convert check the capacity before any writing starts.
        if constexpr (Width == 2)
            out[written++] = static_cast<unsigned char>(unit >> 8);
        out[written++] = static_cast<unsigned char>(unit & 0xFF);
    }
    void putTarget(unsigned flags)
    {
        if (flags & KLineBreakFlag::TargetCR)
            put(kCR);
        if (flags & KLineBreakFlag::TargetLF)
            put(kLF);
    }
};

std::size_t targetUnits(unsigned flags)
{
    return ((flags & KLineBreakFlag::TargetCR) ? 1 : 0) + ((flags & KLineBreakFlag::TargetLF) ? 1 : 0);
}

template<std::size_t Width>
long set(unsigned flags, unsigned char* out, std::size_t capacity)
{
    // Example: flags 0x3 with width 2 need 4 bytes. With neither target bit set 0 bytes are
    // needed, so a null out is accepted and 0 is returned.
    const std::size_t needed = targetUnits(flags) * Width;
    if (capacity < needed || (needed > 0 && !out))
        return -1;
    Writer<Width> writer{out};
    writer.putTarget(flags);
    return static_cast<long>(writer.written);
}

template<std::size_t Width>
long convert(unsigned flags, const unsigned char* source, std::size_t length, unsigned char* destination,
             std::size_t capacity, int* pending)
{
    if (pending)
        *pending = 0;
    // The output can at most double, since each one-unit break may become CR LF, so the capacity
    // must be at least twice the length. capacity / 2 rounds down, so 2 * length + 1 also passes.
    if (length % Width != 0 || capacity / 2 < length || (length > 0 && (!source || !destination)))
        return -1;
    const Units<Width> in{source, length / Width};
    Writer<Width> out{destination};
    const bool detect = (flags & KLineBreakFlag::Detect) != 0;
    const bool every = detect && (flags & KLineBreakFlag::DetectAll);
    // Without Detect and without source bits, kind stays 0 and every unit is copied unchanged.
    unsigned kind = detect ? 0 : (flags & kSourceBits); // 0: not known (yet)

    for (std::size_t i = 0; i < in.count; ++i) {
        const unsigned u = in.at(i);
        const bool isBreak = u == kCR || u == kLF;
        const bool last = i + 1 == in.count;
        const bool pairs = !last && u == kCR && in.at(i + 1) == kLF;

        if (isBreak && detect && (every || kind == 0)) {
            // Example: "a\r" in bytes writes "a", returns 1 and sets pending to 1; the CR itself
            // is not written.
            if (u == kCR && last) { // CR or CR LF: the next piece tells
                if (pending)
                    *pending = static_cast<int>(Width);
                break;
            }
            // With DetectAll the kind is never fixed; the branch below converts every break.
            if (!every)
                kind = u == kLF ? KLineBreakFlag::SourceLF
                    : pairs     ? KLineBreakFlag::SourceCRLF
                                : KLineBreakFlag::SourceCR;
        }
        if (every && isBreak) {
            out.putTarget(flags);
            if (pairs)
                ++i;
            continue;
        }
        switch (kind) {
        case KLineBreakFlag::SourceCR:
            if (u == kCR) {
                out.putTarget(flags);
                continue;
            }
            break;
        case KLineBreakFlag::SourceLF:
            if (u == kLF) {
                out.putTarget(flags);
                continue;
            }
            break;
        // A CR not followed by LF is copied as an ordinary unit.
        case KLineBreakFlag::SourceCRLF:
            if (u == kCR && last) {
                if (pending)
                    *pending = static_cast<int>(Width);
                return static_cast<long>(out.written);
            }
            if (pairs) {
                out.putTarget(flags);
                ++i;
                continue;
            }
            break;
        default:
            break;
        }
        out.put(u);
    }
    return static_cast<long>(out.written);
}

template<std::size_t Width>
unsigned detectIn(unsigned flags, const unsigned char* text, std::size_t length)
{
    // This is also the result for a null text. A trailing odd byte of a UTF-16 buffer is ignored,
    // since only length / Width units are read.
    const unsigned fallback = flags & 0xF0;
    if (!text)
        return fallback;
    const Units<Width> in{text, length / Width};
    for (std::size_t i = 0; i < in.count; ++i) {
        const unsigned u = in.at(i);
        if (u == kLF)
            return KLineBreakFlag::SourceLF;
        if (u == kCR) {
            if (i + 1 == in.count)
                return fallback;
            return in.at(i + 1) == kLF ? KLineBreakFlag::SourceCRLF : KLineBreakFlag::SourceCR;
        }
    }
    return fallback;
}

} // namespace

long lbset(unsigned flags, unsigned char* out, std::size_t capacity)
{
    return set<1>(flags, out, capacity);
}

long lbset2(unsigned flags, unsigned char* out, std::size_t capacity)
{
    return set<2>(flags, out, capacity);
}

long lbconv(unsigned flags, const unsigned char* source, std::size_t length, unsigned char* destination,
            std::size_t capacity, int* pending)
{
    return convert<1>(flags, source, length, destination, capacity, pending);
}

long lbconv2(unsigned flags, const unsigned char* source, std::size_t length, unsigned char* destination,
             std::size_t capacity, int* pending)
{
    return convert<2>(flags, source, length, destination, capacity, pending);
}

unsigned lbdetect(unsigned flags, const unsigned char* text, std::size_t length)
{
    return detectIn<1>(flags, text, length);
}

unsigned lbdetect2(unsigned flags, const unsigned char* text, std::size_t length)
{
    return detectIn<2>(flags, text, length);
}

long lbsearch(const unsigned char* bytes, std::size_t length)
{
    if (!bytes)
        return -1;
    // Scans byte by byte from the end: "a\nb\r" gives 3, and length 0 gives -1.
    for (std::size_t i = length; i > 0; --i)
        if (bytes[i - 1] == kCR || bytes[i - 1] == kLF)
            return static_cast<long>(i - 1);
    return -1;
}
