#pragma once

#include "f_object.h"
#include "f_resource_result.h"
#include "f_surface_format.h"

class f_display;
class f_surface;

// A decoded picture: its pixels converted once into a target surface whose
// top-left pixel is the colour key, and for files with alpha the alpha
// samples as a byte plane. Copies share one reference-counted block.
class f_image : public f_object
{
public:
    // The target takes the layout of the display's back surface.
    explicit f_image(f_display* display);
    f_image(f_display* display, f_surface_format format);
    f_image(const f_image& other);
    ~f_image() override;

    // Readers of a file format override these; an f_image itself cannot read.
    virtual f_resource_result Check(const char* name);
    virtual f_resource_result Read(const char* name);

    virtual f_surface* GetSurface();
    // width × height bytes row by row, or null.
    virtual unsigned char* GetAlpha();
    virtual int GetWidth();
    virtual int GetHeight();
    // Bit depth × channels of the file last read or checked.
    int GetFileBits() const { return bits; }

protected:
    struct shared_block
    {
        int refs;
        unsigned char* alpha;
        f_surface* target;
    };

    // Takes a new block holding target and alpha, and keys the target on its
    // top-left pixel.
    void SetBlock(f_surface* target, unsigned char* alpha);

    f_display* display;
    f_surface* source = nullptr;
    shared_block* block = nullptr;
    f_surface_format format;
    int width = 0;
    int height = 0;
    int bits = 0;
};
