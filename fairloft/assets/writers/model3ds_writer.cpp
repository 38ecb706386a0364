/*
 * Builds a 3D Studio file in memory as nested chunks, each a 2-byte id, then a 4-byte length that
 * counts its own 6-byte header, then its data. Build lays out a 3D3E version, every material, and
 * then each mesh, light and camera wrapped in a named 4000 object, and File wraps all of that in
 * 3D3D and 4D4D. Write only saves what Build returns. The helpers are composable, so a caller can
 * put chunks together in any order.
 */
#include "model3ds_writer.h"

#include <cstring>
#include <fstream>

std::string model3ds_writer::U8(uint8_t v)
{
    return std::string(1, static_cast<char>(v));
}

std::string model3ds_writer::U16(uint16_t v)
{
    // Little-endian: 0x1234 gives the bytes 34 12.
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string model3ds_writer::U32(uint32_t v)
{
    // Low half first, so 0x12345678 gives 78 56 34 12.
    return U16(static_cast<uint16_t>(v & 0xFFFF)) + U16(static_cast<uint16_t>(v >> 16));
}

std::string model3ds_writer::F32(float v)
{
    uint32_t bits;
    // memcpy takes the float's IEEE bits without aliasing a pointer: 1.0f is 0x3F800000 and is
    // written as 00 00 80 3F.
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

std::string model3ds_writer::Name(const std::string& name)
{
    // The terminating zero is written explicitly, so an empty name is the single byte 0.
    return name + std::string(1, '\0');
}

std::string model3ds_writer::Chunk(uint16_t id, const std::string& data)
{
    // The length includes the 6 header bytes, so an empty chunk such as B000 has length 6.
    return U16(id) + U32(static_cast<uint32_t>(data.size() + 6)) + data;
}

std::string model3ds_writer::ColourF(const rgb& c)
{
    return Chunk(0x0010, F32(c[0]) + F32(c[1]) + F32(c[2]));
}

std::string model3ds_writer::Colour24(uint8_t r, uint8_t g, uint8_t b)
{
    return Chunk(0x0011, U8(r) + U8(g) + U8(b));
}

std::string model3ds_writer::PercentInt(int16_t p)
{
    return Chunk(0x0030, U16(static_cast<uint16_t>(p)));
}

std::string model3ds_writer::PercentFloat(float p)
{
    return Chunk(0x0031, F32(p));
}

std::string model3ds_writer::Material(const material& m)
{
    // Each colour is a 0010 float-colour chunk nested inside its A010, A020 or A030 chunk.
    std::string body = Chunk(0xA000, Name(m.name));
    body += Chunk(0xA010, ColourF(m.ambient));
    body += Chunk(0xA020, ColourF(m.diffuse));
    body += Chunk(0xA030, ColourF(m.specular));
    body += Chunk(0xA040, PercentInt(static_cast<int16_t>(m.shininess)));
    body += Chunk(0xA050, PercentInt(static_cast<int16_t>(m.transparency)));
    // A negative shading value leaves out the A100 chunk entirely.
    if (m.shading >= 0)
        body += Chunk(0xA100, U16(static_cast<uint16_t>(m.shading)));
    // The map chunk holds a percentage, the file name in A300, and two float subchunks fixed at 1.
    if (!m.texture.empty())
        body += Chunk(0xA200, PercentInt(static_cast<int16_t>(m.texturePercent)) + Chunk(0xA300, Name(m.texture)) +
                                  Chunk(0xA354, F32(1)) + Chunk(0xA356, F32(1)));
    return Chunk(0xAFFF, body);
}

std::string model3ds_writer::Mesh(const mesh& m)
{
    std::string body;
    // The vertex count is 16 bits wide, followed by three floats for each vertex.
    std::string v = U16(static_cast<uint16_t>(m.vertices.size()));
    for (const xyz& p : m.vertices)
        v += F32(p[0]) + F32(p[1]) + F32(p[2]);
    body += Chunk(0x4110, v);
    // Texture coordinates are written only when present, with their own count, which is not
    // checked against the vertex count.
    if (!m.uvs.empty()) {
        std::string t = U16(static_cast<uint16_t>(m.uvs.size()));
        for (const auto& uv : m.uvs)
            t += F32(uv[0]) + F32(uv[1]);
        body += Chunk(0x4140, t);
    }
    std::string f = U16(static_cast<uint16_t>(m.faces.size()));
    for (const face& x : m.faces)
        f += U16(x.a) + U16(x.b) + U16(x.c) + U16(7);
    // Material groups and smoothing are nested inside the 4120 face chunk, after the face list.
    // Each group names its material and then lists face indices.
    for (const group& g : m.groups) {
        std::string list = Name(g.material) + U16(static_cast<uint16_t>(g.faces.size()));
        for (uint16_t i : g.faces)
            list += U16(i);
        f += Chunk(0x4130, list);
    }
    // The smoothing chunk is one 32-bit value per entry, with no count in front.
    if (!m.smoothing.empty()) {
        std::string s;
        for (uint32_t value : m.smoothing)
            s += U32(value);
        f += Chunk(0x4150, s);
    }
    body += Chunk(0x4120, f);
    if (m.withMatrix) {
        std::string mx;
        // Twelve floats; the default is identity rows followed by a zero translation.
        for (float x : m.matrix)
            mx += F32(x);
        body += Chunk(0x4160, mx);
    }
    return Chunk(0x4100, body);
}

std::string model3ds_writer::Object(const std::string& name, const std::string& body)
{
    return Chunk(0x4000, Name(name) + body);
}

std::string model3ds_writer::Light(const light& l)
{
    // The position and colour come first, and the spot and attenuation subchunks follow only when
    // they are enabled.
    std::string body = F32(l.position[0]) + F32(l.position[1]) + F32(l.position[2]) + ColourF(l.colour);
    if (l.spot)
        body += Chunk(0x4610, F32(l.target[0]) + F32(l.target[1]) + F32(l.target[2]) + F32(l.hotspot) + F32(l.falloff));
    // A negative attenuation value means that value is not written.
    if (l.attenuationStart >= 0)
        body += Chunk(0x4659, F32(l.attenuationStart));
    if (l.attenuationEnd >= 0)
        body += Chunk(0x465A, F32(l.attenuationEnd));
    return Chunk(0x4600, body);
}

std::string model3ds_writer::Camera(const camera& c)
{
    std::string body;
    // Eight floats at a fixed place (position, target, bank, lens), followed by the 4720 near and
    // far range.
    for (float x : {c.position[0], c.position[1], c.position[2], c.target[0], c.target[1], c.target[2], c.bank, c.lens})
        body += F32(x);
    body += Chunk(0x4720, F32(c.nearPlane) + F32(c.farPlane));
    return Chunk(0x4700, body);
}

std::string model3ds_writer::File(const std::string& editChunks)
{
    // Version chunk 0002 holding 3, then the editor data, then an empty keyframer chunk.
    return Chunk(0x4D4D, Chunk(0x0002, U32(3)) + Chunk(0x3D3D, editChunks) + Chunk(0xB000, ""));
}

std::string model3ds_writer::Build(const model& m)
{
    // The version chunk comes first, then materials, then objects, in the order of the model's
    // vectors.
    std::string edit = Chunk(0x3D3E, U32(3));
    for (const material& x : m.materials)
        edit += Material(x);
    for (const mesh& x : m.meshes)
        edit += Object(x.name, Mesh(x));
    for (const light& x : m.lights)
        edit += Object(x.name, Light(x));
    for (const camera& x : m.cameras)
        edit += Object(x.name, Camera(x));
    return File(edit);
}

bool model3ds_writer::Write(const std::string& path, const model& m)
{
    // Build runs even if the file did not open; the stream's state then makes the result false.
    std::ofstream out(path, std::ios::binary);
    const std::string bytes = Build(m);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
