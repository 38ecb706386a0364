#pragma once

#include "platform/f_surface_platform.h"

// A pixel buffer with the engine's own drawing operations.
class f_surface : public f_surface_platform
{
public:
    f_surface(f_display* display, int w, int h) : f_surface_platform(display, w, h) {}
    f_surface(f_display* display, int w, int h, f_surface_format format)
        : f_surface_platform(display, w, h, format) {}

    // Fills the rectangle with a pixel value; a rectangle that does not lie
    // wholly inside the surface is dropped, never clipped.
    void DrawRectangle(int x, int y, int w, int h, unsigned int pixel);
};
