// PNG decoding through f_image_png (into a 32-bit screen-layout target),
// from a loose file and from a tar member, beside libpng alone decoding the
// same files into a plain buffer with the same transforms. Prints MB/s of
// decoded pixels, medians of five interleaved rounds; last, the ratios of
// f_image_png reading from the archive over libpng alone, the median of the
// rounds' ratios, "ratio png_rgba" and "ratio png_rgb".

#include <png.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "Rounds.h"
#include "f_image_png.h"
#include "f_resource.h"
#include "png_writer.h"
#include "tar_writer.h"

namespace {

// A test image: its file name, its size and its channel count (3 for RGB, 4 for RGBA), used by the
// generator, the encoder and Rate alike.
struct picture
{
    const char* name;
    int width, height, channels;
};

// 3392 × 848 is 2,876,416 pixels, the larger of the two images.
const picture kRgba = {"rgba.png", 3392, 848, 4};
const picture kRgb = {"rgb.png", 800, 600, 3};

std::vector<unsigned char> Pixels(const picture& p)
{
    // Smooth gradients with some noise: compresses like drawn art does.
    std::vector<unsigned char> px(static_cast<size_t>(p.width) * p.height * p.channels);
    // The fixed seed makes every run produce the same pixels and so the same compressed files.
    uint32_t seed = 7;
    size_t i = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            // A linear congruential step: the top four bits (seed >> 28) give noise 0 to 15 added
            // to red, and the cast wraps the sum into a byte.
            seed = seed * 1103515245 + 12345;
            int noise = static_cast<int>(seed >> 28);
            px[i++] = static_cast<unsigned char>(x / 4 + noise);
            px[i++] = static_cast<unsigned char>(y / 2);
            px[i++] = static_cast<unsigned char>((x + y) / 8);
            if (p.channels == 4)
                px[i++] = static_cast<unsigned char>(x < 64 ? 0 : 255);
        }
    return px;
}

// Decoded megabytes (width × height × 4) per second over about a third of
// a second.
double Rate(const picture& p, const std::function<bool()>& decode)
{
    using clock = std::chrono::steady_clock;
    // The first decode warms up and checks the decoder; a failure ends the whole program.
    if (!decode()) {
        std::fprintf(stderr, "png_load: decoding %s failed\n", p.name);
        std::exit(1);
    }
    int runs = 0;
    clock::time_point start = clock::now(), now;
    do {
        decode();
        runs++;
        now = clock::now();
    } while (now - start < std::chrono::milliseconds(300) || runs < 3);
    double mb = static_cast<double>(p.width) * p.height * 4 / 1e6;
    return mb * runs / std::chrono::duration<double>(now - start).count();
}

// Decodes with libpng alone into the caller's buffer and row pointers; reusing them across calls
// means a resize to the same size does not allocate again.
bool LibpngOnly(const std::string& path, std::vector<unsigned char>& buffer, std::vector<png_bytep>& rows)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on a decode error; the structs are freed and the file closed before
    // reporting failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // The transforms turn tRNS transparency into an alpha channel, move alpha before the colour
    // bytes and expand interlaced images.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_swap_alpha(png);
    png_set_interlace_handling(png);
    // Updating the info makes the row byte count reflect the transforms above.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    buffer.resize(rowBytes * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = buffer.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

} // namespace

int main()
{
    // mkdtemp replaces the X characters in place, so folder holds the real path that rmdir uses at
    // the end.
    char folder[] = "/tmp/png_load-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string base = folder;
    std::vector<tar_writer::member> members;
    for (const picture* p : {&kRgba, &kRgb}) {
        const std::vector<unsigned char> px = Pixels(*p);
        const std::string bytes = p->channels == 4 ? png_writer::EncodeRgba(p->width, p->height, px)
                                                   : png_writer::EncodeRgb(p->width, p->height, px);
        png_writer::WriteFile(base + "/" + p->name, bytes);
        // The tar member holds the same encoded bytes under a "member-" name, so the loose and
        // archive decodes read identical data.
        members.push_back({std::string("member-") + p->name, bytes});
    }
    tar_writer::Write(base + "/images.tar", members);
    // Registering the archive with f_resource is what lets f_image_png::Read open the "member-"
    // names.
    if (f_resource::AddArchive((base + "/images.tar").c_str()) != f_resource_ok)
        return 1;

    std::vector<unsigned char> buffer;
    std::vector<png_bytep> rows;
    // Each timed decode constructs a fresh f_image_png, so its construction is part of the
    // measured rate.
    const auto engine = [](const std::string& name) {
        return [name] {
            f_image_png image(nullptr, f_surface_format_32_rgb);
            return image.Read(name.c_str()) == f_resource_ok;
        };
    };
    bench::RoundRatios ratios[2];
    for (int i = 0; i < 2; i++) {
        const picture& p = i == 0 ? kRgba : kRgb;
        const std::string loose = base + "/" + p.name;
        const std::string member = std::string("member-") + p.name;
        std::vector<double> fromFile, fromArchive, alone;
        // Within a round the three decoders run back to back, so a slowdown that drifts over time
        // hits all three; each round adds one archive-over-libpng ratio.
        for (int round = 0; round < bench::kRounds; round++) {
            alone.push_back(Rate(p, [&] { return LibpngOnly(loose, buffer, rows); }));
            fromArchive.push_back(Rate(p, engine(member)));
            fromFile.push_back(Rate(p, engine(loose)));
            ratios[i].add(fromArchive.back(), alone.back());
        }
        std::printf("%s %dx%d: f_image_png file %.1f MB/s, archive %.1f MB/s; libpng %.1f MB/s (medians)\n",
                    p.name, p.width, p.height, bench::median(fromFile), bench::median(fromArchive),
                    bench::median(alone));
    }
    ratios[0].printRounds("png_rgba");
    ratios[1].printRounds("png_rgb");
    ratios[0].printRatio("png_rgba");
    ratios[1].printRatio("png_rgb");
    for (const char* name : {"rgba.png", "rgb.png", "images.tar"})
        unlink((base + "/" + name).c_str());
    rmdir(folder);
    return 0;
}
