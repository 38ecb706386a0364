/*
 * Runs the game from construction to exit. The constructor loads resources and starts GL, the
 * display, fonts, sound and settings, then shows the title. The destructor saves the settings and
 * frees everything in a fixed order. All state is static, and one root-window handler drives it,
 * routing pointer events, keys, posted commands and notifications by the phase number _nPhase.
 * Most screen changes start a window animation and set an in-between phase, and notification 1,
 * the end of an animation, completes the change, for example phase 15 back to the title or phase
 * 14 to the next hole.
 */
#include "g_game.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "f_anim.h"
#include "f_debug.h"
#include "f_display.h"
#include "f_font.h"
#include "f_glcontext.h"
#include "f_httpclient.h"
#include "f_image_png.h"
#include "f_main_platform.h"
#include "f_resource.h"
#include "f_sound.h"
#include "f_text.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_edit.h"
#include "f_window_image.h"
#include "g_3dsprite.h"
#include "g_app.h"
#include "g_settings.h"

// Every field is static, so HandleRootWndEvent, passed as a plain function pointer, and the other
// static handlers can reach them.
f_display* g_game::_lpDisplay = nullptr;
f_sound* g_game::_lpSound = nullptr;
g_settings* g_game::_lpSettings = nullptr;
f_window* g_game::_lpWndRoot = nullptr;
f_font* g_game::_lpFntBig = nullptr;
f_font* g_game::_lpFntNormal = nullptr;
f_font* g_game::_lpFntSmall = nullptr;
f_image* g_game::_lpImgWideButtonBg = nullptr;
f_image* g_game::_lpImgSmallButtonBg = nullptr;
f_image* g_game::_lpImgSoundButton = nullptr;
// Indexed in step with _lpszSfxResName: entry 0 is the click for notification 7, and hole
// notifications 8 to 14 play entries 2 to 8.
KSound* g_game::_lpSfx[9] = {};
const char* g_game::_lpszSfxResName[9] = {
    "sndclick.wav",   "sndclub.wav",     "sndhitobs.wav", "sndhitwater.wav", "sndhitsand.wav",
    "sndtunnelin.wav", "sndtunnelout.wav", "sndholed.wav",  "sndhittm.wav",
};

int g_game::_nPhase = 0;
// Holds 20 characters and a terminator, the length CopyTypedName keeps.
char g_game::_szPlayerName[21] = "";
int g_game::_nTitleCurPlane = -1;
int g_game::_nTitleGameCmd = -1;
int g_game::_bTitlePlayCourse = 0;
char g_game::_szHoleBaseResName[1024] = "";
int g_game::_nCourseIndex = 0;
// For course 99, the course each hole 1 to 18 is taken from; StartHole reads it at _nHoleIndex -
// 1.
int g_game::_nRandomCourseIndex[18] = {};
int g_game::_nHoleIndex = -1;
int g_game::_nMode = 0;
g_hole_character g_game::_nCharacter = g_hole_character_boy;
// One set per character, indexed by _nCharacter; _curCharSettings holds the editor's unsaved
// choices.
g_hole_charsettings g_game::_charSettings[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
g_hole_charsettings g_game::_curCharSettings = {0, 0, 0, 0};
g_hole_ball g_game::_nBall = g_hole_ball_normal;

g_hole* g_game::_lpCurHole = nullptr;
int g_game::_nStrokes = 0;
int g_game::_nAngle = 0;
int g_game::_nVelocity = 0;
int g_game::_nPlayChangeVelocity = 0;
int g_game::_nMousePrevX = 0;
int g_game::_nMousePrevY = 0;
int g_game::_nXOrigin = 0;
int g_game::_nYOrigin = 0;
int g_game::_nHolePar[18] = {};
int g_game::_nHoleStrokes[18] = {};
int g_game::_nCoursePar = 0;
int g_game::_nFinalScore = 0;
int g_game::_nNoticeTimeout = -1;
int g_game::_bConfirmOut = 0;

f_window* g_game::_lpWndEndCourseScrollBg = nullptr;
f_window* g_game::_lpWndEndCourseTextBg = nullptr;

namespace {

const char kFontName[] = "SFMincedMeat.ttf";

// Each screen deletes what it built; the root then deletes whatever remains.
template <typename T>
void DeleteAndNull(T*& p)
{
    // Nulling the pointer lets the destructor and the cleanup calls run again over screens already
    // freed.
    delete p;
    p = nullptr;
}

// The name typed on the course settings plane, at most 20 characters;
// "Player" for an empty one when asked.
void CopyTypedName(char* to, const char* typed, bool orPlayer)
{
    // strnlen stops at 20, so a longer name is cut and to needs 21 bytes. An empty result becomes
    // "Player" only when orPlayer is set.
    const size_t n = strnlen(typed, 20);
    std::memcpy(to, typed, n);
    to[n] = '\0';
    if (orPlayer && to[0] == '\0')
        std::strcpy(to, "Player");
}

} // namespace

g_game::g_game()
{
    // A missing archive leaves the loose files; the first read that fails
    // says which file is missing. One that is there but is no file to read
    // (a FIFO, a device) is reported under its own name.
    const f_resource_result archive = f_resource::AddArchive("data.orb");
    // A missing archive is allowed; any other failure goes to HandleResourceResult under the
    // archive's name.
    if (archive != f_resource_ok && archive != f_resource_not_found)
        HandleResourceResult(archive, "data.orb");
    _lpSettings = new g_settings();

    // The holes draw their sprites with OpenGL: a machine without it is told
    // so now, not at the first hole. Before the display, whose own start on a
    // window system may use the same driver and end the program in its own
    // words. The rest of the GL library's start goes on while the title is
    // read, and the first hole's sprites then find it ready.
    f_glcontext::StartEarly(g_3dsprite::kSize);
    std::string glError;
    // An unusable GL prints its reason to standard error and ends the program with code 1.
    if (!f_glcontext::CheckUsable(glError)) {
        std::fprintf(stderr, "%s\n", glError.c_str());
        f_debug::FatalExit(1);
    }
    _lpDisplay = new f_display("Fairloft", 800, 600);
    _lpDisplay->SetAsAppWindow();
    int desktopWidth = 0, desktopHeight = 0;
    F_GetDesktopDimensions(&desktopWidth, &desktopHeight);
    _lpDisplay->SetFullScreen(true);

    // Each button press posts notification 7, which HandleNotification answers with the click
    // sound.
    f_window_button::SetDownNotification(7);

    _lpDisplay->Show();
    _lpWndRoot = new f_window(_lpDisplay);
    _lpWndRoot->SetEventHandler(HandleRootWndEvent);

    f_font** fonts[3] = {&_lpFntBig, &_lpFntNormal, &_lpFntSmall};
    const int sizes[3] = {52, 24, 14};
    // Builds the big, normal and small faces at 52, 24 and 14 pixels, all from the same font file.
    for (int i = 0; i < 3; i++) {
        *fonts[i] = new f_font(_lpDisplay);
        HandleResourceResult((*fonts[i])->Read(kFontName), kFontName);
        // A size the face refuses means a damaged font file.
        HandleResourceResult((*fonts[i])->SetHeightPix(sizes[i]), kFontName);
    }

    _lpImgWideButtonBg = ReadImage("widebuttonbg.png");
    _lpImgSmallButtonBg = ReadImage("buttonbg.png");
    _lpImgSoundButton = ReadImage("sound.png");

    // Cleared before the settings are read, so the saved values fill them in.
    _szPlayerName[0] = '\0';
    for (f_window*& plane : _lpWndTitlePlane)
        plane = nullptr;
    ForgetEditCharButtons();
    _curCharSettings = {0, 0, 0, 0};
    _charSettings[0] = _charSettings[1] = {1, 1, 1, 1};

    _lpSound = new f_sound(_lpDisplay);

    _lpSettings->ReadSettings();
    _lpSettings->GetPlayerName(_szPlayerName, sizeof _szPlayerName);
    // Any positive character setting picks the girl. A ball setting of 0 or less is normal, 2 or
    // more is heavy and 1 is light.
    _nCharacter = _lpSettings->nCharacter > 0 ? g_hole_character_girl : g_hole_character_boy;
    const int ball = _lpSettings->nBall;
    _nBall = ball <= 0 ? g_hole_ball_normal : ball >= 2 ? g_hole_ball_heavy : g_hole_ball_light;
    _lpSettings->GetCharSettings(_charSettings);
    _lpSound->Enable(_lpSettings->nSound != 0);

    for (int i = 0; i < 9; i++)
        _lpSfx[i] = _lpSound->LoadSfx(_lpszSfxResName[i]);

    // The title comes last, once the fonts, images and sounds exist.
    ShowTitle();
}

g_game::~g_game()
{
    // Screens are torn down first and the settings written next. Sounds, images, fonts, the root
    // window and the sound system follow in that order.
    CleanupEditChar();
    CleanupEndOfCourse();
    CancelPublish();
    CleanupPlay();
    CleanupTitle();
    if (_lpSettings) {
        _lpSettings->nSaveCounter++;
        _lpSettings->SetPlayerName(_szPlayerName);
        _lpSettings->nCharacter = _nCharacter;
        _lpSettings->SetCharSettings(_charSettings);
        _lpSettings->nBall = _nBall;
        _lpSettings->nSound = f_sound::IsEnabled() ? 1 : 0;
        _lpSettings->WriteSettings();
        DeleteAndNull(_lpSettings);
    }
    for (KSound*& sfx : _lpSfx) {
        // Effects are unloaded through _lpSound, so this must run before _lpSound is deleted
        // below.
        if (_lpSound && sfx)
            _lpSound->UnloadSfx(sfx);
        sfx = nullptr;
    }
    DeleteAndNull(_lpImgSoundButton);
    DeleteAndNull(_lpImgSmallButtonBg);
    DeleteAndNull(_lpImgWideButtonBg);
    DeleteAndNull(_lpFntSmall);
    DeleteAndNull(_lpFntNormal);
    DeleteAndNull(_lpFntBig);
    DeleteAndNull(_lpWndRoot);
    DeleteAndNull(_lpSound);
    // The sprites' texture images are copies of images of this display.
    g_3dsprite::Cleanup();
    f_glcontext::FinishEarlyStart();
    // Before the display: a sheet still being decoded reads its layout.
    g_hole::Cleanup();
    DeleteAndNull(_lpDisplay);
    f_sound_platform::Cleanup();
    f_httpclient::Cleanup();
}

void g_game::HandleResourceResult(f_resource_result r, const char* name)
{
    // Out of memory and not found each have their own message; any other failure is reported as a
    // corrupted file under name.
    if (r == f_resource_ok)
        return;
    if (r == f_resource_out_of_memory)
        f_display_platform::AbortGlobal(f_text::kTextOutOfMemory);
    if (r == f_resource_not_found)
        f_display_platform::AbortGlobal(f_text::kTextNotFound, name);
    f_display_platform::AbortGlobal(f_text::kTextCorrupted, name);
}

f_image* g_game::ReadImage(const char* name)
{
    f_image* image = new f_image_png(_lpDisplay);
    HandleResourceResult(image->Read(name), name);
    return image;
}

int g_game::FontHeight(f_font* font)
{
    int height = 0;
    // A font whose height cannot be read counts as 0 pixels high.
    return font->GetHeightPix(height) == f_resource_ok ? height : 0;
}

void g_game::ResetScore()
{
    for (int& strokes : _nHoleStrokes)
        strokes = 0;
}

const char* g_game::CoursePattern(int course)
{
    // Course 0 reads hole%d.txt, course 2 reads holec%d.txt, and every other index, 1 included,
    // reads holeb%d.txt.
    return course == 2 ? "holec%d.txt" : course == 0 ? "hole%d.txt" : "holeb%d.txt";
}

bool g_game::HandleRootWndEvent(f_window*, f_event event, int x, int y, unsigned int param)
{
    switch (event) {
    case f_event_move:
    case f_event_button_down:
    case f_event_button_up:
    case f_event_leave:
        // Pointer events matter only in phases 10, 12 and 14; other phases drop them.
        if (_nPhase == 10)
            HandleEventPlayAim(event, x, y, param);
        else if (_nPhase == 12)
            HandleEventDone(event, x, y, param);
        else if (_nPhase == 14)
            HandleEventScore(event, x, y, param);
        break;
    case f_event_key_down:
        // Escape posts an exit from the title's first plane and means back everywhere else.
        if (param == f_key_escape)
            _lpDisplay->PostCommand(_nPhase == 3 && _nTitleCurPlane == 0 ? CmdExit : CmdBack);
        break;
    case f_event_command:
        HandleCommand(param);
        break;
    case f_event_notify:
        HandleNotification(param);
        break;
    case f_event_quitting:
        F_ExitMessageLoop(0);
        break;
    default:
        break;
    }
    // Every event is reported as handled.
    return true;
}

void g_game::SlideSoundButtonOut()
{
    // Nothing slides before the sound button is built or once it is gone.
    if (!_lpWndBtSound)
        return;
    const int w = _lpDisplay->GetWidth();
    const int iw = _lpImgSoundButton->GetWidth();
    _lpWndBtSound->AnimatePosition(w - iw - 50, 50, w, 50, 0, 200);
}

void g_game::HandleCommand(unsigned int command)
{
    // Title commands act only in phase 3.
    const bool title = _nPhase == 3;
    switch (command) {
    case CmdPracticeHole:
        if (title) {
            _bTitlePlayCourse = 0;
            SetCurPlane(4);
        }
        return;
    case CmdHoles10To18:
        if (title)
            SetCurPlane(2);
        return;
    case CmdPlayCourse:
        if (title) {
            _bTitlePlayCourse = 1;
            SetCurPlane(5);
        }
        return;
    case CmdHoles1To9:
        if (title)
            SetCurPlane(1);
        return;
    case CmdCredits:
        if (title)
            SetCurPlane(8);
        return;
    case CmdExit:
        if (title)
            HideTitle();
        else
            F_ExitMessageLoop(0);
        // Phase 9 is set on both paths. From the title, the end of HideTitle's animation
        // (notification 1) later leaves the loop.
        _nPhase = 9;
        return;
    case CmdStartPractice:
        if (title) {
            std::snprintf(_szHoleBaseResName, sizeof _szHoleBaseResName, "%s", CoursePattern(_nCourseIndex));
            _nMode = 0;
            _nPhase = 4;
            HideTitle();
        }
        return;
    case CmdCourseA:
    case CmdCourseA + 1:
    case CmdCourseA + 2:
    case CmdRandomCourse:
        if (title) {
            // Index 99 marks the random course; courses A, B and C become 0, 1 and 2.
            _nCourseIndex = command == CmdRandomCourse ? 99 : static_cast<int>(command - CmdCourseA);
            // The seconds the player spends on the next planes are enough
            // to decode the course's tile sheet.
            PrefetchHole(_nCourseIndex, 1);
            // Play course continues to plane 3, practice to plane 1.
            SetCurPlane(_bTitlePlayCourse ? 3 : 1);
        }
        return;
    case CmdFirst9:
    case CmdLast9:
    case Cmd18Holes:
        if (title) {
            _nTitleGameCmd = static_cast<int>(command);
            SetCurPlane(7);
        }
        return;
    case CmdMale:
    case CmdFemale:
        if (title) {
            _nCharacter = command == CmdMale ? g_hole_character_boy : g_hole_character_girl;
            // _lpWndTitleBtSet holds six buttons per settings plane, character at 0 and 1 and ball
            // at 3 to 5; ball 2 on the second plane is index 1 * 6 + 3 + 2 = 11.
            for (int plane = 0; plane < 2; plane++)
                for (int i = 0; i < 2; i++)
                    if (f_window_button* bt = _lpWndTitleBtSet[plane * 6 + i])
                        bt->SetSelection(i == _nCharacter);
        }
        return;
    case CmdEdit:
        if (title) {
            _nPhase = 21;
            ShowEditChar();
        }
        return;
    case CmdBallNormal:
    case CmdBallNormal + 1:
    case CmdBallHeavy:
        if (title) {
            _nBall = static_cast<g_hole_ball>(command - CmdBallNormal);
            for (int plane = 0; plane < 2; plane++)
                for (int i = 0; i < 3; i++)
                    if (f_window_button* bt = _lpWndTitleBtSet[plane * 6 + 3 + i])
                        bt->SetSelection(i == _nBall);
        }
        return;
    case CmdStartCourse:
        if (title) {
            std::snprintf(_szHoleBaseResName, sizeof _szHoleBaseResName, "%s", CoursePattern(_nCourseIndex));
            CopyTypedName(_szPlayerName, _lpWndTitleEditPlayer ? _lpWndTitleEditPlayer->GetText() : "", true);
            F_ASSERT(_nTitleGameCmd == CmdFirst9 || _nTitleGameCmd == CmdLast9 || _nTitleGameCmd == Cmd18Holes);
            // Last 9 starts at hole 10 and the others at hole 1. The modes are 1 for the first
            // nine, 2 for the last nine and 3 for all eighteen, while practice uses 0.
            _nHoleIndex = _nTitleGameCmd == CmdLast9 ? 10 : 1;
            _nMode = _nTitleGameCmd == Cmd18Holes ? 3 : _nTitleGameCmd == CmdFirst9 ? 1 : 2;
            PrefetchHole(_nCourseIndex, _nHoleIndex);
            _nPhase = 4;
            HideTitle();
        }
        return;
    case CmdPublish:
        if (_nPhase == 5)
            PublishScore();
        return;
    case CmdBack:
        if (title) {
            // Leaving the settings planes keeps what was typed, without the "Player" default.
            if (_lpWndTitlePlane[6] && _lpWndTitlePlane[7] && _lpWndTitleEditPlayer)
                CopyTypedName(_szPlayerName, _lpWndTitleEditPlayer->GetText(), false);
            SetCurPlane(0);
        } else if (_nPhase == 5) {
            // Phase 6 waits for the fade's end (notification 1) before it shows the title.
            _nPhase = 6;
            if (_lpWndEndCourseTextBg)
                _lpWndEndCourseTextBg->AnimateBlendingFactor(0, 256, 0, 200);
            if (_lpWndEndCourseScrollBg)
                _lpWndEndCourseScrollBg->AnimateBlendingFactor(0, 256, 200, 200);
        } else if (IsPlaying()) {
            // Hides every play window; the end of their closing animation, in phase 15, returns to
            // the title.
            _nPhase = 15;
            HideConfirmation();
            SlideSoundButtonOut();
            HideScore();
            HideNotice();
            if (_lpCurHole)
                _lpCurHole->Hide();
            HidePlayWindows();
        }
        return;
    case CmdSound:
        if (!_lpWndBtSound)
            return;
        // The button is shown selected while sound is off.
        if (!f_sound::IsEnabled()) {
            _lpSound->Enable(true);
            _lpWndBtSound->SetSelection(false);
        } else {
            _lpSound->Enable(false);
            _lpWndBtSound->SetSelection(true);
        }
        return;
    case CmdNextHole:
        SlideSoundButtonOut();
        HideScore();
        if (_lpCurHole)
            _lpCurHole->Hide();
        HidePlayWindows();
        return;
    case CmdNoticeDone:
        if (_nPhase == 12)
            HandleEventDone(f_event_button_down, -1, -1, 0);
        return;
    case CmdPlayMenu:
        if (IsPlaying()) {
            _bConfirmOut = 0;
            ShowConfirmation();
        }
        return;
    case CmdConfirmPlay:
        if (IsPlaying()) {
            _bConfirmOut = 1;
            HideConfirmation();
        }
        return;
    case CmdEditDone:
        // Done keeps the edits for the current character and falls through to close the editor;
        // Cancel only closes it, dropping the edits.
        if (_nPhase == 21)
            _charSettings[_nCharacter] = _curCharSettings;
        [[fallthrough]];
    case CmdEditCancel:
        if (_nPhase == 21) {
            _curCharSettings = {0, 0, 0, 0};
            _nPhase = 22;
            if (_lpWndEditCharBg) {
                _lpWndEditCharBg->AnimateBlendingFactor(0, 256, 0, 500);
                _lpWndEditCharBg->AnimatePosition(0, 0, 0, _lpDisplay->GetHeight(), 0, 500);
            }
        }
        return;
    default:
        break;
    }
    // Eighteen commands from CmdHole pick a practice hole; its data is prefetched while the
    // settings plane shows.
    if (command >= CmdHole && command < CmdHole + 18) {
        if (title) {
            _nHoleIndex = static_cast<int>(command) - 999;
            PrefetchHole(_nCourseIndex, _nHoleIndex);
            SetCurPlane(6);
        }
    } else if ((command >= CmdHair && command < CmdHair + 14) || (command >= CmdSkin && command < CmdSkin + 3) ||
               (command >= CmdOutfit && command < CmdOutfit + 4) || (command >= CmdBody && command < CmdBody + 4)) {
        // The editor's ranges hold 14 hair, 3 skin, 4 outfit and 4 body choices.
        HandleEditorChoice(command);
    }
}

void g_game::HandleNotification(unsigned int id)
{
    // The click plays in every phase, before the phase checks below.
    if (id == 7)
        _lpSound->PlaySfx(_lpSfx[0]);
    // Phase 4 ends when the title has faded: the pars are read or a random course is built, the
    // score is cleared and the first hole starts.
    if (_nPhase == 4 && id == 1) {
        if (_nCourseIndex == 99)
            CreateRandomCourse();
        else
            ReadPars(CoursePattern(_nCourseIndex));
        ResetScore();
        StartHole();
    } else if (_nPhase == 11 && (id == 2 || id == 3)) {
        // The hole says 3 when the ball stops and 2 when it is holed; 1 stays
        // the end of the window animations, such as the quit panel's slide.
        EndStroke(id);
    } else if (_nPhase == 11 && id >= 8 && id <= 14) {
        // Id 8 plays _lpSfx[2] and id 14 plays _lpSfx[8].
        _lpSound->PlaySfx(_lpSfx[id - 6]);
    } else if (_nPhase == 13 && id == 1) {
        _nPhase = 14;
    } else if (_nPhase == 14 && id == 1) {
        DestroyScore();
        CleanupPlay();
        // After the mode's last hole, the end-of-course screen follows; otherwise the next hole
        // starts.
        if (_nHoleIndex >= GetLastHole()) {
            _nPhase = 5;
            ShowEndOfCourse();
        } else {
            _nHoleIndex++;
            StartHole();
        }
    } else if (_nPhase == 15 && id == 1) {
        CleanupPlay();
        ShowTitle();
    } else if (_nPhase == 5 && id == 6) {
        HandlePublishReply();
    } else if (_nPhase == 6 && id == 1) {
        CleanupEndOfCourse();
        ShowTitle();
    } else if (_nPhase == 22 && id == 1) {
        _nPhase = 3;
        CleanupEditChar();
    } else if (_nPhase == 9 && id == 1) {
        F_ExitMessageLoop(0);
    } else if (IsPlaying() && id == 1 && _bConfirmOut) {
        _bConfirmOut = 0;
        CleanupConfirmation();
    }
}

void g_game::StartHole()
{
    // Holes are numbered from 1, so hole 3 of a random course uses entry 2.
    const char* pattern =
        _nCourseIndex == 99 ? CoursePattern(_nRandomCourseIndex[_nHoleIndex - 1]) : _szHoleBaseResName;
    Play(pattern, _nHoleIndex, _nCharacter, _nBall);
}

bool g_game::ScrollTitleBg(void*, int)
{
    f_window* bg = _lpWndTitleBg ? _lpWndTitleBg : _lpWndEndCourseScrollBg;
    if (!bg)
        return false;
    const int x = bg->GetX();
    const int w = bg->GetWidth();
    const int span = w - _lpDisplay->GetWidth();
    // Moves the background one pixel left per call and wraps after span: with a 1600-pixel
    // background on an 800-pixel display, x runs 0, -1, ..., -799, then 0 again. The background
    // must be wider than the display.
    bg->SetPosition(-((1 - x) % span), 0, w, bg->GetHeight());
    return true;
}

void g_game::SetCurPlane(int plane)
{
    // -1 means no plane. Planes 1 to 8 are built on first use by the creator for their group,
    // while plane 0 must already exist.
    F_ASSERT(plane >= -1 && plane <= 8);
    if (plane == _nTitleCurPlane)
        return;
    if (plane != -1 && !_lpWndTitlePlane[plane]) {
        switch (plane) {
        case 1:
        case 2:
            CreateTitlePracticePlanes();
            break;
        case 3:
            CreateTitlePlayPlane();
            break;
        case 4:
        case 5:
            CreateTitleCoursePlanes();
            break;
        case 6:
        case 7:
            CreateTitleSettingsPlanes();
            break;
        case 8:
            CreateTitleCreditsPlane();
            break;
        default:
            F_ASSERT(plane != 0);
            break;
        }
    }
    // The old plane animates out and the new one in within the same call.
    if (_nTitleCurPlane != -1) {
        f_window* leaving = _lpWndTitlePlane[_nTitleCurPlane];
        leaving->AnimatePosition(0, 0, 200, 0, 0, 500);
        leaving->AnimateBlendingFactor(0, 256, 0, 500);
    }
    _nTitleCurPlane = plane;
    if (plane != -1) {
        f_window* coming = _lpWndTitlePlane[plane];
        coming->AnimatePosition(-200, 0, 0, 0, 200, 500);
        coming->AnimateBlendingFactor(256, 0, 200, 500);
    }
}

// The program entry's hook: the game's texts first, so that every later
// fatal message is the game's own.
void F_RunApplication()
{
    f_text::SetLookup(g_app::LookupText);
    g_game* game = new g_game();
    // Runs until F_ExitMessageLoop; deleting the game afterwards writes the settings.
    g_game::_lpDisplay->MessageLoop();
    delete game;
}
