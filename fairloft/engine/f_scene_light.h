#pragma once

#include <cstdint>

#include "f_scene_object.h"
#include "f_scene_value.h"

// A light as the model file gives it; stored, never drawn with.
class f_scene_light : public f_scene_object
{
public:
    f_scene_light() { Clear(); }
    f_scene_light(const f_scene_light&) = default;
    f_scene_light& operator=(const f_scene_light&) = default;

    // Position and colour 0, no spotlight, attenuation 100 to 1000. Target,
    // hotspot and falloff keep their values (0 in a new light).
    void Clear();

    void SetPosition(f_scene_vector3 v) { position = v; }
    f_scene_vector3 GetPosition() const { return position; }
    void SetColor(f_scene_color3 c) { color = c; }
    f_scene_color3 GetColor() const { return color; }
    void SetSpotlight(bool b) { spotlight = b ? 1 : 0; }
    bool GetSpotlight() const { return spotlight != 0; }
    void SetTarget(f_scene_vector3 v) { target = v; }
    f_scene_vector3 GetTarget() const { return target; }
    void SetHotspot(float f) { hotspot = f; }
    float GetHotspot() const { return hotspot; }
    void SetFalloff(float f) { falloff = f; }
    float GetFalloff() const { return falloff; }
    void SetAttenuationstart(float f) { attenuationStart = f; }
    float GetAttenuationstart() const { return attenuationStart; }
    void SetAttenuationend(float f) { attenuationEnd = f; }
    float GetAttenuationend() const { return attenuationEnd; }

private:
    f_scene_vector3 position = zero3;
    f_scene_color3 color = black;
    uint32_t spotlight = 0;
    f_scene_vector3 target = zero3;
    float hotspot = 0;
    float falloff = 0;
    float attenuationEnd = 0;
    float attenuationStart = 0;
};
