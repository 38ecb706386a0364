#pragma once

#include "f_object_listable.h"
#include "f_resource.h"

class f_display;
class f_surface;
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;

// One TrueType face read through FreeType from an f_resource (so fonts may
// live in the archive), sized in pixels or points, measured and drawn with
// a transparency map. Text bytes are character codes 0 to 255.
class f_font : public f_object_listable
{
public:
    explicit f_font(f_display* display);
    ~f_font() override;

    f_resource_result Read(const char* name);
    f_resource_result GetHeightPix(int& height);
    // 107 when FreeType refuses the size: a font file is outside data.
    f_resource_result SetHeightPix(int pixels);
    f_resource_result SetHeightPt(int points);
    f_resource_result GetTextWidth(const char* text, int& width);
    // Draws text with its top at y and its left edge at x: covered pixels
    // take the colour (0xRRGGBB) and 255 − coverage in map, uncovered pixels
    // of a glyph box the surface's colour key.
    f_resource_result DrawText(f_surface* s, short* map, int x, int y, unsigned int colour, const char* text);

    static unsigned long FTReadFromResource(FT_StreamRec_* stream, unsigned long offset, unsigned char* buffer,
                                            unsigned long count);
    static void FTCloseResource(FT_StreamRec_* stream);

private:
    void TransferGlyph(f_surface* s, short* map, int gx, int gy, unsigned int pixel);

    f_display* display;
    f_resource resource;
    FT_StreamRec_* stream = nullptr;
    FT_FaceRec_* face = nullptr;

    static FT_LibraryRec_* _lpFreeTypeLib;
};
