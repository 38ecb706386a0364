/*
 * Checks that the game's texts fit their button images when set in the staged font at 14 pixels,
 * and that the font file has a glyph for every printable ASCII character. The first test measures
 * each text by its index through f_font. The second opens the raw font bytes with FreeType
 * directly.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "assets_files.h"
#include "f_font.h"
#include "g_app.h"
#include "test_screen.h"

// Button labels measured in the generated font at the game's small size
// against the button images' widths.
TEST(Labels, FitTheirButtons)
{
    f_font font(test_screen::GetDisplay());
    ASSERT_EQ(font.Read("SFMincedMeat.ttf"), f_resource_ok);
    ASSERT_EQ(font.SetHeightPix(14), f_resource_ok);
    // Starts at -1 so a failed measurement never reads as a real width. The EXPECT inside records
    // the failure itself.
    auto width = [&](const std::string& text) {
        int w = -1;
        EXPECT_EQ(font.GetTextWidth(text.c_str(), w), f_resource_ok);
        return w;
    };
    // The pressed frame shifts the label by one pixel; a toggle's label sits
    // 10 pixels right of centre.
    const int wide = 200 - 2, small = 92 - 2, toggle = 92 - 20;
    const struct
    {
        std::vector<unsigned> texts;
        int room;
    } groups[] = {
        {{20, 21, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 45, 64, 65}, wide},
        {{40, 57, 58, 59, 61, 65, 115, 116}, small},
        {{38, 39, 42, 43, 44}, toggle},
        {{36}, 300},
        {{37, 41}, 200},
    };
    for (const auto& g : groups)
        for (unsigned t : g.texts)
            EXPECT_LE(width(g_app::GetText(t)), g.room) << "text " << t << " \"" << g_app::GetText(t) << "\"";
    // Text 25 is a format string filled with the hole number, so every hole from 1 to 18 is
    // measured, covering both one- and two-digit numbers.
    for (int hole = 1; hole <= 18; hole++) {
        char text[32];
        std::snprintf(text, sizeof text, g_app::GetText(25), hole);
        EXPECT_LE(width(text), small) << text;
    }
}

TEST(Labels, FontHasEveryPrintableCharacter)
{
    const std::string bytes = assets_files::ReadWhole(assets_files::StagingDir() + "/SFMincedMeat.ttf");
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                 static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    // Codes 32 through 126 are the printable ASCII range, and FreeType returns glyph index 0 for a
    // character the face cannot map.
    for (FT_ULong c = 32; c <= 126; c++)
        EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << "character " << c;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
