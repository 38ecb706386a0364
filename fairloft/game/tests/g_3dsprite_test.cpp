/*
 * Tests g_3dsprite with GoogleTest. Each fixture test runs in its own temporary folder with the
 * shared texture cache emptied, and writes PNG textures and 3DS models there through the test
 * writers. The models are read into f_scene_3ds objects, which a sprite takes through AddScene.
 * ReadTextures finds image files from each material's map name and a slot's variant, and keeps
 * them in the static _lCachedTextures list that every sprite shares. Render draws into a 212×212
 * colour-keyed surface, whose pixels the tests read back, count and compare.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "f_display.h"
#include "f_gl_platform.h"
#include "f_image.h"
#include "f_scene_3ds.h"
#include "f_surface.h"
#include "g_3dsprite.h"
#include "model3ds_writer.h"
#include "png_writer.h"
#include "test_files.h"
#include "test_models.h"
#include "test_screen.h"

namespace {

using w = model3ds_writer;

// Works inside a fresh folder (texture names are relative) with an empty
// texture cache.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied first so that a cache left by an earlier test cannot satisfy a lookup.
        g_3dsprite::Cleanup();
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        saved = buffer;
        // Texture names are resolved against the working directory, so the test works inside its
        // folder and restores the old one in TearDown.
        ASSERT_EQ(chdir(folder.Path("").c_str()), 0);
    }
    void TearDown() override
    {
        g_3dsprite::Cleanup();
        EXPECT_EQ(chdir(saved.c_str()), 0);
    }

    void Png(const std::string& name, int width, int height, uint32_t rgb)
    {
        // Each pixel is written as three bytes taken from rgb by shifts 16, 8 and 0, so 0x804020
        // gives 0x80, 0x40, 0x20.
        std::vector<unsigned char> px;
        for (int i = 0; i < width * height; i++)
            for (int shift : {16, 8, 0})
                px.push_back(static_cast<unsigned char>(rgb >> shift));
        folder.Write(name, png_writer::EncodeRgb(width, height, px));
    }

    // A scene of the model, read from a file.
    std::unique_ptr<f_scene_3ds> Scene(const w::model& m)
    {
        auto scene = std::make_unique<f_scene_3ds>();
        // Each call overwrites model.3ds. The scene is returned even when reading fails, after a
        // non-fatal expectation.
        const f_resource_result r = scene->Read(folder.Write("model.3ds", w::Build(m)).c_str());
        EXPECT_EQ(r, f_resource_ok);
        return scene;
    }

    // A cube whose one material has this first texture map.
    std::unique_ptr<f_scene_3ds> Textured(const std::vector<std::string>& textures)
    {
        // One material per texture (m0, m1, ...), but all 12 faces of the cube use m0; the others
        // exist only so that ReadTextures sees their maps.
        w::model m;
        for (size_t i = 0; i < textures.size(); i++) {
            w::material mat;
            mat.name = std::string("m").append(std::to_string(i));
            mat.texture = textures[i];
            m.materials.push_back(mat);
        }
        w::mesh cube = BoxMesh("cube", -150, -150, 0, 150, 150, 300, true);
        cube.groups = {{"m0", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
        m.meshes = {cube};
        return Scene(m);
    }

    static size_t CacheCount() { return g_3dsprite::_lCachedTextures.GetCount(); }

    test_folder folder;
    std::string saved;
};

// Copies each pixel's bytes, as many as the format uses, into the start of a zeroed uint32_t,
// stepping rows by pitch between Lock and Unlock.
std::vector<uint32_t> Pixels(f_surface* s)
{
    void* pixels = nullptr;
    long pitch = 0;
    s->Lock(pixels, pitch);
    const int bytes = F_GetFormatInfo(s->GetFormat())->bytes;
    std::vector<uint32_t> out;
    for (int y = 0; y < s->GetHeight(); y++)
        for (int x = 0; x < s->GetWidth(); x++) {
            uint32_t v = 0;
            std::memcpy(&v, static_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * pitch + x * bytes, bytes);
            out.push_back(v);
        }
    s->Unlock();
    return out;
}

size_t Count(const std::vector<uint32_t>& px, uint32_t value)
{
    size_t n = 0;
    for (uint32_t p : px)
        n += p == value;
    return n;
}

} // namespace

TEST_F(SpriteTest, AnEmptySpriteIsAllKeyColour)
{
    f_display* display = test_screen::GetDisplay();
    g_3dsprite sprite(display);
    sprite.Render();
    // Render with no scene leaves every one of the 212 × 212 = 44944 pixels at the key colour in
    // the display's format.
    const uint32_t key = display->GetColorData(0xFF00FF);
    EXPECT_EQ(sprite.GetSurface()->GetColorKey(), key);
    EXPECT_EQ(sprite.GetSurface()->GetWidth(), 212);
    EXPECT_EQ(Count(Pixels(sprite.GetSurface()), key), 212u * 212u);
}

TEST_F(SpriteTest, TextureNames)
{
    // Each case gives a map name, a slot, a variant and the one file present. HAIR.PNG in slot 0
    // with variant 2 finds hair-2.png and with variant 0 finds hair.png. In slot 1 it still finds
    // hair-1.png, and face.png takes no variant.
    struct
    {
        const char* map;
        int slot, variant;
        const char* file; // the only file present
    } const cases[] = {
        {"HAIR.PNG", 0, 2, "hair-2.png"},
        {"HAIR.PNG", 0, 0, "hair.png"},
        {"HAIR.PNG", 1, 3, "hair-1.png"},
        {"Head.png", 1, 5, "head-5.png"},
        {"perso.png", 2, 2, "perso-2.png"},
        {"SKIN.TGA", 1, 4, "skin.tga"},
        {"face.png", 0, 2, "face.png"},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty cache in its own folder, so the one file there is the
        // only one that can be found.
        g_3dsprite::Cleanup();
        test_folder files;
        ASSERT_EQ(chdir(files.Path("").c_str()), 0);
        Png(c.file, 2, 2, 0x808080);
        // Png writes into the fixture's folder; the file is moved into this case's folder.
        std::rename(folder.Path(c.file).c_str(), files.Path(c.file).c_str());
        auto scene = Textured({c.map});
        g_3dsprite sprite(test_screen::GetDisplay());
        sprite.AddScene(scene.get());
        // Set before ReadTextures: only stored.
        sprite.SetDynTextureId(c.slot, c.variant);
        EXPECT_EQ(sprite.ReadTextures(), f_resource_ok) << c.map << " " << c.file;
        ASSERT_EQ(CacheCount(), 1u);
        EXPECT_STREQ(g_3dsprite::_lCachedTextures.GetHead()->GetName(), c.file);
        sprite.RemScene(scene.get());
    }
    ASSERT_EQ(chdir(folder.Path("").c_str()), 0);
}

TEST_F(SpriteTest, TexturesOutsideTheResourcesAreNotOpened)
{
    // An absolute path, a parent reference, and a parent reference after a subfolder must all give
    // not found.
    for (const char* name : {"/etc/hostname", "../x.png", "a/../../x.png"}) {
        auto scene = Textured({name});
        g_3dsprite sprite(test_screen::GetDisplay());
        sprite.AddScene(scene.get());
        EXPECT_EQ(sprite.ReadTextures(), f_resource_not_found) << name;
        sprite.RemScene(scene.get());
    }
}

TEST_F(SpriteTest, ASecondSpriteTakesTheCachedImage)
{
    Png("hair-1.png", 4, 4, 0x804020);
    auto one = Textured({"hair.png"});
    auto two = Textured({"hair.png"});
    g_3dsprite a(test_screen::GetDisplay());
    g_3dsprite b(test_screen::GetDisplay());
    a.AddScene(one.get());
    b.AddScene(two.get());
    ASSERT_EQ(a.ReadTextures(), f_resource_ok);
    // With the file gone, the second sprite can only succeed through the image the first one
    // cached.
    ASSERT_EQ(std::remove(folder.Path("hair-1.png").c_str()), 0);
    EXPECT_EQ(b.ReadTextures(), f_resource_ok); // nothing read from the resources
    EXPECT_EQ(CacheCount(), 1u);
}

TEST_F(SpriteTest, VariantChangesAfterReadTextures)
{
    Png("hair-1.png", 2, 2, 0x101010);
    Png("hair-2.png", 2, 2, 0x202020);
    Png("face.png", 2, 2, 0x303030);
    Png("skin-1.png", 2, 2, 0x404040);
    auto scene = Textured({"hair.png", "face.png", "skin.png"});
    g_3dsprite sprite(test_screen::GetDisplay());
    sprite.AddScene(scene.get());
    ASSERT_EQ(sprite.ReadTextures(), f_resource_ok);
    EXPECT_EQ(CacheCount(), 3u);
    // With the cache emptied, a reload can be seen from the count.
    g_3dsprite::Cleanup();
    sprite.SetDynTextureId(0, 1); // unchanged: nothing happens
    EXPECT_EQ(CacheCount(), 0u);
    // Only slot 0's textures are read again, so skin.png is not reloaded.
    sprite.SetDynTextureId(0, 2); // slot 0: hair-2.png and face.png (no prefix) again
    ASSERT_EQ(CacheCount(), 2u);
    EXPECT_STREQ(g_3dsprite::_lCachedTextures.GetHead()->GetName(), "hair-2.png");
    EXPECT_STREQ(g_3dsprite::_lCachedTextures.GetTail()->GetName(), "face.png");
    sprite.SetDynTextureId(1, 9); // skin-9.png is missing: ignored
    EXPECT_EQ(CacheCount(), 2u);
}

TEST_F(SpriteTest, AnOddHeightLosesItsLastRow)
{
    // Rows red, green, blue: the even part is turned over, the last row
    // stays where it was and is not uploaded.
    std::vector<unsigned char> px = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    folder.Write("hair-1.png", png_writer::EncodeRgb(1, 3, px));
    auto scene = Textured({"hair.png"});
    g_3dsprite sprite(test_screen::GetDisplay());
    sprite.AddScene(scene.get());
    ASSERT_EQ(sprite.ReadTextures(), f_resource_ok);
    f_surface* s = g_3dsprite::_lCachedTextures.GetHead()->GetImage()->GetSurface();
    void* pixels = nullptr;
    long pitch = 0;
    s->Lock(pixels, pitch);
    const unsigned char* p = static_cast<unsigned char*>(pixels);
    // The even part, rows 0 and 1, is turned over; row 2 stays.
    const unsigned char rows[3][3] = {{0, 255, 0}, {255, 0, 0}, {0, 0, 255}};
    for (int y = 0; y < 3; y++)
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(p[y * pitch + i], rows[y][i]) << "row " << y << " byte " << i;
    s->Unlock();
    sprite.Render();
}

TEST_F(SpriteTest, OneDrawPerRunOfFacesWithOneMaterial)
{
    w::model m;
    w::material a, b;
    a.name = "A";
    b.name = "B";
    m.materials = {a, b};
    w::mesh cube = CubeMesh("cube", true);
    // Faces 0–3 and 8–11 use A and faces 4–7 use B, which gives three runs, A, B, A, and so three
    // draws from two materials.
    cube.groups = {{"A", {0, 1, 2, 3, 8, 9, 10, 11}}, {"B", {4, 5, 6, 7}}};
    m.meshes = {cube};
    auto scene = Scene(m);
    g_3dsprite sprite(test_screen::GetDisplay());
    sprite.AddScene(scene.get());
    const uint64_t before = F_GLGetDrawCount();
    sprite.Render();
    EXPECT_EQ(F_GLGetDrawCount() - before, 3u);
}

TEST_F(SpriteTest, ClipModes)
{
    // Cubes of 40 that each clip plane takes away whole; two lone vertices
    // hold the bounding box at ±100 so that placement moves nothing.
    auto model = [](bool x, bool y, bool z) {
        w::model m;
        m.meshes.push_back(BoxMesh("keep", 0, 0, 20, 40, 40, 60, true));
        if (x)
            m.meshes.push_back(BoxMesh("x", -60, 0, 20, -20, 40, 60, true));
        if (y)
            m.meshes.push_back(BoxMesh("y", 0, -60, 20, 40, -20, 60, true));
        if (z)
            m.meshes.push_back(BoxMesh("z", 50, 50, 0, 90, 90, 10, true));
        w::mesh anchors;
        anchors.name = "anchors";
        anchors.vertices = {{-100, -100, 0}, {100, 100, 60}};
        m.meshes.push_back(anchors);
        return m;
    };
    f_display* display = test_screen::GetDisplay();
    g_3dsprite sprite(display);
    // Reference image with all four cubes; each clipped image must differ from it.
    auto all = Scene(model(true, true, true));
    sprite.AddScene(all.get());
    sprite.Render();
    const std::vector<uint32_t> unclipped = Pixels(sprite.GetSurface());
    sprite.RemScene(all.get());
    struct
    {
        uint32_t mode;
        bool x, y, z;
    } const cases[] = {{1, false, true, true}, {2, true, false, true}, {3, false, false, true}, {4, true, true, false}};
    for (const auto& c : cases) {
        auto expected = Scene(model(c.x, c.y, c.z));
        // The expected image comes from clip mode 0 and a model without the cubes that the mode
        // removes.
        sprite._nClipMode = 0;
        sprite.AddScene(expected.get());
        sprite.Render();
        const std::vector<uint32_t> want = Pixels(sprite.GetSurface());
        sprite.RemScene(expected.get());
        sprite.AddScene(all.get());
        sprite._nClipMode = c.mode;
        sprite.Render();
        const std::vector<uint32_t> got = Pixels(sprite.GetSurface());
        sprite.RemScene(all.get());
        EXPECT_NE(got, unclipped) << "mode " << c.mode;
        EXPECT_EQ(got, want) << "mode " << c.mode;
    }
}

TEST_F(SpriteTest, CompositedItShowsNoMagentaAndKeepsBlack)
{
    Png("hair-1.png", 8, 8, 0x000000);
    auto scene = Textured({"hair.png"});
    f_display* display = test_screen::GetDisplay();
    g_3dsprite sprite(display);
    sprite.AddScene(scene.get());
    ASSERT_EQ(sprite.ReadTextures(), f_resource_ok);
    f_scene_vector3 turn = {0, 0, 30};
    // A turn of 30 about z; the black texture must still cover more than 1000 pixels.
    scene->SetRotation(turn);
    sprite.Render();
    EXPECT_GT(Count(Pixels(sprite.GetSurface()), display->GetColorData(0)), 1000u);
    // The engine's keyed rows (same layout) and SDL's keyed copy (another layout).
    for (f_surface_format format : {display->GetBackSurface()->GetFormat(), f_surface_format_16_rgb}) {
        f_surface window(display, 212, 212, format);
        const uint32_t grey = F_GetColorData(format, 0x808080);
        // A grey background shows where the sprite is keyed: no magenta may come through, black
        // stays, and grey remains around it.
        window.DrawRectangle(0, 0, 212, 212, grey);
        window.BlitSprite(sprite.GetSurface(), 0, 0, 0, 0, 212, 212);
        const std::vector<uint32_t> px = Pixels(&window);
        EXPECT_EQ(Count(px, F_GetColorData(format, 0xFF00FF)), 0u) << format;
        EXPECT_GT(Count(px, F_GetColorData(format, 0)), 1000u) << format;
        EXPECT_GT(Count(px, grey), 10000u) << format;
    }
}

TEST(SpriteDeathTest, RemovingASceneItDoesNotListIsAnAssertion)
{
    // The threadsafe style runs the death test in a newly started process; it must exit with code
    // 100 and the assertion message.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_3dsprite sprite(test_screen::GetDisplay());
            f_scene_3ds scene;
            sprite.RemScene(&scene);
        },
        ::testing::ExitedWithCode(100), "Assertion failed at .*g_3dsprite.cpp:[0-9]+");
}
