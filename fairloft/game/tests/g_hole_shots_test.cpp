/*
 * Renders generated holes to image files for people to judge, and checks a few things along the
 * way: the aim, sprite visibility, map size, the conveyor's frame loop and the aiming arrow's
 * direction. A test usually reads a map into a g_hole, calls Show, and often steps f_anim for 600
 * ms so the water runs and the fades end. Compose then flattens the map window and the visible
 * sprite windows into a new surface, and SaveShot writes a rectangle of it. Every surface made
 * here is deleted by the test that made it. The screen test borrows g_game's globals for the
 * current hole and the info panel, and clears them before their objects go away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <cstdio>

#include "f_anim.h"
#include "f_display.h"
#include "f_surface.h"
#include "f_image.h"
#include "f_window.h"
#include "f_window_image.h"
#include "g_3dsprite.h"
#include "g_game.h"
#include "g_hole.h"
#include "hole_test_data.h"
#include "test_files.h"
#include "test_pixels.h"
#include "test_screen.h"

namespace {

// Pictures of generated holes for people to look at: the hole's picture with
// the sprites over it, as the map window composes them.
class HoleShots : public HoleTest
{
protected:
    // The map window's picture with its visible sprite windows drawn over it.
    static f_surface* Compose(g_hole& hole)
    {
        // The caller owns the returned surface. The map window's picture is copied opaque first so
        // the sprites, blitted after it, land on top. The player is drawn before the ball, so the
        // ball lies over the player where both are visible.
        f_surface* out = new f_surface(hole.display, hole.mapWidth, hole.mapHeight);
        out->BlitOpaque(hole.mapWindow->GetSurface(), 0, 0, 0, 0, hole.mapWidth, hole.mapHeight);
        for (g_hole_sprite* s : {&hole.player, &hole.ballSprite})
            if (s->window->GetVisibility())
                out->BlitSprite(s->window->GetSurface(), s->window->GetX(), s->window->GetY(), 0, 0,
                                s->window->GetWidth(), s->window->GetHeight());
        return out;
    }

    // Runs the angle-selection step straight after setting the angle, with a zero argument, so the
    // aim is applied at once rather than by the game's loop; the first test checks this through
    // lastAppliedAngle.
    void Aim(g_hole& hole, int angle)
    {
        hole.SetAngle(angle);
        g_hole::ExecAngleSelection(&hole, 0);
    }

};

TEST_F(HoleShots, ACourseHoleWithWaterWallsAndTheTee)
{
    g_hole_charsettings look = {1, 3, 2, 2};
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, &look);
    ASSERT_EQ(hole.ReadTxt("hole4.txt"), f_resource_ok);
    hole.Show();
    // hole4 has animated terrain, so Show must have started animations; without them the 600 ms of
    // steps below would change nothing.
    ASSERT_FALSE(hole.anims.IsEmpty());
    // Let the water run a few frames and the fades end.
    for (int tick = 0; tick < 30; tick++)
        f_anim::ExecAnimStep(20);
    Aim(hole, 45);
    EXPECT_EQ(hole.lastAppliedAngle, 45);
    EXPECT_TRUE(hole.player.window->GetVisibility());
    // While aiming, the ball's own window is hidden. The ball is drawn as a scene of the player's
    // sprite instead, as the arrow test shows by removing _lpSceneBall from that sprite.
    EXPECT_FALSE(hole.ballSprite.window->GetVisibility());
    f_surface* shot = Compose(hole);
    hole_test_data::SaveShot(shot, "hole.png", 0, 0, hole.mapWidth, hole.mapHeight);
    delete shot;
}

// Three holes of each course as the player sees them when the hole comes
// in: the view placed by the game on the 800 × 600 screen, black past the
// picture.
TEST_F(HoleShots, ThreeHolesOfEachCourseOnScreen)
{
    const struct
    {
        const char* map;
        const char* shot;
    } holes[] = {{"hole10.txt", "course-a-10.png"},  {"hole14.txt", "course-a-14.png"},
                 {"hole17.txt", "course-a-17.png"},  {"holeb1.txt", "course-b-1.png"},
                 {"holeb8.txt", "course-b-8.png"},   {"holeb16.txt", "course-b-16.png"},
                 {"holec1.txt", "course-c-1.png"},   {"holec13.txt", "course-c-13.png"},
                 {"holec17.txt", "course-c-17.png"}};
    g_hole_charsettings look = {1, 3, 2, 2};
    // The information panel where it rests, as the view avoids it.
    f_image* panelImage = g_game::ReadImage("infobg.png");
    const int pw = panelImage->GetWidth(), ph = panelImage->GetHeight();
    // The window is parked one panel width off the left edge, out of sight, but keeps the game's
    // panel row and size. It is registered as the game's panel before any origin is computed.
    f_window_image* panel = new f_window_image(f_window::GetRoot(), -pw, g_game::kInfoPanelY, pw, ph,
                                               f_window_blend_global_alpha, 256);
    panel->SetImage(panelImage);
    g_game::_lpWndPlayInfoBg = panel;
    for (const auto& h : holes) {
        SCOPED_TRACE(h.map);
        g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, &look);
        ASSERT_EQ(hole.ReadTxt(h.map), f_resource_ok);
        hole.Show();
        for (int tick = 0; tick < 30; tick++)
            f_anim::ExecAnimStep(20);
        // The local hole is set as g_game's current hole only for the origin call. It is cleared
        // before the hole is destroyed at the end of the iteration, so no dangling pointer is
        // left.
        g_game::_lpCurHole = &hole;
        int x = 0, y = 0;
        g_game::ComputeHoleOrigin(x, y);
        g_game::_lpCurHole = nullptr;
        f_surface* picture = Compose(hole);
        const int sw = display->GetWidth(), sh = display->GetHeight();
        f_surface* screen = new f_surface(display, sw, sh);
        screen->DrawRectangle(0, 0, sw, sh, display->GetColorData(0x000000));
        // (x, y) is the picture point that lands at the screen's top-left. With x = -50, sx = 0
        // and dx = 50: the picture moves right and leaves a black strip. With x = 120, sx = 120
        // and dx = 0: the first 120 picture columns are skipped.
        const int sx = std::max(x, 0), sy = std::max(y, 0), dx = std::max(-x, 0), dy = std::max(-y, 0);
        // The copy is clipped by both the picture and the screen. For example, with mapWidth 1060
        // and x = 120 on an 800-wide screen, w = min(940, 800) = 800.
        const int w = std::min(hole.mapWidth - sx, sw - dx), hgt = std::min(hole.mapHeight - sy, sh - dy);
        // A view lying wholly past the picture leaves the screen all black instead of making a
        // blit of zero or negative size.
        if (w > 0 && hgt > 0)
            screen->BlitOpaque(picture, dx, dy, sx, sy, w, hgt);
        // The panel is drawn by hand at its resting place over the view, because its window is
        // parked off screen.
        screen->BlitGlobalAlpha(panelImage->GetSurface(), g_game::kInfoPanelX, g_game::kInfoPanelY, 0, 0, pw, ph, 100);
        hole_test_data::SaveShot(screen, h.shot, 0, 0, sw, sh);
        delete screen;
        delete picture;
    }
    // Cleared before the panel is deleted, so g_game holds no pointer to a freed window.
    g_game::_lpWndPlayInfoBg = nullptr;
    delete panel;
    delete panelImage;
}

// One close shot per kind of terrain, from the first generated hole that
// has it: 424 × 318 round the cell, for people to judge the tile art.
TEST_F(HoleShots, OneShotPerKindOfTerrain)
{
    // A tile matches a kind when TileRow equals row and TileColumn lies in first..last inclusive;
    // a kind with a single column has first equal to last.
    const struct
    {
        const char* kind;
        int row, first, last; // tile row type and column range
    } kinds[] = {{"slope", 0, 4, 7},       {"conveyor", 4, 0, 3}, {"still-water", 0, 14, 14},
                 {"animated-water", 2, 0, 15}, {"tunnel", 0, 12, 12}, {"side-tunnel", 0, 13, 13},
                 {"tunnel-exit", 0, 15, 15}, {"sand", 0, 2, 2},       {"cup", 0, 3, 3},
                 {"ramp", 3, 1, 4}, {"wall-at-an-angle", 0, 8, 11}};
    // Builds all 54 map names, 18 per course in course order. The first map in this order that
    // holds a kind is the one photographed.
    std::vector<std::string> maps;
    for (const char* pattern : {"hole%d.txt", "holeb%d.txt", "holec%d.txt"})
        for (int n = 1; n <= 18; n++) {
            char name[32];
            std::snprintf(name, sizeof name, pattern, n);
            maps.push_back(name);
        }
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        bool shot = false;
        for (const std::string& map : maps) {
            // The probe is read without Show, only to look up tiles. The hole that is shown is
            // read again below, only for a map that has the kind.
            g_hole probe(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
            ASSERT_EQ(probe.ReadTxt(map.c_str()), f_resource_ok);
            int cx = -1, cy = -1;
            // Row-major scan that stops at the first matching cell: the cx < 0 test in both loop
            // conditions ends both loops once a cell is found.
            for (int y = 0; y < probe.cells && cx < 0; y++)
                for (int x = 0; x < probe.cells && cx < 0; x++) {
                    const uint32_t t = probe.GetTile(x, y);
                    if (g_hole::TileRow(t) == k.row && g_hole::TileColumn(t) >= k.first &&
                        g_hole::TileColumn(t) <= k.last)
                        cx = x, cy = y;
                }
            if (cx < 0)
                continue;
            g_hole_charsettings look = {1, 3, 2, 2};
            g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, &look);
            ASSERT_EQ(hole.ReadTxt(map.c_str()), f_resource_ok);
            hole.Show();
            for (int tick = 0; tick < 30; tick++)
                f_anim::ExecAnimStep(20);
            f_surface* picture = Compose(hole);
            int px, py;
            hole.CellToPicture(cx, cy, px, py);
            // The 424 × 318 shot starts 106 pixels left of and above the cell's picture point,
            // clamped at the picture's edge, so a cell near the top-left corner sits off centre.
            hole_test_data::SaveShot(picture, std::string("terrain-") + k.kind + ".png", std::max(px - 106, 0),
                                     std::max(py - 106, 0), 424, 318);
            delete picture;
            if (k.row == 4) {
                // The belt's four frames side by side, 100 ms apart: its
                // chevrons step on toward its direction and the fifth frame
                // is the first again.
                f_surface* strip = new f_surface(display, 4 * 424, 318);
                // Samples a 212 × 212 square from the map window's own surface, from the cell's
                // picture point rightwards and 106 above and below it. Sampling there leaves the
                // sprites out of the comparison.
                auto square = [&](std::vector<uint32_t>& out) {
                    out.clear();
                    for (int y = py - 106; y < py + 106; y++)
                        for (int x = px; x < px + 212; x++)
                            out.push_back(GetPixel(hole.mapWindow->GetSurface(), x, y));
                };
                std::vector<uint32_t> first, now;
                // Takes five samples 100 ms apart (5 steps of 20 ms). Frames 1 to 3 must differ
                // from frame 0 and frame 4 must equal it, so the belt loops every 400 ms. Only the
                // first four frames go into the strip, at x = frame × 424.
                for (int frame = 0; frame <= 4; frame++) {
                    square(now);
                    if (frame == 0)
                        first = now;
                    else if (frame < 4)
                        EXPECT_NE(now, first) << "frame " << frame << " shows the first again";
                    else
                        EXPECT_EQ(now, first) << "the loop does not close";
                    if (frame < 4) {
                        f_surface* p = Compose(hole);
                        strip->BlitOpaque(p, frame * 424, 0, std::max(px - 106, 0), std::max(py - 106, 0), 424, 318);
                        delete p;
                    }
                    for (int tick = 0; tick < 5; tick++)
                        f_anim::ExecAnimStep(20);
                }
                hole_test_data::SaveShot(strip, std::string("terrain-") + k.kind + "-frames.png", 0, 0, 4 * 424, 318);
                delete strip;
            }
            // Each kind is taken from one map only; the break moves on to the next kind.
            shot = true;
            break;
        }
        EXPECT_TRUE(shot) << "no generated hole has " << k.kind;
    }
}

TEST_F(HoleShots, AFiveByFiveMapOverTheCourseSheet)
{
    // Uses the girl character with no look settings, so this picture also covers the default
    // appearance.
    g_hole hole(display, g_hole_character_girl, g_hole_ball_normal, nullptr);
    const std::string map = folder.Write("hole5.txt", "2\ntilesa.png\n5\n1,3,0\n3,1,50,90\n"
                                                      "00a 00a 00a 00a 00a\n"
                                                      "00a 00b 00b 00b 00a\n"
                                                      "00a 00b 02a 00b 00a\n"
                                                      "00a 00b 00b 00b 00a\n"
                                                      "00a 00a 00a 00a 00a\n");
    ASSERT_EQ(hole.ReadTxt(map.c_str()), f_resource_ok);
    hole.Show();
    // Five cells give 1060 × 530, that is 5 × 212 across and 5 × 106 down, so the picture is twice
    // as wide as it is high.
    EXPECT_EQ(hole.mapWidth, 1060);
    EXPECT_EQ(hole.mapHeight, 530);
    f_surface* shot = Compose(hole);
    hole_test_data::SaveShot(shot, "hole5.png", 0, 0, hole.mapWidth, hole.mapHeight);
    delete shot;
}

TEST_F(HoleShots, TheModelsFollowTheAim)
{
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    ASSERT_EQ(hole.ReadTxt("hole1.txt"), f_resource_ok);
    hole.Show();
    for (int angle : {0, 90, 180, 270}) {
        Aim(hole, angle);
        f_surface* shot = Compose(hole);
        const f_window* w = hole.player.window;
        // The crop starts 106 left of and 80 above the player window's corner. The four
        // right-angle aims give one picture for each quarter turn.
        hole_test_data::SaveShot(shot, "aim-" + std::to_string(angle) + ".png", w->GetX() - 106, w->GetY() - 80,
                                 424, 318);
        delete shot;
    }
}

// The arrow alone, drawn in the player's sprite as the aim turns it: it must
// start at the ball (the sprite's centre) and point where a stroke at that
// aim sends the ball on screen.
TEST_F(HoleShots, TheArrowStartsAtTheBallAndPointsAlongTheAim)
{
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    ASSERT_EQ(hole.ReadTxt("hole1.txt"), f_resource_ok);
    hole.Show();
    g_3dsprite* sprite = hole.player.sprite;
    // With the player and ball scenes removed, only the arrow is left in the sprite, so every
    // pixel that is not the colour key belongs to it.
    sprite->RemScene(g_hole::_lpScenePlayer);
    sprite->RemScene(g_hole::_lpSceneBall);
    f_surface* surface = sprite->GetSurface();
    const uint32_t key = surface->GetColorKey();
    for (int angle = 0; angle < 360; angle += 45) {
        SCOPED_TRACE(angle);
        Aim(hole, angle);
        sprite->Render();
        // sx and sy sum each arrow pixel's offset from (106, 106), taken as the sprite's centre,
        // so they give the arrow's mean direction. nearest holds the arrow pixel's distance
        // closest to that centre.
        double sx = 0, sy = 0, nearest = 1e9;
        int n = 0;
        for (int y = 0; y < surface->GetHeight(); y++)
            for (int x = 0; x < surface->GetWidth(); x++)
                if (GetPixel(surface, x, y) != key) {
                    sx += x - 106;
                    sy += y - 106;
                    nearest = std::min(nearest, std::hypot(x - 106.0, y - 106.0));
                    n++;
                }
        ASSERT_GT(n, 0);
        // World x grows with the cosine, y with the sine; a world step
        // (dx, dy) moves (dx - dy, (dx + dy) / 2) on screen.
        const double a = angle * M_PI / 180;
        // At 0° the expected direction (ex, ey) is (1, 0.5), right and down; at 90° it is (-1,
        // 0.5), left and down.
        const double ex = std::cos(a) - std::sin(a), ey = (std::cos(a) + std::sin(a)) / 2;
        const double cosine = (sx * ex + sy * ey) / std::hypot(sx, sy) / std::hypot(ex, ey);
        // The arrow must lie within 25° of the expected direction (a cosine above about 0.906).
        // Some arrow pixel must also lie within 12 pixels of the centre, so the arrow starts at
        // the ball.
        EXPECT_GT(cosine, std::cos(25 * M_PI / 180));
        EXPECT_LT(nearest, 12);
    }
    // Puts back the g_hole scenes, which are static and outlive this test.
    sprite->AddScene(g_hole::_lpScenePlayer);
    sprite->AddScene(g_hole::_lpSceneBall);
}

} // namespace
