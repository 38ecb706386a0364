#pragma once

// The game's table of user-interface texts and fatal messages.
class g_app
{
public:
    static constexpr unsigned int TextCount = 117;

    // Entry n of the table; callers pass 0 .. TextCount - 1 only.
    static const char* GetText(unsigned int n);
    // The same for any n, null past the table: the engine's text lookup.
    static const char* LookupText(unsigned int n);
};
