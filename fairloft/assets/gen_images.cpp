// The game's 2D pictures: button frames, title and editor backdrops, the
// logo, the editor's swatches, play panels, score sheets, tee mats and the
// model textures.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "assets_gen.h"
#include "gen_canvas.h"

namespace {

// The same colour key is used as the canvas's, so keyed pixels and Paste agree.
constexpr uint32_t kKey = gen_canvas::kKey;

// Keyed pictures: magenta with alpha 0, painted pixels opaque.
gen_canvas Keyed(int w, int h)
{
    // The key fill goes with a fourth byte of 0. The three-argument Set keeps that 0 on painted
    // pixels until Opaque runs.
    return gen_canvas(w, h, true, kKey, 0);
}

void Opaque(gen_canvas& c)
{
    // Must run after all painting. Every pixel that is not the key gets 0xFF in its fourth byte,
    // and key pixels stay at 0.
    for (int y = 0; y < c.Height(); y++)
        for (int x = 0; x < c.Width(); x++)
            if (c.Get(x, y) != kKey)
                c.Set(x, y, c.Get(x, y), 0xFF);
}

// A plate with a light top edge and a dark bottom edge.
void Plate(gen_canvas& c, int x, int y, int w, int h, int r, uint32_t colour)
{
    // Three stacked round rectangles. The dark one is the outline, the lighter one inset by a
    // pixel leaves a bright top row, and the base colour, starting one row lower, covers the rest
    // of it.
    c.RoundRect(x, y, w, h, r, gen::Shade(colour, 0.55));
    c.RoundRect(x + 1, y + 1, w - 2, h - 2, r - 1, gen::Shade(colour, 1.35));
    c.RoundRect(x + 1, y + 2, w - 2, h - 3, r - 1, colour);
    // Only pixels still exactly the base colour get the vertical gradient. With h=36, j=3 gives a
    // factor of 1.10 and j=32 gives about 0.91, so the plate darkens toward the bottom.
    for (int j = 3; j < h - 3; j++)
        for (int i = 2; i < w - 2; i++)
            if (c.Get(x + i, y + j) == colour)
                c.Set(x + i, y + j, gen::Shade(colour, 1.12 - 0.24 * j / h));
}

// Five frames of one height: disabled, normal, hover, pressed, selected.
const uint32_t kFrameColours[5] = {0x6E6A72, 0x3C7A2E, 0x4E9A3C, 0x2C5C22, 0xB8861C};

// Five 36-high plates at a 40-pixel pitch fill the 200-high sheet. The pressed and selected frames
// are drawn one pixel right and down.
gen_canvas ButtonFrames(int w)
{
    gen_canvas c = Keyed(w, 200);
    for (int f = 0; f < 5; f++) {
        const int shift = f == 3 || f == 4 ? 1 : 0;
        Plate(c, 1 + shift, f * 40 + 2 + shift, w - 3, 36, 12, kFrameColours[f]);
    }
    Opaque(c);
    return c;
}

gen_canvas SoundFrames()
{
    gen_canvas c = Keyed(40, 200);
    for (int f = 0; f < 5; f++) {
        const int y = f * 40;
        Plate(c, 1, y + 2, 38, 36, 12, kFrameColours[f]);
        const uint32_t ink = f == 0 ? 0xB0B0B0 : 0xFFFFFF;
        c.Rect(9, y + 16, 6, 9, ink);
        // The speaker cone widens by two pixels per column, from 9 up to 23 pixels tall, to the
        // right of the 6×9 body.
        for (int i = 0; i < 8; i++)
            c.Rect(15 + i, y + 16 - i, 1, 9 + 2 * i, ink);
        // The selected frame gets a red cross instead of sound waves.
        if (f == 4) {
            c.Line(8, y + 8, 32, y + 32, 3, 0xE02020);
            c.Line(32, y + 8, 8, y + 32, 3, 0xE02020);
            continue;
        }
        // Two arcs of dots, at radius 5 and 10, spanning -45 to 45 degrees around the speaker.
        for (int r : {5, 10})
            for (int a = -45; a <= 45; a += 5) {
                const double t = a * M_PI / 180;
                c.Disc(24 + r * std::cos(t), y + 20.5 + r * std::sin(t), 1, ink);
            }
    }
    Opaque(c);
    return c;
}

// Rolling hills under a sky, periodic in x over the picture's width so the
// last column continues into the first.
gen_canvas TitleBackground()
{
    const int w = 1600, h = 600;
    gen_canvas c(w, h, false, 0x000000);
    // k is a whole number of periods across w, so every wave has the same value at x and x+w. This
    // is what makes the picture tile.
    auto wave = [&](double x, double k, double phase) { return std::sin(2 * M_PI * (x * k / w + phase)); };
    for (int x = 0; x < w; x++) {
        // Three ridge lines split each column into sky, far hills, near hills and a foreground of
        // alternating 24-pixel stripes.
        const double far = 330 + 30 * wave(x, 2, 0.1) + 12 * wave(x, 5, 0.3);
        const double mid = 400 + 28 * wave(x, 3, 0.6) + 10 * wave(x, 7, 0.2);
        const double near = 480 + 20 * wave(x, 4, 0.35) + 8 * wave(x, 9, 0.8);
        for (int y = 0; y < h; y++) {
            uint32_t col;
            if (y < far)
                col = gen::Mix(0x3A78C8, 0xBFE3F7, y / far);
            else if (y < mid)
                col = gen::Shade(0x5E8F6A, 0.9 + 0.1 * wave(x + y * 3, 40, 0));
            else if (y < near)
                col = gen::Shade(0x4C9A3A, 0.85 + 0.15 * (y - mid) / 80);
            else
                col = gen::Shade((static_cast<int>((y - near) / 24) % 2) ? 0x5DB444 : 0x52A83C,
                                 1.0 + 0.05 * wave(x, 16, y / 50.0));
            c.Set(x, y, col);
        }
    }
    // Clouds and trees at positions that repeat with the picture.
    for (int i = 0; i < 9; i++) {
        // Positions come from Noise by index, so they never change between runs. Each cloud is
        // drawn at -w, 0 and +w, so a cloud cut by one edge shows again at the other.
        const double cx = i * w / 9.0 + 60 * gen::Noise(i, 1), cy = 70 + 90 * gen::Noise(i, 2);
        for (int k = 0; k < 5; k++)
            for (int wrap : {-w, 0, w})
                c.Disc(cx + wrap + k * 22 - 44, cy + (k % 2) * 8, 20 + 8 * (k % 3), 0xF4F8FC);
    }
    for (int i = 0; i < 14; i++) {
        const double tx = i * w / 14.0 + 40 * gen::Noise(i, 3);
        // The same formula as the mid ridge, so the trunks stand on the middle hills.
        const double ground = 400 + 28 * wave(tx, 3, 0.6) + 10 * wave(tx, 7, 0.2);
        for (int wrap : {-w, 0, w}) {
            c.Rect(static_cast<int>(tx + wrap) - 3, static_cast<int>(ground) - 30, 6, 34, 0x5A3A1E);
            c.Disc(tx + wrap, ground - 44, 22, 0x2E6B2A);
            c.Disc(tx + wrap - 8, ground - 50, 12, 0x3C8236);
        }
    }
    // A flag on the near green, twice.
    for (int x0 : {500, 1300}) {
        // The same formula as the near ridge, so each flag's pole starts on the near green.
        const double ground = 480 + 20 * wave(x0, 4, 0.35) + 8 * wave(x0, 9, 0.8);
        c.Rect(x0, static_cast<int>(ground) - 70, 3, 70, 0xEEEEEE);
        for (int j = 0; j < 16; j++)
            c.Rect(x0 + 3, static_cast<int>(ground) - 70 + j, 26 - std::abs(8 - j) * 2, 1, 0xE03030);
    }
    return c;
}

// Glyphs of the game's font rendered to a coverage plane.
class text_plane
{
public:
    // FreeType metrics are in 26.6 fixed point, so >>6 gives whole pixels. Each glyph's bitmap is
    // copied out and placed relative to the pen and the ascender, with a 2-pixel margin at the top
    // and left. The plane is sized only after the last advance.
    text_plane(const std::string& fontPath, int pixels, const std::string& text)
    {
        FT_Library lib;
        FT_Face face;
        if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontPath.c_str(), 0, &face))
            throw std::runtime_error("cannot open font " + fontPath);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
        height = static_cast<int>(face->size->metrics.height >> 6) + 4;
        int pen = 2;
        std::vector<std::tuple<int, int, std::vector<uint8_t>, int, int>> glyphs;
        for (char ch : text) {
            // A character that fails to load is skipped without moving the pen.
            if (FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER))
                continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            std::vector<uint8_t> bits(static_cast<size_t>(b.width) * b.rows);
            for (unsigned r = 0; r < b.rows; r++)
                for (unsigned i = 0; i < b.width; i++)
                    bits[r * b.width + i] = b.buffer[r * b.pitch + static_cast<int>(i)];
            glyphs.emplace_back(pen + face->glyph->bitmap_left, 2 + ascender - face->glyph->bitmap_top, bits,
                                static_cast<int>(b.width), static_cast<int>(b.rows));
            pen += static_cast<int>(face->glyph->advance.x >> 6);
        }
        width = pen + 4;
        cover.assign(static_cast<size_t>(width) * height, 0);
        // Coverage is merged with max, so where glyphs overlap the stronger value wins. Pixels
        // outside the plane are dropped.
        for (auto& [gx, gy, bits, gw, gh] : glyphs)
            for (int r = 0; r < gh; r++)
                for (int i = 0; i < gw; i++)
                    if (gx + i >= 0 && gx + i < width && gy + r >= 0 && gy + r < height)
                        cover[static_cast<size_t>(gy + r) * width + gx + i] =
                            std::max(cover[static_cast<size_t>(gy + r) * width + gx + i], bits[r * gw + i]);
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    int At(int x, int y) const
    {
        // Reads outside the plane return 0, so callers can sample at any offset.
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : cover[static_cast<size_t>(y) * width + x];
    }
    int width = 0, height = 0;
    std::vector<uint8_t> cover;
};

gen_canvas Logo(const std::string& fontPath)
{
    const text_plane t(fontPath, 104, "Fairloft");
    const int outline = 5;
    // The logo is capped at 640 wide. The extra 60 leaves room for the flag at the right.
    const int w = std::min(640, t.width + 2 * outline + 60), h = 200;
    gen_canvas c = Keyed(w, h);
    const int ox = outline + 4, oy = 40;
    // Outline: every pixel within `outline` of the letters, hard edged.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool near = false;
            for (int dy = -outline; dy <= outline && !near; dy++)
                for (int dx = -outline; dx <= outline && !near; dx++)
                    if (dx * dx + dy * dy <= outline * outline && t.At(x - ox + dx, y - oy + dy) >= 128)
                        near = true;
            if (near)
                c.Set(x, y, 0x1E3A14);
        }
    // The letters are painted over the outline, with a gradient that runs down from the top of the
    // text plane.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (t.At(x - ox, y - oy) >= 128)
                c.Set(x, y, gen::Mix(0xFFF6C8, 0xF2B632, static_cast<double>(y - oy) / t.height));
    // The motif: a ball on a tee-line arc and a flag over the last letter.
    for (int i = 0; i <= 40; i++) {
        // Forty-one dots along half an ellipse from 0.1π to 0.9π. At i=20 the angle is π/2, so the
        // dot sits at x = 30 + (w-110)/2, y = 8.
        const double a = M_PI * (0.1 + 0.8 * i / 40.0);
        c.Disc(30 + (w - 110) / 2.0 * (1 - std::cos(a)), 34 - 26 * std::sin(a), 2, 0xFFFFFF);
    }
    // The ball is a dark rim, a white face and a small grey highlight.
    c.Disc(w - 80, 28, 14, 0x1E3A14);
    c.Disc(w - 80, 28, 11, 0xFAFAFA);
    c.Disc(w - 84, 24, 3, 0xE0E0E0);
    const int fx = w - 40;
    c.Rect(fx - 1, 8, 5, 170, 0x1E3A14);
    c.Rect(fx, 10, 3, 166, 0xF0F0F0);
    // Each row is 34-|17-j| wide, 17 at the top, 34 at row 17 and 17 again at the bottom, which
    // gives a pennant shape.
    for (int j = 0; j < 34; j++)
        c.Rect(fx + 3, 10 + j, 34 - std::abs(17 - j), 1, 0xD82828);
    c.RoundRect(fx - 14, 172, 31, 10, 4, 0x1E3A14);
    Opaque(c);
    return c;
}

// The editor's backdrop: a dusk gradient with panels behind the button
// groups; the sprite area is left plain and the bottom row clear.
gen_canvas EditBackground()
{
    // An opaque RGB picture: a vertical gradient with a slow horizontal sine ripple.
    gen_canvas c(800, 600, false, 0);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            c.Set(x, y, gen::Mix(0x1C2A4A, 0x3A5A3A, y / 600.0 + 0.04 * std::sin(x / 60.0)));
    auto panel = [&](int x, int y, int w, int h) {
        c.RoundRect(x, y, w, h, 14, 0x0E1426);
        c.RoundRect(x + 2, y + 2, w - 4, h - 4, 12, 0x26345C);
    };
    // Hair (from y 228) and skin buttons end near y 480 at x 108..234;
    // outfit (from y 102) and body buttons near y 480 at x 580..702.
    panel(94, 214, 156, 282);
    panel(566, 88, 150, 406);
    // A stage under the model.
    c.RoundRect(292, 240, 232, 180, 20, 0x2A3D5E);
    c.Rect(302, 250, 212, 159, 0x34507A);
    c.Rect(0, 0, 1, 1, kKey);
    return c;
}

// Five state frames, each h high, are stacked vertically. Each has its own border colour, and
// frame 3 gets a darker fill. Body swatches replace the fill with a light card and a silhouette.
gen_canvas Swatch(int w, int h, uint32_t colour, bool body, bool girl, int build)
{
    gen_canvas c(w, 5 * h, false, 0);
    for (int f = 0; f < 5; f++) {
        const int y = f * h;
        const uint32_t back = f == 4 ? 0xF2C230 : f == 2 ? 0x8AA0C8 : f == 0 ? 0x404040 : 0x5A6A8A;
        c.Rect(0, y, w, h, back);
        c.Rect(2, y + 2, w - 4, h - 4, f == 3 ? gen::Shade(colour, 0.8) : colour);
        if (body) {
            // A silhouette: wider builds for higher numbers.
            const double bw = 7 + 2.5 * build;
            c.Rect(2, y + 2, w - 4, h - 4, 0xE8ECF4);
            c.Disc(w / 2.0, y + 10, 6, 0x303848);
            if (girl) {
                // Each row of the dress is half a pixel wider and shifted a quarter pixel left, so
                // it stays centred as it widens.
                for (int j = 0; j < 24; j++)
                    c.Rect(static_cast<int>(w / 2.0 - bw / 2 - j / 4.0), y + 17 + j, static_cast<int>(bw + j / 2.0), 1,
                           0x303848);
            } else {
                c.Rect(static_cast<int>(w / 2.0 - bw / 2), y + 17, static_cast<int>(bw), 20, 0x303848);
            }
            c.Rect(static_cast<int>(w / 2.0 - 5), y + 37, 3, 10, 0x303848);
            c.Rect(static_cast<int>(w / 2.0 + 2), y + 37, 3, 10, 0x303848);
        }
        // The selected frame also gets light bands at its top and bottom.
        if (f == 4) {
            c.Rect(0, y, w, 2, 0xFFF2A0);
            c.Rect(0, y + h - 2, w, 2, 0xFFF2A0);
        }
    }
    return c;
}

// The palette sizes, 14, 3, 4 and 4, match the loop counts in GenerateImages.
const uint32_t kHair[14] = {0x1A1410, 0x3B2616, 0x6A4426, 0x9A6A3A, 0xC9A060, 0xE8D08A, 0xA8321E,
                            0xD86A2A, 0x8C8C8C, 0xEDEDED, 0x2A4ED8, 0x2E9A4A, 0xC23A9A, 0x7A3AC8};
const uint32_t kSkin[3] = {0xF3CFB0, 0xC98E62, 0x7A4A2C};
const uint32_t kOutfitBoy[4] = {0x2F5FBF, 0xC83A32, 0x2E8A4E, 0x3A3A46};
const uint32_t kOutfitGirl[4] = {0xD84A8A, 0x8A4AD8, 0x2EA8A8, 0xF0B030};

gen_canvas Panel(int w, int h, uint32_t colour)
{
    gen_canvas c = Keyed(w, h);
    // A dark rim two pixels wide around the panel colour, both with 16-pixel rounded corners.
    c.RoundRect(0, 0, w, h, 16, gen::Shade(colour, 0.5));
    c.RoundRect(2, 2, w - 4, h - 4, 14, colour);
    Opaque(c);
    return c;
}

gen_canvas ScoreSheet()
{
    gen_canvas c = Keyed(800, 300);
    c.RoundRect(4, 2, 792, 296, 18, 0x6A5A3A);
    c.RoundRect(6, 4, 788, 292, 16, 0xFAF6E6);
    c.RoundRect(10, 10, 170, 30, 8, 0xE8DCB4);
    for (int b = 0; b < 2; b++) {
        // Two blocks 120 pixels apart. Each has a shaded header row and then four 30-pixel rows.
        const int top = 50 + 120 * b;
        c.Rect(20, top, 760, 30, 0xE8DCB4);
        // The player's name spans the strokes and score rows: no line
        // between them in its column, 140 wide for the widest 9-letter name;
        // the labels' column follows, 70 wide, then the holes from 230.
        const int labels = 160;
        for (int r = 0; r <= 4; r++)
            c.Rect(r == 3 ? labels : 20, top + 30 * r, r == 3 ? 780 - labels : 760, 1, 0x8A7A5A);
        for (int col = 0; col <= 12; col++) {
            // Column lines fall at 20, 160, then 230 to 680 in steps of 50, then 780. For example,
            // col 2 gives 230 and col 11 gives 680.
            const int x = col == 0 ? 20 : col == 1 ? labels : col == 12 ? 780 : 130 + 50 * col;
            c.Rect(x, top, 1, 120, 0x8A7A5A);
        }
    }
    Opaque(c);
    return c;
}

gen_canvas EndCourse()
{
    gen_canvas c = Keyed(800, 600);
    // Three nested round rectangles make a dark frame and a green face in the middle of an 800×600
    // overlay.
    c.RoundRect(245, 235, 546, 216, 20, 0x102018);
    c.RoundRect(248, 238, 540, 210, 18, 0x24482E);
    c.RoundRect(252, 242, 532, 202, 16, 0x2C5838);
    Opaque(c);
    return c;
}

// Four 72-wide quadrants, each holding a diamond where |dx|+|dy| ≤ 1, with half-widths 34 and 17.
// The outer band above 0.85 forms the dark edge.
gen_canvas Bases()
{
    gen_canvas c = Keyed(288, 36);
    for (int q = 0; q < 4; q++) {
        const double cx = q * 72 + 36, cy = 18;
        // A mat diamond with a mark toward the quadrant's side.
        for (int y = 0; y < 36; y++)
            for (int x = 0; x < 72; x++) {
                const double dx = (x + 0.5 + q * 72 - cx) / 34, dy = (y + 0.5 - cy) / 17;
                if (std::abs(dx) + std::abs(dy) <= 1)
                    c.Set(q * 72 + x, y, std::abs(dx) + std::abs(dy) > 0.85 ? 0x1E5A1E : 0x3C9A3C);
            }
        // The mark is a short stripe: a disc on the mat reads as a ball
        // left behind once the ball has been struck.
        const double mx[4] = {18, -18, -18, 18}, my[4] = {9, 9, -9, -9};
        for (int i = 0; i <= 40; i++) {
            // t runs from 0.45 to 1.05 along the quadrant's mark direction. For q=0 the stripe
            // runs from (44.1, 22.05) to (54.9, 27.45), two pixels wide.
            const double t = 0.45 + 0.6 * i / 40;
            const int px = static_cast<int>(cx + mx[q] * t), py = static_cast<int>(cy + my[q] * t);
            for (int k = 0; k < 2; k++)
                c.Set(px + k, py, 0xF0F0F0);
        }
    }
    Opaque(c);
    return c;
}

// Textures: 128 × 128, v counted from the bottom row by the models.
gen_canvas Texture(uint32_t colour, int kind, int seed)
{
    gen_canvas c(128, 128, false, 0);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            // Value noise at one sixth scale, seeded with 100+seed. The shade factor that follows
            // keeps every texel between 0.85 and 1.10 of the colour.
            double n = gen::Smooth(x / 6.0, y / 6.0, 100 + seed);
            if (kind == 0) // hair: strands
                n = 0.5 + 0.5 * std::sin(x * 0.9 + 3 * gen::Smooth(x / 9.0, y / 20.0, seed));
            c.Set(x, y, gen::Shade(colour, 0.85 + 0.25 * n));
        }
    if (kind == 1) {
        // The face, around u = 0.75 (the head's front), just above the middle.
        const double fx = 96, fy = 58;
        c.Disc(fx - 10, fy, 5, 0xFFFFFF);
        c.Disc(fx + 10, fy, 5, 0xFFFFFF);
        c.Disc(fx - 10, fy + 1, 2.6, 0x2A2A5A);
        c.Disc(fx + 10, fy + 1, 2.6, 0x2A2A5A);
        c.Line(fx - 15, fy - 8, fx - 5, fy - 9, 2, gen::Shade(colour, 0.45));
        c.Line(fx + 5, fy - 9, fx + 15, fy - 8, 2, gen::Shade(colour, 0.45));
        c.Disc(fx, fy + 9, 2.5, gen::Shade(colour, 0.8));
        // The mouth dots follow (49-i²)/14. That is 3.5 at the centre and 0 at i = ±7, so the
        // middle sits 3.5 rows lower than the ends.
        for (int i = -7; i <= 7; i++)
            c.Disc(fx + i, fy + 14 + (49 - i * i) / 14.0, 1.3, 0xA83232);
    }
    if (kind == 2) { // outfit: a stripe and a collar band
        c.Rect(0, 40, 128, 10, gen::Shade(colour, 1.4));
        c.Rect(0, 0, 128, 6, gen::Shade(colour, 0.6));
    }
    if (kind == 3) { // shoes: sole and laces
        c.Rect(0, 100, 128, 28, 0x202020);
        for (int i = 0; i < 6; i++)
            c.Rect(20 + i * 16, 30, 8, 3, 0xF0F0F0);
    }
    return c;
}

} // namespace

// Throws when the font cannot be read, and Logo throws if FreeType cannot open it. Every other
// picture is built in memory and stored as PNG under its file name.
void GenerateImages(gen_files& files, const std::string& fontPath)
{
    std::ifstream font(fontPath, std::ios::binary);
    if (!font)
        throw std::runtime_error("cannot read " + fontPath);
    // The font's bytes are copied into the set unchanged, under the name the game opens.
    files["SFMincedMeat.ttf"] = std::string(std::istreambuf_iterator<char>(font), {});

    files["widebuttonbg.png"] = ButtonFrames(200).Png();
    files["buttonbg.png"] = ButtonFrames(92).Png();
    files["sound.png"] = SoundFrames().Png();
    files["titlebg.png"] = TitleBackground().Png();
    files["logo.png"] = Logo(fontPath).Png();
    files["editbg.png"] = EditBackground().Png();
    for (int i = 0; i < 14; i++)
        files["bthair-" + std::to_string(i + 1) + ".png"] = Swatch(30, 20, kHair[i], false, false, 0).Png();
    for (int i = 0; i < 3; i++)
        files["btskin-" + std::to_string(i + 1) + ".png"] = Swatch(30, 20, kSkin[i], false, false, 0).Png();
    for (int i = 0; i < 4; i++) {
        const std::string n = std::to_string(i + 1);
        files["btoutfit-" + n + "b.png"] = Swatch(60, 50, kOutfitBoy[i], false, false, 0).Png();
        files["btoutfit-" + n + "g.png"] = Swatch(60, 50, kOutfitGirl[i], false, true, 0).Png();
        files["btbody-" + n + "b.png"] = Swatch(60, 50, 0, true, false, i).Png();
        files["btbody-" + n + "g.png"] = Swatch(60, 50, 0, true, true, i).Png();
    }
    files["infobg.png"] = Panel(240, 110, 0x1E4A2A).Png();
    {
        // The velocity bar: a dark rim, a grey bevel and a dark trough for the gauge.
        gen_canvas v = Keyed(264, 23);
        v.RoundRect(0, 0, 264, 23, 6, 0x101010);
        v.RoundRect(1, 1, 262, 21, 5, 0xC8C8C8);
        v.Rect(3, 3, 258, 17, 0x202020);
        v.Rect(4, 4, 256, 15, 0x303830);
        Opaque(v);
        files["velocitybg.png"] = v.Png();
    }
    files["scorebg.png"] = ScoreSheet().Png();
    files["endcoursebg.png"] = EndCourse().Png();
    files["bases.png"] = Bases().Png();
    for (int i = 0; i < 14; i++)
        files["hair-" + std::to_string(i + 1) + ".png"] = Texture(kHair[i], 0, i).Png();
    for (int i = 0; i < 3; i++)
        files["skin-" + std::to_string(i + 1) + ".png"] = Texture(kSkin[i], 1, 20 + i).Png();
    for (int i = 0; i < 4; i++) {
        files["perso-" + std::to_string(i + 1) + ".png"] = Texture(kOutfitBoy[i], 2, 30 + i).Png();
        files["nini-" + std::to_string(i + 1) + ".png"] = Texture(kOutfitGirl[i], 2, 40 + i).Png();
    }
    files["shoes.png"] = Texture(0xF4F4F4, 3, 50).Png();
}
