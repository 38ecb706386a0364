#pragma once

#include <cstdint>

#include "f_list.h"
#include "f_object.h"
#include "f_resource_result.h"
#include "g_hole_anim.h"
#include "g_hole_force.h"
#include "g_hole_sprite.h"
#include "g_settings_platform.h"

class f_display;
class f_image;
class f_image_loader;
class f_scene;
class f_surface;
class f_window;

enum g_hole_character
{
    g_hole_character_boy = 0,
    g_hole_character_girl = 1,
};

enum g_hole_ball
{
    g_hole_ball_normal = 0,
    g_hole_ball_light = 1,
    g_hole_ball_heavy = 2,
};

// One hole: its map, the pre-drawn isometric picture of it in a map window,
// and the player and ball sprites on top of that picture.
class g_hole : public f_object
{
public:
    static constexpr int kCellWorld = 1060;   // world units per cell side
    static constexpr int kLevelWorld = 159;   // world units per height level
    static constexpr int kSquare = 212;       // pixels of a tile's graphics
    // Row types 2 (water) and 4 (conveyors) are animated. A conveyor's
    // column is its direction; its frames lie in row 4 four to a direction.
    static constexpr int kConveyorDirections = 4;
    static constexpr int kConveyorFrames = 4;
    static bool Animated(uint32_t t) { return TileRow(t) == 2 || TileRow(t) == 4; }
    // Row type 3 is raised ground: flat tops (columns 0 and 5 to 15) and the
    // ramps up to them (columns 1 to 4), with tall faces toward +x and +y.
    static constexpr int kRaisedRow = 3;
    static constexpr int kMinCells = 5;
    static constexpr int kMaxCells = 30;
    static constexpr int kMaxParValue = 99;
    static constexpr long kMaxMapBytes = 65536;
    static constexpr int kScratchWidth = 636;
    static constexpr int kScratchHeight = 318;
    static constexpr unsigned int kKeyRgb = 0xFF00FF;

    g_hole(f_display* display, g_hole_character character, g_hole_ball ball, g_hole_charsettings* settings);
    ~g_hole() override;

    // Frees the models and the tile sheets shared by every hole, waiting
    // for sheets still being decoded; called at shutdown, before the display
    // goes.
    static void Cleanup();

    // The map reader: 0, the open or read result, 103 without memory, or 107
    // for a map that breaks the format or a range.
    f_resource_result ReadTxt(const char* name);
    // Just after the first "\n" at or after p; null when the buffer's size
    // bytes end first.
    static char* FindNextLine(void* buffer, char* p, unsigned long size);

    void Show();
    void Hide();
    void GetPlayerPosition(int& x, int& y);
    void GetBallPosition(int& x, int& y);
    void GetHolePosition(int& x, int& y);

    void ScanInitial();
    void RenderInitial();
    void RenderSquare(int x, int y);
    void RenderMaskedSquare(int x, int y);
    void GetTileGraphics(int cx, int cy, int& x, int& y);
    void RenderPlayerAndBall();
    void RenderSprite(g_hole_sprite* sprite);
    void GetSpriteSpan(g_hole_sprite* sprite, int& left, int& top, int& right, int& bottom);
    void ObscureFromAlpha(g_hole_sprite* sprite, int shift, int tx, int ty, int angMin, int angMax);
    bool FindHole(int& cx, int& cy);
    static float CompensateAngle(float a);

    // Notifications the hole posts while a stroke runs.
    static constexpr unsigned long kNotifyHoled = 2;   // the stroke ended in the cup
    static constexpr unsigned long kNotifyStopped = 3; // the stroke ended elsewhere
    static constexpr unsigned long kNotifyWall = 8;
    static constexpr unsigned long kNotifyWater = 9;
    static constexpr unsigned long kNotifySand = 10;
    static constexpr unsigned long kNotifyTunnelIn = 11;
    static constexpr unsigned long kNotifyTunnelOut = 12;
    static constexpr unsigned long kNotifyCup = 13;
    static constexpr unsigned long kNotifyConveyor = 14;
    // A stroke that has not ended after this many ticks (30 s) ends as if the
    // ball had stopped where it is: a ball can rest against a wall at the foot
    // of a slope, pushed into it for ever.
    static constexpr int kMaxStrokeTicks = 1500;

    void SetAngle(int angle);
    void SetVelocity(int velocity);
    // Strikes the ball with the aim angle and the velocity and starts
    // ExecBallMovement; the stroke ends with notification 3 or 2.
    void BeginStroke();
    // Ends the stroke now: places the player at the ball (or hides the holed
    // ball) and posts 3 (stopped) or 2 (holed).
    void EndStroke();
    // One tick of the simulation; true while the ball moves or sinks.
    bool MoveBall();
    // Adds the force to the motion as vectors.
    static void ApplyForce(g_hole_force* motion, g_hole_force* force);
    // The terrain under the ball sprite (moved down by `shift` pixels) on the
    // tile whose square has its left edge at tx and its centre line at ty,
    // in floor mode (angMin -1) or wall mode (facings angMin..angMax).
    // `hiddenFaces` (kFacePlusX, kFacePlusY) names the faces of a raised or
    // ramp tile whose pixels are not walls for this test.
    int TestCollision(g_hole_sprite* sprite, int shift, int tx, int ty, int angMin, int angMax, int& total,
                      int& covered, int hiddenFaces = 0);

    // Whether cell (cx, cy) lies inside the map with its floor more than
    // half a level above the ball: a block the ball cannot be on.
    bool IsAboveBall(int cx, int cy) const;
    // The step up to such a cell, met by a ball whose footprint moved from
    // (x0, y0) to where the ball is now: the direction of travel that hits
    // it (0, 90, 180 or 270), or -1 when the footprint reaches no such cell
    // across one of its edges.
    int StepToward(int x0, int y0) const;
    // Whether the walls drawn on the tile of cell (cx, cy) stand where the
    // ball cannot meet them from where it is: a raised or ramp tile's faces
    // are tall, and on screen they cover the ground behind them, so they
    // count only for a ball in front of them (the tile behind the ball), or
    // for a ball on the raised tile's own level.
    // `behindBall`: the cell is one of those behind the ball's footprint.
    bool WallsOutOfReach(int cx, int cy, bool behindBall) const;
    // The faces of a raised or ramp tile, drawn along its +x and +y edges
    // from its ground up to its top.
    static constexpr int kFacePlusX = 1;
    static constexpr int kFacePlusY = 2;
    // The ground's height at a corner (u, v each 0 or 1, along +x and +y)
    // of cell (cx, cy): its level, plus the rise of a ramp; 0 outside the map.
    int CornerHeight(int cx, int cy, int u, int v) const;
    // The faces of the tile of cell (cx, cy) that stand nowhere the ball can
    // meet them: a face is only as real as the drop it shows, so one whose
    // neighbour across the edge is as high (the next cell of a ramp several
    // cells wide, the block a ramp leads up to) is no wall, nor is one whose
    // top the ball is on or above.
    int FacesOutOfReach(int cx, int cy) const;
    // The cell under the middle of the ball's footprint.
    void BallMiddleCell(int& cx, int& cy) const;
    // The highest ground of cell (cx, cy): what bears a ball over it.
    int GroundBelow(int cx, int cy) const;
    // Whether the ball is on or off the open edge of raised ground: part of
    // its footprint over ground more than half a level below it, the rest
    // borne by the raised ground (`borne`), or all of it over lower ground
    // beside raised ground. dx, dy (summed over the open cells of the
    // footprint, -1..1 each) point toward the open side.
    bool OverOpenEdge(int& dx, int& dy, bool& borne) const;
    // After a tick's sub-steps: a ball over the open edge of higher ground
    // tips off it, and one whose middle is past the edge starts to fall
    // (drop) to the ground below.
    void LeaveOpenEdge();

    static bool ExecTileAnim(void* anim, int steps);
    static bool ExecAngleSelection(void* hole, int steps);
    static bool ExecBallMovement(void* hole, int steps);

    // The cell under picture point (px, py) of this hole's picture.
    void PictureToCell(int px, int py, int& cx, int& cy) const;
    // The anchor of a cell's square in the picture.
    void CellToPicture(int cx, int cy, int& px, int& py) const;

    uint32_t GetTile(int cx, int cy) const { return tiles[cy][cx]; }
    static int TileRow(uint32_t t) { return static_cast<int>(t >> 28); }
    static int TileColumn(uint32_t t) { return static_cast<int>((t >> 24) & 0xF); }
    static int TileLevel(uint32_t t) { return static_cast<int>((t >> 22) & 3); }
    static int TileFrame(uint32_t t) { return static_cast<int>((t >> 18) & 0xF); }

    // Display and character.
    f_display* display;
    g_hole_character character;
    g_hole_ball ball;
    g_hole_charsettings* charSettings;

    // Read from the map.
    int par = -1;
    char tileSheetName[1024];
    int exitX = 0, exitY = 0, exitZ = 0;
    int exitCellX = 0, exitCellY = 0;
    int exitDirection = -1;

    // The picture.
    f_image* tileSheet = nullptr;
    f_image* bases = nullptr;
    f_window* mapWindow = nullptr;
    // Black ground under the map window, the screen's size: shown while the
    // view reaches past the picture (the root window draws nothing).
    f_window* backdrop = nullptr;
    int cells = 0;
    int mapWidth = 0, mapHeight = 0;
    int originX = 0, originY = 0;
    f_surface* scratch = nullptr;
    f_list<g_hole_anim> anims;

    g_hole_sprite player = {};
    g_hole_sprite ballSprite = {};

    int aimingAllowed = 1;
    int ballMerged = 0;
    int angle = 90;
    int velocity = 100;
    int lastAppliedAngle = -1;
    g_hole_force motion = {0, 0};
    double lastSlopeDirection = -1;
    int tunnelCount = 0;     // ticks in a row with more than 24% over a tunnel mouth
    int cupCount = 0;        // ticks in a row with more than 24% over the cup
    int wallContact = 0;     // a wall was touched in the previous sub-step
    int conveyorContact = 0; // a conveyor pushed in the previous tick
    int tunnelKind = 0;      // 1 after a side-entry mouth (0x3D)
    int conveyorExits = 0;   // conveyors left during this stroke
    int tunnelTime = 0;      // ticks left inside a tunnel
    int holed = 0;
    int lastDryX = 0, lastDryY = 0, lastDryZ = 0;
    int sinkTime = 0;        // ticks left of sinking into water, a mouth or the cup
    int drop = 0;            // height lost per tick after leaving a tunnel
    int lastNotification = -1;
    int strokeTicks = 0;     // ticks of the running stroke

    int cupX = -1, cupY = -1;

    uint32_t tiles[kMaxCells][kMaxCells] = {};

    // The tile sheets read so far, by name, one per course: decoding a
    // sheet is most of a hole's loading, and the next hole mostly needs the
    // same one. A hole's tileSheet points into this cache.
    static constexpr int kCachedSheets = 3;
    static char _szCachedSheetName[kCachedSheets][1024];
    static f_image* _lpCachedSheet[kCachedSheets];
    static f_image* ReadSheet(const char* name);
    // Starts decoding the sheet of the map name (a hole the player is
    // about to play) on a thread of its own, so that ReadSheet finds it
    // ready; at most kCachedSheets decodings run, and a sheet already
    // cached or being decoded is not started again. A map that cannot be
    // read starts nothing: the hole itself reports it when it is played.
    static void PrefetchSheetOf(f_display* display, const char* mapName);
    static f_image_loader* _lpSheetLoader[kCachedSheets];

    static f_scene* _lpScenePlayer;
    static f_scene* _lpSceneBall;
    static f_scene* _lpSceneArrow;

private:
    // Where a sprite's image, of that surface's size, drawn at its world
    // position's picture point moved down by `shift` (negative: up), meets
    // the tile square whose left edge is tx and centre line ty. All in
    // picture coordinates, with the image's origin (sx, sy) and the tile's
    // graphics (gx, gy) in the sheet; empty when they do not meet.
    struct overlap
    {
        int left, top, right, bottom;
        int sx, sy, gx, gy;
        bool Empty() const { return left >= right || top >= bottom; }
    };
    overlap SpriteOverTile(const g_hole_sprite* sprite, const f_surface* surface, int shift, int tx, int ty);

    f_resource_result ParseMap(char* buffer, unsigned long size);
    void DrawTeeMat(int x, int y);
    void LoadModels();
    void CreateSprites();
    void CheckSheet();
    void RenderFootprintSquares(g_hole_sprite* sprite);
};
