#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "f_anim.h"
#include "f_display.h"
#include "f_surface.h"
#include "f_window.h"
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
        f_surface* out = new f_surface(hole.display, hole.mapWidth, hole.mapHeight);
        out->BlitOpaque(hole.mapWindow->GetSurface(), 0, 0, 0, 0, hole.mapWidth, hole.mapHeight);
        for (g_hole_sprite* s : {&hole.player, &hole.ballSprite})
            if (s->window->GetVisibility())
                out->BlitSprite(s->window->GetSurface(), s->window->GetX(), s->window->GetY(), 0, 0,
                                s->window->GetWidth(), s->window->GetHeight());
        return out;
    }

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
    ASSERT_FALSE(hole.anims.IsEmpty());
    // Let the water run a few frames and the fades end.
    for (int tick = 0; tick < 30; tick++)
        f_anim::ExecAnimStep(20);
    Aim(hole, 45);
    EXPECT_EQ(hole.lastAppliedAngle, 45);
    EXPECT_TRUE(hole.player.window->GetVisibility());
    EXPECT_FALSE(hole.ballSprite.window->GetVisibility());
    f_surface* shot = Compose(hole);
    hole_test_data::SaveShot(shot, "hole.png", 0, 0, hole.mapWidth, hole.mapHeight);
    delete shot;
}

TEST_F(HoleShots, AFiveByFiveMapOverTheCourseSheet)
{
    g_hole hole(display, g_hole_character_girl, g_hole_ball_normal, nullptr);
    const std::string map = folder.Write("hole5.txt", "2\ntilesa.png\n5\n1,3,0\n3,1,50,90\n"
                                                      "00a 00a 00a 00a 00a\n"
                                                      "00a 00b 00b 00b 00a\n"
                                                      "00a 00b 02a 00b 00a\n"
                                                      "00a 00b 00b 00b 00a\n"
                                                      "00a 00a 00a 00a 00a\n");
    ASSERT_EQ(hole.ReadTxt(map.c_str()), f_resource_ok);
    hole.Show();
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
    sprite->RemScene(g_hole::_lpScenePlayer);
    sprite->RemScene(g_hole::_lpSceneBall);
    f_surface* surface = sprite->GetSurface();
    const uint32_t key = surface->GetColorKey();
    for (int angle = 0; angle < 360; angle += 45) {
        SCOPED_TRACE(angle);
        Aim(hole, angle);
        sprite->Render();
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
        const double ex = std::cos(a) - std::sin(a), ey = (std::cos(a) + std::sin(a)) / 2;
        const double cosine = (sx * ex + sy * ey) / std::hypot(sx, sy) / std::hypot(ex, ey);
        EXPECT_GT(cosine, std::cos(25 * M_PI / 180));
        EXPECT_LT(nearest, 12);
    }
    sprite->AddScene(g_hole::_lpScenePlayer);
    sprite->AddScene(g_hole::_lpSceneBall);
}

} // namespace
