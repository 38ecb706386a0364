#pragma once

#include <cstdint>

// Which code draws a row: the portable one, or the processor's vector
// instructions where the build has them (SSE2, always there on x86-64).
// Both give the same pixels, bit for bit; where a build has no vector
// code, asking for it runs the portable one.
enum f_blit_path
{
    f_blit_path_scalar,
    f_blit_path_vector,
};

// The inner loops of the blitters, one row at a time, in any of the ten
// layouts (format 1..10; any other value draws nothing). s and d point at
// the first pixel of the row in the source and the destination, n is the
// number of pixels; the two rows must not overlap. The vector code does
// 4 to 8 pixels per loop turn and applies the colour key as a mask; it may
// write a destination pixel back unchanged where the key leaves it alone.
class f_blit_row
{
public:
#if defined(__SSE2__)
    static constexpr bool hasVector = true;
#else
    static constexpr bool hasVector = false;
#endif
    static constexpr f_blit_path defaultPath = hasVector ? f_blit_path_vector : f_blit_path_scalar;

    // Each pixel becomes s + f·(t − s)/256 per colour channel, t being
    // colour or, with targetIsDestination, the destination pixel; keyed
    // rows leave the destination alone under the source's key pixels.
    // 15- and 16-bit rows go two pixels per word after an odd first one.
    static void Mix(f_blit_path path, int format, bool keyed, bool targetIsDestination, const uint8_t* s,
                    uint8_t* d, int n, int f, uint32_t key, uint32_t colour);

    // Keyed global alpha with each pixel's own factor table[clamped m[i]];
    // table holds 256 − (256 − f)(256 − i)/256 for i = 0..256.
    static void LocalAlpha(f_blit_path path, int format, const uint8_t* s, uint8_t* d, const short* m, int n,
                           int f, const int* table, uint32_t key);

    // Copies the source pixels whose bits under compareMask differ from
    // the key's, each as s & writeMask; the others leave d alone.
    static void KeyedCopy(f_blit_path path, int format, const uint8_t* s, uint8_t* d, int n, uint32_t key,
                          uint32_t compareMask, uint32_t writeMask);
};
