// Full-screen blits per second at 800x600 in 32 bits (layout 8, the usual
// screen), for the SDL copies and the engine's alpha blitters, beside a
// plain memcpy of the same bytes. Five interleaved rounds time each of them
// in turn; a ratio is the median of its rounds.
//
//   blit [portable|sse2|avx2]     the row code to use; the best one by default

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Rounds.h"
#include "f_blit_row.h"
#include "f_surface.h"

namespace {

const int width = 800, height = 600;

// Runs op repeatedly for about a fifth of a second; returns runs per
// second.
double Rate(const std::function<void()>& op)
{
    using clock = std::chrono::steady_clock;
    op(); // warm the caches and page in the buffers
    int runs = 0;
    clock::time_point start = clock::now(), now;
    do {
        for (int i = 0; i < 5; i++)
            op();
        runs += 5;
        now = clock::now();
    } while (now - start < std::chrono::milliseconds(200));
    return runs / std::chrono::duration<double>(now - start).count();
}

void Fill(f_surface& s, std::vector<short>& map)
{
    void* pixels;
    long pitch;
    s.Lock(pixels, pitch);
    uint32_t seed = 12345;
    for (int y = 0; y < height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < width; x++) {
            seed = seed * 1103515245u + 12345u;
            // About one pixel in eight is the key (black), as in a sprite.
            row[x] = (seed >> 29) == 0 ? 0 : (seed >> 8) & 0x00FFFFFF;
            map[static_cast<size_t>(y) * width + x] = static_cast<short>((seed >> 4) % 257);
        }
    }
    s.Unlock();
}

void Report(const char* what, double rate)
{
    double megabytes = rate * width * height * 4 / (1024.0 * 1024.0);
    std::printf("%-14s %9.1f blits/s  %8.1f MB/s\n", what, rate, megabytes);
}

const char* PathName(f_blit_path path)
{
    switch (path) {
    case f_blit_path_scalar: return "portable";
    case f_blit_path_sse2: return "SSE2";
    case f_blit_path_avx2: return "AVX2";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        const std::string name = argv[1];
        const f_blit_path path = name == "portable" ? f_blit_path_scalar
            : name == "sse2"                        ? f_blit_path_sse2
                                                    : f_blit_path_avx2;
        if (name != "portable" && name != "sse2" && name != "avx2") {
            std::fprintf(stderr, "blit: the row code is portable, sse2 or avx2\n");
            return 1;
        }
        f_blit_row::ForcePath(path);
    }
    f_surface src(nullptr, width, height, f_surface_format_32_rgb);
    f_surface dst(nullptr, width, height, f_surface_format_32_rgb);
    std::vector<short> map(static_cast<size_t>(width) * height);
    Fill(src, map);
    dst.DrawRectangle(0, 0, width, height, 0x00404040);

    std::vector<uint8_t> from(static_cast<size_t>(width) * height * 4, 1), to(from.size());

    std::printf("%dx%d, 32 bits per pixel, one whole-screen blit per run, row code %s\n", width, height,
                PathName(f_blit_row::DefaultPath()));
    std::vector<double> copy, opaque, keyed, global, local;
    bench::RoundRatios globalRatio, localRatio, keyedRatio;
    for (int round = 0; round < bench::kRounds; round++) {
        copy.push_back(Rate([&] { std::memcpy(to.data(), from.data(), from.size()); }));
        opaque.push_back(Rate([&] { dst.BlitOpaque(&src, 0, 0, 0, 0, width, height); }));
        keyed.push_back(Rate([&] { dst.BlitSprite(&src, 0, 0, 0, 0, width, height); }));
        global.push_back(Rate([&] { dst.BlitGlobalAlpha(&src, 0, 0, 0, 0, width, height, 128); }));
        local.push_back(Rate([&] { dst.BlitLocalAlpha(&src, 0, 0, 0, 0, width, height, 64, map.data()); }));
        globalRatio.add(global.back(), copy.back());
        localRatio.add(local.back(), copy.back());
        keyedRatio.add(keyed.back(), copy.back());
    }
    std::printf("median of %d rounds:\n", bench::kRounds);
    Report("memcpy", bench::median(copy));
    Report("opaque", bench::median(opaque));
    Report("colour-keyed", bench::median(keyed));
    Report("global alpha", bench::median(global));
    Report("local alpha", bench::median(local));
    globalRatio.printRounds("blit_global_alpha");
    localRatio.printRounds("blit_local_alpha");
    keyedRatio.printRounds("blit_colour_key");
    // Last, each blitter's rate over memcpy's (higher is better).
    globalRatio.printRatio("blit_global_alpha");
    localRatio.printRatio("blit_local_alpha");
    keyedRatio.printRatio("blit_colour_key");
    return 0;
}
