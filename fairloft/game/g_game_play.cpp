// Course pars, the play screens and the in-play control. Holes are not
// played yet: starting a hole goes back to the title as a map that cannot be
// read does.

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "f_debug.h"
#include "f_display.h"
#include "f_window.h"
#include "g_game.h"

bool g_game::_bRandomSeeded = false;

int g_game::ReadPar(const char* pattern, int hole)
{
    char name[1024];
    const int n = std::snprintf(name, sizeof name, pattern, hole);
    if (n < 0 || n >= static_cast<int>(sizeof name))
        return 0;
    g_hole map(_lpDisplay, _nCharacter, _nBall, &_charSettings[_nCharacter == g_hole_character_girl ? 1 : 0]);
    return map.ReadTxt(name) == f_resource_ok ? map.par : 0;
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
    const int left = (hx < bx ? hx : bx) - 106, right = (hx > bx ? hx : bx) + 106;
    const int top = (hy < by ? hy : by) - 106, bottom = (hy > by ? hy : by) + 106;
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
    x = x > maxX ? maxX : x;
    y = y > maxY ? maxY : y;
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
}

void g_game::SetHoleOrigin(int x, int y)
{
    if (x == _nXOrigin && y == _nYOrigin)
        return;
    _nXOrigin = x;
    _nYOrigin = y;
    f_window* map = _lpCurHole->mapWindow;
    map->SetPosition(-x, -y, map->GetWidth(), map->GetHeight());
}

void g_game::Play(const char*, int, g_hole_character, g_hole_ball)
{
    CleanupTitle();
    _nStrokes = 0;
    _nPhase = 10;
    _nAngle = 90;
    _nXOrigin = _nYOrigin = -1;
    _nMousePrevX = _nMousePrevY = -1;
    _nVelocity = 100;

    CleanupPlay();
    ShowTitle();
}

void g_game::HidePlayWindows() {}

void g_game::CleanupPlay()
{
    CleanupConfirmation();
    RemSoundButton();
    HideNotice();
    DestroyScore();
    delete _lpCurHole;
    _lpCurHole = nullptr;
}

void g_game::ShowNotice(int) {}

void g_game::HideNotice() {}

void g_game::ShowScore() {}

void g_game::HideScore() {}

void g_game::DestroyScore() {}

void g_game::ShowEndOfCourse() {}

void g_game::CleanupEndOfCourse() {}

void g_game::HandleEventPlayAim(f_event, int, int, unsigned int) {}

void g_game::HandleEventDone(f_event, int, int, unsigned int) {}

void g_game::HandleEventScore(f_event, int, int, unsigned int) {}

bool g_game::HandleConfirmWndEvent(f_window*, f_event, int, int, unsigned int)
{
    return true;
}

void g_game::ShowConfirmation() {}

void g_game::HideConfirmation() {}

void g_game::CleanupConfirmation()
{
    _bConfirmOut = 0;
}

bool g_game::HandleVelocityBar(void*, int)
{
    return false;
}

bool g_game::TimeoutNotice(void*, int)
{
    return false;
}

bool g_game::ScrollHole(void*, int)
{
    return false;
}
