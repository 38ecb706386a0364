/*
 * The reset a new camera runs, overriding its field initializers.
 */
#include "f_scene_camera.h"

void f_scene_camera::Clear()
{
    position = zero3;
    target = zero3;
    bank = 0;
    fov = 80;
    nearPlane = 10;
    farPlane = 10000;
}
