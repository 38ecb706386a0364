#include "g_hole.h"

g_hole::g_hole(f_display* display, g_hole_character character, g_hole_ball ball, g_hole_charsettings* settings)
    : display(display), character(character), ball(ball), settings(settings)
{
}

void g_hole::Cleanup() {}

void g_hole::Hide() {}

void g_hole::SetAngle(int) {}

void g_hole::SetVelocity(int) {}

void g_hole::BeginStroke() {}

void g_hole::GetHolePosition(int& x, int& y)
{
    x = 0;
    y = 0;
}

void g_hole::GetBallPosition(int& x, int& y)
{
    x = 0;
    y = 0;
}

bool g_hole::ExecBallMovement(void*, int)
{
    return false;
}
