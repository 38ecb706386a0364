/*
 * Draws scenes off screen through a private GL context and feeds that context textures from PNG
 * files. ReadTextures walks every textured material of every listed scene. For each one,
 * ReadTexture picks the file name, adding the slot's variant, and takes the decoded image from the
 * static cache or decodes, reorders and caches it. It then uploads the image under the material's
 * GL id. SetDynTextureId uploads one slot's textures again later, and Render draws each mesh in
 * runs of one material using the same ids, with every GL step between SetCurrent and UnsetCurrent.
 */
#include "g_3dsprite.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "f_debug.h"
#include "f_display.h"
#include "f_gl_platform.h"
#include "f_image.h"
#include "f_image_png.h"
#include "f_surface.h"

// Shared by all sprites and keyed by the final file name; entries live until Cleanup.
f_list<g_3dsprite_texture> g_3dsprite::_lCachedTextures;

namespace {

// The slot a file name's beginning names, or -1.
int SlotOf(const std::string& lower)
{
    // A name shorter than the prefix compares unequal, so "hai" matches no slot.
    auto starts = [&](const char* prefix) { return lower.compare(0, std::strlen(prefix), prefix) == 0; };
    if (starts("hair"))
        return 0;
    if (starts("skin") || starts("head"))
        return 1;
    if (starts("nini") || starts("perso"))
        return 2;
    return -1;
}

std::string Lower(const char* name)
{
    std::string out;
    // Stops at 1023 characters, the most a cache entry's name buffer holds besides its terminator.
    for (size_t i = 0; name[i] && i < 1023; i++)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return out;
}

// Model files name their textures relative to the resources: an absolute
// name or one that climbs out is not opened.
bool LeavesTheResources(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return true;
    // Checks each slash-separated part, and only a part that is exactly ".." counts: "a/../b" is
    // refused while "a/..b" is not. The <= lets a trailing empty part end the loop.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// Turns the image over (its last row of an odd height dropped) and puts
// each pixel's bytes in the order red, green, blue.
void ReorderForGL(f_surface* surface, int width, int height)
{
    const f_surface_format_info* info = F_GetFormatInfo(surface->GetFormat());
    F_ASSERT(info && info->bytes == 3);
    void* pixels = nullptr;
    long pitch = 0;
    surface->Lock(pixels, pitch);
    unsigned char* base = static_cast<unsigned char*>(pixels);
    // Rows are swapped over the even height only: for height 5, rows 0 to 3 are reversed and row 4
    // is neither moved nor reordered.
    const int h = height & ~1;
    std::vector<unsigned char> swap(static_cast<size_t>(width) * 3);
    for (int i = 0; i < h / 2; i++) {
        unsigned char* a = base + static_cast<size_t>(i) * pitch;
        unsigned char* b = base + static_cast<size_t>(h - 1 - i) * pitch;
        std::memcpy(swap.data(), a, swap.size());
        std::memcpy(a, b, swap.size());
        std::memcpy(b, swap.data(), swap.size());
    }
    // Counts a mask's trailing zero bits; a zero mask gives 0.
    auto shift = [](unsigned int mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            s++;
        }
        return s;
    };
    const int rs = shift(info->red), gs = shift(info->green), bs = shift(info->blue);
    for (int y = 0; y < h; y++) {
        unsigned char* p = base + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; x++, p += 3) {
            // Reads the three bytes as a little-endian value and pulls each channel out by its
            // mask: with a red mask of 0xFF0000 the shift is 16, so byte 2 becomes byte 0.
            const unsigned int v = static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8) |
                                   (static_cast<unsigned int>(p[2]) << 16);
            p[0] = static_cast<unsigned char>((v & info->red) >> rs);
            p[1] = static_cast<unsigned char>((v & info->green) >> gs);
            p[2] = static_cast<unsigned char>((v & info->blue) >> bs);
        }
    }
    surface->Unlock();
}

} // namespace

g_3dsprite::g_3dsprite(f_display* d) : display(d)
{
    context = new f_glcontext(display, kSize, kSize);
    context->GetTargetSurface()->SetColorKey(display->GetColorData(0xFF00FF));
    // GL setup and every later GL call run with this context current, and it is released right
    // after.
    context->SetCurrent();
    F_GLSpriteSetup(kSize, kSize);
    context->UnsetCurrent();
}

g_3dsprite::~g_3dsprite()
{
    // Only unlinks the scenes; they belong to whoever added them.
    while (f_scene* scene = scenes.GetHead())
        scenes.Remove(scene);
    delete context;
}

void g_3dsprite::AddScene(f_scene* scene)
{
    scenes.AddToTail(scene);
}

void g_3dsprite::RemScene(f_scene* scene)
{
    bool listed = false;
    for (f_scene* s = scenes.GetHead(); s; s = scenes.GetNext(s) ? s : nullptr) {
        if (s == scene) {
            listed = true;
            break;
        }
    }
    F_ASSERT(listed);
    scenes.Remove(scene);
}

f_resource_result g_3dsprite::ReadTextures()
{
    context->SetCurrent();
    // Set before the loop, so even after a failed read a later variant change uploads again.
    texturesRead = true;
    for (f_scene* s = scenes.GetHead(); s; s = scenes.GetNext(s) ? s : nullptr) {
        for (uint32_t i = 0; i < s->GetMaterialCount(); i++) {
            f_scene_material* m = s->GetMaterial(i);
            // A material whose first texture map has percent 0 has no texture and is skipped.
            if (m->GetTextureMap1().percent == 0)
                continue;
            // The GL texture id is the scene's material offset plus the material id, the same sum
            // Render draws with.
            const f_resource_result r = ReadTexture(m->GetTextureMap1().fileName, s->GetMaterialsOffset() + m->GetID());
            if (r != f_resource_ok) {
                context->UnsetCurrent();
                return r;
            }
        }
    }
    context->UnsetCurrent();
    return f_resource_ok;
}

void g_3dsprite::SetDynTextureId(int slot, int id)
{
    F_ASSERT(slot >= 0 && slot < 3);
    // An unchanged id does nothing, and before ReadTextures the id is only stored for the first
    // read.
    if (variants[slot] == id)
        return;
    variants[slot] = id;
    if (!texturesRead)
        return;
    context->SetCurrent();
    for (f_scene* s = scenes.GetHead(); s; s = scenes.GetNext(s) ? s : nullptr) {
        for (uint32_t i = 0; i < s->GetMaterialCount(); i++) {
            f_scene_material* m = s->GetMaterial(i);
            if (m->GetTextureMap1().percent == 0)
                continue;
            const int named = SlotOf(Lower(m->GetTextureMap1().fileName));
            // A file with no slot prefix counts as slot 0, so it is uploaded again whenever slot 0
            // changes, then from the cache. Failures are not reported here.
            if ((named < 0 ? 0 : named) == slot)
                ReadTexture(m->GetTextureMap1().fileName, s->GetMaterialsOffset() + m->GetID());
        }
    }
    context->UnsetCurrent();
}

f_resource_result g_3dsprite::ReadTexture(const char* name, uint32_t texture)
{
    std::string file = Lower(name);
    const int slot = SlotOf(file);
    const size_t n = file.size();
    // With variant 2 in slot 0, "Hair.PNG" becomes "hair-2.png". Variant 0 keeps the plain name,
    // and names without ".png" or a slot prefix never change.
    if (n >= 4 && file.compare(n - 4, 4, ".png") == 0 && slot >= 0 && variants[slot] != 0)
        file = file.substr(0, n - 4) + "-" + std::to_string(variants[slot]) + ".png";
    // Keeps the name within the cache entry's 1024-byte buffer.
    if (file.size() > 1023)
        file.resize(1023);

    f_image* image = nullptr;
    for (g_3dsprite_texture* t = _lCachedTextures.GetHead(); t; t = _lCachedTextures.GetNext(t) ? t : nullptr) {
        if (file == t->GetName()) {
            image = t->GetImage();
            break;
        }
    }
    if (!image) {
        // Checked only when the cache misses; a cached name passed this check when it was decoded.
        if (LeavesTheResources(file)) {
            failedTexture = file;
            return f_resource_not_found;
        }
        // Decoded to 24-bit BGR, the only layout ReorderForGL accepts.
        f_image_png png(display, f_surface_format_24_bgr);
        const f_resource_result r = png.Read(file.c_str());
        if (r != f_resource_ok) {
            failedTexture = file;
            return r;
        }
        ReorderForGL(png.GetSurface(), png.GetWidth(), png.GetHeight());
        // The decoder goes out of scope here, so the cache keeps its own f_image built from it.
        image = new f_image(png);
        _lCachedTextures.AddToTail(new g_3dsprite_texture(file.c_str(), image));
    }

    const int width = image->GetWidth();
    const int h = image->GetHeight() & ~1;
    // Rows are packed at width * 3 bytes without the surface's pitch padding. At least one row is
    // allocated, so data() is usable for an empty image.
    std::vector<unsigned char> rows(static_cast<size_t>(width) * 3 * (h > 0 ? h : 1));
    void* pixels = nullptr;
    long pitch = 0;
    image->GetSurface()->Lock(pixels, pitch);
    for (int y = 0; y < h; y++)
        std::memcpy(rows.data() + static_cast<size_t>(y) * width * 3,
                    static_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * pitch, static_cast<size_t>(width) * 3);
    image->GetSurface()->Unlock();
    // An empty image uploads nothing yet still reports success.
    if (width > 0 && h > 0)
        F_GLUploadTexture(texture, width, h, rows.data());
    return f_resource_ok;
}

void g_3dsprite::Render()
{
    context->SetCurrent();
    F_GLClear();
    // With distance 1212, the camera sits at about (-606, 606, 857), because cos²45 and
    // cos45·sin45 are both 0.5.
    const float c45 = std::cos(static_cast<float>(M_PI) / 4), s45 = std::sin(static_cast<float>(M_PI) / 4);
    for (f_scene* s = scenes.GetHead(); s; s = scenes.GetNext(s) ? s : nullptr) {
        // The eye sits over the models' -x, +y quarter: seen from there a
        // model's -x runs to the lower right and its +y to the lower left,
        // as the hole's world x and y do, so the hole's turns of the player
        // and the arrow follow the aim on screen.
        F_GLSpriteCamera(-1212 * c45 * c45, 1212 * c45 * s45, 1212 * s45, _nClipMode);
        f_scene_vector3 min, max, translation, rotation;
        s->GetBoundingBox(min, max);
        s->GetTranslation(translation);
        s->GetRotation(rotation);
        const float angles[3] = {rotation.x, rotation.y, rotation.z};
        // Centres the bounding box in x and y and stands its lowest point on z = 0, then adds the
        // scene's own translation.
        const float offset[3] = {-(min.x + max.x) / 2 + translation.x, -(min.y + max.y) / 2 + translation.y,
                                 -min.z + translation.z};
        F_GLSpritePlace(angles, offset);
        F_GLEnableTexturing();
        for (uint32_t i = 0; i < s->GetMeshCount(); i++) {
            f_scene_mesh* mesh = s->GetMesh(i);
            const uint32_t count = mesh->GetTriangleCount();
            // Meshes without triangles or vertices are skipped, since the arrays are taken from
            // element 0.
            if (count == 0 || mesh->GetVertexCount() == 0)
                continue;
            F_GLSpriteArrays(&mesh->GetVertex(0)->x, &mesh->GetNormal(0)->x, &mesh->GetBinormal(0)->x,
                             &mesh->GetUV(0)->u);
            uint32_t start = 0;
            // Draws runs of consecutive triangles that share a material: materials 2, 2, 5, 2 give
            // three calls of 2, 1 and 1 triangles.
            while (start < count) {
                const uint32_t material = mesh->GetTriangleMaterial(start);
                uint32_t end = start + 1;
                while (end < count && mesh->GetTriangleMaterial(end) == material)
                    end++;
                F_GLDrawTriangles(s->GetMaterialsOffset() + material, &mesh->GetTriangle(start)->a, end - start);
                start = end;
            }
        }
    }
    F_GLFinish();
    context->UnsetCurrent();
    context->Flush();
}

void g_3dsprite::Cleanup()
{
    // Each entry's destructor deletes its image, so the next ReadTexture after this decodes its
    // file again.
    while (g_3dsprite_texture* t = _lCachedTextures.GetHead()) {
        _lCachedTextures.Remove(t);
        delete t;
    }
}
