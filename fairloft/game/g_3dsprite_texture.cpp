/*
 * Keeps a cache entry's name, cut to fit its buffer, and deletes its image with the entry.
 */
#include "g_3dsprite_texture.h"

#include <cstdio>

#include "f_image.h"

g_3dsprite_texture::g_3dsprite_texture(const char* name, f_image* i) : image(i)
{
    std::snprintf(fileName, sizeof fileName, "%s", name);
}

g_3dsprite_texture::~g_3dsprite_texture()
{
    delete image;
}
