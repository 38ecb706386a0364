#pragma once

#include <string>

struct _Mix_Music;
struct Mix_Chunk;

// One music module or one sample over SDL_mixer, the only place that
// includes it. SDL_mixer plays modules on SDL's audio thread, so there is
// nothing to poll. Load results are not needed by callers beyond IsLoaded:
// a missing file simply stays silent.
class KSound
{
public:
    KSound() = default;
    // Stops what the object plays and frees it.
    ~KSound();
    KSound(const KSound&) = delete;
    KSound& operator=(const KSound&) = delete;

    bool loadModule(const char* file);
    void playModule(bool loop);
    // Volume 0..100; looping and count are taken as the engine uses them
    // (no loop, once).
    bool loadSample(const char* file, int volume, bool loop, int count);
    void playSample();
    bool IsLoaded() const { return music || chunk; }

    // Opens the output: 44100 Hz, 16-bit, stereo, 2 sample channels. On
    // failure, error holds SDL_mixer's reason.
    static bool OpenAudio(std::string& error);
    static void CloseAudio();
    // Music and sample volumes, 0..100, for everything playing and started later.
    static void setGlobalVolumes(int music, int samples);

private:
    _Mix_Music* music = nullptr;
    Mix_Chunk* chunk = nullptr;
};
