// The title screen's tick: the real title built by the game on the dummy
// display, then 1,000 ticks dispatched to the window tree directly (no
// timer). Each tick scrolls the background one pixel, which redraws the
// whole screen through every title window. Prints the median and
// 95th-percentile milliseconds per tick, and last the share of a 20 ms tick.
//
// Usage: title_tick [data folder]; the folder defaults to FAIRLOFT_DATA_DIR,
// else the generated data of the build.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "GameBench.h"
#include "f_display.h"
#include "f_text.h"
#include "f_window.h"
#include "g_app.h"
#include "g_game.h"

namespace {

using namespace game_bench;

constexpr int kTicks = 1000;
// Enough for the title's entrance to end, so that every tick measured is a
// plain scrolling tick.
constexpr int kWarmUpTicks = 100;

} // namespace

int main(int argc, char** argv)
{
    if (!StartOnGameData("title_tick", argc, argv, FAIRLOFT_BENCH_DATA_DIR))
        return 1;
    // The settings are saved on the way out: keep them out of the real home.
    char home[] = "/tmp/title-tick-XXXXXX";
    if (!mkdtemp(home)) {
        std::fprintf(stderr, "title_tick: no temporary home folder\n");
        return 1;
    }
    setenv("HOME", home, 1);

    f_text::SetLookup(g_app::LookupText);
    g_game* game = new g_game();
    for (int i = 0; i < kWarmUpTicks; i++)
        f_window::DispatchEvent(f_event_tick, 0, 0, 20);
    if (f_window::GetAnimCount() != 0)
        std::fprintf(stderr, "title_tick: the title is still moving after %d ticks\n", kWarmUpTicks);

    std::vector<double> ms;
    ms.reserve(kTicks);
    for (int i = 0; i < kTicks; i++) {
        const auto start = clock_type::now();
        f_window::DispatchEvent(f_event_tick, 0, 0, 20);
        ms.push_back(Ms(start, clock_type::now()));
    }
    delete game;
    SDL_Quit();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);

    const TickTimes times = Summarise(ms);
    const double median = times.median;
    const double p95 = times.p95;
    std::printf("ticks: %d (after %d to settle the title)\n", kTicks, kWarmUpTicks);
    std::printf("median: %.3f ms per tick\n", median);
    std::printf("95th percentile: %.3f ms per tick\n", p95);
    std::printf("title_tick: %.3f ms per tick, %.1f%% of a 20 ms tick\n", median, median / 20 * 100);
    return 0;
}
