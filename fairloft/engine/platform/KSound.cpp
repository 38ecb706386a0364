/*
 * Wraps SDL_mixer so that each object owns at most one loaded music module and one sample, while
 * the static members open, close and set the volume of the one shared mixer output.
 */
#include "KSound.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

int MixerVolume(int percent)
{
    // Clamps a 0..100 percentage into the mixer's 0..MIX_MAX_VOLUME range; with its usual 128, 50
    // percent gives 50 * 128 / 100 = 64.
    if (percent <= 0)
        return 0;
    if (percent >= 100)
        return MIX_MAX_VOLUME;
    return percent * MIX_MAX_VOLUME / 100;
}

} // namespace

KSound::~KSound()
{
    if (music) {
        // Freeing the music that plays halts it first.
        Mix_FreeMusic(music);
    }
    if (chunk) {
        // Freeing halts the channels that play the chunk.
        Mix_FreeChunk(chunk);
    }
}

bool KSound::loadModule(const char* file)
{
    // The old module is freed first, so a failed load leaves the object with no music rather than
    // the previous one.
    if (music)
        Mix_FreeMusic(music);
    music = Mix_LoadMUS(file);
    return music != nullptr;
}

void KSound::playModule(bool loop)
{
    // A loop count of -1 repeats forever; 0 plays the module once.
    if (music)
        Mix_PlayMusic(music, loop ? -1 : 0);
}

bool KSound::loadSample(const char* file, int volume, bool, int)
{
    if (chunk)
        Mix_FreeChunk(chunk);
    chunk = Mix_LoadWAV(file);
    if (chunk)
        Mix_VolumeChunk(chunk, MixerVolume(volume));
    return chunk != nullptr;
}

void KSound::playSample()
{
    // Channel -1 takes the first free one of the two channels that OpenAudio allocates; when both
    // are busy, the sample is not played.
    if (chunk)
        Mix_PlayChannel(-1, chunk, 0);
}

bool KSound::OpenAudio(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        error = Mix_GetError();
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) < 0) {
        error = Mix_GetError();
        // The audio subsystem is shut again, so a later call starts from nothing.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(2);
    return true;
}

void KSound::CloseAudio()
{
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void KSound::setGlobalVolumes(int musicVolume, int sampleVolume)
{
    Mix_VolumeMusic(MixerVolume(musicVolume));
    Mix_Volume(-1, MixerVolume(sampleVolume));
}
