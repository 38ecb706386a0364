/*
 * Holds the global material counter, the reset of a scene and its name lookups. The constructor
 * and the destructor both call Clear by its qualified name, so f_scene's own version is the one
 * run. Each Find walks its array in order and returns the first element whose IsObject accepts the
 * name, or null when none does.
 */
#include "f_scene.h"

uint32_t f_scene::g_materials_offset = 0;

namespace {

template <class T>
T* FindByName(std::vector<T>& elements, const std::string& name)
{
    for (T& e : elements)
        if (e.IsObject(name))
            return &e;
    return nullptr;
}

} // namespace

f_scene::f_scene()
{
    f_scene::Clear();
}

f_scene::~f_scene()
{
    f_scene::Clear();
}

void f_scene::Clear()
{
    boxMin = zero3;
    boxMax = zero3;
    translation = zero3;
    rotation = zero3;
    materialsOffset = 0;
    meshes.clear();
    lights.clear();
    materials.clear();
    optLevel = f_scene_optlevel_split;
}

f_scene_mesh* f_scene::FindMesh(const std::string& name)
{
    return FindByName(meshes, name);
}

f_scene_light* f_scene::FindLight(const std::string& name)
{
    return FindByName(lights, name);
}

f_scene_material* f_scene::FindMaterial(const std::string& name)
{
    return FindByName(materials, name);
}
