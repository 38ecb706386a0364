// Whole sessions: the player's choices kept from one game to the next, and
// the way from the title to a hole and back.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "f_sound.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_edit.h"
#include "f_window_image.h"
#include "game_driver.h"
#include "hole_test_data.h"
#include "g_game.h"
#include "g_settings.h"
#include "title_script.h"

namespace {

using Settings = GameSession;

} // namespace

// Plays one session through the course settings, exits so the game writes its settings, reads them
// back with g_settings, then starts the game again to check that the title and the character
// editor show the same choices.
TEST_F(Settings, ASessionsChoicesAreSavedAndShownByTheNextGame)
{
    WaitForTitle(d);
    ClickPath(d, kToCourseSettings);
    d.Click(game_driver::Static(g_game::_lpWndTitleEditPlayer), "the name field");
    // The Backspaces, each sent with character 8, remove the name already in the field, so the
    // saved name can be checked as exactly "Kim".
    for (int i = 0; i < 6; i++)
        d.Key(SDLK_BACKSPACE, 8);
    d.Type("Kim");
    d.Click(game_driver::PlaneButton(7, "Female"), "Female");
    d.Click(game_driver::PlaneButton(7, "Heavy"), "Heavy");
    d.Click(game_driver::PlaneButton(7, "Edit"), "Edit");
    d.WaitUntil([] { return g_game::_nPhase == 21; }, "the editor");
    d.Click(game_driver::Static(g_game::_lpWndEditCharHairBt[4]), "hair 5");
    d.Click(game_driver::ButtonIn(g_game::_lpWndEditCharBg, "Done"), "Done");
    d.WaitUntil([] { return g_game::_nPhase == 3 && !g_game::_lpWndEditCharBg; }, "the editor to close");
    // One click turns sound off. The saved nSound is then 0, and after the restart f_sound is
    // disabled and the button shows frame 4.
    d.Click(game_driver::Static(g_game::_lpWndBtSound), "the sound button");
    ClickPath(d, {{7, "Main menu", 0}});
    d.Click(game_driver::PlaneButton(0, "Exit game"), "Exit game");
    // The loop must end through the game's own Exit button, which LoopEndedByGame confirms. Stop
    // comes before the settings are read back.
    d.WaitForLoopEnd();
    d.Run();
    ASSERT_TRUE(d.LoopEndedByGame());
    d.Stop();

    // Female is stored as nCharacter 1 and Heavy as nBall 2. Hair is kept per character, so hair 5
    // lands in charSettings[1] while charSettings[0] keeps hair 1.
    g_settings saved;
    saved.ReadSettings();
    char name[21];
    saved.GetPlayerName(name, sizeof name);
    EXPECT_STREQ(name, "Kim");
    EXPECT_EQ(saved.nCharacter, 1);
    EXPECT_EQ(saved.nBall, 2);
    EXPECT_EQ(saved.nSound, 0);
    EXPECT_EQ(saved.charSettings[1].hair, 5);
    EXPECT_EQ(saved.charSettings[0].hair, 1);

    // The same driver starts a fresh game, which must show what the first session saved.
    d.Start();
    WaitForTitle(d);
    d.Do([] {
        EXPECT_FALSE(f_sound::IsEnabled());
        EXPECT_EQ(g_game::_lpWndBtSound->GetFrame(), 4);
    });
    ClickPath(d, kToCourseSettings);
    d.Do([] {
        EXPECT_STREQ(g_game::_lpWndTitleEditPlayer->GetText(), "Kim");
        EXPECT_TRUE(g_game::_lpWndTitleBtSet[7]->GetSelection());  // Female
        EXPECT_FALSE(g_game::_lpWndTitleBtSet[6]->GetSelection());
        EXPECT_TRUE(g_game::_lpWndTitleBtSet[11]->GetSelection()); // Heavy
    });
    d.Click(game_driver::PlaneButton(7, "Edit"), "Edit");
    // Checking the hair buttons waits until the editor's background sits at y 0, not just until
    // phase 21 begins.
    d.WaitUntil([] { return g_game::_nPhase == 21 && g_game::_lpWndEditCharBg->GetY() == 0; }, "the editor");
    d.Do([] {
        EXPECT_TRUE(g_game::_lpWndEditCharHairBt[4]->GetSelection());
        EXPECT_FALSE(g_game::_lpWndEditCharHairBt[0]->GetSelection());
    });
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

// Both ways to a hole fade the title out (phase 4), read the course's pars
// and start the first hole in aiming; Escape leads back to the title.
TEST(Controller, StartingAHoleFadesTheTitleOutAndAimsOnTheFirstHole)
{
    // The suite also runs the program itself, so no session fixture here.
    if (!game_driver::HasData())
        GTEST_SKIP() << "no generated game data in " << game_driver::DataFolder();
    // One driver serves both cases. Each case ends with Escape back to the title, so the next case
    // starts from there.
    game_driver d;
    d.Start();
    const struct
    {
        const char* start;
        std::vector<title_click> path;
        const char* pattern;
        const char* design;
        int mode;
        int hole;
        bool emptyName;
    } cases[] = {
        {"Practice hole", {{0, "Practice hole", 4}, {4, "Course B", 1}, {1, "Hole 3", 6}}, "holeb%d.txt", "course-b.txt", 0,
         3, false},
        {"Start playing", {{0, "Play course", 5}, {5, "Course C", 3}, {3, "Last 9 holes", 7}}, "holec%d.txt", "course-c.txt", 2,
         10, true},
    };
    // Practice mode (0) begins on the chosen hole 3 of course B. "Last 9 holes" of course C in
    // mode 2 begins on hole 10, with the name field emptied first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        WaitForTitle(d);
        ClickPath(d, c.path);
        if (c.emptyName) {
            d.Click(game_driver::Static(g_game::_lpWndTitleEditPlayer), "the name field");
            for (int i = 0; i < 9; i++)
                d.Key(SDLK_BACKSPACE, 8);
        }
        // The start button sits on the plane that the path's last click reaches: 6 for the
        // practice hole, 7 for course play.
        const int plane = c.path.back().reaches;
        d.Click(game_driver::PlaneButton(plane, c.start), c.start);
        d.WaitUntil([] { return g_game::_nPhase == 4; }, "phase 4", game_driver::kWaitTicks, false);
        d.Do([c] {
            EXPECT_STREQ(g_game::_szHoleBaseResName, c.pattern);
            EXPECT_EQ(g_game::_nMode, c.mode);
            EXPECT_EQ(g_game::_nHoleIndex, c.hole);
            // An emptied name field gives the player name "Player".
            if (c.emptyName) {
                EXPECT_STREQ(g_game::_szPlayerName, "Player");
            }
        });
        d.WaitUntil([] { return g_game::_nPhase == 10 && g_game::_lpCurHole; }, "aiming on the first hole");
        d.Do([c] {
            // The pars of the chosen course, read from its maps.
            const std::vector<int> pars = hole_test_data::DesignedPars(c.design);
            ASSERT_EQ(pars.size(), 18u);
            for (int i = 0; i < 18; i++) {
                EXPECT_EQ(g_game::_nHolePar[i], pars[i]) << "hole " << i + 1;
                EXPECT_EQ(g_game::_nHoleStrokes[i], 0);
            }
            EXPECT_EQ(g_game::_nStrokes, 0);
            EXPECT_EQ(g_game::_nAngle, g_game::_lpCurHole->angle);
            // The title is gone: its planes come back on first use.
            EXPECT_EQ(g_game::_lpWndTitlePlane[6], nullptr);
        });
        // Escape from aiming returns to the title. This resets the course index to 0 and clears
        // the current hole.
        d.Key(SDLK_ESCAPE);
        WaitForTitle(d);
        d.Do([] {
            EXPECT_EQ(g_game::_nCourseIndex, 0);
            EXPECT_EQ(g_game::_lpCurHole, nullptr);
        });
        // Run plays the steps queued for this case, and ScriptDone confirms that all of them ran
        // before the next case queues its own.
        d.Run();
        EXPECT_TRUE(d.ScriptDone());
    }
}
