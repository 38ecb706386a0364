#pragma once

#include <cstdint>

#include "f_scene.h"

// One chunk of a 3DS file: its id, the offset of the first byte after its
// header and the offset of the first byte after the chunk.
struct f_scene_3ds_chunk
{
    uint16_t id;
    uint32_t start;
    uint32_t end;
};

// Reads a 3D Studio model (little-endian chunks) from a resource into the
// scene: materials with colours and maps, meshes with texture coordinates,
// face materials and smoothing groups, lights and cameras.
//
// The whole resource is held in memory during the read and every field is
// read within its own chunk. Damage inside a model is not reported: a chunk
// that does not fit its parent ends the walk of its parent, reads past the
// end give zeros, and references to missing materials, faces or vertices
// are dropped.
class f_scene_3ds : public f_scene
{
public:
    // Larger resources are refused (107) before any buffer is taken.
    static constexpr uint32_t kMaxSize = 64u * 1024 * 1024;

    f_scene_3ds() = default;
    ~f_scene_3ds() override;

    // 0; the resource's code when it cannot be opened or read (the scene
    // unchanged); 103 without memory; 107 for data that is not a 3DS model.
    f_resource_result Read(const char* name) override;

private:
    enum seek_whence
    {
        seek_set = 1900,
        seek_cur = 1901,
    };

    bool Read3DS();
    void ReadMaterial(const f_scene_3ds_chunk& chunk);
    void ReadMap(const f_scene_3ds_chunk& chunk, f_scene_map& map);
    void ReadMesh(const f_scene_3ds_chunk& chunk);
    void ReadFaceList(const f_scene_3ds_chunk& chunk, f_scene_mesh& mesh);
    void ReadLight(const f_scene_3ds_chunk& chunk);
    void ReadCamera(const f_scene_3ds_chunk& chunk);

    int16_t ReadShort();
    uint16_t ReadWord();
    uint32_t ReadInt();
    int8_t ReadChar();
    uint8_t ReadByte();
    float ReadFloat();
    // Three floats: x, y, z.
    f_scene_vector3 ReadVector();
    // Keeps at most size − 1 characters and skips the rest of the name up
    // to its zero; at the end of the data the buffer is left as it was.
    void ReadASCIIZ(char* buffer, uint32_t size);
    void Seek(int64_t offset, seek_whence whence);
    uint32_t Pos() const { return position; }

    f_scene_3ds_chunk ReadChunk();
    // A chunk that lies whole inside its parent and ends after its header.
    bool Fits(const f_scene_3ds_chunk& chunk, const f_scene_3ds_chunk& parent) const;
    bool FindChunk(f_scene_3ds_chunk& chunk, const f_scene_3ds_chunk& parent);
    void SkipChunk(const f_scene_3ds_chunk& chunk) { Seek(chunk.end, seek_set); }
    void GotoChunk(const f_scene_3ds_chunk& chunk) { Seek(chunk.start, seek_set); }
    // The first sub-chunk of chunk, when it fits.
    bool FirstSubChunk(const f_scene_3ds_chunk& chunk, f_scene_3ds_chunk& sub);
    f_scene_color3 ReadColor(const f_scene_3ds_chunk& chunk);
    float ReadPercentage(const f_scene_3ds_chunk& chunk);
    // Entries of `size` bytes left before the read limit, at most count.
    uint32_t EntriesLeft(uint32_t count, uint32_t size) const;

    // Reads stop at the limit: the end of the chunk whose fields are read.
    class limit_scope
    {
    public:
        limit_scope(f_scene_3ds* s, uint32_t end) : scene(s), saved(s->limit) { s->limit = end < s->limit ? end : s->limit; }
        ~limit_scope() { scene->limit = saved; }

    private:
        f_scene_3ds* scene;
        uint32_t saved;
    };

    unsigned char* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    uint32_t limit = 0;
};
