// The whole game end to end on the generated data, only through pushed SDL
// events at the game's real 20 ms tick: a practice hole of course C and one
// of course B, then course A's 18 holes, each played with its stored
// solution, and the score published.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "f_window.h"
#include "f_window_button.h"
#include "f_window_edit.h"
#include "f_window_image.h"
#include "f_window_text.h"
#include "g_app.h"
#include "g_game.h"
#include "g_settings.h"
#include "game_driver.h"
#include "hole_test_data.h"
#include "stroke_player.h"
#include "test_http_server.h"
#include "title_script.h"

namespace {

// Aiming happens over an empty spot of the hole view: no button lies on
// this line.
constexpr int kAimY = 300;
// The longest stroke ends by itself within the hole's cap.
constexpr int kStrokeTicks = 1600;

void PushPointer(Uint8 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Uint16>(x);
        e.motion.y = static_cast<Uint16>(y);
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
    }
    EXPECT_EQ(SDL_PushEvent(&e), 0);
}

std::string MenuButtonText()
{
    f_window_button* bt = g_game::_lpWndPlayBtMenu;
    return bt ? bt->GetTextChild()->GetText() : "";
}

// Turns the aim to `angle` with pointer moves: one horizontal pixel is one
// degree, from the last pointer position the game saw.
void Aim(game_driver& d, int angle)
{
    d.WaitUntil(
        [angle]() {
            if (g_game::_nPhase != 10)
                return false;
            const int prev = g_game::_nMousePrevX;
            const int turn = ((angle - g_game::_nAngle) % 360 + 540) % 360 - 180;
            if (prev != -1 && turn == 0)
                return true;
            int x = prev == -1 ? 400 : prev + turn;
            // Too near an edge: back to the middle first, then turn from there.
            if (x < 20 || x > 780)
                x = 400;
            PushPointer(SDL_MOUSEMOTION, x, kAimY);
            return false;
        },
        "aim at " + std::to_string(angle), 200);
}

// Presses where the pointer is, holds until the bar gives the velocity and
// releases. The release is pushed on the tick before the bar reaches the
// velocity: the bar's own step of that tick runs after the script's.
void Strike(game_driver& d, int velocity)
{
    d.WaitUntil(
        []() {
            PushPointer(SDL_MOUSEBUTTONDOWN, g_game::_nMousePrevX, kAimY);
            return true;
        },
        "press");
    d.WaitUntil(
        [velocity]() {
            if (g_game::_nPlayChangeVelocity != 1 || std::min(g_game::_nVelocity + 8, 256) != velocity)
                return false;
            PushPointer(SDL_MOUSEBUTTONUP, g_game::_nMousePrevX, kAimY);
            return true;
        },
        "the bar at " + std::to_string(velocity), 100, false);
    d.WaitUntil([]() { return g_game::_nPhase != 10; }, "the stroke to start", 10, false);
    d.Do([velocity]() {
        EXPECT_EQ(g_game::_nPhase, 11);
        EXPECT_EQ(g_game::_lpCurHole->velocity, velocity);
    });
}

// Plays a hole with its solution; every stroke but the last stops, the last
// holes the ball. `beforeFirst` adds steps before the first stroke.
void PlayHole(game_driver& d, const stroke_player::solution& s, const std::function<void()>& beforeFirst = {})
{
    const int n = static_cast<int>(s.strokes.size());
    d.WaitUntil([]() { return g_game::_nPhase == 10 && g_game::_lpCurHole; }, "aiming on " + s.map);
    if (beforeFirst)
        beforeFirst();
    for (int i = 0; i < n; i++) {
        const stroke_player::stroke k = s.strokes[static_cast<size_t>(i)];
        Aim(d, k.angle);
        if (s.map == "hole1.txt" && i == 0)
            d.Shot("play");
        Strike(d, k.velocity);
        d.WaitUntil([]() { return g_game::_nPhase == 10 || g_game::_nPhase == 12; }, s.map + " stroke to end",
                    kStrokeTicks, false);
        d.Do([i, n, map = s.map]() {
            EXPECT_EQ(g_game::_nStrokes, i + 1) << map;
            EXPECT_EQ(g_game::_nPhase, i + 1 < n ? 10 : 12) << map << ": stroke " << i + 1 << " of " << n;
        });
    }
    d.WaitUntil([]() { return MenuButtonText() == "Score"; }, "the notice's Score button");
}

void ClickMenuButton(game_driver& d, const std::string& what)
{
    d.Click(game_driver::Static(g_game::_lpWndPlayBtMenu), what);
}

} // namespace

TEST(Playthrough, APracticeHoleAndCourseAsEighteenHolesWithTheStoredSolutions)
{
    if (!game_driver::HasData())
        GTEST_SKIP() << "no generated game data in " << game_driver::DataFolder();
    std::vector<stroke_player::solution> solutions;
    std::string error;
    ASSERT_TRUE(stroke_player::ReadSolutions(FAIRLOFT_HOLE_DESIGNS "/solutions.txt", solutions, error)) << error;
    std::map<std::string, stroke_player::solution> byMap;
    for (const auto& s : solutions)
        byMap[s.map] = s;
    ASSERT_TRUE(byMap.count("holec18.txt"));
    ASSERT_TRUE(byMap.count("holeb5.txt"));
    const std::vector<int> pars = hole_test_data::DesignedPars("course-a.txt");
    ASSERT_EQ(pars.size(), 18u);

    game_driver d;
    d.Start();

    // A practice hole: course C, hole 18, as the girl.
    WaitForTitle(d);
    ClickPath(d, {{0, "Practice hole", 4}, {4, "Course C", 1}, {1, "Holes 10-18", 2}, {2, "Hole 18", 6}});
    d.Click(game_driver::PlaneButton(6, "Female"), "Female");
    d.Click(game_driver::PlaneButton(6, "Practice hole"), "Practice hole");
    PlayHole(d, byMap["holec18.txt"]);
    ClickMenuButton(d, "Score");
    WaitForTitle(d);
    d.Do([n = byMap["holec18.txt"].strokes.size()]() {
        EXPECT_EQ(g_game::_nCharacter, g_hole_character_girl);
        EXPECT_EQ(g_game::_nHoleStrokes[17], static_cast<int>(n));
        EXPECT_EQ(g_game::_lpCurHole, nullptr);
    });

    // A practice hole of course B, hole 5 (through its tunnel).
    ClickPath(d, {{0, "Practice hole", 4}, {4, "Course B", 1}, {1, "Hole 5", 6}});
    d.Click(game_driver::PlaneButton(6, "Practice hole"), "Practice hole");
    PlayHole(d, byMap["holeb5.txt"]);
    ClickMenuButton(d, "Score");
    WaitForTitle(d);
    d.Do([n = byMap["holeb5.txt"].strokes.size()]() {
        EXPECT_EQ(g_game::_nHoleStrokes[4], static_cast<int>(n));
        EXPECT_EQ(g_game::_lpCurHole, nullptr);
    });

    // Course A, 18 holes, as the boy with hair 5, named "Tester".
    ClickPath(d, {{0, "Play course", 5}, {5, "Course A", 3}, {3, "18 holes", 7}});
    d.Click(game_driver::Static(g_game::_lpWndTitleEditPlayer), "the name field");
    for (int i = 0; i < 10; i++)
        d.Key(SDLK_BACKSPACE, 8);
    d.Type("Tester");
    d.Click(game_driver::PlaneButton(7, "Male"), "Male");
    d.Click(game_driver::PlaneButton(7, "Edit"), "Edit");
    d.WaitUntil([] { return g_game::_nPhase == 21; }, "the editor");
    d.Click(game_driver::Static(g_game::_lpWndEditCharHairBt[4]), "hair 5");
    d.Click(game_driver::ButtonIn(g_game::_lpWndEditCharBg, "Done"), "Done");
    d.WaitUntil([] { return g_game::_nPhase == 3 && !g_game::_lpWndEditCharBg; }, "the editor to close");
    d.Click(game_driver::PlaneButton(7, "Start playing"), "Start playing");

    int coursePar = 0, finalScore = 0;
    for (int hole = 1; hole <= 18; hole++) {
        const std::string map = "hole" + std::to_string(hole) + ".txt";
        ASSERT_TRUE(byMap.count(map)) << map;
        const stroke_player::solution& s = byMap[map];
        const int strokes = static_cast<int>(s.strokes.size());
        coursePar += pars[static_cast<size_t>(hole - 1)];
        finalScore += strokes - pars[static_cast<size_t>(hole - 1)];
        std::function<void()> quitPanel;
        if (hole == 2)
            quitPanel = [&d]() {
                ClickMenuButton(d, "Main menu");
                d.WaitUntil([] { return g_game::_lpWndPlayConfirm != nullptr; }, "the quit panel");
                d.Shot("quit");
                d.Click(game_driver::ButtonIn(g_game::_lpWndPlayConfirm, "Play"), "Play");
                d.WaitUntil([] { return !g_game::_lpWndPlayConfirm && g_game::_nPhase == 10; },
                            "the quit panel to close");
                d.Do([] { EXPECT_EQ(g_game::_nStrokes, 0); });
            };
        PlayHole(d, s, quitPanel);
        if (hole == 1)
            d.Shot("notice");
        ClickMenuButton(d, "Score");
        d.WaitUntil([] { return g_game::_nPhase == 14; }, "the score sheet");
        d.Do([hole, strokes]() {
            EXPECT_EQ(g_game::_nHoleIndex, hole);
            EXPECT_EQ(g_game::_nHoleStrokes[hole - 1], strokes);
            EXPECT_EQ(MenuButtonText(), hole == 18 ? "Finish" : "Next hole");
        });
        if (hole == 9)
            d.Shot("score");
        ClickMenuButton(d, hole == 18 ? "Finish" : "Next hole");
    }

    d.WaitUntil([] { return g_game::_nPhase == 5 && g_game::_lpWndEndCourseTextBg; }, "the end of the course");
    d.Do([coursePar, finalScore]() {
        EXPECT_EQ(g_game::_nCoursePar, coursePar);
        EXPECT_EQ(g_game::_nFinalScore, finalScore);
        std::string text;
        const f_list<f_window>& children = g_game::_lpWndEndCourseTextBg->GetChildren();
        for (f_window* w = children.GetHead(); w; w = children.GetNext(w) ? w : nullptr)
            if (auto* t = dynamic_cast<f_window_text*>(w))
                text += std::string(t->GetText()) + "\n";
        EXPECT_NE(text.find("par " + std::to_string(coursePar) + " course"), std::string::npos) << text;
        EXPECT_NE(text.find("final score is " + std::to_string(finalScore) + "."), std::string::npos) << text;
    });
    d.Shot("endcourse");

    // The score goes to a local server that publishes it. The server is
    // started here, as its life is bounded.
    std::unique_ptr<test_http_server> server;
    d.Do([&server]() {
        server = std::make_unique<test_http_server>(std::vector<test_http_server::reply>{{200, "!0"}});
        setenv("FAIRLOFT_SCORE_HOST", server->GetHost().c_str(), 1);
    });
    d.Click(game_driver::Static(g_game::_lpWndEndCourseBtPublish), "Publish score");
    d.WaitUntil([] { return !g_game::_lpHttpScore; }, "the score server's reply");
    d.Do([&server, &byMap]() {
        setenv("FAIRLOFT_SCORE_HOST", "", 1);
        EXPECT_STREQ(g_game::_lpWndEndCourseScoreStatus->GetText(), g_app::GetText(93));
        EXPECT_EQ(g_game::_lpWndEndCourseScoreStatus->GetTextColor(), 0xFFFFFFu);
        EXPECT_EQ(g_game::_lpWndEndCourseBtPublish->GetState(), f_window_state_disabled);
        std::string body = "player=Tester&mode=3&course=1";
        for (int hole = 1; hole <= 18; hole++)
            body += "&hole" + std::to_string(hole) + "=" +
                    std::to_string(byMap["hole" + std::to_string(hole) + ".txt"].strokes.size());
        const std::vector<test_http_server::request> requests = server->GetRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].body, body);
    });
    d.Shot("published");
    d.Click(game_driver::ButtonIn(g_game::_lpWndEndCourseTextBg, "Main menu"), "Main menu");
    WaitForTitle(d);
    d.Click(game_driver::PlaneButton(0, "Exit game"), "Exit game");
    d.WaitForLoopEnd();
    d.Run();
    ASSERT_TRUE(d.LoopEndedByGame());
    d.Stop();

    g_settings saved;
    saved.ReadSettings();
    char name[21];
    saved.GetPlayerName(name, sizeof name);
    EXPECT_STREQ(name, "Tester");
    EXPECT_EQ(saved.nCharacter, 0);
    EXPECT_EQ(saved.charSettings[0].hair, 5);
}
