#pragma once

#include "platform/f_debug_platform.h"

// The assertion report has no behaviour of its own beyond its platform half.
class f_debug : public f_debug_platform
{
};

extern f_debug debug;

// Checks stay active in every build: a broken invariant ends the process with
// "Assertion failed at <file>:<line>" and exit code 100.
#define F_ASSERT(condition)                                                   \
    do {                                                                      \
        if (!(condition))                                                     \
            f_debug_platform::AssertionFailed(__FILE__, __LINE__);           \
    } while (0)
