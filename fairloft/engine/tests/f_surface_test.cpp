// Pixel tables of the engine's blitters in the ten layouts: 15 and 16 bits
// (channels of 5 and 6 bits, two pixels per word) and 24 and 32 bits
// (8-bit channels), both channel orders each. The blitters' tables run on
// every row code (portable, SSE2, AVX2) the processor has, forced in turn;
// rows are long enough for whole vector turns and a rest.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "f_blit_row.h"
#include "f_surface.h"
#include "test_pixels.h"
#include "test_screen.h"

namespace {

typedef std::vector<uint32_t> row;

std::unique_ptr<f_surface> MakeSurface(int format, int w, int h)
{
    return std::make_unique<f_surface>(test_screen::GetDisplay(), w, h, static_cast<f_surface_format>(format));
}

std::unique_ptr<f_surface> MakeRow(int format, const row& pixels)
{
    auto s = MakeSurface(format, static_cast<int>(pixels.size()), 1);
    for (size_t i = 0; i < pixels.size(); i++)
        SetPixel(s.get(), static_cast<int>(i), 0, pixels[i]);
    return s;
}

row Pixels(f_surface* s)
{
    row r;
    for (int x = 0; x < s->GetWidth(); x++)
        r.push_back(GetPixel(s, x, 0));
    return r;
}

// The three blitters that move each channel of s toward a target t:
// the colour for the blends, the destination pixel for global alpha.
enum mixer
{
    opaque_blend,
    sprite_blend,
    global_alpha,
};
const char* const mixerNames[] = {"BlitOpaqueColorBlend", "BlitSpriteColorBlend", "BlitGlobalAlpha"};

void Mix(mixer m, f_surface* dst, f_surface* src, int w, int factor, uint32_t colour)
{
    switch (m) {
    case opaque_blend: dst->BlitOpaqueColorBlend(src, 0, 0, 0, 0, w, 1, factor, colour); break;
    case sprite_blend: dst->BlitSpriteColorBlend(src, 0, 0, 0, 0, w, 1, factor, colour); break;
    case global_alpha: dst->BlitGlobalAlpha(src, 0, 0, 0, 0, w, 1, factor); break;
    }
}

// A key no case below uses as a colour.
const rgb keyColour = {3, 3, 3};

struct mix_case
{
    int factor;
    rgb s, t;
    rgb first, rest; // rest: pixels blended two per word in 15/16 bits
};

// The blitters' tests, once per row code.
class SurfaceBlitTest : public testing::TestWithParam<f_blit_path>
{
protected:
    void SetUp() override
    {
        if (!f_blit_row::Supports(GetParam()))
            GTEST_SKIP() << "this build or processor lacks the path";
        f_blit_row::ForcePath(GetParam());
    }
    void TearDown() override { f_blit_row::ForcePath(f_blit_row::BestPath()); }
};

std::string PathName(const testing::TestParamInfo<f_blit_path>& info)
{
    switch (info.param) {
    case f_blit_path_scalar: return "Portable";
    case f_blit_path_sse2: return "SSE2";
    case f_blit_path_avx2: return "AVX2";
    }
    return "Unknown";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(RowCode, SurfaceBlitTest,
                         testing::Values(f_blit_path_scalar, f_blit_path_sse2, f_blit_path_avx2), PathName);

TEST_P(SurfaceBlitTest, BlendsAndGlobalAlphaMoveEachChannelTowardTheTarget)
{
    const std::vector<mix_case> wide = {
        {128, {200, 100, 50}, {0, 0, 0}, {100, 50, 25}, {100, 50, 25}},
        {256, {200, 100, 50}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {0, {200, 100, 50}, {9, 9, 9}, {200, 100, 50}, {200, 100, 50}},
        // The division rounds toward minus infinity: 255 − 63.75 gives 191.
        {64, {0, 255, 10}, {255, 0, 10}, {63, 191, 10}, {63, 191, 10}},
        {300, {200, 100, 50}, {1, 2, 4}, {1, 2, 4}, {1, 2, 4}},
        {-5, {200, 100, 50}, {1, 2, 4}, {200, 100, 50}, {200, 100, 50}},
    };
    const std::vector<mix_case> narrow = {
        {128, {20, 10, 31}, {0, 31, 0}, {10, 20, 15}, {10, 20, 15}},
        {256, {5, 6, 7}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {0, {5, 6, 7}, {31, 31, 31}, {5, 6, 7}, {5, 6, 7}},
        // A factor not divisible by 4: the word path may come out one higher.
        {255, {0, 0, 0}, {31, 31, 31}, {30, 30, 30}, {31, 31, 31}},
        {300, {5, 6, 7}, {31, 0, 9}, {31, 0, 9}, {31, 0, 9}},
    };
    const rgb junk = {7, 7, 7}, sentinel = {1, 2, 4};
    for (mixer m : {opaque_blend, sprite_blend, global_alpha})
        for (int format = 1; format <= 10; format++)
            for (const mix_case& c : format <= 4 ? narrow : wide)
                for (int w : {35, 17, 3, 1, 0}) {
                    SCOPED_TRACE(testing::Message() << mixerNames[m] << " format " << format << " factor "
                                                    << c.factor << " width " << w);
                    // The fourth byte of 32-bit pixels is never read and written as 0.
                    const uint32_t extra = FourthByte(format);
                    uint32_t s = Pack(format, c.s) | extra;
                    auto src = MakeRow(format, row(35, s));
                    src->SetColorKey(Pack(format, keyColour));
                    uint32_t before = m == global_alpha ? Pack(format, c.t) | extra : Pack(format, junk) | extra;
                    row expected(35, before);
                    expected.push_back(Pack(format, sentinel));
                    auto dst = MakeRow(format, expected);
                    Mix(m, dst.get(), src.get(), w, c.factor, Pack(format, c.t));
                    for (int i = 0; i < w; i++)
                        expected[i] = Pack(format, i == 0 ? c.first : c.rest);
                    EXPECT_EQ(Pixels(dst.get()), expected);
                }
}

TEST_P(SurfaceBlitTest, KeyedBlitsKeepTheDestinationUnderKeyPixels)
{
    // Seven pixels: the first alone, then words (key, a), (a, key), (key,
    // key); five times over for the vector turns.
    const rgb a = {10, 20, 30}, d = {30, 10, 0};
    const rgb mixed = {20, 15, 15};  // a halfway to d
    const rgb keyMixed = {16, 6, 1}; // the key halfway to d
    for (mixer m : {opaque_blend, sprite_blend, global_alpha})
        for (int format = 1; format <= 10; format++) {
            SCOPED_TRACE(testing::Message() << mixerNames[m] << " format " << format);
            uint32_t pa = Pack(format, a), key = Pack(format, keyColour);
            // A key pixel matches whatever its fourth byte holds.
            uint32_t pk = key | FourthByte(format);
            const row pattern = {pa, pk, pa, pa, pk, pk, pk};
            row source;
            for (int i = 0; i < 5; i++)
                source.insert(source.end(), pattern.begin(), pattern.end());
            auto src = MakeRow(format, source);
            src->SetColorKey(key);
            uint32_t pd = Pack(format, d);
            const int w = static_cast<int>(source.size());
            auto dst = MakeRow(format, row(w, pd));
            Mix(m, dst.get(), src.get(), w, 128, pd);
            uint32_t pm = Pack(format, mixed);
            uint32_t under = m == opaque_blend ? Pack(format, keyMixed) : pd;
            row expected;
            for (uint32_t p : source)
                expected.push_back(p == pa ? pm : under);
            EXPECT_EQ(Pixels(dst.get()), expected);
        }
}

TEST_P(SurfaceBlitTest, LocalAlphaCombinesEachPixelsTransparencyWithTheFactor)
{
    struct local_case
    {
        int factor;
        short entry;
        rgb expect;
    };
    // T[i] = 256 − (256 − f)(256 − i)/256: f 0 uses the entries as they are,
    // f 256 hides everything; out-of-range entries are clamped.
    const rgb ws = {200, 100, 50}, wd = {0, 0, 0};
    const std::vector<local_case> wide = {
        {0, 0, ws}, {0, 128, {100, 50, 25}}, {0, 256, wd}, {256, 0, wd},
        {128, 128, {50, 25, 12}}, {0, 300, wd}, {0, -1, ws},
    };
    const rgb ns = {20, 10, 31}, nd = {0, 31, 0};
    const std::vector<local_case> narrow = {
        {0, 0, ns}, {0, 128, {10, 20, 15}}, {0, 256, nd}, {256, 0, nd},
        {128, 128, {5, 25, 7}}, {0, 300, nd}, {0, -1, ns},
    };
    for (int format = 1; format <= 10; format++)
        for (const local_case& c : format <= 4 ? narrow : wide) {
            SCOPED_TRACE(testing::Message() << "format " << format << " factor " << c.factor << " entry "
                                            << c.entry);
            // Pairs of a pixel and a key pixel, 19 of them for the vector turns.
            const int pairs = 19;
            uint32_t key = Pack(format, keyColour);
            uint32_t pd = Pack(format, format <= 4 ? nd : wd) | FourthByte(format);
            row source, before, expected;
            std::vector<short> map;
            for (int i = 0; i < pairs; i++) {
                source.insert(source.end(), {Pack(format, format <= 4 ? ns : ws), key});
                before.insert(before.end(), {pd, pd});
                // Written pixels lose the fourth byte; the key pixel's stays.
                expected.insert(expected.end(), {Pack(format, c.expect), pd});
                map.insert(map.end(), {c.entry, 0});
            }
            auto src = MakeRow(format, source);
            src->SetColorKey(key);
            auto dst = MakeRow(format, before);
            dst->BlitLocalAlpha(src.get(), 0, 0, 0, 0, 2 * pairs, 1, c.factor, map.data());
            EXPECT_EQ(Pixels(dst.get()), expected);
        }
}

TEST_P(SurfaceBlitTest, LocalAlphaReadsTheMapEntryOfEachSourcePixel)
{
    const uint32_t s = 0x00C86432, d = 0x00102030;
    auto src = MakeSurface(8, 3, 2);
    auto dst = MakeSurface(8, 3, 2);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) {
            SetPixel(src.get(), x, y, s);
            SetPixel(dst.get(), x, y, d);
        }
    src->SetColorKey(0x00FF00FF);
    const short map[] = {256, 256, 256, 256, 0, 256}; // rows of the source's width
    dst->BlitLocalAlpha(src.get(), 1, 0, 1, 1, 2, 1, 0, map);
    EXPECT_EQ(GetPixel(dst.get(), 1, 0), s);
    EXPECT_EQ(GetPixel(dst.get(), 2, 0), d);
    EXPECT_EQ(GetPixel(dst.get(), 0, 0), d);
    EXPECT_EQ(GetPixel(dst.get(), 1, 1), d);
}

TEST(SurfaceBlitOutTest, BlitOutPunchesTheSourceShapeAsTheDestinationKey)
{
    for (int format = 1; format <= 10; format++) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const bool fifteen = format <= 2;
        uint32_t k = Pack(format, keyColour), a = Pack(format, {9, 9, 9}), x = Pack(format, {5, 6, 7});
        uint32_t dstKey = Pack(format, {31, 0, 31});
        auto src = MakeRow(format, {k, a, k | FourthByte(format), a});
        auto dst = MakeRow(format, {x, x, x, x});
        // 15-bit layouts compare and write keys on their low 15 bits only.
        src->SetColorKey(fifteen ? k | 0x8000 : k);
        dst->SetColorKey(fifteen ? dstKey | 0x8000 : dstKey);
        dst->BlitOut(src.get(), 0, 0, 0, 0, 4, 1);
        EXPECT_EQ(Pixels(dst.get()), (row{x, dstKey, x, dstKey}));
    }
}

TEST(SurfaceDrawTest, RectanglesInsideTheSurfaceAreFilledAndOthersDropped)
{
    struct
    {
        int x, y, w, h;
        bool drawn;
    } cases[] = {
        {1, 1, 2, 2, true}, {2, 0, 2, 3, true},  {3, 0, 2, 2, false}, {0, 2, 2, 2, false},
        {-1, 0, 2, 2, false}, {0, -1, 2, 2, false}, {0, 0, 0, 2, false}, {0, 0, 2, 0, false},
    };
    for (int format = 1; format <= 10; format++)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << format << " rect " << c.x << "," << c.y << " " << c.w
                                            << "x" << c.h);
            auto s = MakeSurface(format, 4, 3);
            const uint32_t bg = Pack(format, {1, 2, 4}), fill = Pack(format, {30, 20, 10}) | FourthByte(format);
            std::vector<short> map(12, 99);
            s->DrawRectangle(0, 0, 4, 3, bg);
            s->DrawRectangleLocalAlpha(c.x, c.y, c.w, c.h, fill, 300, map.data());
            for (int y = 0; y < 3; y++)
                for (int x = 0; x < 4; x++) {
                    bool inside = c.drawn && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                    EXPECT_EQ(GetPixel(s.get(), x, y), inside ? fill : bg) << x << "," << y;
                    EXPECT_EQ(map[y * 4 + x], inside ? 256 : 99) << x << "," << y;
                }
        }
}

TEST(SurfaceDrawTest, TheMapTakesAlphaClampedToItsRange)
{
    auto s = MakeSurface(8, 2, 1);
    short map[2] = {5, 5};
    s->DrawRectangleLocalAlpha(0, 0, 1, 1, 0, -7, map);
    s->DrawRectangleLocalAlpha(1, 0, 1, 1, 0, 128, map);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 128);
}

TEST(SurfaceBlitDeathTest, RectanglesOutsideEitherSurfaceOrMixedPixelSizesAreMisuse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto small = MakeSurface(8, 4, 4);
    auto big = MakeSurface(8, 8, 8);
    auto narrow = MakeSurface(4, 8, 8);
    EXPECT_EXIT(big->BlitGlobalAlpha(small.get(), 0, 0, 1, 0, 4, 4, 0), testing::ExitedWithCode(100), "Assertion");
    EXPECT_EXIT(small->BlitOpaqueColorBlend(big.get(), 1, 1, 0, 0, 4, 4, 0, 0), testing::ExitedWithCode(100),
                "Assertion");
    EXPECT_EXIT(narrow->BlitOut(big.get(), 0, 0, 0, 0, 2, 2), testing::ExitedWithCode(100), "Assertion");
}
