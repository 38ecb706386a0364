#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "f_display.h"
#include "f_gl_platform.h"
#include "f_glcontext.h"
#include "f_surface.h"
#include "test_screen.h"

namespace {

uint32_t PixelAt(f_surface* s, int x, int y)
{
    void* pixels = nullptr;
    long pitch = 0;
    s->Lock(pixels, pitch);
    const f_surface_format_info* info = F_GetFormatInfo(s->GetFormat());
    const unsigned char* p = static_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * pitch + x * info->bytes;
    uint32_t v = 0;
    std::memcpy(&v, p, info->bytes);
    s->Unlock();
    return v;
}

} // namespace

TEST(GlContextTest, SurfacesHaveTheContextSizeAndTheirFormats)
{
    f_display* display = test_screen::GetDisplay();
    f_glcontext context(display, 212, 212);
    EXPECT_EQ(context.GetTargetSurface()->GetWidth(), 212);
    EXPECT_EQ(context.GetTargetSurface()->GetHeight(), 212);
    EXPECT_EQ(context.GetTargetSurface()->GetFormat(), display->GetBackSurface()->GetFormat());
    EXPECT_EQ(context.GetWorkSurface()->GetWidth(), 212);
    EXPECT_EQ(context.GetWorkSurface()->GetHeight(), 212);
    EXPECT_EQ(context.GetWorkSurface()->GetFormat(), f_surface_format_32_rgb);
}

TEST(GlContextTest, ClearColourReachesEveryTargetPixel)
{
    f_display* display = test_screen::GetDisplay();
    f_glcontext context(display, 212, 212);
    struct
    {
        float r, g, b;
        uint32_t rgb;
    } const cases[] = {{1, 0, 0, 0xFF0000}, {0, 0, 0, 0x000000}, {1, 0, 1, 0xFF00FF}};
    for (const auto& c : cases) {
        // A target key of 0 must not keep stale pixels where the frame is black.
        context.GetTargetSurface()->DrawRectangle(0, 0, 212, 212, display->GetColorData(0x123456));
        context.SetCurrent();
        F_GLClearColour(c.r, c.g, c.b, 1);
        context.UnsetCurrent();
        context.Flush();
        const uint32_t expected = display->GetColorData(c.rgb);
        int wrong = 0;
        for (int y = 0; y < 212; y++)
            for (int x = 0; x < 212; x++)
                wrong += PixelAt(context.GetTargetSurface(), x, y) != expected;
        EXPECT_EQ(wrong, 0) << std::hex << c.rgb;
        // The work surface's fourth byte is 0 whatever alpha GL kept.
        EXPECT_EQ(PixelAt(context.GetWorkSurface(), 5, 5), F_GetColorData(f_surface_format_32_rgb, c.rgb));
    }
}

TEST(GlContextTest, ContextsMadeAfterTheEarlyStartDrawOnThisThread)
{
    // The start runs on a thread of its own and leaves the display to this
    // one: contexts made here (the first waits for it) draw as before.
    f_glcontext::StartEarly(64);
    f_glcontext::StartEarly(64); // while it runs: nothing more
    f_display* display = test_screen::GetDisplay();
    for (int i = 0; i < 2; i++) {
        f_glcontext context(display, 64, 64);
        context.SetCurrent();
        F_GLClearColour(0, 0, 0, 1);
        F_GLDrawFlatQuad(-1, -1, 1, 1, 0, 0, 1);
        context.UnsetCurrent();
        context.Flush();
        EXPECT_EQ(PixelAt(context.GetTargetSurface(), 32, 32), display->GetColorData(0x0000FF));
    }
    f_glcontext::FinishEarlyStart();
    f_glcontext::StartEarly(64); // the display is started: nothing
    f_glcontext::FinishEarlyStart();
}

TEST(GlContextTest, RowZeroIsTheTop)
{
    f_display* display = test_screen::GetDisplay();
    f_glcontext context(display, 64, 64);
    context.SetCurrent();
    F_GLClearColour(0, 0, 0, 1);
    F_GLDrawFlatQuad(-1, 0, 1, 1, 0, 1, 0); // the upper half in GL's frame
    context.UnsetCurrent();
    context.Flush();
    EXPECT_EQ(PixelAt(context.GetTargetSurface(), 10, 5), display->GetColorData(0x00FF00));
    EXPECT_EQ(PixelAt(context.GetTargetSurface(), 10, 58), display->GetColorData(0x000000));
}

TEST(GlContextTest, ContextsShareNoTextures)
{
    f_display* display = test_screen::GetDisplay();
    f_glcontext a(display, 8, 8);
    f_glcontext b(display, 8, 8);
    const unsigned char rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    a.SetCurrent();
    F_GLUploadTexture(4711, 2, 2, rgb);
    EXPECT_TRUE(F_GLIsTexture(4711));
    a.UnsetCurrent();
    b.SetCurrent();
    EXPECT_FALSE(F_GLIsTexture(4711));
    b.UnsetCurrent();
}

TEST(GlContextDeathTest, AGlFailureIsTheEngineAssertion)
{
    // A context of no size cannot be made: the engine's assertion, exit 100.
    // Mesa's threads make the forking style unsafe.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({ f_glcontext context(nullptr, 0, 0); }, ::testing::ExitedWithCode(100),
                "Assertion failed at .*f_glcontext_platform.cpp:[0-9]+");
}

TEST(GlContextDeathTest, AProgramEndingDuringTheEarlyStartEndsWithItsOwnCode)
{
    // A fatal message during the game's start-up ends it with exit() while
    // the start may still run: its code must stay the program's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            f_glcontext::StartEarly(64);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(GlContextDeathTest, WithoutAWorkingEglCheckUsableSaysWhatFailed)
{
    // Each run in a process of its own: the driver reads its settings once.
    // (Without any EGL library at all is the program's own test: the list of
    // libraries is read when the program loads.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct
    {
        const char* name;
        const char* value;
    } const settings[] = {{"LIBGL_DRIVERS_PATH", "/nonexistent"}, {"GALLIUM_DRIVER", "bogus"}};
    for (const auto& setting : settings) {
        for (bool early : {false, true}) {
            SCOPED_TRACE(std::string(setting.name) + (early ? " after the early start" : " on this thread"));
            EXPECT_EXIT(
                {
                    setenv(setting.name, setting.value, 1);
                    if (early)
                        f_glcontext::StartEarly(64);
                    std::string error;
                    const bool usable = f_glcontext::CheckUsable(error);
                    std::fprintf(stderr, "usable %d: %s|\n", usable, error.c_str());
                    std::_Exit(usable ? 0 : 1);
                },
                ::testing::ExitedWithCode(1),
                "usable 0: Fairloft needs OpenGL through EGL, which does not start here: [^\n]+\\.\\|");
        }
    }
}
