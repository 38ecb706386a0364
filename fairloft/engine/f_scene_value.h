#pragma once

#include <cstdint>

// The plain value records of the 3D scene model, copied by value, and the
// free vector functions over them. All arithmetic is single precision.

struct f_scene_vector2
{
    float u, v;
};

struct f_scene_vector3
{
    float x, y, z;
};

struct f_scene_vector4
{
    float x, y, z, w;
};

struct f_scene_color3
{
    float red, green, blue;
};

// Row-major: the element of row r and column c is at index 4r + c.
struct f_scene_matrix4
{
    float m[16];
};

// One texture map of a material; a map whose percent is 0 counts as absent.
struct f_scene_map
{
    float percent;
    char fileName[256];
    float uScale;
    float vScale;
    float uOffset;
    float vOffset;
    float rotation;
};

// The shading code of the model file.
enum f_scene_shading : uint32_t
{
    f_scene_shading_wire = 0,
    f_scene_shading_flat = 1,
    f_scene_shading_gouraud = 2,
    f_scene_shading_phong = 3,
    f_scene_shading_metal = 4,
};

extern const f_scene_color3 black;
extern const f_scene_vector3 zero3;
extern const f_scene_vector4 zero4;
extern const f_scene_map emptyMap;

// x, y and z of p; w is dropped without dividing.
f_scene_vector3 _4to3(const f_scene_vector4& p);
f_scene_vector3 AddVectors(const f_scene_vector3& a, const f_scene_vector3& b);
f_scene_vector3 SubtractVectors(const f_scene_vector3& a, const f_scene_vector3& b);
float VectorLength(const f_scene_vector3& v);
// v times the reciprocal of its length; a vector of length 0 comes back as it is.
f_scene_vector3 NormalizeVector(const f_scene_vector3& v);
f_scene_vector3 CrossProduct(const f_scene_vector3& a, const f_scene_vector3& b);
void LoadIdentityMatrix(f_scene_matrix4& m);
// m·p with p as a column; x, y and z are divided by a non-zero w, and w is
// then 1 in every case.
f_scene_vector4 VectorByMatrix(const f_scene_matrix4& m, const f_scene_vector4& p);
