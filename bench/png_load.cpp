// PNG decoding through f_image_png (into a 32-bit screen-layout target),
// from a loose file and from a tar member, beside libpng alone decoding the
// same files into a plain buffer with the same transforms. Prints MB/s of
// decoded pixels; the last line is the RGBA image read from the archive.

#include <png.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "f_image_png.h"
#include "f_resource.h"
#include "png_writer.h"
#include "tar_writer.h"

namespace {

struct picture
{
    const char* name;
    int width, height, channels;
};

const picture kRgba = {"rgba.png", 3392, 848, 4};
const picture kRgb = {"rgb.png", 800, 600, 3};

std::vector<unsigned char> Pixels(const picture& p)
{
    // Smooth gradients with some noise: compresses like drawn art does.
    std::vector<unsigned char> px(static_cast<size_t>(p.width) * p.height * p.channels);
    uint32_t seed = 7;
    size_t i = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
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

// Decoded megabytes (width × height × 4) per second over about a second.
double Rate(const picture& p, const std::function<bool()>& decode)
{
    using clock = std::chrono::steady_clock;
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
    } while (now - start < std::chrono::seconds(1) || runs < 3);
    double mb = static_cast<double>(p.width) * p.height * 4 / 1e6;
    return mb * runs / std::chrono::duration<double>(now - start).count();
}

bool LibpngOnly(const std::string& path, std::vector<unsigned char>& buffer, std::vector<png_bytep>& rows)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_swap_alpha(png);
    png_set_interlace_handling(png);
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
        members.push_back({std::string("member-") + p->name, bytes});
    }
    tar_writer::Write(base + "/images.tar", members);
    if (f_resource::AddArchive((base + "/images.tar").c_str()) != f_resource_ok)
        return 1;

    double archiveRgba = 0, libpngRgba = 0;
    std::vector<unsigned char> buffer;
    std::vector<png_bytep> rows;
    for (const picture* p : {&kRgb, &kRgba}) {
        const std::string loose = base + "/" + p->name;
        const std::string member = std::string("member-") + p->name;
        const auto engine = [](const std::string& name) {
            return [name] {
                f_image_png image(nullptr, f_surface_format_32_rgb);
                return image.Read(name.c_str()) == f_resource_ok;
            };
        };
        const double fromFile = Rate(*p, engine(loose));
        const double fromArchive = Rate(*p, engine(member));
        const double alone = Rate(*p, [&] { return LibpngOnly(loose, buffer, rows); });
        std::printf("%s %dx%d: f_image_png file %.1f MB/s, archive %.1f MB/s; libpng %.1f MB/s\n", p->name,
                    p->width, p->height, fromFile, fromArchive, alone);
        if (p == &kRgba) {
            archiveRgba = fromArchive;
            libpngRgba = alone;
        }
    }
    std::printf("png_load: f_image_png %.1f MB/s, libpng %.1f MB/s, ratio %.2f\n", archiveRgba, libpngRgba,
                archiveRgba / libpngRgba);
    for (const char* name : {"rgba.png", "rgb.png", "images.tar"})
        unlink((base + "/" + name).c_str());
    rmdir(folder);
    return 0;
}
