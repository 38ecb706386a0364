#pragma once

#include "../f_object.h"
#include "../f_surface_format.h"

class f_display;
struct SDL_Surface;

// One pixel buffer over an SDL software surface: creation in a layout,
// format detection, locking, colour key, SDL copies and conversion.
class f_surface_platform : public f_object
{
public:
    // In exactly the screen's layout.
    f_surface_platform(f_display* display, int w, int h);
    // In one of the ten layouts; any other value is a fatal error.
    f_surface_platform(f_display* display, int w, int h, f_surface_format format);
    // The same with the pixels left as the allocator gives them, for a
    // surface whose every pixel is written at once (a decoded picture).
    struct uninitialised_t
    {
    };
    static constexpr uninitialised_t uninitialised{};
    f_surface_platform(f_display* display, int w, int h, f_surface_format format, uninitialised_t);
    // The same for a thread that must not end the program (a decoding of its
    // own): when the memory cannot be had, the surface is left without pixels
    // (HasPixels false; it may only be deleted) instead of the program ending
    // with text 1.
    struct may_fail_t
    {
    };
    static constexpr may_fail_t may_fail{};
    f_surface_platform(f_display* display, int w, int h, f_surface_format format, uninitialised_t, may_fail_t);
    ~f_surface_platform() override;

    bool HasPixels() const { return surface != nullptr; }

    f_surface_format GetFormat() const;
    void Lock(void*& pixels, long& pitch);
    void Unlock();
    void SetColorKey(unsigned int key);
    unsigned int GetColorKey() const { return colorKey; }
    void Erase();

    // SDL copies: clipped by SDL, converted between layouts. BlitOpaque
    // ignores the source's colour key, BlitSprite skips its key pixels.
    void BlitOpaque(f_surface_platform* src, int dx, int dy, int sx, int sy, int w, int h);
    void BlitSprite(f_surface_platform* src, int dx, int dy, int sx, int sy, int w, int h);
    // Replaces the pixels by an exact copy of src (same size) converted to
    // this surface's layout; src's key pixels are copied like any other.
    void Convert(f_surface_platform* src);
    // The same, but false, with this surface unchanged, when the memory of
    // the copy cannot be had.
    bool Convert(f_surface_platform* src, may_fail_t);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    f_display* GetDisplay() const { return display; }
    SDL_Surface* GetSDLSurface() const { return surface; }

protected:
    f_display* display;
    SDL_Surface* surface = nullptr;
    int width;
    int height;
    unsigned int colorKey = 0;

private:
    void Create(int depth, unsigned int r, unsigned int g, unsigned int b, unsigned int a);
    // Pixels this surface allocated itself (SDL frees only its own).
    void* ownPixels = nullptr;
    void Blit(f_surface_platform* src, bool keyed, int dx, int dy, int sx, int sy, int w, int h);
    // The keyed copy without SDL where no clipping or conversion is
    // needed; false, having drawn nothing, where it is.
    bool BlitSpriteRows(f_surface_platform* src, int dx, int dy, int sx, int sy, int w, int h);
};

// The layout of an SDL surface: one of the ten formats, or 0.
f_surface_format F_GetSurfaceFormat(const SDL_Surface* surface);
