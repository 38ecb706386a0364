#include "f_display.h"

#include "f_surface_format.h"

unsigned int f_display::GetColorData(unsigned int rgb)
{
    int format = GetScreenFormat();
    if (!F_GetFormatInfo(format))
        Abort(6, format);
    return F_GetColorData(format, rgb);
}
