#pragma once

// The game's table of user-interface texts and fatal messages.
class g_app
{
public:
    static constexpr unsigned int TextCount = 117;

    // Entry n of the table; callers pass 0 .. TextCount - 1 only.
    static const char* GetText(unsigned int n);
};
