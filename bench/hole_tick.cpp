// A hole while aiming: the largest generated hole shown on the dummy display,
// with the view on its ball. Prints the time of drawing the whole picture
// once (RenderInitial), then the milliseconds per tick while the aim turns
// one degree every tick: the player sprite rendered again with the ball and
// the arrow, the tile animations and the redraw flush, ticks dispatched to
// the window tree directly (no timer).
//
// Usage: hole_tick [data folder]; the folder defaults to FAIRLOFT_DATA_DIR,
// else the generated data of the build.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "GameBench.h"
#include "f_display.h"
#include "f_resource.h"
#include "f_text.h"
#include "f_window.h"
#include "g_app.h"
#include "g_game.h"
#include "g_hole.h"

namespace {

using namespace game_bench;

constexpr int kTicks = 720;

} // namespace

int main(int argc, char** argv)
{
    if (!StartOnGameData("hole_tick", argc, argv, FAIRLOFT_BENCH_DATA_DIR))
        return 1;
    f_text::SetLookup(g_app::LookupText);
    f_display* display = new f_display("hole_tick", 800, 600);
    display->Show();
    f_window* root = new f_window(display);
    g_game::_lpDisplay = display;
    if (f_resource::AddArchive("data.orb") != f_resource_ok) {
        std::fprintf(stderr, "hole_tick: no data.orb in the data folder\n");
        return 1;
    }

    // The largest hole of the three courses.
    std::string largest;
    int cells = 0;
    for (const char* pattern : {"hole%d.txt", "holeb%d.txt", "holec%d.txt"})
        for (int n = 1; n <= 18; n++) {
            char name[32];
            std::snprintf(name, sizeof name, pattern, n);
            g_hole map(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
            if (map.ReadTxt(name) == f_resource_ok && map.cells > cells) {
                cells = map.cells;
                largest = name;
            }
        }
    if (largest.empty()) {
        std::fprintf(stderr, "hole_tick: no hole map could be read\n");
        return 1;
    }

    g_hole_charsettings look = {1, 1, 1, 1};
    g_hole* hole = new g_hole(display, g_hole_character_boy, g_hole_ball_normal, &look);
    hole->ReadTxt(largest.c_str());
    hole->Show();
    g_game::_lpCurHole = hole;
    int x, y;
    g_game::ComputeHoleOrigin(x, y);
    g_game::SetHoleOrigin(x, y);
    // Let the fades end.
    for (int i = 0; i < 20; i++)
        f_window::DispatchEvent(f_event_tick, 0, 0, 20);

    const auto drawStart = clock_type::now();
    hole->RenderInitial();
    const double drawMs = Ms(drawStart, clock_type::now());

    std::vector<double> ms;
    ms.reserve(kTicks);
    for (int i = 0; i < kTicks; i++) {
        const auto start = clock_type::now();
        hole->SetAngle((hole->angle + 1) % 360);
        f_window::DispatchEvent(f_event_tick, 0, 0, 20);
        ms.push_back(Ms(start, clock_type::now()));
    }
    if (hole->lastAppliedAngle != hole->angle)
        std::fprintf(stderr, "hole_tick: the models did not follow the aim\n");
    g_game::_lpCurHole = nullptr;
    delete hole;
    g_hole::Cleanup();
    delete root;
    delete display;
    SDL_Quit();

    const TickTimes times = Summarise(ms);
    const double median = times.median;
    std::printf("hole: %s, %d x %d cells, %d x %d pixels\n", largest.c_str(), cells, cells, cells * 212, cells * 106);
    std::printf("RenderInitial: %.2f ms\n", drawMs);
    std::printf("aiming ticks: %d, median %.3f ms, 95th percentile %.3f ms\n", kTicks, median,
                times.p95);
    std::printf("hole_tick: %.3f ms per aiming tick, %.1f%% of a 20 ms tick\n", median, median / 20 * 100);
    return 0;
}
