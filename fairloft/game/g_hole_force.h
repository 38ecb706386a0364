#pragma once

// A direction and a size: the ball's motion (angle, speed in world units per
// tick) or a force added to it. Angles are degrees, 0 along +x, 90 along +y.
struct g_hole_force
{
    double angle;
    double magnitude;
};
