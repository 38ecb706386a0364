#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "f_blit_row.h"
#include "f_display.h"
#include "f_surface.h"
#include "test_pixels.h"
#include "test_screen.h"

namespace {

std::unique_ptr<f_surface> MakeSurface(int format, int w, int h)
{
    return std::make_unique<f_surface>(test_screen::GetDisplay(), w, h, static_cast<f_surface_format>(format));
}

} // namespace

TEST(SurfacePlatformTest, SurfacesReportTheLayoutTheyWereMadeIn)
{
    for (int format = 1; format <= 10; format++) {
        auto s = MakeSurface(format, 3, 2);
        EXPECT_EQ(s->GetFormat(), format);
        EXPECT_EQ(s->GetWidth(), 3);
        EXPECT_EQ(s->GetHeight(), 2);
        EXPECT_EQ(s->GetColorKey(), 0u);
    }
    f_surface screenLike(test_screen::GetDisplay(), 2, 2);
    EXPECT_EQ(screenLike.GetFormat(), f_display::GetScreenFormat());
}

TEST(SurfacePlatformDeathTest, AnUnknownLayoutIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeSurface(0, 2, 2), testing::ExitedWithCode(1), "Unsupported pixel format \\(0\\)");
    EXPECT_EXIT(MakeSurface(11, 2, 2), testing::ExitedWithCode(1), "Unsupported pixel format \\(11\\)");
}

TEST(SurfacePlatformTest, SurfacesOfAHugePageOrMoreStartClearAndCopyLikeSmallOnes)
{
    // 2 MiB and more take their memory in huge pages: sizes on both sides
    // of that line, an odd width (padded rows), and the screen's layout.
    struct
    {
        int format, w, h;
    } const cases[] = {{4, 1023, 1024}, {4, 1025, 1024}, {6, 1001, 700}, {8, 724, 724}, {8, 725, 725}, {0, 801, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + ": " + std::to_string(c.w) + " x " + std::to_string(c.h));
        auto big = c.format ? MakeSurface(c.format, c.w, c.h)
                            : std::make_unique<f_surface>(test_screen::GetDisplay(), c.w, c.h);
        const int format = big->GetFormat();
        ASSERT_EQ(big->GetWidth(), c.w);
        ASSERT_EQ(big->GetHeight(), c.h);
        EXPECT_EQ(big->GetColorKey(), 0u);
        void* pixels = nullptr;
        long pitch = 0;
        big->Lock(pixels, pitch);
        const int bytes = F_GetFormatInfo(format)->bytes;
        EXPECT_EQ(pitch, (static_cast<long>(c.w) * bytes + 3) & ~3L);
        long nonZero = 0;
        for (int y = 0; y < c.h; y++)
            for (long i = 0; i < static_cast<long>(c.w) * bytes; i++)
                nonZero += static_cast<unsigned char*>(pixels)[y * pitch + i] != 0;
        big->Unlock();
        EXPECT_EQ(nonZero, 0);

        // A copy into the far corner and back out lands where it should.
        const uint32_t grey = Pack(format, {9, 9, 9});
        auto small = MakeSurface(format, 2, 2);
        SetPixel(small.get(), 1, 1, grey);
        big->BlitOpaque(small.get(), c.w - 2, c.h - 2, 0, 0, 2, 2);
        EXPECT_EQ(GetPixel(big.get(), c.w - 1, c.h - 1), grey);
        EXPECT_EQ(GetPixel(big.get(), c.w - 2, c.h - 1), 0u);
        auto back = MakeSurface(format, 1, 1);
        back->BlitOpaque(big.get(), 0, 0, c.w - 1, c.h - 1, 1, 1);
        EXPECT_EQ(GetPixel(back.get(), 0, 0), grey);
    }
}

TEST(SurfacePlatformTest, OpaqueCopiesKeepBlackAndSpriteCopiesSkipTheKey)
{
    for (int format : {4, 6, 8, 10}) {
        SCOPED_TRACE(format);
        // In the alpha layouts the fourth byte is part of the copy: a
        // half-transparent pixel must not be blended on the way.
        const uint32_t halfAlpha = format == 10 ? 0x80000000u : 0;
        const uint32_t black = 0, grey = Pack(format, {9, 9, 9}) | halfAlpha, bg = Pack(format, {1, 2, 4});
        auto src = MakeSurface(format, 2, 1);
        SetPixel(src.get(), 0, 0, black); // the key: 0 unless set otherwise
        SetPixel(src.get(), 1, 0, grey);
        auto dst = MakeSurface(format, 3, 1);
        dst->DrawRectangle(0, 0, 3, 1, bg);
        dst->BlitOpaque(src.get(), 1, 0, 0, 0, 2, 1);
        EXPECT_EQ(GetPixel(dst.get(), 0, 0), bg);
        EXPECT_EQ(GetPixel(dst.get(), 1, 0), black);
        EXPECT_EQ(GetPixel(dst.get(), 2, 0), grey);

        dst->DrawRectangle(0, 0, 3, 1, bg);
        dst->BlitSprite(src.get(), 0, 0, 0, 0, 2, 1);
        EXPECT_EQ(GetPixel(dst.get(), 0, 0), bg);
        EXPECT_EQ(GetPixel(dst.get(), 1, 0), grey);
    }
}

TEST(SurfacePlatformTest, KeyedCopiesInsideBothSurfacesMatchSdlsClippedCopy)
{
    // A rectangle inside both surfaces goes through the engine's rows; one
    // sticking out by a pixel goes through SDL, which clips it to the same
    // pixels. Key pixels come with and without other bits outside the
    // colour masks (the fourth byte, the top bit of 15-bit pixels). Every
    // row code the processor has is forced in turn.
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 7 ^ seed << 11; };
    const int w = 37;
    for (f_blit_path path : {f_blit_path_scalar, f_blit_path_sse2, f_blit_path_avx2}) {
        if (!f_blit_row::Supports(path))
            continue;
        f_blit_row::ForcePath(path);
        for (int format = 1; format <= 10; format++) {
            SCOPED_TRACE(testing::Message() << "format " << format << " path " << path);
            const uint32_t whole = format <= 4 ? 0xFFFF : format <= 6 ? 0xFFFFFF : 0xFFFFFFFF;
            const uint32_t key = Pack(format, {5, 9, 3});
            auto src = MakeSurface(format, w + 1, 1);
            src->SetColorKey(key);
            auto viaRows = MakeSurface(format, w, 1);
            auto viaSdl = MakeSurface(format, w, 1);
            for (int x = 0; x <= w; x++) {
                uint32_t pick = next() % 4;
                SetPixel(src.get(), x, 0, pick == 0 ? key : pick == 1 ? key | (next() & whole & ~0x00FFFFFFu) : next() & whole);
                if (format <= 2 && pick == 1)
                    SetPixel(src.get(), x, 0, key | 0x8000);
                if (x < w) {
                    uint32_t d = next() & whole;
                    SetPixel(viaRows.get(), x, 0, d);
                    SetPixel(viaSdl.get(), x, 0, d);
                }
            }
            viaRows->BlitSprite(src.get(), 0, 0, 0, 0, w, 1);
            viaSdl->BlitSprite(src.get(), 0, 0, 0, 0, w + 1, 1);
            for (int x = 0; x < w; x++)
                EXPECT_EQ(GetPixel(viaRows.get(), x, 0), GetPixel(viaSdl.get(), x, 0)) << "pixel " << x;
        }
    }
    f_blit_row::ForcePath(f_blit_row::BestPath());
}

TEST(SurfacePlatformTest, CopiesConvertBetweenLayoutsAndClip)
{
    auto src = MakeSurface(4, 2, 1); // 16 bits, red high
    SetPixel(src.get(), 0, 0, Pack(4, {31, 0, 0}));
    SetPixel(src.get(), 1, 0, Pack(4, {0, 63, 0}));
    auto dst = MakeSurface(7, 2, 1); // 32 bits, blue high
    dst->BlitOpaque(src.get(), 1, 0, 0, 0, 2, 1); // SDL clips the pixel past the edge
    EXPECT_EQ(GetPixel(dst.get(), 0, 0), 0u);
    EXPECT_EQ(Unpack(7, GetPixel(dst.get(), 1, 0)), (rgb{255, 0, 0}));
}

TEST(SurfacePlatformTest, EraseFillsWithTheKey)
{
    auto s = MakeSurface(3, 2, 2);
    s->SetColorKey(0xF81F);
    s->Erase();
    EXPECT_EQ(GetPixel(s.get(), 0, 0), 0xF81Fu);
    EXPECT_EQ(GetPixel(s.get(), 1, 1), 0xF81Fu);
}

TEST(SurfacePlatformTest, ConvertCopiesEveryPixelAndKeepsItsOwnKey)
{
    auto src = MakeSurface(8, 2, 1);
    SetPixel(src.get(), 0, 0, 0);          // black, equal to the source's key 0
    SetPixel(src.get(), 1, 0, 0x00102030);
    auto target = MakeSurface(10, 2, 1);   // a layout with alpha
    target->SetColorKey(0x00FF00FF);
    target->Convert(src.get());
    EXPECT_EQ(target->GetFormat(), 10);
    EXPECT_EQ(GetPixel(target.get(), 0, 0) & 0x00FFFFFF, 0u);
    EXPECT_EQ(GetPixel(target.get(), 1, 0) & 0x00FFFFFF, 0x00102030u);

    // The black pixel came through opaque: a copy onto another surface keeps it.
    auto dst = MakeSurface(8, 2, 1);
    dst->DrawRectangle(0, 0, 2, 1, 0x00FFFFFF);
    dst->BlitSprite(target.get(), 0, 0, 0, 0, 2, 1);
    EXPECT_EQ(GetPixel(dst.get(), 0, 0), 0u);

    // Its own key still applies to keyed copies.
    SetPixel(target.get(), 1, 0, 0xFFFF00FF);
    dst->DrawRectangle(0, 0, 2, 1, 0x00777777);
    dst->BlitSprite(target.get(), 0, 0, 0, 0, 2, 1);
    EXPECT_EQ(GetPixel(dst.get(), 1, 0), 0x00777777u);
    EXPECT_EQ(target->GetColorKey(), 0x00FF00FFu);
}

TEST(SurfacePlatformDeathTest, ConvertNeedsTheSameSize)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto a = MakeSurface(8, 2, 2);
    auto b = MakeSurface(8, 2, 3);
    EXPECT_EXIT(a->Convert(b.get()), testing::ExitedWithCode(100), "Assertion failed");
}
