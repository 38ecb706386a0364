/*
 * Validates the generated PNG images in the staging folder. Table gives each image its expected
 * size and kind; one test checks that the table names exactly the archive's PNGs, and another
 * decodes each image to check its chunks, size, colour type and use of the magenta colour key.
 * Further tests check that the title background wraps seamlessly, that parts of the editor
 * backdrop are plain, and that each tile sheet's alpha channel holds terrain codes where
 * tile_layout places them. The last test draws every image into one contact sheet written as a
 * screenshot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "assets_files.h"
#include "tile_layout.h"

using namespace assets_files;

namespace {

// Magenta packed as 0xRRGGBB, the form png::Rgb returns.
constexpr uint32_t kKey = 0xFF00FF;

// Picks which colour-key check FormatSizeAndColourKey applies.
enum class kind
{
    keyed,   // transparent where magenta, top-left pixel magenta
    opaque,  // drawn opaque: no magenta at all
    editbg,  // magenta only at the top-left pixel
    texture, // model texture: RGB
    tiles,   // tile sheet: checked on its own below
};

struct expected
{
    // Negative values are upper bounds: logo.png's -640, -250 means width at most 640 and height
    // at most 250.
    int width, height; // a width of −640 means "at most 640"
    kind k;
};

// A std::map, so iteration is in byte-sorted name order, the same order ArchiveNames gives; the
// coverage test compares the two lists directly.
std::map<std::string, expected> Table()
{
    std::map<std::string, expected> t = {
        {"widebuttonbg.png", {200, 200, kind::keyed}}, {"buttonbg.png", {92, 200, kind::keyed}},
        {"sound.png", {40, 200, kind::keyed}},         {"titlebg.png", {1600, 600, kind::opaque}},
        {"logo.png", {-640, -250, kind::keyed}},       {"editbg.png", {800, 600, kind::editbg}},
        {"infobg.png", {240, 110, kind::keyed}},       {"velocitybg.png", {264, 23, kind::keyed}},
        {"scorebg.png", {800, 300, kind::keyed}},      {"endcoursebg.png", {800, 600, kind::keyed}},
        {"bases.png", {288, 36, kind::keyed}},         {"shoes.png", {128, 128, kind::texture}},
        {"tilesa.png", {3392, 1060, kind::tiles}},      {"tilesb.png", {3392, 1060, kind::tiles}},
        {"tilesc.png", {3392, 1060, kind::tiles}},
    };
    // Counts match ArchiveNames: 14 hair, 3 skin, 4 each of perso, nini and the b/g outfit and
    // body pictures.
    for (int i = 1; i <= 14; i++) {
        t["bthair-" + std::to_string(i) + ".png"] = {30, 100, kind::opaque};
        t["hair-" + std::to_string(i) + ".png"] = {128, 128, kind::texture};
    }
    for (int i = 1; i <= 3; i++) {
        t["btskin-" + std::to_string(i) + ".png"] = {30, 100, kind::opaque};
        t["skin-" + std::to_string(i) + ".png"] = {128, 128, kind::texture};
    }
    for (int i = 1; i <= 4; i++) {
        const std::string n = std::to_string(i);
        t["perso-" + n + ".png"] = t["nini-" + n + ".png"] = {128, 128, kind::texture};
        for (const char* who : {"b", "g"})
            t["btoutfit-" + n + who + ".png"] = t["btbody-" + n + who + ".png"] = {60, 250, kind::opaque};
    }
    return t;
}

// Flags colours close to magenta but not exactly it: 0xF010F0 (240, 16, 240) counts, 0xFF00FF does
// not.
bool NearKey(uint32_t c)
{
    const int r = static_cast<int>(c >> 16), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c & 0xFF);
    return c != kKey && r > 215 && g < 40 && b > 215;
}

} // namespace

// The table covers every PNG the archive holds.
TEST(Images, TableNamesEveryPngOfTheArchive)
{
    std::vector<std::string> pngs;
    // Keeps the .png names in ArchiveNames' sorted order.
    for (const std::string& n : ArchiveNames())
        if (n.size() > 4 && n.substr(n.size() - 4) == ".png")
            pngs.push_back(n);
    std::vector<std::string> table;
    for (const auto& [name, e] : Table())
        table.push_back(name);
    // Both lists are sorted, so equality means the same set, with nothing missing and nothing
    // extra.
    EXPECT_EQ(pngs, table);
}

TEST(Images, FormatSizeAndColourKey)
{
    for (const auto& [name, e] : Table()) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadWhole(StagingDir() + "/" + name);
        const png p = Decode(bytes);
        // ok is false for palette, grey, 16-bit or interlaced images as well as for broken files.
        ASSERT_TRUE(p.ok) << "not 8-bit RGB or RGBA (colour type " << p.colourType << ", depth " << p.bitDepth << ")";
        for (const std::string& c : p.chunks)
            EXPECT_TRUE(c == "IHDR" || c == "IDAT" || c == "IEND") << "chunk " << c;
        if (e.width > 0) {
            EXPECT_EQ(p.width, e.width);
            EXPECT_EQ(p.height, e.height);
        } else {
            EXPECT_LE(p.width, -e.width);
            EXPECT_LE(p.height, -e.height);
        }
        // Model textures must be RGB with no alpha channel.
        if (e.k == kind::texture) {
            EXPECT_EQ(p.colourType, 2);
        }
        // Tile sheets must carry alpha; their colour key is checked against alpha in
        // TileSheetsCarryTerrainCodes.
        if (e.k == kind::tiles) {
            EXPECT_EQ(p.colourType, 6);
            continue;
        }
        // Counts exact key pixels and near-key pixels over the whole image.
        size_t magenta = 0, nearMagenta = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                magenta += p.Rgb(x, y) == kKey;
                nearMagenta += NearKey(p.Rgb(x, y));
            }
        // Hard edges: nothing is blended toward the key colour.
        EXPECT_EQ(nearMagenta, 0u);
        switch (e.k) {
        case kind::keyed:
            // A keyed image starts with the key at the top-left and must not be key everywhere.
            EXPECT_EQ(p.Rgb(0, 0), kKey);
            EXPECT_LT(magenta, static_cast<size_t>(p.width) * p.height) << "nothing drawn";
            break;
        case kind::opaque:
            EXPECT_EQ(magenta, 0u);
            break;
        // The editor backdrop holds exactly one magenta pixel, the top-left one.
        case kind::editbg:
            EXPECT_EQ(p.Rgb(0, 0), kKey);
            EXPECT_EQ(magenta, 1u);
            break;
        // Textures get only the near-key check above.
        default:
            break;
        }
    }
}

// The title background scrolls and repeats: its first column continues its
// last about as smoothly as neighbouring columns follow each other.
TEST(Images, TitleBackgroundWrapsAround)
{
    const png p = Decode(ReadWhole(StagingDir() + "/titlebg.png"));
    ASSERT_TRUE(p.ok);
    // Sums, over every row, the absolute differences of blue, green and red (shifts 0, 8, 16)
    // between columns a and b.
    auto difference = [&](int a, int b) {
        long sum = 0;
        for (int y = 0; y < p.height; y++)
            for (int s = 0; s < 24; s += 8)
                sum += std::abs(static_cast<int>(p.Rgb(a, y) >> s & 0xFF) - static_cast<int>(p.Rgb(b, y) >> s & 0xFF));
        return sum;
    };
    long inside = 0;
    // Samples 14 neighbouring pairs from columns 100 to 1400; the largest of them bounds the seam
    // from the last column back to column 0.
    for (int x = 100; x < 1500; x += 100)
        inside = std::max(inside, difference(x, x + 1));
    EXPECT_LE(difference(p.width - 1, 0), inside);
}

// The editor keeps its sprite area plain and the Done/Cancel row clear of
// panel edges.
TEST(Images, EditorBackdropKeepsTheSpriteAreaPlain)
{
    const png p = Decode(ReadWhole(StagingDir() + "/editbg.png"));
    ASSERT_TRUE(p.ok);
    // The area x 302 to 513, y 250 to 408 must be a single colour, the one at its top-left corner.
    const uint32_t plain = p.Rgb(302, 250);
    size_t other = 0;
    for (int y = 250; y < 409; y++)
        for (int x = 302; x < 514; x++)
            other += p.Rgb(x, y) != plain;
    EXPECT_EQ(other, 0u);
    // Across rows 516 to 555, any channel step above 6 between horizontal neighbours counts as an
    // edge.
    size_t edges = 0;
    for (int y = 516; y < 556; y++)
        for (int x = 1; x < 800; x++)
            for (int s = 0; s < 24; s += 8)
                edges += std::abs(static_cast<int>(p.Rgb(x, y) >> s & 0xFF) - static_cast<int>(p.Rgb(x - 1, y) >> s & 0xFF)) > 6;
    EXPECT_EQ(edges, 0u);
}

TEST(Images, TileSheetsCarryTerrainCodes)
{
    using namespace tile_layout;
    for (const char* name : {"tilesa.png", "tilesb.png", "tilesc.png"}) {
        SCOPED_TRACE(name);
        const png p = Decode(ReadWhole(StagingDir() + "/" + name));
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.colourType, 6);
        ASSERT_EQ(p.width, kSheetWidth);
        ASSERT_EQ(p.height, kSheetHeight);
        // Alpha 0 must fall exactly on magenta pixels, and every other alpha value must be a known
        // code.
        size_t keyMismatch = 0, unknown = 0, uncoded = 0, waterDiffers = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                const uint8_t a = p.Alpha(x, y);
                keyMismatch += (a == 0) != (p.Rgb(x, y) == kKey);
                unknown += a != 0 && !KnownCode(a);
            }
        // Every pixel inside a cell's diamond needs a nonzero code; for raised cells the diamond
        // shifted by kRise must be coded as well.
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++) {
                // Raised floor (row type 3 but the ramps) has its ground 53
                // pixels higher; its side faces cover the diamond below too.
                const bool raised = row == 3 && (col == 0 || col >= 5);
                for (int y = 0; y < kCell; y++)
                    for (int x = 0; x < kCell; x++)
                        if ((InDiamond(x, y, 0) || (raised && InDiamond(x, y, kRise))) &&
                            p.Alpha(col * kCell + x, row * kCell + y) == 0)
                            uncoded++;
            }
        // Water row 2: each pixel of frames 1 to 15 must carry the same code as the matching pixel
        // in column 0.
        for (int frame = 1; frame < 16; frame++)
            for (int y = 0; y < kCell; y++)
                for (int x = 0; x < kCell; x++)
                    waterDiffers += p.Alpha(frame * kCell + x, 2 * kCell + y) != p.Alpha(x, 2 * kCell + y);
        // A belt's frames move its picture, never its terrain.
        size_t beltDiffers = 0;
        // Each column is compared with the first column of its group, column c rounded down to a
        // multiple of kConveyorFrames.
        for (int col = 0; col < kColumns; col++)
            for (int y = 0; y < kCell; y++)
                for (int x = 0; x < kCell; x++)
                    beltDiffers += p.Alpha(col * kCell + x, kConveyorRow * kCell + y) !=
                                   p.Alpha((col - col % kConveyorFrames) * kCell + x, kConveyorRow * kCell + y);
        EXPECT_EQ(beltDiffers, 0u) << "the conveyor frames' codes differ";
        EXPECT_EQ(keyMismatch, 0u) << "alpha 0 exactly on magenta";
        EXPECT_EQ(unknown, 0u) << "codes outside the list";
        EXPECT_EQ(uncoded, 0u) << "ground pixels without a code";
        EXPECT_EQ(waterDiffers, 0u) << "the water frames' codes differ";
        // Each terrain's code is where the catalogue puts it.
        auto has = [&](int col, int row, uint8_t code) {
            for (int y = 0; y < kCell; y++)
                for (int x = 0; x < kCell; x++)
                    if (p.Alpha(col * kCell + x, row * kCell + y) == code)
                        return true;
            return false;
        };
        // A cell may appear more than once when it must hold several codes, such as column 3 with
        // both the cup and its lip.
        const struct
        {
            int col, row;
            uint8_t code;
        } catalogue[] = {{1, 0, kFloor},    {2, 0, kSand},       {3, 0, kCup},         {3, 0, kCupLip},
                         {4, 0, 0x33},      {5, 0, 0x32},        {6, 0, 0x31},         {7, 0, 0x30},
                         {8, 0, WallHitToward(225)}, {9, 0, WallHitToward(315)}, {10, 0, WallHitToward(45)},
                         {11, 0, WallHitToward(135)}, {10, 0, kEdge}, {11, 0, kEdge},
                         {12, 0, kTunnel},  {13, 0, kTunnelSide}, {14, 0, kWater},     {14, 0, kWaterEdge},
                         {15, 0, kFloor},   {1, 1, WallHitToward(0)}, {2, 1, WallHitToward(90)},
                         {4, 1, WallHitToward(180)}, {8, 1, WallHitToward(270)}, {1, 1, kEdge},
                         {0, 2, kWater},    {0, 2, kWaterEdge},  {0, 3, kFloor},       {0, 3, WallHitToward(180)},
                         {1, 3, 0x31},      {2, 3, 0x30},        {3, 3, 0x33},         {4, 3, 0x32},
                         {0, 4, 0x1B},      {3, 4, 0x1B},        {4, 4, 0x1A},         {8, 4, 0x19},
                         {15, 4, 0x18}};
        for (const auto& c : catalogue)
            EXPECT_TRUE(has(c.col, c.row, c.code)) << "cell " << c.col << "," << c.row << " lacks code " << int(c.code);
    }
}

// Every image scaled into one grid, for people to look at.
TEST(Images, ContactSheet)
{
    // Ten columns of 160-pixel cells; 73 images need (73 + 9) / 10 = 8 rows, giving a 1600 × 1280
    // sheet.
    const int cell = 160, columns = 10;
    const auto table = Table();
    const int rows = static_cast<int>((table.size() + columns - 1) / columns);
    // Three bytes per pixel, with the background at 0x30 in each channel.
    std::vector<uint8_t> sheet(static_cast<size_t>(cell * columns) * cell * rows * 3, 0x30);
    int i = 0;
    for (const auto& [name, e] : table) {
        const png p = Decode(ReadWhole(StagingDir() + "/" + name));
        ASSERT_TRUE(p.ok) << name;
        const int ox = (i % columns) * cell, oy = (i / columns) * cell;
        // Shrinks to fit a 156-pixel square inside a 2-pixel margin and never enlarges: a 3392 ×
        // 1060 tile sheet scales by 156 / 3392 to 156 × 48.
        const double scale = std::min(1.0, std::min((cell - 4.0) / p.width, (cell - 4.0) / p.height));
        for (int y = 0; y < static_cast<int>(p.height * scale); y++)
            for (int x = 0; x < static_cast<int>(p.width * scale); x++) {
                // Nearest-neighbour sampling: each sheet pixel takes the source pixel at its
                // position divided by the scale.
                const uint32_t c = p.Rgb(static_cast<int>(x / scale), static_cast<int>(y / scale));
                const size_t at = (static_cast<size_t>(oy + 2 + y) * cell * columns + ox + 2 + x) * 3;
                sheet[at] = static_cast<uint8_t>(c >> 16);
                sheet[at + 1] = static_cast<uint8_t>(c >> 8);
                sheet[at + 2] = static_cast<uint8_t>(c);
            }
        i++;
    }
    WriteScreenshot("assets.png", cell * columns, cell * rows, sheet);
}
