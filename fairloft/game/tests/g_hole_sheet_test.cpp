#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "f_image.h"
#include "f_image_loader.h"
#include "f_image_png.h"
#include "g_hole.h"
#include "hole_test_data.h"
#include "test_pixels.h"

namespace {

// The sheet decodings running ahead.
int Loaders()
{
    int n = 0;
    for (f_image_loader* loader : g_hole::_lpSheetLoader)
        n += loader != nullptr;
    return n;
}

using HoleSheet = HoleTest;

TEST_F(HoleSheet, ASheetDecodedAheadIsTheOneTheHoleShowsAndIsStartedOnce)
{
    g_hole::Cleanup();
    g_hole::PrefetchSheetOf(display, "hole1.txt");
    ASSERT_EQ(Loaders(), 1);
    const f_image_loader* loader = nullptr;
    for (f_image_loader* l : g_hole::_lpSheetLoader)
        loader = l ? l : loader;
    // Another hole of the same sheet, and a map that cannot be read, start
    // nothing more.
    g_hole::PrefetchSheetOf(display, "hole2.txt");
    g_hole::PrefetchSheetOf(display, "no-such-hole.txt");
    EXPECT_EQ(Loaders(), 1);

    {
        g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
        ASSERT_EQ(hole.ReadTxt("hole1.txt"), f_resource_ok);
        EXPECT_STREQ(loader->GetName(), hole.tileSheetName);
        hole.Show();
        EXPECT_EQ(Loaders(), 0);
        ASSERT_STREQ(g_hole::_szCachedSheetName[0], hole.tileSheetName);
        EXPECT_EQ(hole.tileSheet, g_hole::_lpCachedSheet[0]);

        // The same pixels and terrain as the sheet read on this thread.
        f_image_png direct(display);
        ASSERT_EQ(direct.Read(hole.tileSheetName), f_resource_ok);
        f_image* ahead = hole.tileSheet;
        ASSERT_EQ(ahead->GetWidth(), direct.GetWidth());
        ASSERT_EQ(ahead->GetHeight(), direct.GetHeight());
        const int w = direct.GetWidth(), h = direct.GetHeight();
        int wrong = 0;
        for (int y = 0; y < h; y += 13)
            for (int x = 0; x < w; x += 11) {
                wrong += GetPixel(ahead->GetSurface(), x, y) != GetPixel(direct.GetSurface(), x, y);
                wrong += ahead->GetAlpha()[y * w + x] != direct.GetAlpha()[y * w + x];
            }
        EXPECT_EQ(wrong, 0);
    }

    // Cached now: not decoded again.
    g_hole::PrefetchSheetOf(display, "hole1.txt");
    EXPECT_EQ(Loaders(), 0);
}

TEST_F(HoleSheet, DecodingsAheadAreBoundedAndThoseNeverTakenEndWithTheCleanup)
{
    static_assert(g_hole::kCachedSheets == 3, "the names below are one more than the slots");
    g_hole::Cleanup();
    // The three courses' sheets, then one more name than there are slots:
    // a map of the test's own naming a fourth sheet.
    const std::string fourth = folder.Write("map.txt", "3\ntilesd.png\n5\n0,0,0\n0,0,0,0\n"
                                                       "00a 00a 00a 00a 00a\n00a 00a 00a 00a 00a\n"
                                                       "00a 00a 00a 00a 00a\n00a 00a 00a 00a 00a\n"
                                                       "00a 00a 00a 00a 00a\n");
    for (const char* map : {"hole1.txt", "holeb1.txt", "holec1.txt", fourth.c_str()})
        g_hole::PrefetchSheetOf(display, map);
    // Every slot runs a decoding, and the name past them waits: none is
    // dropped for it, nor a slot taken over.
    ASSERT_EQ(Loaders(), g_hole::kCachedSheets);
    for (f_image_loader* loader : g_hole::_lpSheetLoader)
        EXPECT_STRNE(loader->GetName(), "tilesd.png");
    g_hole::Cleanup();
    EXPECT_EQ(Loaders(), 0);
}

} // namespace
