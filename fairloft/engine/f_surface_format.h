#pragma once

// Pixel layouts. Odd values have blue in the high bits, even values red;
// 9 and 10 carry alpha in the fourth byte. 0 is any other layout.
enum f_surface_format
{
    f_surface_format_unknown = 0,
    f_surface_format_15_bgr = 1,
    f_surface_format_15_rgb = 2,
    f_surface_format_16_bgr = 3,
    f_surface_format_16_rgb = 4,
    f_surface_format_24_bgr = 5,
    f_surface_format_24_rgb = 6,
    f_surface_format_32_bgr = 7,
    f_surface_format_32_rgb = 8,
    f_surface_format_32_bgra = 9,
    f_surface_format_32_rgba = 10,
};

struct f_surface_format_info
{
    int bits;      // 15, 16, 24 or 32
    int bytes;     // bytes per pixel
    unsigned int red, green, blue, alpha;
};

// The layouts in format order (index = format - 1). A pixel value is an
// unsigned integer of the layout's width in the machine's byte order.
inline constexpr f_surface_format_info F_SURFACE_FORMATS[10] = {
    {15, 2, 0x001F, 0x03E0, 0x7C00, 0},
    {15, 2, 0x7C00, 0x03E0, 0x001F, 0},
    {16, 2, 0x001F, 0x07E0, 0xF800, 0},
    {16, 2, 0xF800, 0x07E0, 0x001F, 0},
    {24, 3, 0x0000FF, 0x00FF00, 0xFF0000, 0},
    {24, 3, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {32, 4, 0x0000FF00, 0x00FF0000, 0xFF000000, 0},
    {32, 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {32, 4, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
    {32, 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
};

// The masks of a layout; null for f_surface_format_unknown or out of range.
const f_surface_format_info* F_GetFormatInfo(int format);

// 0xRRGGBB as a pixel value of the layout: each channel keeps its top bits
// and sits at its mask; the fourth byte of 32-bit layouts is 0. The format
// must be one of the ten.
unsigned int F_GetColorData(int format, unsigned int rgb);
