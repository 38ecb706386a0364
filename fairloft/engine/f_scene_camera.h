/*
 * Holds one camera's placement and lens values as a model file gives them; the scene only stores
 * these and hands them back through paired setters and getters.
 */
#pragma once

#include "f_scene_object.h"
#include "f_scene_value.h"

// A camera as the model file gives it; stored, never drawn with.
class f_scene_camera : public f_scene_object
{
public:
    // Clear runs here, so a new camera starts with a field of view of 80 and planes 10 and 10000,
    // not the zeros of the initializers below.
    f_scene_camera() { Clear(); }
    f_scene_camera(const f_scene_camera&) = default;
    f_scene_camera& operator=(const f_scene_camera&) = default;

    // Position and target 0, bank 0, field of view 80, planes 10 and 10000.
    void Clear();

    void SetPosition(f_scene_vector3 v) { position = v; }
    f_scene_vector3 GetPosition() const { return position; }
    void SetTarget(f_scene_vector3 v) { target = v; }
    f_scene_vector3 GetTarget() const { return target; }
    void SetBank(float f) { bank = f; }
    float GetBank() const { return bank; }
    void SetFOV(float f) { fov = f; }
    float GetFOV() const { return fov; }
    void SetNearplane(float f) { nearPlane = f; }
    float GetNearplane() const { return nearPlane; }
    void SetFarplane(float f) { farPlane = f; }
    float GetFarplane() const { return farPlane; }

private:
    f_scene_vector3 position = zero3;
    f_scene_vector3 target = zero3;
    float bank = 0;
    float fov = 0;
    float nearPlane = 0;
    float farPlane = 0;
};
