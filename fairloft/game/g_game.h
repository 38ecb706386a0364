#pragma once

#include "f_event.h"
#include "f_object.h"

class f_display;
class f_sound;
class f_window;

// The game controller. For now it opens the screen and the root window and
// leaves when asked to quit; the screens and phases come later.
class g_game : public f_object
{
public:
    g_game();
    ~g_game() override;

    static f_display* _lpDisplay;
    static f_window* _lpWndRoot;
    static f_sound* _lpSound;

private:
    static bool HandleRootEvent(f_window* window, f_event event, int x, int y, unsigned int param);
};
