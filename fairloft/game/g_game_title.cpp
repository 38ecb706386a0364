// The title screen, its planes of buttons, the sound button and the
// character editor.

#include <cstdio>
#include <cstring>

#include "f_anim.h"
#include "f_debug.h"
#include "f_display.h"
#include "f_font.h"
#include "f_image.h"
#include "f_scene_3ds.h"
#include "f_sound.h"
#include "f_surface.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_edit.h"
#include "f_window_image.h"
#include "f_window_text.h"
#include "g_3dsprite.h"
#include "g_app.h"
#include "g_game.h"

// The scrolling background, deleted in CleanupTitle after ScrollTitleBg is stopped.
f_window* g_game::_lpWndTitleBg = nullptr;
// Parent of the logo, version line, planes and title sound button; CleanupTitle deletes it and
// only clears the pointers to its children.
f_window* g_game::_lpWndTitleFixedBg = nullptr;
f_window_image* g_game::_lpWndTitleLogo = nullptr;
f_window* g_game::_lpWndTitleVersion = nullptr;
// Plane 0 is the main menu, 1 and 2 are the practice pages, 3 is play, 4 and 5 are courses, 6 and
// 7 are settings and 8 is credits.
f_window* g_game::_lpWndTitlePlane[9] = {};
f_window_edit* g_game::_lpWndTitleEditPlayer = nullptr;
// Slots 0 to 5 are the settings buttons of plane 6 and slots 6 to 11 those of plane 7, three per
// row: character, then ball.
f_window_button* g_game::_lpWndTitleBtSet[12] = {};
f_window_button* g_game::_lpWndBtSound = nullptr;

f_window_image* g_game::_lpWndEditCharBg = nullptr;
f_window_button* g_game::_lpWndEditCharHairBt[14] = {};
f_window_button* g_game::_lpWndEditCharSkinBt[3] = {};
f_window_button* g_game::_lpWndEditCharOutfitBt[4] = {};
f_window_button* g_game::_lpWndEditCharBodyBt[4] = {};
f_window* g_game::_lpWndEditCharSpr = nullptr;
g_3dsprite* g_game::_lpSprEditChar = nullptr;
// Replaced by HandleEditorChoice when the body changes, and deleted in CleanupEditChar.
f_scene* g_game::_lpEditCharScenePlayer = nullptr;

namespace {

// Formatted into text 19 for the version line.
constexpr char kVersion[] = "1.6";
constexpr unsigned int kWhite = 0xFFFFFF;

int ScreenWidth()
{
    return g_game::_lpDisplay->GetWidth();
}

int ScreenHeight()
{
    return g_game::_lpDisplay->GetHeight();
}

int WideWidth()
{
    return g_game::_lpImgWideButtonBg->GetWidth();
}

int SmallWidth()
{
    return g_game::_lpImgSmallButtonBg->GetWidth();
}

// A title button: the shared plate 40 pixels high, white text in the small
// font, visible.
f_window_button* AddButton(f_window* parent, int x, int y, f_image* plate, const char* text, unsigned int command)
{
    f_window_button* bt = new f_window_button(parent, x, y, plate->GetWidth(), 40, f_window_blend_global_alpha, 40);
    bt->SetImage(plate);
    bt->SetFont(g_game::_lpFntSmall);
    bt->SetTextColor(kWhite);
    bt->SetText(text);
    bt->SetCommand(command);
    bt->SetVisibility(true);
    return bt;
}

f_window_button* AddWideButton(f_window* parent, int x, int y, unsigned int text, unsigned int command)
{
    return AddButton(parent, x, y, g_game::_lpImgWideButtonBg, g_app::GetText(text), command);
}

f_window_button* AddCentredWideButton(f_window* parent, int y, unsigned int text, unsigned int command)
{
    // The x position is centred, for example W 800 and a 200-wide plate give x 300.
    return AddWideButton(parent, (ScreenWidth() - WideWidth()) / 2, y, text, command);
}

f_window_button* AddSmallButton(f_window* parent, int x, int y, const char* text, unsigned int command)
{
    return AddButton(parent, x, y, g_game::_lpImgSmallButtonBg, text, command);
}

f_window_text* AddText(f_window* parent, int x, int y, int w, int h, int factor, f_font* font, unsigned int colour,
                       const char* text)
{
    f_window_text* label = new f_window_text(parent, x, y, w, h, f_window_blend_local_alpha, factor);
    label->SetFont(font);
    label->SetTextColor(colour);
    label->SetText(text);
    label->SetVisibility(true);
    return label;
}

// A plane starts invisible and off screen; switching to it slides it in.
f_window* AddPlane(int plane)
{
    // Each plane is made once until CleanupTitle clears the array; a second call for the same
    // plane trips the assert.
    F_ASSERT(g_game::_lpWndTitlePlane[plane] == nullptr);
    f_window* w = new f_window(g_game::_lpWndTitleFixedBg, -32000, -32000, ScreenWidth(), ScreenHeight(),
                               f_window_blend_global_alpha, 256);
    w->SetVisibility(true);
    g_game::_lpWndTitlePlane[plane] = w;
    return w;
}

// A toggle image of the editor, as wide as its image.
f_window_button* AddEditorButton(const char* name, int x, int y, int h, unsigned int command, bool selected)
{
    f_image* image = g_game::ReadImage(name);
    f_window_button* bt =
        new f_window_button(g_game::_lpWndEditCharBg, x, y, image->GetWidth(), h, f_window_blend_opaque, 0);
    bt->SetImage(image);
    delete image;
    bt->SetMode(f_window_button::ModeToggle);
    // Starts selected when it matches the setting being edited.
    bt->SetSelection(selected);
    bt->SetCommand(command);
    bt->SetVisibility(true);
    return bt;
}

f_scene* ReadPlayerModel(int body)
{
    char name[64];
    // The name follows the character and the body number, for example a boy with body 2 reads
    // "boy-2.3ds".
    std::snprintf(name, sizeof name, g_game::_nCharacter == g_hole_character_girl ? "girl-%d.3ds" : "boy-%d.3ds",
                  body);
    f_scene_3ds* scene = new f_scene_3ds();
    // The result goes to HandleResourceResult with the file name, and the scene is returned
    // whatever the result.
    g_game::HandleResourceResult(scene->Read(name), name);
    return scene;
}

} // namespace

// Builds a window iw + W wide holding the image followed by its first W columns again, so a view
// scrolled up to iw pixels always has image under the whole screen. Example: iw 1600 and W 800
// give 2400 columns, with 1600 to 2399 repeating 0 to 799.
f_window* g_game::CreateScrollingBackground()
{
    const int W = _lpDisplay->GetWidth();
    f_image* bg = ReadImage("titlebg.png");
    const int iw = bg->GetWidth(), ih = bg->GetHeight();
    // An image narrower than the screen cannot fill the copy; it is freed and reported as a bad
    // format.
    if (iw < W) {
        delete bg;
        HandleResourceResult(f_resource_bad_format, "titlebg.png");
    }
    f_window* window = new f_window(_lpWndRoot, 0, 0, iw + W, ih, f_window_blend_opaque, 256);
    window->AttachNewSurface();
    f_surface* surface = window->GetSurface();
    surface->BlitOpaque(bg->GetSurface(), 0, 0, 0, 0, iw, ih);
    surface->BlitOpaque(bg->GetSurface(), iw, 0, 0, 0, W, ih);
    delete bg;
    window->SetBlendingColor(0x000000);
    return window;
}

void g_game::ShowTitle()
{
    const int W = ScreenWidth(), H = ScreenHeight();
    // Phase 3 is the title, and the course index is reset to 0.
    _nPhase = 3;
    _nCourseIndex = 0;

    _lpWndTitleBg = CreateScrollingBackground();
    _lpWndTitleBg->AnimateBlendingFactor(256, 0, 0, 200);

    _lpWndTitleFixedBg = new f_window(_lpWndRoot, 0, 0, W, H, f_window_blend_opaque, 0);

    f_image* logo = ReadImage("logo.png");
    _lpWndTitleLogo = new f_window_image(_lpWndTitleFixedBg, (W - logo->GetWidth()) / 2, 30, logo->GetWidth(),
                                         logo->GetHeight(), f_window_blend_global_alpha, 256);
    _lpWndTitleLogo->SetImage(logo);
    delete logo;
    _lpWndTitleLogo->SetVisibility(true);
    // The logo's factor goes from 256 to 0 after a 200 delay over 500.
    _lpWndTitleLogo->AnimateBlendingFactor(256, 0, 200, 500);

    char version[80];
    std::snprintf(version, sizeof version, g_app::GetText(19), kVersion);
    int tw = 0;
    if (_lpFntSmall->GetTextWidth(version, tw) != f_resource_ok || tw <= 0)
        tw = 1;
    const int th = g_game::FontHeight(_lpFntSmall);
    // The version line starts just above the screen at y = -th and slides down to y 10.
    _lpWndTitleVersion =
        AddText(_lpWndTitleFixedBg, (W - tw) / 2, -th, tw, th, 256, _lpFntSmall, 0xF8F8FF, version);
    _lpWndTitleVersion->AnimatePosition((W - tw) / 2, -th, (W - tw) / 2, 10, 200, 500);
    _lpWndTitleVersion->AnimateBlendingFactor(256, 0, 200, 500);

    CreateTitleMainPlane();
    AddSoundButton(_lpWndTitleFixedBg);
    // Switching to plane 0 needs the main plane made first.
    SetCurPlane(0);

    _lpSound->StopMusic();
    _lpSound->StartMusic("title.xm");

    _lpWndTitleBg->SetVisibility(true);
    _lpWndTitleFixedBg->SetVisibility(true);
    f_anim::StartAnim(ScrollTitleBg, nullptr);
}

void g_game::HideTitle()
{
    // Plane -1 means no plane is shown.
    SetCurPlane(-1);
    if (_lpWndTitleLogo)
        _lpWndTitleLogo->AnimateBlendingFactor(0, 256, 0, 500);
    if (_lpWndTitleVersion) {
        const int x = _lpWndTitleVersion->GetX();
        _lpWndTitleVersion->AnimatePosition(x, _lpWndTitleVersion->GetY(), x, -_lpWndTitleVersion->GetHeight(), 0,
                                            500);
        _lpWndTitleVersion->AnimateBlendingFactor(0, 256, 0, 500);
    }
    if (_lpWndTitleBg)
        _lpWndTitleBg->AnimateBlendingFactor(0, 256, 500, 200);
    HideSoundButton();
}

void g_game::CleanupTitle()
{
    // The sound button is a child of the fixed background, so RemSoundButton deletes it before
    // that parent goes.
    RemSoundButton();
    delete _lpWndTitleFixedBg;
    _lpWndTitleFixedBg = nullptr;
    // The animation is stopped before the window it scrolls is deleted.
    f_anim::StopAnim(ScrollTitleBg, nullptr);
    delete _lpWndTitleBg;
    _lpWndTitleBg = nullptr;
    _lpWndTitleLogo = nullptr;
    _lpWndTitleVersion = nullptr;
    _lpWndTitleEditPlayer = nullptr;
    for (f_window*& plane : _lpWndTitlePlane)
        plane = nullptr;
    for (f_window_button*& bt : _lpWndTitleBtSet)
        bt = nullptr;
    _nTitleCurPlane = -1;
}

void g_game::CreateTitleMainPlane()
{
    f_window* plane = AddPlane(0);
    // Each row is a text number and a command; rows sit at y 378, 426, 474 and 522.
    const unsigned int rows[4][2] = {{20, CmdPracticeHole}, {21, CmdPlayCourse}, {23, CmdCredits}, {24, CmdExit}};
    for (int k = 0; k < 4; k++)
        AddCentredWideButton(plane, 378 + 48 * k, rows[k][0], rows[k][1]);
}

void g_game::CreateTitlePracticePlanes()
{
    const int sw = SmallWidth();
    for (int page = 0; page < 2; page++) {
        f_window* plane = AddPlane(1 + page);
        for (int i = 0; i < 9; i++) {
            const int col = i % 3, row = i / 3;
            char text[32];
            // Labels come from text 25 with the hole number 9 * page + i + 1, and the commands run
            // CmdHole to CmdHole + 17.
            std::snprintf(text, sizeof text, g_app::GetText(25), 9 * page + i + 1);
            // A 3 by 3 grid 3 * sw + 16 wide is centred; for example sw 100 and W 800 give columns
            // at 242, 350 and 458 and rows at 310, 358 and 406.
            AddSmallButton(plane, (ScreenWidth() - 3 * sw - 16) / 2 + col * (sw + 8), 310 + row * 48, text,
                           CmdHole + 9 * page + i);
        }
        // Each page has a button to the other page at y 478, with Back below it at 526.
        if (page == 0)
            AddCentredWideButton(plane, 478, 27, CmdHoles10To18);
        else
            AddCentredWideButton(plane, 478, 26, CmdHoles1To9);
        AddCentredWideButton(plane, 526, 65, CmdBack);
    }
}

void g_game::CreateTitlePlayPlane()
{
    f_window* plane = AddPlane(3);
    const unsigned int rows[4][2] = {{29, CmdFirst9}, {30, CmdLast9}, {31, Cmd18Holes}, {65, CmdBack}};
    for (int k = 0; k < 4; k++)
        AddCentredWideButton(plane, 378 + 48 * k, rows[k][0], rows[k][1]);
}

void g_game::CreateTitleCoursePlanes()
{
    // The random course is offered for a course only, never for one hole.
    for (int p = 4; p <= 5; p++) {
        f_window* plane = AddPlane(p);
        // Plane 4 has three courses from y 378 and plane 5 four from y 330, so both Back buttons
        // land at 522 (378 + 144 and 330 + 192).
        const int base = p == 4 ? 378 : 330;
        const int courses = p == 4 ? 3 : 4;
        int k = 0;
        for (; k < courses; k++)
            AddCentredWideButton(plane, base + 48 * k, 32 + k, CmdCourseA + k);
        AddCentredWideButton(plane, base + 48 * k, 65, CmdBack);
    }
}

void g_game::CreateTitleSettingsPlanes()
{
    const int W = ScreenWidth();
    // The settings column is 300 pixels wide and centred.
    const int x0 = (W - 300) / 2;
    const int sw = SmallWidth();
    const int hs = g_game::FontHeight(_lpFntSmall), hn = g_game::FontHeight(_lpFntNormal);
    for (int p = 6; p <= 7; p++) {
        f_window* plane = AddPlane(p);
        int y = 330;
        // Plane 7 adds the name field above the rows; plane 6 starts its rows at y 330.
        if (p == 7) {
            AddText(plane, x0, 310, 300, 20, 40, _lpFntSmall, kWhite, g_app::GetText(36));
            const int fy = 314 + hs;
            f_window_edit* field =
                new f_window_edit(plane, x0, fy, 300, hn + 4, f_window_blend_global_alpha, 40);
            field->SetFont(_lpFntNormal);
            field->SetTextColor(kWhite);
            field->SetBgColors(0x4C092A, 0x772B4E);
            // An empty name is replaced with "Player" before the field shows it.
            if (_szPlayerName[0] == '\0')
                std::snprintf(_szPlayerName, sizeof _szPlayerName, "Player");
            field->SetText(_szPlayerName);
            field->SetMaxChars(kPlayerNameMaxChars);
            // Once the field holds the keyboard focus, Escape reaches it alone.
            field->SetEventHandler(HandleTitleEditWndEvent);
            field->SetVisibility(true);
            _lpWndTitleEditPlayer = field;
            y = fy + hn + 4 + 12;
        }
        // Button i of a row goes to slot row * 3 + i in the plane's half of the array.
        f_window_button** set = _lpWndTitleBtSet + (p == 6 ? 0 : 6);
        for (int row = 0; row < 2; row++) {
            AddText(plane, x0, y, 200, hn, 40, _lpFntSmall, kWhite, g_app::GetText(row == 0 ? 37 : 41));
            const int by = y + hs + 4;
            for (int i = 0; i < 3; i++) {
                const unsigned int text = (row == 0 ? 38 : 42) + i;
                // Commands run on from CmdMale or CmdBallNormal, one per button.
                const unsigned int command = (row == 0 ? CmdMale : CmdBallNormal) + i;
                f_window_button* bt = AddSmallButton(plane, x0 + i * (sw + 8), by, g_app::GetText(text), command);
                // The third character button is a plain button; the others are toggles, selected
                // when their index equals _nCharacter or _nBall.
                const bool edit = row == 0 && i == 2;
                if (!edit) {
                    bt->SetMode(f_window_button::ModeToggle);
                    bt->SetSelection(i == (row == 0 ? static_cast<int>(_nCharacter) : static_cast<int>(_nBall)));
                }
                set[row * 3 + i] = bt;
            }
            // Rows are 50 pixels apart from one row of buttons to the next.
            y = by + 50;
        }
        // The start and back buttons sit 24 pixels below the last row.
        const int startY = y - 50 + 40 + 24;
        if (p == 6)
            AddWideButton(plane, x0, startY, 28, CmdStartPractice);
        else
            AddWideButton(plane, x0, startY, 45, CmdStartCourse);
        AddWideButton(plane, x0 + WideWidth() + 8, startY, 65, CmdBack);
    }
}

void g_game::CreateTitleCreditsPlane()
{
    f_window* plane = AddPlane(8);
    f_window* panel = new f_window(plane, 165, 300, 490, 215, f_window_blend_global_alpha, 150);
    panel->AttachNewSurface();
    f_surface* surface = panel->GetSurface();
    // The panel is filled black before the magenta colour key is set.
    surface->DrawRectangle(0, 0, surface->GetWidth(), surface->GetHeight(), _lpDisplay->GetColorData(0x000000));
    surface->SetColorKey(_lpDisplay->GetColorData(0xFF00FF));
    panel->SetVisibility(true);

    const int hs = g_game::FontHeight(_lpFntSmall), hn = g_game::FontHeight(_lpFntNormal);
    int y = 315;
    // Headings 46, 48 and 50 each have their text on the next number, and each pair takes 2 * hn
    // pixels.
    for (unsigned int heading = 46; heading <= 50; heading += 2) {
        AddText(plane, 180, y, 500, hs, 40, _lpFntSmall, 0xE8BCD1, g_app::GetText(heading));
        AddText(plane, 180, y + hs, 500, hn, 40, _lpFntNormal, kWhite, g_app::GetText(heading + 1));
        y += 2 * hn;
    }
    AddText(plane, 180, y, 500, hs, 40, _lpFntSmall, 0xDAA5FF, g_app::GetText(52));
    AddCentredWideButton(plane, 526, 65, CmdBack);
}

void g_game::AddSoundButton(f_window* parent)
{
    const int W = ScreenWidth();
    const int iw = _lpImgSoundButton->GetWidth();
    // Created off screen, then slid from x = W to W - iw - 50 at y 50.
    _lpWndBtSound = new f_window_button(parent, -32000, -32000, iw, 40, f_window_blend_global_alpha, 40);
    _lpWndBtSound->SetImage(_lpImgSoundButton);
    _lpWndBtSound->SetMode(f_window_button::ModeToggle);
    _lpWndBtSound->SetCommand(CmdSound);
    // Selected means sound is off.
    _lpWndBtSound->SetSelection(!f_sound::IsEnabled());
    _lpWndBtSound->SetVisibility(true);
    _lpWndBtSound->AnimatePosition(W, 50, W - iw - 50, 50, 0, 200);
}

void g_game::HideSoundButton()
{
    if (!_lpWndBtSound)
        return;
    const int W = ScreenWidth();
    const int iw = _lpImgSoundButton->GetWidth();
    // Slides back past the right edge; RemSoundButton frees it.
    _lpWndBtSound->AnimatePosition(W - iw - 50, 50, W, 50, 0, 200);
}

void g_game::RemSoundButton()
{
    delete _lpWndBtSound;
    _lpWndBtSound = nullptr;
}

// Makes one text window per line split at '\n', each h high, and moves the caller's y by h + gap
// per line, so y ends below the last line; empty text still makes one empty label, and a trailing
// newline adds an empty last one.
void g_game::CreateMultilineText(int x, int& y, int w, int gap, f_window* parent, f_font* font, unsigned int colour,
                                 const char* text)
{
    const int h = g_game::FontHeight(font);
    const char* line = text;
    for (;;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        char buffer[512];
        // A longer line is cut at 511 characters, so a 600-character line keeps 511 and the
        // terminator.
        const size_t kept = length < sizeof buffer - 1 ? length : sizeof buffer - 1;
        std::memcpy(buffer, line, kept);
        buffer[kept] = '\0';
        f_window_text* label = new f_window_text(parent, x, y, w, h, f_window_blend_local_alpha, 0);
        label->SetFont(font);
        label->SetTextColor(colour);
        label->SetText(buffer);
        label->SetVisibility(true);
        y += h + gap;
        if (!end)
            break;
        line = end + 1;
    }
}

void g_game::ShowEditChar()
{
    const int W = ScreenWidth(), H = ScreenHeight();
    // The outfit and body image names end in "g" or "b".
    const char* sex = _nCharacter == g_hole_character_girl ? "g" : "b";
    // Edits go to this working copy, not to _charSettings.
    _curCharSettings = _charSettings[_nCharacter];

    f_image* bg = ReadImage("editbg.png");
    // The editor starts off screen and slides down from y = -H to 0 over 500.
    _lpWndEditCharBg = new f_window_image(_lpWndRoot, -32000, -32000, W, H, f_window_blend_global_alpha, 256);
    _lpWndEditCharBg->SetImage(bg);
    delete bg;
    _lpWndEditCharBg->SetEventHandler(HandleEditCharWndEvent);
    _lpWndEditCharBg->SetState(f_window_state_normal);

    char name[64];
    int y = 228;
    CreateMultilineText(108, y, W - 108, 0, _lpWndEditCharBg, _lpFntNormal, kWhite, g_app::GetText(111));
    int top = y + 12;
    for (int i = 0; i < 14; i++) {
        std::snprintf(name, sizeof name, "bthair-%d.png", i + 1);
        // Four hair buttons per row, 32 pixels apart; settings count from 1, so button i is
        // selected when i + 1 equals the setting.
        _lpWndEditCharHairBt[i] = AddEditorButton(name, 108 + 32 * (i % 4), top + 32 * (i / 4), 20, CmdHair + i,
                                                  i + 1 == _curCharSettings.hair);
    }
    // top + 3 * 32 is the top of the fourth hair row (buttons 12 and 13), and the skin label is 56
    // below it.
    y = top + 3 * 32 + 56;
    CreateMultilineText(108, y, W - 108, 0, _lpWndEditCharBg, _lpFntNormal, kWhite, g_app::GetText(112));
    top = y + 12;
    for (int i = 0; i < 3; i++) {
        std::snprintf(name, sizeof name, "btskin-%d.png", i + 1);
        _lpWndEditCharSkinBt[i] =
            AddEditorButton(name, 108 + 32 * i, top, 20, CmdSkin + i, i + 1 == _curCharSettings.skin);
    }

    y = 102;
    CreateMultilineText(580, y, W - 580, 0, _lpWndEditCharBg, _lpFntNormal, kWhite, g_app::GetText(113));
    top = y + 12;
    for (int i = 0; i < 4; i++) {
        std::snprintf(name, sizeof name, "btoutfit-%d%s.png", i + 1, sex);
        // Two columns 62 pixels apart, for outfit and body alike.
        _lpWndEditCharOutfitBt[i] = AddEditorButton(name, 580 + 62 * (i % 2), top + 62 * (i / 2), 50, CmdOutfit + i,
                                                    i + 1 == _curCharSettings.outfit);
    }
    y = top + 2 * 62 + 62;
    CreateMultilineText(580, y, W - 580, 0, _lpWndEditCharBg, _lpFntNormal, kWhite, g_app::GetText(114));
    top = y + 12;
    for (int i = 0; i < 4; i++) {
        std::snprintf(name, sizeof name, "btbody-%d%s.png", i + 1, sex);
        _lpWndEditCharBodyBt[i] = AddEditorButton(name, 580 + 62 * (i % 2), top + 62 * (i / 2), 50, CmdBody + i,
                                                  i + 1 == _curCharSettings.body);
    }

    const int sw = SmallWidth();
    // Done and Cancel are centred with a 24-pixel gap at y 516.
    const int doneX = (W - 2 * sw - 24) / 2;
    AddSmallButton(_lpWndEditCharBg, doneX, 516, g_app::GetText(115), CmdEditDone);
    AddSmallButton(_lpWndEditCharBg, doneX + sw + 24, 516, g_app::GetText(116), CmdEditCancel);

    _lpEditCharScenePlayer = ReadPlayerModel(_curCharSettings.body);
    _lpSprEditChar = new g_3dsprite(_lpDisplay);
    _lpSprEditChar->AddScene(_lpEditCharScenePlayer);
    // Texture slots are 0 for hair, 1 for skin and 2 for outfit.
    _lpSprEditChar->SetDynTextureId(0, _curCharSettings.hair);
    _lpSprEditChar->SetDynTextureId(1, _curCharSettings.skin);
    _lpSprEditChar->SetDynTextureId(2, _curCharSettings.outfit);
    // A texture that cannot be read leaves that part in its lit colour.
    _lpSprEditChar->ReadTextures();
    _lpWndEditCharSpr = new f_window(_lpWndEditCharBg, 302, 250, 212, 159, f_window_blend_sprite, 0);
    _lpWndEditCharSpr->AttachExistingSurface(_lpSprEditChar->GetSurface());
    // The model starts at z 270, and RotateSprite adds 3 per tick.
    _lpEditCharScenePlayer->SetRotation({0, 0, 270});
    _lpEditCharScenePlayer->SetTranslation({0, -80, 0});
    _lpSprEditChar->Render();
    _lpWndEditCharSpr->SetVisibility(true);

    f_anim::StartAnim(RotateSprite, nullptr);
    _lpWndEditCharBg->SetVisibility(true);
    // Focus lets Escape reach HandleEditCharWndEvent.
    _lpWndEditCharBg->SetFocus();
    _lpWndEditCharBg->AnimateBlendingFactor(256, 0, 0, 500);
    _lpWndEditCharBg->AnimatePosition(0, -H, 0, 0, 0, 500);
}

// The editor's buttons belong to its background window: only the pointers
// to them are forgotten here.
void g_game::ForgetEditCharButtons()
{
    for (f_window_button*& bt : _lpWndEditCharHairBt)
        bt = nullptr;
    for (f_window_button*& bt : _lpWndEditCharSkinBt)
        bt = nullptr;
    for (f_window_button*& bt : _lpWndEditCharOutfitBt)
        bt = nullptr;
    for (f_window_button*& bt : _lpWndEditCharBodyBt)
        bt = nullptr;
}

void g_game::CleanupEditChar()
{
    // Stopping the animation first keeps RotateSprite from rendering while the parts are deleted.
    f_anim::StopAnim(RotateSprite, nullptr);
    // The sprite window shows the sprite's surface: it goes first.
    delete _lpWndEditCharBg;
    _lpWndEditCharBg = nullptr;
    _lpWndEditCharSpr = nullptr;
    ForgetEditCharButtons();
    // The sprite was given the scene by AddScene and is deleted before it.
    delete _lpSprEditChar;
    _lpSprEditChar = nullptr;
    delete _lpEditCharScenePlayer;
    _lpEditCharScenePlayer = nullptr;
}

// Returns false, ending the animation, once any part is gone. Example: z 358 becomes 361, then 1.
bool g_game::RotateSprite(void*, int)
{
    if (!_lpSprEditChar || !_lpEditCharScenePlayer || !_lpWndEditCharSpr)
        return false;
    f_scene_vector3 rotation;
    _lpEditCharScenePlayer->GetRotation(rotation);
    rotation.z += 3;
    if (rotation.z >= 360)
        rotation.z -= 360;
    _lpEditCharScenePlayer->SetRotation(rotation);
    _lpSprEditChar->Render();
    _lpWndEditCharSpr->Update(0, 0, _lpWndEditCharSpr->GetWidth(), _lpWndEditCharSpr->GetHeight());
    return true;
}

void g_game::HandleEditorChoice(unsigned int command)
{
    if (!_lpWndEditCharBg || !_lpSprEditChar)
        return;
    // The group is the command rounded down to its hundred and n is the offset, so CmdSkin + 2
    // selects skin 3.
    const unsigned int group = command / 100 * 100;
    const int n = static_cast<int>(command - group);
    f_window_button** buttons = group == CmdHair   ? _lpWndEditCharHairBt
                                : group == CmdSkin ? _lpWndEditCharSkinBt
                                : group == CmdOutfit ? _lpWndEditCharOutfitBt
                                                     : _lpWndEditCharBodyBt;
    // Any group but hair, skin or outfit is taken as body.
    const int count = group == CmdHair ? 14 : group == CmdSkin ? 3 : 4;
    // Only the chosen button of the group stays selected.
    for (int i = 0; i < count; i++)
        if (buttons[i])
            buttons[i]->SetSelection(i == n);
    switch (group) {
    case CmdHair:
        _lpSprEditChar->SetDynTextureId(0, n + 1);
        _curCharSettings.hair = n + 1;
        break;
    case CmdSkin:
        _lpSprEditChar->SetDynTextureId(1, n + 1);
        _curCharSettings.skin = n + 1;
        break;
    case CmdOutfit:
        _lpSprEditChar->SetDynTextureId(2, n + 1);
        _curCharSettings.outfit = n + 1;
        break;
    default: {
        _curCharSettings.body = n + 1;
        // The new model keeps the old one's rotation and translation, so the turn goes on
        // unbroken.
        f_scene* model = ReadPlayerModel(n + 1);
        f_scene_vector3 rotation, translation;
        _lpEditCharScenePlayer->GetRotation(rotation);
        _lpEditCharScenePlayer->GetTranslation(translation);
        model->SetRotation(rotation);
        model->SetTranslation(translation);
        _lpSprEditChar->RemScene(_lpEditCharScenePlayer);
        delete _lpEditCharScenePlayer;
        _lpEditCharScenePlayer = model;
        _lpSprEditChar->AddScene(model);
        // The new model's materials have new texture numbers.
        _lpSprEditChar->ReadTextures();
        break;
    }
    }
}

bool g_game::HandleEditCharWndEvent(f_window*, f_event event, int, int, unsigned int param)
{
    // Escape posts CmdConfirmPlay, and every event is reported handled.
    if (event == f_event_key_down && param == f_key_escape)
        _lpDisplay->PostCommand(CmdConfirmPlay);
    return true;
}

bool g_game::HandleTitleEditWndEvent(f_window* window, f_event event, int x, int y, unsigned int param)
{
    // Escape goes on to the root handler; any other event stops at the field.
    if (event == f_event_key_down && param == f_key_escape)
        return HandleRootWndEvent(window, event, x, y, param);
    return true;
}
