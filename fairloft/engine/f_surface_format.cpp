#include "f_surface_format.h"

namespace {

const f_surface_format_info formats[] = {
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

} // namespace

const f_surface_format_info* F_GetFormatInfo(int format)
{
    if (format < 1 || format > 10)
        return nullptr;
    return &formats[format - 1];
}
