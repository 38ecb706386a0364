#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "f_object_listable.h"
#include "f_resource_result.h"
#include "f_scene_camera.h"
#include "f_scene_light.h"
#include "f_scene_material.h"
#include "f_scene_mesh.h"

// One 3D model as the game uses it: cameras, lights, meshes and materials
// by value, the bounding box of its vertices and a placement. A subclass
// reads it from a resource. A scene is also a list node, so that a sprite
// can list the scenes it draws without owning them.
class f_scene : public f_object_listable
{
public:
    f_scene();
    ~f_scene() override;

    // Clears the scene and fills it from the named resource: 0 or a result code.
    virtual f_resource_result Read(const char* name) = 0;
    // Zeroes box, placement and offset, empties meshes, lights and materials
    // (cameras stay) and sets level 2.
    virtual void Clear();

    uint32_t GetMeshCount() const { return static_cast<uint32_t>(meshes.size()); }
    uint32_t GetLightCount() const { return static_cast<uint32_t>(lights.size()); }
    uint32_t GetMaterialCount() const { return static_cast<uint32_t>(materials.size()); }
    uint32_t GetCameraCount() const { return static_cast<uint32_t>(cameras.size()); }

    // Element i, not range-tested; valid until the array changes.
    f_scene_mesh* GetMesh(uint32_t i) { return meshes.data() + i; }
    f_scene_light* GetLight(uint32_t i) { return lights.data() + i; }
    f_scene_material* GetMaterial(uint32_t i) { return materials.data() + i; }
    f_scene_camera* GetCamera(uint32_t i) { return cameras.data() + i; }

    // The first element of that exact name, or null.
    f_scene_mesh* FindMesh(const std::string& name);
    f_scene_light* FindLight(const std::string& name);
    f_scene_material* FindMaterial(const std::string& name);

    void SetOptimizationLevel(f_scene_optlevel level) { optLevel = level; }
    f_scene_optlevel GetOptimizationLevel() const { return optLevel; }

    void GetBoundingBox(f_scene_vector3& min, f_scene_vector3& max) const
    {
        min = boxMin;
        max = boxMax;
    }
    void GetTranslation(f_scene_vector3& t) const { t = translation; }
    void SetTranslation(const f_scene_vector3& t) { translation = t; }
    void GetRotation(f_scene_vector3& r) const { r = rotation; }
    void SetRotation(const f_scene_vector3& r) { rotation = r; }
    uint32_t GetMaterialsOffset() const { return materialsOffset; }

    // The next system-wide material number: each successful read takes it as
    // its offset and adds its material count. Never reset.
    static uint32_t g_materials_offset;

protected:
    f_scene_vector3 boxMin = zero3;
    f_scene_vector3 boxMax = zero3;
    f_scene_vector3 translation = zero3;
    f_scene_vector3 rotation = zero3;
    uint32_t materialsOffset = 0;
    std::vector<f_scene_camera> cameras;
    std::vector<f_scene_light> lights;
    std::vector<f_scene_mesh> meshes;
    std::vector<f_scene_material> materials;
    f_scene_optlevel optLevel = f_scene_optlevel_split;
    char nameBuffer[100] = {};
};
