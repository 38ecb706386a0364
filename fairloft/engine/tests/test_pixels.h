#pragma once

#include <cstdint>
#include <ostream>

class f_surface;

// A colour in the channel widths of a layout (5, 6 or 8 bits).
struct rgb
{
    int r, g, b;
    bool operator==(const rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const rgb& c);

// Pixel values of the ten layouts, from the tests' own copy of the table.
uint32_t Pack(int format, rgb c);
rgb Unpack(int format, uint32_t pixel);
// Bits of a 32-bit pixel outside its colour masks (0 for smaller ones).
uint32_t FourthByte(int format);

uint32_t GetPixel(f_surface* s, int x, int y);
void SetPixel(f_surface* s, int x, int y, uint32_t pixel);
