#pragma once

#include "f_object.h"
#include "g_settings_platform.h"

class f_display;

enum g_hole_character
{
    g_hole_character_boy = 0,
    g_hole_character_girl = 1,
};

enum g_hole_ball
{
    g_hole_ball_normal = 0,
    g_hole_ball_light = 1,
    g_hole_ball_heavy = 2,
};

// One hole on screen. The maps are not read and nothing is drawn yet: the
// controller holds no hole, and these are the operations it calls on one.
class g_hole : public f_object
{
public:
    g_hole(f_display* display, g_hole_character character, g_hole_ball ball, g_hole_charsettings* settings);
    ~g_hole() override = default;

    // Frees the models shared by every hole; called at shutdown.
    static void Cleanup();

    void Hide();
    void SetAngle(int angle);
    void SetVelocity(int velocity);
    void BeginStroke();
    void GetHolePosition(int& x, int& y);
    void GetBallPosition(int& x, int& y);

    static bool ExecBallMovement(void* hole, int steps);

private:
    f_display* display;
    g_hole_character character;
    g_hole_ball ball;
    g_hole_charsettings* settings;
};
