#pragma once

#include <csetjmp>
#include <cstddef>

#include "f_image.h"

class f_resource;
struct png_struct_def;
struct png_info_def;

// Reads PNG files (8-bit RGB and RGBA) through libpng from an f_resource.
class f_image_png : public f_image
{
public:
    explicit f_image_png(f_display* display) : f_image(display) {}
    f_image_png(f_display* display, f_surface_format format) : f_image(display, format) {}

    // Reads only the header (size, depth, channels).
    f_resource_result Check(const char* name) override;
    // Decodes the file into the target surface. Corrupt or truncated data,
    // or a picture past 8192 pixels a side or 16,777,216 in all, is 107; a
    // file that is not 8-bit RGB or RGBA stops the program (text 7).
    f_resource_result Read(const char* name) override;
    // As Read, but a file that is not 8-bit RGB or RGBA is 107, and a
    // picture whose memory cannot be had 103, instead of stopping the
    // program: the form for reading off the game's thread.
    f_resource_result ReadOrRefuse(const char* name);

    // Largest picture read, in pixels a side and in all.
    static constexpr unsigned int kMaxSide = 8192;
    static constexpr unsigned long kMaxPixels = 16777216;

private:
    f_resource_result Run(const char* name, bool decode);
    // The libpng part; every libpng error comes back here through the jump.
    f_resource_result Decode(bool decode);
    void Release();
    // No memory for the picture: the end of the program with text 1, or 103
    // off the game's thread.
    f_resource_result OutOfMemory();
    void ArrangeRow(unsigned char* row, unsigned char* alphaRow, const f_surface_format_info& layout);

    static void ReadFromResource(png_struct_def* png, unsigned char* data, std::size_t n);
    [[noreturn]] static void OnError(png_struct_def* png, const char* message);
    static void OnWarning(png_struct_def* png, const char* message);

    f_resource* resource = nullptr;
    png_struct_def* png = nullptr;
    png_info_def* info = nullptr;
    unsigned char** rows = nullptr;
    unsigned char* alpha = nullptr; // until the block takes it
    bool locked = false;
    f_resource_result errorResult = f_resource_bad_format;
    // Whether a failure the game's thread stops on (an unsupported layout,
    // no memory) stops the program; off that thread it is a result.
    bool stopOnFailure = true;
    std::jmp_buf jump;
};
