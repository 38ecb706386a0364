/*
 * Defines the shared constant values and the single-precision vector and matrix helpers that the
 * mesh code builds on.
 */
#include "f_scene_value.h"

#include <cmath>

const f_scene_color3 black = {0, 0, 0};
const f_scene_vector3 zero3 = {0, 0, 0};
const f_scene_vector4 zero4 = {0, 0, 0, 0};
// Percent 0 marks the map absent; the file name is empty, both scales are 1, and the offsets and
// rotation are 0.
const f_scene_map emptyMap = {0, {}, 1, 1, 0, 0, 0};

f_scene_vector3 _4to3(const f_scene_vector4& p)
{
    return {p.x, p.y, p.z};
}

f_scene_vector3 AddVectors(const f_scene_vector3& a, const f_scene_vector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

f_scene_vector3 SubtractVectors(const f_scene_vector3& a, const f_scene_vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float VectorLength(const f_scene_vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

f_scene_vector3 NormalizeVector(const f_scene_vector3& v)
{
    const float length = VectorLength(v);
    if (length == 0)
        return v;
    const float r = 1.0f / length;
    return {v.x * r, v.y * r, v.z * r};
}

f_scene_vector3 CrossProduct(const f_scene_vector3& a, const f_scene_vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void LoadIdentityMatrix(f_scene_matrix4& m)
{
    // Indexes 0, 5, 10 and 15 are the diagonal of the row-major matrix.
    for (int i = 0; i < 16; i++)
        m.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

f_scene_vector4 VectorByMatrix(const f_scene_matrix4& m, const f_scene_vector4& p)
{
    const float in[4] = {p.x, p.y, p.z, p.w};
    float r[4];
    // Each output element is one row dotted with p; for example, the identity with m[3] = 2 moves
    // (1, 0, 0, 1) to (3, 0, 0, 1).
    for (int i = 0; i < 4; i++)
        r[i] = m.m[4 * i] * in[0] + m.m[4 * i + 1] * in[1] + m.m[4 * i + 2] * in[2] + m.m[4 * i + 3] * in[3];
    if (r[3] != 0) {
        r[0] /= r[3];
        r[1] /= r[3];
        r[2] /= r[3];
    }
    return {r[0], r[1], r[2], 1.0f};
}
