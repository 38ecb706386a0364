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

// The masks of a layout; null for f_surface_format_unknown or out of range.
const f_surface_format_info* F_GetFormatInfo(int format);
