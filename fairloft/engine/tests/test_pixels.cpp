/*
 * Converts between rgb colours and raw pixel values for a surface format number, using that
 * format's row in layouts: its byte size and each channel's shift and bit width. Pack shifts each
 * channel into place and Unpack masks it back out. GetPixel and SetPixel lock the surface, find
 * the pixel at y · pitch + x · bytes and read or write 2, 3 or 4 bytes, with 3-byte pixels kept
 * lowest byte first.
 */
#include "test_pixels.h"

#include <cstring>

#include "f_surface.h"

namespace {

struct layout
{
    int bytes;
    int rShift, rBits, gShift, gBits, bShift, bBits;
};

// Indexed directly by format number, so a format must be 0 to 10; row 0 has no channels.
const layout layouts[11] = {
    {0, 0, 0, 0, 0, 0, 0},
    {2, 0, 5, 5, 5, 10, 5},   // 1
    {2, 10, 5, 5, 5, 0, 5},   // 2
    {2, 0, 5, 5, 6, 11, 5},   // 3
    {2, 11, 5, 5, 6, 0, 5},   // 4
    {3, 0, 8, 8, 8, 16, 8},   // 5
    {3, 16, 8, 8, 8, 0, 8},   // 6
    {4, 8, 8, 16, 8, 24, 8},  // 7
    {4, 16, 8, 8, 8, 0, 8},   // 8
    {4, 8, 8, 16, 8, 24, 8},  // 9
    {4, 16, 8, 8, 8, 0, 8},   // 10
};

// Takes bits bits starting at shift: with shift 5 and 6 bits, (v >> 5) & 63.
int Field(uint32_t v, int shift, int bits)
{
    return static_cast<int>((v >> shift) & ((1u << bits) - 1));
}

} // namespace

std::ostream& operator<<(std::ostream& os, const rgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

uint32_t Pack(int format, rgb c)
{
    const layout& l = layouts[format];
    return uint32_t(c.r) << l.rShift | uint32_t(c.g) << l.gShift | uint32_t(c.b) << l.bShift;
}

rgb Unpack(int format, uint32_t pixel)
{
    const layout& l = layouts[format];
    return {Field(pixel, l.rShift, l.rBits), Field(pixel, l.gShift, l.gBits), Field(pixel, l.bShift, l.bBits)};
}

// The mask of the byte no channel uses in the 4-byte layouts: the low byte for 7 and 9, whose
// channels start at bit 8, and the top byte for 8 and 10. Every other format gets 0.
uint32_t FourthByte(int format)
{
    switch (format) {
    case 7:
    case 9:
        return 0x000000FF;
    case 8:
    case 10:
        return 0xFF000000;
    default:
        return 0;
    }
}

uint32_t GetPixel(f_surface* s, int x, int y)
{
    void* pixels;
    long pitch;
    s->Lock(pixels, pitch);
    int bytes = layouts[s->GetFormat()].bytes;
    const uint8_t* p = static_cast<uint8_t*>(pixels) + y * pitch + x * bytes;
    uint32_t v = 0;
    if (bytes == 3)
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else if (bytes == 2) {
        uint16_t v16;
        // memcpy reads the 2 bytes wherever they lie, with no alignment needed.
        std::memcpy(&v16, p, 2);
        v = v16;
    } else
        std::memcpy(&v, p, 4);
    s->Unlock();
    return v;
}

void SetPixel(f_surface* s, int x, int y, uint32_t v)
{
    void* pixels;
    long pitch;
    s->Lock(pixels, pitch);
    int bytes = layouts[s->GetFormat()].bytes;
    uint8_t* p = static_cast<uint8_t*>(pixels) + y * pitch + x * bytes;
    if (bytes == 3) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    } else if (bytes == 2) {
        uint16_t v16 = static_cast<uint16_t>(v);
        std::memcpy(p, &v16, 2);
    } else
        std::memcpy(p, &v, 4);
    s->Unlock();
}
