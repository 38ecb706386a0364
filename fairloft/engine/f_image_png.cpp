#include "f_image_png.h"

#include <png.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "f_debug.h"
#include "f_display.h"
#include "f_resource.h"
#include "f_surface.h"
#include "f_text.h"

void f_image_png::ReadFromResource(png_structp p, png_bytep data, size_t n)
{
    f_image_png* self = static_cast<f_image_png*>(png_get_io_ptr(p));
    if (self->resource->Read(data, n) != f_resource_ok)
        png_error(p, "Read Error");
}

void f_image_png::OnError(png_structp p, png_const_charp message)
{
    f_image_png* self = static_cast<f_image_png*>(png_get_error_ptr(p));
    if (message && strcasestr(message, "out of memory"))
        self->errorResult = f_resource_out_of_memory;
    std::longjmp(self->jump, 1);
}

void f_image_png::OnWarning(png_structp, png_const_charp)
{
}

f_resource_result f_image_png::Check(const char* name)
{
    return Run(name, false);
}

f_resource_result f_image_png::Read(const char* name)
{
    return Run(name, true);
}

f_resource_result f_image_png::ReadOrRefuse(const char* name)
{
    stopOnFailure = false;
    const f_resource_result r = Run(name, true);
    stopOnFailure = true;
    return r;
}

f_resource_result f_image_png::Run(const char* name, bool decode)
{
    F_ASSERT(resource == nullptr);
    f_resource file;
    f_resource_result r = file.Open(name, f_resource_mode_read);
    F_ASSERT(r != f_resource_wrong_state && r != f_resource_bad_argument);
    if (r != f_resource_ok)
        return r;
    resource = &file;
    errorResult = f_resource_bad_format;
    try {
        r = Decode(decode);
    } catch (const std::bad_alloc&) {
        // One of the small allocations on the way (a surface's record, the
        // block's); what was made is released below.
        r = OutOfMemory();
    }
    Release();
    resource = nullptr;
    file.Close();
    return r;
}

void f_image_png::Release()
{
    if (locked) {
        source->Unlock();
        locked = false;
    }
    std::free(rows);
    rows = nullptr;
    delete[] alpha;
    alpha = nullptr;
    delete source;
    source = nullptr;
    if (png)
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    png = nullptr;
    info = nullptr;
}

f_resource_result f_image_png::OutOfMemory()
{
    if (stopOnFailure)
        display->Abort(f_text::kTextOutOfMemory);
    return f_resource_out_of_memory;
}

// Nothing with a destructor lives in this function: a libpng error jumps
// back to its start.
f_resource_result f_image_png::Decode(bool decode)
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (!png)
        return f_resource_out_of_memory;
    info = png_create_info_struct(png);
    if (!info)
        return f_resource_out_of_memory;
    if (setjmp(jump))
        return errorResult;

    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    // Chunks the engine has no use for are skipped unread: libpng would
    // otherwise size a buffer (and clear it) by the length a file declares.
    static const png_byte skipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, 9);
    png_set_read_fn(png, this, ReadFromResource);
    png_read_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    const int channels = png_get_channels(png, info);
    if (static_cast<unsigned long>(w) * h > kMaxPixels)
        return f_resource_bad_format;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    bits = depth * channels;
    if (!decode)
        return f_resource_ok;

    if (depth != 8 || (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA)) {
        if (!stopOnFailure)
            return f_resource_bad_format;
        Release();
        resource->Close();
        display->Abort(f_text::kTextUnsupportedImageFormat, bits);
    }

    png_set_strip_16(png);
    png_set_packing(png);
    png_set_packswap(png);
    png_set_swap(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // A 32-bit source pixel lies in memory as alpha, red, green, blue: a
    // pixel value of the format with alpha in its low byte.
    png_set_swap_alpha(png);
    const f_surface_format_info* to = F_GetFormatInfo(format);
    const bool direct = to && to->bytes == 4;
    // A 32-bit target takes the rows straight from libpng, RGB ones with a
    // filler byte where alpha would be, and each row is then rearranged in
    // place while it is still in the cache.
    if (direct && colourType == PNG_COLOR_TYPE_RGB && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int outChannels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (outChannels != 3 && outChannels != 4) || (direct && outChannels != 4))
        return f_resource_bad_format;
    const bool hasAlpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0;
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Every row is written by the decoding: the pixels need no clearing.
    const f_surface_format decoded =
        direct ? format : outChannels == 4 ? f_surface_format_32_bgr : f_surface_format_24_bgr;
    source = new f_surface(display, width, height, decoded, f_surface::uninitialised, f_surface::may_fail);
    if (!source->HasPixels())
        return OutOfMemory();
    void* pixels;
    long pitch;
    source->Lock(pixels, pitch);
    locked = true;
    if (rowBytes > static_cast<size_t>(pitch))
        return f_resource_bad_format;
    rows = static_cast<unsigned char**>(std::malloc(sizeof(unsigned char*) * (h ? h : 1)));
    if (!rows)
        return f_resource_out_of_memory;
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = static_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    if (hasAlpha) {
        alpha = new (std::nothrow) unsigned char[static_cast<size_t>(w) * h];
        if (!alpha)
            return OutOfMemory();
    }
    if (direct && passes == 1) {
        for (png_uint_32 y = 0; y < h; y++) {
            png_read_row(png, rows[y], nullptr);
            ArrangeRow(rows[y], alpha ? alpha + static_cast<size_t>(y) * w : nullptr, *to);
        }
    } else {
        png_read_image(png, rows);
        for (png_uint_32 y = 0; y < h; y++) {
            unsigned char* alphaRow = alpha ? alpha + static_cast<size_t>(y) * w : nullptr;
            if (direct) {
                ArrangeRow(rows[y], alphaRow, *to);
            } else if (alphaRow) {
                for (png_uint_32 x = 0; x < w; x++)
                    alphaRow[x] = rows[y][x * 4];
            }
        }
    }
    png_read_end(png, nullptr);
    source->Unlock();
    locked = false;

    if (!direct) {
        f_surface* target =
            new f_surface(display, width, height, format, f_surface::uninitialised, f_surface::may_fail);
        const bool converted = target->HasPixels() && target->Convert(source, f_surface::may_fail);
        delete source;
        source = target;
        if (!converted)
            return OutOfMemory();
    }
    // Until the block holds them, the surface and the alpha plane are
    // released with the rest on a failure.
    SetBlock(source, alpha);
    source = nullptr;
    alpha = nullptr;
    return f_resource_ok;
}

namespace {

// One row of libpng's 32-bit pixels (alpha, red, green, blue in memory)
// into the layout, in place, with alpha into alpha when it is not null.
// The layout's shifts are constants, so that the compiler can vectorise.
template <int red, int green, int blue, uint32_t opaque>
void Arrange(unsigned char* row, unsigned char* alpha, int width)
{
    for (int x = 0; x < width; x++) {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        if (alpha)
            alpha[x] = static_cast<unsigned char>(v);
        const uint32_t out = ((v >> 8) & 0xFF) << red | ((v >> 16) & 0xFF) << green | (v >> 24) << blue | opaque;
        std::memcpy(row + 4 * x, &out, 4);
    }
}

} // namespace

// The fourth byte is opaque where the layout has alpha.
void f_image_png::ArrangeRow(unsigned char* row, unsigned char* alphaRow, const f_surface_format_info& layout)
{
    const int r = std::countr_zero(layout.red), g = std::countr_zero(layout.green),
              b = std::countr_zero(layout.blue);
    if (r == 8 && g == 16 && b == 24)
        layout.alpha ? Arrange<8, 16, 24, 0xFF>(row, alphaRow, width) : Arrange<8, 16, 24, 0>(row, alphaRow, width);
    else if (r == 16 && g == 8 && b == 0)
        layout.alpha ? Arrange<16, 8, 0, 0xFF000000u>(row, alphaRow, width)
                     : Arrange<16, 8, 0, 0>(row, alphaRow, width);
    else
        for (int x = 0; x < width; x++) {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            if (alphaRow)
                alphaRow[x] = static_cast<unsigned char>(v);
            const uint32_t out = ((v >> 8) & 0xFF) << r | ((v >> 16) & 0xFF) << g | (v >> 24) << b | layout.alpha;
            std::memcpy(row + 4 * x, &out, 4);
        }
}
