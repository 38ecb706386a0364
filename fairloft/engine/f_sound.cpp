/*
 * Drives one looping music module and caller-owned effect samples through KSound, skipping the
 * device calls when the platform reports no sound.
 */
#include "f_sound.h"

#include "KSound.h"

bool f_sound::_bEnabled = true;

void f_sound::Enable(bool on)
{
    _bEnabled = on;
    if (_bIsAvailable)
        KSound::setGlobalVolumes(on ? 100 : 0, on ? 100 : 0);
}

void f_sound::StartMusic(const char* file)
{
    if (!_bIsAvailable)
        return;
    // Only one module plays at a time: the previous one is freed first.
    StopMusic();
    _lpCurModule = new KSound();
    _lpCurModule->loadModule(file);
    _lpCurModule->playModule(true);
}

void f_sound::StopMusic()
{
    delete _lpCurModule;
    _lpCurModule = nullptr;
}

KSound* f_sound::LoadSfx(const char* file)
{
    if (!_bIsAvailable)
        return nullptr;
    KSound* sample = new KSound();
    if (!sample->loadSample(file, 100, false, 1)) {
        delete sample;
        return nullptr;
    }
    return sample;
}

void f_sound::UnloadSfx(KSound* sample)
{
    delete sample;
}

int f_sound::PlaySfx(KSound* sample)
{
    if (_bIsAvailable && sample)
        sample->playSample();
    // Always 0, whether or not anything played.
    return 0;
}
