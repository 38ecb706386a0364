/*
 * Encodes PNG images in memory through libpng and saves them to disk. Encode checks the dimensions
 * and buffer size and then hands off to EncodeInto, which drives libpng with a write callback that
 * appends to a std::string. EncodeRgb and EncodeRgba are presets of options. WriteFile writes the
 * bytes out.
 */
#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <fstream>

namespace {

// The libpng write callback: the io pointer is the std::string that was given to png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// There is nothing to flush, because output goes to memory.
void Flush(png_structp) {}

// Samples per pixel for each PNG colour type; grey and palette use 1, and any unrecognised type
// counts as 4.
int Channels(int colourType)
{
    switch (colourType) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 4;
    }
}

// Kept apart from Encode's objects: nothing with a destructor lives across
// the jump.
bool EncodeInto(std::string* out, int width, int height, const unsigned char* pixels, size_t rowBytes,
                const png_writer::options& how, const std::vector<unsigned char>& palette)
{
    // No error handlers are passed, so libpng's errors longjmp back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when libpng reports an error; both structs are freed and the call
    // fails. This also covers a null info.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, Flush);
    // A fixed level: equal pixels give equal files whatever zlib's default.
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), how.bitDepth,
                 how.colourType, how.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette count is size / 3, so a trailing partial triple is ignored.
    if (how.colourType == 3)
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(palette.data()),
                     static_cast<int>(palette.size() / 3));
    png_color_16 key{};
    // Only the low 24 bits are used: 0xFF00FF gives red 255, green 0, blue 255.
    if (how.transparentRgb >= 0) {
        key.red = static_cast<png_uint_16>((how.transparentRgb >> 16) & 0xFF);
        key.green = static_cast<png_uint_16>((how.transparentRgb >> 8) & 0xFF);
        key.blue = static_cast<png_uint_16>(how.transparentRgb & 0xFF);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // With Adam7 this returns 7 passes, and every pass is fed all the rows; libpng picks out the
    // pixels each pass needs.
    int passes = how.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < height; y++)
            png_write_row(png, pixels + static_cast<size_t>(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::string png_writer::Encode(int width, int height, const std::vector<unsigned char>& pixels,
                                 const options& how, const std::vector<unsigned char>& palette)
{
    // Bits are rounded up to whole bytes: a 3-pixel grey row at depth 1 is (3 + 7) / 8 = 1 byte,
    // and a 10-pixel 8-bit RGB row is 30.
    const size_t rowBytes = (static_cast<size_t>(width) * Channels(how.colourType) * how.bitDepth + 7) / 8;
    // Non-positive sizes and short buffers are rejected; any bytes past the last row are ignored.
    if (width <= 0 || height <= 0 || pixels.size() < rowBytes * static_cast<size_t>(height))
        return {};
    std::string out;
    if (!EncodeInto(&out, width, height, pixels.data(), rowBytes, how, palette))
        return {};
    return out;
}

std::string png_writer::EncodeRgb(int width, int height, const std::vector<unsigned char>& rgb)
{
    // Default options: 8-bit RGB, not interlaced, with no transparency.
    return Encode(width, height, rgb, options{});
}

std::string png_writer::EncodeRgba(int width, int height, const std::vector<unsigned char>& rgba)
{
    options how;
    how.colourType = 6;
    return Encode(width, height, rgba, how);
}

bool png_writer::WriteFile(const std::string& path, const std::string& bytes)
{
    // An existing file is truncated; the result is false if opening or writing failed.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
