#pragma once

#include "../f_object.h"

class f_debug_platform : public f_object
{
public:
    // Writes "Assertion failed at %s:%d\n" and exits with code 100.
    [[noreturn]] static void AssertionFailed(const char* file, unsigned int line);

    // The one way the game ends on a fatal condition: flush the error stream,
    // shut SDL down and leave without running static destructors, which could
    // trip further checks on half-built state.
    [[noreturn]] static void FatalExit(int code);
};
