// Course pars, the hole view's origin, the play screen around a hole and
// the result notice.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "f_anim.h"
#include "f_debug.h"
#include "f_display.h"
#include "f_font.h"
#include "f_image.h"
#include "f_sound.h"
#include "f_surface.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_image.h"
#include "f_window_text.h"
#include "g_app.h"
#include "g_game.h"

bool g_game::_bRandomSeeded = false;

f_window_image* g_game::_lpWndPlayInfoBg = nullptr;
f_window_text* g_game::_lpWndPlayHoleTxt = nullptr;
f_window_text* g_game::_lpWndPlayParTxt = nullptr;
f_window_text* g_game::_lpWndPlayStrokesTxt = nullptr;
f_window_text* g_game::_lpWndPlayNoticeTxt = nullptr;
f_window_image* g_game::_lpWndPlayVelocityBg = nullptr;
f_window* g_game::_lpWndPlayVelocity = nullptr;
f_window_button* g_game::_lpWndPlayBtMenu = nullptr;

namespace {

constexpr unsigned int kTextColour = 0xF8F8FF;

// A line of the information panel in the normal font, shown through its
// own transparency map.
f_window_text* AddInfoLine(f_window* parent, int x, int y, int w, const char* text)
{
    f_window_text* line = new f_window_text(parent, x, y, w > 1 ? w : 1, g_game::FontHeight(g_game::_lpFntNormal),
                                            f_window_blend_local_alpha, 0);
    line->SetFont(g_game::_lpFntNormal);
    line->SetTextColor(kTextColour);
    line->SetText(text);
    line->SetVisibility(true);
    return line;
}

// The image's size as a window: an image window keeps the size it was made with.
f_window_image* AddImageWindow(f_window* parent, const char* name, int x, int y, int factor)
{
    f_image* image = g_game::ReadImage(name);
    f_window_image* w =
        new f_window_image(parent, x, y, image->GetWidth(), image->GetHeight(), f_window_blend_global_alpha, factor);
    w->SetImage(image);
    delete image;
    return w;
}

template <typename T>
void DeleteAndNull(T*& p)
{
    delete p;
    p = nullptr;
}

} // namespace

int g_game::ReadPar(const char* pattern, int hole)
{
    char name[1024];
    const int n = std::snprintf(name, sizeof name, pattern, hole);
    if (n < 0 || n >= static_cast<int>(sizeof name))
        return 0;
    g_hole map(_lpDisplay, _nCharacter, _nBall, &_charSettings[_nCharacter == g_hole_character_girl ? 1 : 0]);
    return map.ReadTxt(name) == f_resource_ok ? map.par : 0;
}

void g_game::PrefetchHole(int course, int hole)
{
    if (course == 99)
        return;
    char name[1024];
    const int n = std::snprintf(name, sizeof name, CoursePattern(course), hole);
    if (n > 0 && n < static_cast<int>(sizeof name))
        g_hole::PrefetchSheetOf(_lpDisplay, name);
}

void g_game::ReadPars(const char* pattern)
{
    for (int hole = 1; hole <= 18; hole++)
        _nHolePar[hole - 1] = ReadPar(pattern, hole);
}

void g_game::SeedRandom(unsigned int seed)
{
    std::srand(seed);
    _bRandomSeeded = true;
}

void g_game::CreateRandomCourse()
{
    // Seeded once per run, so that each run draws its own course.
    if (!_bRandomSeeded)
        SeedRandom(static_cast<unsigned int>(std::time(nullptr)));
    for (int& course : _nRandomCourseIndex)
        course = (std::rand() / 1000) % 3;
    for (int hole = 1; hole <= 18; hole++)
        _nHolePar[hole - 1] = ReadPar(CoursePattern(_nRandomCourseIndex[hole - 1]), hole);
}

void g_game::ComputeHoleOrigin(int& x, int& y)
{
    F_ASSERT(_lpCurHole != nullptr);
    int hx, hy, bx, by;
    _lpCurHole->GetHolePosition(hx, hy);
    _lpCurHole->GetBallPosition(bx, by);
    // The player's sprite window, where the player stands at the ball: 212
    // by 159 with the ball at its bottom centre, lifted by the ball's height.
    const int lift = _lpCurHole->ballSprite.z * 53 / g_hole::kLevelWorld;
    const int spriteLeft = bx - g_hole::kSquare / 2, spriteRight = bx + g_hole::kSquare / 2;
    const int spriteTop = by - lift - 159, spriteBottom = by - lift;
    // The box holds the cup and the ball with their margin and, above the
    // ball, the whole sprite with its own.
    const int m = kBallMargin;
    const int left = std::min(hx - m, spriteLeft - kPlayerMargin);
    const int right = std::max(hx + m, spriteRight + kPlayerMargin);
    const int top = std::min({hy - m, by - m, spriteTop - kPlayerMargin});
    const int bottom = std::max(hy, by) + m;
    const int sw = _lpCurHole->display->GetWidth(), sh = _lpCurHole->display->GetHeight();
    // A box wider than the screen keeps its ball end on screen; a narrower
    // one is centred. Vertically, a shorter box sits on the screen's bottom.
    if (right - left > sw)
        x = bx >= hx ? right - sw : left;
    else
        x = left - (sw - (right - left)) / 2;
    if (bottom - top > sh)
        y = by >= hy ? bottom - sh : top;
    else
        y = top - (sh - (bottom - top));
    const int maxX = _lpCurHole->mapWidth - sw, maxY = _lpCurHole->mapHeight - sh;
    x = std::max(0, std::min(x, maxX));
    y = std::max(0, std::min(y, maxY));

    // The player comes before the picture's edges: the view leaves the
    // picture (showing the background) rather than cut the sprite.
    const int pm = kPlayerMargin;
    x = std::min(x, spriteLeft - pm);
    x = std::max(x, spriteRight + pm - sw);
    y = std::min(y, spriteTop - pm);
    y = std::max(y, spriteBottom + pm - sh);
    // Nor may the panel cover it: the view moves the sprite below the panel
    // or beside it, whichever is the smaller move.
    int pw = 0, ph = 0;
    if (_lpWndPlayInfoBg) {
        pw = _lpWndPlayInfoBg->GetWidth();
        ph = _lpWndPlayInfoBg->GetHeight();
    }
    if (pw > 0 && ph > 0) {
        const int pl = kInfoPanelX - pm, pt = kInfoPanelY - pm;
        const int pr = kInfoPanelX + pw + pm, pb = kInfoPanelY + ph + pm;
        const bool covered = spriteLeft - x < pr && spriteRight - x > pl && spriteTop - y < pb && spriteBottom - y > pt;
        if (covered) {
            const int down = spriteTop - pb, across = spriteLeft - pr;
            if (y - down <= x - across)
                y = down;
            else
                x = across;
        }
    }
}

void g_game::SetHoleOrigin(int x, int y)
{
    if (x == _nXOrigin && y == _nYOrigin)
        return;
    _nXOrigin = x;
    _nYOrigin = y;
    f_window* map = _lpCurHole->mapWindow;
    map->SetPosition(-x, -y, map->GetWidth(), map->GetHeight());
    if (f_window* ground = _lpCurHole->backdrop) {
        const bool past = x < 0 || y < 0 || x + ground->GetWidth() > map->GetWidth() ||
                          y + ground->GetHeight() > map->GetHeight();
        ground->SetVisibility(past);
    }
}

void g_game::Play(const char* pattern, int hole, g_hole_character character, g_hole_ball ball)
{
    CleanupTitle();
    const bool fromTitle = _nPhase <= 9;
    _nStrokes = 0;
    _nPhase = 10;
    _nAngle = 90;
    _nXOrigin = _nYOrigin = -1;
    _nMousePrevX = _nMousePrevY = -1;
    _nVelocity = 100;
    // A bar left running by a hole abandoned with the button held must not
    // run on the next one.
    _nPlayChangeVelocity = 0;

    char name[1024];
    const int n = std::snprintf(name, sizeof name, pattern, hole);
    _lpCurHole = new g_hole(_lpDisplay, character, ball, &_charSettings[character == g_hole_character_girl ? 1 : 0]);
    const f_resource_result r = n < 0 || n >= static_cast<int>(sizeof name) ? f_resource_bad_argument
                                                                             : _lpCurHole->ReadTxt(name);
    if (r != f_resource_ok) {
        f_display::Info("read map: error %d\n", static_cast<int>(r));
        CleanupPlay();
        ShowTitle();
        return;
    }
    // The aim starts where the map points it, so that the first pointer move
    // turns it from there.
    _nAngle = _lpCurHole->angle;

    _lpCurHole->Show();

    const int W = _lpDisplay->GetWidth(), H = _lpDisplay->GetHeight();
    const int hn = g_game::FontHeight(_lpFntNormal);
    char text[64];

    _lpWndPlayInfoBg = AddImageWindow(_lpWndRoot, "infobg.png", 0, kInfoPanelY, 256);
    const int iw = _lpWndPlayInfoBg->GetWidth(), ih = _lpWndPlayInfoBg->GetHeight();
    _lpWndPlayInfoBg->SetPosition(-iw, kInfoPanelY, iw, ih);
    // The view is placed once the panel's size is known: the player must
    // not stand under it.
    int x = 0, y = 0;
    ComputeHoleOrigin(x, y);
    SetHoleOrigin(x, y);
    std::snprintf(text, sizeof text, g_app::GetText(56), hole);
    _lpWndPlayHoleTxt = AddInfoLine(_lpWndPlayInfoBg, 50, 8, iw - 60, text);
    std::snprintf(text, sizeof text, g_app::GetText(54), _lpCurHole->par);
    _lpWndPlayParTxt = AddInfoLine(_lpWndPlayInfoBg, 55, ih - 2 * hn - 16, iw - 90, text);
    std::snprintf(text, sizeof text, g_app::GetText(55), _nStrokes);
    _lpWndPlayStrokesTxt = AddInfoLine(_lpWndPlayInfoBg, 20, ih - hn - 8, iw - 20, text);

    _lpWndPlayVelocityBg = AddImageWindow(_lpWndRoot, "velocitybg.png", 50, H, 256);
    _lpWndPlayVelocityBg->GetSurface()->SetColorKey(_lpDisplay->GetColorData(0xFF00FF));
    _lpWndPlayVelocity = new f_window(_lpWndPlayVelocityBg, 4, 4, 256, 15, f_window_blend_global_alpha, 0);
    _lpWndPlayVelocity->AttachNewSurface();
    _lpWndPlayVelocity->GetSurface()->SetColorKey(_lpDisplay->GetColorData(0xFF00FF));
    _lpWndPlayVelocity->GetSurface()->Erase();
    _lpWndPlayVelocity->SetVisibility(true);

    const int bw = _lpImgSmallButtonBg->GetWidth();
    _lpWndPlayBtMenu = new f_window_button(_lpWndRoot, -32000, -32000, bw, 40, f_window_blend_global_alpha, 256);
    _lpWndPlayBtMenu->SetImage(_lpImgSmallButtonBg);
    _lpWndPlayBtMenu->SetFont(_lpFntSmall);
    _lpWndPlayBtMenu->SetTextColor(0xFFFFFF);
    _lpWndPlayBtMenu->SetText(g_app::GetText(65));
    _lpWndPlayBtMenu->SetCommand(CmdPlayMenu);

    AddSoundButton(_lpWndRoot);

    _lpWndPlayInfoBg->AnimatePosition(-iw, kInfoPanelY, kInfoPanelX, kInfoPanelY, 0, 250);
    _lpWndPlayInfoBg->AnimateBlendingFactor(256, 100, 0, 250);
    _lpWndPlayVelocityBg->AnimatePosition(50, H, 50, H - 50, 0, 250);
    _lpWndPlayVelocityBg->AnimateBlendingFactor(256, 100, 0, 250);
    _lpWndPlayBtMenu->AnimatePosition(W, 510, W - 50 - bw, 510, 0, 250);
    _lpWndPlayBtMenu->AnimateBlendingFactor(256, 50, 0, 250);

    if (fromTitle) {
        _lpSound->StopMusic();
        _lpSound->StartMusic("ingame.xm");
    }

    _lpWndPlayInfoBg->SetVisibility(true);
    _lpWndPlayVelocityBg->SetVisibility(true);
    _lpWndPlayBtMenu->SetVisibility(true);
    f_anim::StartAnim(HandleVelocityBar, nullptr);
    f_anim::StartAnim(ScrollHole, nullptr);
}

void g_game::HidePlayWindows()
{
    if (_lpWndPlayInfoBg)
        _lpWndPlayInfoBg->AnimateBlendingFactor(100, 256, 0, 250);
    if (_lpWndPlayVelocityBg)
        _lpWndPlayVelocityBg->AnimateBlendingFactor(100, 256, 0, 250);
    if (_lpWndPlayBtMenu)
        _lpWndPlayBtMenu->AnimateBlendingFactor(50, 256, 0, 250);
}

void g_game::CleanupPlay()
{
    CleanupConfirmation();
    RemSoundButton();
    HideNotice();
    DestroyScore();
    f_anim::StopAnim(HandleVelocityBar, nullptr);
    f_anim::StopAnim(ScrollHole, nullptr);
    // The texts and the bar belong to their panels.
    DeleteAndNull(_lpWndPlayInfoBg);
    _lpWndPlayHoleTxt = _lpWndPlayParTxt = _lpWndPlayStrokesTxt = nullptr;
    DeleteAndNull(_lpWndPlayVelocityBg);
    _lpWndPlayVelocity = nullptr;
    DeleteAndNull(_lpWndPlayBtMenu);
    DeleteAndNull(_lpCurHole);
}

void g_game::ShowNotice(int text)
{
    HideNotice();
    const char* s = g_app::GetText(static_cast<unsigned int>(text));
    int tw = 0;
    if (_lpFntBig->GetTextWidth(s, tw) != f_resource_ok || tw <= 0)
        tw = 1;
    const int th = g_game::FontHeight(_lpFntBig);
    _lpWndPlayNoticeTxt = new f_window_text(_lpWndRoot, (_lpDisplay->GetWidth() - tw) / 2,
                                            (_lpDisplay->GetHeight() - th) / 2, tw, th > 0 ? th : 1,
                                            f_window_blend_local_alpha, 256);
    _lpWndPlayNoticeTxt->SetFont(_lpFntBig);
    _lpWndPlayNoticeTxt->SetTextColor(kTextColour);
    _lpWndPlayNoticeTxt->SetText(s);
    _lpWndPlayNoticeTxt->SetVisibility(true);
    _lpWndPlayNoticeTxt->AnimateBlendingFactor(256, 0, 0, 200);
    _nNoticeTimeout = 150;
    f_anim::StartAnim(TimeoutNotice, nullptr);
}

void g_game::HideNotice()
{
    f_anim::StopAnim(TimeoutNotice, nullptr);
    DeleteAndNull(_lpWndPlayNoticeTxt);
}
