/*
 * Holds a decoded picture's target surface and alpha plane in a reference-counted block shared by
 * copies; the last copy to go deletes both. Format readers set the size, then call SetBlock, which
 * keys the target on its top-left pixel.
 */
#include "f_image.h"

#include "f_debug.h"
#include "f_display.h"
#include "f_surface.h"

f_image::f_image(f_display* d) : display(d), format(d->GetBackSurface()->GetFormat())
{
}

f_image::f_image(f_display* d, f_surface_format f) : display(d), format(f)
{
}

f_image::f_image(const f_image& other)
    : f_object(), display(other.display), source(other.source), block(other.block), format(other.format),
      width(other.width), height(other.height), bits(other.bits)
{
    // The copy shares the block, so the count goes up.
    if (block)
        block->refs++;
}

f_image::~f_image()
{
    // An image that never got a block has nothing to free.
    if (!block)
        return;
    F_ASSERT(block->refs > 0);
    // The last owner frees the alpha plane and the surface.
    if (--block->refs == 0) {
        delete[] block->alpha;
        delete block->target;
        delete block;
    }
}

f_resource_result f_image::Check(const char*)
{
    // The base class cannot read, so calling this ends the program.
    F_ASSERT(false);
    return f_resource_wrong_state;
}

f_resource_result f_image::Read(const char*)
{
    F_ASSERT(false);
    return f_resource_wrong_state;
}

f_surface* f_image::GetSurface()
{
    return block ? block->target : nullptr;
}

unsigned char* f_image::GetAlpha()
{
    return block ? block->alpha : nullptr;
}

int f_image::GetWidth()
{
    return width;
}

int f_image::GetHeight()
{
    return height;
}

void f_image::SetBlock(f_surface* target, unsigned char* alpha)
{
    block = new shared_block{1, alpha, target};
    void* pixels;
    long pitch;
    target->Lock(pixels, pitch);
    const f_surface_format_info* info = F_GetFormatInfo(target->GetFormat());
    const unsigned char* p = static_cast<const unsigned char*>(pixels);
    unsigned int key = 0;
    // An empty picture or an unknown layout keeps a key of 0.
    if (info && width > 0 && height > 0) {
        if (info->bytes == 2) {
            // Bytes are assembled low first; a 15-bit layout drops the unused top bit.
            key = static_cast<unsigned int>(p[0] | p[1] << 8);
            if (info->bits == 15)
                key &= 0x7FFF;
        } else if (info->bytes == 3) {
            key = static_cast<unsigned int>(p[0] | p[1] << 8 | p[2] << 16);
        } else {
            key = static_cast<unsigned int>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<unsigned int>(p[3]) << 24;
        }
        // Masking keeps only the colour bits, so the pixel 0xFF112233 with masks covering 0xFFFFFF
        // becomes the key 0x112233.
        if (info->bytes > 2)
            key &= info->red | info->green | info->blue;
    }
    target->Unlock();
    target->SetColorKey(key);
}
