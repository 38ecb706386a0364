#include "f_sound_platform.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "KSound.h"
#include "f_glcontext_platform.h"

namespace {

// While SDL looks for an audio output, its back ends (ALSA above all) write
// their own diagnostics straight to the error stream: a machine without a
// sound device would get a screenful of them at every start. They are held
// in an unnamed temporary file meanwhile and shown only when sound did start;
// a failure is told in one line of our own. The stream is the whole
// process's: no other thread of the program may write to it meanwhile.
class held_error_stream
{
public:
    held_error_stream()
    {
        _lpHeld = std::tmpfile();
        if (!_lpHeld)
            return;
        std::fflush(stderr);
        _nSaved = dup(STDERR_FILENO);
        if (_nSaved < 0 || dup2(fileno(_lpHeld), STDERR_FILENO) < 0) {
            if (_nSaved >= 0)
                close(_nSaved);
            _nSaved = -1;
        }
    }
    ~held_error_stream()
    {
        Release(false);
    }
    held_error_stream(const held_error_stream&) = delete;
    held_error_stream& operator=(const held_error_stream&) = delete;

    // Gives the error stream back, writing what was held to it when asked.
    void Release(bool show)
    {
        if (_nSaved >= 0) {
            std::fflush(stderr);
            dup2(_nSaved, STDERR_FILENO);
            close(_nSaved);
            _nSaved = -1;
            if (show && std::fseek(_lpHeld, 0, SEEK_SET) == 0) {
                char buffer[4096];
                size_t n;
                size_t total = 0;
                // At most 64 KiB: a back end gone mad does not flood the terminal.
                while (total < 65536 && (n = std::fread(buffer, 1, sizeof buffer, _lpHeld)) > 0) {
                    std::fwrite(buffer, 1, n, stderr);
                    total += n;
                }
            }
        }
        if (_lpHeld) {
            std::fclose(_lpHeld);
            _lpHeld = nullptr;
        }
    }

private:
    std::FILE* _lpHeld = nullptr;
    int _nSaved = -1;
};

} // namespace

KSound* f_sound_platform::_lpCurModule = nullptr;
bool f_sound_platform::_bInitialized = false;
bool f_sound_platform::_bIsAvailable = false;

f_sound_platform::f_sound_platform(f_display* display) : display(display)
{
    if (_bInitialized)
        return;
    _bInitialized = true;
    // The GL library's start, whose driver writes its own warnings, would
    // see them held or dropped: it ends first (in the game it has mostly
    // ended by now).
    f_glcontext_platform::FinishEarlyStart();
    std::string error;
    held_error_stream held;
    _bIsAvailable = KSound::OpenAudio(error);
    held.Release(_bIsAvailable);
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
