// The hole's life and its map reader. A hole map is outside data: every
// field is read with bounds, overflow and range checks, and a map that breaks
// a rule gives 107.

#include "g_hole.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "f_anim.h"
#include "f_debug.h"
#include "f_image.h"
#include "f_image_loader.h"
#include "f_resource.h"
#include "f_scene.h"
#include "f_surface.h"
#include "f_window.h"
#include "g_3dsprite.h"
#include "g_game.h"

char g_hole::_szCachedSheetName[kCachedSheets][1024] = {};
f_image* g_hole::_lpCachedSheet[kCachedSheets] = {};
f_image_loader* g_hole::_lpSheetLoader[kCachedSheets] = {};
f_scene* g_hole::_lpScenePlayer = nullptr;
f_scene* g_hole::_lpSceneBall = nullptr;
f_scene* g_hole::_lpSceneArrow = nullptr;

g_hole::g_hole(f_display* display, g_hole_character character, g_hole_ball ball, g_hole_charsettings* settings)
    : display(display), character(character), ball(ball), charSettings(settings)
{
    std::memset(tileSheetName, 0, sizeof tileSheetName);
    f_anim::StartAnim(ExecAngleSelection, this);
}

g_hole::~g_hole()
{
    while (g_hole_anim* anim = anims.GetHead()) {
        f_anim::StopAnim(ExecTileAnim, anim);
        anims.Remove(anim);
        delete anim;
    }
    f_anim::StopAnim(ExecBallMovement, this);
    f_anim::StopAnim(ExecAngleSelection, this);
    const bool shown = player.sprite != nullptr;
    // The windows go first: the player's window shows the 3D sprite's surface.
    // Deleting a sprite unlists the shared scenes without deleting them.
    delete mapWindow;
    delete backdrop;
    delete ballSprite.sprite;
    delete player.sprite;
    delete scratch;
    delete bases;
    // The tile sheet stays in the cache for the next hole.
    tileSheet = nullptr;
    // The player model carries this hole's body: the next hole loads its own.
    // A hole that was never shown (one read for its par) leaves it alone.
    if (shown) {
        delete _lpScenePlayer;
        _lpScenePlayer = nullptr;
    }
}

void g_hole::Cleanup()
{
    for (f_image_loader*& loader : _lpSheetLoader) {
        delete loader;
        loader = nullptr;
    }
    for (int i = 0; i < kCachedSheets; i++) {
        delete _lpCachedSheet[i];
        _lpCachedSheet[i] = nullptr;
        _szCachedSheetName[i][0] = '\0';
    }
    delete _lpSceneArrow;
    _lpSceneArrow = nullptr;
    delete _lpSceneBall;
    _lpSceneBall = nullptr;
    delete _lpScenePlayer;
    _lpScenePlayer = nullptr;
}

void g_hole::SetAngle(int a)
{
    F_ASSERT(a >= 0 && a <= 359);
    angle = a;
}

void g_hole::SetVelocity(int v)
{
    F_ASSERT(v >= 0 && v <= 256);
    velocity = v;
}

char* g_hole::FindNextLine(void* buffer, char* p, unsigned long size)
{
    char* end = static_cast<char*>(buffer) + size;
    if (!p)
        return nullptr;
    for (; p < end; p++)
        if (*p == '\n')
            return p + 1;
    return nullptr;
}

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The scanner of one line: reads from the line's start up to the buffer's
// terminating NUL, never past it.
class map_scanner
{
public:
    explicit map_scanner(const char* p) : p(p) {}

    // A decimal integer after optional white space, with its sign; false
    // when there is none or it leaves the int range.
    bool Int(int& out)
    {
        SkipSpace();
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        if (*p < '0' || *p > '9')
            return false;
        long long v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p++ - '0');
            if (v > static_cast<long long>(INT_MAX) + 1)
                return false;
        }
        if (negative)
            v = -v;
        if (v < INT_MIN || v > INT_MAX)
            return false;
        out = static_cast<int>(v);
        return true;
    }

    bool Literal(char c)
    {
        if (*p != c)
            return false;
        p++;
        return true;
    }

    // A word of non-space characters after optional white space; false when
    // empty or longer than `capacity - 1`.
    bool Word(char* out, size_t capacity)
    {
        SkipSpace();
        size_t n = 0;
        while (*p && !IsSpace(*p)) {
            if (n + 1 >= capacity)
                return false;
            out[n++] = *p++;
        }
        out[n] = '\0';
        return n > 0;
    }

private:
    void SkipSpace()
    {
        while (IsSpace(*p))
            p++;
    }

    const char* p;
};

// A tile sheet is named relative to the resources: an absolute name or one
// that climbs out with ".." could make a map open any file.
bool LeavesTheResources(const char* name)
{
    if (name[0] == '/')
        return true;
    for (const char* s = name; *s;) {
        const char* e = std::strchr(s, '/');
        size_t n = e ? static_cast<size_t>(e - s) : std::strlen(s);
        if (n == 2 && s[0] == '.' && s[1] == '.')
            return true;
        if (!e)
            break;
        s = e + 1;
    }
    return false;
}

} // namespace

f_resource_result g_hole::ReadTxt(const char* name)
{
    f_resource file;
    f_resource_result r = file.Open(name, f_resource_mode_read);
    F_ASSERT(r != f_resource_wrong_state && r != f_resource_bad_argument);
    if (r != f_resource_ok)
        return r;
    const int64_t length = file.GetLength();
    if (length < 0 || length > kMaxMapBytes)
        return f_resource_bad_format;
    const unsigned long size = static_cast<unsigned long>(length);
    char* buffer = new (std::nothrow) char[size + 1];
    if (!buffer)
        return f_resource_out_of_memory;
    if (size > 0) {
        r = file.Read(buffer, size);
        F_ASSERT(r != f_resource_wrong_state && r != f_resource_wrong_mode);
        if (r != f_resource_ok) {
            delete[] buffer;
            return r;
        }
    }
    file.Close();
    buffer[size] = '\0';
    r = ParseMap(buffer, size);
    delete[] buffer;
    return r;
}

f_resource_result g_hole::ParseMap(char* buffer, unsigned long size)
{
    constexpr f_resource_result bad = f_resource_bad_format;
    char* line = buffer;

    int value = 0;
    if (!map_scanner(line).Int(value) || value < 1 || value > kMaxParValue)
        return bad;
    par = value;
    if (!(line = FindNextLine(buffer, line, size)))
        return bad;

    std::memset(tileSheetName, 0, sizeof tileSheetName);
    if (!map_scanner(line).Word(tileSheetName, sizeof tileSheetName) || LeavesTheResources(tileSheetName))
        return bad;
    if (!(line = FindNextLine(buffer, line, size)))
        return bad;

    if (!map_scanner(line).Int(value) || value < kMinCells || value > kMaxCells)
        return bad;
    cells = value;
    if (!(line = FindNextLine(buffer, line, size)))
        return bad;

    int sx = 0, sy = 0, aim = 0;
    {
        map_scanner s(line);
        if (!s.Int(sx) || !s.Literal(',') || !s.Int(sy) || !s.Literal(',') || !s.Int(aim))
            return bad;
    }
    if (sx < 0 || sx >= cells || sy < 0 || sy >= cells)
        return bad;
    // A negative aim is brought into 0..359 like any other.
    angle = static_cast<int>(((static_cast<long long>(aim) + 90) % 360 + 360) % 360);
    if (!(line = FindNextLine(buffer, line, size)))
        return bad;

    int ex = 0, ey = 0, height = 0, direction = 0;
    {
        map_scanner s(line);
        if (!s.Int(ex) || !s.Literal(',') || !s.Int(ey) || !s.Literal(',') || !s.Int(height) ||
            !s.Literal(',') || !s.Int(direction))
            return bad;
    }
    if (ex < 0 || ex >= cells || ey < 0 || ey >= cells || height < 0 || height > 100)
        return bad;
    exitCellX = ex;
    exitCellY = ey;
    exitDirection = direction;
    if (!(line = FindNextLine(buffer, line, size)))
        return bad;

    for (int y = 0; y < cells; y++) {
        const char* p = line;
        for (int x = 0; x < cells; x++) {
            const char level = p[0];
            if (level < '0' || level > '9')
                return bad;
            const char row = p[1];
            // Rows 5 and above have no graphics in a sheet.
            if (row < '0' || row > '4')
                return bad;
            const char letter = p[2];
            int column;
            if (letter >= 'a' && letter <= 'p')
                column = letter - 'a';
            else if (letter >= 'A' && letter <= 'P')
                column = letter - 'A';
            else
                return bad;
            // An animated conveyor's column is its direction, 0 to 3.
            if (row == '4' && column >= kConveyorDirections)
                return bad;
            p += 3;
            if (*p == ' ')
                p++;
            tiles[y][x] = static_cast<uint32_t>(row - '0') << 28 | static_cast<uint32_t>(column) << 24 |
                          static_cast<uint32_t>((level - '0') % 4) << 22;
        }
        // Every row ends with its newline, the last one included.
        if (!(line = FindNextLine(buffer, line, size)))
            return bad;
    }

    player.x = ballSprite.x = sx * kCellWorld;
    player.y = ballSprite.y = sy * kCellWorld;
    player.z = ballSprite.z = TileLevel(tiles[sy][sx]) * kLevelWorld;

    exitZ = height * kLevelWorld / 100;
    const int r = 530 - (exitZ * kCellWorld) / kLevelWorld;
    long long theta = static_cast<long long>(direction) + 270;
    if (theta >= 360)
        theta %= 360;
    const double radians = static_cast<double>(theta) * M_PI / 180.0;
    exitX = ex * kCellWorld + static_cast<int>(std::trunc(r * std::cos(radians)));
    exitY = ey * kCellWorld + static_cast<int>(std::trunc(r * std::sin(radians)));
    return f_resource_ok;
}
