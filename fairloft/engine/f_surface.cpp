/*
 * Draws pixel rectangles between surfaces. Each blit locks source and destination for its length
 * through blit_rows, clamps its factor to 0..256 and hands each row to f_blit_row with the row
 * code PathFor picks. BlitOut and the rectangle fill instead use WithLayout to turn the runtime
 * format number into a pixel type and loop over the pixels themselves. Locks are taken on
 * construction and released at scope end, so every early return still unlocks.
 */
#include "f_surface.h"

#include <cstdint>

#include "f_blit_row.h"
#include "f_debug.h"
#include "f_surface_pixel.h"

namespace {

// Out-of-range factors are pinned to the nearer end, for example 300 to 256 and −5 to 0.
int Clamp256(int v)
{
    return v < 0 ? 0 : v > 256 ? 256 : v;
}

// Calls fn with the pixel layout of the format; false for format 0 or any
// value outside 1..10.
template <class Fn>
bool WithLayout(int format, Fn&& fn)
{
    switch (format) {
    case 1: fn(f_surface_pixel<1>{}); return true;
    case 2: fn(f_surface_pixel<2>{}); return true;
    case 3: fn(f_surface_pixel<3>{}); return true;
    case 4: fn(f_surface_pixel<4>{}); return true;
    case 5: fn(f_surface_pixel<5>{}); return true;
    case 6: fn(f_surface_pixel<6>{}); return true;
    case 7: fn(f_surface_pixel<7>{}); return true;
    case 8: fn(f_surface_pixel<8>{}); return true;
    case 9: fn(f_surface_pixel<9>{}); return true;
    case 10: fn(f_surface_pixel<10>{}); return true;
    default: return false;
    }
}

// A surface locked for the duration of one operation.
class locked_surface
{
public:
    explicit locked_surface(f_surface_platform* s) : surface(s) { surface->Lock(pixels, pitch); }
    ~locked_surface() { surface->Unlock(); }
    locked_surface(const locked_surface&) = delete;
    locked_surface& operator=(const locked_surface&) = delete;

    // Address of pixel (x, y), with rows pitch bytes apart as the lock reports.
    uint8_t* Row(int x, int y, int bytes) const { return static_cast<uint8_t*>(pixels) + y * pitch + x * bytes; }

private:
    f_surface_platform* surface;
    void* pixels = nullptr;
    long pitch = 0;
};

// The source and destination of one blit, both locked. Nothing is drawn for
// an empty rectangle or a source of no known layout; a rectangle leaving
// either surface, or two layouts of different pixel sizes, is misuse.
class blit_rows
{
public:
    // Both surfaces are locked, source first, even when nothing is drawn; the checks compare pixel
    // sizes only, so two formats of the same size pass.
    blit_rows(f_surface* dst, f_surface* src, int dx, int dy, int sx, int sy, int w, int h)
        : format(src->GetFormat()), srcLock(src), dstLock(dst), dx(dx), dy(dy), sx(sx), sy(sy)
    {
        const f_surface_format_info* info = F_GetFormatInfo(format);
        draws = info != nullptr && w > 0 && h > 0;
        if (!draws)
            return;
        const f_surface_format_info* dstInfo = F_GetFormatInfo(dst->GetFormat());
        F_ASSERT(dstInfo != nullptr && dstInfo->bytes == info->bytes);
        F_ASSERT(sx >= 0 && sy >= 0 && sx + w <= src->GetWidth() && sy + h <= src->GetHeight());
        F_ASSERT(dx >= 0 && dy >= 0 && dx + w <= dst->GetWidth() && dy + h <= dst->GetHeight());
    }

    const uint8_t* Src(int row, int bytes) const { return srcLock.Row(sx, sy + row, bytes); }
    uint8_t* Dst(int row, int bytes) const { return dstLock.Row(dx, dy + row, bytes); }

    const int format;
    bool draws = false;

private:
    locked_surface srcLock;
    locked_surface dstLock;
    int dx, dy, sx, sy;
};

// The row code for a blit: the best of the build and processor (or the one
// forced), the portable code for a surface drawn onto itself, whose rows
// may overlap.
f_blit_path PathFor(const f_surface* dst, const f_surface* src)
{
    return dst == src ? f_blit_path_scalar : f_blit_row::DefaultPath();
}

void MixRows(const blit_rows& r, f_blit_path path, bool keyed, bool targetIsDestination, int w, int h, int f,
             uint32_t key, uint32_t colour)
{
    // All rows use the source layout's pixel size, which also steps through the destination.
    const int bytes = F_GetFormatInfo(r.format)->bytes;
    for (int row = 0; row < h; row++)
        f_blit_row::Mix(path, r.format, keyed, targetIsDestination, r.Src(row, bytes), r.Dst(row, bytes), w, f, key,
                        colour);
}

} // namespace

void f_surface::BlitOpaqueColorBlend(f_surface* src, int dx, int dy, int sx, int sy, int w, int h, int factor,
                                     unsigned int colour)
{
    // Not keyed, so every source pixel is mixed and the key passed is 0.
    int f = Clamp256(factor);
    blit_rows r(this, src, dx, dy, sx, sy, w, h);
    if (r.draws)
        MixRows(r, PathFor(this, src), false, false, w, h, f, 0, colour);
}

void f_surface::BlitSpriteColorBlend(f_surface* src, int dx, int dy, int sx, int sy, int w, int h, int factor,
                                     unsigned int colour)
{
    int f = Clamp256(factor);
    blit_rows r(this, src, dx, dy, sx, sy, w, h);
    // Like the opaque blend, but keyed with the source's colour key.
    if (r.draws)
        MixRows(r, PathFor(this, src), true, false, w, h, f, src->GetColorKey(), colour);
}

void f_surface::BlitGlobalAlpha(f_surface* src, int dx, int dy, int sx, int sy, int w, int h, int factor)
{
    int f = Clamp256(factor);
    blit_rows r(this, src, dx, dy, sx, sy, w, h);
    // Keyed too, with the targetIsDestination flag set and colour 0.
    if (r.draws)
        MixRows(r, PathFor(this, src), true, true, w, h, f, src->GetColorKey(), 0);
}

void f_surface::BlitLocalAlpha(f_surface* src, int dx, int dy, int sx, int sy, int w, int h, int factor,
                               const short* map)
{
    int f = Clamp256(factor);
    blit_rows r(this, src, dx, dy, sx, sy, w, h);
    if (!r.draws)
        return;
    // The map has one entry per source pixel with the source width as its row stride, and must
    // cover the whole rectangle.
    F_ASSERT(map != nullptr);
    // The window's transparency f and a pixel's own i combine as
    // 256 − (256 − f)(256 − i)/256, looked up once per pixel.
    int table[257];
    // Example: with f = 128, i = 0 gives 128 and i = 256 gives 256; with f = 256 every entry is
    // 256.
    for (int i = 0; i <= 256; i++)
        table[i] = 256 - (((256 - f) * (256 - i)) >> 8);
    const uint32_t key = src->GetColorKey();
    const int srcWidth = src->GetWidth();
    const int bytes = F_GetFormatInfo(r.format)->bytes;
    const f_blit_path path = PathFor(this, src);
    for (int row = 0; row < h; row++) {
        // The long cast widens the row-offset product before it is added to the pointer.
        const short* m = map + static_cast<long>(sy + row) * srcWidth + sx;
        f_blit_row::LocalAlpha(path, r.format, r.Src(row, bytes), r.Dst(row, bytes), m, w, f, table, key);
    }
}

void f_surface::BlitOut(f_surface* src, int dx, int dy, int sx, int sy, int w, int h)
{
    blit_rows r(this, src, dx, dy, sx, sy, w, h);
    // Unlike the blends, an unknown source format fails this check before the empty-rectangle
    // test.
    F_ASSERT(F_GetFormatInfo(r.format) != nullptr);
    if (!r.draws)
        return;
    // Wherever the source pixel is not the source's key, the destination pixel becomes the
    // destination's key; other destination pixels are left alone.
    WithLayout(r.format, [&](auto px) {
        using P = decltype(px);
        uint32_t srcKey = src->GetColorKey();
        uint32_t dstKey = GetColorKey();
        // 15-bit layouts compare and write only the low 15 bits of each key.
        if constexpr (P::bits == 15) {
            srcKey &= 0x7FFF;
            dstKey &= 0x7FFF;
        }
        for (int row = 0; row < h; row++) {
            const uint8_t* s = r.Src(row, P::bytes);
            uint8_t* d = r.Dst(row, P::bytes);
            for (int n = 0; n < w; n++, s += P::bytes, d += P::bytes)
                if (!P::IsKey(P::Read(s), srcKey))
                    P::Write(d, dstKey);
        }
    });
}

void f_surface::DrawRectangle(int x, int y, int w, int h, unsigned int pixel)
{
    DrawRectangleLocalAlpha(x, y, w, h, pixel, 0, nullptr);
}

void f_surface::DrawRectangleLocalAlpha(int x, int y, int w, int h, unsigned int pixel, int alpha, short* map)
{
    F_ASSERT(F_GetFormatInfo(GetFormat()) != nullptr);
    // A rectangle not wholly inside the surface draws nothing and leaves the map alone, rather
    // than failing a check as a blit does.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height)
        return;
    locked_surface lock(this);
    WithLayout(GetFormat(), [&](auto px) {
        using P = decltype(px);
        for (int row = 0; row < h; row++) {
            uint8_t* d = lock.Row(x, y + row, P::bytes);
            for (int n = 0; n < w; n++, d += P::bytes)
                P::Write(d, pixel);
        }
    });
    // Without a map only the colour is written, which is all DrawRectangle asks for.
    if (!map)
        return;
    short a = static_cast<short>(Clamp256(alpha));
    for (int row = 0; row < h; row++) {
        // The map uses this surface's width as its row stride; each entry inside the rectangle
        // gets the clamped alpha.
        short* m = map + static_cast<long>(y + row) * width + x;
        for (int n = 0; n < w; n++)
            m[n] = a;
    }
}
