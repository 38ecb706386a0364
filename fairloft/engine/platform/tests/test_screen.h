#pragma once

#include <vector>

class f_display;

// The one screen of the test program, opened before the first test: SDL
// keeps one video mode per process, as in the game.
class test_screen
{
public:
    static f_display* GetDisplay();
    // Empties the event queue and returns the ids of the notifications it
    // held, in order; ticks and everything else are dropped.
    static std::vector<unsigned long> TakeNotifications();
};
