#pragma once

#include "f_event.h"
#include "f_list.h"
#include "f_window_update.h"

class f_display;
class f_surface;
class f_window;

typedef bool (*f_window_handler)(f_window* window, f_event event, int x, int y, unsigned int param);

enum f_window_state
{
    f_window_state_disabled = 0,
    f_window_state_normal = 1,
    f_window_state_hover = 2,
    f_window_state_pressed = 3,
};

// How a window's surface is composited. Factors run from 0 to 256: in the
// alpha modes 0 is opaque and 256 invisible; in the opaque and sprite modes
// the factor is how far the picture fades toward the blend colour.
enum f_window_blend
{
    f_window_blend_opaque = 0,
    f_window_blend_sprite = 1,
    f_window_blend_global_alpha = 2,
    f_window_blend_local_alpha = 3,
};

// A node of the window tree: a rectangle relative to its parent with an
// optional surface, composited into the display's back surface through a
// queue of dirty rectangles flushed once per tick; it receives the events of
// the message loop, routed through the tree by DispatchEvent.
class f_window : public f_object_listable
{
public:
    // The root window: covers the display's back surface (so the display is
    // shown first); there is only one at a time.
    explicit f_window(f_display* display);
    // A child, appended on top of its parent's children, hidden and disabled.
    f_window(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor);
    // Deletes the subtree; the keyboard focus falls back to the root.
    // Deleting a window while an event is dispatched to it or handled by it
    // or by one of its descendants is a fatal assertion: the dispatch would
    // go on in freed memory. Siblings may be deleted.
    ~f_window() override;

    // Each redraws the active rectangle when the value changes (see the
    // definitions for the modes where the blend colour or factor does not).
    virtual void SetState(f_window_state state);
    virtual void SetBlendingFactor(int factor);
    virtual void SetBlendingColor(unsigned int rgb);
    // The window's reaction to an event: consults the handler, then keeps
    // the hover and pressed states and offers itself the focus on a press.
    // Returns whether the window took the event.
    virtual bool HandleEvent(f_event event, int x, int y, unsigned int param, bool& handled);

    // A surface of the window's size in the screen's layout, owned; returns 0.
    int AttachNewSurface();
    // A surface the window shows but does not own.
    void AttachExistingSurface(f_surface* surface);
    void DetachSurface();

    // Whether the window and every ancestor are visible.
    bool GetRealVisibility() const;
    void SetVisibility(bool visible);
    void SetPosition(int x, int y, int w, int h);
    // The part redrawn when state or blending changes (window-relative).
    void SetActiveRect(int x, int y, int w, int h);
    void SetBlendingMode(f_window_blend mode);
    // Per-pixel transparency of the surface for the local-alpha mode; not owned.
    void SetBlendingData(short* map);

    // Queues a redraw of a window-relative rectangle, if really visible.
    void Update(int x, int y, int w, int h);
    static void SuspendUpdates();
    // Flushes the queue when the suspend count falls to 0.
    static void ResumeUpdates();
    static void CommitUpdates();

    // The only entry of the message loop; the result of a quit request
    // decides whether the loop ends.
    static bool DispatchEvent(f_event event, int x, int y, unsigned int param);
    void SetEventHandler(f_window_handler handler) { this->handler = handler; }
    // Offers the keyboard focus to the window.
    void SetFocus();
    // While on, the window that took the press alone gets the pointer events.
    void SetCapture(bool capture) { this->capture = capture; }

    // Timed move and fade (milliseconds, rounded up to 20 ms). While any runs,
    // input is held back; when the last ends, notification 1 is posted and the
    // pointer position is replayed as a move.
    void AnimatePosition(int x0, int y0, int x1, int y1, int delay, int duration);
    void AnimateBlendingFactor(int from, int to, int delay, int duration);
    static bool ExecMovementAnim(void* data, int steps);
    static bool ExecBlendAnim(void* data, int steps);

    int GetX() const { return x; }
    int GetY() const { return y; }
    int GetWidth() const { return w; }
    int GetHeight() const { return h; }
    f_window* GetParent() const { return parent; }
    const f_list<f_window>& GetChildren() const { return children; }
    f_surface* GetSurface() const { return surface; }
    bool GetVisibility() const { return visible; }
    f_window_state GetState() const { return state; }
    f_window_blend GetBlendingMode() const { return blendMode; }
    int GetBlendingFactor() const { return blendFactor; }
    unsigned int GetBlendingColor() const { return blendColor; }

    static f_display* GetDisplay() { return _lpDisplay; }
    static f_window* GetRoot() { return _lpWndRoot; }
    static f_window* GetKbdFocus() { return _lpWndKbdFocus; }
    static f_window* GetWndOver() { return _lpWndOver; }
    static f_window* GetWndClicked() { return _lpWndClicked; }
    static int GetAnimCount() { return _nAnimCount; }
    static const f_list<f_window_update>& GetUpdates() { return _lUpdates; }

protected:
    struct rect
    {
        int x, y, w, h;
    };
    struct move_record
    {
        int x0, y0, x1, y1;
        int delay, duration, elapsed, last;
    };
    struct fade_record
    {
        int from, to;
        int delay, duration, elapsed, last;
    };

    int w = 0;
    int h = 0;
    f_window* parent = nullptr;
    f_surface* surface = nullptr;
    bool visible = false;
    bool capture = false;
    f_window_state state = f_window_state_disabled;
    bool ownsSurface = false;
    int x = 0;
    int y = 0;
    f_window_blend blendMode = f_window_blend_opaque;
    int blendFactor = 0;
    unsigned int blendColor = 0;
    short* blendData = nullptr;
    rect active = {0, 0, 0, 0};
    move_record move = {0, 0, 0, 0, 0, 0, 0, -1};
    fade_record fade = {0, 0, 0, 0, 0, -1};
    f_window_handler handler = nullptr;
    f_list<f_window> children;
    // This window's share of _nAnimCount: its move and its fade, if running.
    bool moving = false;
    bool fading = false;

private:
    // Counts a dispatch or handling frame on a window while it runs.
    class event_frame
    {
    public:
        explicit event_frame(f_window* window) : window(window) { window->frames++; }
        ~event_frame() { window->frames--; }
        event_frame(const event_frame&) = delete;
        event_frame& operator=(const event_frame&) = delete;

    private:
        f_window* window;
    };
    int frames = 0;

    static bool ExecUpdates(void* data, int steps);

    void GetAbsolutePosition(int& ax, int& ay) const;
    bool CoversRoot(int x, int y, int w, int h) const;
    // Queues a window-relative rectangle whether or not the window is visible.
    void UpdateArea(int x, int y, int w, int h);
    static void UpdateCombined(int x, int y, int w, int h);
    static void FlushUpdates();
    static void CompositeAndShow(int x, int y, int w, int h);
    void Composite(int cx, int cy, int cw, int ch, int parentX, int parentY, int parentFactor, f_surface* back);
    void DrawSurface(f_surface* back, int sx, int sy, int dx, int dy, int w, int h, int factor);

    bool DispatchEventToSubTree(f_event event, int px, int py, unsigned int param, int parentX, int parentY,
                                bool& handled);
    static void Leave(f_window* window);
    static int StepTime(int& last, int steps);
    static void EndAnim();

    static f_display* _lpDisplay;
    static f_window* _lpWndRoot;
    static f_window* _lpWndOver;
    static f_window* _lpWndClicked;
    static f_window* _lpWndKbdFocus;
    static int _nAnimCount;
    static int _nUpdSuspendCount;
    static f_list<f_window_update> _lUpdates;
    static int _nXMouse;
    static int _nYMouse;
};
