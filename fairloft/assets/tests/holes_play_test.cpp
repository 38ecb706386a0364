#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "f_display.h"
#include "f_resource.h"
#include "f_text.h"
#include "f_window.h"
#include "g_3dsprite.h"
#include "g_app.h"
#include "g_game.h"
#include "g_hole.h"
#include "stroke_player.h"
#include "tar_writer.h"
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
// velocity the bar gives: every hole asks for a line of its own. One test
// per course, so that the three run side by side.
class StraightStrokes : public HolesPlay, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(StraightStrokes, NoHoleFallsToAStraightStrokeFromTheTee)
{
    // Course A's maps are "hole<n>.txt", B's and C's "holeb<n>.txt", "holec<n>.txt".
    const std::string prefix = GetParam();
    int maps = 0;
    for (const std::string& map : MapNames()) {
        if (map.compare(0, prefix.size(), prefix) != 0 || !std::isdigit(static_cast<unsigned char>(map[prefix.size()])))
            continue;
        ++maps;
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
    EXPECT_EQ(maps, 18);
}

INSTANTIATE_TEST_SUITE_P(Course, StraightStrokes, ::testing::Values("hole", "holeb", "holec"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(1, static_cast<char>('A' + info.index));
                         });

// Walls at an angle on the generated sheet: an octagon of outside cells with
// the four diagonal cells cut across its corners. A ball rolling along a
// grid axis into each of them comes off mirrored by the wall's surface and
// never reaches the blocked half of the cell.
TEST_F(HolesPlay, WallsAtAnAngleMirrorTheBall)
{
    const std::string folder = testing::TempDir() + "/angled-walls";
    std::filesystem::create_directories(folder);
    // Cells (3..5, 3..5): a plus of outside cells with i, j, k, l at the corners.
    const std::string map = "4\ntilesa.png\n9\n1,1,0\n1,1,0,0\n"
                            "00a 00a 00a 00a 00a 00a 00a 00a 00a\n"
                            "00a 00b 00b 00b 00b 00b 00b 00b 00a\n"
                            "00a 00b 00b 00b 01c 00b 00b 00b 00a\n"
                            "00a 00b 00b 00k 00a 00l 00b 00b 00a\n"
                            "00a 00b 01b 00a 00a 00a 01e 00b 00a\n"
                            "00a 00b 00b 00j 00a 00i 00b 00b 00a\n"
                            "00a 00b 00b 00b 01i 00b 00b 00b 00a\n"
                            "00a 00b 00b 00b 00b 00b 00b 00b 00a\n"
                            "00a 00a 00a 00a 00a 00a 00a 00a 00a\n";
    ASSERT_TRUE(tar_writer::Write(folder + "/angled.tar", {{"angled.txt", map}}));
    ASSERT_EQ(f_resource::AddArchive((folder + "/angled.tar").c_str()), f_resource_ok);
    player p(display, "angled.txt");
    ASSERT_EQ(p.ReadResult(), 0);
    g_hole* h = p.Hole();
    // A short stroke first: the ball's footprint comes from its first rendering.
    p.Play({0, 18});
    const position start = p.Save();
    const double cell = g_hole::kCellWorld;
    const struct
    {
        double x, y; // where the ball starts, in cells
        int angle, mirrored;
    } cases[] = {
        {2.0, 3.3, 0, 270},   {3.3, 2.0, 90, 180}, // k: blocks +x+y
        {7.0, 3.3, 180, 270}, {5.7, 2.0, 90, 0},   // l: blocks −x+y
        {2.0, 5.7, 0, 90},    {3.3, 7.0, 270, 180}, // j: blocks +x−y
        {7.0, 5.7, 180, 90},  {5.7, 7.0, 270, 0},  // i: blocks −x−y
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.x << "," << c.y << " toward " << c.angle);
        p.Restore(start);
        // The ground under the ball, from its image as the terrain is read:
        // a world point lies 106 pixels right of its projection in the
        // picture, the image's window 53 pixels above the ball's; the
        // footprint span holds the image's box in the window as left × 5,
        // (top − 53) × 10, right × 5, (bottom − 53) × 10. The ball touches
        // the ground a quarter of its height above the image's bottom.
        const g_hole_sprite& b = h->ballSprite;
        const double sx = (b.span[0] + b.span[2]) / 10.0 - 106;
        const double sy = b.span[3] / 10.0 - (b.span[3] - b.span[1]) / 40.0;
        const double cx = 5 * sx + 10 * sy, cy = 10 * sy - 5 * sx;
        position at = start;
        at.ballX = at.playerX = static_cast<int>(c.x * cell - cx);
        at.ballY = at.playerY = static_cast<int>(c.y * cell - cy);
        p.Restore(at);
        double turned = -1, deepest = -1, turnedAt = -9;
        const outcome o = p.Play({c.angle, 146}, g_hole::kMaxStrokeTicks + 10, [&] {
            const bool turning = turned < 0 && std::abs(h->motion.angle - c.angle) > 0.5 && h->motion.magnitude > 0;
            if (turning)
                turned = h->motion.angle;
            // How far the ground under the ball lies past the diagonal of a cut cell.
            const double x = (h->ballSprite.x + cx) / cell, y = (h->ballSprite.y + cy) / cell;
            const int ix = static_cast<int>(x), iy = static_cast<int>(y);
            // Only the octagon matters (the test map's ring has no walls).
            if (ix < 3 || iy < 3 || ix > 5 || iy > 5)
                return;
            const double u = x - ix, v = y - iy;
            const uint32_t t = h->GetTile(ix, iy);
            if (g_hole::TileRow(t) == 0 && g_hole::TileColumn(t) >= 8 && g_hole::TileColumn(t) <= 11) {
                const double depth[4] = {1 - u - v, u - v, u + v - 1, v - u};
                deepest = std::max(deepest, depth[g_hole::TileColumn(t) - 8]);
                if (turning)
                    turnedAt = depth[g_hole::TileColumn(t) - 8];
            }
            EXPECT_FALSE(g_hole::TileRow(t) == 0 && g_hole::TileColumn(t) == 0) << "on an outside cell";
        });
        EXPECT_TRUE(o.ended);
        EXPECT_NE(std::find(o.notifications.begin(), o.notifications.end(), g_hole::kNotifyWall),
                  o.notifications.end());
        // The wall codes hold even surface angles: a diagonal is taken as
        // 44 or 46 degrees, which turns the ball within 2 degrees of its mirror.
        EXPECT_LE(std::abs(std::remainder(turned - c.mirrored, 360.0)), 2.5) << "turned to " << turned;
        EXPECT_LT(deepest, 0.1) << "the ball went past the wall";
        EXPECT_GT(turnedAt, -0.3) << "the ball turned away before it reached the wall";
    }
}
