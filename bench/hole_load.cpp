// Loading a hole as the play screen does: the map read, then g_hole::Show
// (tile sheet, picture, models, sprites, first render of the player). Prints
// the time of the first hole of a run, the median over the 54 holes after
// it, and where that time goes: the sheet's PNG decoding, the picture drawn
// once, and the player's and ball's 3D sprites made ready to draw.
//
// The first hole is timed as the player meets it: the game starts the GL
// library when it starts and decodes the course's tile sheet from the moment
// the course is chosen, both while the menu is shown; the hole is timed from
// the start of its loading (the end of the menu) to its first frame. The
// time that work took in the background is printed beside it: the menu must
// last that long for the figure to hold (a player needs two more menu pages
// and the menu's fade-out, well over a second, after choosing the course).
// The same hole with no head start is printed for comparison. The GL library
// starts once per process, so each first hole runs in a fresh child
// process: five rounds of the two, their order alternating from round to
// round so that neither always meets the colder file cache, and the median
// of each is printed.
//
// Usage: hole_load [data folder]; the folder defaults to FAIRLOFT_DATA_DIR,
// else the generated data of the build.

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameBench.h"
#include "f_display.h"
#include "f_glcontext.h"
#include "f_image.h"
#include "f_image_loader.h"
#include "f_resource.h"
#include "f_scene_3ds.h"
#include "f_text.h"
#include "f_window.h"
#include "g_3dsprite.h"
#include "g_app.h"
#include "g_game.h"
#include "g_hole.h"

namespace {

using namespace game_bench;

std::vector<std::string> HoleNames()
{
    std::vector<std::string> names;
    for (const char* pattern : {"hole%d.txt", "holeb%d.txt", "holec%d.txt"})
        for (int n = 1; n <= 18; n++) {
            char name[32];
            std::snprintf(name, sizeof name, pattern, n);
            names.push_back(name);
        }
    return names;
}

// Reads and shows one hole, lets the first tick draw it, deletes it; the
// milliseconds until the picture and the player are on screen.
double LoadHole(f_display* display, const std::string& name, g_hole_charsettings* look)
{
    const auto start = clock_type::now();
    g_hole* hole = new g_hole(display, g_hole_character_boy, g_hole_ball_normal, look);
    if (hole->ReadTxt(name.c_str()) != f_resource_ok) {
        std::fprintf(stderr, "hole_load: %s cannot be read\n", name.c_str());
        delete hole;
        return -1;
    }
    hole->Show();
    g_game::_lpCurHole = hole;
    int x, y;
    g_game::ComputeHoleOrigin(x, y);
    g_game::SetHoleOrigin(x, y);
    f_window::DispatchEvent(f_event_tick, 0, 0, 20);
    const double ms = Ms(start, clock_type::now());
    g_game::_lpCurHole = nullptr;
    g_game::_nXOrigin = g_game::_nYOrigin = -1;
    delete hole;
    return ms;
}

// Starts SDL, the display and the archive as the game does; null when the
// data folder has no archive.
f_display* StartGame(int argc, char** argv)
{
    if (!StartOnGameData("hole_load", argc, argv, FAIRLOFT_BENCH_DATA_DIR))
        return nullptr;
    f_text::SetLookup(g_app::LookupText);
    f_display* display = new f_display("hole_load", 800, 600);
    display->Show();
    g_game::_lpDisplay = display;
    if (f_resource::AddArchive("data.orb") != f_resource_ok) {
        std::fprintf(stderr, "hole_load: no data.orb in the data folder\n");
        return nullptr;
    }
    return display;
}

// The first hole of a fresh process; with the head start, also when the
// menu's background work was done, from the program's start.
struct FirstHole {
    double ms = -1;
    double sheetReady = -1;
    double glStart = -1;
};

// The first hole in a child process of its own, with the head start the
// menu gives or without any; ms -1 when it cannot be measured.
FirstHole FirstHoleInChild(int argc, char** argv, const std::string& name, bool headStart)
{
    FirstHole result;
    int ends[2];
    if (pipe(ends) != 0)
        return result;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return result;
    }
    if (child == 0) {
        close(ends[0]);
        const auto programStart = clock_type::now();
        if (f_display* display = StartGame(argc, argv)) {
            if (headStart) {
                // What the game does while its menu is shown: the GL library
                // started with the program, the course's sheet from the
                // course's choice on.
                f_glcontext::StartEarly(g_3dsprite::kSize);
                new f_window(display);
                g_hole::PrefetchSheetOf(display, name.c_str());
                // Polled: the sheet's end is timed on its own while the GL
                // start runs.
                for (f_image_loader* loader : g_hole::_lpSheetLoader)
                    while (loader && !loader->IsDone())
                        SDL_Delay(1);
                result.sheetReady = Ms(programStart, clock_type::now());
                f_glcontext::FinishEarlyStart();
                result.glStart = Ms(programStart, clock_type::now());
            } else {
                new f_window(display);
            }
            g_hole_charsettings look = {1, 1, 1, 1};
            result.ms = LoadHole(display, name, &look);
        }
        [[maybe_unused]] ssize_t n = write(ends[1], &result, sizeof result);
        _exit(0);
    }
    close(ends[1]);
    if (read(ends[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result))
        result = FirstHole();
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

constexpr int kFirstHoleRounds = 5;

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> names = HoleNames();
    // Before SDL starts in this process: the children are forked from it.
    std::vector<double> warm, cold, sheetReady, glStart;
    for (int round = 0; round < kFirstHoleRounds; round++) {
        for (int side = 0; side < 2; side++) {
            const bool headStart = (side == 0) == (round % 2 == 0);
            const FirstHole hole = FirstHoleInChild(argc, argv, names[0], headStart);
            if (hole.ms < 0) {
                std::fprintf(stderr, "hole_load: the first hole could not be measured\n");
                return 1;
            }
            if (headStart) {
                warm.push_back(hole.ms);
                sheetReady.push_back(hole.sheetReady);
                glStart.push_back(hole.glStart);
            } else {
                cold.push_back(hole.ms);
            }
        }
    }

    // The holes after the first, in one process with the head start.
    f_display* display = StartGame(argc, argv);
    if (!display)
        return 1;
    f_glcontext::StartEarly(g_3dsprite::kSize);
    f_window* root = new f_window(display);
    g_hole::PrefetchSheetOf(display, names[0].c_str());
    f_glcontext::FinishEarlyStart();

    g_hole_charsettings look = {1, 1, 1, 1};
    LoadHole(display, names[0], &look);
    std::vector<double> next;
    for (const std::string& name : names)
        next.push_back(LoadHole(display, name, &look));

    // The parts, each timed on its own over the course sheets.
    std::vector<double> decode, draw, sprites, model;
    for (int i = 0; i < 3; i++) {
        auto start = clock_type::now();
        f_scene* scene = new f_scene_3ds();
        scene->Read("boy-1.3ds");
        model.push_back(Ms(start, clock_type::now()));
        delete scene;
    }
    for (const char* sheet : {"tilesa.png", "tilesb.png", "tilesc.png"}) {
        auto start = clock_type::now();
        f_image* image = g_game::ReadImage(sheet);
        decode.push_back(Ms(start, clock_type::now()));
        delete image;
    }
    for (const std::string& name : {names[0], names[18], names[36]}) {
        g_hole* hole = new g_hole(display, g_hole_character_boy, g_hole_ball_normal, &look);
        hole->ReadTxt(name.c_str());
        hole->Show();
        auto start = clock_type::now();
        hole->RenderInitial();
        draw.push_back(Ms(start, clock_type::now()));
        delete hole;
    }
    // The player model goes with each hole; read it once for these.
    if (!g_hole::_lpScenePlayer) {
        g_hole::_lpScenePlayer = new f_scene_3ds();
        g_hole::_lpScenePlayer->Read("boy-1.3ds");
    }
    for (int i = 0; i < 3; i++) {
        auto start = clock_type::now();
        g_3dsprite* player = new g_3dsprite(display);
        g_3dsprite* ball = new g_3dsprite(display);
        player->AddScene(g_hole::_lpScenePlayer);
        player->AddScene(g_hole::_lpSceneBall);
        player->AddScene(g_hole::_lpSceneArrow);
        player->ReadTextures();
        player->RemScene(g_hole::_lpSceneArrow);
        player->RemScene(g_hole::_lpSceneBall);
        ball->AddScene(g_hole::_lpSceneBall);
        ball->ReadTextures();
        player->Render();
        sprites.push_back(Ms(start, clock_type::now()));
        player->RemScene(g_hole::_lpScenePlayer);
        ball->RemScene(g_hole::_lpSceneBall);
        delete player;
        delete ball;
    }

    g_hole::Cleanup();
    g_3dsprite::Cleanup();
    delete root;
    delete display;
    SDL_Quit();

    const TickTimes loads = Summarise(next);
    const auto rounds = [](const std::vector<double>& ms) {
        std::string text;
        for (double value : ms) {
            char word[32];
            std::snprintf(word, sizeof word, " %.1f", value);
            text += word;
        }
        return text;
    };
    std::printf("first hole of a run (%s), from the start of its loading to its first frame: median %.1f ms "
                "(rounds:%s)\n",
                names[0].c_str(), Summarise(warm).median, rounds(warm).c_str());
    std::printf("  done while the menu is shown, both from the program's start on: tile sheet decoded after %.1f ms, "
                "GL library started after %.1f ms (medians)\n",
                Summarise(sheetReady).median, Summarise(glStart).median);
    std::printf("  the same hole without that head start: median %.1f ms (rounds:%s)\n", Summarise(cold).median,
                rounds(cold).c_str());
    std::printf("  each in a fresh process, %d rounds, the head start first in the odd rounds, second in the even\n",
                kFirstHoleRounds);
    std::printf("each of the %zu holes after it: median %.1f ms, 95th percentile %.1f ms\n", next.size(),
                loads.median, loads.p95);
    std::printf("  tile sheet PNG decoding: median %.1f ms\n", Summarise(decode).median);
    std::printf("  player model read (boy-1.3ds): median %.1f ms\n", Summarise(model).median);
    std::printf("  picture drawn once (RenderInitial): median %.1f ms\n", Summarise(draw).median);
    std::printf("  player and ball sprites made and drawn: median %.1f ms\n", Summarise(sprites).median);
    std::printf("hole_load: %.1f ms from reading the map to the hole on screen\n", loads.median);
    return 0;
}
