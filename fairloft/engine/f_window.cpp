#include "f_window.h"

#include "f_anim.h"
#include "f_display.h"
#include "f_surface.h"

f_display* f_window::_lpDisplay = nullptr;
f_window* f_window::_lpWndRoot = nullptr;
f_window* f_window::_lpWndKbdFocus = nullptr;
int f_window::_nUpdSuspendCount = 1;

f_window::f_window(f_display* display)
{
    F_ASSERT(_lpWndRoot == nullptr);
    F_ASSERT(display != nullptr && display->GetBackSurface() != nullptr);
    _lpDisplay = display;
    w = display->GetBackSurface()->GetWidth();
    h = display->GetBackSurface()->GetHeight();
    _lpWndRoot = this;
    _lpWndKbdFocus = this;
    // The permanent animation keeps the 20 ms tick alive while the root lives.
    f_anim::StartAnim(ExecUpdates, this);
}

f_window::~f_window()
{
    if (_lpWndKbdFocus == this)
        _lpWndKbdFocus = nullptr;
    if (_lpWndRoot == this) {
        _lpWndRoot = nullptr;
        f_anim::StopAnim(ExecUpdates, this);
    }
}

bool f_window::ExecUpdates(void*, int)
{
    return true;
}

bool f_window::HandleEvent(f_event event, int x, int y, unsigned int param, bool& handled)
{
    if (state == f_window_state_disabled)
        return false;
    if (handler)
        handled = handler(this, event, x, y, param);
    return false;
}

bool f_window::DispatchEvent(f_event event, int x, int y, unsigned int param)
{
    if (event == f_event_tick) {
        SuspendUpdates();
        f_anim::ExecAnimStep(param);
        ResumeUpdates();
        ResumeUpdates();
        SuspendUpdates();
        return true;
    }
    if (!_lpWndRoot)
        return true;
    bool handled = true;
    _lpWndRoot->HandleEvent(event, x, y, param, handled);
    return handled;
}

void f_window::SuspendUpdates()
{
    _nUpdSuspendCount++;
}

void f_window::ResumeUpdates()
{
    if (_nUpdSuspendCount > 0)
        _nUpdSuspendCount--;
}

void f_window::CommitUpdates()
{
    ResumeUpdates();
    SuspendUpdates();
}
