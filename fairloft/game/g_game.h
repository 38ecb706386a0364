#pragma once

#include "f_event.h"
#include "f_object.h"
#include "f_resource_result.h"
#include "g_hole.h"

class f_display;
class f_font;
class f_httpclient;
class f_image;
class f_scene;
class f_sound;
class f_window;
class f_window_button;
class f_window_edit;
class f_window_text;
class f_window_image;
class g_3dsprite;
class g_settings;
class KSound;

// The game: one object built by the program's entry and deleted when the
// message loop returns. Every datum is a static, read and written by the
// screen functions below; the root window's handler routes input, commands
// and notifications to them through the phase machine.
class g_game : public f_object
{
public:
    g_game();
    ~g_game() override;

    // Returns on 0; otherwise ends the program with the game's message for
    // the result, naming the file.
    static void HandleResourceResult(f_resource_result r, const char* name);
    // A PNG image read from the resources, owned by the caller; a failure
    // ends the program.
    static f_image* ReadImage(const char* name);
    // The title's background under the root window: the picture followed by
    // its first screen width again, so that it scrolls round without a seam.
    static f_window* CreateScrollingBackground();
    // A font's line height in pixels, 0 when it cannot be measured.
    static int FontHeight(f_font* font);
    static bool HandleRootWndEvent(f_window* window, f_event event, int x, int y, unsigned int param);
    // Switches the title plane (-1: none), building the plane on first use.
    static void SetCurPlane(int plane);
    static void ResetScore();
    static bool ScrollTitleBg(void* data, int steps);

    // Title screens and character editor.
    static void ShowTitle();
    static void HideTitle();
    static void CleanupTitle();
    static void CreateTitleMainPlane();
    static void CreateTitlePracticePlanes();
    static void CreateTitlePlayPlane();
    static void CreateTitleCoursePlanes();
    static void CreateTitleSettingsPlanes();
    static void CreateTitleCreditsPlane();
    static void AddSoundButton(f_window* parent);
    static void HideSoundButton();
    static void RemSoundButton();
    static void ShowEditChar();
    static void CleanupEditChar();
    static void ForgetEditCharButtons();
    static bool RotateSprite(void* data, int steps);
    // One text window per line of text, from y down; y ends below the last.
    static void CreateMultilineText(int x, int& y, int w, int gap, f_window* parent, f_font* font,
                                    unsigned int colour, const char* text);
    static bool HandleEditCharWndEvent(f_window* window, f_event event, int x, int y, unsigned int param);
    static bool HandleTitleEditWndEvent(f_window* window, f_event event, int x, int y, unsigned int param);

    // Course pars.
    static void ReadPars(const char* pattern);
    static void CreateRandomCourse();
    // Fixes the random course's generator (otherwise seeded from the clock
    // at the first random course).
    static void SeedRandom(unsigned int seed);
    // The view origin that shows the cup and the ball, with the player's
    // whole sprite at the ball clear of the screen's edges and of the
    // information panel; moving the map window there.
    static void ComputeHoleOrigin(int& x, int& y);
    // Where the information panel rests once it has slid in (its size is
    // its image's; 0 by 0 while the play screen has no panel).
    static constexpr int kInfoPanelX = 50, kInfoPanelY = 50;
    // The margin the view keeps round the player's sprite, and round the
    // ball and the cup.
    static constexpr int kPlayerMargin = 12, kBallMargin = 106;
    static void SetHoleOrigin(int x, int y);

    // Play screens, strokes, score sheets and score publishing.
    static void Play(const char* pattern, int hole, g_hole_character character, g_hole_ball ball);
    static void HidePlayWindows();
    static void CleanupPlay();
    static void ShowNotice(int text);
    static void HideNotice();
    static void ShowScore();
    // The score sheet's name column: wide enough for the widest name the
    // title's field takes (kPlayerNameMaxChars of the widest character in
    // the small font, with the cell's margins); the labels' column gives
    // up what it does not need. The sheet's picture draws the same grid.
    static constexpr int kPlayerNameMaxChars = 9;
    static constexpr int kScoreNameX = 20, kScoreNameWidth = 140;
    static constexpr int kScoreLabelX = kScoreNameX + kScoreNameWidth, kScoreLabelWidth = 70;
    static void HideScore();
    static void DestroyScore();
    static void ShowEndOfCourse();
    static void CleanupEndOfCourse();
    static void PublishScore();
    static void HandleEventPlayAim(f_event event, int x, int y, unsigned int param);
    static void HandleEventDone(f_event event, int x, int y, unsigned int param);
    static void HandleEventScore(f_event event, int x, int y, unsigned int param);
    static bool HandleConfirmWndEvent(f_window* window, f_event event, int x, int y, unsigned int param);
    static void ShowConfirmation();
    static void HideConfirmation();
    static void CleanupConfirmation();
    static bool HandleVelocityBar(void* data, int steps);
    static bool TimeoutNotice(void* data, int steps);
    static bool ScrollHole(void* data, int steps);
    // The end of a stroke: notification 3 (the ball stopped) or 2 (holed).
    static void EndStroke(unsigned int notification);
    // The text of the result notice for a hole finished in that many strokes.
    static int GetNoticeText(int strokes, int par);
    // The last hole of the current mode: 9 for the first nine, else 18.
    static int GetLastHole() { return _nMode == 1 ? 9 : 18; }

    // Shared objects.
    static f_display* _lpDisplay;
    static f_sound* _lpSound;
    static g_settings* _lpSettings;
    static f_window* _lpWndRoot;
    static f_font* _lpFntBig;
    static f_font* _lpFntNormal;
    static f_font* _lpFntSmall;
    static f_image* _lpImgWideButtonBg;
    static f_image* _lpImgSmallButtonBg;
    static f_image* _lpImgSoundButton;
    static KSound* _lpSfx[9];
    static const char* _lpszSfxResName[9];

    // The phase machine and the player's choices.
    static int _nPhase;
    static char _szPlayerName[21];
    static int _nTitleCurPlane;
    static int _nTitleGameCmd;
    static int _bTitlePlayCourse;
    static char _szHoleBaseResName[1024];
    static int _nCourseIndex;
    static int _nRandomCourseIndex[18];
    static int _nHoleIndex;
    static int _nMode;
    static g_hole_character _nCharacter;
    static g_hole_charsettings _charSettings[2];
    static g_hole_charsettings _curCharSettings;
    static g_hole_ball _nBall;

    // Play.
    static g_hole* _lpCurHole;
    static int _nStrokes;
    static int _nAngle;
    static int _nVelocity;
    static int _nPlayChangeVelocity;
    static int _nMousePrevX;
    static int _nMousePrevY;
    static int _nXOrigin;
    static int _nYOrigin;
    static int _nHolePar[18];
    static int _nHoleStrokes[18];
    static int _nCoursePar;
    static int _nFinalScore;
    static int _nNoticeTimeout;
    static int _bConfirmOut;

    // Title windows.
    static f_window* _lpWndTitleBg;
    static f_window* _lpWndTitleFixedBg;
    static f_window_image* _lpWndTitleLogo;
    static f_window* _lpWndTitleVersion;
    static f_window* _lpWndTitlePlane[9];
    static f_window_edit* _lpWndTitleEditPlayer;
    static f_window_button* _lpWndTitleBtSet[12];
    static f_window_button* _lpWndBtSound;

    // Character editor.
    static f_window_image* _lpWndEditCharBg;
    static f_window_button* _lpWndEditCharHairBt[14];
    static f_window_button* _lpWndEditCharSkinBt[3];
    static f_window_button* _lpWndEditCharOutfitBt[4];
    static f_window_button* _lpWndEditCharBodyBt[4];
    static f_window* _lpWndEditCharSpr;
    static g_3dsprite* _lpSprEditChar;
    static f_scene* _lpEditCharScenePlayer;

    // Play screen, result notice, quit-course panel and score sheet.
    static f_window_image* _lpWndPlayInfoBg;
    static f_window_text* _lpWndPlayHoleTxt;
    static f_window_text* _lpWndPlayParTxt;
    static f_window_text* _lpWndPlayStrokesTxt;
    static f_window_text* _lpWndPlayNoticeTxt;
    static f_window_image* _lpWndPlayVelocityBg;
    static f_window* _lpWndPlayVelocity;
    static f_window_button* _lpWndPlayBtMenu;
    static f_window* _lpWndPlayConfirm;
    static f_window* _lpWndPlayConfirmBlock;
    static f_image* _lpImgScoreBg;
    static f_window_image* _lpWndScoreBg;

    // End of course.
    static f_window* _lpWndEndCourseScrollBg;
    static f_window* _lpWndEndCourseTextBg;
    static f_window_text* _lpWndEndCourseScoreStatus;
    static f_window_button* _lpWndEndCourseBtPublish;

    // Score publishing. The status line's text and colour for a request's
    // result and reply bytes (their length given: a reply has no NUL).
    struct publish_status
    {
        int text;
        unsigned int colour;
    };
    static publish_status GetPublishStatus(int result, const unsigned char* data, unsigned long length);
    // The reply's notification; nothing without a pending request.
    static void HandlePublishReply();
    // Cancels a pending request and deletes its client.
    static void CancelPublish();
    // The score server: FAIRLOFT_SCORE_HOST (host or host:port) when set.
    static const char* GetScoreHost();
    static f_httpclient* _lpHttpScore;
    static char _szPublishBody[1024];

    // Commands the title's and the editor's buttons post.
    enum
    {
        CmdPracticeHole = 1,
        CmdHoles10To18 = 2,
        CmdPlayCourse = 3,
        CmdHoles1To9 = 4,
        CmdCredits = 5,
        CmdExit = 6,
        CmdStartPractice = 7,
        CmdCourseA = 8,
        CmdRandomCourse = 11,
        CmdFirst9 = 12,
        CmdLast9 = 13,
        Cmd18Holes = 14,
        CmdMale = 15,
        CmdFemale = 16,
        CmdEdit = 17,
        CmdBallNormal = 18,
        CmdBallHeavy = 20,
        CmdStartCourse = 21,
        CmdPublish = 22,
        CmdBack = 23,
        CmdSound = 27,
        CmdNextHole = 29,
        CmdNoticeDone = 30,
        CmdPlayMenu = 31,
        CmdConfirmPlay = 32,
        CmdEditDone = 33,
        CmdEditCancel = 34,
        CmdHole = 1000,
        CmdHair = 2000,
        CmdSkin = 2100,
        CmdOutfit = 2200,
        CmdBody = 2300,
    };

private:
    static void HandleCommand(unsigned int command);
    static void HandleNotification(unsigned int id);
    static void HandleEditorChoice(unsigned int command);
    // The map name pattern of a course: 0 A, 2 C, any other B.
    static const char* CoursePattern(int course);
    // The par of hole n of the pattern's course, 0 when its map fails.
    static int ReadPar(const char* pattern, int hole);
    // Starts decoding the tile sheet of the course's hole while the player
    // is still in the menu; nothing for the random course.
    static void PrefetchHole(int course, int hole);
    static bool _bRandomSeeded;
    static void StartHole();
    static void SlideSoundButtonOut();
    static bool IsPlaying() { return _nPhase >= 10 && _nPhase <= 15; }
};
