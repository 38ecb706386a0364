/*
 * Test helpers for the hole tests. They register the generated data archive once, crop part of a
 * surface into a PNG file, and read the pars from the hole design files. A fixture installs a
 * display, a root window and the archive around each test, then clears the hole and sprite caches
 * after it.
 */
#include "hole_test_data.h"

#include "f_window.h"
#include "g_3dsprite.h"
#include "g_game.h"
#include "g_hole.h"
#include "test_screen.h"

#include <gtest/gtest.h>

#include "f_resource.h"

namespace hole_test_data
{
std::string DataDir()
{
    return FAIRLOFT_DATA_DIR;
}

void UseArchive()
{
    // The flag is set only after the archive is added, so a failed assertion leaves it false and a
    // later call tries again.
    static bool added = false;
    if (added)
        return;
    ASSERT_EQ(f_resource::AddArchive((DataDir() + "/data.orb").c_str()), f_resource_ok);
    added = true;
}
} // namespace hole_test_data

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "f_surface.h"
#include "png_writer.h"

void hole_test_data::SaveShot(f_surface* surface, const std::string& name, int x, int y, int w, int h)
{
    const char* env = std::getenv("FAIRLOFT_SCREENSHOT_DIR");
    const std::string folder = env && *env ? env : FAIRLOFT_DEFAULT_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    // Negative corners move to 0, and a part running past the right or bottom edge is cut back: x
    // 700 with w 200 on an 800-wide surface gives w 100.
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    w = x + w > surface->GetWidth() ? surface->GetWidth() - x : w;
    h = y + h > surface->GetHeight() ? surface->GetHeight() - y : h;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    SDL_Surface* s = surface->GetSDLSurface();
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    void* pixels = nullptr;
    long pitch = 0;
    surface->Lock(pixels, pitch);
    const int bytes = s->format->BytesPerPixel;
    for (int row = 0; row < h; row++)
        for (int col = 0; col < w; col++) {
            const unsigned char* p = static_cast<unsigned char*>(pixels) + static_cast<long>(y + row) * pitch +
                                     static_cast<long>(x + col) * bytes;
            Uint32 v = 0;
            // Pixel bytes are combined low byte first into the packed value SDL_GetRGB expects.
            for (int i = 0; i < bytes; i++)
                v |= static_cast<Uint32>(p[i]) << (8 * i);
            unsigned char* out = &rgb[(static_cast<size_t>(row) * w + col) * 3];
            SDL_GetRGB(v, s->format, &out[0], &out[1], &out[2]);
        }
    surface->Unlock();
    ASSERT_TRUE(png_writer::WriteFile(folder + "/" + name, png_writer::EncodeRgb(w, h, rgb)));
}

std::vector<int> hole_test_data::DesignedPars(const std::string& course)
{
    std::vector<int> pars;
    std::ifstream in(std::string(FAIRLOFT_HOLE_DESIGNS) + "/" + course);
    std::string line;
    // Only lines starting with "par " count, in file order; a missing file gives an empty list.
    while (std::getline(in, line))
        if (line.rfind("par ", 0) == 0)
            pars.push_back(std::stoi(line.substr(4)));
    return pars;
}

void HoleTest::SetUp()
{
    display = test_screen::GetDisplay();
    hole_test_data::UseArchive();
    // A root window is made only when none exists, so TearDown deletes only the one this test
    // made.
    if (!f_window::GetRoot())
        root = new f_window(display);
    // The hole reads its images through the controller's reader.
    savedDisplay = g_game::_lpDisplay;
    g_game::_lpDisplay = display;
}

void HoleTest::TearDown()
{
    delete root;
    g_hole::Cleanup();
    // The decoded textures are kept for the run; empty the cache after each test.
    g_3dsprite::Cleanup();
    // The display pointer saved in SetUp goes back, so later code does not see the test screen.
    g_game::_lpDisplay = savedDisplay;
}
