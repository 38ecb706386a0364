// The ball's movement: one step of simulation per tick, in sub-steps of at
// most 12.5 world units, reading the terrain from the alpha byte of the tile
// pixels under the ball's sprite. Compiled without contracted multiply-adds,
// so that a stroke gives the same path in every build.

#include <cmath>

#include "f_anim.h"
#include "f_debug.h"
#include "f_display.h"
#include "f_image.h"
#include "f_scene.h"
#include "f_surface.h"
#include "f_surface_format.h"
#include "f_window.h"
#include "g_3dsprite.h"
#include "g_hole.h"

namespace {

constexpr int kHalf = 106;
constexpr int kQuarter = 53;
constexpr double kSubStep = 12.5;
constexpr double kDegrees = M_PI / 180.0;

constexpr int kSandBrake = 30;
constexpr int kSlopePush = 10;
constexpr int kConveyorPush = 15;
constexpr int kConveyorExitsMax = 20;
constexpr int kSinkTicks = 20;
constexpr int kTunnelTicks = 20;
constexpr int kTunnelBoost = 32;
constexpr int kFallPerTick = 4;

int Wrap360(long long a)
{
    return static_cast<int>((a % 360 + 360) % 360);
}

// Whether direction a lies within 90 degrees of direction b, both in 0..359.
bool Within90(int a, int b)
{
    const int d = a - b;
    return (d >= -90 && d <= 90) || (d + 360 >= -90 && d + 360 <= 90) || (d - 360 >= -90 && d - 360 <= 90);
}

uint32_t ReadPixel(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

uint32_t PixelMask(const f_surface_format_info* info)
{
    if (info->bits == 15)
        return 0x7FFF;
    return info->bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * info->bytes)) - 1;
}

int CellOf(int coordinate)
{
    return coordinate / g_hole::kCellWorld;
}

// The wall code of a surface hit by travel toward `toward` degrees: its
// normal is that direction.
int WallCode(int toward)
{
    return 0xFF - Wrap360(toward + 270) / 2;
}

// Which face of a raised or ramp tile pixel (x, y) of its graphics belongs
// to, if any. The +x face is hit toward 180 degrees and lies right of the
// tile's middle, the +y face is hit toward 270 and lies left of it, both
// below the middle line, under the raised top; the walls along a raised
// top's edges stand above it, or are hit from other directions.
int FaceOfPixel(int code, int x, int y)
{
    if (y < g_hole::kSquare / 2)
        return 0;
    if (x >= g_hole::kSquare / 2)
        return code == WallCode(180) ? g_hole::kFacePlusX : 0;
    return code == WallCode(270) ? g_hole::kFacePlusY : 0;
}

} // namespace

void g_hole::ApplyForce(g_hole_force* m, g_hole_force* f)
{
    const double x = m->magnitude * std::cos(m->angle * kDegrees) + f->magnitude * std::cos(f->angle * kDegrees);
    const double y = m->magnitude * std::sin(m->angle * kDegrees) + f->magnitude * std::sin(f->angle * kDegrees);
    m->magnitude = std::sqrt(x * x + y * y);
    double a = std::atan2(y, x) / kDegrees;
    if (a < 0)
        a += 360;
    if (a >= 360)
        a -= 360;
    m->angle = a;
}

// The sprite's image is placed as RenderSprite's obscuring places it: at the
// ball's picture position moved down by `shift` (negative: up).
int g_hole::TestCollision(g_hole_sprite* s, int shift, int tx, int ty, int angMin, int angMax, int& total,
                          int& covered, int hiddenFaces)
{
    total = covered = 0;
    f_surface* surface = s->sprite->GetSurface();
    const overlap o = SpriteOverTile(s, surface, shift, tx, ty);
    if (o.Empty())
        return 0;
    const int left = o.left, top = o.top, right = o.right, bottom = o.bottom;
    const int sx = o.sx, sy = o.sy, gx = o.gx, gy = o.gy;

    const f_surface_format_info* info = F_GetFormatInfo(surface->GetFormat());
    F_ASSERT(info != nullptr);
    const uint32_t mask = PixelMask(info);
    const uint32_t key = surface->GetColorKey() & mask;
    const unsigned char* alpha = tileSheet->GetAlpha();
    const int sheetWidth = tileSheet->GetWidth();
    const bool wallMode = angMin >= 0;
    const int moving = Wrap360(static_cast<long long>(motion.angle));

    int result = 0, back = 0;
    bool edge = false;
    void* pixels = nullptr;
    long pitch = 0;
    surface->Lock(pixels, pitch);
    const unsigned char* base = static_cast<const unsigned char*>(pixels);
    for (int y = top; y < bottom; y++) {
        const unsigned char* ballRow = base + static_cast<long>(y - sy) * pitch;
        const unsigned char* tileRow = alpha + static_cast<long>(gy + y - (ty - kHalf)) * sheetWidth + gx - tx;
        for (int x = left; x < right; x++) {
            if ((ReadPixel(ballRow + static_cast<long>(x - sx) * info->bytes, info->bytes) & mask) == key)
                continue;
            total++;
            const int a = tileRow[x];
            if (a == 0)
                continue;
            if (a == 0x20) {
                edge = true;
            } else if (a < 0x4C) {
                if (!wallMode) {
                    covered++;
                    result = a;
                }
            } else if (wallMode) {
                if (hiddenFaces && (FaceOfPixel(a, x - tx, y - (ty - kHalf)) & hiddenFaces))
                    continue;
                const int w = (0xFF - a) * 2;
                const int facing = w + 270 > 359 ? w + 270 - 360 : w + 270;
                const int normal = w + 90 > 359 ? w + 90 - 360 : w + 90;
                const bool preferred = Within90(normal, moving);
                int& slot = facing >= angMin && facing <= angMax ? result : back;
                if (slot == 0 || preferred)
                    slot = a;
            }
        }
    }
    surface->Unlock();
    if (wallMode && edge && back != 0) {
        const int normal = Wrap360((0xFF - back) * 2 + 90);
        if (result == 0 || Within90(normal, moving))
            result = back;
    }
    return result;
}

bool g_hole::IsAboveBall(int cx, int cy) const
{
    if (cx < 0 || cy < 0 || cx >= cells || cy >= cells)
        return false;
    return TileLevel(tiles[cy][cx]) * kLevelWorld - ballSprite.z > kLevelWorld / 2;
}

bool g_hole::WallsOutOfReach(int cx, int cy, bool behindBall) const
{
    if (IsAboveBall(cx, cy))
        return true;
    if (behindBall || cx < 0 || cy < 0 || cx >= cells || cy >= cells)
        return false;
    const uint32_t t = tiles[cy][cx];
    if (TileRow(t) != kRaisedRow)
        return false;
    const int column = TileColumn(t);
    const bool ramp = column >= 1 && column <= 4;
    const int top = TileLevel(t) * kLevelWorld;
    return ramp || ballSprite.z < top - kLevelWorld / 2 || ballSprite.z > top + kLevelWorld / 2;
}

int g_hole::CornerHeight(int cx, int cy, int u, int v) const
{
    if (cx < 0 || cy < 0 || cx >= cells || cy >= cells)
        return 0;
    const uint32_t t = tiles[cy][cx];
    const int ground = TileLevel(t) * kLevelWorld;
    if (TileRow(t) != kRaisedRow)
        return ground;
    // Ramps rise toward +x, +y, -x and -y (columns 1 to 4) by one level.
    switch (TileColumn(t)) {
    case 1: return ground + u * kLevelWorld;
    case 2: return ground + v * kLevelWorld;
    case 3: return ground + (1 - u) * kLevelWorld;
    case 4: return ground + (1 - v) * kLevelWorld;
    default: return ground;
    }
}

int g_hole::FacesOutOfReach(int cx, int cy) const
{
    if (cx < 0 || cy < 0 || cx >= cells || cy >= cells || TileRow(tiles[cy][cx]) != kRaisedRow)
        return 0;
    int hidden = 0;
    // Corner heights along the edge: this tile's, and its neighbour's.
    auto outOfReach = [this](int a0, int a1, int n0, int n1) {
        const int top = a0 > a1 ? a0 : a1;
        return (n0 >= a0 && n1 >= a1) || ballSprite.z >= top - kLevelWorld / 2;
    };
    if (outOfReach(CornerHeight(cx, cy, 1, 0), CornerHeight(cx, cy, 1, 1), CornerHeight(cx + 1, cy, 0, 0),
                   CornerHeight(cx + 1, cy, 0, 1)))
        hidden |= kFacePlusX;
    if (outOfReach(CornerHeight(cx, cy, 0, 1), CornerHeight(cx, cy, 1, 1), CornerHeight(cx, cy + 1, 0, 0),
                   CornerHeight(cx, cy + 1, 1, 0)))
        hidden |= kFacePlusY;
    return hidden;
}

int g_hole::StepToward(int x0, int y0) const
{
    const g_hole_sprite& b = ballSprite;
    const int fromX1 = CellOf(x0 + b.span[0]), fromX2 = CellOf(x0 + b.span[2]);
    const int fromY1 = CellOf(y0 + b.span[1]), fromY2 = CellOf(y0 + b.span[3]);
    for (int cy = CellOf(b.y + b.span[1]); cy <= CellOf(b.y + b.span[3]); cy++)
        for (int cx = CellOf(b.x + b.span[0]); cx <= CellOf(b.x + b.span[2]); cx++) {
            if (!IsAboveBall(cx, cy))
                continue;
            if (fromX2 < cx)
                return 0;
            if (fromX1 > cx)
                return 180;
            if (fromY2 < cy)
                return 90;
            if (fromY1 > cy)
                return 270;
        }
    return -1;
}

void g_hole::BeginStroke()
{
    aimingAllowed = 0;
    tunnelCount = cupCount = 0;
    wallContact = conveyorContact = conveyorExits = 0;
    strokeTicks = 0;
    motion.angle = angle;
    motion.magnitude = velocity + 20;
    RenderPlayerAndBall();
    f_anim::StartAnim(ExecBallMovement, this);
}

bool g_hole::ExecBallMovement(void* data, int)
{
    g_hole* hole = static_cast<g_hole*>(data);
    hole->strokeTicks++;
    if (hole->MoveBall() && hole->strokeTicks < kMaxStrokeTicks)
        return true;
    hole->EndStroke();
    return false;
}

void g_hole::EndStroke()
{
    f_anim::StopAnim(ExecBallMovement, this);
    // A stroke cut short ends as if the ball had stopped: a ball sinking into
    // water comes back to dry ground, one in a tunnel comes out at its exit.
    if (!holed && (sinkTime > 0 || tunnelTime > 0)) {
        if (tunnelTime > 0) {
            ballSprite.x = exitX;
            ballSprite.y = exitY;
            ballSprite.z = TileLevel(tiles[exitCellY][exitCellX]) * kLevelWorld;
        } else {
            ballSprite.x = lastDryX;
            ballSprite.y = lastDryY;
            ballSprite.z = lastDryZ;
        }
        ballSprite.moved = 1;
    }
    if (sinkTime > 0 || tunnelTime > 0 || drop > 0) {
        sinkTime = tunnelTime = drop = 0;
        if (_lpSceneBall)
            _lpSceneBall->SetTranslation({0, 0, 0});
        if (ballSprite.sprite)
            ballSprite.sprite->_nClipMode = 0;
        ballSprite.rerender = 1;
    }
    motion.magnitude = 0;
    if (!holed) {
        player.x = ballSprite.x;
        player.y = ballSprite.y;
        player.z = ballSprite.z;
        player.moved = 1;
        aimingAllowed = 1;
        RenderPlayerAndBall();
    } else if (ballSprite.window) {
        ballSprite.window->SetVisibility(false);
    }
    display->Notify(holed ? kNotifyHoled : kNotifyStopped);
}

bool g_hole::MoveBall()
{
    g_hole_sprite& b = ballSprite;

    // Sinking into water, a tunnel mouth or the cup: the model goes down
    // inside its sprite, clipped where the ground would hide it.
    if (sinkTime > 0) {
        const float k = static_cast<float>(sinkTime);
        if (tunnelKind == 0) {
            _lpSceneBall->SetTranslation({0, 0, 3 * k - 60});
            b.sprite->_nClipMode = 4;
        } else if (exitDirection == 0) {
            _lpSceneBall->SetTranslation({0, -(6 * k - 120), 0});
            b.sprite->_nClipMode = 2;
        } else {
            _lpSceneBall->SetTranslation({0, 3 * k - 60, 0});
            b.sprite->_nClipMode = 1;
        }
        b.rerender = 1;
        sinkTime--;
        if (sinkTime == 0 && tunnelTime == 0 && !holed) {
            b.x = lastDryX;
            b.y = lastDryY;
            b.z = lastDryZ;
            b.moved = 1;
            _lpSceneBall->SetTranslation({0, 0, 0});
            b.sprite->_nClipMode = 0;
        }
        RenderPlayerAndBall();
        lastNotification = -1;
        return sinkTime > 0 || tunnelTime > 0;
    }

    if (tunnelTime > 0) {
        tunnelTime--;
        if (tunnelTime > 0)
            return true;
        b.x = exitX;
        b.y = exitY;
        b.z = TileLevel(tiles[exitCellY][exitCellX]) * kLevelWorld + (exitDirection == 0 ? 20 : 59);
        b.moved = 1;
        _lpSceneBall->SetTranslation({0, 0, 0});
        b.sprite->_nClipMode = 0;
        b.rerender = 1;
        motion.angle = Wrap360(static_cast<long long>(exitDirection) + 90);
        motion.magnitude += kTunnelBoost;
        wallContact = 1;
        cupCount = tunnelCount = 0;
        drop = kFallPerTick;
        if (lastNotification != static_cast<int>(kNotifyTunnelOut))
            display->Notify(kNotifyTunnelOut);
        lastNotification = static_cast<int>(kNotifyTunnelOut);
        RenderPlayerAndBall();
        return true;
    }

    const double start = motion.magnitude;
    const double friction = ball == g_hole_ball_light ? 1 : ball == g_hole_ball_heavy ? 10 : 4;
    motion.magnitude = start - friction > 0 ? start - friction : 0;

    bool sandLeft = true, slopeLeft = true, conveyorLeft = true;
    bool slopeMet = false, pushed = false;
    int note = -1;
    int tunnelCover = 0, cupCover = 0;
    int c1x = CellOf(b.x + b.span[0]), c1y = CellOf(b.y + b.span[1]);
    int c2x = CellOf(b.x + b.span[2]), c2y = CellOf(b.y + b.span[3]);

    int openX = 0, openY = 0;
    bool borne = false;
    double remaining = start;
    while (remaining > 0) {
        const double d = remaining < kSubStep ? remaining : kSubStep;
        remaining -= d;
        F_ASSERT(remaining >= 0);
        // The footprint comes from the last rendering of the model.
        F_ASSERT(!b.rerender);

        const double theta = motion.angle * kDegrees;
        const int fromX = b.x, fromY = b.y;
        b.x += static_cast<int>(std::trunc(d * std::cos(theta)));
        b.y += static_cast<int>(std::trunc(d * std::sin(theta)));
        b.moved = 1;
        // A cell raised above the ball is a block: its edges are walls on
        // every side, the back ones too, which no tile draws. The ball
        // stays where the sub-step began and bounces off the step.
        const int step = StepToward(fromX, fromY);
        if (step >= 0) {
            b.x = fromX;
            b.y = fromY;
        }

        c1x = CellOf(b.x + b.span[0]);
        c1y = CellOf(b.y + b.span[1]);
        c2x = CellOf(b.x + b.span[2]);
        c2y = CellOf(b.y + b.span[3]);
        const int shift = -(b.z * kQuarter / kLevelWorld + kQuarter);
        auto squareX = [](int cx, int cy) { return (cx - cy) * kHalf; };
        auto squareY = [](int cx, int cy) { return (cx + cy) * kQuarter; };
        const int floorCells[4][2] = {{c1x, c1y}, {c1x, c1y + 1}, {c1x + 1, c1y + 1}, {c1x + 1, c1y}};

        int code = 0, total = 0, covered = 0;
        for (const auto& c : floorCells) {
            code = TestCollision(&b, shift, squareX(c[0], c[1]), squareY(c[0], c[1]), -1, -1, total, covered);
            if (code)
                break;
        }

        if (code >= 0x30 && code <= 0x33) {
            const double direction = (0x33 - code) * 90;
            g_hole_force force = {direction, 0};
            if (slopeLeft && (lastSlopeDirection == -1 || lastSlopeDirection == direction))
                force.magnitude = kSlopePush;
            slopeLeft = false;
            ApplyForce(&motion, &force);
            b.z -= static_cast<int>(std::trunc(d * std::cos((direction - motion.angle) * kDegrees) / 5));
            b.z = b.z < 0 ? 0 : b.z > kLevelWorld ? kLevelWorld : b.z;
            lastSlopeDirection = direction;
            slopeMet = true;
        } else {
            lastSlopeDirection = -1;
        }

        if (code == 0x48 || code == 0x49) {
            if (covered == total) {
                sinkTime = kSinkTicks;
                motion.magnitude = 0;
                note = static_cast<int>(kNotifyWater);
                break;
            }
        } else if (!OverOpenEdge(openX, openY, borne)) {
            // A ball back from the water must lie where it can rest.
            lastDryX = b.x;
            lastDryY = b.y;
            lastDryZ = b.z;
        }

        if (code == 0x38) {
            if (sandLeft)
                motion.magnitude = motion.magnitude > kSandBrake ? motion.magnitude - kSandBrake : 0;
            sandLeft = false;
            note = static_cast<int>(kNotifySand);
        } else if ((code == 0x40 || code == 0x41) && covered * 2 >= total) {
            cupCover = covered * 100 / total;
            if (cupCover == 100) {
                tunnelKind = 0;
                break;
            }
        } else if ((code == 0x3C || code == 0x3D) && covered * 2 >= total) {
            tunnelCover = covered * 100 / total;
            if (tunnelCover == 100 || code == 0x3D) {
                tunnelKind = code == 0x3D ? 1 : 0;
                tunnelCover = 100;
                break;
            }
        } else if (code >= 0x18 && code <= 0x1B && conveyorExits < kConveyorExitsMax) {
            g_hole_force force = {static_cast<double>((0x1B - code) * 90), conveyorLeft ? kConveyorPush : 0.0};
            conveyorLeft = false;
            ApplyForce(&motion, &force);
            note = static_cast<int>(kNotifyConveyor);
            pushed = true;
        }

        // A step is met where the ball is; the walls drawn on the tiles are
        // read only where the ball can reach them.
        int wall = step >= 0 ? WallCode(step) : 0;
        for (const auto& c : floorCells) {
            if (wall)
                break;
            if (!WallsOutOfReach(c[0], c[1], false))
                wall = TestCollision(&b, shift, squareX(c[0], c[1]), squareY(c[0], c[1]), 0, 179, total, covered,
                                     FacesOutOfReach(c[0], c[1]));
        }
        if (!wall) {
            const int backCells[3][2] = {{c2x - 1, c2y}, {c2x - 1, c2y - 1}, {c2x, c2y - 1}};
            for (const auto& c : backCells) {
                if (!WallsOutOfReach(c[0], c[1], true))
                    wall = TestCollision(&b, shift, squareX(c[0], c[1]), squareY(c[0], c[1]), 0, 359, total, covered,
                                         FacesOutOfReach(c[0], c[1]));
                if (wall)
                    break;
            }
        }
        if (wall < 0x4C) {
            wallContact = 0;
            continue;
        }
        const int w = (0xFF - wall) * 2;
        const int normal = Wrap360(w + 90);
        const int moving = Wrap360(static_cast<long long>(motion.angle));
        const double keep = ball == g_hole_ball_heavy ? 1.0 : 0.75;
        if (Within90(normal, moving)) {
            double reflected = std::fmod(2.0 * w - motion.angle, 360.0);
            if (reflected < 0)
                reflected += 360;
            motion.angle = reflected;
            motion.magnitude *= keep;
            note = static_cast<int>(kNotifyWall);
        } else if (!wallContact) {
            // Touching a wall while moving away from it: pushed off it.
            motion.angle = Wrap360(normal + 180);
            motion.magnitude *= keep;
        }
        wallContact = 1;
    }

    if (drop == 0 && !slopeMet)
        LeaveOpenEdge();
    if (drop == 0) {
        if (!slopeMet && c1x == c2x && c1y == c2y) {
            const bool inside = c1x >= 0 && c1y >= 0 && c1x < cells && c1y < cells;
            const int floor = inside ? TileLevel(tiles[c1y][c1x]) * kLevelWorld : 0;
            b.z += b.z < floor ? 1 : b.z > floor ? -1 : 0;
            b.z = b.z < 0 ? 0 : b.z > kLevelWorld ? kLevelWorld : b.z;
        }
    } else {
        // Falling (out of a tunnel, or off an edge) to the ground under the
        // ball's middle.
        int mx, my;
        BallMiddleCell(mx, my);
        const int below = GroundBelow(mx, my);
        b.z = b.z - drop > below ? b.z - drop : below;
        motion.magnitude += 2;
        if (b.z - drop < below + 1)
            drop = 0;
    }

    RenderPlayerAndBall();

    const bool still = motion.magnitude < 1;
    if (tunnelCover > 89 && (tunnelCount > 0 || still)) {
        sinkTime = kSinkTicks;
        tunnelTime = kTunnelTicks;
        note = static_cast<int>(kNotifyTunnelIn);
    }
    tunnelCount = tunnelCover > 24 ? tunnelCount + 1 : 0;
    if (cupCover > 89 && (cupCount > 0 || still)) {
        holed = 1;
        tunnelKind = 0;
        motion.magnitude = 0;
        sinkTime = kSinkTicks;
        note = static_cast<int>(kNotifyCup);
    }
    cupCount = cupCover > 24 ? cupCount + 1 : 0;

    if (note != -1 && note != lastNotification)
        display->Notify(static_cast<unsigned long>(note));
    lastNotification = note;

    if (wallContact)
        pushed = false;
    if (conveyorContact && !pushed)
        conveyorExits++;
    conveyorContact = pushed ? 1 : 0;

    return motion.magnitude >= 1 || sinkTime > 0;
}

void g_hole::BallMiddleCell(int& cx, int& cy) const
{
    const g_hole_sprite& b = ballSprite;
    cx = CellOf(b.x + (b.span[0] + b.span[2]) / 2);
    cy = CellOf(b.y + (b.span[1] + b.span[3]) / 2);
}

int g_hole::GroundBelow(int cx, int cy) const
{
    int top = 0;
    for (int u = 0; u < 2; u++)
        for (int v = 0; v < 2; v++) {
            const int h = CornerHeight(cx, cy, u, v);
            top = h > top ? h : top;
        }
    return top;
}

bool g_hole::OverOpenEdge(int& dx, int& dy, bool& borne) const
{
    const g_hole_sprite& b = ballSprite;
    const int c1x = CellOf(b.x + b.span[0]), c1y = CellOf(b.y + b.span[1]);
    const int c2x = CellOf(b.x + b.span[2]), c2y = CellOf(b.y + b.span[3]);
    auto bears = [&](int cx, int cy) { return GroundBelow(cx, cy) >= b.z - kLevelWorld / 2; };
    dx = dy = 0;
    borne = false;
    bool open = false;
    for (int cy = c1y; cy <= c2y; cy++)
        for (int cx = c1x; cx <= c2x; cx++) {
            if (bears(cx, cy)) {
                borne = true;
                continue;
            }
            open = true;
            dx += c1x == c2x ? 0 : cx == c2x ? 1 : -1;
            dy += c1y == c2y ? 0 : cy == c2y ? 1 : -1;
        }
    if (!open || borne)
        return open;
    // Wholly over lower ground: off an edge when raised ground lies beside
    // it. A ball that rolled up a slope of the floor carries its height over
    // flat ground, far from any edge, and loses it slowly.
    int cx, cy;
    BallMiddleCell(cx, cy);
    for (int y = cy - 1; y <= cy + 1; y++)
        for (int x = cx - 1; x <= cx + 1; x++)
            if (bears(x, y))
                return true;
    return false;
}

void g_hole::LeaveOpenEdge()
{
    const g_hole_sprite& b = ballSprite;
    int dx, dy;
    bool borne;
    if (!OverOpenEdge(dx, dy, borne))
        return;
    // On the edge: the ball tips toward the open side.
    if (borne && (dx != 0 || dy != 0)) {
        g_hole_force tip = {std::atan2(static_cast<double>(dy), static_cast<double>(dx)) / kDegrees, kSlopePush};
        if (tip.angle < 0)
            tip.angle += 360;
        ApplyForce(&motion, &tip);
    }
    // Past the edge, nothing bears the ball: it falls to the ground below.
    int cx, cy;
    BallMiddleCell(cx, cy);
    if (GroundBelow(cx, cy) < b.z - kLevelWorld / 2)
        drop = kFallPerTick;
}
