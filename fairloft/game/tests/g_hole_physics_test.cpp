#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "f_anim.h"
#include "f_resource.h"
#include "g_hole.h"
#include "hole_test_data.h"
#include "png_writer.h"
#include "stroke_player.h"
#include "tar_writer.h"
#include "test_files.h"
#include "tile_layout.h"

namespace {

using namespace tile_layout;

// Columns of the test sheet's row 0, one terrain each (the whole diamond).
enum : int
{
    kColOutside = 0,
    kColFloor = 1,
    kColSand = 2,
    kColCup = 3,
    kColSlope = 4,    // 4 + i: down toward i × 90 degrees
    kColConveyor = 8, // 8 + i: pushing toward i × 90 degrees
    kColTunnel = 12,
    kColTunnelSide = 13,
    kColWater = 14,
    kColSlopeIntoWall = 15, // down toward 0 degrees, walled along +x
};

// The four walled floors of row 1 sit in the column of their edge bit.
int WallColumn(int toward)
{
    switch (toward) {
    case 0: return kEdgePlusX;
    case 90: return kEdgePlusY;
    case 180: return kEdgeMinusX;
    default: return kEdgeMinusY;
    }
}

// The sheet: rows 0 and 1 as above, the rest plain floor; walls drawn as
// the data generator draws them (a band of 6% of the cell along the edge,
// raised 16 pixels, with an edge marker in front of the +x and +y walls).
std::string BuildSheet()
{
    std::vector<unsigned char> rgba(static_cast<size_t>(kSheetWidth) * kSheetHeight * 4);
    auto put = [&](int col, int row, int x, int y, unsigned char code) {
        if (x < 0 || y < 0 || x >= kCell || y >= kCell)
            return;
        unsigned char* p = &rgba[(static_cast<size_t>(row * kCell + y) * kSheetWidth + col * kCell + x) * 4];
        p[0] = static_cast<unsigned char>(code * 3);
        p[1] = 0x80;
        p[2] = static_cast<unsigned char>(0xFF - code);
        p[3] = code;
    };
    auto uv = [](int x, int y, double& u, double& v) {
        const double X = (x + 0.5 - 106) / 106.0, Y = (y + 0.5 - 106) / 53.0;
        u = (X + Y) / 2;
        v = (Y - X) / 2;
    };
    const unsigned char row0[15] = {kFloor,       kFloor,       kSand,        kCup,         0x33, 0x32, 0x31, 0x30,
                                    0x1B,         0x1A,         0x19,         0x18,         kTunnel, kTunnelSide, kWater};
    for (int row = 0; row < kRows; row++)
        for (int col = 0; col < kColumns; col++)
            for (int y = 0; y < kCell; y++)
                for (int x = 0; x < kCell; x++)
                    if (InDiamond(x, y, 0))
                        put(col, row, x, y,
                            row == 0 && col < 15     ? row0[col]
                            : row == 0               ? 0x33
                            : row == kConveyorRow    ? static_cast<unsigned char>(kConveyor0 - col / kConveyorFrames)
                                                     : kFloor);
    for (int wall : {0, 90, 180, 270, 360}) {
        const int toward = wall % 360;
        const int col = wall == 360 ? kColSlopeIntoWall : WallColumn(toward);
        const int row = wall == 360 ? 0 : 1;
        auto inBand = [&](double u, double v, double width) {
            switch (toward) {
            case 0: return u >= 1 - width;
            case 90: return v >= 1 - width;
            case 180: return u < width;
            default: return v < width;
            }
        };
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++) {
                if (!InDiamond(x, y, 0))
                    continue;
                double u, v;
                uv(x, y, u, v);
                if ((toward == 0 || toward == 90) && inBand(u, v, 0.11) && !inBand(u, v, 0.06))
                    put(col, row, x, y, kEdge);
            }
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++) {
                if (!InDiamond(x, y, 0))
                    continue;
                double u, v;
                uv(x, y, u, v);
                if (inBand(u, v, 0.06))
                    for (int h = 0; h <= 16; h++)
                        put(col, row, x, y - h, WallHitToward(toward));
            }
    }
    return png_writer::EncodeRgba(kSheetWidth, kSheetHeight, rgba);
}

// The sheet is served through an archive of its own, registered once.
void UseSheetArchive()
{
    static test_folder* folder = nullptr;
    if (folder)
        return;
    folder = new test_folder();
    const std::string path = folder->Path("physics.tar");
    ASSERT_TRUE(tar_writer::Write(path, {{"physics-sheet.png", BuildSheet()}}));
    ASSERT_EQ(f_resource::AddArchive(path.c_str()), f_resource_ok);
}

std::string Cell(int row, int col)
{
    return std::string("0") + static_cast<char>('0' + row) + static_cast<char>('a' + col);
}

// A 7 × 7 map of plain floor with some cells replaced; the tee at (1, 1)
// and the tunnel exit at `exit` with direction `exitDirection`.
std::string Map(const std::vector<std::pair<std::pair<int, int>, std::string>>& cells, int exitX = 5, int exitY = 5,
                int exitDirection = 0)
{
    std::string text = "3\nphysics-sheet.png\n7\n1,1,0\n" + std::to_string(exitX) + "," + std::to_string(exitY) +
                       ",0," + std::to_string(exitDirection) + "\n";
    for (int y = 0; y < 7; y++) {
        for (int x = 0; x < 7; x++) {
            std::string c = Cell(0, kColFloor);
            for (const auto& [at, code] : cells)
                if (at.first == x && at.second == y)
                    c = code;
            text += c + (x < 6 ? " " : "");
        }
        text += "\n";
    }
    return text;
}

// One tick's record.
struct tick
{
    std::vector<unsigned long> notes;
    double speed, angle;
    int x, y, z;
    bool running;
};

class Physics : public HoleTest
{
protected:
    void SetUp() override
    {
        HoleTest::SetUp();
        UseSheetArchive();
    }

    void TearDown() override
    {
        player.reset();
        HoleTest::TearDown();
    }

    g_hole* Load(const std::string& map, g_hole_ball ball = g_hole_ball_normal)
    {
        // One hole is shown at a time: the models are shared.
        player.reset();
        player = std::make_unique<stroke_player::player>(display, folder.Write("map.txt", map), ball);
        EXPECT_EQ(player->ReadResult(), 0);
        return player->Hole();
    }

    // The centre of the ball's footprint, in world units.
    void Centre(int& x, int& y)
    {
        g_hole* h = player->Hole();
        x = h->ballSprite.x + (h->ballSprite.span[0] + h->ballSprite.span[2]) / 2;
        y = h->ballSprite.y + (h->ballSprite.span[1] + h->ballSprite.span[3]) / 2;
    }

    // Strikes, then puts the ball's footprint centre at (x, y) with the motion.
    void Strike(int x, int y, double angle, double speed)
    {
        g_hole* h = player->Hole();
        h->SetAngle(static_cast<int>(angle) % 360);
        h->BeginStroke();
        h->ballSprite.x = x - (h->ballSprite.span[0] + h->ballSprite.span[2]) / 2;
        h->ballSprite.y = y - (h->ballSprite.span[1] + h->ballSprite.span[3]) / 2;
        h->ballSprite.moved = 1;
        h->lastDryX = h->ballSprite.x;
        h->lastDryY = h->ballSprite.y;
        h->lastDryZ = h->ballSprite.z;
        h->motion = {angle, speed};
    }

    tick Tick()
    {
        g_hole* h = player->Hole();
        tick t;
        t.notes = player->Tick();
        t.speed = h->motion.magnitude;
        t.angle = h->motion.angle;
        t.x = h->ballSprite.x;
        t.y = h->ballSprite.y;
        t.z = h->ballSprite.z;
        t.running = f_anim::IsRunning(g_hole::ExecBallMovement, h);
        return t;
    }

    // Ticks until the stroke ends (at most `limit` ticks).
    std::vector<tick> Run(int limit = 2000)
    {
        std::vector<tick> ticks;
        do
            ticks.push_back(Tick());
        while (ticks.back().running && static_cast<int>(ticks.size()) < limit);
        return ticks;
    }

    static int Count(const std::vector<tick>& ticks, unsigned long note)
    {
        int n = 0;
        for (const tick& t : ticks)
            for (unsigned long id : t.notes)
                n += id == note;
        return n;
    }

    // The index of the first tick that posted `note`, or -1.
    static int First(const std::vector<tick>& ticks, unsigned long note)
    {
        for (size_t i = 0; i < ticks.size(); i++)
            for (unsigned long id : ticks[i].notes)
                if (id == note)
                    return static_cast<int>(i);
        return -1;
    }

    static unsigned long Last(const std::vector<tick>& ticks)
    {
        return ticks.back().notes.empty() ? 0 : ticks.back().notes.back();
    }

    std::unique_ptr<stroke_player::player> player;
};

constexpr int kMid = 1060 * 3 + 530; // the centre of cell 3

int CellOf(int v)
{
    return v / 1060;
}

TEST_F(Physics, WallsReflectTheBallBackIntoItsCell)
{
    const struct
    {
        int toward;
        g_hole_ball ball;
        double speed;
        double keep;
    } cases[] = {
        {0, g_hole_ball_normal, 100, 0.75},   {90, g_hole_ball_normal, 100, 0.75},  {180, g_hole_ball_normal, 100, 0.75},
        {270, g_hole_ball_normal, 100, 0.75}, {0, g_hole_ball_light, 100, 0.75},    {270, g_hole_ball_light, 100, 0.75},
        {90, g_hole_ball_heavy, 160, 1.0},    {180, g_hole_ball_heavy, 160, 1.0},   {0, g_hole_ball_normal, 308, 0.75},
        {90, g_hole_ball_normal, 308, 0.75}, {180, g_hole_ball_normal, 308, 0.75}, {270, g_hole_ball_normal, 308, 0.75},
        {0, g_hole_ball_light, 308, 0.75},   {270, g_hole_ball_heavy, 308, 1.0},
    };
    const double friction[3] = {4, 1, 10};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "toward " << c.toward << ", ball " << c.ball << ", speed " << c.speed);
        Load(Map({{{3, 3}, Cell(1, WallColumn(c.toward))}}), c.ball);
        // From the far side of the walled cell, straight at the wall.
        const double r = c.toward * M_PI / 180;
        Strike(kMid - static_cast<int>(std::lround(400 * std::cos(r))),
               kMid - static_cast<int>(std::lround(400 * std::sin(r))), c.toward, c.speed);
        std::vector<tick> ticks;
        double before = c.speed;
        int bounce = -1;
        for (int i = 0; i < 2000; i++) {
            ticks.push_back(Tick());
            const tick& t = ticks.back();
            int cx, cy;
            Centre(cx, cy);
            // The ball never gets past the wall's edge.
            const int across = c.toward == 0 ? CellOf(cx) - 3 : c.toward == 90 ? CellOf(cy) - 3
                               : c.toward == 180 ? 3 - CellOf(cx) : 3 - CellOf(cy);
            ASSERT_LE(across, 0) << "tick " << i;
            if (bounce < 0 && First({t}, g_hole::kNotifyWall) == 0) {
                bounce = i;
                EXPECT_NEAR(t.speed, (before - friction[c.ball]) * c.keep, 1e-9);
                EXPECT_NEAR(t.angle, std::fmod(c.toward + 180.0, 360.0), 1e-9);
                EXPECT_EQ(CellOf(cx), 3);
                EXPECT_EQ(CellOf(cy), 3);
            }
            before = t.speed;
            if (!t.running)
                break;
        }
        EXPECT_GE(bounce, 0);
        EXPECT_EQ(Count(ticks, g_hole::kNotifyWall), 1);
        EXPECT_EQ(Last(ticks), g_hole::kNotifyStopped);
    }
}

// A raised cell (level 1) of the course sheet amid floor: a block for a
// ball on the ground. Its front faces (+x, +y) are drawn on its tile, its
// back ones are not; every side bounces the ball and the ball never stands
// inside the block.
std::string MapWithOneCell(const char* cell)
{
    std::string map = "3\ntilesa.png\n7\n1,1,0\n5,5,0,0\n";
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 7; x++)
            map += std::string(x == 3 && y == 3 ? cell : "00b") + (x < 6 ? " " : "\n");
    return map;
}

TEST_F(Physics, ARaisedBlockIsAWallOnEverySide)
{
    auto inBlock = [this] {
        const g_hole_sprite& b = player->Hole()->ballSprite;
        return CellOf(b.x + b.span[0]) <= 3 && CellOf(b.x + b.span[2]) >= 3 && CellOf(b.y + b.span[1]) <= 3 &&
               CellOf(b.y + b.span[3]) >= 3;
    };
    // Straight at each side from the middle of the cell before it.
    for (int toward : {0, 90, 180, 270}) {
        SCOPED_TRACE(testing::Message() << "toward " << toward);
        Load(MapWithOneCell("13a"));
        const int dx = toward == 0 ? -1 : toward == 180 ? 1 : 0, dy = toward == 90 ? -1 : toward == 270 ? 1 : 0;
        Strike(kMid + 1060 * dx, kMid + 1060 * dy, toward, 100);
        std::vector<tick> ticks;
        int inside = 0;
        do {
            ticks.push_back(Tick());
            inside += inBlock();
        } while (ticks.back().running && ticks.size() < 2000);
        EXPECT_EQ(inside, 0) << "ticks with the ball inside the block";
        EXPECT_EQ(Count(ticks, g_hole::kNotifyWall), 1);
        // The bounce comes at the step, a few ticks on, and turns the ball
        // straight back.
        const int bounce = First(ticks, g_hole::kNotifyWall);
        EXPECT_GT(bounce, 0);
        if (bounce > 0) {
            const tick& t = ticks[static_cast<size_t>(bounce)];
            EXPECT_DOUBLE_EQ(t.angle, (toward + 180) % 360);
            EXPECT_DOUBLE_EQ(t.speed, (ticks[static_cast<size_t>(bounce) - 1].speed - 4) * 0.75);
        }
        int cx, cy;
        Centre(cx, cy);
        EXPECT_EQ(CellOf(cx), 3 + dx) << "back on its own side";
        EXPECT_EQ(CellOf(cy), 3 + dy);
    }
}

// A ball at rest against the back (-x or -y) of a raised block or of a ramp
// up toward +x, where no tile draws a face: a stroke away from it or along
// it rolls as on open floor. The tall front faces of those tiles cover that
// ground on screen and must not stop it.
TEST_F(Physics, EveryStrokeFromTheBackOfABlockOrRampMovesTheBall)
{
    for (const char* cell : {"13a", "03b"})
        for (bool minusX : {true, false})
            for (int along : {0, 90, -90}) {
                const int away = minusX ? 180 : 270;
                const int toward = (away + along + 360) % 360;
                SCOPED_TRACE(testing::Message() << cell << (minusX ? " -x" : " -y") << ", stroke toward " << toward);
                g_hole* h = Load(MapWithOneCell(cell));
                Strike(minusX ? 0 : kMid, minusX ? kMid : 0, toward, 100);
                if (minusX)
                    h->ballSprite.x = 3 * 1060 - 1 - h->ballSprite.span[2];
                else
                    h->ballSprite.y = 3 * 1060 - 1 - h->ballSprite.span[3];
                int x0, y0;
                Centre(x0, y0);
                const std::vector<tick> ticks = Run();
                int x1, y1;
                Centre(x1, y1);
                const double r = toward * M_PI / 180;
                const double moved = (x1 - x0) * std::cos(r) + (y1 - y0) * std::sin(r);
                EXPECT_GT(moved, 1000) << "an unobstructed stroke at 100 rolls about 1,300 units";
                EXPECT_EQ(Count(ticks, g_hole::kNotifyWall), 0);
            }
}

TEST_F(Physics, FrictionByBallKind)
{
    const struct
    {
        g_hole_ball ball;
        double after;
    } cases[] = {{g_hole_ball_normal, 96}, {g_hole_ball_light, 99}, {g_hole_ball_heavy, 90}, };
    for (const auto& c : cases) {
        Load(Map({}), c.ball);
        Strike(kMid, kMid, 0, 100);
        EXPECT_DOUBLE_EQ(Tick().speed, c.after) << "ball " << c.ball;
    }
}

TEST_F(Physics, WaterPartlyAndFully)
{
    // Partly over the water cell, from the +x side: rolls on, stops, and the
    // last dry position stays where the ball last was on dry ground.
    g_hole* h = Load(Map({{{3, 3}, Cell(0, kColWater)}}));
    Strike(4 * 1060 + 60, kMid, 180, 20);
    std::vector<tick> ticks = Run();
    EXPECT_EQ(Count(ticks, g_hole::kNotifyWater), 0);
    EXPECT_EQ(Last(ticks), g_hole::kNotifyStopped);
    EXPECT_NE(h->lastDryX, h->ballSprite.x);
    EXPECT_EQ(CellOf(h->ballSprite.x + h->ballSprite.span[0]), 3) << "the ball does not reach the water cell";

    // Fully over it: sinks for 20 ticks and comes back to dry ground.
    h = Load(Map({{{3, 3}, Cell(0, kColWater)}}));
    Strike(2 * 1060 + 530, kMid, 0, 120);
    ticks = Run();
    const int sank = First(ticks, g_hole::kNotifyWater);
    ASSERT_GE(sank, 0);
    EXPECT_EQ(Count(ticks, g_hole::kNotifyWater), 1);
    const int dryX = h->lastDryX, dryY = h->lastDryY;
    EXPECT_EQ(static_cast<int>(ticks.size()) - 1 - sank, 20);
    EXPECT_EQ(Last(ticks), g_hole::kNotifyStopped);
    EXPECT_EQ(h->ballSprite.x, dryX);
    EXPECT_EQ(h->ballSprite.y, dryY);
    EXPECT_EQ(h->player.x, dryX);
    EXPECT_LT(CellOf(h->ballSprite.x + h->ballSprite.span[2]), 4);
}

TEST_F(Physics, SandSlopesAndConveyorsPushOncePerTick)
{
    // Sand brakes 30 once per tick, however many sub-steps touch it.
    Load(Map({{{3, 3}, Cell(0, kColSand)}}));
    Strike(kMid - 300, kMid, 0, 200);
    tick t = Tick();
    EXPECT_DOUBLE_EQ(t.speed, 200 - 4 - 30);
    EXPECT_EQ(First({t}, g_hole::kNotifySand), 0);
    t = Tick();
    EXPECT_DOUBLE_EQ(t.speed, 200 - 2 * 34);
    EXPECT_TRUE(t.notes.empty()) << "a lasting condition posts once";

    for (int dir = 0; dir < 4; dir++) {
        SCOPED_TRACE(testing::Message() << "direction " << dir * 90);
        const double across = (dir * 90 + 90) % 360;
        // Across the slope at 40: the push of 10 turns the ball downhill.
        g_hole* h = Load(Map({{{3, 3}, Cell(0, kColSlope + dir)}}));
        Strike(kMid, kMid, across, 40);
        t = Tick();
        EXPECT_NEAR(t.speed, std::hypot(36, 10), 1e-9);
        EXPECT_NEAR(t.angle, std::fmod(across - std::atan2(10, 36) * 180 / M_PI + 360, 360), 1e-9);
        // The slope's direction changes: one tick without push, then pushes again.
        Load(Map({{{3, 3}, Cell(0, kColSlope + dir)}}));
        h = player->Hole();
        Strike(kMid, kMid, dir * 90, 40);
        h->lastSlopeDirection = (dir * 90 + 180) % 360;
        EXPECT_DOUBLE_EQ(Tick().speed, 36);
        EXPECT_DOUBLE_EQ(Tick().speed, 42);

        // A conveyor pushes 15 per tick, with notification 14: the still
        // belt and every frame of the animated one alike.
        for (int frame = -1; frame < 16; frame++) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            h = Load(Map({{{3, 3}, frame < 0 ? Cell(0, kColConveyor + dir) : Cell(kConveyorRow, dir)}}));
            if (frame >= 0)
                h->tiles[3][3] = (h->tiles[3][3] & ~(0xFu << 18)) | static_cast<uint32_t>(frame) << 18;
            Strike(kMid, kMid, across, 40);
            t = Tick();
            EXPECT_NEAR(t.speed, std::hypot(36, 15), 1e-9);
            EXPECT_NEAR(t.angle, std::fmod(across - std::atan2(15, 36) * 180 / M_PI + 360, 360), 1e-9);
            EXPECT_EQ(First({t}, g_hole::kNotifyConveyor), 0);
        }
        // ... and not at all once the ball has left conveyors 20 times.
        Load(Map({{{3, 3}, Cell(0, kColConveyor + dir)}}));
        Strike(kMid, kMid, across, 40);
        player->Hole()->conveyorExits = 20;
        t = Tick();
        EXPECT_DOUBLE_EQ(t.speed, 36);
        EXPECT_TRUE(t.notes.empty());
    }
}

TEST_F(Physics, TunnelMouthsTakeTheBallToTheExit)
{
    for (int column : {kColTunnel, kColTunnelSide}) {
        SCOPED_TRACE(testing::Message() << "mouth column " << column);
        g_hole* h = Load(Map({{{3, 3}, Cell(0, column)}}, 1, 5, 0));
        Strike(kMid - 500, kMid, 0, 60);
        std::vector<tick> ticks = Run();
        const int in = First(ticks, g_hole::kNotifyTunnelIn);
        const int out = First(ticks, g_hole::kNotifyTunnelOut);
        ASSERT_GE(in, 0);
        ASSERT_EQ(out - in, 40);
        EXPECT_EQ(h->tunnelKind, column == kColTunnelSide ? 1 : 0);
        // Out at the exit, toward the exit direction + 90, speed + 32.
        const tick& exit = ticks[static_cast<size_t>(out)];
        EXPECT_EQ(exit.x, h->exitX);
        EXPECT_EQ(exit.y, h->exitY);
        EXPECT_EQ(exit.z, 20);
        EXPECT_DOUBLE_EQ(exit.angle, 90);
        EXPECT_DOUBLE_EQ(exit.speed, ticks[static_cast<size_t>(in)].speed + 32);
        // Then it falls 4 units per tick, gaining 2 per tick against the friction of 4.
        for (int i = 1; i <= 4; i++) {
            const tick& t = ticks[static_cast<size_t>(out + i)];
            EXPECT_EQ(t.z, 20 - 4 * i) << i;
            EXPECT_DOUBLE_EQ(t.speed, exit.speed - 2 * i) << i;
        }
        EXPECT_EQ(Last(ticks), g_hole::kNotifyStopped);
    }
}

TEST_F(Physics, TheCup)
{
    // Rolling over it: the ball drops on the second tick above 89%.
    g_hole* h = Load(Map({{{3, 3}, Cell(0, kColCup)}}));
    Strike(kMid - 200, kMid, 0, 30);
    std::vector<tick> ticks = Run();
    const int cup = First(ticks, g_hole::kNotifyCup);
    ASSERT_GE(cup, 1);
    EXPECT_EQ(static_cast<int>(ticks.size()) - 1 - cup, 20);
    EXPECT_EQ(Last(ticks), g_hole::kNotifyHoled);
    EXPECT_EQ(h->holed, 1);
    EXPECT_EQ(h->cupCount, 2);

    // Stopping on it: drops at once.
    h = Load(Map({{{3, 3}, Cell(0, kColCup)}}));
    Strike(kMid, kMid, 0, 3);
    ticks = Run();

    EXPECT_EQ(First(ticks, g_hole::kNotifyCup), 0);
    EXPECT_EQ(Last(ticks), g_hole::kNotifyHoled);

    // Less than half over it: no effect.
    h = Load(Map({{{3, 3}, Cell(0, kColCup)}}));
    Strike(4 * 1060 + 15, kMid, 180, 1);
    ticks = Run();
    EXPECT_EQ(Count(ticks, g_hole::kNotifyCup), 0);
    EXPECT_EQ(Last(ticks), g_hole::kNotifyStopped);
    EXPECT_EQ(h->holed, 0);
    EXPECT_EQ(CellOf(h->ballSprite.x + h->ballSprite.span[0]), 3) << "the ball does not touch the cup cell";
}

TEST_F(Physics, AStrokeEndsAfter1500Ticks)
{
    // A light ball comes out of the tunnel rolling back into its mouth, a
    // little faster every time round.
    g_hole* h = Load(Map({{{3, 3}, Cell(0, kColTunnelSide)}}, 2, 3, 270), g_hole_ball_light);
    Strike(2 * 1060 + 100, kMid, 0, 60);
    const std::vector<tick> ticks = Run(3000);
    EXPECT_GE(Count(ticks, g_hole::kNotifyTunnelOut), 2);
    EXPECT_EQ(static_cast<int>(ticks.size()), g_hole::kMaxStrokeTicks);
    EXPECT_EQ(Last(ticks), g_hole::kNotifyStopped);
    EXPECT_EQ(h->aimingAllowed, 1);
    EXPECT_EQ(h->sinkTime + h->tunnelTime, 0);
    EXPECT_EQ(h->player.x, h->ballSprite.x);
    EXPECT_EQ(h->player.y, h->ballSprite.y);
}

TEST_F(Physics, ApplyForceAddsVectors)
{
    const struct
    {
        g_hole_force motion, force, sum;
    } cases[] = {
        {{0, 10}, {90, 10}, {45, std::sqrt(200.0)}},
        {{0, 10}, {180, 4}, {0, 6}},
        {{0, 4}, {180, 10}, {180, 6}},
        {{350, 10}, {10, 10}, {0, 2 * 10 * std::cos(10 * M_PI / 180)}},
        {{270, 5}, {0, 0}, {270, 5}},
    };
    for (const auto& c : cases) {
        g_hole_force m = c.motion, f = c.force;
        g_hole::ApplyForce(&m, &f);
        EXPECT_NEAR(std::fmod(m.angle + 360 - c.sum.angle + 180, 360) - 180, 0, 1e-9);
        EXPECT_GE(m.angle, 0);
        EXPECT_LT(m.angle, 360);
        EXPECT_NEAR(m.magnitude, c.sum.magnitude, 1e-9);
    }
}

} // namespace
