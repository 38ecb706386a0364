#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "test_files.h"

// The generated game data for the hole tests.
namespace hole_test_data
{
// Registers the generated archive once for the test program.
void UseArchive();
std::string DataDir();
} // namespace hole_test_data

class f_surface;

namespace hole_test_data
{
// Writes the part (x, y, w, h) of a surface as "<screenshots>/<name>",
// clipped to the surface.
// The pars of a course's hole designs, in hole order.
std::vector<int> DesignedPars(const std::string& course);
void SaveShot(f_surface* surface, const std::string& name, int x, int y, int w, int h);
} // namespace hole_test_data

class f_display;
class f_window;

// A test over the generated holes: the test screen, the archive, a root
// window, and the display the hole reads its images through; the hole's and
// the sprites' caches are emptied after each test.
class HoleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    f_display* display = nullptr;
    f_window* root = nullptr;
    f_display* savedDisplay = nullptr;
    test_folder folder;
};
