// Tile sheets: one per course, five row types of sixteen 212 × 212 cells,
// the alpha byte of every pixel holding its terrain code.
#include <cmath>
#include <algorithm>
#include <functional>

#include "assets_gen.h"
#include "gen_canvas.h"
#include "tile_layout.h"

using namespace tile_layout;

namespace {

struct palette
{
    uint32_t grass, grass2, rough, wall, wallTop, sand, water, waterDeep, belt, stone;
};

const palette kPalettes[3] = {
    {0x4CA93A, 0x5BBB45, 0x2F6B2A, 0xB0793F, 0xD9A066, 0xE8D7A0, 0x2E86D1, 0x1E5C9C, 0x5A5F66, 0x8A8A80},
    {0x9CB83B, 0xAEC74C, 0x7A6A3A, 0x8C8C94, 0xC4C4CC, 0xF0C987, 0x2BA3B5, 0x17707E, 0x6B4E3A, 0xA08868},
    {0x3FA7A0, 0x4DB8B0, 0x2A4A6E, 0x6D5A9E, 0x9A88CC, 0xD8D0E8, 0x3A62D8, 0x243E99, 0x44405A, 0x7A7A96},
};

// Ground coordinates of a pixel: u along +x and v along +y, 0..1 over the
// cell, for a surface lifted by `lift` pixels.
void GroundUV(int x, int y, double lift, double& u, double& v)
{
    const double X = (x + 0.5 - 106) / 106.0, Y = (y + 0.5 - 106 + lift) / 53.0;
    u = (X + Y) / 2;
    v = (Y - X) / 2;
}

class sheet
{
public:
    sheet(gen_canvas& c, const palette& p, int course) : c(c), p(p), course(course) {}

    void Put(int col, int row, int x, int y, uint32_t rgb, uint8_t code)
    {
        if (x >= 0 && y >= 0 && x < kCell && y < kCell)
            c.Set(col * kCell + x, row * kCell + y, gen::NotKey(rgb), code);
    }

    uint32_t Grass(double u, double v, bool second)
    {
        const bool stripe = static_cast<int>(std::floor((u + v) * 4)) % 2 == 0;
        uint32_t base = second ? (stripe ? p.grass2 : p.grass) : (stripe ? p.grass : p.grass2);
        if (second && (static_cast<int>(u * 6) + static_cast<int>(v * 6)) % 2)
            base = gen::Shade(base, 0.94);
        const double n = gen::Smooth(u * 18, v * 18, 11 + course);
        return gen::Shade(base, 0.92 + 0.12 * n);
    }

    // Paints a flat surface over the diamond lifted by lift, colour and code
    // given per ground point.
    void Surface(int col, int row, int lift, const std::function<void(double, double, uint32_t&, uint8_t&)>& paint)
    {
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++) {
                if (!InDiamond(x, y, lift))
                    continue;
                double u, v;
                GroundUV(x, y, lift, u, v);
                uint32_t rgb = 0;
                uint8_t code = kFloor;
                paint(std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0), rgb, code);
                Put(col, row, x, y, rgb, code);
            }
    }

    void Floor(int col, int row, int lift, bool second)
    {
        Surface(col, row, lift, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
            rgb = Grass(u, v, second);
            code = kFloor;
        });
    }

    // A wall along one edge of the diamond lifted by lift: a band of the
    // ground raised by 16 pixels, coded by the travel that hits it. Front
    // walls also leave an edge marker on the ground in front of them.
    void Wall(int col, int row, int lift, int edge)
    {
        const double t = 0.06;
        const int height = 16;
        int toward = 0;
        switch (edge) {
        case kEdgePlusX: toward = 0; break;
        case kEdgePlusY: toward = 90; break;
        case kEdgeMinusX: toward = 180; break;
        default: toward = 270; break;
        }
        const uint8_t code = WallHitToward(toward);
        auto inBand = [&](double u, double v, double width) {
            switch (edge) {
            case kEdgePlusX: return u >= 1 - width;
            case kEdgePlusY: return v >= 1 - width;
            case kEdgeMinusX: return u < width;
            default: return v < width;
            }
        };
        if (edge == kEdgePlusX || edge == kEdgePlusY)
            for (int y = 0; y < kCell; y++)
                for (int x = 0; x < kCell; x++) {
                    if (!InDiamond(x, y, lift))
                        continue;
                    double u, v;
                    GroundUV(x, y, lift, u, v);
                    if (inBand(u, v, t + 0.05) && !inBand(u, v, t))
                        Put(col, row, x, y, gen::Shade(c.Get(col * kCell + x, row * kCell + y), 0.7), kEdge);
                }
        // The band's columns, back to front, with a lighter top.
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++) {
                if (!InDiamond(x, y, lift))
                    continue;
                double u, v;
                GroundUV(x, y, lift, u, v);
                if (!inBand(u, v, t))
                    continue;
                const double n = gen::Noise(static_cast<uint32_t>(x / 6), static_cast<uint32_t>(y / 4), 7);
                const uint32_t side = gen::Shade(p.wall, (edge == kEdgePlusX ? 1.0 : 0.8) * (0.9 + 0.1 * n));
                for (int h = 0; h < height; h++)
                    Put(col, row, x, y - h, side, code);
            }
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++) {
                if (!InDiamond(x, y, lift))
                    continue;
                double u, v;
                GroundUV(x, y, lift, u, v);
                if (inBand(u, v, t))
                    Put(col, row, x, y - height, p.wallTop, code);
            }
    }

    void Walls(int col, int row, int lift, int set)
    {
        // Back edges first: the front ones are drawn over them.
        for (int edge : {kEdgeMinusX, kEdgeMinusY, kEdgePlusX, kEdgePlusY})
            if (set & edge)
                Wall(col, row, lift, edge);
    }

    // Ground raised along a plane: height in pixels = a·u + b·v + k (0..53).
    // Its top and its two front faces (+x, +y) are drawn; faces are walls.
    void Raised(int col, int row, double a, double b, double k, uint8_t topCode, bool second)
    {
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++) {
                const double X = x + 0.5 - 106, Y = y + 0.5 - 106;
                // Top: X = 106 (u − v), Y = 53 (u + v) − (a u + b v + k).
                const double m11 = 53 - a, m12 = 53 - b;
                const double det = 106 * m12 + 106 * m11; // of [[106, −106], [m11, m12]]
                const double u = (X * m12 + 106 * (Y + k)) / det;
                const double v = (106 * (Y + k) - X * m11) / det;
                if (u >= 0 && v >= 0 && u <= 1 && v <= 1) {
                    // Raised ground is lit a little brighter than the floor below.
                    uint32_t rgb = gen::Shade(Grass(u, v, second), topCode == kFloor ? 1.1 : 1.0);
                    if (u < 0.015 || v < 0.015)
                        rgb = gen::Shade(rgb, 1.25);
                    if (topCode != kFloor)
                        rgb = gen::Shade(rgb, 0.85 + 0.3 * ((a * u + b * v + k) / kRise));
                    Put(col, row, x, y, rgb, topCode);
                    continue;
                }
                // +x face (u = 1): hit moving toward −x.
                if (X >= 0 && X <= 106) {
                    const double vv = 1 - X / 106;
                    const double ground = 53 * (1 + vv), h = a + b * vv + k;
                    if (Y <= ground && Y >= ground - h) {
                        Put(col, row, x, y, gen::Shade(p.stone, 1.0 - 0.2 * (ground - Y) / 53), WallHitToward(180));
                        continue;
                    }
                }
                // +y face (v = 1): hit moving toward −y.
                if (X <= 0 && X >= -106) {
                    const double uu = 1 + X / 106;
                    const double ground = 53 * (1 + uu), h = a * uu + b + k;
                    if (Y <= ground && Y >= ground - h)
                        Put(col, row, x, y, gen::Shade(p.stone, 0.75 - 0.15 * (ground - Y) / 53), WallHitToward(270));
                }
            }
    }

    // The diamonds' outermost pixels lie a fraction outside the analytic
    // shapes: they take the colour and code of their inner neighbour.
    void CloseEdges(int col, int row, int lift)
    {
        for (int y = 0; y < kCell; y++) {
            for (int x = 106; x < kCell; x++)
                if (InDiamond(x, y, lift) && c.GetA(col * kCell + x, row * kCell + y) == 0)
                    Put(col, row, x, y, c.Get(col * kCell + x - 1, row * kCell + y), c.GetA(col * kCell + x - 1, row * kCell + y));
            for (int x = 105; x >= 0; x--)
                if (InDiamond(x, y, lift) && c.GetA(col * kCell + x, row * kCell + y) == 0)
                    Put(col, row, x, y, c.Get(col * kCell + x + 1, row * kCell + y), c.GetA(col * kCell + x + 1, row * kCell + y));
        }
    }

    void Generate()
    {
        // Row type 0.
        Surface(0, 0, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
            const double n = gen::Smooth(u * 9, v * 9, 31 + course);
            rgb = gen::Shade(p.rough, 0.8 + 0.4 * n);
            if (gen::Noise(static_cast<uint32_t>(u * 40), static_cast<uint32_t>(v * 40), 5) > 0.93)
                rgb = gen::Shade(p.rough, 1.5);
            code = kFloor;
        });
        Floor(1, 0, 0, false);
        Surface(2, 0, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
            const double d = std::hypot(u - 0.5, v - 0.5);
            if (d < 0.38) {
                rgb = gen::Shade(p.sand, 0.9 + 0.15 * gen::Noise(static_cast<uint32_t>(u * 300),
                                                                 static_cast<uint32_t>(v * 300), 3));
                code = kSand;
            } else {
                rgb = Grass(u, v, false);
                code = kFloor;
            }
        });
        Surface(3, 0, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
            const double d = std::hypot(u - 0.5, v - 0.5);
            const bool front = u + v > 1;
            if (d < 0.12) {
                rgb = gen::Shade(0x202020, 1.0 + 0.5 * (0.12 - d));
                code = kCup;
            } else if (d < 0.15) {
                rgb = 0xF4F4F4;
                code = front ? kCupLip : kCup;
            } else {
                rgb = gen::Mix(Grass(u, v, false), 0x80E070, d < 0.3 ? 0.25 : 0);
                code = kFloor;
            }
        });
        for (int dir = 0; dir < 4; dir++) {
            Surface(4 + dir, 0, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
                // Darker downhill, with contour stripes across the slope.
                double t = dir == 0 ? u : dir == 1 ? v : dir == 2 ? 1 - u : 1 - v;
                rgb = gen::Shade(Grass(u, v, false), 1.12 - 0.3 * t);
                if (std::fmod(t * 5, 1.0) < 0.08)
                    rgb = gen::Shade(rgb, 0.85);
                // An arrow down the slope, the way the ball is pushed.
                const double across = std::abs((dir % 2 == 0 ? v : u) - 0.5);
                const bool shaft = t > 0.22 && t < 0.62 && across < 0.035;
                const bool head = t >= 0.55 && t < 0.8 && across < (0.8 - t) * 0.8;
                if (shaft || head)
                    rgb = gen::Mix(rgb, 0xF4F0D8, 0.55);
                code = static_cast<uint8_t>(kSlope0 - dir);
            });
            Diagonal(kDiagonalColumn + dir, 0, dir);
            for (int frame = 0; frame < kConveyorFrames; frame++)
                Conveyor(dir * kConveyorFrames + frame, kConveyorRow, dir, frame);
        }
        for (int side = 0; side < 2; side++)
            Surface(12 + side, 0, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
                const double d = std::hypot(u - 0.5, v - 0.5);
                if (d < 0.2) {
                    rgb = gen::Shade(0x101018, 1 + d);
                    code = side ? kTunnelSide : kTunnel;
                } else if (d < 0.27) {
                    rgb = gen::Shade(side ? 0xC8A040 : p.stone, 0.9 + 0.2 * gen::Noise(
                        static_cast<uint32_t>(std::atan2(v - 0.5, u - 0.5) * 8 + 30), 9));
                    code = kFloor;
                } else {
                    rgb = Grass(u, v, false);
                    code = kFloor;
                }
            });
        Pond(14, 0, 0);
        TunnelExit(15, 0);
        // Row type 1: floor with the walls of the column's edge set.
        for (int set = 0; set < 16; set++) {
            Floor(set, 1, 0, false);
            Walls(set, 1, 0, set);
        }
        // Row type 2: the animated water's frames.
        for (int frame = 0; frame < 16; frame++)
            Pond(frame, 2, frame + 1);
        // Row type 4 (the animated conveyors) is drawn with row type 0.
        // Row type 3: raised floor, ramps up toward +x, +y, −x, −y, walled raised floor.
        Raised(0, 3, 0, 0, kRise, kFloor, false);
        Raised(1, 3, kRise, 0, 0, kSlope0 - 2, false);  // up toward +x: down toward 180°
        Raised(2, 3, 0, kRise, 0, kSlope0 - 3, false);  // up toward +y: down toward 270°
        Raised(3, 3, -kRise, 0, kRise, kSlope0, false); // up toward −x: down toward 0°
        Raised(4, 3, 0, -kRise, kRise, kSlope0 - 1, false);
        for (int i = 0; i < 11; i++) {
            Raised(5 + i, 3, 0, 0, kRise, kFloor, false);
            Walls(5 + i, 3, kRise, kRaisedWallSets[i]);
        }
        for (int col = 0; col < kColumns; col++) {
            CloseEdges(col, 3, 0);
            if (col == 0 || col >= 5)
                CloseEdges(col, 3, kRise);
        }
    }

    // Floor cut along a diagonal by a wall as high and thick as the walls
    // along the edges: the blocked half is the rough of the outside tile and
    // the wall is coded by the travel that hits it. The physics counts a
    // wall facing away from the viewer only where the ball also covers an
    // edge marker: the upright wall (hit toward 135°) leaves one on the floor
    // in front of it, as the +x and +y walls do; the wall across the screen
    // (hit toward 45°) hides that floor, so the foot of its face carries it.
    void Diagonal(int col, int row, int i)
    {
        const double t = 0.06 * std::sqrt(2.0), marker = 0.05 * std::sqrt(2.0);
        const int height = 16;
        const int hit = kDiagonalHit[i];
        const double kFootMarker = 4.0 / kRise; // four pixels up the face
        const uint8_t code = WallHitToward(hit);
        // How far a ground point lies past the diagonal into the blocked half.
        auto depth = [i](double u, double v) {
            switch (i) {
            case 0: return 1 - u - v;
            case 1: return u - v;
            case 2: return u + v - 1;
            default: return v - u;
            }
        };
        Surface(col, row, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
            const double d = depth(u, v);
            code = kFloor;
            if (d >= 0) {
                const double n = gen::Smooth(u * 9, v * 9, 31 + course);
                rgb = gen::Shade(p.rough, 0.8 + 0.4 * n);
            } else {
                rgb = Grass(u, v, false);
                if (hit == 135 && d >= -marker) {
                    rgb = gen::Shade(rgb, 0.7);
                    code = kEdge;
                }
            }
        });
        // The band's columns, back to front, with a lighter top.
        const double light = hit == 225 ? 1.0 : hit == 135 ? 0.9 : 0.8;
        for (int pass = 0; pass < 2; pass++)
            for (int y = 0; y < kCell; y++)
                for (int x = 0; x < kCell; x++) {
                    if (!InDiamond(x, y, 0))
                        continue;
                    double u, v;
                    GroundUV(x, y, 0, u, v);
                    const double d = depth(std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0));
                    if (d < 0 || d >= t)
                        continue;
                    if (pass == 0) {
                        const double n = gen::Noise(static_cast<uint32_t>(x / 6), static_cast<uint32_t>(y / 4), 7);
                        const uint32_t side = gen::Shade(p.wall, light * (0.9 + 0.1 * n));
                        for (int h = 0; h < height; h++) {
                            // The wall across the screen hides the floor
                            // behind it, so its marker lies on the foot of its
                            // face: a ball there touches the wall.
                            uint8_t at = code;
                            if (hit == 45 && y - h < kCell) {
                                double fu, fv;
                                GroundUV(x, y - h, 0, fu, fv);
                                const double behind = depth(fu, fv);
                                if (behind < 0 && behind >= -kFootMarker)
                                    at = kEdge;
                            }
                            Put(col, row, x, y - h, side, at);
                        }
                    } else {
                        Put(col, row, x, y - height, p.wallTop, code);
                    }
                }
    }

    // A belt running toward dir × 90 degrees, its chevrons moved frame / 16
    // of the cell that way.
    void Conveyor(int col, int row, int dir, int frame)
    {
        Surface(col, row, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
            const double along = dir == 0 ? u : dir == 1 ? v : dir == 2 ? 1 - u : 1 - v;
            const double across = dir % 2 == 0 ? v : u;
            const double moved = along - frame / 16.0;
            // Everything drawn on the belt repeats with the chevrons, so that
            // the last frame runs on into the first; the rollers at the sides
            // stay put.
            const double phase = std::fmod(moved * 4 + 8, 1.0);
            rgb = gen::Shade(p.belt, 0.85 + 0.15 * phase);
            const double chevron = std::fmod(moved * 4 - std::abs(across - 0.5) * 1.2 + 8, 1.0);
            if (chevron > 0.55 && chevron < 0.75)
                rgb = 0xF2C230;
            if (across < 0.06 || across > 0.94)
                rgb = gen::Shade(p.belt, 0.6);
            code = static_cast<uint8_t>(kConveyor0 - dir);
        });
    }

    // Water over the whole cell: still (frame 0) or frame n of the
    // animation. Its ripples repeat once per cell along u + v and u - v, so
    // that neighbouring water cells join into one body of water without a
    // seam; a lone cell is a square pool, not a round target.
    void Pond(int col, int row, int frame)
    {
        Surface(col, row, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
            const double phase = frame ? (frame - 1) / 16.0 * 2 * M_PI : 0;
            const double a = std::sin((u + v) * 2 * M_PI * 2 - phase), b = std::sin((u - v) * 2 * M_PI * 3);
            const double wave = 0.5 + 0.3 * a + 0.2 * b;
            rgb = gen::Mix(p.waterDeep, p.water, 0.45 + 0.35 * wave);
            if (frame && a > 0.93)
                rgb = gen::Mix(rgb, 0xFFFFFF, 0.45);
            // The front edges are the water's edge, which hides a sinking
            // ball's lower part as it goes down.
            code = u > 0.96 || v > 0.96 ? kWaterEdge : kWater;
        });
    }

    // Where a tunnel lets the ball out: plain floor (the ball rolls on it)
    // round a raised stone ring and an open pipe mouth, lighter than the
    // tunnel's dark entry so the two read apart.
    void TunnelExit(int col, int row)
    {
        Surface(col, row, 0, [&](double u, double v, uint32_t& rgb, uint8_t& code) {
            const double d = std::hypot(u - 0.5, v - 0.5);
            const double angle = std::atan2(v - 0.5, u - 0.5);
            code = kFloor;
            if (d < 0.16) {
                rgb = gen::Mix(0x5A4A2A, 0x9A8A60, d / 0.16);
            } else if (d < 0.24) {
                const bool notch = std::fmod(angle * 4 / M_PI + 8.5, 2.0) < 0.35;
                rgb = gen::Shade(notch ? 0xF2C230 : 0xD8D0B8, 0.9 + 0.2 * (0.24 - d) / 0.08);
            } else {
                rgb = Grass(u, v, false);
                if (d < 0.3)
                    rgb = gen::Shade(rgb, 0.8);
            }
        });
    }

private:
    gen_canvas& c;
    const palette& p;
    int course;
};

} // namespace

void GenerateTiles(gen_files& files)
{
    const char* names[3] = {"tilesa.png", "tilesb.png", "tilesc.png"};
    for (int course = 0; course < 3; course++) {
        gen_canvas c(kSheetWidth, kSheetHeight, true);
        sheet s(c, kPalettes[course], course);
        s.Generate();
        files[names[course]] = c.Png();
    }
}
