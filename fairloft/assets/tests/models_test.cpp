/*
 * Loads the staged 3DS models through f_scene_3ds and checks their size, triangle counts and
 * textures, then renders each through g_3dsprite into one contact-sheet image. Read wraps loading
 * and records failures. Variants expands a texture name into the numbered files the sprite asks
 * for, and Member checks each name against the archive listing. The contact sheet sets a pose per
 * model, copies every pixel that is not the colour key from the rendered surface into an RGB
 * buffer, and writes the buffer with WriteScreenshot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "assets_files.h"
#include "f_resource.h"
#include "f_scene_3ds.h"
#include "f_surface.h"
#include "f_surface_format.h"
#include "g_3dsprite.h"
#include "test_screen.h"

using namespace assets_files;

namespace {

// Records a failed read as a test failure and returns null, so callers ASSERT_NE on the result to
// stop.
std::unique_ptr<f_scene_3ds> Read(const std::string& name)
{
    auto scene = std::make_unique<f_scene_3ds>();
    const f_resource_result r = scene->Read(name.c_str());
    EXPECT_EQ(r, f_resource_ok) << name;
    return r == f_resource_ok ? std::move(scene) : nullptr;
}

bool Member(const std::string& name)
{
    // Fetches the archive name list on every call and searches it linearly.
    const auto names = ArchiveNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The file names the sprite asks for, for every variant the game can set.
std::vector<std::string> Variants(std::string file)
{
    for (char& c : file)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Drops the last four characters as the extension. For example, "Hair.png" lowers to
    // "hair.png" and expands to hair-1.png through hair-14.png. Names matching none of the
    // prefixes come back lower-cased as they are.
    const std::string stem = file.substr(0, file.size() - 4);
    int count = 0;
    if (file.rfind("hair", 0) == 0)
        count = 14;
    else if (file.rfind("skin", 0) == 0 || file.rfind("head", 0) == 0)
        count = 3;
    else if (file.rfind("perso", 0) == 0 || file.rfind("nini", 0) == 0)
        count = 4;
    if (count == 0)
        return {file};
    std::vector<std::string> out;
    for (int i = 1; i <= count; i++)
        out.push_back(stem + "-" + std::to_string(i) + ".png");
    return out;
}

} // namespace

TEST(Models, CharactersReadWithTheirTextures)
{
    for (const char* who : {"boy", "girl"})
        for (int body = 1; body <= 4; body++) {
            const std::string name = std::string(who) + "-" + std::to_string(body) + ".3ds";
            SCOPED_TRACE(name);
            auto scene = Read(name);
            ASSERT_NE(scene, nullptr);
            // Counts triangles across all meshes, so the 1000..3000 range applies to the whole
            // character.
            uint32_t triangles = 0;
            for (uint32_t i = 0; i < scene->GetMeshCount(); i++) {
                EXPECT_LE(scene->GetMesh(i)->GetVertexCount(), 65535u);
                triangles += scene->GetMesh(i)->GetTriangleCount();
            }
            EXPECT_GE(triangles, 1000u);
            EXPECT_LE(triangles, 3000u);
            f_scene_vector3 min, max;
            scene->GetBoundingBox(min, max);
            // z is the height axis; a character stands 450 units tall, give or take 50.
            EXPECT_NEAR(max.z - min.z, 450, 50) << "height";
            EXPECT_LT(max.x - min.x, 300);
            EXPECT_LT(max.y - min.y, 300);
            std::vector<std::string> files;
            for (uint32_t i = 0; i < scene->GetMaterialCount(); i++) {
                f_scene_material* m = scene->GetMaterial(i);
                const f_scene_map& map = m->GetTextureMap1();
                EXPECT_GT(map.percent, 0.0f);
                EXPECT_LE(std::strlen(map.fileName), 19u);
                files.push_back(map.fileName);
                for (const std::string& v : Variants(map.fileName))
                    EXPECT_TRUE(Member(v)) << v;
            }
            // Both lists are sorted so material order does not matter, and each character must use
            // exactly these four textures.
            std::sort(files.begin(), files.end());
            const std::string outfit = std::string(who) == "boy" ? "perso.png" : "nini.png";
            std::vector<std::string> expected = {"hair.png", "skin.png", outfit, "shoes.png"};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(files, expected);
        }
}

TEST(Models, BallAndArrowAreUntextured)
{
    for (const char* name : {"ball.3ds", "arrow.3ds"}) {
        SCOPED_TRACE(name);
        auto scene = Read(name);
        ASSERT_NE(scene, nullptr);
        for (uint32_t i = 0; i < scene->GetMaterialCount(); i++)
            EXPECT_EQ(scene->GetMaterial(i)->GetTextureMap1().percent, 0.0f);
        f_scene_vector3 min, max;
        scene->GetBoundingBox(min, max);
        if (std::string(name) == "ball.3ds") {
            EXPECT_NEAR(max.x - min.x, 48, 4);
            EXPECT_NEAR(max.z - min.z, 48, 4);
        } else {
            // The arrow lies flat in the z = 0 plane, with its longer side about 120 units.
            EXPECT_NEAR(std::max(max.x - min.x, max.y - min.y), 120, 10);
            EXPECT_LT(max.z - min.z, 5);
            EXPECT_LT(std::abs(min.z), 5);
        }
    }
}

// Every model rendered the way the game draws it, for people to look at:
// both characters in each build with a few hair, skin and outfit
// variants, turned as the editor first shows them and toward the camera,
// then the ball and the arrow.
TEST(Models, ContactSheet)
{
    struct pose
    {
        std::string model;
        int hair, skin, outfit;
        float turn;
    };
    std::vector<pose> poses;
    // n counts character poses across both turns, 16 in all.
    int n = 0;
    for (float turn : {270.0f, 45.0f})
        for (const char* who : {"boy", "girl"})
            for (int body = 1; body <= 4; body++, n++)
                poses.push_back({std::string(who) + "-" + std::to_string(body) + ".3ds", 1 + n * 5 % 14, 1 + n % 3,
                                 1 + n % 4, turn});
    poses.push_back({"ball.3ds", 1, 1, 1, 0});
    poses.push_back({"arrow.3ds", 1, 1, 1, 0});
    const int size = g_3dsprite::kSize, columns = 8;
    // Rounds up: 18 poses over 8 columns make 3 rows.
    const int rows = static_cast<int>((poses.size() + columns - 1) / columns);
    // Three bytes per pixel, filled with grey 0x40 where no model draws.
    std::vector<uint8_t> sheet(static_cast<size_t>(size * columns) * size * rows * 3, 0x40);
    for (size_t i = 0; i < poses.size(); i++) {
        const pose& p = poses[i];
        auto scene = Read(p.model);
        ASSERT_NE(scene, nullptr);
        scene->SetRotation({0, 0, p.turn});
        scene->SetTranslation({0, p.model.rfind("arrow", 0) == 0 ? -80.0f : 0.0f, 0});
        g_3dsprite sprite(test_screen::GetDisplay());
        sprite.AddScene(scene.get());
        sprite.SetDynTextureId(0, p.hair);
        sprite.SetDynTextureId(1, p.skin);
        sprite.SetDynTextureId(2, p.outfit);
        ASSERT_EQ(sprite.ReadTextures(), f_resource_ok) << p.model;
        sprite.Render();
        f_surface* s = sprite.GetSurface();
        const f_surface_format_info* info = F_GetFormatInfo(s->GetFormat());
        ASSERT_NE(info, nullptr);
        void* pixels = nullptr;
        long pitch = 0;
        s->Lock(pixels, pitch);
        size_t drawn = 0;
        // low isolates the mask's lowest set bit. Dividing by it shifts the field down, and the
        // result is scaled to 0..255. For example, mask 0xF800 gives low 0x800 and a field maximum
        // of 31, so a value of 31 becomes 255.
        auto channel = [](uint32_t v, uint32_t mask) {
            const uint32_t low = mask & (~mask + 1);
            return static_cast<uint8_t>((v & mask) / low * 255 / (mask / low));
        };
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                uint32_t v = 0;
                // Copies only the format's bytes per pixel into v; the rest of v stays zero.
                std::memcpy(&v, static_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * pitch + x * info->bytes,
                            static_cast<size_t>(info->bytes));
                // Colour-key pixels are left as background and are not counted as drawn.
                if (v == s->GetColorKey())
                    continue;
                drawn++;
                // Tile i sits at row i / columns and column i % columns of the sheet, each tile
                // being size pixels square.
                const size_t at = (static_cast<size_t>((i / columns) * size + y) * size * columns +
                                   (i % columns) * size + x) * 3;
                sheet[at] = channel(v, info->red);
                sheet[at + 1] = channel(v, info->green);
                sheet[at + 2] = channel(v, info->blue);
            }
        s->Unlock();
        // The ball is about ten pixels across, the flat arrow seen from above.
        EXPECT_GT(drawn, p.model.find('-') != std::string::npos ? 1000u : 30u) << p.model << " drew almost nothing";
        // Detaches the scene before both the sprite and the scene go out of scope at the end of
        // the iteration.
        sprite.RemScene(scene.get());
    }
    // The texture cache lives for the run in the game; here it ends with the test.
    g_3dsprite::Cleanup();
    WriteScreenshot("models.png", size * columns, size * rows, sheet);
}
