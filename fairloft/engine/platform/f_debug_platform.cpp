/*
 * Ends the program on a failed check or a fatal error, flushing output and stopping the tick
 * before SDL quits.
 */
#include "f_debug_platform.h"
#include "f_display_platform.h"

#include <SDL.h>
#include <cstdio>
#include <unistd.h>

void f_debug_platform::AssertionFailed(const char* file, unsigned int line)
{
    std::fprintf(stderr, "Assertion failed at %s:%u\n", file, line);
    FatalExit(100);
}

void f_debug_platform::FatalExit(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    f_display_platform::StopTimer();
    SDL_Quit();
    _exit(code);
}
