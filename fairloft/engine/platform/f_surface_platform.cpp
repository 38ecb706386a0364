#include "f_surface_platform.h"

#include <SDL.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../f_blit_row.h"
#include "../f_debug.h"
#include "../f_display.h"
#include "../f_text.h"

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Pixel memory of size bytes, not cleared. A block of a huge page or more
// is taken in whole, aligned huge pages and the kernel is asked to back it
// with them: filled 4 KiB page by page, the few megabytes of a hole's
// picture or of a tile sheet cost thousands of page faults, tens of
// milliseconds on a loaded machine, each time such a surface is made.
void* AllocatePixels(size_t size)
{
    if (size < kHugePage)
        return std::malloc(size ? size : 1);
    if (size > SIZE_MAX - kHugePage)
        return nullptr;
    const size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* pixels = std::aligned_alloc(kHugePage, rounded);
    // Only advice: without huge pages the block works the same.
    if (pixels)
        madvise(pixels, rounded, MADV_HUGEPAGE);
    return pixels;
}

} // namespace

f_surface_platform::f_surface_platform(f_display* d, int w, int h) : display(d), width(w), height(h)
{
    SDL_Surface* screen = f_display::GetFrontSurface();
    F_ASSERT(screen != nullptr);
    const SDL_PixelFormat* f = screen->format;
    Create(f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

f_surface_platform::f_surface_platform(f_display* d, int w, int h, f_surface_format format)
    : display(d), width(w), height(h)
{
    const f_surface_format_info* info = F_GetFormatInfo(format);
    if (!info)
        f_display::AbortGlobal(f_text::kTextUnsupportedPixelFormat, static_cast<int>(format));
    Create(info->bits, info->red, info->green, info->blue, info->alpha);
}

f_surface_platform::f_surface_platform(f_display* d, int w, int h, f_surface_format format, uninitialised_t)
    : f_surface_platform(d, w, h, format, uninitialised, may_fail)
{
    if (!surface)
        f_display::AbortGlobal(f_text::kTextOutOfMemory);
}

f_surface_platform::f_surface_platform(f_display* d, int w, int h, f_surface_format format, uninitialised_t,
                                       may_fail_t)
    : display(d), width(w), height(h)
{
    const f_surface_format_info* info = F_GetFormatInfo(format);
    if (!info)
        f_display::AbortGlobal(f_text::kTextUnsupportedPixelFormat, static_cast<int>(format));
    F_ASSERT(width >= 0 && height >= 0);
    // SDL's own pitch: whole rows of four-byte words.
    const long pitch = (static_cast<long>(width) * info->bytes + 3) & ~3L;
    const size_t size = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    ownPixels = AllocatePixels(size);
    if (ownPixels)
        surface = SDL_CreateRGBSurfaceFrom(ownPixels, width, height, info->bits, static_cast<int>(pitch), info->red,
                                           info->green, info->blue, info->alpha);
    if (!surface) {
        std::free(ownPixels);
        ownPixels = nullptr;
        return;
    }
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, 0);
}

void f_surface_platform::Create(int depth, unsigned int r, unsigned int g, unsigned int b, unsigned int a)
{
    F_ASSERT(width >= 0 && height >= 0);
    // SDL's own pitch: whole rows of four-byte words. Large surfaces get
    // their cleared memory from AllocatePixels, the others from SDL.
    const long pitch = (static_cast<long>(width) * ((depth + 7) / 8) + 3) & ~3L;
    const size_t size = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    if (size >= kHugePage) {
        ownPixels = AllocatePixels(size);
        if (ownPixels) {
            std::memset(ownPixels, 0, size);
            surface = SDL_CreateRGBSurfaceFrom(ownPixels, width, height, depth, static_cast<int>(pitch), r, g, b, a);
        }
        if (!surface) {
            std::free(ownPixels);
            ownPixels = nullptr;
            f_display::AbortGlobal(f_text::kTextOutOfMemory);
        }
        SDL_SetColorKey(surface, SDL_SRCCOLORKEY, 0);
        return;
    }
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE | SDL_SRCCOLORKEY, width, height, depth, r, g, b, a);
    if (!surface)
        f_display::AbortGlobal(f_text::kTextOutOfMemory);
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, 0);
}

f_surface_platform::~f_surface_platform()
{
    SDL_FreeSurface(surface);
    std::free(ownPixels);
}

f_surface_format F_GetSurfaceFormat(const SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    switch (f->BitsPerPixel) {
    case 15:
        return f->Rmask == 0x7C00 ? f_surface_format_15_rgb : f_surface_format_15_bgr;
    case 16:
        return f->Rmask == 0xF800 ? f_surface_format_16_rgb : f_surface_format_16_bgr;
    case 24:
        return f->Rmask == 0xFF0000 ? f_surface_format_24_rgb : f_surface_format_24_bgr;
    case 32:
        if (f->Amask)
            return f->Rmask == 0xFF0000 ? f_surface_format_32_rgba : f_surface_format_32_bgra;
        return f->Rmask == 0xFF0000 ? f_surface_format_32_rgb : f_surface_format_32_bgr;
    default:
        return f_surface_format_unknown;
    }
}

f_surface_format f_surface_platform::GetFormat() const
{
    return F_GetSurfaceFormat(surface);
}

void f_surface_platform::Lock(void*& pixels, long& pitch)
{
    F_ASSERT(SDL_LockSurface(surface) == 0);
    pixels = surface->pixels;
    pitch = surface->pitch;
}

void f_surface_platform::Unlock()
{
    SDL_UnlockSurface(surface);
}

void f_surface_platform::SetColorKey(unsigned int key)
{
    colorKey = key;
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, key);
}

void f_surface_platform::Erase()
{
    SDL_FillRect(surface, nullptr, colorKey);
}

namespace {

// Whether the SDL surface has exactly the masks of the layout.
bool HasLayoutMasks(const SDL_Surface* s, const f_surface_format_info& info)
{
    const SDL_PixelFormat* f = s->format;
    return f->BitsPerPixel == info.bits && f->Rmask == info.red && f->Gmask == info.green &&
           f->Bmask == info.blue && f->Amask == info.alpha;
}

} // namespace

bool f_surface_platform::BlitSpriteRows(f_surface_platform* src, int dx, int dy, int sx, int sy, int w, int h)
{
    const f_surface_format format = src->GetFormat();
    const f_surface_format_info* info = F_GetFormatInfo(format);
    if (!info || src == this || GetFormat() != format || !HasLayoutMasks(src->surface, *info) ||
        !HasLayoutMasks(surface, *info))
        return false;
    if (sx < 0 || sy < 0 || sx + w > src->width || sy + h > src->height || dx < 0 || dy < 0 ||
        dx + w > width || dy + h > height)
        return false;
    const uint32_t whole = info->bytes == 4 ? 0xFFFFFFFFu : info->bytes == 3 ? 0xFFFFFFu : 0xFFFFu;
    if ((src->colorKey & ~whole) != 0)
        return false;
    // What SDL does for a keyed copy within one layout: the key is compared
    // on every bit but alpha, and the copy keeps alpha where the layout has
    // it and clears the unused fourth byte where it does not.
    const uint32_t compareMask = ~info->alpha & whole;
    const uint32_t writeMask = info->bytes == 4 && info->alpha == 0 ? info->red | info->green | info->blue : whole;
    void *srcPixels, *dstPixels;
    long srcPitch, dstPitch;
    src->Lock(srcPixels, srcPitch);
    Lock(dstPixels, dstPitch);
    for (int row = 0; row < h; row++) {
        const uint8_t* s = static_cast<const uint8_t*>(srcPixels) + (sy + row) * srcPitch + sx * info->bytes;
        uint8_t* d = static_cast<uint8_t*>(dstPixels) + (dy + row) * dstPitch + dx * info->bytes;
        f_blit_row::KeyedCopy(f_blit_row::DefaultPath(), format, s, d, w, src->colorKey, compareMask, writeMask);
    }
    Unlock();
    src->Unlock();
    return true;
}

void f_surface_platform::Blit(f_surface_platform* src, bool keyed, int dx, int dy, int sx, int sy, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    // SDL goes one pixel per turn with a branch on the key; within one
    // layout and inside both surfaces the engine's row code does the same
    // copy several pixels at a time.
    if (keyed && BlitSpriteRows(src, dx, dy, sx, sy, w, h))
        return;
    SDL_Rect from = {static_cast<Sint16>(sx), static_cast<Sint16>(sy), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_Rect to = {static_cast<Sint16>(dx), static_cast<Sint16>(dy), 0, 0};
    // Copies are exact: a source with an alpha channel is copied, never
    // blended, so the layouts with alpha keep their pixels too.
    Uint32 alphaFlags = src->surface->flags & SDL_SRCALPHA;
    Uint8 alpha = src->surface->format->alpha;
    SDL_SetAlpha(src->surface, 0, SDL_ALPHA_OPAQUE);
    SDL_SetColorKey(src->surface, keyed ? SDL_SRCCOLORKEY : 0, src->colorKey);
    SDL_BlitSurface(src->surface, &from, surface, &to);
    SDL_SetColorKey(src->surface, SDL_SRCCOLORKEY, src->colorKey);
    SDL_SetAlpha(src->surface, alphaFlags, alpha);
}

void f_surface_platform::BlitOpaque(f_surface_platform* src, int dx, int dy, int sx, int sy, int w, int h)
{
    Blit(src, false, dx, dy, sx, sy, w, h);
}

void f_surface_platform::BlitSprite(f_surface_platform* src, int dx, int dy, int sx, int sy, int w, int h)
{
    Blit(src, true, dx, dy, sx, sy, w, h);
}

void f_surface_platform::Convert(f_surface_platform* src)
{
    if (!Convert(src, may_fail))
        f_display::AbortGlobal(f_text::kTextOutOfMemory);
}

bool f_surface_platform::Convert(f_surface_platform* src, may_fail_t)
{
    F_ASSERT(src->width == width && src->height == height);
    // With its key on, SDL would turn the source's key pixels transparent
    // in a layout with alpha: a key of 0 would lose pure black.
    SDL_SetColorKey(src->surface, 0, src->colorKey);
    SDL_Surface* converted = SDL_ConvertSurface(src->surface, surface->format, SDL_SWSURFACE);
    SDL_SetColorKey(src->surface, SDL_SRCCOLORKEY, src->colorKey);
    if (!converted)
        return false;
    SDL_FreeSurface(surface);
    // SDL owns the copy's pixels: those this surface allocated are no
    // longer used.
    std::free(ownPixels);
    ownPixels = nullptr;
    surface = converted;
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, colorKey);
    return true;
}
