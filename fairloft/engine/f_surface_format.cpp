#include "f_surface_format.h"

#include <bit>

#include "f_debug.h"

const f_surface_format_info* F_GetFormatInfo(int format)
{
    if (format < 1 || format > 10)
        return nullptr;
    return &F_SURFACE_FORMATS[format - 1];
}

namespace {

// An 8-bit channel reduced to the width of the mask and placed under it.
unsigned int PlaceChannel(unsigned int value8, unsigned int mask)
{
    int bits = std::popcount(mask);
    return (value8 >> (8 - bits)) << std::countr_zero(mask);
}

} // namespace

unsigned int F_GetColorData(int format, unsigned int rgb)
{
    const f_surface_format_info* info = F_GetFormatInfo(format);
    F_ASSERT(info != nullptr);
    return PlaceChannel((rgb >> 16) & 0xFF, info->red) | PlaceChannel((rgb >> 8) & 0xFF, info->green) |
           PlaceChannel(rgb & 0xFF, info->blue);
}
