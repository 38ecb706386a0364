// The ball's physics: every stored stroke of the generated holes replayed
// headless on the dummy display, the ticks dispatched to the window tree
// directly. A ball tick is one tick of a running stroke: the simulation
// step with its drawing of the ball and the player, and the tick's redraw.
// Prints the ball ticks per second of each course, then the line
// "physics: <n> ball ticks/s, <p>% of a 20 ms tick".
//
// Usage: physics [data folder]; the folder defaults to FAIRLOFT_DATA_DIR,
// else the generated data of the build. The solutions are read from
// FAIRLOFT_BENCH_SOLUTIONS.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "stroke_player.h"

using namespace stroke_player;

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : "";
    if (folder.empty()) {
        const char* env = std::getenv("FAIRLOFT_DATA_DIR");
        folder = env && *env ? env : FAIRLOFT_BENCH_DATA_DIR;
    }
    std::vector<solution> solutions;
    std::string error;
    if (!ReadSolutions(FAIRLOFT_BENCH_SOLUTIONS, solutions, error)) {
        std::fprintf(stderr, "physics: %s\n", error.c_str());
        return 1;
    }
    f_display* display = StartHeadless("physics", folder);
    if (!display)
        return 1;

    const char* courses[3] = {"A", "B", "C"};
    const char* prefixes[3] = {"hole", "holeb", "holec"};
    long allTicks = 0;
    double allMs = 0;
    for (int c = 0; c < 3; c++) {
        long ticks = 0;
        double ms = 0;
        for (const solution& s : solutions) {
            const std::string prefix = s.map.substr(0, s.map.find_first_of("0123456789"));
            if (prefix != prefixes[c])
                continue;
            player p(display, s.map);
            if (p.ReadResult() != 0) {
                std::fprintf(stderr, "physics: %s cannot be read\n", s.map.c_str());
                return 1;
            }
            for (const stroke& k : s.strokes) {
                const outcome o = p.Play(k);
                ticks += o.ticks;
                ms += o.tickMs;
            }
        }
        std::printf("course %s: %ld ball ticks, %.0f ball ticks/s\n", courses[c], ticks,
                    ms > 0 ? ticks * 1000.0 / ms : 0.0);
        allTicks += ticks;
        allMs += ms;
    }
    StopHeadless(display);
    if (allTicks == 0 || allMs <= 0) {
        std::fprintf(stderr, "physics: no stroke was replayed\n");
        return 1;
    }
    const double perSecond = allTicks * 1000.0 / allMs;
    std::printf("physics: %.0f ball ticks/s, %.2f%% of a 20 ms tick\n", perSecond, allMs / allTicks / 20 * 100);
    return 0;
}
