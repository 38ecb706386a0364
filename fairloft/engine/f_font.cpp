/*
 * Reads a TrueType face through FreeType from an engine resource, using a custom stream whose read
 * and close callbacks forward to the font's own f_resource, so the stream record and resource must
 * outlive the face. One FreeType library, made by the first font, serves every font. Read must
 * succeed before sizing, measuring or drawing, which otherwise return wrong state. Drawing loads
 * each byte's glyph as 8-bit grey, clips its bitmap to a locked surface, and writes the pixel
 * value or colour key plus an inverse coverage entry into a parallel map.
 */
#include "f_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>

#include "f_debug.h"
#include "f_display.h"
#include "f_surface.h"
#include "f_surface_format.h"

// Shared by every font and created once by the first constructor.
FT_LibraryRec_* f_font::_lpFreeTypeLib = nullptr;

namespace {

// A glyph outline more than four em squares a side is not rendered: a font
// file could otherwise make FreeType allocate and clear any amount of bitmap
// memory for one glyph.
long MaxGlyphSide(FT_Face face)
{
    // y_ppem is the pixel size of the em square: at 20 pixels the limit is 4 × 20 + 16 = 96 pixels
    // a side.
    return 4L * face->size->metrics.y_ppem + 16;
}

// Loads and renders the glyph of a character code into the face's slot, as
// an 8-bit grey bitmap; false skips the glyph.
bool LoadGlyph(FT_Face face, unsigned char code)
{
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const long limit = MaxGlyphSide(face);
        // The control box is in 26.6 fixed point, so dividing by 64 gives pixels. The check comes
        // before rendering, so an oversized bitmap is never allocated.
        if ((box.xMax - box.xMin) / 64 > limit || (box.yMax - box.yMin) / 64 > limit)
            return false;
    }
    // A glyph already in bitmap format needs no rendering; an outline is rasterised into the slot.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    // Only 8-bit grey bitmaps are transferred: any other mode has other row
    // sizes, and is skipped like a glyph that does not load.
    return slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
}

} // namespace

f_font::f_font(f_display* d) : display(d)
{
    // F_ASSERT is active in every build, so the init call always runs and a failure ends the
    // program.
    if (!_lpFreeTypeLib)
        F_ASSERT(FT_Init_FreeType(&_lpFreeTypeLib) == 0);
    // Owned by the font: FreeType reads through this record for as long as the face stays open.
    stream = new FT_StreamRec();
    std::memset(stream, 0, sizeof(FT_StreamRec));
}

f_font::~f_font()
{
    // The face is closed before the stream record is deleted, because closing a face may call the
    // stream's close callback.
    if (face)
        FT_Done_Face(face);
    face = nullptr;
    delete stream;
    resource.Close();
}

// FreeType calls this with count 0 to seek only, where non-zero means failure, and otherwise
// expects the number of bytes read; a failed read returns 0.
unsigned long f_font::FTReadFromResource(FT_Stream s, unsigned long offset, unsigned char* buffer,
                                         unsigned long count)
{
    f_resource* r = static_cast<f_resource*>(s->descriptor.pointer);
    // Seek takes an int, so larger offsets are refused: offset 0x80000000 returns 1 for a pure
    // seek and 0 bytes for a read.
    if (offset > 0x7FFFFFFFul || r->Seek(f_resource_from_start, static_cast<int>(offset)) != f_resource_ok)
        return count == 0 ? 1 : 0; // a failed pure seek is an error to FreeType (non-zero)
    if (count == 0)
        return 0;
    return r->Read(buffer, count) == f_resource_ok ? count : 0;
}

void f_font::FTCloseResource(FT_Stream s)
{
    static_cast<f_resource*>(s->descriptor.pointer)->Close();
}

f_resource_result f_font::Read(const char* name)
{
    // A font holds one face, so a second Read is refused rather than replacing it.
    if (face)
        return f_resource_wrong_state;
    f_resource_result r = resource.Open(name, f_resource_mode_read);
    // These two results mean the resource was misused, so they end the program; missing or
    // unreadable files are returned.
    F_ASSERT(r != f_resource_wrong_state && r != f_resource_bad_argument);
    if (r != f_resource_ok)
        return r;
    std::memset(stream, 0, sizeof(FT_StreamRec));
    stream->base = nullptr;
    // With base null FreeType has no memory copy of the file, so every access goes through read;
    // size gives it the file length.
    stream->size = static_cast<unsigned long>(resource.GetLength());
    stream->pos = 0;
    stream->descriptor.pointer = &resource;
    stream->read = FTReadFromResource;
    stream->close = FTCloseResource;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Error error = FT_Open_Face(_lpFreeTypeLib, &args, 0, &face);
    if (error) {
        face = nullptr;
        resource.Close(); // FreeType may or may not have called close already
    }
    // Anything not listed counts as a read failure.
    switch (error) {
    case 0: return f_resource_ok;
    case FT_Err_Cannot_Open_Resource: return f_resource_not_found;
    case FT_Err_Unknown_File_Format:
    case FT_Err_Invalid_File_Format:
    case FT_Err_Unimplemented_Feature: return f_resource_bad_format;
    case FT_Err_Out_Of_Memory: return f_resource_out_of_memory;
    default: return f_resource_read_failure;
    }
}

f_resource_result f_font::GetHeightPix(int& height)
{
    if (!face)
        return f_resource_wrong_state;
    // Metrics are 26.6 fixed point, so the shift drops the fraction: 1216 gives 19 pixels.
    height = static_cast<int>(face->size->metrics.height >> 6);
    return f_resource_ok;
}

f_resource_result f_font::SetHeightPix(int pixels)
{
    if (!face)
        return f_resource_wrong_state;
    // A width of 0 tells FreeType to use the height. Sizes of 0 or less are refused before
    // FreeType sees them.
    if (pixels <= 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0)
        return f_resource_bad_format;
    return f_resource_ok;
}

f_resource_result f_font::SetHeightPt(int points)
{
    if (!face)
        return f_resource_wrong_state;
    // points × 64 is 26.6 fixed point; at 96 dpi, 12 points gives 16 pixels per em.
    if (points <= 0 || FT_Set_Char_Size(face, 0, points * 64, 96, 96) != 0)
        return f_resource_bad_format;
    return f_resource_ok;
}

f_resource_result f_font::GetTextWidth(const char* text, int& width)
{
    if (!face)
        return f_resource_wrong_state;
    width = 0;
    // Reading bytes as unsigned keeps codes 128 to 255 from becoming negative.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        // A glyph that does not load, is too large or is not grey adds nothing, just as DrawText
        // skips it.
        if (!LoadGlyph(face, *p))
            continue;
        // Each advance is truncated to whole pixels before summing, which is the same stepping
        // DrawText uses.
        width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return f_resource_ok;
}

f_resource_result f_font::DrawText(f_surface* s, short* map, int x, int y, unsigned int colour, const char* text)
{
    if (!face)
        return f_resource_wrong_state;
    const unsigned int pixel = display->GetColorData(colour);
    // bitmap_top is the height of the glyph's top row above the baseline, so y + ascender −
    // bitmap_top is that row: y 10, ascender 15, bitmap_top 12 gives row 13.
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    int pen = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (!LoadGlyph(face, *p))
            continue;
        FT_GlyphSlot g = face->glyph;
        TransferGlyph(s, map, x + pen + g->bitmap_left, y + ascender - g->bitmap_top, pixel);
        pen += static_cast<int>(g->advance.x >> 6);
    }
    return f_resource_ok;
}

void f_font::TransferGlyph(f_surface* s, short* map, int gx, int gy, unsigned int pixel)
{
    // Relies on the slot still holding the glyph that DrawText has just loaded.
    const FT_Bitmap& bm = face->glyph->bitmap;
    const f_surface_format_info* info = F_GetFormatInfo(s->GetFormat());
    if (!info)
        return;
    int bx = 0, by = 0;
    // A negative position skips that many source columns or rows: gx −3 on a 10-wide glyph draws
    // columns 3 to 9 from x 0.
    if (gx < 0) { bx = -gx; gx = 0; }
    if (gy < 0) { by = -gy; gy = 0; }
    int w = static_cast<int>(bm.width) - bx;
    int h = static_cast<int>(bm.rows) - by;
    // Clips to the surface's right and bottom edges: gx 95 on a 100-wide surface leaves w at most
    // 5.
    if (w > s->GetWidth() - gx) w = s->GetWidth() - gx;
    if (h > s->GetHeight() - gy) h = s->GetHeight() - gy;
    if (w <= 0 || h <= 0)
        return;
    // Uncovered pixels inside the glyph box take the colour key, so a blit with the key leaves
    // them out.
    const unsigned int key = s->GetColorKey();
    void* pixels;
    long pitch;
    s->Lock(pixels, pitch);
    for (int row = 0; row < h; row++) {
        const unsigned char* src = bm.buffer + static_cast<long>(by + row) * bm.pitch + bx;
        // Surface rows are stepped by the surface pitch, and glyph rows by the bitmap's own pitch.
        unsigned char* dst = static_cast<unsigned char*>(pixels) + static_cast<long>(gy + row) * pitch
                             + static_cast<long>(gx) * info->bytes;
        for (int col = 0; col < w; col++) {
            const unsigned char g = src[col];
            const unsigned int v = g > 0 ? pixel : key;
            unsigned char* d = dst + col * info->bytes;
            // Pixels are stored in memory order; a 3-byte pixel goes low byte first.
            if (info->bytes == 2) {
                const unsigned short v16 = static_cast<unsigned short>(v);
                std::memcpy(d, &v16, 2);
            } else if (info->bytes == 3) {
                d[0] = static_cast<unsigned char>(v);
                d[1] = static_cast<unsigned char>(v >> 8);
                d[2] = static_cast<unsigned char>(v >> 16);
            } else {
                std::memcpy(d, &v, 4);
            }
            // The map is indexed by surface width, not pitch, and needs width × height entries:
            // full coverage 255 stores 0, and no coverage stores 255.
            map[static_cast<long>(gy + row) * s->GetWidth() + gx + col] = static_cast<short>(255 - g);
        }
    }
    s->Unlock();
}
