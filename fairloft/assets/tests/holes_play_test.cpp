#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "f_display.h"
#include "f_text.h"
#include "f_window.h"
#include "g_3dsprite.h"
#include "g_app.h"
#include "g_game.h"
#include "g_hole.h"
#include "stroke_player.h"
#include "test_screen.h"

using namespace stroke_player;

namespace {

// The generated holes played through the game's own physics.
class HolesPlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = test_screen::GetDisplay();
        if (!f_window::GetRoot())
            root = new f_window(display);
        f_text::SetLookup(g_app::LookupText);
        savedDisplay = g_game::_lpDisplay;
        g_game::_lpDisplay = display;
    }
    void TearDown() override
    {
        delete root;
        g_hole::Cleanup();
        g_3dsprite::Cleanup();
        g_game::_lpDisplay = savedDisplay;
    }

    f_display* display = nullptr;
    f_window* root = nullptr;
    f_display* savedDisplay = nullptr;
};

// The aim from the tee straight at the cup, in whole degrees as the player
// can set it.
int StraightAim(g_hole* h)
{
    int cx = -1, cy = -1;
    for (int y = 0; y < h->cells; y++)
        for (int x = 0; x < h->cells; x++)
            if (g_hole::TileRow(h->GetTile(x, y)) == 0 && g_hole::TileColumn(h->GetTile(x, y)) == 3)
                cx = x, cy = y;
    const double dx = cx * g_hole::kCellWorld - h->ballSprite.x, dy = cy * g_hole::kCellWorld - h->ballSprite.y;
    const int a = static_cast<int>(std::lround(std::atan2(dy, dx) * 180 / 3.14159265358979323846));
    return (a % 360 + 360) % 360;
}

} // namespace

// No hole is holed in one by aiming at the cup from the tee, at any
// velocity the bar gives: every hole asks for a line of its own.
TEST_F(HolesPlay, NoHoleFallsToAStraightStrokeFromTheTee)
{
    for (const std::string& map : MapNames()) {
        SCOPED_TRACE(map);
        player p(display, map);
        ASSERT_EQ(p.ReadResult(), 0);
        const position tee = p.Save();
        const int aim = StraightAim(p.Hole());
        for (int k = 1; k <= 31; k++) {
            p.Restore(tee);
            const outcome o = p.Play({aim, VelocityOfHold(k)});
            EXPECT_FALSE(o.holed) << map << " is holed in one at " << aim << ":" << VelocityOfHold(k);
            if (o.holed)
                break;
        }
    }
}
