/*
 * Tests f_image_png reading PNG files that png_writer writes into a test folder. It checks the
 * colour key, which is magenta, the top-left colour of these files, and the separate alpha plane
 * for RGBA files. It checks exact pixels in each of the ten target layouts, with and without
 * interlacing, and an RGB file with a transparent colour. It also covers bad files and size
 * limits, the header-only Check, a copy that keeps the surface, and the formats that make the
 * reader exit the process. Each test writes its files, reads them with a fresh image on the shared
 * screen, and compares the surface and the alpha plane.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "f_display.h"
#include "f_image_png.h"
#include "f_surface.h"
#include "png_writer.h"
#include "test_files.h"
#include "test_pixels.h"
#include "test_screen.h"

namespace {

using bytes = std::vector<unsigned char>;

// A 2×2 RGBA picture: magenta, red / green, blue, with alphas 10, 20, 30, 40.
const bytes kRgba = {255, 0, 255, 10, 255, 0, 0, 20, 0, 255, 0, 30, 0, 0, 255, 40};

std::string Rgb2x2()
{
    // RGB rows of magenta and red, then green and blue: kRgba without its alpha.
    return png_writer::EncodeRgb(2, 2, {255, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255});
}

// The IHDR of a PNG with another width and height, its CRC made right.
std::string WithSize(std::string png, uint32_t w, uint32_t h)
{
    // The IHDR width is at bytes 16 to 19 and the height at 20 to 23, most significant byte first.
    // They follow the 8-byte signature and the chunk's length and type.
    for (int i = 0; i < 4; i++) {
        png[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12. It is stored
    // most significant byte first at bytes 29 to 32.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; i++)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

uint32_t ColourBits(int format, uint32_t pixel)
{
    const f_surface_format_info* info = F_GetFormatInfo(format);
    // Only the colour bits are compared, because the other bits differ between layouts.
    return pixel & (info->red | info->green | info->blue);
}

} // namespace

TEST(ImagePngTest, RgbaGetsItsTopLeftKeyAndAnAlphaPlaneInRowOrder)
{
    test_folder folder;
    f_image_png image(test_screen::GetDisplay());
    ASSERT_EQ(image.Read(folder.Write("a.png", png_writer::EncodeRgba(2, 2, kRgba)).c_str()), f_resource_ok);
    f_surface* s = image.GetSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetFileBits(), 32);
    const int format = s->GetFormat();
    EXPECT_EQ(format, test_screen::GetDisplay()->GetBackSurface()->GetFormat());
    // The key is compared through the colour masks only, against magenta converted to the
    // surface's layout.
    EXPECT_EQ(ColourBits(format, s->GetColorKey()), F_GetColorData(format, 0xFF00FF));
    ASSERT_NE(image.GetAlpha(), nullptr);
    // The alphas come out in row order: top-left, top-right, bottom-left, bottom-right.
    EXPECT_EQ(bytes(image.GetAlpha(), image.GetAlpha() + 4), (bytes{10, 20, 30, 40}));
}

TEST(ImagePngTest, RgbHasAKeyAndNoAlpha)
{
    test_folder folder;
    f_image_png image(test_screen::GetDisplay());
    ASSERT_EQ(image.Read(folder.Write("a.png", Rgb2x2()).c_str()), f_resource_ok);
    EXPECT_EQ(image.GetAlpha(), nullptr);
    EXPECT_EQ(image.GetFileBits(), 24);
    const int format = image.GetSurface()->GetFormat();
    EXPECT_EQ(ColourBits(format, image.GetSurface()->GetColorKey()), F_GetColorData(format, 0xFF00FF));
}

TEST(ImagePngTest, KnownPixelsDecodeExactlyInEveryTargetLayout)
{
    test_folder folder;
    const uint32_t colours[] = {0xFF00FF, 0x123456, 0xFFFFFF, 0x000000, 0x80C040, 0x0408F0};
    bytes rgb, rgba;
    for (uint32_t c : colours) {
        // Each colour is split into R, G and B bytes, high byte first, and RGBA adds an alpha of
        // 0x7F; for example, 0x123456 gives 12 34 56 7F.
        for (int shift : {16, 8, 0}) {
            rgb.push_back(static_cast<unsigned char>(c >> shift));
            rgba.push_back(static_cast<unsigned char>(c >> shift));
        }
        rgba.push_back(0x7F);
    }
    png_writer::options plain, interlaced, interlacedRgba;
    interlaced.interlaced = true;
    interlacedRgba.interlaced = true;
    interlacedRgba.colourType = 6;
    const std::string files[] = {
        folder.Write("rgb.png", png_writer::EncodeRgb(3, 2, rgb)),
        folder.Write("rgba.png", png_writer::EncodeRgba(3, 2, rgba)),
        folder.Write("interlaced.png", png_writer::Encode(3, 2, rgb, interlaced)),
        folder.Write("interlaced-rgba.png", png_writer::Encode(3, 2, rgba, interlacedRgba)),
    };
    for (const std::string& file : files)
        for (int format = 1; format <= 10; format++) {
            SCOPED_TRACE(file + " in format " + std::to_string(format));
            f_image_png image(test_screen::GetDisplay(), static_cast<f_surface_format>(format));
            ASSERT_EQ(image.Read(file.c_str()), f_resource_ok);
            const f_surface_format_info* info = F_GetFormatInfo(format);
            for (int i = 0; i < 6; i++) {
                // Pixel i is at column i % 3 and row i / 3 of the 3×2 picture; for example, pixel
                // 4 is at (1, 1).
                const uint32_t pixel = GetPixel(image.GetSurface(), i % 3, i / 3);
                EXPECT_EQ(ColourBits(format, pixel), F_GetColorData(format, colours[i])) << "pixel " << i;
                // The fourth byte of 32-bit layouts: opaque where the layout
                // has alpha (the file's alpha goes to the plane), else 0.
                if (info->bytes == 4) {
                    EXPECT_EQ(pixel & ~(info->red | info->green | info->blue), info->alpha) << "pixel " << i;
                }
            }
            if (file.find("rgba") != std::string::npos) {
                ASSERT_NE(image.GetAlpha(), nullptr);
                // Six alpha bytes, one per pixel, all 0x7F as written.
                EXPECT_EQ(bytes(image.GetAlpha(), image.GetAlpha() + 6), bytes(6, 0x7F));
            } else {
                EXPECT_EQ(image.GetAlpha(), nullptr);
            }
        }
}

TEST(ImagePngTest, RgbWithATransparencyChunkIsReadAsRgba)
{
    test_folder folder;
    png_writer::options how;
    how.transparentRgb = 0x00FF00;
    const std::string file = folder.Write("t.png", png_writer::Encode(2, 1, {0, 255, 0, 1, 2, 3}, how));
    // Through a converted 24-bit surface and straight into a 32-bit one.
    for (f_surface_format format : {f_surface_format_24_rgb, f_surface_format_32_rgb}) {
        SCOPED_TRACE(format);
        f_image_png image(test_screen::GetDisplay(), format);
        ASSERT_EQ(image.Read(file.c_str()), f_resource_ok);
        ASSERT_NE(image.GetAlpha(), nullptr);
        // The pixel that matches the transparent colour 0x00FF00 gets alpha 0, and the other pixel
        // gets 255.
        EXPECT_EQ(image.GetAlpha()[0], 0);
        EXPECT_EQ(image.GetAlpha()[1], 255);
        // In both layouts the raw value of the second pixel, written as 1, 2, 3, is 0x010203.
        EXPECT_EQ(GetPixel(image.GetSurface(), 1, 0), 0x010203u);
    }
}

TEST(ImagePngTest, BadFilesGiveResultsAndKeepNoBlock)
{
    test_folder folder;
    const std::string good = png_writer::EncodeRgba(2, 2, kRgba);
    struct
    {
        const char* what;
        std::string file; // empty: no such file
        int result;
    } cases[] = {
        {"missing", "", 104},
        {"truncated", good.substr(0, good.size() - 30), 107},
        {"header only", good.substr(0, 33), 107},
        {"not a PNG", "GIF89a and more bytes than a header", 107},
        {"one byte", "\x89", 107},
        {"wider than 8192", WithSize(good, 8193, 1), 107},
        {"more than 16,777,216 pixels", WithSize(good, 8192, 2049), 107},
        {"a zero width", WithSize(good, 0, 2), 107},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty file entry means reading a path that was never written.
        const std::string path = c.file.empty() ? folder.Path("absent.png") : folder.Write("x.png", c.file);
        auto image = std::make_unique<f_image_png>(test_screen::GetDisplay());
        EXPECT_EQ(image->Read(path.c_str()), c.result);
        EXPECT_EQ(image->GetSurface(), nullptr);
        EXPECT_EQ(image->GetAlpha(), nullptr);
        image.reset(); // deleting an image without a block frees nothing
    }
}

TEST(ImagePngTest, CheckReadsTheHeaderOnly)
{
    test_folder folder;
    const std::string good = png_writer::EncodeRgba(2, 2, kRgba);
    f_image_png image(test_screen::GetDisplay());
    EXPECT_EQ(image.Check(folder.Write("a.png", good).c_str()), f_resource_ok);
    // Check still reports the file's bit depth, 32 for RGBA, without making a surface.
    EXPECT_EQ(image.GetFileBits(), 32);
    EXPECT_EQ(image.GetSurface(), nullptr);
    // The header is read up to the image data.
    EXPECT_EQ(image.Check(folder.Write("b.png", good.substr(0, 40)).c_str()), f_resource_bad_format);
    EXPECT_EQ(image.Check(folder.Path("absent.png").c_str()), f_resource_not_found);
}

TEST(ImagePngTest, ACopyOutlivesItsOriginal)
{
    test_folder folder;
    auto image = std::make_unique<f_image_png>(test_screen::GetDisplay());
    ASSERT_EQ(image->Read(folder.Write("a.png", png_writer::EncodeRgba(2, 2, kRgba)).c_str()), f_resource_ok);
    // The copy is expected to hold the same surface pointer as the original, and its surface and
    // alpha plane are used after the original is deleted.
    f_image copy(*image);
    f_surface* s = image->GetSurface();
    image.reset();
    EXPECT_EQ(copy.GetSurface(), s);
    EXPECT_EQ(copy.GetAlpha()[3], 40);
    EXPECT_EQ(ColourBits(s->GetFormat(), GetPixel(s, 1, 1)), F_GetColorData(s->GetFormat(), 0x0000FF));
}

TEST(ImagePngDeathTest, FilesThatAreNot8BitRgbOrRgbaStopWithText7)
{
    // The threadsafe style starts a new copy of the test program for each death check instead of
    // forking this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_folder folder;
    png_writer::options palette, grey, deep, greyAlpha;
    palette.colourType = 3;
    grey.colourType = 0;
    deep.bitDepth = 16;
    greyAlpha.colourType = 4;
    struct
    {
        const char* bits;
        std::string file;
    } cases[] = {
        {"8", png_writer::Encode(2, 1, {0, 1}, palette, {255, 0, 0, 0, 255, 0})},
        {"8", png_writer::Encode(2, 1, {0, 200}, grey)},
        {"48", png_writer::Encode(1, 1, {1, 2, 3, 4, 5, 6}, deep)},
        {"16", png_writer::Encode(1, 1, {1, 2}, greyAlpha)},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.empty());
        const std::string path = folder.Write(std::string("f") + c.bits + ".png", c.file);
        // Each read must end the process with code 1 and print the file's bit count.
        EXPECT_EXIT(f_image_png(test_screen::GetDisplay()).Read(path.c_str()), ::testing::ExitedWithCode(1),
                    std::string("Unsupported image format: ") + c.bits + " bits\n");
    }
}
