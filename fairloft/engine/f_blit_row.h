#pragma once

#include <cstdint>

// Which code draws a row: the portable one, or the processor's vector
// instructions: SSE2 where the build has it (always on x86-64), AVX2 where
// the build is for x86-64 and the processor running it has AVX2. All give
// the same pixels, bit for bit; asking for a path the build or the
// processor lacks runs the best one below it.
enum f_blit_path
{
    f_blit_path_scalar,
    f_blit_path_sse2,
    f_blit_path_avx2,
};

// The inner loops of the blitters, one row at a time, in any of the ten
// layouts (format 1..10; any other value draws nothing). s and d point at
// the first pixel of the row in the source and the destination, n is the
// number of pixels; the two rows must not overlap. The vector code does
// 4 to 16 pixels per loop turn and applies the colour key as a mask; it
// may write a destination pixel back unchanged where the key leaves it
// alone. AVX2 gains nothing on 24-bit rows, whose pixels are gathered one
// by one: there it runs the SSE2 code.
class f_blit_row
{
public:
    // Whether this build on this processor runs the path's own code.
    static bool Supports(f_blit_path path);
    // The best path this build on this processor supports.
    static f_blit_path BestPath();
    // The path the surfaces' blitters use: the best one, unless forced.
    static f_blit_path DefaultPath();
    // Makes the surfaces' blitters use the path (tests compare the paths
    // on the same pixel tables this way); a path not supported runs the
    // best one below it. ForcePath(BestPath()) undoes it.
    static void ForcePath(f_blit_path path);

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
