#include "g_game.h"

#include "f_display.h"
#include "f_sound.h"
#include "f_main_platform.h"
#include "f_text.h"
#include "g_3dsprite.h"
#include "g_app.h"
#include "f_window.h"

f_display* g_game::_lpDisplay = nullptr;
f_window* g_game::_lpWndRoot = nullptr;
f_sound* g_game::_lpSound = nullptr;

g_game::g_game()
{
    _lpDisplay = new f_display("Fairloft", 800, 600);
    _lpDisplay->SetFullScreen(true);
    _lpDisplay->Show();
    _lpSound = new f_sound(_lpDisplay);
    _lpWndRoot = new f_window(_lpDisplay);
    _lpWndRoot->SetEventHandler(HandleRootEvent);
}

g_game::~g_game()
{
    g_3dsprite::Cleanup();
    delete _lpWndRoot;
    _lpWndRoot = nullptr;
    f_sound_platform::Cleanup();
    delete _lpSound;
    _lpSound = nullptr;
    delete _lpDisplay;
    _lpDisplay = nullptr;
}

bool g_game::HandleRootEvent(f_window*, f_event event, int, int, unsigned int param)
{
    switch (event) {
    case f_event_quit_requested:
        return true;
    case f_event_key_down:
        if (param == f_key_escape)
            F_ExitMessageLoop(0);
        return true;
    default:
        return true;
    }
}

// The program entry's hook: the game's texts first, so that every later
// fatal message is the game's own.
void F_RunApplication()
{
    f_text::SetLookup(g_app::LookupText);
    g_game* game = new g_game();
    g_game::_lpDisplay->MessageLoop();
    delete game;
}
