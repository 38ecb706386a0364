#pragma once

#include "platform/f_glcontext_platform.h"

// An off-screen OpenGL context whose frames end up in an engine surface.
class f_glcontext : public f_glcontext_platform
{
public:
    f_glcontext(f_display* display, int w, int h) : f_glcontext_platform(display, w, h) {}
};
