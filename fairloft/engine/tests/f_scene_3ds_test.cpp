/*
 * Tests f_scene_3ds, which reads a 3DS file, a tree of chunks each headed by an id and a length,
 * into an f_scene of materials, meshes, lights and cameras. model3ds_writer builds the bytes,
 * either from a whole model through Build or from hand-made chunks through Chunk, File and Object.
 * read_model writes those bytes to a temporary file and reads them at a chosen optimization level.
 * The cases check field conversions and defaults, damaged chunks, counts and indices beyond their
 * data, names cut to fixed lengths, mesh chunks in any order, the static materials offset and what
 * a second Read keeps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "f_scene_3ds.h"
#include "model3ds_writer.h"
#include "test_files.h"
#include "test_models.h"

namespace {

using w = model3ds_writer;

// A model from the edit chunks given, read into a new scene.
struct read_model
{
    // The scene is kept even when Read fails, so tests can inspect its state either way.
    f_scene_3ds scene;
    f_resource_result result;

    // The level is set before Read because it decides how meshes are built. At the split level the
    // cube has 24 vertices; at the normals level it has 8.
    explicit read_model(const std::string& bytes, f_scene_optlevel level = f_scene_optlevel_split)
    {
        test_folder folder;
        scene.SetOptimizationLevel(level);
        result = scene.Read(folder.Write("m.3ds", bytes).c_str());
    }
};

// A material chunk that holds its name sub-chunk, followed by any extra sub-chunks given in more.
std::string Material(const std::string& name, const std::string& more = "")
{
    return w::Chunk(0xAFFF, w::Chunk(0xA000, w::Name(name)) + more);
}

w::model CubeModel()
{
    w::model m;
    w::material a, b;
    a.name = "Red";
    a.texture = "HAIR.PNG";
    b.name = "Blue";
    m.materials = {a, b};
    w::mesh cube = CubeMesh("cube", true);
    // Faces 0 to 5 take Red, which is material 0, and faces 6 to 11 take Blue, material 1, as
    // GetTriangleMaterial confirms below.
    cube.groups = {{"Red", {0, 1, 2, 3, 4, 5}}, {"Blue", {6, 7, 8, 9, 10, 11}}};
    m.meshes = {cube};
    w::light l;
    l.name = "sun";
    l.position = {1, 2, 3};
    l.spot = true;
    l.attenuationStart = 5;
    l.attenuationEnd = 50;
    m.lights = {l};
    w::camera c;
    c.name = "eye";
    m.cameras = {c};
    return m;
}

} // namespace

TEST(Scene3dsTest, ReadsAWholeModel)
{
    read_model r(w::Build(CubeModel()));
    ASSERT_EQ(r.result, f_resource_ok);
    f_scene& s = r.scene;
    ASSERT_EQ(s.GetMaterialCount(), 2u);
    EXPECT_EQ(s.GetMaterial(1)->GetName(), "Blue");
    EXPECT_EQ(s.GetMaterial(1)->GetID(), 1u);
    EXPECT_STREQ(s.GetMaterial(0)->GetTextureMap1().fileName, "HAIR.PNG");
    EXPECT_EQ(s.GetMaterial(0)->GetTextureMap1().percent, 1);
    EXPECT_FLOAT_EQ(s.GetMaterial(0)->GetShininess(), 0.25f);
    EXPECT_EQ(s.GetMaterial(0)->GetShadingType(), f_scene_shading_phong);
    ASSERT_EQ(s.GetMeshCount(), 1u);
    f_scene_mesh* mesh = s.FindMesh("cube");
    ASSERT_NE(mesh, nullptr);
    // At the default split level the 8-corner cube becomes 24 vertices, against 8 at the normals
    // level in LevelsOfTheRead.
    EXPECT_EQ(mesh->GetVertexCount(), 24u);
    EXPECT_EQ(mesh->GetTriangleCount(), 12u);
    EXPECT_EQ(mesh->GetMaterialCount(), 2u);
    EXPECT_EQ(mesh->GetTriangleMaterial(5), 0u);
    EXPECT_EQ(mesh->GetTriangleMaterial(6), 1u);
    // Vertices come out with w = 1.
    EXPECT_EQ(mesh->GetVertex(0)->w, 1);
    ASSERT_EQ(s.GetLightCount(), 1u);
    f_scene_light* light = s.FindLight("sun");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetPosition().z, 3);
    EXPECT_EQ(light->GetColor().green, 1);
    EXPECT_FALSE(light->GetSpotlight());
    EXPECT_EQ(light->GetHotspot(), 30);
    EXPECT_EQ(light->GetAttenuationstart(), 5);
    EXPECT_EQ(light->GetAttenuationend(), 50);
    ASSERT_EQ(s.GetCameraCount(), 1u);
    EXPECT_EQ(s.GetCamera(0)->GetName(), "eye");
    EXPECT_EQ(s.GetCamera(0)->GetFOV(), 48); // lens 50
    EXPECT_EQ(s.GetCamera(0)->GetFarplane(), 1000);
    f_scene_vector3 min, max;
    // The box spans the unit cube, 0 to 1 on each axis.
    s.GetBoundingBox(min, max);
    EXPECT_TRUE(min.x == 0 && min.y == 0 && min.z == 0 && max.x == 1 && max.y == 1 && max.z == 1);
}

TEST(Scene3dsTest, NotAModel)
{
    const std::string edit = w::Chunk(0x3D3D, Material("m"));
    const std::string cases[] = {
        edit,                                         // no main chunk
        w::Chunk(0x4D4D, w::Chunk(0x0002, w::U32(3))), // no 3D3D
        "",                                           // empty
        std::string(5, '\0'),
    };
    // Five zero bytes are fewer than a 6-byte chunk header.
    for (const std::string& bytes : cases) {
        read_model r(bytes);
        EXPECT_EQ(r.result, f_resource_bad_format);
        // The materials offset stays 0 after a failed read.
        EXPECT_EQ(r.scene.GetMaterialsOffset(), 0u);
    }
    f_scene_3ds scene;
    // A missing file is reported as not found, not as bad format.
    EXPECT_EQ(scene.Read("/nonexistent/m.3ds"), f_resource_not_found);
}

TEST(Scene3dsTest, MaterialFields)
{
    struct
    {
        std::string chunks;
        float shininess;
        f_scene_shading shading;
        f_scene_color3 diffuse;
    } const cases[] = {
        {w::Chunk(0xA040, w::PercentInt(50)), 0.5f, f_scene_shading_gouraud, black},
        {w::Chunk(0xA040, w::PercentFloat(0.25f)), 0.25f, f_scene_shading_gouraud, black},
        {w::Chunk(0xA040, w::PercentFloat(50.0f)), 1, f_scene_shading_gouraud, black},
        {w::Chunk(0xA100, w::U16(3)), 0, f_scene_shading_phong, black},
        {w::Chunk(0xA100, w::U16(7)), 0, f_scene_shading_gouraud, black},
        {w::Chunk(0xA100, w::U16(0xFFFF)), 0, f_scene_shading_gouraud, black},
        {w::Chunk(0xA085, ""), 0, f_scene_shading_wire, black},
        {w::Chunk(0xA020, w::Colour24(255, 128, 0)), 0, f_scene_shading_gouraud, {1, 128 / 255.0f, 0}},
        {w::Chunk(0xA020, w::ColourF({0.5f, 0.25f, 2})), 0, f_scene_shading_gouraud, {0.5f, 0.25f, 2}},
        {w::Chunk(0xA020, w::Chunk(0x0099, w::F32(1))), 0, f_scene_shading_gouraud, black},
    };
    // Each case is one material with one sub-chunk. PercentInt 50 gives 0.5, and PercentFloat 50
    // is capped at 1. Shading 3 gives phong, while 7 and 0xFFFF fall back to gouraud. A 24-bit
    // colour of 128 becomes 128/255, a float colour of 2 stays 2, and an unknown sub-chunk inside
    // the colour leaves black.
    for (const auto& c : cases) {
        read_model r(w::File(Material("m", c.chunks)));
        ASSERT_EQ(r.result, f_resource_ok);
        ASSERT_EQ(r.scene.GetMaterialCount(), 1u);
        f_scene_material* m = r.scene.GetMaterial(0);
        EXPECT_FLOAT_EQ(m->GetShininess(), c.shininess);
        EXPECT_EQ(m->GetShadingType(), c.shading);
        EXPECT_FLOAT_EQ(m->GetDiffuseColor().red, c.diffuse.red);
        EXPECT_FLOAT_EQ(m->GetDiffuseColor().green, c.diffuse.green);
        EXPECT_FLOAT_EQ(m->GetDiffuseColor().blue, c.diffuse.blue);
    }
}

TEST(Scene3dsTest, MapsAndTheReflectionMap)
{
    // A map with percent 75, a float percent that is skipped, a file name, a u scale of 2 and a
    // rotation of 45; v scale is absent and reads as 1.
    const std::string map = w::Chunk(0xA200, w::PercentInt(75) + w::PercentFloat(0.1f) + w::Chunk(0xA300, w::Name("SKIN.TGA")) +
                                                 w::Chunk(0xA354, w::F32(2)) + w::Chunk(0xA35C, w::F32(45)));
    // A reflection map with an empty name is stored as "auto".
    const std::string reflection = w::Chunk(0xA220, w::PercentInt(30) + w::Chunk(0xA300, w::Name("")));
    // A reflection map with no name sub-chunk at all, which makes the reader drop material b.
    const std::string broken = w::Chunk(0xA220, w::PercentInt(30) + w::Chunk(0xA354, w::F32(2)));
    read_model r(w::File(Material("a", map + reflection) + Material("b", broken) + Material("c")));
    ASSERT_EQ(r.result, f_resource_ok);
    // The material whose reflection map lacks its name is abandoned.
    ASSERT_EQ(r.scene.GetMaterialCount(), 2u);
    f_scene_material* a = r.scene.GetMaterial(0);
    EXPECT_FLOAT_EQ(a->GetTextureMap1().percent, 0.75f); // 0031 in a map is skipped
    EXPECT_STREQ(a->GetTextureMap1().fileName, "SKIN.TGA");
    EXPECT_EQ(a->GetTextureMap1().uScale, 2);
    EXPECT_EQ(a->GetTextureMap1().vScale, 1);
    EXPECT_EQ(a->GetTextureMap1().rotation, 45);
    EXPECT_FLOAT_EQ(a->GetReflectionMap().percent, 0.3f);
    EXPECT_STREQ(a->GetReflectionMap().fileName, "auto");
    EXPECT_EQ(r.scene.GetMaterial(1)->GetName(), "c");
    // IDs follow the materials that were kept, so c gets 1 rather than 2.
    EXPECT_EQ(r.scene.GetMaterial(1)->GetID(), 1u);
}

TEST(Scene3dsTest, FacesGroupsAndIndexesOutOfRange)
{
    w::model m;
    w::material red;
    red.name = "Red";
    m.materials = {red, red};
    w::mesh mesh = CubeMesh("cube", false);
    mesh.smoothing.clear(); // no 4150: group 1 everywhere, nothing split
    mesh.faces.push_back({0, 1, 8});  // names vertex 8 of 8: dropped
    mesh.faces.push_back({0, 1, 2});  // ungrouped: material 0
    mesh.groups = {{"Red", {2, 3, 200}}, {"Green", {4}}}; // face 200 and "Green" do not exist
    m.meshes = {mesh};
    read_model r(w::Build(m));
    ASSERT_EQ(r.result, f_resource_ok);
    f_scene_mesh* got = r.scene.GetMesh(0);
    EXPECT_EQ(got->GetVertexCount(), 8u);
    // The 12 cube faces plus the one valid added face. The face that names vertex 8 is gone, so
    // the last face is {0, 1, 2}.
    ASSERT_EQ(got->GetTriangleCount(), 13u);
    EXPECT_EQ(got->GetTri(12)->c, 2);
    EXPECT_EQ(got->GetMaterialCount(), 1u); // the unknown group added nothing
    EXPECT_EQ(got->GetTriangleMaterial(2), 0u);
    // Face 4 sits only in the unknown group "Green" and keeps material 0.
    EXPECT_EQ(got->GetTriangleMaterial(4), 0u);
    // With no smoothing chunk, every face reads as group 1.
    for (uint32_t f = 0; f < 13; f++)
        EXPECT_EQ(got->GetTri(f)->smoothingGroup, 1u);
}

TEST(Scene3dsTest, VerticesAfterFacesAndUvsFirst)
{
    // 4120 before 4110, 4140 before both: the faces are checked against the
    // vertices once the mesh is read whole.
    const std::string faces = w::Chunk(0x4120, w::U16(1) + w::U16(0) + w::U16(1) + w::U16(2) + w::U16(0));
    // Four UV pairs for three vertices; only the first, (0.5, 0.25), is checked.
    const std::string uvs = w::Chunk(0x4140, w::U16(4) + w::F32(0.5f) + w::F32(0.25f) + std::string(24, '\0'));
    std::string vertices = w::U16(3);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        vertices += w::F32(f);
    const std::string mesh = w::Chunk(0x4100, uvs + faces + w::Chunk(0x4110, vertices));
    read_model r(w::File(w::Object("tri", mesh)));
    ASSERT_EQ(r.result, f_resource_ok);
    f_scene_mesh* got = r.scene.GetMesh(0);
    EXPECT_EQ(got->GetVertexCount(), 3u);
    EXPECT_EQ(got->GetTriangleCount(), 1u);
    EXPECT_EQ(got->GetUV(0)->u, 0.5f);
}

TEST(Scene3dsTest, DamagedChunks)
{
    const std::string good = Material("good");
    const std::string header = w::U16(0xAFFF);
    struct
    {
        const char* what;
        std::string edit;
        uint32_t materials;
    } const cases[] = {
        {"length below 6", good + header + w::U32(3) + good, 1},
        {"length 0", good + header + w::U32(0) + good, 1},
        {"length wrapping", good + header + w::U32(0xFFFFFFFF) + good, 1},
        {"length past the parent", good + header + w::U32(5000) + good, 1},
        {"cut header", good + header, 1},
        {"material sub-chunk too long", w::Chunk(0xAFFF, w::U16(0xA000) + w::U32(900) + "x") + good, 2},
    };
    // A chunk with a length under 6, a length of 0, a length of 0xFFFFFFFF, a length past its
    // parent, or a cut header ends the edit chunk. The read still succeeds, keeping only the
    // material before it. An overlong sub-chunk inside a material stays within that material, so
    // the material after it is read too.
    for (const auto& c : cases) {
        read_model r(w::File(c.edit));
        EXPECT_EQ(r.result, f_resource_ok) << c.what;
        EXPECT_EQ(r.scene.GetMaterialCount(), c.materials) << c.what;
    }
}

TEST(Scene3dsTest, CountsBeyondTheirChunk)
{
    // 4110 claims 1000 vertices and holds 2; 4120 claims 50 faces and holds 1.
    std::string vertices = w::U16(1000);
    // Six floats make two vertices, and two is the count the reader keeps.
    for (int i = 0; i < 6; i++)
        vertices += w::F32(static_cast<float>(i));
    const std::string faces = w::Chunk(0x4120, w::U16(50) + w::U16(0) + w::U16(1) + w::U16(1) + w::U16(0));
    const std::string mesh = w::Chunk(0x4100, w::Chunk(0x4110, vertices) + faces);
    read_model r(w::File(w::Object("m", mesh)));
    ASSERT_EQ(r.result, f_resource_ok);
    EXPECT_EQ(r.scene.GetMesh(0)->GetVertexCount(), 2u);
    EXPECT_EQ(r.scene.GetMesh(0)->GetTriangleCount(), 1u);
}

TEST(Scene3dsTest, LongNamesAreCutAndSkipped)
{
    const std::string longName(200, 'n');
    w::model m;
    w::material mat;
    mat.name = longName;
    m.materials = {mat};
    w::mesh mesh = CubeMesh(longName, true);
    mesh.groups = {{longName, {0, 1}}};
    m.meshes = {mesh};
    w::camera c;
    c.name = longName;
    c.lens = 0; // keeps the default view
    m.cameras = {c};
    read_model r(w::Build(m));
    ASSERT_EQ(r.result, f_resource_ok);
    ASSERT_EQ(r.scene.GetMaterialCount(), 1u);
    // Material names are cut to 29 characters and mesh names to 98.
    EXPECT_EQ(r.scene.GetMaterial(0)->GetName(), std::string(29, 'n'));
    EXPECT_EQ(r.scene.GetMaterial(0)->GetShininess(), 0.25f); // read from its own place
    ASSERT_EQ(r.scene.GetMeshCount(), 1u);
    EXPECT_EQ(r.scene.GetMesh(0)->GetName(), std::string(98, 'n'));
    EXPECT_EQ(r.scene.GetMesh(0)->GetVertexCount(), 24u);
    // The group's name is cut to 19 characters: no material of that name.
    EXPECT_EQ(r.scene.GetMesh(0)->GetMaterialCount(), 0u);
    ASSERT_EQ(r.scene.GetCameraCount(), 1u);
    // A lens of 0 leaves the camera at its defaults: a field of view of 80 and a near plane of 10.
    EXPECT_EQ(r.scene.GetCamera(0)->GetFOV(), 80);
    EXPECT_EQ(r.scene.GetCamera(0)->GetNearplane(), 10);
}

TEST(Scene3dsTest, MaterialsOffsetsAndTheEmptyBox)
{
    auto materials = [](int n) {
        std::string edit;
        for (int i = 0; i < n; i++)
            edit += Material(std::string("m").append(std::to_string(i)));
        return w::File(edit);
    };
    const uint32_t start = f_scene::g_materials_offset;
    // Each successful read takes the current g_materials_offset and adds its own material count.
    // So 3, 5 and 2 materials get start, start+3 and start+8, and leave start+10; the failed read
    // of "junk" adds nothing.
    read_model a(materials(3)), b(materials(5)), c(materials(2)), bad("junk");
    EXPECT_EQ(a.scene.GetMaterialsOffset(), start);
    EXPECT_EQ(b.scene.GetMaterialsOffset(), start + 3);
    EXPECT_EQ(c.scene.GetMaterialsOffset(), start + 8);
    EXPECT_EQ(f_scene::g_materials_offset, start + 10);
    f_scene_vector3 min, max;
    a.scene.GetBoundingBox(min, max);
    // With no vertices, the box keeps its starting values: min 1000000 and max -1000000.
    EXPECT_EQ(min.x, 1000000);
    EXPECT_EQ(max.z, -1000000);
}

TEST(Scene3dsTest, EditChunkEndingOnTheLastByte)
{
    // No keyframer after 3D3D: its last chunk, a camera, ends the data.
    w::camera cam;
    cam.name = "eye";
    cam.farPlane = 1234;
    // 3D3D ends exactly at the last byte of both 4D4D and the file.
    const std::string bytes = w::Chunk(0x4D4D, w::Chunk(0x3D3D, w::Object("eye", w::Camera(cam))));
    read_model r(bytes);
    ASSERT_EQ(r.result, f_resource_ok);
    ASSERT_EQ(r.scene.GetCameraCount(), 1u);
    EXPECT_EQ(r.scene.GetCamera(0)->GetFarplane(), 1234);
    // With its last byte cut, 3D3D passes the end of the data.
    read_model cut(bytes.substr(0, bytes.size() - 1));
    EXPECT_EQ(cut.result, f_resource_bad_format);
}

TEST(Scene3dsTest, LevelsOfTheRead)
{
    w::model m;
    w::mesh mesh = CubeMesh("cube", true);
    mesh.matrix = {2, 0, 0, 0, 2, 0, 0, 0, 2, 10, 0, 0};
    m.meshes = {mesh};
    // The normals level keeps the 8 shared corners instead of splitting them.
    read_model one(w::Build(m), f_scene_optlevel_normals);
    EXPECT_EQ(one.scene.GetMesh(0)->GetVertexCount(), 8u);
    // The file's fourth row is the matrix's bottom row: vertex (1, 0, 0)
    // gets w = 10 + 1 and is divided by it.
    read_model zero(w::Build(m), f_scene_optlevel_transform);
    EXPECT_FLOAT_EQ(zero.scene.GetMesh(0)->GetVertex(1)->x, 2.0f / 11);
    EXPECT_EQ(zero.scene.GetMesh(0)->GetVertex(1)->w, 1);
}

TEST(Scene3dsTest, AReadAgainClearsButKeepsCameras)
{
    test_folder folder;
    f_scene_3ds scene;
    ASSERT_EQ(scene.Read(folder.Write("a.3ds", w::Build(CubeModel())).c_str()), f_resource_ok);
    // b.3ds holds one material and no camera. The camera from a.3ds survives the second Read,
    // while meshes, lights and materials are replaced.
    ASSERT_EQ(scene.Read(folder.Write("b.3ds", w::File(Material("x"))).c_str()), f_resource_ok);
    EXPECT_EQ(scene.GetMeshCount(), 0u);
    EXPECT_EQ(scene.GetLightCount(), 0u);
    EXPECT_EQ(scene.GetMaterialCount(), 1u);
    EXPECT_EQ(scene.GetCameraCount(), 1u);
}
