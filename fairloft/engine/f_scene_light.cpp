/*
 * Defines the reset a new light runs; the spotlight flag starts off.
 */
#include "f_scene_light.h"

void f_scene_light::Clear()
{
    position = zero3;
    color = black;
    spotlight = 0;
    attenuationStart = 100;
    attenuationEnd = 1000;
}
