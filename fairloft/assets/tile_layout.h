#pragma once

#include <cstdint>

// The tile sheets' layout and terrain codes, shared by the sheet generator
// and the validators. A cell is 212 × 212; its ground diamond fills rows 106
// to 211 with its top vertex at column 106; raised (level-1) ground is the
// same diamond 53 pixels higher. The alpha byte of a pixel is its terrain.
namespace tile_layout
{
constexpr int kCell = 212;
constexpr int kColumns = 16;
constexpr int kRows = 5;
constexpr int kSheetWidth = kCell * kColumns;
constexpr int kSheetHeight = kCell * kRows;
constexpr int kRise = 53;
// Row type 4 holds the animated conveyors: column 4·d + f is frame f of the
// belt running toward d × 90 degrees. The chevrons repeat four times along a
// cell and move a sixteenth of it per frame, so four frames make a seamless
// loop (the renderer's sixteen-frame cycle takes each of them four times).
constexpr int kConveyorRow = 4;
constexpr int kConveyorFrames = 4;

constexpr uint8_t kFloor = 0x08;
constexpr uint8_t kConveyor0 = 0x1B; // toward 0°; 90° is 0x1A, 180° 0x19, 270° 0x18
constexpr uint8_t kEdge = 0x20;
constexpr uint8_t kSlope0 = 0x33; // down toward 0°; 90° 0x32, 180° 0x31, 270° 0x30
constexpr uint8_t kSand = 0x38;
constexpr uint8_t kTunnel = 0x3C;
constexpr uint8_t kTunnelSide = 0x3D;
constexpr uint8_t kCup = 0x40;
constexpr uint8_t kCupLip = 0x41;
constexpr uint8_t kWater = 0x48;
constexpr uint8_t kWaterEdge = 0x49;
// Walls by the direction of travel that hits them: 0xFF − w / 2, where the
// wall's surface runs along w and its normal w + 90 is that direction.
constexpr uint8_t WallHitToward(int degrees)
{
    return static_cast<uint8_t>(0xFF - ((degrees + 270) % 360) / 2);
}

// Walls at an angle: columns i to l of row type 0 are cut along a diagonal,
// one half floor and the other half blocked. Column kDiagonalColumn + i
// blocks the corner between the edges kDiagonalSets[i] (so those two edges
// need no wall of their own) and is hit by travel toward kDiagonalHit[i].
constexpr int kDiagonalColumn = 8;
constexpr int kDiagonalSets[4] = {12, 9, 3, 6}; // −x−y, +x−y, +x+y, −x+y
constexpr int kDiagonalHit[4] = {225, 315, 45, 135};

// Edge bits of the walled tiles: the column letter's index is the set.
constexpr int kEdgePlusX = 1, kEdgePlusY = 2, kEdgeMinusX = 4, kEdgeMinusY = 8;
// Raised floor with walls: columns f to p of row type 3 hold these sets.
constexpr int kRaisedWallSets[11] = {1, 2, 4, 8, 3, 6, 12, 9, 5, 10, 15};

// Whether pixel (x, y) of a cell lies on its ground diamond, lifted by
// `lift` pixels.
constexpr bool InDiamond(int x, int y, int lift)
{
    const int k = y - (106 - lift);
    if (k < 0 || k > 105)
        return false;
    const int h = k < 53 ? k : 105 - k;
    return x >= 106 - 2 * h - 2 && x <= 106 + 2 * h + 1;
}

// Every code a sheet may hold (0 only on magenta pixels).
constexpr bool KnownCode(uint8_t a)
{
    switch (a) {
    case kFloor: case 0x18: case 0x19: case 0x1A: case 0x1B: case kEdge:
    case 0x30: case 0x31: case 0x32: case 0x33: case kSand: case kTunnel: case kTunnelSide:
    case kCup: case kCupLip: case kWater: case kWaterEdge:
        return true;
    default:
        for (int toward = 0; toward < 360; toward += 45)
            if (a == WallHitToward(toward))
                return true;
        return false;
    }
}
} // namespace tile_layout
