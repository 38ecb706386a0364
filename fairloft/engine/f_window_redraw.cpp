// The redraw half of f_window: the queue of dirty rectangles and the
// compositing of the tree into the display's back surface.

#include <algorithm>

#include "f_display.h"
#include "f_surface.h"
#include "f_window.h"

void f_window::Update(int ux, int uy, int uw, int uh)
{
    // A window that cannot be seen queues nothing.
    if (GetRealVisibility())
        UpdateArea(ux, uy, uw, uh);
}

void f_window::UpdateArea(int ux, int uy, int uw, int uh)
{
    int ax, ay;
    GetAbsolutePosition(ax, ay);
    ax += ux;
    ay += uy;
    const f_window* root = _lpWndRoot;
    int x0 = std::max(root->x, ax);
    int y0 = std::max(root->y, ay);
    if (x0 >= root->w || y0 >= root->h)
        return;
    // Clips the area to the root's rectangle; e.g. ax = −10 and uw = 50 give x0 = 0 and cw = 40.
    int cw = std::min(std::max(uw - (x0 - ax), 0), root->w - x0);
    int ch = std::min(std::max(uh - (y0 - ay), 0), root->h - y0);
    UpdateCombined(x0, y0, cw, ch);
}

void f_window::UpdateCombined(int ux, int uy, int uw, int uh)
{
    if (uw <= 0 || uh <= 0)
        return;
    // With updates not suspended, the area is drawn at once, and the queue must then be empty.
    if (_nUpdSuspendCount == 0) {
        F_ASSERT(_lUpdates.IsEmpty());
        CompositeAndShow(ux, uy, uw, uh);
        return;
    }
    // While suspended, the area joins the queue of non-overlapping rectangles.
    f_window_update::Merge(_lUpdates, ux, uy, uw, uh);
}

void f_window::SuspendUpdates()
{
    _nUpdSuspendCount++;
}

void f_window::ResumeUpdates()
{
    // Extra resumes at zero are ignored; only reaching zero flushes.
    if (_nUpdSuspendCount <= 0)
        return;
    if (--_nUpdSuspendCount == 0)
        FlushUpdates();
}

void f_window::CommitUpdates()
{
    // Flushes only when this is the only suspension; with deeper nesting the pair leaves the count
    // and queue unchanged.
    ResumeUpdates();
    SuspendUpdates();
}

void f_window::FlushUpdates()
{
    while (f_window_update* u = _lUpdates.GetHead()) {
        // Rectangles are drawn in queue order and each one is freed after it is drawn; without a
        // root, display or back surface they are dropped undrawn.
        CompositeAndShow(u->x, u->y, u->w, u->h);
        _lUpdates.Remove(u);
        delete u;
    }
}

void f_window::CompositeAndShow(int ux, int uy, int uw, int uh)
{
    if (!_lpWndRoot || !_lpDisplay || !_lpDisplay->GetBackSurface())
        return;
    _lpWndRoot->Composite(ux, uy, uw, uh, 0, 0, 0, _lpDisplay->GetBackSurface());
    _lpDisplay->Update(ux, uy, uw, uh);
}

// Draws the part of this subtree inside the root rectangle C = (cx, cy, cw,
// ch); children are clipped to their parent and drawn over it, first to last.
void f_window::Composite(int cx, int cy, int cw, int ch, int parentX, int parentY, int parentFactor,
                         f_surface* back)
{
    if (!visible || w <= 0 || h <= 0)
        return;
    const int absX = parentX + x, absY = parentY + y;
    if (!(cx < absX + w && cx + cw > absX && cy < absY + h && cy + ch > absY))
        return;
    // sx, sy is where the clip starts inside the window and dx, dy is its place on screen; e.g.
    // absX 100, w 50 and a clip at cx 120, cw 10 give sx 20, dx 120 and clipW 10.
    const int sx = std::max(cx - absX, 0), sy = std::max(cy - absY, 0);
    const int dx = std::max(absX + sx, cx), dy = std::max(absY + sy, cy);
    const int clipW = std::min(cw - (dx - cx), w - sx), clipH = std::min(ch - (dy - cy), h - sy);
    // A window's transparency compounds with its ancestors'.
    const int factor = 256 - (((256 - blendFactor) * (256 - parentFactor)) >> 8);
    if (surface)
        DrawSurface(back, sx, sy, dx, dy, clipW, clipH, factor);
    // Each child receives the parent's clipped rectangle, and later children are drawn over
    // earlier ones.
    for (f_window* c = children.GetHead(); c; c = children.GetNext(c) ? c : nullptr)
        c->Composite(dx, dy, clipW, clipH, absX, absY, factor, back);
}

void f_window::DrawSurface(f_surface* back, int sx, int sy, int dx, int dy, int cw, int ch, int factor)
{
    // A surface smaller than its window covers only its own part of it.
    cw = std::min(cw, surface->GetWidth() - sx);
    ch = std::min(ch, surface->GetHeight() - sy);
    if (cw <= 0 || ch <= 0)
        return;
    // A factor of 0 blits plainly; the opaque and sprite modes otherwise blend toward blendColor,
    // while the alpha modes draw nothing once the factor reaches 256, and local alpha also needs a
    // map.
    switch (blendMode) {
    case f_window_blend_opaque:
        if (factor <= 0)
            back->BlitOpaque(surface, dx, dy, sx, sy, cw, ch);
        else
            back->BlitOpaqueColorBlend(surface, dx, dy, sx, sy, cw, ch, factor, _lpDisplay->GetColorData(blendColor));
        break;
    case f_window_blend_sprite:
        if (factor <= 0)
            back->BlitSprite(surface, dx, dy, sx, sy, cw, ch);
        else
            back->BlitSpriteColorBlend(surface, dx, dy, sx, sy, cw, ch, factor, _lpDisplay->GetColorData(blendColor));
        break;
    case f_window_blend_global_alpha:
        if (factor <= 0)
            back->BlitSprite(surface, dx, dy, sx, sy, cw, ch);
        else if (factor < 256)
            back->BlitGlobalAlpha(surface, dx, dy, sx, sy, cw, ch, factor);
        break;
    case f_window_blend_local_alpha:
        if (factor < 256 && blendData)
            back->BlitLocalAlpha(surface, dx, dy, sx, sy, cw, ch, factor, blendData);
        break;
    }
}
