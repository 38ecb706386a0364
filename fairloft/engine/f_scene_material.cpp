/*
 * Stores shininess and transparency after clamping; for example 1.5 becomes 1, and −0.2 or NaN
 * becomes 0.
 */
#include "f_scene_material.h"

namespace {

float Clamp01(float f)
{
    if (!(f >= 0)) // NaN too
        return 0;
    return f > 1 ? 1 : f;
}

} // namespace

void f_scene_material::SetShininess(float f)
{
    shininess = Clamp01(f);
}

void f_scene_material::SetTransparency(float f)
{
    transparency = Clamp01(f);
}
