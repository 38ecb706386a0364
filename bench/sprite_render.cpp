// One 3D sprite rendering a character-like model: about 2,500 triangles in
// three materials with 128x128 textures, written with the 3DS writer, read
// into a scene and rendered 200 times while turning. Prints the read time,
// the median and 95th-percentile render times, and last the share of a
// 20 ms game tick that one render takes.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "f_display.h"
#include "f_scene_3ds.h"
#include "g_3dsprite.h"
#include "model3ds_writer.h"
#include "png_writer.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Milliseconds between two time points, as a double.
double Ms(clock_type::time_point from, clock_type::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A standing body of revolution, 36 slices by 35 stacks (2,520 triangles):
// hair on the top stacks, skin in the middle, the outfit below.
model3ds_writer::model Character()
{
    // 36 slices by 35 stacks is 1,260 quads of two triangles each, or 2,520 triangles, over 36 ×
    // 36 = 1,296 vertices.
    const int slices = 36, stacks = 35;
    model3ds_writer::model m;
    for (const char* name : {"hair", "skin", "perso"}) {
        model3ds_writer::material mat;
        mat.name = name;
        mat.texture = std::string(name) + ".png";
        m.materials.push_back(mat);
    }
    model3ds_writer::mesh body;
    body.name = "body";
    for (int s = 0; s <= stacks; s++) {
        const float t = static_cast<float>(s) / stacks;
        // z falls from 180 at the top ring to 0 at the bottom; the two sines vary the radius down
        // the body.
        const float z = 180 * (1 - t);
        const float r = 20 + 25 * std::sin(t * 3.14159f) + 10 * std::sin(t * 9.0f);
        for (int i = 0; i < slices; i++) {
            const float a = 2 * 3.14159f * i / slices;
            body.vertices.push_back({r * std::cos(a), r * std::sin(a), z});
            body.uvs.push_back({static_cast<float>(i) / slices, t});
        }
    }
    model3ds_writer::group groups[3] = {{"hair", {}}, {"skin", {}}, {"perso", {}}};
    // a and b lie on ring s and c and d on ring s + 1; (i + 1) % slices closes each ring, so at s
    // = 0, i = 35, b is 0 and d is 36.
    for (int s = 0; s < stacks; s++)
        for (int i = 0; i < slices; i++) {
            // The largest index, 34 × 36 + 35 + 36 = 1,295, fits in uint16_t.
            const uint16_t a = static_cast<uint16_t>(s * slices + i);
            const uint16_t b = static_cast<uint16_t>(s * slices + (i + 1) % slices);
            const uint16_t c = static_cast<uint16_t>(a + slices), d = static_cast<uint16_t>(b + slices);
            // Stacks 0 to 7 get hair, 8 to 17 skin and 18 to 34 the outfit: 576, 720 and 1,224
            // triangles.
            const int g = s < 8 ? 0 : (s < 18 ? 1 : 2);
            for (const model3ds_writer::face f : {model3ds_writer::face{a, c, d}, model3ds_writer::face{a, d, b}}) {
                // The group records a face by its position in body.faces, which is taken before
                // the push.
                groups[g].faces.push_back(static_cast<uint16_t>(body.faces.size()));
                body.faces.push_back(f);
                // Each material's faces use one smoothing bit (1, 2 or 4), so faces of different
                // materials share no bit.
                body.smoothing.push_back(1u << g);
            }
        }
    body.groups = {groups[0], groups[1], groups[2]};
    m.meshes = {body};
    return m;
}

void WriteTexture(const std::string& path, uint32_t seed)
{
    std::vector<unsigned char> px(128 * 128 * 3);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = static_cast<unsigned char>((i * seed) ^ (i >> 7));
    png_writer::WriteFile(path, png_writer::EncodeRgb(128, 128, px));
}

} // namespace

int main()
{
    // The final 0 keeps any video driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "sprite_render: %s\n", SDL_GetError());
        return 1;
    }
    char folder[] = "/tmp/sprite-render-XXXXXX";
    // Working inside the temporary folder lets every file below use a relative name.
    if (!mkdtemp(folder) || chdir(folder) != 0)
        return 1;
    model3ds_writer::Write("character.3ds", Character());
    WriteTexture("hair-1.png", 7);
    WriteTexture("skin-1.png", 13);
    WriteTexture("perso-1.png", 29);

    f_display* display = new f_display("sprite_render", 800, 600);
    display->Show();
    {
        f_scene_3ds scene;
        const auto readStart = clock_type::now();
        if (scene.Read("character.3ds") != f_resource_ok) {
            std::fprintf(stderr, "sprite_render: the model cannot be read\n");
            return 1;
        }
        const double readMs = Ms(readStart, clock_type::now());
        uint32_t triangles = 0;
        for (uint32_t i = 0; i < scene.GetMeshCount(); i++)
            triangles += scene.GetMesh(i)->GetTriangleCount();

        g_3dsprite sprite(display);
        sprite.AddScene(&scene);
        if (sprite.ReadTextures() != f_resource_ok) {
            std::fprintf(stderr, "sprite_render: the textures cannot be read\n");
            return 1;
        }
        std::vector<double> times;
        for (int i = 0; i < 200; i++) {
            // Steps of 9 degrees make a full turn every 40 frames, five turns over the 200 frames.
            scene.SetRotation({0, 0, static_cast<float>(i * 9 % 360)});
            const auto start = clock_type::now();
            sprite.Render();
            times.push_back(Ms(start, clock_type::now()));
        }
        sprite.RemScene(&scene);
        std::sort(times.begin(), times.end());
        // With 200 sorted times, the median is entry 100 and the 95th percentile entry 190.
        const double median = times[times.size() / 2];
        const double p95 = times[times.size() * 95 / 100];
        std::printf("3DS read: %.2f ms (%u triangles, %u vertices after the split)\n", readMs, triangles,
                    scene.GetMesh(0)->GetVertexCount());
        std::printf("render: median %.2f ms, 95th percentile %.2f ms over 200 frames\n", median, p95);
        // A median of 3 ms, for example, prints as 15% of the 20 ms tick.
        std::printf("sprite_render: %.2f ms per 212x212 render, %.0f%% of a 20 ms tick\n", median, median / 20 * 100);
    }
    // The block has already ended, so the scene and the sprite are destroyed before Cleanup runs
    // and before the display is deleted.
    g_3dsprite::Cleanup();
    delete display;
    SDL_Quit();
    for (const char* name : {"character.3ds", "hair-1.png", "skin-1.png", "perso-1.png"})
        unlink(name);
    // The process leaves the folder before removing it; rmdir succeeds only once the files above
    // are unlinked.
    if (chdir("/") == 0)
        rmdir(folder);
    return 0;
}
