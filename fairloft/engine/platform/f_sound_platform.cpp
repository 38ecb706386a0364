#include "f_sound_platform.h"

#include <cstdio>
#include <string>

#include "KSound.h"

KSound* f_sound_platform::_lpCurModule = nullptr;
bool f_sound_platform::_bInitialized = false;
bool f_sound_platform::_bIsAvailable = false;

f_sound_platform::f_sound_platform(f_display* display) : display(display)
{
    if (_bInitialized)
        return;
    _bInitialized = true;
    std::string error;
    _bIsAvailable = KSound::OpenAudio(error);
    if (!_bIsAvailable)
        std::fprintf(stderr, "Failed to start sound: %s\n", error.c_str());
}

void f_sound_platform::Cleanup()
{
    if (!_bIsAvailable || !_bInitialized)
        return;
    _bInitialized = false;
    _bIsAvailable = false;
    delete _lpCurModule;
    _lpCurModule = nullptr;
    KSound::CloseAudio();
}
