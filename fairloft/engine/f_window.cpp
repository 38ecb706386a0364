/*
 * Maintains the window tree and its shared static state: the display, the root, the hovered,
 * pressed and focused windows, the animation count and the queue of dirty rectangles. The root
 * constructor must run first, since children assert that a root exists and append themselves to
 * their parent's child list. Property setters queue redraws of the active rectangle through
 * Update, while visibility changes and moves queue the whole window area so that what lay below is
 * redrawn too. Destruction tears down the subtree and clears each static window pointer that named
 * the window.
 */
#include "f_window.h"

#include "f_anim.h"
#include "f_display.h"
#include "f_surface.h"

f_display* f_window::_lpDisplay = nullptr;
f_window* f_window::_lpWndRoot = nullptr;
f_window* f_window::_lpWndOver = nullptr;
f_window* f_window::_lpWndClicked = nullptr;
f_window* f_window::_lpWndKbdFocus = nullptr;
int f_window::_nAnimCount = 0;
// Starting at 1 means rectangles are only queued until a first ResumeUpdates brings the count to
// 0.
int f_window::_nUpdSuspendCount = 1;
f_list<f_window_update> f_window::_lUpdates;
int f_window::_nXMouse = -1;
int f_window::_nYMouse = -1;

f_window::f_window(f_display* display)
{
    F_ASSERT(_lpWndRoot == nullptr);
    F_ASSERT(display != nullptr && display->GetBackSurface() != nullptr);
    _lpDisplay = display;
    w = display->GetBackSurface()->GetWidth();
    h = display->GetBackSurface()->GetHeight();
    visible = true;
    state = f_window_state_normal;
    // The active rectangle starts as the whole window, so state and blend changes redraw all of
    // it.
    active = {0, 0, w, h};
    _nAnimCount = 0;
    _lpWndOver = nullptr;
    _lpWndClicked = nullptr;
    _lpWndRoot = this;
    _lpWndKbdFocus = this;
    // The permanent animation keeps the 20 ms tick alive while the root lives.
    f_anim::StartAnim(ExecUpdates, this);
}

// Members not in the initialiser keep their defaults: hidden, disabled, with no surface or
// handler.
f_window::f_window(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor)
    : w(w), h(h), parent(parent), x(x), y(y), blendMode(mode), blendFactor(factor), active{0, 0, w, h}
{
    F_ASSERT(_lpWndRoot != nullptr);
    F_ASSERT(parent != nullptr);
    F_ASSERT(w >= 0 && h >= 0);
    parent->children.AddToTail(this);
}

f_window::~f_window()
{
    // frames counts the live event_frame objects on this window; nonzero means a dispatch or
    // handler is still running on it.
    F_ASSERT(frames == 0);
    // Hiding queues the area for the layers below; the root skips it because its queue is cleared
    // further down.
    if (visible && this != _lpWndRoot)
        SetVisibility(false);
    f_anim::StopAnim(ExecMovementAnim, this);
    f_anim::StopAnim(ExecBlendAnim, this);
    // Only this window's own moves and fades leave the count, so the others
    // still end with notification 1.
    _nAnimCount -= int(moving) + int(fading);
    moving = fading = false;
    // Each child's destructor removes it from this list, so taking the head repeatedly ends when
    // the list is empty.
    while (f_window* child = children.GetHead())
        delete child;
    // The surface is deleted only when AttachNewSurface created it.
    DetachSurface();
    if (parent)
        parent->children.Remove(this);
    if (_lpWndKbdFocus == this)
        _lpWndKbdFocus = this == _lpWndRoot ? nullptr : _lpWndRoot;
    if (_lpWndClicked == this)
        _lpWndClicked = nullptr;
    if (_lpWndOver == this)
        _lpWndOver = nullptr;
    if (_lpWndRoot == this) {
        _lpWndRoot = nullptr;
        // With no root left, the tick animation ends and queued rectangles are dropped.
        f_anim::StopAnim(ExecUpdates, this);
        f_window_update::Clear(_lUpdates);
    }
}

bool f_window::ExecUpdates(void*, int)
{
    // Does no work; returning true on each step keeps it scheduled until the root's destructor
    // stops it.
    return true;
}

int f_window::AttachNewSurface()
{
    F_ASSERT(_lpWndRoot != nullptr && _lpDisplay != nullptr);
    F_ASSERT(surface == nullptr);
    // Sized to the window at attach time; SetPosition does not resize it.
    surface = new f_surface(_lpDisplay, w, h);
    ownsSurface = true;
    return 0;
}

void f_window::AttachExistingSurface(f_surface* s)
{
    F_ASSERT(surface == nullptr);
    surface = s;
    ownsSurface = false;
}

void f_window::DetachSurface()
{
    if (ownsSurface)
        delete surface;
    surface = nullptr;
    ownsSurface = false;
}

bool f_window::GetRealVisibility() const
{
    // One hidden ancestor hides the whole subtree.
    for (const f_window* wnd = this; wnd; wnd = wnd->parent)
        if (!wnd->visible)
            return false;
    return true;
}

void f_window::SetVisibility(bool v)
{
    if (visible == v)
        return;
    visible = v;
    // Hiding redraws what lay below, so the area is queued whichever way.
    if (!parent || parent->GetRealVisibility())
        UpdateArea(0, 0, w, h);
}

void f_window::SetState(f_window_state s)
{
    if (state == s)
        return;
    state = s;
    Update(active.x, active.y, active.w, active.h);
}

void f_window::SetActiveRect(int ax, int ay, int aw, int ah)
{
    active = {ax, ay, aw, ah};
}

void f_window::SetBlendingMode(f_window_blend mode)
{
    if (blendMode == mode)
        return;
    blendMode = mode;
    Update(active.x, active.y, active.w, active.h);
}

void f_window::SetBlendingFactor(int factor)
{
    if (blendFactor == factor)
        return;
    blendFactor = factor;
    if (blendMode != f_window_blend_sprite)
        Update(active.x, active.y, active.w, active.h);
}

void f_window::SetBlendingColor(unsigned int rgb)
{
    if (blendColor == rgb)
        return;
    blendColor = rgb;
    if (blendMode == f_window_blend_global_alpha || blendMode == f_window_blend_local_alpha ||
        (blendMode == f_window_blend_opaque && blendFactor != 0))
        Update(active.x, active.y, active.w, active.h);
}

void f_window::SetBlendingData(short* map)
{
    blendData = map;
    if (blendMode == f_window_blend_local_alpha)
        Update(active.x, active.y, active.w, active.h);
}

void f_window::GetAbsolutePosition(int& ax, int& ay) const
{
    ax = 0;
    ay = 0;
    const f_window* wnd = this;
    // Adds each offset below the root, then the root's own. Example: a window at (10, 5) in a
    // child at (3, 4) of a root at (0, 0) gives (13, 9).
    for (; wnd->parent; wnd = wnd->parent) {
        ax += wnd->x;
        ay += wnd->y;
    }
    // Every window of the tree hangs from the current root.
    F_ASSERT(wnd == _lpWndRoot);
    ax += wnd->x;
    ay += wnd->y;
}

// Whether the rectangle, given in this window's parent's coordinates, holds
// the whole root.
bool f_window::CoversRoot(int rx, int ry, int rw, int rh) const
{
    // The root has no parent, so its rectangle is tested at origin 0, 0.
    int px = 0, py = 0;
    if (parent)
        parent->GetAbsolutePosition(px, py);
    const f_window* root = _lpWndRoot;
    return px + rx <= root->x && py + ry <= root->y && px + rx + rw >= root->x + root->w &&
           py + ry + rh >= root->y + root->h;
}

void f_window::SetPosition(int nx, int ny, int nw, int nh)
{
    F_ASSERT(w >= 0 && h >= 0 && nw >= 0 && nh >= 0);
    if (nx == x && ny == y && nw == w && nh == h)
        return;
    // An active rectangle equal to the whole window follows the new size; a smaller one stays as
    // set.
    if (active.x == 0 && active.y == 0 && active.w == w && active.h == h)
        active = {0, 0, nw, nh};
    if (CoversRoot(x, y, w, h) && CoversRoot(nx, ny, nw, nh)) {
        // Nothing below shows through before or after: only the window changes.
        x = nx;
        y = ny;
        w = nw;
        h = nh;
        Update(0, 0, w, h);
        return;
    }
    // A window not really visible shows nothing, so only its geometry changes.
    if (!GetRealVisibility()) {
        x = nx;
        y = ny;
        w = nw;
        h = nh;
        return;
    }
    // Hiding and showing within one suspension queues the old and the new area, flushed together
    // once the suspend count returns to 0.
    SuspendUpdates();
    SetVisibility(false);
    x = nx;
    y = ny;
    w = nw;
    h = nh;
    SetVisibility(true);
    ResumeUpdates();
}
