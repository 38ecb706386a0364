/*
 * Replays golf strokes without a screen. A text format of solutions, each a map name, a 16-digit
 * hash and angle:velocity strokes, is parsed, checked and written back, and StartHeadless and
 * StopHeadless bracket an SDL session on dummy drivers with the data archive loaded. A player
 * wraps one hole loaded from a map file and plays a stroke by ticking the window system until the
 * ball animation stops or a tick limit passes. Along the way it collects the notifications the
 * hole posts as SDL user events. Save and Restore copy the ball and player state, so strokes can
 * be tried again from the same position.
 */
#include "stroke_player.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "f_anim.h"
#include "f_display.h"
#include "f_resource.h"
#include "f_text.h"
#include "f_window.h"
#include "g_app.h"
#include "g_3dsprite.h"
#include "g_game.h"
#include "f_scene.h"

namespace stroke_player
{

int VelocityOfHold(int k)
{
    // Hold k gives velocity 10 + 8k, and holds of 31 or more give 256: hold 2 gives 26, hold 30
    // gives 250.
    return k >= 31 ? 256 : 10 + 8 * k;
}

int HoldOfVelocity(int velocity)
{
    // The inverse over holds 1 to 31 only; 0 means no hold gives that velocity, as for 10 (hold 0)
    // or 27.
    for (int k = 1; k <= 31; k++)
        if (VelocityOfHold(k) == velocity)
            return k;
    return 0;
}

namespace {

uint32_t Rotr(uint32_t x, int n)
{
    // Called only with shifts from 2 to 25, where both shifts are defined.
    return (x >> n) | (x << (32 - n));
}

} // namespace

// SHA-256 of the bytes, as 64 lowercase hex digits.
std::string Sha256Hex(const std::string& bytes)
{
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string m = bytes;
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    // Padding is a 0x80 byte, then zeros up to 56 mod 64, then the bit length in 8 big-endian
    // bytes: a 3-byte input fills one 64-byte block, and a 56-byte input needs two.
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56)
        m += '\0';
    for (int i = 7; i >= 0; i--)
        m += static_cast<char>(bits >> (8 * i));
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[64];
        // Each block becomes 16 big-endian words, which are then expanded to 64.
        for (int i = 0; i < 16; i++)
            w[i] = static_cast<uint32_t>(static_cast<unsigned char>(m[off + 4 * i])) << 24 |
                   static_cast<uint32_t>(static_cast<unsigned char>(m[off + 4 * i + 1])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(m[off + 4 * i + 2])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(m[off + 4 * i + 3]));
        for (int i = 16; i < 64; i++) {
            const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; i++) {
            const uint32_t t1 = hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
    char out[65];
    for (int i = 0; i < 8; i++)
        std::snprintf(out + 8 * i, 9, "%08x", h[i]);
    return out;
}

std::string MapHash(const std::string& bytes)
{
    // The first 16 hex digits (64 bits), the length ParseSolutions requires.
    return Sha256Hex(bytes).substr(0, 16);
}

bool ParseSolutions(const std::string& text, std::vector<solution>& out, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        number++;
        // Blank lines and '#' lines are skipped but still counted, so line numbers in errors match
        // the file.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        solution s;
        std::string word;
        words >> s.map >> s.hash;
        const std::string where = "line " + std::to_string(number) + ": ";
        // A line with only one word leaves the hash empty and fails here; the hash must be exactly
        // 16 lowercase hex digits.
        if (s.hash.size() != 16 || s.hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
            error = where + "no map name and 16-digit hash";
            return false;
        }
        while (words >> word) {
            int angle = -1, velocity = -1;
            char rest = 0;
            // sscanf must return exactly 2, since a third conversion means trailing text such as
            // "90:26x". The velocity must be one a hold gives, so "90:26" passes and "90:27"
            // fails.
            if (std::sscanf(word.c_str(), "%d:%d%c", &angle, &velocity, &rest) != 2 || angle < 0 || angle > 359 ||
                HoldOfVelocity(velocity) == 0) {
                error = where + "\"" + word + "\" is not an angle 0..359 and a velocity of the bar";
                return false;
            }
            s.strokes.push_back({angle, velocity});
        }
        if (s.strokes.empty()) {
            error = where + "no strokes";
            return false;
        }
        // A bad line stops parsing, but solutions from earlier lines stay appended to out.
        out.push_back(s);
    }
    return true;
}

bool ReadSolutions(const std::string& path, std::vector<solution>& out, std::string& error)
{
    // The whole file is read unchanged and parsed in one piece.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + " cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSolutions(text.str(), out, error);
}

std::string FormatSolution(const solution& s)
{
    // Appended piece by piece: building `" " + std::to_string(...)` inserts
    // at the front of a temporary, which GCC 12 at -O3 wrongly reports as an
    // overlapping copy (-Wrestrict).
    std::string line = s.map;
    // The output matches the parsed form (map, hash, then " angle:velocity" per stroke), so a
    // formatted line parses back to the same solution.
    line += ' ';
    line += s.hash;
    for (const stroke& k : s.strokes) {
        line += ' ';
        line += std::to_string(k.angle);
        line += ':';
        line += std::to_string(k.velocity);
    }
    return line;
}

std::vector<std::string> MapNames()
{
    std::vector<std::string> names;
    // 54 names: hole1.txt to hole18.txt, then the same for holeb and holec.
    for (const char* prefix : {"hole", "holeb", "holec"})
        for (int n = 1; n <= 18; n++)
            names.push_back(prefix + std::to_string(n) + ".txt");
    return names;
}

f_display* StartHeadless(const char* name, const std::string& dataDir)
{
    // The archive is opened by a relative name below, so the working directory changes first.
    if (chdir(dataDir.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot enter the data folder %s\n", name, dataDir.c_str());
        return nullptr;
    }
    // The dummy drivers are chosen before SDL_Init reads them.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "%s: %s\n", name, SDL_GetError());
        return nullptr;
    }
    f_text::SetLookup(g_app::LookupText);
    f_display* display = new f_display(name, 800, 600);
    display->Show();
    // This window becomes the root that StopHeadless later deletes through GetRoot.
    new f_window(display);
    g_game::_lpDisplay = display;
    if (f_resource::AddArchive("data.orb") != f_resource_ok) {
        std::fprintf(stderr, "%s: no data.orb in %s\n", name, dataDir.c_str());
        return nullptr;
    }
    return display;
}

void StopHeadless(f_display* display)
{
    // The hole cache is emptied and the root window deleted before the display is deleted and SDL
    // shut down.
    g_hole::Cleanup();
    delete f_window::GetRoot();
    g_game::_lpDisplay = nullptr;
    delete display;
    SDL_Quit();
}

std::vector<unsigned long> TakeNotifications()
{
    std::vector<unsigned long> ids;
    SDL_Event e;
    // Drains the whole queue: every event except user events with code 2 is discarded, and data1
    // of those carries the notification id.
    while (SDL_PollEvent(&e))
        if (e.type == SDL_USEREVENT && e.user.code == 2)
            ids.push_back(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(e.user.data1)));
    return ids;
}

player::player(f_display* display, const std::string& map, g_hole_ball ball)
{
    hole = new g_hole(display, g_hole_character_boy, ball, &look);
    readResult = hole->ReadTxt(map.c_str());
    // If the map cannot be read, the hole is never shown or ticked, and readResult holds the code
    // for the caller to check.
    if (readResult != 0)
        return;
    hole->Show();
    // The fades of the picture and the player run out.
    for (int i = 0; i < 12; i++)
        Tick();
}

player::~player()
{
    delete hole;
    TakeNotifications();
}

std::vector<unsigned long> player::Tick()
{
    // One f_event_tick with the value 20 goes through the window system, then the notifications it
    // posted are collected.
    f_window::DispatchEvent(f_event_tick, 0, 0, 20);
    return TakeNotifications();
}

outcome player::Play(stroke s, int limit, const std::function<void()>& afterTick)
{
    outcome o;
    hole->SetAngle(s.angle);
    hole->SetVelocity(s.velocity);
    // One tick lets the new aim take effect before the stroke begins.
    Tick();
    hole->BeginStroke();
    // The stroke runs until the ball-movement animation stops or limit ticks pass; tickMs sums
    // only the time spent in dispatch.
    while (f_anim::IsRunning(g_hole::ExecBallMovement, hole) && o.ticks < limit) {
        const auto start = std::chrono::steady_clock::now();
        f_window::DispatchEvent(f_event_tick, 0, 0, 20);
        o.tickMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (unsigned long n : TakeNotifications())
            o.notifications.push_back(n);
        o.ticks++;
        if (afterTick)
            afterTick();
    }
    // Only the last notification decides: stopped or holed ends the stroke, and with no
    // notifications both flags keep their defaults.
    if (!o.notifications.empty()) {
        const unsigned long last = o.notifications.back();
        o.ended = last == g_hole::kNotifyStopped || last == g_hole::kNotifyHoled;
        o.holed = last == g_hole::kNotifyHoled;
    }
    return o;
}

position player::Save() const
{
    // The fields saved are the ones Restore writes back, in the same order.
    return {hole->ballSprite.x, hole->ballSprite.y, hole->ballSprite.z, hole->player.x, hole->player.y,
            hole->player.z, hole->lastSlopeDirection, hole->tunnelKind, hole->lastDryX, hole->lastDryY,
            hole->lastDryZ, hole->lastNotification};
}

void player::Restore(const position& p)
{
    hole->ballSprite.x = p.ballX;
    hole->ballSprite.y = p.ballY;
    hole->ballSprite.z = p.ballZ;
    hole->player.x = p.playerX;
    hole->player.y = p.playerY;
    hole->player.z = p.playerZ;
    hole->lastSlopeDirection = p.lastSlopeDirection;
    hole->tunnelKind = p.tunnelKind;
    hole->lastDryX = p.lastDryX;
    hole->lastDryY = p.lastDryY;
    hole->lastDryZ = p.lastDryZ;
    hole->lastNotification = p.lastNotification;
    // After a holed stroke the ball lies sunk in the cup, hidden.
    hole->holed = 0;
    // Besides the saved fields, aiming is allowed again, the motion cleared, the scene ball
    // untranslated and its clip mode reset.
    hole->aimingAllowed = 1;
    hole->motion.magnitude = 0;
    g_hole::_lpSceneBall->SetTranslation({0, 0, 0});
    hole->ballSprite.sprite->_nClipMode = 0;
    // Ball and player are marked changed, so the render below draws both at the restored places.
    hole->ballSprite.rerender = hole->player.rerender = 1;
    hole->ballSprite.moved = hole->player.moved = 1;
    hole->RenderPlayerAndBall();
}

} // namespace stroke_player
