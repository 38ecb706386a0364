#include <gtest/gtest.h>

#include <cmath>

#include "f_scene_mesh.h"
#include "test_models.h"

namespace {

// The writer's description as a mesh, the way the reader fills one.
f_scene_mesh MeshOf(const model3ds_writer::mesh& m)
{
    f_scene_mesh mesh;
    mesh.SetVertexArraySize(static_cast<uint32_t>(m.vertices.size()));
    for (uint32_t i = 0; i < m.vertices.size(); i++) {
        mesh.SetVertex({m.vertices[i][0], m.vertices[i][1], m.vertices[i][2], 1}, i);
        if (i < m.uvs.size())
            mesh.SetUV({m.uvs[i][0], m.uvs[i][1]}, i);
    }
    mesh.SetTriangleArraySize(static_cast<uint32_t>(m.faces.size()));
    for (uint32_t f = 0; f < m.faces.size(); f++) {
        f_scene_tri t = {};
        t.a = m.faces[f].a;
        t.b = m.faces[f].b;
        t.c = m.faces[f].c;
        t.smoothingGroup = f < m.smoothing.size() ? m.smoothing[f] : 1;
        mesh.SetTri(t, f);
    }
    return mesh;
}

bool Near(const f_scene_vector3& a, const f_scene_vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

} // namespace

TEST(SceneMeshTest, CubeSplitBySmoothingGroups)
{
    struct
    {
        bool sixGroups;
        uint32_t vertices;
    } const cases[] = {{true, 24}, {false, 8}};
    for (const auto& c : cases) {
        f_scene_mesh mesh = MeshOf(CubeMesh("cube", c.sixGroups));
        mesh.Optimize(f_scene_optlevel_split);
        ASSERT_EQ(mesh.GetVertexCount(), c.vertices);
        for (uint32_t f = 0; f < mesh.GetTriangleCount(); f++) {
            const f_scene_tri& face = *mesh.GetTri(f);
            const f_scene_triangle& drawn = *mesh.GetTriangle(f);
            EXPECT_TRUE(drawn.a == face.a && drawn.b == face.b && drawn.c == face.c);
            for (uint16_t v : {face.a, face.b, face.c}) {
                if (c.sixGroups) {
                    EXPECT_TRUE(Near(*mesh.GetNormal(v), face.normal)) << "face " << f;
                }
            }
        }
        if (!c.sixGroups) {
            // The normalised sum of the faces around: corners 0 and 7 lie on
            // both triangles of their three sides, corner 1 on one triangle of
            // the bottom and front and on both of the right side.
            const float k3 = 1 / std::sqrt(3.0f), k6 = 1 / std::sqrt(6.0f);
            EXPECT_TRUE(Near(*mesh.GetNormal(0), {-k3, -k3, -k3}));
            EXPECT_TRUE(Near(*mesh.GetNormal(7), {k3, k3, k3}));
            EXPECT_TRUE(Near(*mesh.GetNormal(1), {2 * k6, -k6, -k6}));
        }
        // A second run adds no vertex.
        mesh.Optimize(f_scene_optlevel_split);
        EXPECT_EQ(mesh.GetVertexCount(), c.vertices);
    }
}

TEST(SceneMeshTest, GroupsOneAndThreeAreApart)
{
    model3ds_writer::mesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    m.faces = {{0, 1, 2}, {1, 3, 2}};
    m.smoothing = {1, 3};
    f_scene_mesh mesh = MeshOf(m);
    mesh.CalcNormals(true);
    EXPECT_EQ(mesh.GetVertexCount(), 6u); // vertices 1 and 2 each get a copy
    EXPECT_EQ(mesh.GetTri(0)->b, 1);
    EXPECT_EQ(mesh.GetTri(1)->a, 4);
    EXPECT_EQ(mesh.GetTri(1)->c, 5);
}

TEST(SceneMeshTest, UnusedVertexAndCollinearFace)
{
    model3ds_writer::mesh m;
    // Vertex 3 is used by no face; face 1 is a line.
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {2, 0, 0}};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 1}};
    m.faces = {{0, 1, 2}, {0, 1, 4}};
    m.smoothing = {1, 2};
    f_scene_mesh mesh = MeshOf(m);
    mesh.Optimize(f_scene_optlevel_split);
    EXPECT_TRUE(Near(*mesh.GetNormal(3), {0, 0, 0}));
    EXPECT_TRUE(Near(*mesh.GetTangent(3), {0, 0, 0}));
    EXPECT_TRUE(Near(*mesh.GetBinormal(3), {0, 0, 0}));
    EXPECT_TRUE(Near(mesh.GetTri(1)->normal, {0, 0, 0}));
    // Vertex 0 is split (groups 1 and 2); its first copy keeps face 0's normal alone.
    EXPECT_TRUE(Near(*mesh.GetNormal(0), {0, 0, 1}));
    EXPECT_EQ(mesh.GetVertexCount(), 7u);
    const f_scene_triangle2 t = mesh.GetTriangle2(0);
    EXPECT_TRUE(Near(t.faceNormal, {0, 0, 1}));
    EXPECT_EQ(t.vertex[1].x, 1);
}

TEST(SceneMeshTest, TangentSpaceAndAFaceWithoutUvArea)
{
    model3ds_writer::mesh m;
    m.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    m.faces = {{0, 1, 2}, {3, 4, 5}};
    f_scene_mesh mesh = MeshOf(m);
    mesh.Optimize(f_scene_optlevel_split);
    // u runs along x at 2 units per unit: the face tangent is (2, 0, 0), not normalised.
    EXPECT_TRUE(Near(mesh.GetTri(0)->tangent, {2, 0, 0}));
    EXPECT_TRUE(Near(mesh.GetTri(0)->binormal, {0, 2, 0}));
    EXPECT_TRUE(Near(*mesh.GetTangent(0), {1, 0, 0}));
    EXPECT_TRUE(Near(*mesh.GetBinormal(0), NormalizeVector(CrossProduct({1, 0, 0}, {0, 0, 1}))));
    // D = 0: nothing, no NaN.
    EXPECT_TRUE(Near(mesh.GetTri(1)->tangent, {0, 0, 0}));
    EXPECT_TRUE(Near(*mesh.GetTangent(3), {0, 0, 0}));
    EXPECT_TRUE(Near(*mesh.GetBinormal(4), {0, 0, 0}));
}

TEST(SceneMeshTest, SplitStopsAtTheVertexCap)
{
    // 40,000 faces share vertex 0, each in a group of its own: the split
    // would want 39,999 copies of it beyond the 65,000 vertices.
    f_scene_mesh mesh;
    const uint32_t faces = 40000;
    mesh.SetVertexArraySize(65000);
    const uint32_t n = mesh.GetVertexCount();
    for (uint32_t i = 0; i < n; i++)
        mesh.SetVertex({static_cast<float>(i), static_cast<float>(i % 7), 1, 1}, i);
    mesh.SetTriangleArraySize(faces);
    for (uint32_t f = 0; f < faces; f++) {
        f_scene_tri t = {};
        t.a = 0;
        t.b = static_cast<uint16_t>(1 + (2 * f) % (n - 2));
        t.c = static_cast<uint16_t>(t.b + 1);
        t.smoothingGroup = f; // vertex 0 sits in 40,000 groups
        mesh.SetTri(t, f);
    }
    mesh.CalcNormals(true);
    EXPECT_EQ(mesh.GetVertexCount(), f_scene_mesh::kMaxVertices);
    for (uint32_t f = 0; f < faces; f++) {
        const f_scene_tri& t = *mesh.GetTri(f);
        ASSERT_LT(t.a, mesh.GetVertexCount());
        // Faces beyond the cap keep the shared vertex.
        if (f == faces - 1) {
            EXPECT_EQ(t.a, 0);
        }
    }
    EXPECT_EQ(mesh.GetTri(1)->a, 65000);
}

TEST(SceneMeshTest, ArraysAndMaterials)
{
    f_scene_mesh mesh;
    mesh.SetVertexArraySize(2);
    EXPECT_EQ(mesh.GetVertex(1)->w, 0);
    mesh.SetUV({1, 1}, 1);
    mesh.SetUV({9, 9}, 2); // at the count: ignored
    EXPECT_EQ(mesh.GetUV(1)->u, 1);
    EXPECT_EQ(mesh.GetVertexCount(), 2u);
    EXPECT_EQ(mesh.AddMaterial(7), 0u);
    EXPECT_EQ(mesh.AddMaterial(7), 1u);
    EXPECT_EQ(mesh.GetMaterialCount(), 2u);
    const f_scene_matrix4 m = mesh.GetMatrix();
    EXPECT_EQ(m.m[0] + m.m[5] + m.m[10] + m.m[15], 4);
}

TEST(SceneMeshTest, TransformVerticesDividesByW)
{
    f_scene_mesh mesh;
    mesh.SetVertexArraySize(2);
    mesh.SetVertex({2, 4, 6, 1}, 0);
    mesh.SetVertex({-8, 0, 2, 1}, 1);
    f_scene_matrix4 m;
    LoadIdentityMatrix(m);
    m.m[15] = 2;
    mesh.SetMatrix(m);
    mesh.Optimize(f_scene_optlevel_transform);
    EXPECT_EQ(mesh.GetVertex(0)->x, 1);
    EXPECT_EQ(mesh.GetVertex(0)->y, 2);
    EXPECT_EQ(mesh.GetVertex(0)->z, 3);
    EXPECT_EQ(mesh.GetVertex(0)->w, 1);
    EXPECT_EQ(mesh.GetVertex(1)->x, -4);
    EXPECT_EQ(mesh.GetNormal(0)->x, 0); // nothing else changes
}
