// Ramps and raised blocks of the generated holes, played through the hole's
// own physics on the real maps.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "f_anim.h"
#include "g_hole.h"
#include "hole_test_data.h"
#include "stroke_player.h"

namespace {

using namespace stroke_player;

constexpr int kCell = g_hole::kCellWorld;

// The direction a ramp tile rises toward, or -1 for any other tile.
int RampRisesToward(uint32_t tile)
{
    if (g_hole::TileRow(tile) != g_hole::kRaisedRow)
        return -1;
    const int column = g_hole::TileColumn(tile);
    return column >= 1 && column <= 4 ? (column - 1) * 90 : -1;
}

int StepX(int toward)
{
    return toward == 0 ? 1 : toward == 180 ? -1 : 0;
}

int StepY(int toward)
{
    return toward == 90 ? 1 : toward == 270 ? -1 : 0;
}

struct ramp_cell
{
    std::string map;
    int x, y, toward;
};

// Every ramp cell of the 54 holes.
std::vector<ramp_cell> RampCells(f_display* display)
{
    std::vector<ramp_cell> out;
    for (const std::string& map : MapNames()) {
        g_hole_charsettings look = {1, 1, 1, 1};
        g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, &look);
        EXPECT_EQ(hole.ReadTxt(map.c_str()), f_resource_ok) << map;
        for (int y = 0; y < hole.cells; y++)
            for (int x = 0; x < hole.cells; x++)
                if (const int toward = RampRisesToward(hole.GetTile(x, y)); toward >= 0)
                    out.push_back({map, x, y, toward});
    }
    return out;
}

// The centre of the ball's footprint.
void BallCentre(const g_hole* h, int& x, int& y)
{
    x = h->ballSprite.x + (h->ballSprite.span[0] + h->ballSprite.span[2]) / 2;
    y = h->ballSprite.y + (h->ballSprite.span[1] + h->ballSprite.span[3]) / 2;
}

// Strikes the ball toward `toward` at `velocity` from where its footprint is
// centred on (x, y) at height z, and plays the stroke to its end. The ball
// is moved once the stroke has drawn it, which gives its footprint.
outcome StrikeFrom(player& p, int x, int y, int z, int toward, int velocity,
                   const std::function<void()>& afterTick = nullptr)
{
    g_hole* h = p.Hole();
    h->SetAngle(toward);
    h->SetVelocity(velocity);
    p.Tick();
    h->lastSlopeDirection = -1;
    h->BeginStroke();
    g_hole_sprite& b = h->ballSprite;
    b.x = x - (b.span[0] + b.span[2]) / 2;
    b.y = y - (b.span[1] + b.span[3]) / 2;
    b.z = z;
    b.moved = 1;
    h->lastDryX = b.x;
    h->lastDryY = b.y;
    h->lastDryZ = b.z;
    outcome o;
    while (f_anim::IsRunning(g_hole::ExecBallMovement, h) && o.ticks < g_hole::kMaxStrokeTicks + 10) {
        for (unsigned long n : p.Tick())
            o.notifications.push_back(n);
        o.ticks++;
        if (afterTick)
            afterTick();
    }
    o.ended = !o.notifications.empty() && (o.notifications.back() == g_hole::kNotifyStopped ||
                                           o.notifications.back() == g_hole::kNotifyHoled);
    return o;
}

// How far along `toward` the ball's centre ends past the ramp cell's top
// edge (negative: short of it), after a stroke from the centre of the cell
// before the ramp's foot straight up it.
int StrokeUpTheRamp(player& p, const ramp_cell& r, int velocity)
{
    const int fx = r.x - StepX(r.toward), fy = r.y - StepY(r.toward);
    const outcome o = StrikeFrom(p, fx * kCell + kCell / 2, fy * kCell + kCell / 2,
                                 g_hole::TileLevel(p.Hole()->GetTile(fx, fy)) * g_hole::kLevelWorld, r.toward,
                                 velocity);
    EXPECT_TRUE(o.ended);
    int x, y;
    BallCentre(p.Hole(), x, y);
    switch (r.toward) {
    case 0: return x - (r.x + 1) * kCell;
    case 90: return y - (r.y + 1) * kCell;
    case 180: return r.x * kCell - x;
    default: return r.y * kCell - y;
    }
}

// The highest ground of a cell: its level, a ramp's top one level above.
int GroundOf(const g_hole* h, int cx, int cy)
{
    if (cx < 0 || cy < 0 || cx >= h->cells || cy >= h->cells)
        return 0;
    const uint32_t t = h->GetTile(cx, cy);
    return (g_hole::TileLevel(t) + (RampRisesToward(t) >= 0 ? 1 : 0)) * g_hole::kLevelWorld;
}

// Whether the ball lies where nothing holds it: its footprint partly over
// ground well below it (on a block's open edge), or its middle over such
// ground (in the air).
bool RestsOnAnOpenEdge(const g_hole* h)
{
    const g_hole_sprite& b = h->ballSprite;
    bool open = false, borne = false;
    for (int cy = (b.y + b.span[1]) / kCell; cy <= (b.y + b.span[3]) / kCell; cy++)
        for (int cx = (b.x + b.span[0]) / kCell; cx <= (b.x + b.span[2]) / kCell; cx++)
            (GroundOf(h, cx, cy) < b.z - g_hole::kLevelWorld / 2 ? open : borne) = true;
    int x, y;
    BallCentre(h, x, y);
    return open && (borne || GroundOf(h, x / kCell, y / kCell) < b.z - g_hole::kLevelWorld / 2);
}

bool IsRaisedTop(uint32_t tile)
{
    return g_hole::TileRow(tile) == g_hole::kRaisedRow && RampRisesToward(tile) < 0;
}

class Ramps : public HoleTest
{
};

// The weakest stroke of the bar that climbed the ramps rising toward the
// viewer (through their first cell) before ramps were one slope each way.
constexpr int kWeakestClimb = 170;

// Straight up every ramp cell of the game, whichever way the ramp faces and
// wherever the cell lies across a ramp several cells wide: the ball ends on
// the ramp's top or beyond it, and the bar's next weaker stroke climbs none
// of them; the same stroke climbs every ramp.
TEST_F(Ramps, EveryRampCellIsClimbedFromItsFoot)
{
    const std::vector<ramp_cell> ramps = RampCells(display);
    EXPECT_EQ(ramps.size(), 55u);
    std::unique_ptr<player> p;
    std::string current;
    int climbed = 0, strokes = 0;
    for (const ramp_cell& r : ramps) {
        // One hole is shown at a time.
        if (!p || r.map != current) {
            p.reset();
            p = std::make_unique<player>(display, r.map);
            current = r.map;
        }
        ASSERT_EQ(p->ReadResult(), 0) << r.map;
        for (int velocity : {kWeakestClimb, 256}) {
            const int past = StrokeUpTheRamp(*p, r, velocity);
            strokes++;
            climbed += past >= 0;
            EXPECT_GE(past, 0) << r.map << " cell " << r.x << "," << r.y << " rising toward " << r.toward
                               << " at " << velocity << ": the ball ends " << -past << " units short of the top";
        }
        EXPECT_LT(StrokeUpTheRamp(*p, r, kWeakestClimb - 8), 0)
            << r.map << " cell " << r.x << "," << r.y << " rising toward " << r.toward << " is climbed at "
            << kWeakestClimb - 8;
    }
    EXPECT_EQ(climbed, strokes);
}

// A9: a full stroke from the tee climbs the ramp onto the block; strokes
// along the same line then roll the ball off the block's far edge. Over
// every open edge of a raised block of the game, a stroke toward it from
// the block's middle never leaves the ball resting on the edge.
TEST_F(Ramps, ABallNeverRestsOnABlocksOpenEdge)
{
    {
        SCOPED_TRACE("hole9.txt from the tee");
        player p(display, "hole9.txt");
        const int angle = p.Hole()->angle;
        for (int velocity : {256, 106, 106}) {
            ASSERT_TRUE(p.Play({angle, velocity}).ended);
            EXPECT_FALSE(RestsOnAnOpenEdge(p.Hole())) << "after a stroke at " << velocity;
        }
    }
    int edges = 0;
    for (const std::string& map : MapNames()) {
        player p(display, map);
        ASSERT_EQ(p.ReadResult(), 0) << map;
        const g_hole* h = p.Hole();
        for (int y = 0; y < h->cells; y++)
            for (int x = 0; x < h->cells; x++) {
                if (!IsRaisedTop(h->GetTile(x, y)))
                    continue;
                const int top = GroundOf(h, x, y);
                for (int toward : {0, 90, 180, 270}) {
                    const int nx = x + StepX(toward), ny = y + StepY(toward);
                    if (GroundOf(h, nx, ny) >= top - g_hole::kLevelWorld / 2)
                        continue;
                    edges++;
                    for (int velocity : {18, 50, 106}) {
                        StrikeFrom(p, x * kCell + kCell / 2, y * kCell + kCell / 2, top, toward, velocity);
                        EXPECT_FALSE(RestsOnAnOpenEdge(h))
                            << map << " block " << x << "," << y << " toward " << toward << " at " << velocity;
                    }
                }
            }
    }
    EXPECT_EQ(edges, 83) << "open edges of the raised blocks of the 54 holes";
}

} // namespace
