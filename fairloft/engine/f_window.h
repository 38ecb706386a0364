#pragma once

#include "f_event.h"
#include "f_list.h"

class f_display;
class f_window;

typedef bool (*f_window_handler)(f_window* window, f_event event, int x, int y, unsigned int param);

enum f_window_state
{
    f_window_state_disabled = 0,
    f_window_state_normal = 1,
    f_window_state_hover = 2,
    f_window_state_pressed = 3,
};

// A node of the window tree. The root covers the display and receives every
// event of the message loop through DispatchEvent.
class f_window : public f_object_listable
{
public:
    // The root window; there is only one.
    explicit f_window(f_display* display);
    ~f_window() override;

    virtual bool HandleEvent(f_event event, int x, int y, unsigned int param, bool& handled);
    void SetEventHandler(f_window_handler handler) { this->handler = handler; }

    // The only entry of the message loop.
    static bool DispatchEvent(f_event event, int x, int y, unsigned int param);

    static void SuspendUpdates();
    static void ResumeUpdates();
    static void CommitUpdates();

    int GetWidth() const { return w; }
    int GetHeight() const { return h; }
    static f_display* GetDisplay() { return _lpDisplay; }
    static f_window* GetRoot() { return _lpWndRoot; }

protected:
    int w = 0;
    int h = 0;
    f_window* parent = nullptr;
    f_window_state state = f_window_state_normal;
    f_window_handler handler = nullptr;

private:
    static bool ExecUpdates(void* data, int steps);

    static f_display* _lpDisplay;
    static f_window* _lpWndRoot;
    static f_window* _lpWndKbdFocus;
    static int _nUpdSuspendCount;
};
