#pragma once

#include "../f_object.h"

class f_display;
class KSound;

// The program's sound output: opened once by the first f_sound. When it
// cannot be opened the reason is printed once and every sound operation
// does nothing.
class f_sound_platform : public f_object
{
public:
    explicit f_sound_platform(f_display* display);

    // Stops and frees the current module and closes the output. A later
    // f_sound opens it again.
    static void Cleanup();

    static bool IsAvailable() { return _bIsAvailable; }

protected:
    f_display* display;

    // The music module playing now, owned.
    static KSound* _lpCurModule;
    static bool _bInitialized;
    static bool _bIsAvailable;
};
