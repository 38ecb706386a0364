#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "g_hole.h"

class f_display;

// Plays strokes on a real hole without the message loop: the hole is shown
// on the display, and ticks are dispatched to the window tree directly, one
// per 20 ms of game time. Used by the solver of the generated holes, the
// tests that replay its solutions and the physics benchmark.
namespace stroke_player
{
// One stroke as the player's controls give it.
struct stroke
{
    int angle;    // 0..359
    int velocity; // 10 + 8k for k = 1..30, or 256
};

// The stored solution of one map.
struct solution
{
    std::string map;  // the map's resource name, such as "holeb7.txt"
    std::string hash; // the first 16 hex digits of the map file's SHA-256
    std::vector<stroke> strokes;
};

// The velocity the bar gives a button held k ticks (1..31).
int VelocityOfHold(int k);
// k for a velocity the bar can give, else 0.
int HoldOfVelocity(int velocity);

// The SHA-256 of the bytes, as 64 lower-case hex digits.
std::string Sha256Hex(const std::string& bytes);
// The hash stored for a map: the first 16 hex digits of its SHA-256.
std::string MapHash(const std::string& bytes);

// Reads "solutions.txt": one line per map, "<map> <hash> <angle>:<velocity> ...".
// False with the line and the reason in `error` for a malformed line (an
// angle outside 0..359 or a velocity the bar cannot give included).
bool ParseSolutions(const std::string& text, std::vector<solution>& out, std::string& error);
bool ReadSolutions(const std::string& path, std::vector<solution>& out, std::string& error);
std::string FormatSolution(const solution& s);

// The resource names of the 54 maps, course A, B then C, holes 1 to 18.
std::vector<std::string> MapNames();

// Enters the data folder, starts SDL on the dummy drivers, opens the
// 800 × 600 display with a root window, installs the game's texts and
// registers "data.orb"; false with the reason printed when any step fails.
f_display* StartHeadless(const char* name, const std::string& dataDir);
void StopHeadless(f_display* display);

// Empties the event queue and returns the notifications it held, in order.
std::vector<unsigned long> TakeNotifications();

// What one stroke gave.
struct outcome
{
    std::vector<unsigned long> notifications;
    int ticks = 0;     // ticks until the ball-movement callback ended
    bool ended = false; // the stroke ended with notification 3 or 2
    bool holed = false; // ... with 2
    double tickMs = 0;  // the time spent in the stroke's ticks
};

// What carries over from one stroke to the next: enough to try several
// strokes from one position.
struct position
{
    int ballX, ballY, ballZ;
    int playerX, playerY, playerZ;
    double lastSlopeDirection;
    int tunnelKind;
    int lastDryX, lastDryY, lastDryZ;
    int lastNotification;
};

// One hole read and shown, its fades run out.
class player
{
public:
    player(f_display* display, const std::string& map, g_hole_ball ball = g_hole_ball_normal);
    ~player();
    player(const player&) = delete;
    player& operator=(const player&) = delete;

    // The map's read result; the hole is shown only when it is 0.
    int ReadResult() const { return readResult; }
    g_hole* Hole() const { return hole; }

    // Aims (one tick, as the game turns the models while aiming), strikes
    // and dispatches ticks until the stroke ends, at most `limit` ticks.
    // `afterTick` runs after each of the stroke's ticks.
    outcome Play(stroke s, int limit = g_hole::kMaxStrokeTicks + 10,
                 const std::function<void()>& afterTick = nullptr);
    // Dispatches one tick and returns the notifications it posted.
    std::vector<unsigned long> Tick();

    position Save() const;
    void Restore(const position& p);

private:
    g_hole* hole = nullptr;
    g_hole_charsettings look = {1, 1, 1, 1};
    int readResult = 0;
};
} // namespace stroke_player
