/*
 * Reads a 3DS file into the scene. Read loads the whole resource into a heap buffer, and Read3DS
 * then walks its chunk tree. Each chunk is a 16-bit id and a 32-bit little-endian length that
 * counts its own 6-byte header. The primitives read at position and return 0 instead of reading
 * past limit; each limit_scope here is given the end of the chunk being read. ReadChunk, Fits and
 * FindChunk keep every walk inside its parent. Materials are read before objects, so face lists
 * can turn material names into the ids those materials were given.
 */
#include "f_scene_3ds.h"

#include <cstring>
#include <new>

#include "f_resource.h"

namespace {

// Chunk ids as they appear in the 16-bit id field. Only the listed ids are interpreted; other
// chunks are passed over by their length.
enum chunk_id : uint16_t
{
    kColorF = 0x0010,
    kColor24 = 0x0011,
    kLinColor24 = 0x0012,
    kLinColorF = 0x0013,
    kPercentInt = 0x0030,
    kPercentFloat = 0x0031,
    kEdit = 0x3D3D,
    kObject = 0x4000,
    kMesh = 0x4100,
    kVertices = 0x4110,
    kFaces = 0x4120,
    kFaceMaterial = 0x4130,
    kUVs = 0x4140,
    kSmoothing = 0x4150,
    kMatrix = 0x4160,
    kLight = 0x4600,
    kSpot = 0x4610,
    kAttenuationStart = 0x4659,
    kAttenuationEnd = 0x465A,
    kCamera = 0x4700,
    kCameraRanges = 0x4720,
    kMain = 0x4D4D,
    kMatName = 0xA000,
    kMatAmbient = 0xA010,
    kMatDiffuse = 0xA020,
    kMatSpecular = 0xA030,
    kMatShininess = 0xA040,
    kMatTransparency = 0xA050,
    kMatWire = 0xA085,
    kMatShading = 0xA100,
    kMatTexture1 = 0xA200,
    kMatSpecularMap = 0xA204,
    kMatOpacityMap = 0xA210,
    kMatReflectionMap = 0xA220,
    kMatBumpMap = 0xA230,
    kMatTexture2 = 0xA33A,
    kMapName = 0xA300,
    kMapUScale = 0xA354,
    kMapVScale = 0xA356,
    kMapUOffset = 0xA358,
    kMapVOffset = 0xA35A,
    kMapRotation = 0xA35C,
    kMaterial = 0xAFFF,
};

} // namespace

// Frees a buffer left over from a read. Read frees the buffer and nulls data on every path that
// allocated it.
f_scene_3ds::~f_scene_3ds()
{
    delete[] data;
    data = nullptr;
}

// Loads the named resource whole into memory, clears the scene and parses it. Open and read
// failures return their own code. A length below 0 or above kMaxSize, or a failed parse, gives bad
// format. A failure before the clearing leaves the old contents. A failed parse leaves the scene
// cleared and takes no material numbers.
f_resource_result f_scene_3ds::Read(const char* name)
{
    f_resource resource;
    f_resource_result result = resource.Open(name, f_resource_mode_read);
    if (result != f_resource_ok)
        return result;
    const int64_t length = resource.GetLength();
    if (length < 0 || length > kMaxSize)
        return f_resource_bad_format;
    size = static_cast<uint32_t>(length);
    // An empty resource still gets a zeroed one-byte buffer, so data is not null when parsing
    // starts. The nothrow form turns a failed allocation into out_of_memory instead of an
    // exception.
    data = new (std::nothrow) unsigned char[size > 0 ? size : 1]();
    if (!data)
        return f_resource_out_of_memory;
    // An empty resource skips the read. Read3DS then finds no main chunk, because ReadWord returns
    // 0 when limit is 0, and the result is bad format.
    result = size > 0 ? resource.Read(data, size) : f_resource_ok;
    // The resource is closed on both paths, before the result is checked.
    resource.Close();
    if (result != f_resource_ok) {
        delete[] data;
        data = nullptr;
        return result;
    }
    // The level chosen for this read survives the clearing.
    const f_scene_optlevel level = optLevel;
    Clear();
    optLevel = level;
    const bool ok = Read3DS();
    // The buffer is released whatever the parse gave.
    delete[] data;
    data = nullptr;
    size = 0;
    position = 0;
    return ok ? f_resource_ok : f_resource_bad_format;
}

// Parses the buffer. The file must start with a main chunk that contains an edit chunk; otherwise
// the result is false. Materials are read in a first pass over edit and objects in a second pass.
// Then the meshes are optimized, the bounding box is computed, and the scene takes its range of
// the global material numbers. Once edit is found, the result is true however much of it could be
// read.
bool f_scene_3ds::Read3DS()
{
    position = 0;
    limit = size;
    f_scene_3ds_chunk main = ReadChunk();
    if (main.id != kMain)
        return false;
    // A main chunk whose length is malformed or runs past the buffer is taken to end at the
    // buffer's end, so a truncated file still gives what it holds. Example: size 1000 and a main
    // length of 5000 give an end of 1000.
    if (main.end < main.start || main.end > size)
        main.end = size;
    // On entry only the id matters, and FindChunk fills in the bounds. The search starts at the
    // current position, just past main's header, so only main's direct children are looked at.
    f_scene_3ds_chunk edit = {kEdit, 0, 0};
    if (!FindChunk(edit, main))
        return false;

    GotoChunk(edit);
    f_scene_3ds_chunk chunk = {kMaterial, 0, 0};
    // Each material found is skipped, so the next search resumes after it. The loop ends when no
    // further material lies in edit, or when a chunk that does not fit stops the search.
    while (FindChunk(chunk, edit)) {
        ReadMaterial(chunk);
        SkipChunk(chunk);
    }

    // The second pass starts over within edit and reads the objects once every material is known.
    GotoChunk(edit);
    chunk = {kObject, 0, 0};
    while (FindChunk(chunk, edit)) {
        {
            // An object starts with its NUL-terminated name, read no further than the object's
            // end. With a buffer size of 99 it keeps at most 98 characters. The inner block ends
            // this scope before the object's first subchunk is read.
            limit_scope scope(this, chunk.end);
            nameBuffer[0] = '\0';
            ReadASCIIZ(nameBuffer, 99);
        }
        f_scene_3ds_chunk object;
        // Only the first subchunk decides what the object is. Mesh, light and camera chunks are
        // read; any other chunk, or one that does not fit, leaves the object unread. The position
        // test covers an object that holds only its name.
        if (Pos() < chunk.end && (object = ReadChunk(), Fits(object, chunk))) {
            if (object.id == kMesh)
                ReadMesh(object);
            else if (object.id == kLight)
                ReadLight(object);
            else if (object.id == kCamera)
                ReadCamera(object);
        }
        SkipChunk(chunk);
    }

    // Optimization runs before the box is computed, so the box covers the vertices as they are
    // afterwards.
    for (f_scene_mesh& mesh : meshes)
        mesh.Optimize(optLevel);
    // The box starts inverted, so the first vertex sets both corners. With no vertices at all it
    // stays at min 1000000 and max -1000000.
    boxMin = {1000000, 1000000, 1000000};
    boxMax = {-1000000, -1000000, -1000000};
    for (f_scene_mesh& mesh : meshes) {
        for (uint32_t i = 0; i < mesh.GetVertexCount(); i++) {
            const f_scene_vector4& v = *mesh.GetVertex(i);
            // A NaN component fails both comparisons and never replaces a corner.
            boxMin = {v.x < boxMin.x ? v.x : boxMin.x, v.y < boxMin.y ? v.y : boxMin.y, v.z < boxMin.z ? v.z : boxMin.z};
            boxMax = {v.x > boxMax.x ? v.x : boxMax.x, v.y > boxMax.y ? v.y : boxMax.y, v.z > boxMax.z ? v.z : boxMax.z};
        }
    }
    nameBuffer[0] = '\0';
    position = 0;
    // The scene's materials take the numbers from g_materials_offset onward. Example: an offset of
    // 10 and 3 materials give this scene 10 to 12 and leave the counter at 13.
    materialsOffset = g_materials_offset;
    g_materials_offset += GetMaterialCount();
    return true;
}

// --- primitives ---

int16_t f_scene_3ds::ReadShort()
{
    return static_cast<int16_t>(ReadWord());
}

// Little-endian read. With fewer than 2 bytes left before limit it returns 0 and does not move.
// The limit < 2 test comes first so that limit - 2 cannot wrap. Example: limit 10 and position 9
// give 9 > 8, so the result is 0.
uint16_t f_scene_3ds::ReadWord()
{
    if (limit < 2 || position > limit - 2)
        return 0;
    const uint16_t v = static_cast<uint16_t>(data[position] | (data[position + 1] << 8));
    position += 2;
    return v;
}

// Same rules as ReadWord, for 4 bytes.
uint32_t f_scene_3ds::ReadInt()
{
    if (limit < 4 || position > limit - 4)
        return 0;
    const uint32_t v = static_cast<uint32_t>(data[position]) | (static_cast<uint32_t>(data[position + 1]) << 8) |
                       (static_cast<uint32_t>(data[position + 2]) << 16) |
                       (static_cast<uint32_t>(data[position + 3]) << 24);
    position += 4;
    return v;
}

int8_t f_scene_3ds::ReadChar()
{
    return static_cast<int8_t>(ReadByte());
}

uint8_t f_scene_3ds::ReadByte()
{
    // At limit the result is 0 and position stays where it is.
    if (position >= limit)
        return 0;
    return data[position++];
}

float f_scene_3ds::ReadFloat()
{
    // The 4 bytes are taken as the float's bit pattern, so a short read gives 0 bits, which is
    // 0.0f.
    const uint32_t bits = ReadInt();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

f_scene_vector3 f_scene_3ds::ReadVector()
{
    const float x = ReadFloat();
    const float y = ReadFloat();
    const float z = ReadFloat();
    return {x, y, z};
}

// Copies a NUL-terminated string that stops at limit, keeping at most bufferSize - 1 characters.
// The rest, up to the NUL, is consumed and dropped. Example: bufferSize 20 and a 25-character name
// keep the first 19. When position is already at limit, or bufferSize is 0, the buffer is not
// written, so callers set it to empty first.
void f_scene_3ds::ReadASCIIZ(char* buffer, uint32_t bufferSize)
{
    if (position >= limit || bufferSize == 0)
        return;
    uint32_t n = 0;
    while (position < limit) {
        const char ch = static_cast<char>(data[position++]);
        if (ch == '\0')
            break;
        if (n + 1 < bufferSize)
            buffer[n++] = ch;
    }
    buffer[n] = '\0';
}

// The target is clamped to 0..size, not to limit. seek_cur is relative to position; any other
// whence is taken as absolute.
void f_scene_3ds::Seek(int64_t offset, seek_whence whence)
{
    int64_t to = whence == seek_cur ? position + offset : offset;
    if (to < 0)
        to = 0;
    position = to > size ? size : static_cast<uint32_t>(to);
}

// Caps a count taken from the file at the number of whole entries left before limit. Example: 50
// bytes left, an entrySize of 12 and a count of 10 give 4. entrySize must not be 0.
uint32_t f_scene_3ds::EntriesLeft(uint32_t count, uint32_t entrySize) const
{
    const uint32_t left = position < limit ? (limit - position) / entrySize : 0;
    return count < left ? count : left;
}

// --- chunks ---

f_scene_3ds_chunk f_scene_3ds::ReadChunk()
{
    // Reads a 6-byte header and leaves position at the start of the chunk's data, clamped to size.
    // The id is 0 when the header does not fit before limit. Example: a header at 100 with length
    // 20 gives start 106 and end 120.
    f_scene_3ds_chunk chunk;
    const uint32_t at = position;
    chunk.id = ReadWord();
    const uint32_t length = ReadInt();
    chunk.start = at + 6;
    const uint64_t end = static_cast<uint64_t>(at) + length;
    // A length below the header's, or one that wraps, gives an end before
    // the start: such a chunk ends the walk of its parent.
    chunk.end = (length < 6 || end > 0xFFFFFFFFu) ? at : static_cast<uint32_t>(end);
    position = chunk.start > size ? size : chunk.start;
    return chunk;
}

// A chunk fits when its end is not before its start, lies within its parent, and its start lies
// within the buffer. A chunk with no data, where end equals start, fits.
bool f_scene_3ds::Fits(const f_scene_3ds_chunk& chunk, const f_scene_3ds_chunk& parent) const
{
    return chunk.end >= chunk.start && chunk.end <= parent.end && chunk.start <= size;
}

// Scans sibling chunks from the current position up to parent.end for the first one with chunk's
// id. It copies that chunk's bounds into chunk and leaves position at its data. A chunk that does
// not fit stops the scan with false, since its length cannot be trusted to lead to the next
// sibling.
bool f_scene_3ds::FindChunk(f_scene_3ds_chunk& chunk, const f_scene_3ds_chunk& parent)
{
    limit_scope scope(this, parent.end);
    while (Pos() < parent.end) {
        const f_scene_3ds_chunk found = ReadChunk();
        if (!Fits(found, parent))
            return false;
        if (found.id == chunk.id) {
            chunk.start = found.start;
            chunk.end = found.end;
            return true;
        }
        SkipChunk(found);
    }
    return false;
}

// Takes the header at the start of chunk's data as its first child. The result is false when chunk
// has no data or that child does not fit. Material colour and percentage properties wrap their
// values this way.
bool f_scene_3ds::FirstSubChunk(const f_scene_3ds_chunk& chunk, f_scene_3ds_chunk& sub)
{
    GotoChunk(chunk);
    if (Pos() >= chunk.end)
        return false;
    limit_scope scope(this, chunk.end);
    sub = ReadChunk();
    return Fits(sub, chunk);
}

// Float kinds hold components from 0 to 1 directly. The 24-bit kinds hold bytes divided by 255, so
// 255, 128, 0 gives 1.0, about 0.502 and 0. Any other id gives black.
f_scene_color3 f_scene_3ds::ReadColor(const f_scene_3ds_chunk& chunk)
{
    GotoChunk(chunk);
    limit_scope scope(this, chunk.end);
    switch (chunk.id) {
    case kColorF:
    case kLinColorF: {
        const float r = ReadFloat();
        const float g = ReadFloat();
        const float b = ReadFloat();
        return {r, g, b};
    }
    case kColor24:
    case kLinColor24: {
        const float r = ReadByte() / 255.0f;
        const float g = ReadByte() / 255.0f;
        const float b = ReadByte() / 255.0f;
        return {r, g, b};
    }
    default:
        return black;
    }
}

// An integer percentage is in hundredths, so 75 gives 0.75. A float percentage is returned as it
// is stored. Any other id gives 0.
float f_scene_3ds::ReadPercentage(const f_scene_3ds_chunk& chunk)
{
    GotoChunk(chunk);
    limit_scope scope(this, chunk.end);
    if (chunk.id == kPercentInt)
        return ReadShort() / 100.0f;
    if (chunk.id == kPercentFloat)
        return ReadFloat();
    return 0;
}

// --- the walk ---

void f_scene_3ds::ReadMaterial(const f_scene_3ds_chunk& chunk)
{
    // Builds one material from its subchunks, stops at the first one that does not fit, and
    // appends the material. A reflection map without a fitting percentage and name returns early,
    // and then the material is not appended at all.
    f_scene_material material;
    limit_scope scope(this, chunk.end);
    GotoChunk(chunk);
    while (Pos() < chunk.end) {
        const f_scene_3ds_chunk sub = ReadChunk();
        if (!Fits(sub, chunk))
            break;
        f_scene_3ds_chunk first;
        switch (sub.id) {
        case kMatName: {
            // A buffer of 30 keeps at most 29 characters of the name.
            char name[30] = {};
            limit_scope nameScope(this, sub.end);
            ReadASCIIZ(name, sizeof name);
            material.SetName(name);
            break;
        }
        case kMatAmbient:
        case kMatDiffuse:
        case kMatSpecular: {
            // A property with no fitting colour child, or with an unknown colour kind, becomes
            // black.
            const f_scene_color3 c = FirstSubChunk(sub, first) ? ReadColor(first) : black;
            if (sub.id == kMatAmbient)
                material.SetAmbientColor(c);
            else if (sub.id == kMatDiffuse)
                material.SetDiffuseColor(c);
            else
                material.SetSpecularColor(c);
            break;
        }
        case kMatShininess:
        case kMatTransparency: {
            const float p = FirstSubChunk(sub, first) ? ReadPercentage(first) : 0.0f;
            if (sub.id == kMatShininess)
                material.SetShininess(p);
            else
                material.SetTransparency(p);
            break;
        }
        case kMatShading: {
            limit_scope fieldScope(this, sub.end);
            const uint16_t code = ReadWord();
            // Codes above f_scene_shading_metal leave the shading as it was.
            if (code <= f_scene_shading_metal)
                material.SetShadingType(static_cast<f_scene_shading>(code));
            break;
        }
        case kMatWire:
            material.SetShadingType(f_scene_shading_wire);
            break;
        case kMatTexture1:
            ReadMap(sub, material.GetTextureMap1());
            break;
        case kMatTexture2:
            ReadMap(sub, material.GetTextureMap2());
            break;
        case kMatOpacityMap:
            ReadMap(sub, material.GetOpacityMap());
            break;
        case kMatBumpMap:
            ReadMap(sub, material.GetBumpMap());
            break;
        case kMatSpecularMap:
            ReadMap(sub, material.GetSpecularMap());
            break;
        case kMatReflectionMap: {
            // A percentage, then the map's name; anything else abandons the material.
            if (!FirstSubChunk(sub, first))
                return;
            material.GetReflectionMap().percent = ReadPercentage(first);
            SkipChunk(first);
            // A reflection map that holds only its percentage drops the whole material.
            if (Pos() >= sub.end)
                return;
            f_scene_3ds_chunk nameChunk;
            {
                // The header read is bounded by the map's end.
                limit_scope headerScope(this, sub.end);
                nameChunk = ReadChunk();
            }
            if (!Fits(nameChunk, sub) || nameChunk.id != kMapName)
                return;
            char name[20] = {};
            limit_scope nameScope(this, nameChunk.end);
            ReadASCIIZ(name, sizeof name);
            if (name[0] == '\0')
                std::strcpy(material.GetReflectionMap().fileName, "auto");
            break;
        }
        default:
            break;
        }
        SkipChunk(sub);
    }
    // The id is the material's index before the push, so ids within a scene run 0, 1, 2. Face
    // lists store these ids.
    material.SetID(GetMaterialCount());
    materials.push_back(material);
}

// Fills the map's fields from its subchunks. Each read is bounded by its own subchunk, so a short
// field reads as 0 and the next subchunk is still found from its header.
void f_scene_3ds::ReadMap(const f_scene_3ds_chunk& chunk, f_scene_map& map)
{
    limit_scope scope(this, chunk.end);
    GotoChunk(chunk);
    while (Pos() < chunk.end) {
        const f_scene_3ds_chunk sub = ReadChunk();
        if (!Fits(sub, chunk))
            break;
        limit_scope fieldScope(this, sub.end);
        switch (sub.id) {
        case kPercentInt:
            // For example, 50 gives 0.5.
            map.percent = ReadShort() / 100.0f;
            break;
        case kMapName: {
            char name[20] = {};
            ReadASCIIZ(name, sizeof name);
            std::strcpy(map.fileName, name);
            break;
        }
        case kMapUScale:
            map.uScale = ReadFloat();
            break;
        case kMapVScale:
            map.vScale = ReadFloat();
            break;
        case kMapUOffset:
            map.uOffset = ReadFloat();
            break;
        case kMapVOffset:
            map.vOffset = ReadFloat();
            break;
        case kMapRotation:
            map.rotation = ReadFloat();
            break;
        default:
            break;
        }
        SkipChunk(sub);
    }
}

// Reads one mesh, named after the enclosing object, from subchunks in any order, and appends it
// even when it is empty.
void f_scene_3ds::ReadMesh(const f_scene_3ds_chunk& chunk)
{
    f_scene_mesh mesh;
    mesh.SetName(nameBuffer);
    limit_scope scope(this, chunk.end);
    GotoChunk(chunk);
    while (Pos() < chunk.end) {
        const f_scene_3ds_chunk sub = ReadChunk();
        if (!Fits(sub, chunk))
            break;
        switch (sub.id) {
        case kVertices: {
            limit_scope fieldScope(this, sub.end);
            // The count is a 16-bit word, capped by the 12-byte entries that fit. Example: a count
            // of 100 with 600 bytes left keeps 50.
            const uint32_t n = EntriesLeft(ReadWord(), 12);
            mesh.SetVertexArraySize(n);
            for (uint32_t i = 0; i < n; i++) {
                const f_scene_vector3 v = ReadVector();
                mesh.SetVertex({v.x, v.y, v.z, 1}, i);
            }
            break;
        }
        case kFaces:
            ReadFaceList(sub, mesh);
            break;
        case kUVs: {
            limit_scope fieldScope(this, sub.end);
            const uint32_t n = EntriesLeft(ReadWord(), 8);
            // UVs take 8 bytes each. They size the vertex array only when no vertices have been
            // read yet.
            if (mesh.GetVertexCount() == 0)
                mesh.SetVertexArraySize(n);
            for (uint32_t i = 0; i < n; i++) {
                const float u = ReadFloat();
                const float v = ReadFloat();
                mesh.SetUV({u, v}, i);
            }
            break;
        }
        case kMatrix: {
            limit_scope fieldScope(this, sub.end);
            f_scene_matrix4 m;
            // The file stores four rows of three floats. They fill columns 0 to 2 of each row, and
            // the fourth column is then forced to 0, 0, 0, 1.
            LoadIdentityMatrix(m);
            for (int row = 0; row < 4; row++)
                for (int col = 0; col < 3; col++)
                    m.m[4 * row + col] = ReadFloat();
            m.m[3] = m.m[7] = m.m[11] = 0;
            m.m[15] = 1;
            mesh.SetMatrix(m);
            break;
        }
        default:
            break;
        }
        SkipChunk(sub);
        // A subchunk that reaches the mesh's end is the last one, so no further header is read.
        if (sub.end >= chunk.end)
            break;
    }
    // The vertex list may follow the faces, so faces are checked against it
    // only once the whole mesh is read.
    mesh.DropFacesOutsideVertices();
    meshes.push_back(mesh);
}

// Reads the face array and then its subchunks. Each face is four words: three vertex indices and a
// flags word that is dropped. Every face starts in smoothing group 1. Indices are not checked
// here; ReadMesh checks them against the vertices afterwards.
void f_scene_3ds::ReadFaceList(const f_scene_3ds_chunk& chunk, f_scene_mesh& mesh)
{
    if (chunk.id != kFaces)
        return;
    limit_scope scope(this, chunk.end);
    GotoChunk(chunk);
    const uint32_t count = EntriesLeft(ReadWord(), 8);
    mesh.SetTriangleArraySize(count);
    for (uint32_t i = 0; i < count; i++) {
        f_scene_tri face = {};
        face.a = ReadWord();
        face.b = ReadWord();
        face.c = ReadWord();
        ReadWord(); // edge flags
        face.smoothingGroup = 1;
        mesh.SetTri(face, i);
    }
    while (Pos() < chunk.end) {
        const f_scene_3ds_chunk sub = ReadChunk();
        if (!Fits(sub, chunk))
            break;
        limit_scope fieldScope(this, sub.end);
        // A material group starts with a material's name. When the name matches no material, the
        // whole group, face list included, is skipped, and those faces keep the material they had.
        if (sub.id == kFaceMaterial) {
            char name[20] = {};
            ReadASCIIZ(name, sizeof name);
            const f_scene_material* material = FindMaterial(name);
            if (material) {
                const uint32_t id = material->GetID();
                mesh.AddMaterial(id);
                const uint32_t n = EntriesLeft(ReadWord(), 2);
                for (uint32_t i = 0; i < n; i++) {
                    const uint16_t face = ReadWord();
                    // Face numbers past the triangle count are ignored.
                    if (face < mesh.GetTriangleCount())
                        mesh.GetTri(face)->material = id;
                }
            }
        } else if (sub.id == kSmoothing) {
            // Smoothing groups are one 32-bit value per face, in face order. A short chunk sets
            // only the leading faces.
            const uint32_t n = EntriesLeft(mesh.GetTriangleCount(), 4);
            for (uint32_t i = 0; i < n; i++)
                mesh.GetTri(i)->smoothingGroup = ReadInt();
        }
        SkipChunk(sub);
    }
}

// A light starts with its position vector, followed by optional subchunks for colour, spotlight
// and attenuation.
void f_scene_3ds::ReadLight(const f_scene_3ds_chunk& chunk)
{
    f_scene_light light;
    light.SetName(nameBuffer);
    limit_scope scope(this, chunk.end);
    GotoChunk(chunk);
    light.SetPosition(ReadVector());
    while (Pos() < chunk.end) {
        const f_scene_3ds_chunk sub = ReadChunk();
        if (!Fits(sub, chunk))
            break;
        limit_scope fieldScope(this, sub.end);
        switch (sub.id) {
        case kColorF:
        case kColor24:
        case kLinColor24:
        case kLinColorF:
            light.SetColor(ReadColor(sub));
            break;
        case kSpot:
            // A spot subchunk holds the target vector, then the hotspot and the falloff.
            light.SetTarget(ReadVector());
            light.SetHotspot(ReadFloat());
            light.SetFalloff(ReadFloat());
            break;
        case kAttenuationStart:
            light.SetAttenuationstart(ReadFloat());
            break;
        case kAttenuationEnd:
            light.SetAttenuationend(ReadFloat());
            break;
        default:
            break;
        }
        SkipChunk(sub);
        if (sub.end >= chunk.end)
            break;
    }
    lights.push_back(light);
}

void f_scene_3ds::ReadCamera(const f_scene_3ds_chunk& chunk)
{
    f_scene_camera camera;
    camera.SetName(nameBuffer);
    limit_scope scope(this, chunk.end);
    GotoChunk(chunk);
    // A camera starts with eight floats: position, target, bank and lens. Any that are missing
    // read as 0.
    float v[8];
    for (float& f : v)
        f = ReadFloat();
    camera.SetPosition({v[0], v[1], v[2]});
    camera.SetTarget({v[3], v[4], v[5]});
    camera.SetBank(v[6]);
    // A lens of 0 or below (or not a number) keeps the default view.
    if (v[7] > 0)
        camera.SetFOV(2400 / v[7]);
    while (Pos() < chunk.end) {
        const f_scene_3ds_chunk sub = ReadChunk();
        if (!Fits(sub, chunk))
            break;
        // Ranges give the near plane and then the far plane.
        if (sub.id == kCameraRanges) {
            limit_scope fieldScope(this, sub.end);
            camera.SetNearplane(ReadFloat());
            camera.SetFarplane(ReadFloat());
        }
        SkipChunk(sub);
        if (sub.end >= chunk.end)
            break;
    }
    // Clear never empties cameras, so each read adds its cameras to those from earlier reads.
    cameras.push_back(camera);
}
