/*
 * Describes one material as a model reader fills it: the six map getters return references, so a
 * map is written in place, while colours, the two clamped factors and the shading code go through
 * setters. A new material has every map equal to emptyMap, whose percent of 0 marks it absent. It
 * also starts with black colours, shininess and transparency 0 and Gouraud shading.
 */
#pragma once

#include <cstdint>

#include "f_scene_object.h"
#include "f_scene_value.h"

// A material of a scene: six texture maps, three colours, shininess,
// transparency and the shading code. Its identifier is its index in its
// scene's materials.
class f_scene_material : public f_scene_object
{
public:
    f_scene_material() = default;
    f_scene_material(const f_scene_material&) = default;
    f_scene_material& operator=(const f_scene_material&) = default;

    uint32_t GetID() const { return id; }
    void SetID(uint32_t n) { id = n; }

    // A returned reference is only good while this material stays where it is; scene arrays copy
    // their elements when they grow.
    f_scene_map& GetTextureMap1() { return textureMap1; }
    f_scene_map& GetTextureMap2() { return textureMap2; }
    f_scene_map& GetOpacityMap() { return opacityMap; }
    f_scene_map& GetReflectionMap() { return reflectionMap; }
    f_scene_map& GetBumpMap() { return bumpMap; }
    f_scene_map& GetSpecularMap() { return specularMap; }

    f_scene_color3 GetAmbientColor() const { return ambient; }
    f_scene_color3 GetDiffuseColor() const { return diffuse; }
    f_scene_color3 GetSpecularColor() const { return specular; }
    void SetAmbientColor(const f_scene_color3& c) { ambient = c; }
    void SetDiffuseColor(const f_scene_color3& c) { diffuse = c; }
    void SetSpecularColor(const f_scene_color3& c) { specular = c; }

    float GetShininess() const { return shininess; }
    float GetTransparency() const { return transparency; }
    // Both are stored clamped to 0..1.
    void SetShininess(float f);
    void SetTransparency(float f);

    f_scene_shading GetShadingType() const { return shading; }
    void SetShadingType(f_scene_shading s) { shading = s; }

private:
    uint32_t id = 0;
    f_scene_map textureMap1 = emptyMap;
    f_scene_map textureMap2 = emptyMap;
    f_scene_map opacityMap = emptyMap;
    f_scene_map reflectionMap = emptyMap;
    f_scene_map bumpMap = emptyMap;
    f_scene_map specularMap = emptyMap;
    f_scene_color3 ambient = black;
    f_scene_color3 diffuse = black;
    f_scene_color3 specular = black;
    // Written only by the clamping setters, the 0 default or a copy, so always within 0..1.
    float shininess = 0;
    float transparency = 0;
    f_scene_shading shading = f_scene_shading_gouraud;
};
