#pragma once

#include "platform/f_surface_platform.h"

// A pixel buffer with the engine's own drawing operations.
//
// The blitters draw the rectangle (sx, sy, w, h) of src at (dx, dy) of this
// surface. They do not clip: the rectangle must lie inside both surfaces,
// which must share one layout (that of the source is used). Factors are
// clamped to 0..256. Colour-keyed operations skip the source pixels that
// match the source's colour key.
class f_surface : public f_surface_platform
{
public:
    f_surface(f_display* display, int w, int h) : f_surface_platform(display, w, h) {}
    f_surface(f_display* display, int w, int h, f_surface_format format)
        : f_surface_platform(display, w, h, format) {}
    f_surface(f_display* display, int w, int h, f_surface_format format, uninitialised_t)
        : f_surface_platform(display, w, h, format, uninitialised) {}
    f_surface(f_display* display, int w, int h, f_surface_format format, uninitialised_t, may_fail_t)
        : f_surface_platform(display, w, h, format, uninitialised, may_fail) {}

    // d = s + f·(c − s)/256 per channel; colour is a pixel value of the
    // source's layout. 0 leaves the source colours, 256 gives the flat colour.
    void BlitOpaqueColorBlend(f_surface* src, int dx, int dy, int sx, int sy, int w, int h, int factor,
                              unsigned int colour);
    // The same, keyed.
    void BlitSpriteColorBlend(f_surface* src, int dx, int dy, int sx, int sy, int w, int h, int factor,
                              unsigned int colour);
    // d = s + f·(d − s)/256, keyed: 0 copies the source, 256 keeps this surface.
    void BlitGlobalAlpha(f_surface* src, int dx, int dy, int sx, int sy, int w, int h, int factor);
    // As global alpha, with each pixel's own transparency (map: one entry per
    // source pixel, 0 opaque to 256 invisible) combined with the factor.
    void BlitLocalAlpha(f_surface* src, int dx, int dy, int sx, int sy, int w, int h, int factor,
                        const short* map);
    // Punches the source's non-key pixels into this surface as its own key.
    void BlitOut(f_surface* src, int dx, int dy, int sx, int sy, int w, int h);

    // Fills the rectangle with a pixel value; a rectangle that does not lie
    // wholly inside the surface is dropped, never clipped.
    void DrawRectangle(int x, int y, int w, int h, unsigned int pixel);
    // The same, also writing alpha (clamped to 0..256) into the rectangle's
    // entries of map, the transparency map of this surface.
    void DrawRectangleLocalAlpha(int x, int y, int w, int h, unsigned int pixel, int alpha, short* map);
};
