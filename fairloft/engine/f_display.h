#pragma once

#include "platform/f_display_platform.h"

class f_display : public f_display_platform
{
public:
    f_display(const char* title, int width, int height) : f_display_platform(title, width, height) {}

    // 0xRRGGBB as a pixel value of the screen's layout. A screen of no known
    // layout is fatal (text 6).
    unsigned int GetColorData(unsigned int rgb);
};
