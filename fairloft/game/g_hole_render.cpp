// The hole on screen: the isometric picture drawn once into the map window,
// the animated tiles redrawn square by square, and the player and ball
// sprites with the scenery hiding what lies behind it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "f_anim.h"
#include "f_debug.h"
#include "f_display.h"
#include "f_image.h"
#include "f_image_loader.h"
#include "f_image_png.h"
#include "f_scene.h"
#include "f_scene_3ds.h"
#include "f_surface.h"
#include "f_surface_format.h"
#include "f_window.h"
#include "g_3dsprite.h"
#include "g_game.h"
#include "g_hole.h"

namespace {

// Half the picture width of one square: one step along a cell axis moves a square's anchor kHalf
// across and kQuarter down, as CellToPicture shows.
constexpr int kHalf = 106;     // half a square's width; a level's height is 53
constexpr int kQuarter = 53;

// Reads the pixel value at (x, y) of a locked surface.
uint32_t ReadPixel(const unsigned char* base, long pitch, int bytes, int x, int y)
{
    // Bytes are assembled least significant first, whatever the host order. For example, with
    // bytes 0x34 then 0x12 and bytes = 2, the result is 0x1234.
    const unsigned char* p = base + static_cast<long>(y) * pitch + static_cast<long>(x) * bytes;
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Inverse of ReadPixel: stores the low `bytes` bytes of v, least significant first, so ReadPixel
// of the same spot returns v cut to that width.
void WritePixel(unsigned char* base, long pitch, int bytes, int x, int y, uint32_t v)
{
    unsigned char* p = base + static_cast<long>(y) * pitch + static_cast<long>(x) * bytes;
    for (int i = 0; i < bytes; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Keeps only the bits that carry colour. A 15-bit format ignores its top bit. Two or three bytes
// give 0xFFFF or 0xFFFFFF. Four or more bytes return all ones, which avoids a 32-bit shift.
uint32_t PixelMask(const f_surface_format_info* info)
{
    if (info->bits == 15)
        return 0x7FFF;
    return info->bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * info->bytes)) - 1;
}

// Blits with the part above the destination's top cut away.
void BlitClipped(f_surface* to, f_surface* from, bool keyed, int dx, int dy, int sx, int sy, int w, int h)
{
    // Only the top edge is clipped here. With dy = -40 and h = 212, the source starts 40 rows
    // lower, 172 rows remain, and drawing starts at row 0.
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    // A rectangle lying wholly above the top leaves h at zero or less, and nothing is drawn.
    if (h <= 0)
        return;
    if (keyed)
        to->BlitSprite(from, dx, dy, sx, sy, w, h);
    else
        to->BlitOpaque(from, dx, dy, sx, sy, w, h);
}

} // namespace

// Gives the anchor of a cell's square in the map picture. With cells = 8, Show sets originX = -742
// and originY = 0. Cell (0,0) then lands at (742, 0), cell (0,7) at (0, 371) and cell (7,0) at
// (1484, 371).
void g_hole::CellToPicture(int cx, int cy, int& px, int& py) const
{
    px = (cx - cy) * kHalf - originX;
    py = (cx + cy) * kQuarter - originY;
}

// Undoes CellToPicture at anchors. Adding the origin back gives x = (cx-cy)*106 and y =
// (cx+cy)*53, so x+2y = 212*cx and y-x/2 = 106*cy. Division truncates toward zero, so points
// between anchors do not always round down.
void g_hole::PictureToCell(int px, int py, int& cx, int& cy) const
{
    const int x = px + originX;
    const int y = py + originY;
    cx = (x + 2 * y) / kSquare;
    cy = (y - x / 2) / kHalf;
}

// Returns the top-left corner of a cell's graphics in the sheet. Each sheet row picks its square
// in its own way: by column, by animation frame, or, in row 4, by a column block of
// kConveyorFrames frames offset by the frame. Cells off the map use the square at (0,0). An
// unknown row asserts and leaves x and y unset.
void g_hole::GetTileGraphics(int cx, int cy, int& x, int& y)
{
    if (cx < 0 || cy < 0 || cx >= cells || cy >= cells) {
        x = y = 0;
        return;
    }
    const uint32_t t = tiles[cy][cx];
    switch (TileRow(t)) {
    case 0:
        x = TileColumn(t) * kSquare;
        y = 0;
        break;
    case 1:
        x = TileColumn(t) * kSquare;
        y = kSquare;
        break;
    case 2:
        x = TileFrame(t) * kSquare;
        y = 2 * kSquare;
        break;
    case 3:
        x = TileColumn(t) * kSquare;
        y = 3 * kSquare;
        break;
    case 4:
        x = (TileColumn(t) * kConveyorFrames + TileFrame(t) % kConveyorFrames) * kSquare;
        y = 4 * kSquare;
        break;
    default:
        F_ASSERT(false);
    }
}

void g_hole::GetPlayerPosition(int& x, int& y)
{
    // World units become pixels: x-y divided by 10 across, x+y divided by 20 down, made
    // origin-relative and moved kHalf to the square's middle. GetBallPosition does the same for
    // the ball.
    x = (player.x - player.y) / 10 - originX + kHalf;
    y = (player.x + player.y) / 20 - originY + kHalf;
}

void g_hole::GetBallPosition(int& x, int& y)
{
    x = (ballSprite.x - ballSprite.y) / 10 - originX + kHalf;
    y = (ballSprite.x + ballSprite.y) / 20 - originY + kHalf;
}

void g_hole::GetHolePosition(int& x, int& y)
{
    // The cup is placed at the middle of its cell's square: the anchor plus kHalf on both axes.
    CellToPicture(cupX, cupY, x, y);
    x += kHalf;
    y += kHalf;
}

float g_hole::CompensateAngle(float a)
{
    float r;
    if (a >= 90 && a <= 179)
        r = a - (a - 90) / 4.5f + 360;
    else if (a >= 270 && a <= 359)
        r = a - (a - 270) / 4.5f + 360;
    else if (a >= 180 && a <= 269)
        r = (a - 20) + (a - 180) / 4.5f + 360;
    else if (a <= 89)
        r = (a - 20) + a / 4.5f + 360;
    else
        r = a;
    r += 10;
    if (r >= 360)
        r -= 360;
    return r;
}

// Finds the cup by looking for the alpha codes 0x40 or 0x41 in any sheet square, scanning sheet
// rows then columns. It then returns the first map cell, in row-major order, whose tile uses that
// square. It returns false when no square carries the code or no cell uses it, and Show then falls
// back to the map centre.
bool g_hole::FindHole(int& cx, int& cy)
{
    const unsigned char* alpha = tileSheet->GetAlpha();
    const int width = tileSheet->GetWidth();
    const int rows = tileSheet->GetHeight() / kSquare;
    const int columns = width / kSquare;
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            bool cup = false;
            for (int y = 0; y < kSquare && !cup; y++) {
                // The alpha plane holds one byte per pixel with the sheet width as its stride.
                const unsigned char* line = alpha + static_cast<long>(row * kSquare + y) * width + column * kSquare;
                for (int x = 0; x < kSquare && !cup; x++)
                    cup = line[x] == 0x40 || line[x] == 0x41;
            }
            if (!cup)
                continue;
            for (int y = 0; y < cells; y++)
                for (int x = 0; x < cells; x++)
                    if (TileColumn(tiles[y][x]) == column && TileRow(tiles[y][x]) == row) {
                        cx = x;
                        cy = y;
                        return true;
                    }
        }
    }
    return false;
}

void g_hole::CheckSheet()
{
    // Every cell the map names must have its graphics inside the sheet, and
    // the terrain lies in the alpha plane: a sheet without it is damaged.
    bool fits = tileSheet->GetAlpha() != nullptr && tileSheet->GetWidth() >= kSquare &&
                tileSheet->GetHeight() >= kSquare;
    for (int y = 0; y < cells && fits; y++)
        for (int x = 0; x < cells && fits; x++) {
            const uint32_t t = tiles[y][x];
            // Animated tiles cycle through 16 frames (ExecTileAnim takes the frame modulo 16), so
            // the whole row of 16 squares must exist. Other tiles need only their own column.
            const int columns = Animated(t) ? 16 : TileColumn(t) + 1;
            fits = columns * kSquare <= tileSheet->GetWidth() && (TileRow(t) + 1) * kSquare <= tileSheet->GetHeight();
        }
    if (!fits)
        g_game::HandleResourceResult(f_resource_bad_format, tileSheetName);
    // DrawTeeMat picks one of four 72×36 mats side by side, so bases.png must be at least that
    // large.
    if (bases->GetWidth() < 4 * 72 || bases->GetHeight() < 36)
        g_game::HandleResourceResult(f_resource_bad_format, "bases.png");
}

void g_hole::Show()
{
    // This origin puts the leftmost anchor, cell (0, cells-1), at x = 0. The map is cells squares
    // wide and cells*kHalf tall; with 8 cells that is 1696 × 848.
    originX = (1 - cells) * kHalf;
    originY = 0;
    mapWidth = cells * kSquare;
    mapHeight = cells * kHalf;
    f_window* root = f_window::GetRoot();
    backdrop = new f_window(root, 0, 0, root->GetWidth(), root->GetHeight(), f_window_blend_opaque, 0);
    backdrop->AttachNewSurface();
    backdrop->GetSurface()->DrawRectangle(0, 0, root->GetWidth(), root->GetHeight(), display->GetColorData(0x000000));
    mapWindow = new f_window(root, 0, 0, mapWidth, mapHeight, f_window_blend_opaque, 256);
    mapWindow->AttachNewSurface();

    // The sheet must be read and checked before FindHole, ScanInitial and RenderInitial, because
    // all three read its tiles or alpha.
    tileSheet = ReadSheet(tileSheetName);
    bases = g_game::ReadImage("bases.png");
    CheckSheet();

    // RenderMaskedSquare composes squares here; its colour key makes the cut-out parts transparent
    // when it is blitted to the map.
    scratch = new f_surface(display, kScratchWidth, kScratchHeight);
    scratch->SetColorKey(display->GetColorData(kKeyRgb));

    if (!FindHole(cupX, cupY)) {
        cupX = cells / 2;
        cupY = cells / 2;
    }
    ScanInitial();
    RenderInitial();

    LoadModels();
    CreateSprites();

    // The player and arrow face 270 - c, wrapped into 0..359; adding 360 keeps fmod's argument
    // positive. For angle 0, c = 350 and turn = 280. Storing lastAppliedAngle lets
    // ExecAngleSelection skip its work until the angle changes.
    const float c = CompensateAngle(static_cast<float>(angle));
    const float turn = std::fmod(270 - c + 360, 360.0f);
    _lpSceneBall->SetRotation({0, 0, c});
    _lpSceneBall->SetTranslation({0, 0, 0});
    _lpScenePlayer->SetRotation({0, 0, turn});
    _lpScenePlayer->SetTranslation({-53, 0, 0});
    _lpSceneArrow->SetRotation({0, 0, turn});
    _lpSceneArrow->SetTranslation({0, -80, 0});
    lastAppliedAngle = angle;

    RenderPlayerAndBall();
    player.window->AnimateBlendingFactor(256, 0, 0, 200);
    mapWindow->AnimateBlendingFactor(256, 0, 0, 200);
    mapWindow->SetVisibility(true);
}

void g_hole::Hide()
{
    // Only fades the map out; windows, sprites and the sheet are kept.
    if (mapWindow)
        mapWindow->AnimateBlendingFactor(0, 256, 0, 200);
}

f_image* g_hole::ReadSheet(const char* name)
{
    // A cached sheet is returned in place; a hit does not move it to the front.
    for (int i = 0; i < kCachedSheets; i++)
        if (_lpCachedSheet[i] && std::strcmp(_szCachedSheetName[i], name) == 0)
            return _lpCachedSheet[i];
    // A sheet decoded ahead is taken when it is there; one that failed there
    // is read again here, where its failure is reported.
    f_image* sheet = nullptr;
    for (f_image_loader*& loader : _lpSheetLoader) {
        if (loader && std::strcmp(loader->GetName(), name) == 0) {
            f_resource_result r = f_resource_ok;
            // The result code is not checked: a failed take leaves sheet null, and that sheet is
            // read again below. The loader is freed either way, so its slot can serve a later
            // prefetch.
            sheet = loader->Take(r);
            delete loader;
            loader = nullptr;
            break;
        }
    }
    if (!sheet)
        sheet = g_game::ReadImage(name);
    // The oldest sheet makes room: the last slot is dropped, the others
    // move down.
    delete _lpCachedSheet[kCachedSheets - 1];
    for (int i = kCachedSheets - 1; i > 0; i--) {
        _lpCachedSheet[i] = _lpCachedSheet[i - 1];
        std::memcpy(_szCachedSheetName[i], _szCachedSheetName[i - 1], sizeof _szCachedSheetName[i]);
    }
    _lpCachedSheet[0] = sheet;
    // The newest sheet goes to slot 0. Its name is truncated to the slot's buffer if it is longer.
    std::snprintf(_szCachedSheetName[0], sizeof _szCachedSheetName[0], "%s", name);
    return _lpCachedSheet[0];
}

void g_hole::PrefetchSheetOf(f_display* display, const char* mapName)
{
    // A throwaway hole is built only to parse the map text and learn its sheet name. The call
    // returns quietly if the map cannot be read.
    g_hole map(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    if (map.ReadTxt(mapName) != f_resource_ok)
        return;
    const char* name = map.tileSheetName;
    for (int i = 0; i < kCachedSheets; i++)
        if (_lpCachedSheet[i] && std::strcmp(_szCachedSheetName[i], name) == 0)
            return;
    f_image_loader** free = nullptr;
    for (f_image_loader*& loader : _lpSheetLoader) {
        // Remembers the first empty slot but keeps scanning, so a loader already busy with this
        // name anywhere stops a second one. With no empty slot, nothing is prefetched.
        if (!loader)
            free = free ? free : &loader;
        else if (std::strcmp(loader->GetName(), name) == 0)
            return;
    }
    if (free)
        *free = new f_image_loader(display, name);
}

void g_hole::LoadModels()
{
    // The player model comes from the character and body, for example girl body 2 gives
    // "girl-2.3ds". Body 1 is used when there are no settings.
    char name[64];
    std::snprintf(name, sizeof name, character == g_hole_character_girl ? "girl-%d.3ds" : "boy-%d.3ds",
                  charSettings ? charSettings->body : 1);
    struct
    {
        f_scene** scene;
        const char* name;
    } models[] = {{&_lpScenePlayer, name}, {&_lpSceneBall, "ball.3ds"}, {&_lpSceneArrow, "arrow.3ds"}};
    for (auto& m : models) {
        // These scenes are shared and kept between calls: a scene already loaded is not read
        // again.
        if (*m.scene)
            continue;
        f_scene* scene = new f_scene_3ds();
        const f_resource_result r = scene->Read(m.name);
        if (r != f_resource_ok) {
            delete scene;
            // A failed read is reported through the game's resource handler with the model's name.
            g_game::HandleResourceResult(r, m.name);
        }
        *m.scene = scene;
    }
}

void g_hole::CreateSprites()
{
    player.sprite = new g_3dsprite(display);
    // The player window shows the 3D sprite's own surface directly. The ball instead gets a
    // separate keyed surface, because RenderSprite copies the ball into it and then cuts out the
    // scenery that hides it.
    player.window = new f_window(mapWindow, 0, 0, kSquare, 159, f_window_blend_sprite, 256);
    player.window->AttachExistingSurface(player.sprite->GetSurface());
    player.left = player.top = 0;
    player.right = kSquare;
    player.bottom = 159;

    ballSprite.sprite = new g_3dsprite(display);
    ballSprite.window = new f_window(mapWindow, 0, 0, kSquare, 159, f_window_blend_sprite, 0);
    ballSprite.window->AttachNewSurface();
    ballSprite.window->GetSurface()->SetColorKey(display->GetColorData(kKeyRgb));
    ballSprite.window->GetSurface()->Erase();

    if (charSettings) {
        player.sprite->SetDynTextureId(0, charSettings->hair);
        player.sprite->SetDynTextureId(1, charSettings->skin);
        player.sprite->SetDynTextureId(2, charSettings->outfit);
    }
    // Each sprite draws in its own context: the player's holds the textures
    // of the ball and the arrow too, which it draws while aiming.
    player.sprite->AddScene(_lpScenePlayer);
    player.sprite->AddScene(_lpSceneBall);
    player.sprite->AddScene(_lpSceneArrow);
    f_resource_result r = player.sprite->ReadTextures();
    if (r != f_resource_ok)
        g_game::HandleResourceResult(r, player.sprite->GetFailedTexture());
    player.sprite->RemScene(_lpSceneArrow);
    player.sprite->RemScene(_lpSceneBall);
    ballSprite.sprite->AddScene(_lpSceneBall);
    r = ballSprite.sprite->ReadTextures();
    if (r != f_resource_ok)
        g_game::HandleResourceResult(r, ballSprite.sprite->GetFailedTexture());
    // Both flags are set so the first RenderSprite call renders and positions each sprite.
    player.rerender = ballSprite.rerender = 1;
    player.moved = ballSprite.moved = 1;
}

void g_hole::ScanInitial()
{
    for (int y = 0; y < cells; y++)
        for (int x = 0; x < cells; x++) {
            if (!Animated(tiles[y][x]))
                continue;
            // Each record carries the hole and its cell so ExecTileAnim can find the tile from the
            // void pointer it receives.
            g_hole_anim* anim = new g_hole_anim(this, x, y);
            g_hole_anim* at = anims.GetHead();
            while (at && at->cx + at->cy < x + y)
                at = anims.GetNext(at) ? at : nullptr;
            if (at)
                anims.AddBefore(at, anim);
            else
                anims.AddToTail(anim);
        }
    for (g_hole_anim* a = anims.GetHead(); a; a = anims.GetNext(a) ? a : nullptr)
        f_anim::StartAnim(ExecTileAnim, a);
}

void g_hole::RenderSquare(int x, int y)
{
    int cx, cy, gx, gy;
    // x and y are a square's anchor. Its graphics reach kHalf above it, so the blit starts there
    // and is clipped at the map top.
    PictureToCell(x, y, cx, cy);
    GetTileGraphics(cx, cy, gx, gy);
    BlitClipped(mapWindow->GetSurface(), tileSheet->GetSurface(), true, x, y - kHalf, gx, gy, kSquare, kSquare);
}

void g_hole::RenderMaskedSquare(int x, int y)
{
    int cx, cy, gx, gy;
    // The tile is drawn into scratch at (kSquare, 0). Each row of front gives a neighbour's anchor
    // offset (first pair) and its place in scratch (second pair): the right-front, left-front and
    // front-below neighbours, relative to that kSquare column.
    scratch->Erase();
    PictureToCell(x, y, cx, cy);
    GetTileGraphics(cx, cy, gx, gy);
    scratch->BlitOpaque(tileSheet->GetSurface(), kSquare, 0, gx, gy, kSquare, kSquare);
    // The squares in front cover this one where their graphics are drawn.
    const int front[3][4] = {{-kHalf, kQuarter, kHalf, kQuarter},
                             {kHalf, kQuarter, 3 * kHalf, kQuarter},
                             {0, kHalf, kSquare, kHalf}};
    for (const auto& f : front) {
        PictureToCell(x + f[0], y + f[1], cx, cy);
        GetTileGraphics(cx, cy, gx, gy);
        scratch->BlitOut(tileSheet->GetSurface(), f[2], f[3], gx, gy, kSquare, kSquare);
    }
    // Only the kSquare-wide column holding the masked tile is copied back to the map.
    BlitClipped(mapWindow->GetSurface(), scratch, true, x, y - kHalf, kSquare, 0, kSquare, kSquare);
}

void g_hole::DrawTeeMat(int x, int y)
{
    // The ball's cell level lifts the mat by kQuarter per level. (540 - angle) % 360 / 90 picks
    // the mat: angle 0 gives 2 (source x 144), and angle 90 gives 1 (source x 72).
    const int level = TileLevel(tiles[ballSprite.y / kCellWorld][ballSprite.x / kCellWorld]);
    const int source = (((540 - angle) % 360) / 90) * 72;
    mapWindow->GetSurface()->BlitSprite(bases->GetSurface(), x + 70, y + 35 - level * kQuarter, source, 0, 72, 36);
}

void g_hole::RenderInitial()
{
    f_surface* map = mapWindow->GetSurface();
    f_surface* sheet = tileSheet->GetSurface();
    // The squares lie on the cells' anchors; on a line k × 53 those fall at
    // x ≡ (k + N - 1) × 106 modulo 212, whatever the parity of N.
    const int oddCells = cells % 2;
    for (int x = oddCells * kHalf; x < mapWidth; x += kSquare) {
        // The edges are filled first with sheet pieces: strips kQuarter tall along the top and
        // bottom, and half squares down the left and right.
        map->BlitSprite(sheet, x, 0, 0, 159, kSquare, kQuarter);
        map->BlitSprite(sheet, x, mapHeight - kQuarter, 0, kHalf, kSquare, kQuarter);
    }
    for (int y = oddCells * kQuarter; y - kHalf < mapHeight; y += kHalf) {
        BlitClipped(map, sheet, true, 0, y - kHalf, kHalf, kHalf, kHalf, kHalf);
        BlitClipped(map, sheet, true, mapWidth - kHalf, y - kHalf, 0, kHalf, kHalf, kHalf);
    }

    const int ballCellX = ballSprite.x / kCellWorld;
    const int ballCellY = ballSprite.y / kCellWorld;
    for (int y = 0; y < mapHeight; y += kQuarter) {
        const int line = y / kQuarter;
        for (int x = ((line + cells - 1) % 2) * kHalf; x < mapWidth; x += kSquare) {
            RenderSquare(x, y);
            int cx, cy;
            PictureToCell(x, y, cx, cy);
            if (cx == ballCellX && cy == ballCellY)
                DrawTeeMat(x, y);
        }
    }
}

bool g_hole::ExecTileAnim(void* data, int steps)
{
    g_hole_anim* anim = static_cast<g_hole_anim*>(data);
    g_hole* hole = anim->hole;
    // The frame advances once every five steps, so step 37 gives frame 7. The frame lives in bits
    // 18 to 21 of the tile, and an unchanged frame means nothing is redrawn.
    const uint32_t frame = static_cast<uint32_t>((steps / 5) % 16);
    uint32_t& tile = hole->tiles[anim->cy][anim->cx];
    if (static_cast<uint32_t>(TileFrame(tile)) == frame)
        return true;
    tile = (tile & ~(0xFu << 18)) | frame << 18;
    // With no map window, only the tile data advances, and the new frame is used when the map is
    // next drawn.
    if (!hole->mapWindow)
        return true;
    int x, y;
    hole->CellToPicture(anim->cx, anim->cy, x, y);
    // The three squares behind come first: the anchors of cells (cx-1,cy-1), (cx,cy-1) and
    // (cx-1,cy). Their graphics reach into this square's area, and the cell itself comes after
    // them. Each is masked by its own front squares, and only the square's kSquare × kSquare area
    // is then updated.
    hole->RenderMaskedSquare(x, y - kHalf);
    hole->RenderMaskedSquare(x + kHalf, y - kQuarter);
    hole->RenderMaskedSquare(x - kHalf, y - kQuarter);
    hole->RenderMaskedSquare(x, y);
    hole->mapWindow->Update(x, y - kHalf, kSquare, kSquare);
    return true;
}

bool g_hole::ExecAngleSelection(void* data, int)
{
    g_hole* hole = static_cast<g_hole*>(data);
    // Polled: nothing is done until the angle differs from the last one applied. The rotations
    // match those set in Show, while the translations are left alone.
    if (!hole->mapWindow || hole->angle == hole->lastAppliedAngle)
        return true;
    hole->lastAppliedAngle = hole->angle;
    const float c = CompensateAngle(static_cast<float>(hole->angle));
    const float turn = std::fmod(270 - c + 360, 360.0f);
    _lpSceneBall->SetRotation({0, 0, c});
    _lpSceneArrow->SetRotation({0, 0, turn});
    _lpScenePlayer->SetRotation({0, 0, turn});
    hole->player.rerender = 1;
    hole->ballSprite.rerender = 1;
    hole->RenderPlayerAndBall();
    return true;
}

void g_hole::RenderPlayerAndBall()
{
    if (!mapWindow)
        return;
    // While aiming, the ball and arrow are drawn inside the player's sprite and only the player
    // window is shown. ballMerged records which context holds the ball scene, so scenes move only
    // once per switch.
    if (aimingAllowed) {
        if (!ballMerged) {
            ballSprite.sprite->RemScene(_lpSceneBall);
            player.sprite->AddScene(_lpSceneBall);
            player.sprite->AddScene(_lpSceneArrow);
            player.rerender = ballSprite.rerender = 1;
            player.window->SetVisibility(true);
            ballSprite.window->SetVisibility(false);
            ballMerged = 1;
        }
        RenderSprite(&player);
        return;
    }
    if (ballMerged) {
        player.sprite->RemScene(_lpSceneArrow);
        player.sprite->RemScene(_lpSceneBall);
        ballSprite.sprite->AddScene(_lpSceneBall);
        player.rerender = ballSprite.rerender = 1;
        player.window->SetVisibility(true);
        ballSprite.window->SetVisibility(true);
        ballMerged = 0;
    }
    // Picks which sprite is rendered first. If the ball's screen depth exceeds the player's by
    // more than 105 pixels, or the angle is past 179, the player goes first. For example, depths
    // 200 and 90 give 110, so the player goes first.
    if ((ballSprite.x + ballSprite.y) / 20 - (player.x + player.y) / 20 > 105 || angle > 179) {
        RenderSprite(&player);
        RenderSprite(&ballSprite);
    } else {
        RenderSprite(&ballSprite);
        RenderSprite(&player);
    }
}

void g_hole::GetSpriteSpan(g_hole_sprite* s, int& left, int& top, int& right, int& bottom)
{
    f_surface* surface = s->sprite->GetSurface();
    const f_surface_format_info* info = F_GetFormatInfo(surface->GetFormat());
    F_ASSERT(info != nullptr);
    const uint32_t mask = PixelMask(info);
    // Masking ignores bits a pixel format does not use, so padding cannot make a key pixel look
    // drawn.
    const uint32_t key = surface->GetColorKey() & mask;
    void* pixels = nullptr;
    long pitch = 0;
    surface->Lock(pixels, pitch);
    const unsigned char* base = static_cast<const unsigned char*>(pixels);
    left = surface->GetWidth();
    top = surface->GetHeight();
    right = bottom = 0;
    for (int y = 0; y < surface->GetHeight(); y++)
        for (int x = 0; x < surface->GetWidth(); x++)
            if ((ReadPixel(base, pitch, info->bytes, x, y) & mask) != key) {
                left = x < left ? x : left;
                top = y < top ? y : top;
                right = x + 1 > right ? x + 1 : right;
                bottom = y + 1 > bottom ? y + 1 : bottom;
            }
    surface->Unlock();
    // The box is the drawn pixels with right and bottom exclusive. A fully keyed surface leaves
    // the box at (0,0,0,0).
    if (right == 0)
        left = top = 0;
}

g_hole::overlap g_hole::SpriteOverTile(const g_hole_sprite* s, const f_surface* surface, int shift, int tx, int ty)
{
    overlap o;
    // The tile's cell from its square's anchor.
    const int cx = (tx + 2 * ty) / kSquare;
    const int cy = (ty - tx / 2) / kHalf;
    GetTileGraphics(cx, cy, o.gx, o.gy);
    o.sx = (s->x - s->y) / 10;
    o.sy = (s->x + s->y) / 20 + shift;
    // The overlap is the intersection of three boxes: the sprite's drawn box shifted to its
    // picture place, the tile's square from tx to tx+kSquare and ty-kHalf to ty+kHalf, and the
    // window surface's bounds.
    o.left = std::max({o.sx + s->left, tx, o.sx});
    o.top = std::max({o.sy + s->top, ty - kHalf, o.sy});
    o.right = std::min({o.sx + s->right, tx + kSquare, o.sx + surface->GetWidth()});
    o.bottom = std::min({o.sy + s->bottom, ty + kHalf, o.sy + surface->GetHeight()});
    return o;
}

void g_hole::ObscureFromAlpha(g_hole_sprite* s, int shift, int tx, int ty, int angMin, int angMax)
{
    f_surface* surface = s->window->GetSurface();
    const overlap o = SpriteOverTile(s, surface, shift, tx, ty);
    if (o.Empty())
        return;
    const int left = o.left, top = o.top, right = o.right, bottom = o.bottom;
    const int sx = o.sx, sy = o.sy, gx = o.gx, gy = o.gy;

    const f_surface_format_info* info = F_GetFormatInfo(surface->GetFormat());
    F_ASSERT(info != nullptr);
    const uint32_t key = surface->GetColorKey();
    const unsigned char* alpha = tileSheet->GetAlpha();
    const int sheetWidth = tileSheet->GetWidth();
    void* pixels = nullptr;
    long pitch = 0;
    surface->Lock(pixels, pitch);
    unsigned char* base = static_cast<unsigned char*>(pixels);
    for (int y = top; y < bottom; y++) {
        // The alpha row is the tile's sheet row gy plus the pixel's row inside the square. The
        // column offset gx - tx maps picture x onto the sheet.
        const unsigned char* line = alpha + static_cast<long>(gy + y - (ty - kHalf)) * sheetWidth + gx - tx;
        for (int x = left; x < right; x++) {
            int code = line[x];
            // Codes 0x20, 0x41 and 0x49 count as 0xFF, that is facing 270. Any other code below
            // 0x4C never hides the sprite.
            if (code == 0x20 || code == 0x41 || code == 0x49)
                code = 0xFF;
            else if (code < 0x4C)
                continue;
            // The facing is recovered from the code. For example, 0xFF gives 270, 0xD0 gives 364 -
            // 360 = 4, and 0x4C gives 268, so one wrap is enough.
            int facing = (0xFF - code) * 2 + 270;
            if (facing > 359)
                facing -= 360;
            if (facing >= angMin && facing <= angMax)
                WritePixel(base, pitch, info->bytes, x - sx, y - sy, key);
        }
    }
    surface->Unlock();
}

void g_hole::RenderFootprintSquares(g_hole_sprite* s)
{
    // The sprite is lifted kQuarter plus kQuarter per kLevelWorld of height.
    const int shift = -kQuarter - s->z * kQuarter / kLevelWorld;
    // The cell is taken under the top-left of the drawn box, converted to world units in
    // RenderSprite.
    const int cx = (s->x + s->span[0]) / kCellWorld;
    const int cy = (s->y + s->span[1]) / kCellWorld;
    const int tx = (cx - cy) * kHalf;
    const int ty = (cx + cy) * kQuarter;
    // The sprite's own square hides it only where the facing is 180..359. The three squares in
    // front hide it at any facing.
    ObscureFromAlpha(s, shift, tx, ty, 180, 359);
    ObscureFromAlpha(s, shift, tx + kHalf, ty + kQuarter, 0, 359);
    ObscureFromAlpha(s, shift, tx - kHalf, ty + kQuarter, 0, 359);
    ObscureFromAlpha(s, shift, tx, ty + kHalf, 0, 359);
}

void g_hole::RenderSprite(g_hole_sprite* s)
{
    const bool rendered = s->rerender != 0;
    if (rendered) {
        s->sprite->Render();
        s->rerender = 0;
        if (s == &ballSprite) {
            GetSpriteSpan(s, s->left, s->top, s->right, s->bottom);
            // The drawn box is converted from pixels to world offsets, so RenderFootprintSquares
            // can find the cell under the ball's drawn box.
            s->span[0] = s->left * kCellWorld / kSquare;
            s->span[1] = (s->top * kCellWorld - 56180) / kHalf;
            s->span[2] = s->right * kCellWorld / kSquare;
            s->span[3] = (s->bottom * kCellWorld - 56180) / kHalf;
        }
    }
    if ((rendered || s->moved) && s == &ballSprite) {
        // The ball's window is rebuilt from the fresh render, and then the scenery in front is cut
        // out of it. The player is not masked this way.
        f_surface* own = s->window->GetSurface();
        own->Erase();
        own->BlitOpaque(s->sprite->GetSurface(), s->left, s->top, s->left, s->top, s->right - s->left,
                        s->bottom - s->top);
        RenderFootprintSquares(s);
    }
    if (s->moved) {
        // Moving places the window at its origin-relative picture position, lifted by height and
        // kQuarter. Without a move, only the drawn box of a new render is updated.
        s->window->SetPosition((s->x - s->y) / 10 - originX,
                               (s->x + s->y) / 20 - originY - s->z * kQuarter / kLevelWorld - kQuarter,
                               s->window->GetWidth(), s->window->GetHeight());
        s->moved = 0;
    } else if (rendered) {
        s->window->Update(s->left, s->top, s->right - s->left, s->bottom - s->top);
    }
}
