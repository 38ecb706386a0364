#pragma once

#include <cstddef>
#include <cstdint>

// Encoding codes: the text-encoding numbers of the reader family's data.
namespace KEncoding {
constexpr int EUCJP = 3;
constexpr int UTF8 = 4;
constexpr int ShiftJIS = 8;
constexpr int UTF16 = 10; // with a byte-order mark
constexpr int JIS = 21;   // ISO-2022-JP
} // namespace KEncoding

// The detector's scores. All 0 for a new text; autodetect adds to them, so a
// text can be fed in pieces.
struct KAutodetectState {
    std::int32_t jis = 0;
    std::int32_t sjis = 0;
    std::int32_t euc = 0;
    std::int32_t utf8 = 0;
    std::int32_t utf16 = 0;
};

// Scores the bytes as UTF-16 (by its byte-order mark), UTF-8, Shift_JIS,
// EUC-JP and ISO-2022-JP, adds the scores to the state and returns the most
// likely encoding code; `score` (may be null) receives the chosen encoding's
// score. Scanning stops once any score passes 20000. Reads no byte outside
// [bytes, bytes + length).
int autodetect(const unsigned char* bytes, std::size_t length, KAutodetectState* state, int* score);
