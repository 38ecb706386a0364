#pragma once

#include "platform/f_sound_platform.h"

// Looping module music and one-shot effects with the player's on/off switch.
// Music and effects are loose files of the resource folder.
class f_sound : public f_sound_platform
{
public:
    explicit f_sound(f_display* display) : f_sound_platform(display) {}

    // Off silences music and effects, those started later included; the
    // music keeps running.
    void Enable(bool on);
    // Replaces the current module with the file, playing in a loop.
    void StartMusic(const char* file);
    void StopMusic();
    // A sample handle owned by the caller, or null when the file cannot be
    // loaded (or there is no sound): a missing effect stays silent.
    KSound* LoadSfx(const char* file);
    void UnloadSfx(KSound* sample);
    int PlaySfx(KSound* sample);
    void StopSfx(int) {}
    void SetSfxVolume(KSound*, unsigned int) {}
    bool IsSfxPlaying(KSound*) { return false; }

    // A module reader over engine resources is not needed with this output:
    // each gives 0 and does nothing.
    void* CreateMMReader(const char*) { return nullptr; }
    void DestroyMMReader(void*) {}
    int MMReaderEof(void*) { return 0; }
    int MMReaderRead(void*, void*, unsigned long) { return 0; }
    int MMReaderGet(void*) { return 0; }
    int MMReaderSeek(void*, long, int) { return 0; }
    long MMReaderTell(void*) { return 0; }

    static bool IsEnabled() { return _bEnabled; }

private:
    static bool _bEnabled;
};
