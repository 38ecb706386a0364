// The timed moves and fades of f_window, and the count of those running that
// holds input back until the screen has settled.

#include <algorithm>

#include "f_anim.h"
#include "f_display.h"
#include "f_window.h"

namespace {

int RoundUpTo20(int ms)
{
    return (ms + 19) / 20 * 20;
}

// start + elapsed/duration of the way to end; a duration of 0 (or less) goes
// straight to the end.
int Interpolate(int start, int end, int elapsed, int duration)
{
    if (duration <= 0)
        return end;
    return start + static_cast<int>(static_cast<long long>(elapsed) * (end - start) / duration);
}

} // namespace

void f_window::AnimatePosition(int x0, int y0, int x1, int y1, int delay, int duration)
{
    move = {x0, y0, x1, y1, RoundUpTo20(delay), RoundUpTo20(duration), 0, -1};
    // A move replacing a running one takes over its share of the count.
    if (!moving) {
        moving = true;
        _nAnimCount++;
    }
    f_anim::StartAnim(ExecMovementAnim, this);
}

void f_window::AnimateBlendingFactor(int from, int to, int delay, int duration)
{
    fade = {from, to, RoundUpTo20(delay), RoundUpTo20(duration), 0, -1};
    if (!fading) {
        fading = true;
        _nAnimCount++;
    }
    f_anim::StartAnim(ExecBlendAnim, this);
}

// The milliseconds a step stands for: late steps of up to three periods count
// as one period (the animation slows down), longer gaps are caught up at once.
int f_window::StepTime(int& last, int steps)
{
    if (last == -1)
        last = steps;
    int d = (steps - last) * 20;
    last = steps;
    return d < 80 ? 20 : d;
}

bool f_window::ExecMovementAnim(void* data, int steps)
{
    f_window* wnd = static_cast<f_window*>(data);
    move_record& m = wnd->move;
    int d = StepTime(m.last, steps);
    if (m.delay != 0) {
        m.delay = std::max(m.delay - d, 0);
        return true;
    }
    m.elapsed = std::min(m.elapsed + d, m.duration);
    wnd->SetPosition(Interpolate(m.x0, m.x1, m.elapsed, m.duration), Interpolate(m.y0, m.y1, m.elapsed, m.duration),
                     wnd->w, wnd->h);
    if (m.elapsed < m.duration)
        return true;
    wnd->moving = false;
    EndAnim();
    return false;
}

bool f_window::ExecBlendAnim(void* data, int steps)
{
    f_window* wnd = static_cast<f_window*>(data);
    fade_record& f = wnd->fade;
    int d = StepTime(f.last, steps);
    if (f.delay != 0) {
        f.delay = std::max(f.delay - d, 0);
        return true;
    }
    f.elapsed = std::min(f.elapsed + d, f.duration);
    wnd->SetBlendingFactor(Interpolate(f.from, f.to, f.elapsed, f.duration));
    if (f.elapsed < f.duration)
        return true;
    wnd->fading = false;
    EndAnim();
    return false;
}

// One move or fade has ended (its window's flag is already clear). When it
// was the last, the game hears of it and the hover states catch up with the
// new layout through a replayed pointer move.
void f_window::EndAnim()
{
    F_ASSERT(_nAnimCount > 0);
    if (--_nAnimCount != 0)
        return;
    _lpDisplay->Notify(1);
    if (_nXMouse != -1 && _nYMouse != -1)
        DispatchEvent(f_event_move, _nXMouse, _nYMouse, 0);
}
