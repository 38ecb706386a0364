// Each vector path's row code (SSE2, AVX2) against the portable one: the
// same pixels, bit for bit, on random rows of every length up to a few
// vector widths, at every byte offset, in the ten layouts. A path the
// processor lacks is skipped.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "f_blit_row.h"
#include "f_surface_format.h"

namespace {

const int maxPixels = 70; // two AVX2 turns of 16-bit pixels and a rest
// Offsets 0 to 15 put the start of a row at each byte position within 16 bytes.
const int maxOffset = 15;

struct row_pair
{
    // Both destinations start as the same random bytes, so a byte written by one path and not by
    // the other makes the buffers differ.
    std::vector<uint8_t> src, scalarDst, vectorDst;
    // Per-pixel values for LocalAlpha, mostly 0 to 256 but some below 0 and some above 256.
    std::vector<short> map;
};

class BlitRowTest : public testing::Test
{
protected:
    // A fixed seed gives the same rows on every run, so a failure repeats.
    std::mt19937 random{20240513};

    uint32_t Next() { return static_cast<uint32_t>(random()); }

    // A key of the layout's colour bits; about a third of the source pixels
    // are the key, half of those with other bits outside the colour masks
    // (the fourth byte, or the top bit of 15-bit pixels) to show which bits
    // a match reads.
    row_pair MakeRows(int format, uint32_t key)
    {
        const f_surface_format_info* info = F_GetFormatInfo(format);
        const uint32_t colour = info->red | info->green | info->blue;
        const int bytes = info->bytes;
        row_pair r;
        // Eight spare pixels plus room for the offset leave bytes before and after every row;
        // these are compared too, so a path that writes outside n pixels fails.
        r.src.resize((maxPixels + 8) * bytes + maxOffset);
        r.scalarDst.resize(r.src.size());
        for (size_t i = 0; i < r.src.size(); i++) {
            r.src[i] = static_cast<uint8_t>(Next());
            r.scalarDst[i] = static_cast<uint8_t>(Next());
        }
        for (size_t p = 0; p + bytes <= r.src.size(); p += bytes)
            if (Next() % 3 == 0) {
                uint32_t v = key & colour;
                if (Next() % 2)
                    v |= Next() & ~colour;
                std::memcpy(&r.src[p], &v, bytes); // little-endian, as the layouts are read here
            }
        r.vectorDst = r.scalarDst;
        r.map.resize(maxPixels + 8);
        for (short& m : r.map) {
            uint32_t pick = Next() % 8;
            // One pick in eight gives 0 down to −299, one gives 256 to 555, and the other six give
            // 0 to 256; for example, pick 1 with Next() % 300 = 10 gives 266.
            m = static_cast<short>(pick == 0 ? -int(Next() % 300) : pick == 1 ? 256 + Next() % 300 : Next() % 257);
        }
        return r;
    }

    uint32_t MakeKey(int format)
    {
        const f_surface_format_info* info = F_GetFormatInfo(format);
        // The key keeps only the layout's colour bits.
        return Next() & (info->red | info->green | info->blue);
    }
};

// Factors at and around 0, 128 and 256, and a few in between.
const int factors[] = {0, 1, 3, 4, 127, 128, 129, 200, 255, 256};

class BlitRowPathTest : public BlitRowTest, public testing::WithParamInterface<f_blit_path>
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp means no test body calls a path that the build or processor cannot
        // run.
        if (!f_blit_row::Supports(GetParam()))
            GTEST_SKIP() << "this build or processor lacks the path";
    }
};

std::string PathName(const testing::TestParamInfo<f_blit_path>& info)
{
    return info.param == f_blit_path_avx2 ? "AVX2" : "SSE2";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(VectorPaths, BlitRowPathTest, testing::Values(f_blit_path_sse2, f_blit_path_avx2),
                         PathName);

TEST_P(BlitRowPathTest, MixRowsMatchThePortableCode)
{
    // Formats 1 to 10 are the ten layouts. The two low bits of variant set keyed and
    // targetIsDestination, so four variants cover every combination.
    for (int format = 1; format <= 10; format++)
        for (int variant = 0; variant < 4; variant++) {
            const bool keyed = variant & 1, targetIsDestination = variant & 2;
            for (int f : factors)
                for (int n = 0; n <= maxPixels; n++) {
                    // A new offset, key, colour and rows are drawn for each call, and both paths
                    // get the same inputs.
                    const int offset = static_cast<int>(Next() % (maxOffset + 1));
                    const uint32_t key = MakeKey(format), colour = Next();
                    SCOPED_TRACE(testing::Message() << "format " << format << " keyed " << keyed << " target d "
                                                    << targetIsDestination << " f " << f << " n " << n
                                                    << " offset " << offset);
                    row_pair r = MakeRows(format, key);
                    // The portable path writes into its own copy, with the same source, offset and
                    // arguments as the vector path.
                    f_blit_row::Mix(f_blit_path_scalar, format, keyed, targetIsDestination, &r.src[offset],
                                    &r.scalarDst[offset], n, f, key, colour);
                    f_blit_row::Mix(GetParam(), format, keyed, targetIsDestination, &r.src[offset],
                                    &r.vectorDst[offset], n, f, key, colour);
                    // The whole buffers are compared, including the bytes before the offset and
                    // after n pixels.
                    ASSERT_EQ(r.vectorDst, r.scalarDst);
                }
        }
}

TEST_P(BlitRowPathTest, LocalAlphaRowsMatchThePortableCode)
{
    for (int format = 1; format <= 10; format++)
        for (int f : factors) {
            int table[257];
            for (int i = 0; i <= 256; i++)
                table[i] = 256 - (((256 - f) * (256 - i)) >> 8);
            for (int n = 0; n <= maxPixels; n++) {
                const int offset = static_cast<int>(Next() % (maxOffset + 1));
                const uint32_t key = MakeKey(format);
                SCOPED_TRACE(testing::Message() << "format " << format << " f " << f << " n " << n << " offset "
                                                << offset);
                row_pair r = MakeRows(format, key);
                // The map start moves by 0 to 7 entries; since the map has maxPixels + 8 = 78
                // entries, at least 71 remain for up to 70 pixels.
                const short* m = &r.map[Next() % 8];
                f_blit_row::LocalAlpha(f_blit_path_scalar, format, &r.src[offset], &r.scalarDst[offset], m, n, f,
                                       table, key);
                f_blit_row::LocalAlpha(GetParam(), format, &r.src[offset], &r.vectorDst[offset], m, n, f,
                                       table, key);
                ASSERT_EQ(r.vectorDst, r.scalarDst);
            }
        }
}

TEST_P(BlitRowPathTest, KeyedCopyRowsMatchThePortableCode)
{
    for (int format = 1; format <= 10; format++) {
        const f_surface_format_info* info = F_GetFormatInfo(format);
        // The full width of one pixel: 0xFFFF for two-byte layouts, 0xFFFFFF for three-byte and
        // 0xFFFFFFFF for four-byte layouts.
        const uint32_t whole = info->bytes == 4 ? 0xFFFFFFFFu : info->bytes == 3 ? 0xFFFFFFu : 0xFFFFu;
        const uint32_t colour = info->red | info->green | info->blue;
        // Masks as the keyed copy passes them, and a key wider than the
        // pixel, which no pixel matches.
        const struct
        {
            uint32_t compare, write, extraKey;
        } masks[] = {{whole, whole, 0}, {colour, colour, 0}, {~info->alpha & whole, whole, 0}, {~0u, whole, 1u << 24}};
        for (const auto& mk : masks)
            for (int n = 0; n <= maxPixels; n++) {
                const int offset = static_cast<int>(Next() % (maxOffset + 1));
                const uint32_t key = MakeKey(format);
                SCOPED_TRACE(testing::Message() << "format " << format << " compare " << std::hex << mk.compare
                                                << " write " << mk.write << std::dec << " n " << n << " offset "
                                                << offset);
                row_pair r = MakeRows(format, key);
                f_blit_row::KeyedCopy(f_blit_path_scalar, format, &r.src[offset], &r.scalarDst[offset], n,
                                      key | mk.extraKey, mk.compare, mk.write);
                f_blit_row::KeyedCopy(GetParam(), format, &r.src[offset], &r.vectorDst[offset], n,
                                      key | mk.extraKey, mk.compare, mk.write);
                ASSERT_EQ(r.vectorDst, r.scalarDst);
            }
    }
}
