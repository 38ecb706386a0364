#pragma once

#include <cstdint>
#include <vector>

#include "f_scene_object.h"
#include "f_scene_value.h"

// Three vertex indexes: one entry of the drawing index list.
struct f_scene_triangle
{
    uint16_t a, b, c;
};

// The full face record.
struct f_scene_tri
{
    uint16_t a, b, c;
    uint32_t smoothingGroup;
    f_scene_vector3 normal;
    f_scene_vector3 tangent;
    f_scene_vector3 binormal;
    uint32_t material;
};

// A self-contained copy of one face.
struct f_scene_triangle2
{
    f_scene_vector4 vertex[3];
    f_scene_vector3 normal[3];
    f_scene_vector2 uv[3];
    f_scene_vector3 faceNormal;
    uint32_t material;
};

// 0 transform the vertices by the matrix; 1 vertex normals; 2 vertex
// normals with the smoothing-group split, then the tangent space.
enum f_scene_optlevel : uint32_t
{
    f_scene_optlevel_transform = 0,
    f_scene_optlevel_normals = 1,
    f_scene_optlevel_split = 2,
};

// One triangle mesh: parallel per-vertex arrays that the renderer hands to
// the graphics library as they are, the faces, a local matrix and the
// materials its face groups use.
class f_scene_mesh : public f_scene_object
{
public:
    // 16-bit indexes address this many vertices; the split adds none beyond.
    static constexpr uint32_t kMaxVertices = 65536;

    f_scene_mesh() { Clear(); }
    f_scene_mesh(const f_scene_mesh&) = default;
    f_scene_mesh& operator=(const f_scene_mesh&) = default;

    // Empties every array and the material list; the matrix becomes the identity.
    void Clear();

    uint32_t GetVertexCount() const { return static_cast<uint32_t>(vertices.size()); }
    // New elements are all zeros (w too).
    void SetVertexArraySize(uint32_t n);
    uint32_t GetTriangleCount() const { return static_cast<uint32_t>(triangles.size()); }
    void SetTriangleArraySize(uint32_t n);

    // Element i, not range-tested; with i = 0 the start of the array.
    f_scene_vector4* GetVertex(uint32_t i) { return vertices.data() + i; }
    f_scene_vector3* GetNormal(uint32_t i) { return normals.data() + i; }
    f_scene_vector2* GetUV(uint32_t i) { return uvs.data() + i; }
    f_scene_vector3* GetTangent(uint32_t i) { return tangents.data() + i; }
    f_scene_vector3* GetBinormal(uint32_t i) { return binormals.data() + i; }
    f_scene_triangle* GetTriangle(uint32_t i) { return triangles.data() + i; }
    f_scene_tri* GetTri(uint32_t i) { return faces.data() + i; }
    uint32_t GetTriangleMaterial(uint32_t i) const { return faces[i].material; }

    // An index at or beyond the array's length is ignored.
    void SetVertex(const f_scene_vector4& v, uint32_t i);
    void SetNormal(const f_scene_vector3& v, uint32_t i);
    void SetUV(const f_scene_vector2& v, uint32_t i);
    void SetTangent(const f_scene_vector3& v, uint32_t i);
    void SetBinormal(const f_scene_vector3& v, uint32_t i);
    void SetTri(const f_scene_tri& t, uint32_t i);

    f_scene_triangle2 GetTriangle2(uint32_t i) const;

    f_scene_matrix4 GetMatrix() const { return matrix; }
    void SetMatrix(const f_scene_matrix4& m) { matrix = m; }

    // Appends without a duplicate test; returns the new entry's index.
    uint32_t AddMaterial(uint32_t id);
    uint32_t GetMaterial(uint32_t i) const { return materials[i]; }
    uint32_t GetMaterialCount() const { return static_cast<uint32_t>(materials.size()); }

    void TransformVertices();
    void CalcNormals(bool split);
    void CalcTextureSpace();
    void Optimize(f_scene_optlevel level);

    // Drops every face naming a vertex at or beyond the vertex count.
    void DropFacesOutsideVertices();

private:
    using face_lists = std::vector<std::vector<uint32_t>>;
    face_lists VertexFaces() const;
    void SplitSmoothingGroups();
    f_scene_vector3 FaceNormal(uint32_t a, uint32_t b, uint32_t c) const;

    std::vector<f_scene_vector4> vertices;
    std::vector<f_scene_vector3> normals;
    std::vector<f_scene_vector3> binormals;
    std::vector<f_scene_vector3> tangents;
    std::vector<f_scene_vector2> uvs;
    std::vector<f_scene_triangle> triangles;
    std::vector<f_scene_tri> faces;
    f_scene_matrix4 matrix;
    std::vector<uint32_t> materials;
};
