// Course pars, the play screens and the in-play control. Holes are not
// played yet: pars are 0, as for maps that fail to read, and starting a hole
// goes back to the title as a map that cannot be read does.

#include "g_game.h"

void g_game::ReadPars(const char*)
{
    for (int& par : _nHolePar)
        par = 0;
}

void g_game::CreateRandomCourse()
{
    for (int& par : _nHolePar)
        par = 0;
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

void g_game::PublishScore() {}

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
