// In play: aiming with the pointer, the velocity bar, the end of a stroke
// with its count against par, closing the notice and the score sheet, the
// notice's time-out, the view scroll and the quit-course panel.

#include <cstdio>

#include "f_anim.h"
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

f_window* g_game::_lpWndPlayConfirm = nullptr;
f_window* g_game::_lpWndPlayConfirmBlock = nullptr;

namespace {

// The information panel fades out as the hole leaves the screen.
void FadeInfoPanelOut()
{
    if (g_game::_lpWndPlayInfoBg)
        g_game::_lpWndPlayInfoBg->AnimateBlendingFactor(100, 256, 0, 260);
}

void HideHole()
{
    if (g_game::_lpCurHole)
        g_game::_lpCurHole->Hide();
}

// The bar shows nothing until the next press.
void ClearVelocityBar()
{
    f_window* bar = g_game::_lpWndPlayVelocity;
    if (!bar)
        return;
    bar->GetSurface()->Erase();
    bar->Update(0, 0, bar->GetWidth(), bar->GetHeight());
}

} // namespace

void g_game::HandleEventPlayAim(f_event event, int x, int y, unsigned int)
{
    if (!_lpCurHole)
        return;
    switch (event) {
    case f_event_move:
        // While the bar runs the aim is held where the press found it.
        if (_nPlayChangeVelocity != 0)
            return;
        if (_nMousePrevX != -1 && _nMousePrevX != x) {
            int angle = _nAngle + (x - _nMousePrevX);
            while (angle < 0)
                angle += 360;
            _nAngle = angle % 360;
            _lpCurHole->SetAngle(_nAngle);
        }
        _nMousePrevX = x;
        _nMousePrevY = y;
        break;
    case f_event_button_down:
        _nVelocity = 10;
        _nPlayChangeVelocity = 1;
        break;
    case f_event_button_up:
        if (_nPlayChangeVelocity == 0)
            return;
        _nPlayChangeVelocity = 0;
        _lpSound->PlaySfx(_lpSfx[1]);
        _nPhase = 11;
        // The bar hands its value to the hole on its tick: a release before
        // the first tick would strike with the previous stroke's strength.
        _lpCurHole->SetVelocity(_nVelocity);
        _lpCurHole->BeginStroke();
        break;
    default:
        break;
    }
}

int g_game::GetNoticeText(int strokes, int par)
{
    if (strokes == 1)
        return 66;
    const int d = strokes - par;
    // Below an albatross no name is left: a large par finished far under
    // it is still an albatross.
    if (d < -3)
        return 67;
    return d <= 6 ? 70 + d : 76;
}

void g_game::EndStroke(unsigned int notification)
{
    _nStrokes++;
    if (_lpWndPlayStrokesTxt) {
        char text[64];
        std::snprintf(text, sizeof text, g_app::GetText(55), _nStrokes);
        _lpWndPlayStrokesTxt->SetText(text);
    }
    const int par = _lpCurHole ? _lpCurHole->par : 0;
    if (_nStrokes > par + 5)
        notification = 2;
    if (notification != 2) {
        _nPhase = 10;
        ClearVelocityBar();
        return;
    }
    const int text = GetNoticeText(_nStrokes, par);
    _nPhase = 12;
    if (_lpWndPlayBtMenu) {
        _lpWndPlayBtMenu->SetCommand(CmdNoticeDone);
        _lpWndPlayBtMenu->SetText(g_app::GetText(57));
    }
    ShowNotice(text);
}

void g_game::HandleEventDone(f_event event, int, int, unsigned int)
{
    if (event != f_event_button_down)
        return;
    HideNotice();
    if (_nHoleIndex >= 1 && _nHoleIndex <= 18)
        _nHoleStrokes[_nHoleIndex - 1] = _nStrokes;
    if (_nMode != 0) {
        _nPhase = 13;
        ShowScore();
        return;
    }
    _nPhase = 15;
    SlideSoundButtonOut();
    HideHole();
    FadeInfoPanelOut();
}

void g_game::HandleEventScore(f_event event, int, int, unsigned int)
{
    if (event != f_event_button_down)
        return;
    SlideSoundButtonOut();
    HideScore();
    HideHole();
    FadeInfoPanelOut();
}

bool g_game::HandleVelocityBar(void*, int)
{
    if (_nPlayChangeVelocity == 0)
        return true;
    if (_nPlayChangeVelocity == 1) {
        _nVelocity += 8;
        if (_nVelocity > 256) {
            _nVelocity = 256;
            _nPlayChangeVelocity = 2;
        }
    } else {
        _nVelocity -= 8;
        if (_nVelocity < 10) {
            _nVelocity = 10;
            _nPlayChangeVelocity = 1;
        }
    }
    _nVelocity = _nVelocity < 10 ? 10 : _nVelocity > 256 ? 256 : _nVelocity;
    if (f_window* bar = _lpWndPlayVelocity) {
        f_surface* s = bar->GetSurface();
        s->Erase();
        const unsigned int rgb = 0xFF0000u | (static_cast<unsigned int>(256 - _nVelocity) << 8);
        s->DrawRectangle(0, 0, _nVelocity, 15, _lpDisplay->GetColorData(rgb));
        bar->Update(0, 0, bar->GetWidth(), bar->GetHeight());
    }
    if (_lpCurHole)
        _lpCurHole->SetVelocity(_nVelocity);
    return true;
}

bool g_game::TimeoutNotice(void*, int)
{
    // The quit-course panel holds the game: the notice waits behind it, so
    // that no score sheet comes in under the panel.
    if (_lpWndPlayConfirm)
        return true;
    if (_nNoticeTimeout > 0)
        _nNoticeTimeout--;
    if (_nNoticeTimeout > 0)
        return true;
    _lpDisplay->PostCommand(CmdNoticeDone);
    return false;
}

bool g_game::ScrollHole(void*, int)
{
    if (!_lpCurHole || !_lpCurHole->mapWindow)
        return true;
    int tx = 0, ty = 0;
    ComputeHoleOrigin(tx, ty);
    if (tx == _nXOrigin && ty == _nYOrigin)
        return true;
    // A third of the way per tick, the last two pixels at once.
    int dx = tx - _nXOrigin, dy = ty - _nYOrigin;
    if (dx < -2 || dx > 2)
        dx /= 3;
    if (dy < -2 || dy > 2)
        dy /= 3;
    SetHoleOrigin(_nXOrigin + dx, _nYOrigin + dy);
    return true;
}

bool g_game::HandleConfirmWndEvent(f_window*, f_event event, int, int, unsigned int param)
{
    if (event == f_event_key_down && param == f_key_escape)
        _lpDisplay->PostCommand(CmdConfirmPlay);
    return true;
}

void g_game::ShowConfirmation()
{
    CleanupConfirmation();
    if (_lpWndPlayBtMenu)
        _lpWndPlayBtMenu->SetState(f_window_state_disabled);
    const int W = _lpDisplay->GetWidth(), H = _lpDisplay->GetHeight();

    // The blocking window takes every pointer event and the keyboard, so
    // the hole cannot be played while the panel is up.
    _lpWndPlayConfirmBlock = new f_window(_lpWndRoot, 0, 0, W, H, f_window_blend_opaque, 0);
    _lpWndPlayConfirmBlock->SetEventHandler(HandleConfirmWndEvent);
    _lpWndPlayConfirmBlock->SetVisibility(true);
    _lpWndPlayConfirmBlock->SetState(f_window_state_normal);
    _lpWndPlayConfirmBlock->SetFocus();

    const int hn = g_game::FontHeight(_lpFntNormal);
    const int pw = 500, ph = hn + 104;
    _lpWndPlayConfirm = new f_window(_lpWndRoot, 0, 0, pw, ph, f_window_blend_global_alpha, 256);
    f_window* shade = new f_window(_lpWndPlayConfirm, 0, 0, pw, ph, f_window_blend_global_alpha, 80);
    shade->AttachNewSurface();
    f_surface* s = shade->GetSurface();
    s->SetColorKey(_lpDisplay->GetColorData(0x000000));
    s->Erase();
    s->SetColorKey(_lpDisplay->GetColorData(0xFF00FF));
    shade->SetVisibility(true);

    const char* question = g_app::GetText(60);
    int tw = 0;
    if (_lpFntNormal->GetTextWidth(question, tw) != f_resource_ok || tw <= 0)
        tw = 1;
    f_window_text* text =
        new f_window_text(_lpWndPlayConfirm, (pw - tw) / 2, 20, tw, hn, f_window_blend_local_alpha, 0);
    text->SetFont(_lpFntNormal);
    text->SetTextColor(0xFFFFFF);
    text->SetText(question);
    text->SetVisibility(true);

    const int iw = _lpImgSmallButtonBg->GetWidth();
    const int bx = (450 - 2 * iw) / 2, by = hn + 44;
    const struct
    {
        int x;
        unsigned int text, command;
    } buttons[2] = {{bx, 65, CmdBack}, {bx + iw + 50, 61, CmdConfirmPlay}};
    for (const auto& b : buttons) {
        f_window_button* bt = new f_window_button(_lpWndPlayConfirm, b.x, by, iw, 40, f_window_blend_global_alpha, 40);
        bt->SetImage(_lpImgSmallButtonBg);
        bt->SetFont(_lpFntSmall);
        bt->SetTextColor(0xFFFFFF);
        bt->SetText(g_app::GetText(b.text));
        bt->SetCommand(b.command);
        bt->SetVisibility(true);
    }

    const int x0 = (W - pw) / 2;
    _lpWndPlayConfirm->SetVisibility(true);
    _lpWndPlayConfirm->AnimatePosition(x0, -ph, x0, (H - ph) / 2, 0, 200);
    _lpWndPlayConfirm->AnimateBlendingFactor(256, 0, 0, 200);
}

void g_game::HideConfirmation()
{
    if (_lpWndPlayConfirm) {
        const int x = _lpWndPlayConfirm->GetX();
        _lpWndPlayConfirm->AnimatePosition(x, _lpWndPlayConfirm->GetY(), x, _lpDisplay->GetHeight(), 0, 200);
        _lpWndPlayConfirm->AnimateBlendingFactor(0, 256, 0, 200);
    }
    if (_lpWndPlayBtMenu)
        _lpWndPlayBtMenu->SetState(f_window_state_normal);
}

void g_game::CleanupConfirmation()
{
    delete _lpWndPlayConfirm;
    _lpWndPlayConfirm = nullptr;
    delete _lpWndPlayConfirmBlock;
    _lpWndPlayConfirmBlock = nullptr;
    _bConfirmOut = 0;
}
