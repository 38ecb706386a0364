/*
 * Builds and refines one triangle mesh: a loader sizes the arrays and fills vertices and faces,
 * then Optimize derives per-vertex normals, tangents and binormals. Faces hold the full record,
 * and triangles is the plain index list that CalcNormals copies from them. VertexFaces lists the
 * faces at each vertex and underlies the smoothing-group split and both averaging passes.
 */
#include "f_scene_mesh.h"

#include <algorithm>

void f_scene_mesh::Clear()
{
    vertices.clear();
    normals.clear();
    binormals.clear();
    tangents.clear();
    uvs.clear();
    triangles.clear();
    faces.clear();
    materials.clear();
    LoadIdentityMatrix(matrix);
}

// All five per-vertex arrays change length together, so one index names the same vertex in each.
void f_scene_mesh::SetVertexArraySize(uint32_t n)
{
    vertices.resize(n, zero4);
    normals.resize(n, zero3);
    binormals.resize(n, zero3);
    tangents.resize(n, zero3);
    uvs.resize(n, f_scene_vector2{0, 0});
}

// Faces and triangles change length together; triangles gets real indexes only when CalcNormals
// copies them from faces.
void f_scene_mesh::SetTriangleArraySize(uint32_t n)
{
    triangles.resize(n, f_scene_triangle{0, 0, 0});
    faces.resize(n, f_scene_tri{});
}

void f_scene_mesh::SetVertex(const f_scene_vector4& v, uint32_t i)
{
    if (i < vertices.size())
        vertices[i] = v;
}

void f_scene_mesh::SetNormal(const f_scene_vector3& v, uint32_t i)
{
    if (i < normals.size())
        normals[i] = v;
}

void f_scene_mesh::SetUV(const f_scene_vector2& v, uint32_t i)
{
    if (i < uvs.size())
        uvs[i] = v;
}

void f_scene_mesh::SetTangent(const f_scene_vector3& v, uint32_t i)
{
    if (i < tangents.size())
        tangents[i] = v;
}

void f_scene_mesh::SetBinormal(const f_scene_vector3& v, uint32_t i)
{
    if (i < binormals.size())
        binormals[i] = v;
}

void f_scene_mesh::SetTri(const f_scene_tri& t, uint32_t i)
{
    if (i < faces.size())
        faces[i] = t;
}

uint32_t f_scene_mesh::AddMaterial(uint32_t id)
{
    materials.push_back(id);
    return static_cast<uint32_t>(materials.size() - 1);
}

// Normalized cross product of B − C and B − A; for A (0,0,0), B (1,0,0), C (0,1,0) this is
// (1,−1,0) × (1,0,0) = (0,0,1).
f_scene_vector3 f_scene_mesh::FaceNormal(uint32_t a, uint32_t b, uint32_t c) const
{
    const f_scene_vector3 A = _4to3(vertices[a]), B = _4to3(vertices[b]), C = _4to3(vertices[c]);
    return NormalizeVector(CrossProduct(SubtractVectors(B, C), SubtractVectors(B, A)));
}

// Corners come from triangles and the material from faces, so these agree only after CalcNormals;
// neither i nor the corners are range-tested.
f_scene_triangle2 f_scene_mesh::GetTriangle2(uint32_t i) const
{
    const f_scene_triangle& t = triangles[i];
    const uint16_t index[3] = {t.a, t.b, t.c};
    f_scene_triangle2 out;
    for (int k = 0; k < 3; k++) {
        out.vertex[k] = vertices[index[k]];
        out.normal[k] = normals[index[k]];
        out.uv[k] = uvs[index[k]];
    }
    out.faceNormal = FaceNormal(t.a, t.b, t.c);
    out.material = faces[i].material;
    return out;
}

void f_scene_mesh::TransformVertices()
{
    for (f_scene_vector4& v : vertices)
        v = VectorByMatrix(matrix, v);
}

// Each face is listed under each of its corners, twice if it names a vertex twice; every corner
// must be below the vertex count.
f_scene_mesh::face_lists f_scene_mesh::VertexFaces() const
{
    face_lists lists(vertices.size());
    for (uint32_t f = 0; f < faces.size(); f++)
        for (uint16_t corner : {faces[f].a, faces[f].b, faces[f].c})
            lists[corner].push_back(f);
    return lists;
}

// At each vertex, faces of the first smoothing group met keep it and each further group gets its
// own copy. Example: vertex 5 used by faces of groups 1, 1 and 4 gives groups {1, 4}; one copy is
// appended and the group-4 faces are re-pointed to it.
void f_scene_mesh::SplitSmoothingGroups()
{
    const face_lists lists = VertexFaces();
    // Only the original vertices are visited, so the copies appended below are never split again.
    const uint32_t n = GetVertexCount();
    for (uint32_t v = 0; v < n; v++) {
        std::vector<uint32_t> groups;
        for (uint32_t f : lists[v])
            if (std::find(groups.begin(), groups.end(), faces[f].smoothingGroup) == groups.end())
                groups.push_back(faces[f].smoothingGroup);
        for (size_t g = 1; g < groups.size(); g++) {
            // At the cap the remaining faces keep the shared vertex: a new
            // index would wrap in 16 bits.
            if (vertices.size() >= kMaxVertices)
                return;
            vertices.push_back(vertices[v]);
            normals.push_back(normals[v]);
            uvs.push_back(uvs[v]);
            tangents.push_back(tangents[v]);
            binormals.push_back(binormals[v]);
            const uint16_t added = static_cast<uint16_t>(vertices.size() - 1);
            for (uint32_t f : lists[v]) {
                f_scene_tri& face = faces[f];
                if (face.smoothingGroup != groups[g])
                    continue;
                if (face.a == v)
                    face.a = added;
                if (face.b == v)
                    face.b = added;
                if (face.c == v)
                    face.c = added;
            }
        }
    }
}

void f_scene_mesh::CalcNormals(bool split)
{
    // Face normals are taken before the split, which only copies positions, so they stay valid for
    // re-pointed faces.
    for (f_scene_tri& face : faces)
        face.normal = FaceNormal(face.a, face.b, face.c);
    if (split)
        SplitSmoothingGroups();
    const face_lists lists = VertexFaces();
    for (size_t v = 0; v < vertices.size(); v++) {
        f_scene_vector3 sum = zero3;
        for (uint32_t f : lists[v])
            sum = AddVectors(sum, faces[f].normal);
        // An unweighted sum of the adjacent face normals; a vertex that no face uses keeps a zero
        // normal.
        normals[v] = NormalizeVector(sum);
    }
    for (size_t i = 0; i < faces.size(); i++)
        triangles[i] = {faces[i].a, faces[i].b, faces[i].c};
}

// Reads the vertex normals, so it must run after CalcNormals, as Optimize orders it.
void f_scene_mesh::CalcTextureSpace()
{
    for (f_scene_tri& face : faces) {
        const f_scene_vector3 A = _4to3(vertices[face.a]), B = _4to3(vertices[face.b]), C = _4to3(vertices[face.c]);
        const f_scene_vector2 ta = uvs[face.a], tb = uvs[face.b], tc = uvs[face.c];
        const f_scene_vector3 e1 = SubtractVectors(B, A), e2 = SubtractVectors(C, A);
        const float du1 = tb.u - ta.u, dv1 = tb.v - ta.v, du2 = tc.u - ta.u, dv2 = tc.v - ta.v;
        const float d = du1 * dv2 - dv1 * du2;
        if (d == 0) {
            // Coordinates spanning no area give no direction.
            face.tangent = zero3;
            face.binormal = zero3;
            continue;
        }
        // Example: A (0,0,0), B (1,0,0), C (0,1,0) with UVs (0,0), (1,0), (0,1) give d = 1,
        // tangent (1,0,0) and binormal (0,1,0).
        face.tangent = {(dv2 * e1.x - dv1 * e2.x) / d, (dv2 * e1.y - dv1 * e2.y) / d, (dv2 * e1.z - dv1 * e2.z) / d};
        face.binormal = {(du1 * e2.x - du2 * e1.x) / d, (du1 * e2.y - du2 * e1.y) / d, (du1 * e2.z - du2 * e1.z) / d};
    }
    const face_lists lists = VertexFaces();
    for (size_t v = 0; v < vertices.size(); v++) {
        f_scene_vector3 sum = zero3;
        for (uint32_t f : lists[v])
            sum = AddVectors(sum, faces[f].tangent);
        tangents[v] = NormalizeVector(sum);
        // The vertex binormal comes from the averaged tangent and the vertex normal, not from the
        // per-face binormals.
        binormals[v] = NormalizeVector(CrossProduct(tangents[v], normals[v]));
    }
}

void f_scene_mesh::Optimize(f_scene_optlevel level)
{
    // Level 2 does not transform the vertices; any value above 2 does nothing.
    switch (level) {
    case f_scene_optlevel_transform:
        TransformVertices();
        break;
    case f_scene_optlevel_normals:
        CalcNormals(false);
        break;
    case f_scene_optlevel_split:
        CalcNormals(true);
        CalcTextureSpace();
        break;
    }
}

void f_scene_mesh::DropFacesOutsideVertices()
{
    const uint32_t n = GetVertexCount();
    std::vector<f_scene_tri> kept;
    kept.reserve(faces.size());
    for (const f_scene_tri& face : faces)
        if (face.a < n && face.b < n && face.c < n)
            kept.push_back(face);
    // When no face is dropped the index list is left as it is; otherwise it is zeroed at the new
    // length until CalcNormals refills it.
    if (kept.size() == faces.size())
        return;
    faces = std::move(kept);
    triangles.assign(faces.size(), f_scene_triangle{0, 0, 0});
}
