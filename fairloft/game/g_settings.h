#pragma once

#include "g_settings_platform.h"

// Typed access to the settings record for the game controller and screens.
class g_settings : public g_settings_platform
{
public:
    g_settings() = default;

    // Copies at most size - 1 characters and always terminates buf.
    void GetPlayerName(char* buf, unsigned long size) const;
    // At most 1023 characters, the rest zero.
    void SetPlayerName(const char* name);
    // Both records, boy first. A stored value outside its range (body 1-4,
    // hair 1-14, skin 1-3, outfit 1-4) is handed out as 1, so that a
    // damaged file cannot name model or texture files that do not exist.
    void GetCharSettings(g_hole_charsettings* out) const;
    void SetCharSettings(const g_hole_charsettings* in);
};
