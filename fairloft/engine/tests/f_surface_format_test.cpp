/*
 * Checks F_GetColorData, which turns a 0xRRGGBB colour into a pixel value for a numbered surface
 * layout. It also checks that the display's GetColorData agrees with it for the screen's own
 * layout.
 */
#include <gtest/gtest.h>

#include "f_display.h"
#include "f_surface_format.h"
#include "test_screen.h"

TEST(ColorDataTest, ChannelsKeepTheirTopBitsUnderTheirMasks)
{
    struct
    {
        int format;
        // Each row gives, for one layout, the expected results of the four inputs listed in the
        // comment.
        unsigned int red, green, blue, mixed; // 0xFF0000, 0x00FF00, 0x0000FF, 0x123456
    } cases[] = {
        {1, 0x001F, 0x03E0, 0x7C00, 0x28C2},
        {2, 0x7C00, 0x03E0, 0x001F, 0x08CA},
        {3, 0x001F, 0x07E0, 0xF800, 0x51A2},
        {4, 0xF800, 0x07E0, 0x001F, 0x11AA},
        {5, 0x0000FF, 0x00FF00, 0xFF0000, 0x563412},
        {6, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456},
        {7, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x56341200},
        {8, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456},
        {9, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x56341200},
        {10, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(F_GetColorData(c.format, 0xFF0000), c.red);
        EXPECT_EQ(F_GetColorData(c.format, 0x00FF00), c.green);
        EXPECT_EQ(F_GetColorData(c.format, 0x0000FF), c.blue);
        EXPECT_EQ(F_GetColorData(c.format, 0x123456), c.mixed);
        // The same colour with a nonzero top byte must give the same result.
        EXPECT_EQ(F_GetColorData(c.format, 0xFF123456), c.mixed) << "only 0xRRGGBB counts";
    }
}

TEST(ColorDataTest, TheDisplayConvertsToTheScreenLayout)
{
    f_display* display = test_screen::GetDisplay();
    int format = display->GetScreenFormat();
    ASSERT_NE(format, f_surface_format_unknown);
    EXPECT_EQ(display->GetColorData(0xFF00FF), F_GetColorData(format, 0xFF00FF));
    // Exact values are checked only when the screen is 32-bit RGB. Other layouts rely on the
    // comparison above.
    if (format == f_surface_format_32_rgb) { // the dummy driver's layout
        EXPECT_EQ(display->GetColorData(0xFF00FF), 0x00FF00FFu);
        EXPECT_EQ(display->GetColorData(0xFF0000), 0x00FF0000u);
    }
}
