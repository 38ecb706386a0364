/*
 * Shared helpers for the asset tests: build-configured folder paths, whole-file reads, sorted
 * folder listings, and the name lists the archive and data folder must match. Decode first walks
 * the raw PNG chunk headers to record their types, then decodes through libpng from memory, with
 * ReadFn pulling bytes from a source cursor. Pixels are filled only for 8-bit, non-interlaced RGB
 * or RGBA images, and png::Rgb and png::Alpha index into them. WriteScreenshot encodes an RGB
 * buffer with png_writer into a screenshot folder.
 */
#include "assets_files.h"

#include <dirent.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "png_writer.h"

namespace assets_files
{
std::string DataDir()
{
    return FAIRLOFT_DATA_DIR;
}

std::string StagingDir()
{
    return FAIRLOFT_STAGING_DIR;
}

std::string ReadWhole(const std::string& path)
{
    // A file that cannot be opened gives an empty string, as the failed stream yields an empty
    // range.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> List(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir's order is unspecified, so the names are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
}

// 18 fixed names, 104 numbered ones and 16 outfit and body pictures: 138 in all.
std::vector<std::string> ArchiveNames()
{
    std::vector<std::string> n = {"SFMincedMeat.ttf", "arrow.3ds", "ball.3ds", "bases.png", "buttonbg.png",
                                  "editbg.png", "endcoursebg.png", "infobg.png", "logo.png", "scorebg.png",
                                  "shoes.png", "sound.png", "tilesa.png", "tilesb.png", "tilesc.png", "titlebg.png",
                                  "velocitybg.png", "widebuttonbg.png"};
    // No zero padding: ("hole", 18, ".txt") gives hole1.txt to hole18.txt.
    auto numbered = [&](const std::string& stem, int count, const std::string& tail) {
        for (int i = 1; i <= count; i++)
            n.push_back(stem + std::to_string(i) + tail);
    };
    numbered("bthair-", 14, ".png");
    numbered("btskin-", 3, ".png");
    numbered("hair-", 14, ".png");
    numbered("skin-", 3, ".png");
    numbered("perso-", 4, ".png");
    numbered("nini-", 4, ".png");
    numbered("boy-", 4, ".3ds");
    numbered("girl-", 4, ".3ds");
    numbered("hole", 18, ".txt");
    numbered("holeb", 18, ".txt");
    numbered("holec", 18, ".txt");
    // For each of 1 to 4 and each of b and g, e.g. btoutfit-1b.png and btbody-1b.png.
    for (int i = 1; i <= 4; i++)
        for (const char* who : {"b", "g"}) {
            n.push_back("btoutfit-" + std::to_string(i) + who + ".png");
            n.push_back("btbody-" + std::to_string(i) + who + ".png");
        }
    // Plain byte order, as List uses: "SFMincedMeat.ttf" sorts before the lower-case names and
    // "hole10.txt" before "hole2.txt".
    std::sort(n.begin(), n.end());
    return n;
}

std::vector<std::string> LooseNames()
{
    return {"SFMincedMeat-LICENSE.txt", "ingame.xm", "sndclick.wav", "sndclub.wav", "sndhitobs.wav",
            "sndhitsand.wav", "sndhittm.wav", "sndhitwater.wav", "sndholed.wav", "sndtunnelin.wav",
            "sndtunnelout.wav", "title.xm"};
}

uint32_t png::Rgb(int x, int y) const
{
    // Row-major with Channels() bytes per pixel: in a 40-pixel-wide RGBA image, (2, 1) starts at
    // (40 + 2) * 4 = 168. The pixels must be decoded and the point in range.
    const size_t i = (static_cast<size_t>(y) * width + x) * Channels();
    return static_cast<uint32_t>(pixels[i]) << 16 | static_cast<uint32_t>(pixels[i + 1]) << 8 | pixels[i + 2];
}

uint8_t png::Alpha(int x, int y) const
{
    // RGB images have no alpha, so every pixel reads as fully opaque.
    return colourType == 6 ? pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] : 0xFF;
}

namespace {

// Read cursor over the encoded bytes, handed to libpng as its I/O pointer.
struct source
{
    const std::string* bytes;
    size_t at;
};

void ReadFn(png_structp p, png_bytep out, png_size_t n)
{
    auto* s = static_cast<source*>(png_get_io_ptr(p));
    // A short read raises a libpng error, which jumps back to the setjmp in DecodeInto.
    if (s->at + n > s->bytes->size())
        png_error(p, "short");
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
}

// Returns false only when libpng fails; an unsupported format returns true with the header fields
// set and no pixels.
bool DecodeInto(const std::string& bytes, png& out)
{
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = p ? png_create_info_struct(p) : nullptr;
    // On the first pass setjmp returns 0; any later libpng error lands here, frees both structs
    // and reports failure.
    if (!info || setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        return false;
    }
    source s{&bytes, 0};
    png_set_read_fn(p, &s, ReadFn);
    png_read_info(p, info);
    out.width = static_cast<int>(png_get_image_width(p, info));
    out.height = static_cast<int>(png_get_image_height(p, info));
    out.colourType = png_get_color_type(p, info);
    out.bitDepth = png_get_bit_depth(p, info);
    // Colour type 2 is RGB and 6 is RGBA; anything else, other depths, or interlacing stop before
    // the pixels are read.
    if ((out.colourType != 2 && out.colourType != 6) || out.bitDepth != 8 ||
        png_get_interlace_type(p, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&p, &info, nullptr);
        return true; // reported by the caller through the header fields
    }
    // No transforms are set, so each row is read straight into place at width times channels
    // bytes.
    const size_t row = static_cast<size_t>(out.width) * out.Channels();
    out.pixels.resize(row * out.height);
    for (int y = 0; y < out.height; y++)
        png_read_row(p, out.pixels.data() + row * y, nullptr);
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    return true;
}

} // namespace

png Decode(const std::string& bytes)
{
    png out;
    // Chunk types straight from the file.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
                                static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
                                static_cast<uint8_t>(bytes[at + 3]);
        out.chunks.push_back(bytes.substr(at + 4, 4));
        at += 12 + static_cast<size_t>(length);
    }
    // ok also needs pixels, so an unsupported format ends with ok false and its colour type and
    // depth left for the message.
    out.ok = DecodeInto(bytes, out) && !out.pixels.empty();
    return out;
}

void WriteScreenshot(const std::string& name, int width, int height, const std::vector<uint8_t>& rgb)
{
    const char* env = std::getenv("FAIRLOFT_SCREENSHOT_DIR");
    // The environment variable wins unless it is empty.
    const std::string folder = env && *env ? env : FAIRLOFT_DEFAULT_SCREENSHOT_DIR;
    // Only the last folder level is created; an existing folder is fine.
    mkdir(folder.c_str(), 0755);
    png_writer::WriteFile(folder + "/" + name, png_writer::EncodeRgb(width, height, rgb));
}
} // namespace assets_files
