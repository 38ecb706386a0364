#pragma once

#include "f_object_listable.h"

class f_image;

// A decoded texture image in the sprites' shared cache, under its final
// file name (lower-cased, with its variant). The image is a sharing copy.
class g_3dsprite_texture : public f_object_listable
{
public:
    g_3dsprite_texture(const char* name, f_image* image);
    ~g_3dsprite_texture() override;

    const char* GetName() const { return fileName; }
    f_image* GetImage() const { return image; }

private:
    char fileName[1024];
    f_image* image;
};
