#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "f_anim.h"
#include "f_display.h"
#include "f_image_png.h"
#include "f_surface.h"
#include "f_text.h"
#include "f_window.h"
#include "f_window_image.h"
#include "f_image.h"
#include "g_3dsprite.h"
#include "g_app.h"
#include "g_game.h"
#include "g_hole.h"
#include "hole_test_data.h"
#include "png_writer.h"
#include "test_files.h"
#include "test_screen.h"

namespace {

constexpr int kCell = 212;

uint32_t RgbOfTile(int row, int column)
{
    return static_cast<uint32_t>(0x100000 * (column + 1) + 0x2000 * (row + 1) + 0x11);
}

// A sheet of 16 × 4 tiles: every tile a flat diamond of its own colour with
// floor code, magenta around it (tile (0, 0) is the outside).
struct test_sheet
{
    std::vector<unsigned char> rgba = std::vector<unsigned char>(static_cast<size_t>(16 * kCell) * 4 * kCell * 4);

    test_sheet(bool withCup = false)
    {
        for (int row = 0; row < 4; row++)
            for (int column = 0; column < 16; column++)
                for (int y = 0; y < kCell; y++)
                    for (int x = 0; x < kCell; x++) {
                        const bool ground = DiamondPixel(x, y);
                        Set(column * kCell + x, row * kCell + y, ground ? RgbOfTile(row, column) : 0xFF00FF,
                            ground ? 0x08 : 0);
                    }
        if (withCup)
            Set(5 * kCell + 106, 1 * kCell + 159, RgbOfTile(1, 5), 0x40);
    }

    static bool DiamondPixel(int x, int y)
    {
        const int k = y - 106;
        if (k < 0 || k > 105)
            return false;
        const int h = k < 53 ? k : 105 - k;
        return x >= 106 - 2 * h - 2 && x <= 106 + 2 * h + 1;
    }

    void Set(int x, int y, uint32_t rgb, unsigned char alpha)
    {
        unsigned char* p = &rgba[(static_cast<size_t>(y) * 16 * kCell + x) * 4];
        p[0] = static_cast<unsigned char>(rgb >> 16);
        p[1] = static_cast<unsigned char>(rgb >> 8);
        p[2] = static_cast<unsigned char>(rgb);
        p[3] = alpha;
    }

    std::string Png() const { return png_writer::EncodeRgba(16 * kCell, 4 * kCell, rgba); }
};

uint32_t PixelAt(f_surface* s, int x, int y)
{
    void* pixels = nullptr;
    long pitch = 0;
    s->Lock(pixels, pitch);
    const int bytes = s->GetSDLSurface()->format->BytesPerPixel;
    const unsigned char* p = static_cast<unsigned char*>(pixels) + static_cast<long>(y) * pitch + x * bytes;
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    s->Unlock();
    return bytes == 4 ? v & 0xFFFFFF : v;
}

class HoleRender : public HoleTest
{
protected:
    // A hole of n × n flat cells, cell i of tile i + 1 in row-major order
    // (rows 0, 1 and 3 of the sheet), the ball at `ball`.
    std::string FlatMap(int n, int ballX, int ballY)
    {
        std::string text = "3\nsheet.png\n" + std::to_string(n) + "\n" + std::to_string(ballX) + "," +
                           std::to_string(ballY) + ",0\n0,0,0,0\n";
        for (int y = 0; y < n; y++) {
            for (int x = 0; x < n; x++) {
                const int i = y * n + x + 1;
                const int row = (i / 16) == 2 ? 3 : i / 16;
                text += "0";
                text += static_cast<char>('0' + row);
                text += static_cast<char>('a' + i % 16);
            }
            text += "\n";
        }
        return text;
    }

    // Reads the map and gives the hole the test's own sheet.
    void Load(g_hole& hole, const std::string& map, const test_sheet& sheet)
    {
        ASSERT_EQ(hole.ReadTxt(folder.Write("map.txt", map).c_str()), f_resource_ok);
        const std::string path = folder.Write("sheet.png", sheet.Png());
        // The game keeps the sheets it has read for the run: a sheet
        // written again under the same name must be read again.
        g_hole::Cleanup();
        std::snprintf(hole.tileSheetName, sizeof hole.tileSheetName, "%s", path.c_str());
    }

};

TEST_F(HoleRender, ProjectionAndItsInverse)
{
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    for (int n : {5, 6, 30}) {
        hole.cells = n;
        hole.originX = (1 - n) * 106;
        hole.originY = 0;
        const struct
        {
            int cx, cy, px, py;
        } cases[] = {
            {0, 0, (n - 1) * 106, 0},
            {n - 1, 0, (2 * n - 2) * 106, (n - 1) * 53},
            {0, n - 1, 0, (n - 1) * 53},
            {n - 1, n - 1, (n - 1) * 106, (n - 1) * 106},
            {2, 1, (n) * 106, 159},
        };
        for (const auto& c : cases) {
            int px, py, cx, cy;
            hole.CellToPicture(c.cx, c.cy, px, py);
            EXPECT_EQ(px, c.px) << n << ": " << c.cx << "," << c.cy;
            EXPECT_EQ(py, c.py) << n << ": " << c.cx << "," << c.cy;
            // The inverse takes the anchor, and points right and down of it, back to the cell.
            for (auto [dx, dy] : {std::pair{0, 0}, {2, 1}, {100, 50}}) {
                hole.PictureToCell(px + dx, py + dy, cx, cy);
                EXPECT_EQ(cx, c.cx) << n << " +" << dx << "," << dy;
                EXPECT_EQ(cy, c.cy) << n << " +" << dx << "," << dy;
            }
        }
    }
}

TEST_F(HoleRender, CompensateAngle)
{
    const struct
    {
        float a, turn;
    } cases[] = {{0, 350}, {90, 100}, {180, 170}, {270, 280}, {45, 45}, {359, 349.222f}, {400, 50}};
    for (const auto& c : cases)
        EXPECT_NEAR(g_hole::CompensateAngle(c.a), c.turn, 0.01) << c.a;
}

TEST_F(HoleRender, TileGraphics)
{
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    ASSERT_EQ(hole.ReadTxt(folder.Write("map.txt", "3\nt.png\n5\n0,0,0\n0,0,0,0\n"
                                                   "00a 01c 02p 03d 30a\n04c 04a 04D 00a 00a\n"
                                                   "00a 00a 00a 00a 00a\n00a 00a 00a 00a 00a\n"
                                                   "00a 00a 00a 00a 00a\n")
                                  .c_str()),
              f_resource_ok);
    hole.tiles[0][2] |= 7u << 18; // the animation's frame 7
    hole.tiles[1][0] |= 7u << 18; // a conveyor's frames repeat every four
    hole.tiles[1][2] |= 12u << 18;
    const struct
    {
        int cx, cy, x, y;
    } cases[] = {{0, 0, 0, 0},        {1, 0, 2 * 212, 212}, {2, 0, 7 * 212, 424}, {3, 0, 3 * 212, 636},
                 {4, 0, 0, 0},        {-1, 0, 0, 0},        {0, 5, 0, 0},         {5, 0, 0, 0},
                 {0, 1, 11 * 212, 848}, {1, 1, 0, 848},      {2, 1, 12 * 212, 848}};
    for (const auto& c : cases) {
        int x = -1, y = -1;
        hole.GetTileGraphics(c.cx, c.cy, x, y);
        EXPECT_EQ(x, c.x) << c.cx << "," << c.cy;
        EXPECT_EQ(y, c.y) << c.cx << "," << c.cy;
    }
    // Water and conveyors are the animated tiles.
    hole.ScanInitial();
    int anims = 0;
    for (g_hole_anim* a = hole.anims.GetHead(); a; a = hole.anims.GetNext(a) ? a : nullptr)
        anims++;
    EXPECT_EQ(anims, 4);
}

TEST_F(HoleRender, TileFramesAdvanceEveryFiveTicksAndWrapAfterSixteen)
{
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    ASSERT_EQ(hole.ReadTxt(folder.Write("map.txt", "3\nt.png\n5\n0,0,0\n0,0,0,0\n"
                                                   "00a 02a 00a 00a 00a\n00a 00a 00a 00a 02a\n"
                                                   "00a 00a 00a 00a 00a\n00a 00a 00a 00a 00a\n"
                                                   "02a 00a 00a 00a 00a\n")
                                  .c_str()),
              f_resource_ok);
    hole.ScanInitial();
    // Ordered back to front: (1, 0), then (0, 4) before (4, 1) of the same sum.
    std::vector<std::pair<int, int>> order;
    for (g_hole_anim* a = hole.anims.GetHead(); a; a = hole.anims.GetNext(a) ? a : nullptr)
        order.push_back({a->cx, a->cy});
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 0}, {0, 4}, {4, 1}}));

    g_hole_anim* anim = hole.anims.GetHead();
    const struct
    {
        int steps, frame;
    } ticks[] = {{0, 0}, {4, 0}, {5, 1}, {9, 1}, {10, 2}, {79, 15}, {80, 0}, {84, 0}, {85, 1}, {163, 0}};
    for (const auto& t : ticks) {
        EXPECT_TRUE(g_hole::ExecTileAnim(anim, t.steps));
        EXPECT_EQ(g_hole::TileFrame(hole.GetTile(1, 0)), t.frame) << t.steps;
    }
    // The rest of the tile word is kept.
    EXPECT_EQ(g_hole::TileRow(hole.GetTile(1, 0)), 2);
}

TEST_F(HoleRender, ASheetWithoutACupPutsTheCupInTheMiddle)
{
    for (bool cup : {false, true}) {
        g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
        std::string map = FlatMap(5, 0, 0);
        Load(hole, map, test_sheet(cup));
        hole.Show();
        // Tile (row 1, column 5) is cell 21 - 1 = 20: (0, 4).
        EXPECT_EQ(hole.cupX, cup ? 0 : 2);
        EXPECT_EQ(hole.cupY, cup ? 4 : 2);
    }
}

TEST_F(HoleRender, EveryCellShowsItsTileAndTheCornersTheOutside)
{
    for (int n : {5, 6}) {
        SCOPED_TRACE(n);
        g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
        Load(hole, FlatMap(n, 1, 1), test_sheet());
        hole.Show();
        ASSERT_EQ(hole.mapWidth, n * 212);
        ASSERT_EQ(hole.mapHeight, n * 106);
        f_surface* map = hole.mapWindow->GetSurface();
        f_surface* sheet = hole.tileSheet->GetSurface();
        for (int cy = 0; cy < n; cy++)
            for (int cx = 0; cx < n; cx++) {
                if (cx == 1 && cy == 1)
                    continue; // the tee mat lies there
                int px, py, gx, gy;
                hole.CellToPicture(cx, cy, px, py);
                hole.GetTileGraphics(cx, cy, gx, gy);
                EXPECT_EQ(PixelAt(map, px + 106, py + 53), PixelAt(sheet, gx + 106, gy + 159)) << cx << "," << cy;
            }
        const uint32_t outside = PixelAt(sheet, 106, 159);
        const int w = hole.mapWidth, h = hole.mapHeight;
        for (auto [x, y] : {std::pair{8, 4}, {w - 9, 4}, {8, h - 5}, {w - 9, h - 5}})
            EXPECT_EQ(PixelAt(map, x, y), outside) << x << "," << y;
    }
}

TEST_F(HoleRender, AMaskedSquareLeavesTheSquaresInFront)
{
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    Load(hole, FlatMap(6, 0, 0), test_sheet());
    hole.Show();
    f_surface* map = hole.mapWindow->GetSurface();
    // Paint the whole picture one colour, then redraw cell (2, 2) masked: its
    // own diamond comes back, the three in front stay painted.
    const unsigned int paint = display->GetColorData(0x123456);
    map->DrawRectangle(0, 0, hole.mapWidth, hole.mapHeight, paint);
    int px, py;
    hole.CellToPicture(2, 2, px, py);
    hole.RenderMaskedSquare(px, py);
    int gx, gy;
    hole.GetTileGraphics(2, 2, gx, gy);
    EXPECT_EQ(PixelAt(map, px + 106, py + 53), PixelAt(hole.tileSheet->GetSurface(), gx + 106, gy + 159));
    for (auto [cx, cy] : {std::pair{3, 2}, {2, 3}, {3, 3}}) {
        int fx, fy;
        hole.CellToPicture(cx, cy, fx, fy);
        EXPECT_EQ(PixelAt(map, fx + 106, fy + 53), paint & 0xFFFFFF) << cx << "," << cy;
        EXPECT_EQ(PixelAt(map, fx + 106, fy + 10), paint & 0xFFFFFF) << cx << "," << cy;
    }
}

TEST_F(HoleRender, ObscureFromAlphaHidesWhatLiesBehindAWall)
{
    // Tile (row 0, column 1) is cell (0, 0); a wall facing 270 (code 0xFF)
    // covers its left half, a wall facing 90 (code 0xA5) its right half.
    test_sheet sheet;
    for (int y = 0; y < kCell; y++)
        for (int x = 0; x < kCell; x++)
            sheet.Set(kCell + x, y, 0x808080, x < 106 ? 0xFF : 0xA5);
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    Load(hole, FlatMap(5, 2, 2), sheet);
    hole.Show();
    g_hole_sprite& s = hole.ballSprite;
    f_surface* surface = s.window->GetSurface();
    const unsigned int red = display->GetColorData(0xFF0000);
    surface->DrawRectangle(0, 0, surface->GetWidth(), surface->GetHeight(), red);
    s.x = s.y = 0;
    s.left = s.top = 0;
    s.right = 212;
    s.bottom = 159;
    // The sprite at the cell's square: pixel (x, y) of the sprite over pixel
    // (x, y + 106) of the tile.
    hole.ObscureFromAlpha(&s, 0, 0, 0, 180, 359);
    const uint32_t key = surface->GetColorKey() & 0xFFFFFF;
    EXPECT_EQ(PixelAt(surface, 20, 10), key);
    EXPECT_EQ(PixelAt(surface, 105, 100), key);
    EXPECT_EQ(PixelAt(surface, 106, 10), red & 0xFFFFFF);
    EXPECT_EQ(PixelAt(surface, 200, 100), red & 0xFFFFFF);
    // Below the square's bottom the tile has nothing to say.
    EXPECT_EQ(PixelAt(surface, 200, 158), red & 0xFFFFFF);
}

} // namespace

namespace {

TEST_F(HoleRender, TheViewShowsTheCupAndTheBall)
{
    // Positions in the picture are the projections plus 106; the screen is 800 × 600.
    const struct
    {
        const char* what;
        int n, cupX, cupY, ballX, ballY;
        int x, y;
    } cases[] = {
        // 1060 × 530, lower than the screen: the box (412..648, -65..424)
        // holds the cup, the ball and the player's sprite above the ball
        // (top 106 - 159, less the player's margin of 12). Centred, x = 412 -
        // 282; its bottom on the screen's would give y -176, clamped to 0,
        // then lifted to the sprite's margin: the view leaves the picture
        // rather than cut the player's head.
        {"5 × 5", 5, 2, 2, 0, 0, 130, -65},
        // 20 × 20 (4240 × 2120): the box (2014..2344, 1048..1325) centred,
        // its bottom on the screen's bottom.
        {"centred", 20, 10, 10, 11, 10, 2014 - 235, 1048 - 323},
        // Wider than the screen: the ball's end stays on screen.
        {"ball at the right", 20, 0, 19, 19, 0, 0, 0},
        {"ball at the left", 20, 19, 0, 0, 19, 0, 0},
        // At the right corner: the box (3910..4240) centred would give 3675,
        // clamped to the picture's width less the screen's.
        {"clamped", 20, 19, 0, 19, 1, 4240 - 800, 995 - 323},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
        hole.cells = c.n;
        hole.originX = (1 - c.n) * 106;
        hole.mapWidth = c.n * 212;
        hole.mapHeight = c.n * 106;
        hole.cupX = c.cupX;
        hole.cupY = c.cupY;
        hole.ballSprite.x = c.ballX * 1060;
        hole.ballSprite.y = c.ballY * 1060;
        g_game::_lpCurHole = &hole;
        int x = -1, y = -1;
        g_game::ComputeHoleOrigin(x, y);
        g_game::_lpCurHole = nullptr;
        int hx, hy, bx, by;
        hole.GetHolePosition(hx, hy);
        hole.GetBallPosition(bx, by);
        if (std::string(c.what) == "ball at the right" || std::string(c.what) == "ball at the left") {
            // The sprite's edge on the ball's side is on screen, with the
            // player's margin, even past the picture's edge.
            const int pm = g_game::kPlayerMargin;
            const int box = std::string(c.what) == "ball at the right" ? bx + 106 + pm - 800 : bx - 106 - pm;
            EXPECT_EQ(x, box);
            EXPECT_GE(bx, x);
            EXPECT_LT(bx, x + 800);
            continue;
        }
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// Calls `visit` with each of the 54 generated holes read and laid out as
// the game lays it out (its cup found, its picture's size), the ball on the
// tee, and the information panel resting where the view avoids it.
template <typename F>
void ForEachGeneratedHole(f_display* display, f_window* root, F visit)
{
    f_image* panelImage = g_game::ReadImage("infobg.png");
    const int pw = panelImage->GetWidth(), ph = panelImage->GetHeight();
    f_window_image* panel = new f_window_image(root ? root : f_window::GetRoot(), -pw, g_game::kInfoPanelY, pw, ph,
                                               f_window_blend_global_alpha, 256);
    panel->SetImage(panelImage);
    delete panelImage;
    g_game::_lpWndPlayInfoBg = panel;
    const char* courses[3][2] = {{"hole%d.txt", "A"}, {"holeb%d.txt", "B"}, {"holec%d.txt", "C"}};
    for (const auto& course : courses) {
        f_image* sheet = nullptr;
        for (int n = 1; n <= 18; n++) {
            char name[32];
            std::snprintf(name, sizeof name, course[0], n);
            SCOPED_TRACE(name);
            g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
            ASSERT_EQ(hole.ReadTxt(name), f_resource_ok);
            if (!sheet)
                sheet = g_game::ReadImage(hole.tileSheetName);
            hole.tileSheet = sheet;
            ASSERT_TRUE(hole.FindHole(hole.cupX, hole.cupY));
            hole.tileSheet = nullptr;
            hole.originX = (1 - hole.cells) * 106;
            hole.mapWidth = hole.cells * 212;
            hole.mapHeight = hole.cells * 106;
            visit(std::string(course[1]) + std::to_string(n), hole, pw, ph);
        }
        delete sheet;
    }
    g_game::_lpWndPlayInfoBg = nullptr;
    delete panel;
}

// The view from the given ball position.
void ViewFrom(g_hole& hole, int& x, int& y)
{
    g_game::_lpCurHole = &hole;
    g_game::ComputeHoleOrigin(x, y);
    g_game::_lpCurHole = nullptr;
}

// On every generated hole the player's whole sprite stands on screen and
// clear of the information panel: at the tee, and wherever the ball may
// come to rest (any cell that is not outside).
TEST_F(HoleRender, ThePlayerIsNeverCutOffOrUnderThePanel)
{
    const int sw = display->GetWidth(), sh = display->GetHeight();
    int tees = 0;
    ForEachGeneratedHole(display, root, [&](const std::string&, g_hole& hole, int pw, int ph) {
        const int teeX = hole.ballSprite.x / 1060, teeY = hole.ballSprite.y / 1060;
        for (int cy = 0; cy < hole.cells; cy++)
            for (int cx = 0; cx < hole.cells; cx++) {
                const uint32_t t = hole.GetTile(cx, cy);
                if (g_hole::TileRow(t) == 0 && g_hole::TileColumn(t) == 0)
                    continue;
                const bool tee = cx == teeX && cy == teeY;
                SCOPED_TRACE(testing::Message() << (tee ? "tee " : "cell ") << cx << "," << cy);
                hole.ballSprite.x = cx * 1060;
                hole.ballSprite.y = cy * 1060;
                hole.ballSprite.z = g_hole::TileLevel(t) * 159;
                int x = 0, y = 0;
                ViewFrom(hole, x, y);
                int bx, by;
                hole.GetBallPosition(bx, by);
                // The sprite's window on screen: 212 × 159, the ball at
                // its bottom centre, lifted by the ball's height.
                const int left = bx - 106 - x, right = bx + 106 - x;
                const int bottom = by - hole.ballSprite.z * 53 / 159 - y, top = bottom - 159;
                EXPECT_GE(left, 0);
                EXPECT_LE(right, sw);
                EXPECT_GE(top, 0);
                EXPECT_LE(bottom, sh);
                const bool underPanel = left < g_game::kInfoPanelX + pw && right > g_game::kInfoPanelX &&
                                        top < g_game::kInfoPanelY + ph && bottom > g_game::kInfoPanelY;
                EXPECT_FALSE(underPanel) << "sprite " << left << "," << top << " .. " << right << "," << bottom;
                tees += tee;
            }
    });
    EXPECT_EQ(tees, 54);
}

// The holes whose cup can be seen from the tee once the view has come to
// rest (the information panel in place): the cup's centre, the middle of its
// cell's diamond 53 pixels above the point the view frames, lies on the
// screen. On the others the frame of cup, ball and player is larger than the
// screen and the view keeps the ball's end. The README names these holes:
// keep the two lists together.
TEST_F(HoleRender, TheCupIsSeenFromTheTeeOnFourteenHoles)
{
    const std::vector<std::string> expected = {"A1", "A2", "A3", "A4", "A5", "A6", "A13",
                                               "A14", "B3", "B4", "B7", "B9", "B11", "C7"};
    const int sw = display->GetWidth(), sh = display->GetHeight();
    std::vector<std::string> seen;
    ForEachGeneratedHole(display, root, [&](const std::string& name, g_hole& hole, int, int) {
        int x = 0, y = 0;
        ViewFrom(hole, x, y);
        int hx, hy;
        hole.GetHolePosition(hx, hy);
        hy -= 53;
        if (hx >= x && hx < x + sw && hy >= y && hy < y + sh)
            seen.push_back(name);
    });
    EXPECT_EQ(seen, expected);
}

} // namespace

namespace {

// A sheet that cannot serve the map is a damaged resource: the program ends
// with the message naming it, never with an assertion.
TEST_F(HoleRender, ADamagedSheetEndsTheProgramNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<unsigned char> grey(static_cast<size_t>(424) * 424 * 3, 0x80);
    std::vector<unsigned char> small(static_cast<size_t>(424) * 424 * 4, 0x80);
    const struct
    {
        const char* what;
        std::string png;
    } cases[] = {
        {"no alpha plane", png_writer::EncodeRgb(424, 424, grey)},
        {"too narrow for column c of row 1", png_writer::EncodeRgba(424, 424, small)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string map = folder.Write("map.txt", "3\nsheet.png\n5\n0,0,0\n0,0,0,0\n"
                                                        "00a 00b 00a 00a 00a\n00a 00a 00a 00a 00a\n"
                                                        "00a 00a 00a 00a 00a\n00a 00a 00a 00a 01c\n"
                                                        "00a 00a 00a 00a 00a\n");
        const std::string sheet = folder.Write("sheet.png", c.png);
        EXPECT_EXIT(
            {
                f_text::SetLookup(g_app::LookupText);
                g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
                if (hole.ReadTxt(map.c_str()) != f_resource_ok)
                    std::exit(7);
                std::snprintf(hole.tileSheetName, sizeof hole.tileSheetName, "%s", sheet.c_str());
                hole.Show();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "sheet.png is corrupted");
    }
}

} // namespace
