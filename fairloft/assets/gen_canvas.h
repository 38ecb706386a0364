#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit RGB or RGBA picture the generators paint into. Colours are
// 0xRRGGBB; in RGBA pictures the fourth byte is set separately (it carries a
// terrain code in the tile sheets, not an opacity).
class gen_canvas
{
public:
    static constexpr uint32_t kKey = 0xFF00FF;

    gen_canvas(int width, int height, bool alpha, uint32_t fill = kKey, uint8_t a = 0);

    int Width() const { return width; }
    int Height() const { return height; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    uint32_t Get(int x, int y) const;
    uint8_t GetA(int x, int y) const;
    // Sets the colour (and, in RGBA pictures, the fourth byte).
    void Set(int x, int y, uint32_t rgb);
    void Set(int x, int y, uint32_t rgb, uint8_t a);
    void Rect(int x, int y, int w, int h, uint32_t rgb);
    void RoundRect(int x, int y, int w, int h, int radius, uint32_t rgb);
    void Disc(double cx, double cy, double r, uint32_t rgb);
    void Ring(double cx, double cy, double r0, double r1, uint32_t rgb);
    void Line(double x0, double y0, double x1, double y1, double thick, uint32_t rgb);
    // Copies src (without its key pixels when keyed) to (x, y).
    void Paste(const gen_canvas& src, int x, int y, bool keyed);
    // The PNG file: RGB or RGBA, fixed zlib level, no time or text chunk.
    std::string Png() const;

private:
    int width, height;
    bool alpha;
    std::vector<uint8_t> px;
};

// Deterministic helpers: no clock, no unseeded random numbers.
namespace gen
{
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// 0..1 from a hash.
double Noise(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// Smooth value noise over the plane, 0..1.
double Smooth(double x, double y, uint32_t seed);
uint32_t Mix(uint32_t a, uint32_t b, double t);
uint32_t Shade(uint32_t c, double factor);
// A shade that never becomes the colour key.
uint32_t NotKey(uint32_t c);
} // namespace gen
