/*
 * Turns a 0xRRGGBB colour into a pixel value of the screen's layout, ending the program on an
 * unknown layout.
 */
#include "f_display.h"

#include "f_surface_format.h"
#include "f_text.h"

unsigned int f_display::GetColorData(unsigned int rgb)
{
    int format = GetScreenFormat();
    if (!F_GetFormatInfo(format))
        Abort(f_text::kTextUnsupportedPixelFormat, format);
    return F_GetColorData(format, rgb);
}
