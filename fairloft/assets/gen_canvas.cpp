/*
 * Pixels are kept row by row in one byte vector, three bytes each for RGB or four for RGBA. Every
 * drawing call ends in Set, which drops points outside the picture, so shapes may run off the
 * edges. The shapes build on one another: Line stamps Discs, and Disc is a Ring with no hole.
 * Paste copies pixel by pixel and can skip the key colour. The gen helpers give repeatable hashes,
 * noise and colour arithmetic. Mix and Shade pass their result through NotKey, so a computed
 * colour is never taken for the key.
 */
#include "gen_canvas.h"

#include <algorithm>
#include <cmath>

#include "png_writer.h"

// px is sized first. Then every pixel is filled with fill, and in RGBA pictures also with fillA,
// so a new picture is all key colour unless told otherwise.
gen_canvas::gen_canvas(int w, int h, bool a, uint32_t fill, uint8_t fillA)
    : width(w), height(h), alpha(a), px(static_cast<size_t>(w) * h * (a ? 4 : 3))
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            Set(x, y, fill, fillA);
}

uint32_t gen_canvas::Get(int x, int y) const
{
    // Get does not clip, so x and y must be inside. For example, in an RGBA picture 10 wide, pixel
    // (2,1) starts at byte (1*10+2)*4 = 48.
    const size_t i = (static_cast<size_t>(y) * width + x) * (alpha ? 4 : 3);
    return static_cast<uint32_t>(px[i]) << 16 | static_cast<uint32_t>(px[i + 1]) << 8 | px[i + 2];
}

uint8_t gen_canvas::GetA(int x, int y) const
{
    // RGB pictures have no fourth byte and report 0xFF.
    return alpha ? px[(static_cast<size_t>(y) * width + x) * 4 + 3] : 0xFF;
}

void gen_canvas::Set(int x, int y, uint32_t rgb)
{
    if (!Inside(x, y))
        return;
    const size_t i = (static_cast<size_t>(y) * width + x) * (alpha ? 4 : 3);
    px[i] = static_cast<uint8_t>(rgb >> 16);
    px[i + 1] = static_cast<uint8_t>(rgb >> 8);
    px[i + 2] = static_cast<uint8_t>(rgb);
}

void gen_canvas::Set(int x, int y, uint32_t rgb, uint8_t a)
{
    if (!Inside(x, y))
        return;
    Set(x, y, rgb);
    // In RGB pictures a is ignored.
    if (alpha)
        px[(static_cast<size_t>(y) * width + x) * 4 + 3] = a;
}

// Clipping happens per pixel in Set. A zero or negative w or h draws nothing.
void gen_canvas::Rect(int x, int y, int w, int h, uint32_t rgb)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            Set(i, j, rgb);
}

void gen_canvas::RoundRect(int x, int y, int w, int h, int r, uint32_t rgb)
{
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            // dx and dy are how far a pixel lies past the square inset by r at each corner. With
            // w=10 and r=3, i=0 gives 3, i=9 gives 9-6=3, and i=5 gives 0. Only corner pixels can
            // fall outside the circle of radius r.
            const int dx = i < r ? r - i : (i >= w - r ? i - (w - r - 1) : 0);
            const int dy = j < r ? r - j : (j >= h - r ? j - (h - r - 1) : 0);
            if (dx * dx + dy * dy <= r * r)
                Set(x + i, y + j, rgb);
        }
}

void gen_canvas::Disc(double cx, double cy, double r, uint32_t rgb)
{
    // An inner radius of -1 makes d > r0 true for every distance, including the centre.
    Ring(cx, cy, -1, r, rgb);
}

void gen_canvas::Ring(double cx, double cy, double r0, double r1, uint32_t rgb)
{
    // The box is widened by one pixel on each side because casts truncate toward zero. A pixel is
    // drawn when its centre, at +0.5, lies more than r0 and at most r1 from (cx,cy).
    for (int y = static_cast<int>(cy - r1) - 1; y <= static_cast<int>(cy + r1) + 1; y++)
        for (int x = static_cast<int>(cx - r1) - 1; x <= static_cast<int>(cx + r1) + 1; x++) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= r1 && d > r0)
                Set(x, y, rgb);
        }
}

void gen_canvas::Line(double x0, double y0, double x1, double y1, double thick, uint32_t rgb)
{
    const double len = std::hypot(x1 - x0, y1 - y0);
    // Two stamps per pixel of length, and at least one step. A 10-pixel line gives 20 steps and 21
    // discs, covering both ends.
    const int steps = std::max(1, static_cast<int>(len * 2));
    for (int s = 0; s <= steps; s++) {
        const double t = static_cast<double>(s) / steps;
        Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, thick / 2, rgb);
    }
}

void gen_canvas::Paste(const gen_canvas& src, int x, int y, bool keyed)
{
    for (int j = 0; j < src.height; j++)
        for (int i = 0; i < src.width; i++) {
            const uint32_t c = src.Get(i, j);
            // Only the colour is compared with the key. When keyed is false, key pixels are copied
            // as well, together with their fourth byte.
            if (keyed && c == kKey)
                continue;
            Set(x + i, y + j, c, src.GetA(i, j));
        }
}

std::string gen_canvas::Png() const
{
    return alpha ? png_writer::EncodeRgba(width, height, px) : png_writer::EncodeRgb(width, height, px);
}

namespace gen
{
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c)
{
    // The three inputs are multiplied by separate constants and combined, then xor-shift and
    // multiply rounds spread every input bit across the result, so neighbouring inputs give
    // unrelated hashes.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double Noise(uint32_t a, uint32_t b, uint32_t c)
{
    // Dividing by 2^32-1 maps the hash onto 0..1 with both ends included.
    return Hash(a, b, c) / 4294967295.0;
}

double Smooth(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    // The fade 3t²-2t³ flattens the slope at lattice points. The four corner noise values are then
    // blended first along x and then along y. Negative cells wrap when cast to uint32_t, which is
    // still repeatable.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) { return Noise(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed); };
    const double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    // Each channel is interpolated and rounded on its own. For example, Mix(0x000000, 0x0000FF,
    // 0.5) gives blue 127.5, which rounds to 128, so the result is 0x000080.
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const double ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << s;
    }
    return NotKey(out);
}

uint32_t Shade(uint32_t c, double f)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
        out |= static_cast<uint32_t>(std::clamp(std::lround(((c >> s) & 0xFF) * f), 0L, 255L)) << s;
    return NotKey(out);
}

uint32_t NotKey(uint32_t c)
{
    // The substitute differs from the key by one step in red and blue, so it still looks magenta
    // but is neither skipped by Paste nor left transparent by Opaque in the images.
    return c == gen_canvas::kKey ? 0xFE00FE : c;
}
} // namespace gen
