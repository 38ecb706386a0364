#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writes 3D Studio models (little-endian chunks): materials with colours
// and maps, meshes with vertices, texture coordinates, faces, material
// groups, smoothing groups and matrix, lights and cameras. Equal models give
// equal bytes. The chunk helpers let callers build damaged files too.
class model3ds_writer
{
public:
    using rgb = std::array<float, 3>;
    using xyz = std::array<float, 3>;

    struct map
    {
        std::string file;
        int percent = 100;  // written as a 0030 chunk
        float uScale = 1, vScale = 1;
    };

    struct material
    {
        std::string name;
        rgb ambient{0.1f, 0.1f, 0.1f};
        rgb diffuse{0.8f, 0.8f, 0.8f};
        rgb specular{1, 1, 1};
        int shininess = 25;     // percent
        int transparency = 0;   // percent
        int shading = 3;        // written as A100 when 0 or above
        std::string texture;    // first texture map (A200) when not empty
        int texturePercent = 100;
    };

    struct group
    {
        std::string material;
        std::vector<uint16_t> faces;
    };

    struct face
    {
        uint16_t a, b, c;
    };

    struct mesh
    {
        std::string name;
        std::vector<xyz> vertices;
        std::vector<std::array<float, 2>> uvs;
        std::vector<face> faces;
        std::vector<group> groups;
        std::vector<uint32_t> smoothing; // written as 4150 when not empty
        bool withMatrix = true;          // 4160, the identity unless set
        std::array<float, 12> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    };

    struct light
    {
        std::string name;
        xyz position{0, 0, 0};
        rgb colour{1, 1, 1};
        bool spot = false;
        xyz target{0, 0, 0};
        float hotspot = 30, falloff = 45;
        float attenuationStart = -1, attenuationEnd = -1; // written when 0 or above
    };

    struct camera
    {
        std::string name;
        xyz position{0, -100, 50};
        xyz target{0, 0, 0};
        float bank = 0;
        float lens = 50;
        float nearPlane = 10, farPlane = 1000;
    };

    struct model
    {
        std::vector<material> materials;
        std::vector<mesh> meshes;
        std::vector<light> lights;
        std::vector<camera> cameras;
    };

    // The whole file: 4D4D holding 3D3D (materials, then objects) and an
    // empty keyframer chunk B000.
    static std::string Build(const model& m);
    static bool Write(const std::string& path, const model& m);

    // Pieces.
    static std::string Chunk(uint16_t id, const std::string& data);
    static std::string U8(uint8_t v);
    static std::string U16(uint16_t v);
    static std::string U32(uint32_t v);
    static std::string F32(float v);
    static std::string Name(const std::string& name); // with its zero
    static std::string ColourF(const rgb& c);           // 0010
    static std::string Colour24(uint8_t r, uint8_t g, uint8_t b); // 0011
    static std::string PercentInt(int16_t p);           // 0030
    static std::string PercentFloat(float p);           // 0031
    static std::string Material(const material& m);     // AFFF
    static std::string Mesh(const mesh& m);             // 4100
    static std::string Object(const std::string& name, const std::string& body); // 4000
    static std::string Light(const light& l);           // 4600
    static std::string Camera(const camera& c);         // 4700
    // 4D4D holding 3D3D holding the given chunks.
    static std::string File(const std::string& editChunks);
};
