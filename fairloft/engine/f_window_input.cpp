// The input half of f_window: routing of the message loop's events through
// the tree, hover and pressed states, pointer capture and keyboard focus.

#include "f_anim.h"
#include "f_window.h"

namespace {

bool IsPointerEvent(f_event event)
{
    return event == f_event_move || event == f_event_button_down || event == f_event_button_up;
}

// Input that would act on a screen still in motion; releases, notifications
// and the quit protocol still pass.
bool IsHeldBackDuringAnimation(f_event event)
{
    switch (event) {
    case f_event_move:
    case f_event_button_down:
    case f_event_leave:
    case f_event_key_down:
    case f_event_key_up:
    case f_event_char:
    case f_event_command:
    case f_event_focus_offered:
        return true;
    default:
        return false;
    }
}

} // namespace

bool f_window::DispatchEvent(f_event event, int px, int py, unsigned int param)
{
    if (event == f_event_tick) {
        // Every step callback runs first; the merged redraws are then
        // flushed exactly once.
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
    if (event == f_event_move) {
        _nXMouse = px;
        _nYMouse = py;
    } else if (event == f_event_leave) {
        _nXMouse = -1;
        _nYMouse = -1;
    }
    if (_nAnimCount > 0 && IsHeldBackDuringAnimation(event))
        return true;

    if (_lpWndClicked && _lpWndClicked->capture && event <= f_event_leave) {
        f_window* captor = _lpWndClicked;
        int ax, ay;
        captor->GetAbsolutePosition(ax, ay);
        {
            event_frame frame(captor);
            captor->HandleEvent(event, px - ax, py - ay, param, handled);
        }
        if (event == f_event_button_up)
            _lpWndClicked = nullptr;
        return handled;
    }

    if (event == f_event_button_up)
        _lpWndClicked = nullptr;
    if (event == f_event_key_down || event == f_event_key_up || event == f_event_char) {
        if (f_window* target = _lpWndKbdFocus) {
            event_frame frame(target);
            target->HandleEvent(event, 0, 0, param, handled);
        }
        return handled;
    }

    if (!_lpWndRoot->DispatchEventToSubTree(event, px, py, param, 0, 0, handled)) {
        if (event == f_event_move && _lpWndOver) {
            f_window* left = _lpWndOver;
            _lpWndOver = nullptr;
            Leave(left);
        } else if (event == f_event_button_down) {
            _lpWndClicked = _lpWndRoot;
        }
    }
    return handled;
}

// Pointer events reach the windows under the pointer, topmost first, then
// travel to the windows below and up to the parents until one takes them;
// every other event is offered to each window of the tree, children first.
bool f_window::DispatchEventToSubTree(f_event event, int px, int py, unsigned int param, int parentX, int parentY,
                                      bool& handled)
{
    event_frame frame(this);
    const int absX = parentX + x, absY = parentY + y;
    if (IsPointerEvent(event)) {
        if (!visible || blendFactor > 255 || w == 0 || h == 0)
            return false;
        if (px < absX || px >= absX + w || py < absY || py >= absY + h)
            return false;
    }
    for (f_window* c = children.GetTail(); c; c = children.GetPred(c) ? c : nullptr)
        if (c->DispatchEventToSubTree(event, px, py, param, absX, absY, handled))
            return true;

    // While a press is held, only the pressed window follows the pointer.
    if (event == f_event_move && _lpWndClicked && _lpWndClicked != this)
        return false;
    if (!HandleEvent(event, px - absX, py - absY, param, handled))
        return false;
    if (event == f_event_move) {
        if (_lpWndOver != this) {
            f_window* left = _lpWndOver;
            _lpWndOver = this;
            if (left)
                Leave(left);
        }
    } else if (event == f_event_button_down) {
        _lpWndClicked = this;
    } else if (event == f_event_button_up) {
        _lpWndClicked = nullptr;
    }
    return true;
}

void f_window::Leave(f_window* window)
{
    bool ignored = false;
    event_frame frame(window);
    window->HandleEvent(f_event_leave, 0, 0, 0, ignored);
}

bool f_window::HandleEvent(f_event event, int ex, int ey, unsigned int param, bool& handled)
{
    if (state == f_window_state_disabled)
        return false;
    if (handler)
        handled = handler(this, event, ex, ey, param);
    switch (event) {
    case f_event_leave:
        SetState(f_window_state_normal);
        return true;
    case f_event_move:
        if (state == f_window_state_normal)
            SetState(_lpWndClicked == this ? f_window_state_pressed : f_window_state_hover);
        return true;
    case f_event_button_down:
        SetState(f_window_state_pressed);
        SetFocus();
        return true;
    case f_event_button_up:
        // The release clears the click before the walk, so it travels up
        // through every enabled window under the pointer.
        SetState(f_window_state_hover);
        return _lpWndClicked == this;
    default:
        return false;
    }
}

void f_window::SetFocus()
{
    if (_lpWndKbdFocus == this)
        return;
    bool accepted = false;
    {
        event_frame frame(this);
        HandleEvent(f_event_focus_offered, 0, 0, 0, accepted);
    }
    if (!accepted)
        return;
    F_ASSERT(_lpWndKbdFocus != nullptr);
    bool ignored = false;
    {
        f_window* losing = _lpWndKbdFocus;
        event_frame frame(losing);
        losing->HandleEvent(f_event_focus_lost, 0, 0, 0, ignored);
    }
    _lpWndKbdFocus = this;
}
