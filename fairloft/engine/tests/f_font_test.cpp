/*
 * Tests f_font on the shared test screen: opening a font file at a pixel size, measuring text,
 * drawing it into a surface and a per-pixel map, clipping at the left edge, failures of read and
 * state, and several faces opened by one name from an added tar archive. OpenFont reads and sizes
 * a font, checking each step with gtest. Draw clears a surface and a map, draws white text at row
 * 2, and returns both so that tests can compare them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "f_display.h"
#include "f_font.h"
#include "f_resource.h"
#include "f_surface.h"
#include "tar_writer.h"
#include "test_files.h"
#include "test_pixels.h"
#include "test_screen.h"

namespace {

std::unique_ptr<f_font> OpenFont(const char* name, int pixels)
{
    auto font = std::make_unique<f_font>(test_screen::GetDisplay());
    // EXPECT instead of ASSERT lets a helper that returns a value record the failure and still
    // return the font.
    EXPECT_EQ(font->Read(name), f_resource_ok);
    EXPECT_EQ(font->SetHeightPix(pixels), f_resource_ok);
    return font;
}

struct drawing
{
    std::unique_ptr<f_surface> surface;
    std::vector<short> map;
};

// Text drawn into a cleared surface and map (map entries start at 300, a
// value DrawText never writes).
drawing Draw(f_font& font, int x, const char* text, int w = 120, int h = 40)
{
    drawing d{std::make_unique<f_surface>(test_screen::GetDisplay(), w, h), std::vector<short>(w * h, 300)};
    // The surface is filled with 0, which is also its colour key, so an undrawn pixel reads as 0.
    d.surface->SetColorKey(0);
    d.surface->DrawRectangle(0, 0, w, h, 0);
    EXPECT_EQ(font.DrawText(d.surface.get(), d.map.data(), x, 2, 0xFFFFFF, text), f_resource_ok);
    return d;
}

} // namespace

TEST(FontTest, MeasuringCases)
{
    auto font = OpenFont(DEJAVU_SANS, 16);
    int width = -1, a = 0, b = 0;
    EXPECT_EQ(font->GetTextWidth("", width), f_resource_ok);
    EXPECT_EQ(width, 0);
    font->GetTextWidth("A", a);
    font->GetTextWidth("W", b);
    font->GetTextWidth("AW", width);
    EXPECT_GT(a, 0);
    // The width of a string is expected to be the sum of its characters' widths.
    EXPECT_EQ(width, a + b);
    // Bytes above 127 are the character codes 128 to 255, never negative.
    int accented = 0, plain = 0;
    font->GetTextWidth("\xE9", accented);
    font->GetTextWidth("e", plain);
    EXPECT_EQ(accented, plain);
    drawing d = Draw(*font, 0, "\xE9\xE9");
    int covered = 0;
    for (short m : d.map)
        covered += m < 255;
    EXPECT_GT(covered, 0);
}

TEST(FontTest, PointsAreSizedAt96Dpi)
{
    auto pix = OpenFont(DEJAVU_SANS, 16);
    auto pt = OpenFont(DEJAVU_SANS, 10);
    // 12 pt at 96 dpi is 12·96/72 = 16 px, so this font must match the 16 px one in height and in
    // width.
    ASSERT_EQ(pt->SetHeightPt(12), f_resource_ok);
    int h1 = 0, h2 = 0, w1 = 0, w2 = 0;
    pix->GetHeightPix(h1);
    pt->GetHeightPix(h2);
    pix->GetTextWidth("Fairloft 123", w1);
    pt->GetTextWidth("Fairloft 123", w2);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(w1, w2);
}

TEST(FontTest, CoveredPixelsTakeTheColourAndTheirTransparencyGoesToTheMap)
{
    auto font = OpenFont(DEJAVU_SANS, 24);
    drawing d = Draw(*font, 3, "Ag");
    const uint32_t white = test_screen::GetDisplay()->GetColorData(0xFFFFFF);
    int partial = 0, touched = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 120; x++) {
            short m = d.map[y * 120 + x];
            if (m == 300)
                continue;
            touched++;
            ASSERT_GE(m, 0);
            ASSERT_LE(m, 255);
            // Coverage g gives 255 − g; any coverage (128 gives 127) the colour.
            EXPECT_EQ(GetPixel(d.surface.get(), x, y), m < 255 ? white : 0u) << x << "," << y;
            partial += m > 0 && m < 255;
        }
    EXPECT_GT(touched, 0);
    EXPECT_GT(partial, 0) << "anti-aliased edges";
}

TEST(FontTest, TextStartingLeftOfTheSurfaceIsClipped)
{
    auto font = OpenFont(DEJAVU_SANS, 24);
    drawing whole = Draw(*font, 0, "WM");
    drawing clipped = Draw(*font, -7, "WM");
    for (int y = 0; y < 40; y++)
        for (int x = 0; x + 7 < 120; x++)
            ASSERT_EQ(clipped.map[y * 120 + x], whole.map[y * 120 + x + 7]) << x << "," << y;
}

TEST(FontTest, ReadFailuresAndAFontWithoutAFace)
{
    test_folder folder;
    f_font notFont(test_screen::GetDisplay());
    EXPECT_EQ(notFont.Read(folder.Write("x.ttf", std::string(2000, 'x')).c_str()), f_resource_bad_format);
    f_font missing(test_screen::GetDisplay());
    EXPECT_EQ(missing.Read(folder.Path("absent.ttf").c_str()), f_resource_not_found);
    int v = 0;
    EXPECT_EQ(missing.GetHeightPix(v), f_resource_wrong_state);
    EXPECT_EQ(missing.SetHeightPix(16), f_resource_wrong_state);
    EXPECT_EQ(missing.SetHeightPt(12), f_resource_wrong_state);
    EXPECT_EQ(missing.GetTextWidth("a", v), f_resource_wrong_state);
    auto font = OpenFont(DEJAVU_SANS, 16);
    EXPECT_EQ(font->Read(DEJAVU_SANS), f_resource_wrong_state);
    EXPECT_EQ(font->SetHeightPix(0), f_resource_bad_format) << "a size FreeType refuses";
}

TEST(FontTest, ThreeFacesOfOneArchiveDrawInterleaved)
{
    test_folder folder;
    const std::string ttf = ReadWholeFile(DEJAVU_SANS);
    ASSERT_FALSE(ttf.empty());
    // The archive stores the font under a mixed-case name; the lowercase name is used to open it
    // below.
    ASSERT_EQ(f_resource::AddArchive(
                  folder.Write("fonts.tar", tar_writer::Build({{"readme", "x"}, {"Interleaved-Sans.ttf", ttf}})).c_str()),
              f_resource_ok);
    const int sizes[] = {52, 24, 14};
    std::vector<std::vector<short>> expected;
    // The expected maps come from fonts opened from the plain file, one at a time.
    for (int px : sizes) {
        auto single = OpenFont(DEJAVU_SANS, px);
        expected.push_back(Draw(*single, 0, "Golf", 200, 70).map);
    }
    std::vector<std::unique_ptr<f_font>> faces;
    for (int px : sizes)
        faces.push_back(OpenFont("interleaved-sans.ttf", px));
    // Drawing three rounds in reverse order mixes the work of the three faces, so a face that read
    // from another face's position in the stream would draw a different map.
    for (int round = 0; round < 3; round++)
        for (int i = 2; i >= 0; i--) {
            // FreeType reads glyph data on demand: each face seeks its own stream.
            EXPECT_EQ(Draw(*faces[i], 0, "Golf", 200, 70).map, expected[i]) << sizes[i] << " px, round " << round;
        }
}
