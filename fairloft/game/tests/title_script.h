#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "f_window.h"
#include "game_driver.h"
#include "g_game.h"

// Script pieces shared by the title, editor and session tests.

// A title plane's button clicked, after which the plane it leads to is on
// screen.
struct title_click
{
    int plane;
    const char* label;
    int reaches;
};

inline bool TitleAt(int plane)
{
    return g_game::_nPhase == 3 && g_game::_nTitleCurPlane == plane && g_game::_lpWndTitlePlane[plane] &&
           g_game::_lpWndTitlePlane[plane]->GetX() == 0;
}

inline void WaitForTitle(game_driver& d, int plane = 0)
{
    d.WaitUntil([plane]() { return TitleAt(plane); }, "title plane " + std::to_string(plane));
}

inline void ClickPath(game_driver& d, const std::vector<title_click>& path)
{
    for (const title_click& c : path) {
        d.Click(game_driver::PlaneButton(c.plane, c.label), std::string("\"") + c.label + "\"");
        WaitForTitle(d, c.reaches);
    }
}

// From the main plane to the settings plane before a course.
inline const std::vector<title_click> kToCourseSettings = {
    {0, "Play course", 5}, {5, "Course A", 3}, {3, "First 9 holes", 7}};
// From the main plane to the settings plane before a practice hole.
inline const std::vector<title_click> kToPracticeSettings = {
    {0, "Practice hole", 4}, {4, "Course A", 1}, {1, "Hole 1", 6}};

// A fixture that skips when the generated data is missing and starts the
// game in a fresh HOME.
class GameSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!game_driver::HasData())
            GTEST_SKIP() << "no generated game data in " << game_driver::DataFolder();
        d.Start();
    }

    game_driver d;
};
