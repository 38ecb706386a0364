#pragma once

// What the game's tick benchmarks share: entering the generated data folder
// and starting SDL on the dummy drivers, timing, and the tick summary.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace game_bench {

using clock_type = std::chrono::steady_clock;

inline double Ms(clock_type::time_point from, clock_type::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Enters the data folder (the first argument, else FAIRLOFT_DATA_DIR, else
// the build's generated data) and starts SDL's timer and video on the dummy
// drivers; false, with the reason printed under the benchmark's name, when
// either fails.
inline bool StartOnGameData(const char* name, int argc, char** argv, const char* buildData)
{
    std::string folder = argc > 1 ? argv[1] : "";
    if (folder.empty()) {
        const char* env = std::getenv("FAIRLOFT_DATA_DIR");
        folder = env && *env ? env : buildData;
    }
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot enter the data folder %s\n", name, folder.c_str());
        return false;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "%s: %s\n", name, SDL_GetError());
        return false;
    }
    return true;
}

struct TickTimes {
    double median = 0;
    double p95 = 0;
};

inline TickTimes Summarise(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100]};
}

} // namespace game_bench
