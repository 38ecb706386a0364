/*
 * Checks the scene value types (materials, vectors, matrices, lights, cameras) and the scene
 * container. The container is tested through bare_scene, a subclass that fills the scene's own
 * arrays directly instead of reading a file. Value tests build an object, set fields and read them
 * back. Container tests add entries, then check counts, lookups and what Clear resets, so each
 * scene starts from the constructor's defaults.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "f_scene.h"
#include "f_scene_camera.h"
#include "f_scene_light.h"
#include "f_scene_material.h"
#include "f_scene_value.h"

namespace {

class bare_scene : public f_scene
{
public:
    // Read reports success without touching anything, so a scene can exist with no file behind it.
    f_resource_result Read(const char*) override { return f_resource_ok; }
    void AddMaterial(const char* name)
    {
        f_scene_material m;
        m.SetName(name);
        // The ID is the count before the push, so it equals the new index: the materials "a", "b",
        // "b" get 0, 1 and 2, and duplicate names still get distinct IDs.
        m.SetID(GetMaterialCount());
        materials.push_back(m);
    }
    // Default-constructed entries; the tests below only count them.
    void AddCamera() { cameras.emplace_back(); }
    void AddMesh() { meshes.emplace_back(); }
    void AddLight() { lights.emplace_back(); }
};

} // namespace

TEST(SceneValueTest, MaterialClampsShininessAndTransparency)
{
    struct
    {
        float in, stored;
    } const cases[] = {{-0.5f, 0}, {1.7f, 1}, {0.25f, 0.25f}, {0, 0}, {1, 1}};
    for (const auto& c : cases) {
        f_scene_material m;
        m.SetShininess(c.in);
        m.SetTransparency(c.in);
        EXPECT_EQ(m.GetShininess(), c.stored) << c.in;
        EXPECT_EQ(m.GetTransparency(), c.stored) << c.in;
    }
}

TEST(SceneValueTest, IsObjectComparesExactly)
{
    f_scene_material m;
    m.SetName("Skin");
    EXPECT_TRUE(m.IsObject("Skin"));
    // The match is exact: a different case, a trailing space or a mere prefix each fails.
    EXPECT_FALSE(m.IsObject("skin"));
    EXPECT_FALSE(m.IsObject("Skin "));
    EXPECT_FALSE(m.IsObject("Ski"));
}

TEST(SceneValueTest, VectorFunctions)
{
    // A zero vector has length 0, and it is expected back as zero rather than as the NaN that
    // dividing by that length would give.
    const f_scene_vector3 zero = NormalizeVector({0, 0, 0});
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
    // (3, 0, 4) has length 5, so it normalises to (0.6, 0, 0.8).
    const f_scene_vector3 n = NormalizeVector({3, 0, 4});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    EXPECT_FLOAT_EQ(VectorLength({3, 0, 4}), 5);
    const f_scene_vector3 c = CrossProduct({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1);
    // (1,2,3) + (4,5,6) = (5,7,9); minus (1,1,1) gives (4,6,8).
    const f_scene_vector3 s = SubtractVectors(AddVectors({1, 2, 3}, {4, 5, 6}), {1, 1, 1});
    EXPECT_EQ(s.x, 4);
    EXPECT_EQ(s.y, 6);
    EXPECT_EQ(s.z, 8);
    const f_scene_vector3 dropped = _4to3({2, 4, 6, 2});
    EXPECT_EQ(dropped.x, 2); // w is not divided out
}

TEST(SceneValueTest, VectorByMatrix)
{
    f_scene_matrix4 m;
    LoadIdentityMatrix(m);
    // The identity puts 1 at indices 0, 5, 10 and 15, the diagonal of the flat 16-entry array.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m.m[i], (i == 0 || i == 5 || i == 10 || i == 15) ? 1 : 0);
    // With the identity and w = 5, the result is divided by w: x becomes 1/5 and w becomes 1.
    f_scene_vector4 r = VectorByMatrix(m, {1, 2, 3, 5});
    EXPECT_EQ(r.x, 1.0f / 5);
    EXPECT_EQ(r.w, 1);
    r = VectorByMatrix(m, {1, 2, 3, 1});
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.z, 3);
    EXPECT_EQ(r.w, 1);
    m.m[15] = 2; // r.w = 2
    // (4,6,8,1) comes out with w 2, so dividing yields (2,3,4,1).
    r = VectorByMatrix(m, {4, 6, 8, 1});
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 3);
    EXPECT_EQ(r.z, 4);
    EXPECT_EQ(r.w, 1);
    m.m[15] = 0; // r.w = 0: no division
    r = VectorByMatrix(m, {4, 6, 8, 1});
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.w, 1);
}

TEST(SceneValueTest, LightAndCameraDefaults)
{
    f_scene_light light;
    // These are the constructors' defaults; changing one there means changing the expectation
    // here.
    EXPECT_EQ(light.GetAttenuationstart(), 100);
    EXPECT_EQ(light.GetAttenuationend(), 1000);
    EXPECT_FALSE(light.GetSpotlight());
    EXPECT_EQ(light.GetHotspot(), 0);
    light.SetHotspot(20);
    light.SetColor({1, 1, 1});
    light.Clear();
    EXPECT_EQ(light.GetHotspot(), 20); // Clear keeps the spot data
    EXPECT_EQ(light.GetColor().red, 0);

    f_scene_camera camera;
    EXPECT_EQ(camera.GetFOV(), 80);
    EXPECT_EQ(camera.GetNearplane(), 10);
    EXPECT_EQ(camera.GetFarplane(), 10000);
    EXPECT_EQ(camera.GetBank(), 0);
}

TEST(SceneValueTest, ACopiedMaterialCarriesEveryField)
{
    f_scene_material m;
    m.SetName("Hair");
    m.SetID(7);
    std::strcpy(m.GetTextureMap1().fileName, "hair.png");
    m.GetTextureMap1().percent = 0.5f;
    m.GetBumpMap().uScale = 3;
    m.SetDiffuseColor({0.1f, 0.2f, 0.3f});
    m.SetShadingType(f_scene_shading_metal);
    // Every field set above is expected to come through the copy constructor unchanged.
    const f_scene_material copy(m);
    EXPECT_EQ(copy.GetName(), "Hair");
    EXPECT_EQ(copy.GetID(), 7u);
    // The getters below are used through a non-const reference to the copy.
    f_scene_material& c = const_cast<f_scene_material&>(copy);
    EXPECT_STREQ(c.GetTextureMap1().fileName, "hair.png");
    EXPECT_EQ(c.GetTextureMap1().percent, 0.5f);
    EXPECT_EQ(c.GetBumpMap().uScale, 3);
    EXPECT_EQ(c.GetDiffuseColor().blue, 0.3f);
    EXPECT_EQ(c.GetShadingType(), f_scene_shading_metal);
    // The copy's next link is expected to be null.
    EXPECT_EQ(c.next, nullptr);
    // Defaults of a new material.
    f_scene_material fresh;
    EXPECT_EQ(fresh.GetShadingType(), f_scene_shading_gouraud);
    EXPECT_EQ(fresh.GetTextureMap1().uScale, 1);
    EXPECT_EQ(fresh.GetTextureMap1().percent, 0);
}

TEST(SceneTest, NewSceneIsEmpty)
{
    bare_scene scene;
    // Summing the four counts checks that all of them are zero in one comparison.
    EXPECT_EQ(scene.GetMeshCount() + scene.GetLightCount() + scene.GetMaterialCount() + scene.GetCameraCount(), 0u);
    f_scene_vector3 min, max, t, r;
    // The bounding box, translation and rotation are returned through output references, all zero
    // on a new scene.
    scene.GetBoundingBox(min, max);
    scene.GetTranslation(t);
    scene.GetRotation(r);
    for (const f_scene_vector3& v : {min, max, t, r})
        EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0);
    EXPECT_EQ(scene.GetMaterialsOffset(), 0u);
    EXPECT_EQ(scene.GetOptimizationLevel(), f_scene_optlevel_split);
}

TEST(SceneTest, FindMaterialGivesTheFirstOrNull)
{
    bare_scene scene;
    scene.AddMaterial("a");
    scene.AddMaterial("b");
    scene.AddMaterial("b");
    // Two materials are named "b", and the lookup returns the one at index 1, the first match.
    EXPECT_EQ(scene.FindMaterial("b"), scene.GetMaterial(1));
    // The lookup is case-sensitive: "B" finds nothing.
    EXPECT_EQ(scene.FindMaterial("B"), nullptr);
    EXPECT_EQ(scene.FindMaterial("c"), nullptr);
    // Mesh and light lookups on empty lists give null.
    EXPECT_EQ(scene.FindMesh("a"), nullptr);
    EXPECT_EQ(scene.FindLight("a"), nullptr);
}

TEST(SceneTest, ClearKeepsCameras)
{
    bare_scene scene;
    scene.AddCamera();
    scene.AddMesh();
    scene.AddLight();
    scene.AddMaterial("m");
    scene.SetTranslation({1, 2, 3});
    scene.SetOptimizationLevel(f_scene_optlevel_normals);
    // Clear empties the meshes, lights and materials and resets the translation and optimization
    // level, but the camera added above stays.
    scene.Clear();
    EXPECT_EQ(scene.GetCameraCount(), 1u);
    EXPECT_EQ(scene.GetMeshCount() + scene.GetLightCount() + scene.GetMaterialCount(), 0u);
    f_scene_vector3 t;
    scene.GetTranslation(t);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(scene.GetOptimizationLevel(), f_scene_optlevel_split);
}
