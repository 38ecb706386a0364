// Full-screen blits per second at 800x600 in 32 bits (layout 8, the usual
// screen), for the SDL copies and the engine's alpha blitters, beside a
// plain memcpy of the same bytes.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "f_surface.h"

namespace {

const int width = 800, height = 600;

// Runs op repeatedly for about a second; returns runs per second.
double Rate(const std::function<void()>& op)
{
    using clock = std::chrono::steady_clock;
    op(); // warm the caches and page in the buffers
    int runs = 0;
    clock::time_point start = clock::now(), now;
    do {
        for (int i = 0; i < 10; i++)
            op();
        runs += 10;
        now = clock::now();
    } while (now - start < std::chrono::seconds(1));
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

} // namespace

int main()
{
    f_surface src(nullptr, width, height, f_surface_format_32_rgb);
    f_surface dst(nullptr, width, height, f_surface_format_32_rgb);
    std::vector<short> map(static_cast<size_t>(width) * height);
    Fill(src, map);
    dst.DrawRectangle(0, 0, width, height, 0x00404040);

    std::vector<uint8_t> from(static_cast<size_t>(width) * height * 4, 1), to(from.size());

    std::printf("%dx%d, 32 bits per pixel, one whole-screen blit per run\n", width, height);
    double copy = Rate([&] { std::memcpy(to.data(), from.data(), from.size()); });
    Report("memcpy", copy);
    Report("opaque", Rate([&] { dst.BlitOpaque(&src, 0, 0, 0, 0, width, height); }));
    double keyed = Rate([&] { dst.BlitSprite(&src, 0, 0, 0, 0, width, height); });
    Report("colour-keyed", keyed);
    double global = Rate([&] { dst.BlitGlobalAlpha(&src, 0, 0, 0, 0, width, height, 128); });
    Report("global alpha", global);
    double local = Rate([&] { dst.BlitLocalAlpha(&src, 0, 0, 0, 0, width, height, 64, map.data()); });
    Report("local alpha", local);
    // Last, each blitter's rate over memcpy's (higher is better).
    std::printf("ratio blit_global_alpha %.3f\n", global / copy);
    std::printf("ratio blit_local_alpha %.3f\n", local / copy);
    std::printf("ratio blit_colour_key %.3f\n", keyed / copy);
    return 0;
}
