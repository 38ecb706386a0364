#pragma once

#include <cstddef>

// Line-break detection and conversion over 8-bit buffers and, for the
// functions ending in 2, UTF-16BE buffers (units 0x000D CR, 0x000A LF).
//
// Flags (one word):
//   0x1   target: write CR          0x2   target: write LF
//         (0x3 writes CR LF; neither bit writes nothing: line breaks are deleted)
//   0x10  source kind CR            0x20  source kind LF     0x30  source kind CR LF
//   0x80  detect the source kind from the data (the first line break found)
//   0x100 with 0x80: convert every CR, LF and CR LF, not only the first kind
namespace KLineBreakFlag {
constexpr unsigned TargetCR = 0x1;
constexpr unsigned TargetLF = 0x2;
constexpr unsigned SourceCR = 0x10;
constexpr unsigned SourceLF = 0x20;
constexpr unsigned SourceCRLF = 0x30;
constexpr unsigned Detect = 0x80;
constexpr unsigned DetectAll = 0x100;
} // namespace KLineBreakFlag

// Every writing function takes the destination's capacity in bytes; when it
// is smaller than needed (lbset: the line break's length; lbset2: 2 or 4;
// lbconv, lbconv2: twice the source length), or when a UTF-16 length is odd,
// nothing is written and the result is -1.

// Writes the target line break; returns the bytes written.
long lbset(unsigned flags, unsigned char* out, std::size_t capacity);
long lbset2(unsigned flags, unsigned char* out, std::size_t capacity);

// Copies the source into the destination with its line breaks converted;
// returns the bytes written. A CR that ends the source while the source kind
// is CR LF (or still being detected) is held back: `pending` (may be null)
// becomes 1 (2 for UTF-16BE) so that the caller puts it before the next piece.
long lbconv(unsigned flags, const unsigned char* source, std::size_t length, unsigned char* destination,
            std::size_t capacity, int* pending);
long lbconv2(unsigned flags, const unsigned char* source, std::size_t length, unsigned char* destination,
             std::size_t capacity, int* pending);

// The kind of the first line break: 0x10, 0x20 or 0x30; the flags' source
// bits (flags & 0xF0) when there is none, or when the only candidate is a CR
// at the very end (its kind is not known yet). lbdetect2 passes over units
// whose high byte is not 0.
unsigned lbdetect(unsigned flags, const unsigned char* text, std::size_t length);
unsigned lbdetect2(unsigned flags, const unsigned char* text, std::size_t length);

// The index of the last CR or LF byte, or -1.
long lbsearch(const unsigned char* bytes, std::size_t length);
