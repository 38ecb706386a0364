#pragma once

#include <string>

#include "model3ds_writer.h"

// A box from (x0, y0, z0) to (x1, y1, z1): vertex i is corner (i & 1, i & 2,
// i & 4), two counter-clockwise faces per side in the order −z, +z, −y, +y,
// −x, +x; sixGroups gives each side its own smoothing group (1 to 6),
// otherwise every face has group 1.
inline model3ds_writer::mesh BoxMesh(const std::string& name, float x0, float y0, float z0, float x1, float y1,
                                     float z1, bool sixGroups)
{
    model3ds_writer::mesh m;
    m.name = name;
    for (int i = 0; i < 8; i++) {
        m.vertices.push_back({(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0});
        m.uvs.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f});
    }
    m.faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
               {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (uint32_t f = 0; f < 12; f++)
        m.smoothing.push_back(sixGroups ? 1 + f / 2 : 1);
    return m;
}

inline model3ds_writer::mesh CubeMesh(const std::string& name, bool sixGroups)
{
    return BoxMesh(name, 0, 0, 0, 1, 1, 1, sixGroups);
}
