/*
 * Copies the player name in and out of the fixed-size record, always terminated, and hands out
 * both characters' look numbers, each reset to 1 when outside its range.
 */
#include "g_settings.h"

#include <cstring>

#include "f_debug.h"

void g_settings::GetPlayerName(char* buf, unsigned long size) const
{
    F_ASSERT(buf != nullptr && size > 0);
    // strncpy pads with NULs after the stored name's end.
    std::strncpy(buf, szPlayerName, size - 1);
    // A name of size - 1 or more characters leaves buf unterminated after strncpy; this ends it at
    // the last byte.
    buf[size - 1] = '\0';
}

void g_settings::SetPlayerName(const char* name)
{
    F_ASSERT(name != nullptr);
    std::strncpy(szPlayerName, name, NameSize - 1);
    szPlayerName[NameSize - 1] = '\0';
}

namespace {

int32_t InRange(int32_t value, int32_t last)
{
    // For example, hair 15 with last 14 gives 1, and 0 or any negative value also gives 1.
    return value >= 1 && value <= last ? value : 1;
}

} // namespace

void g_settings::GetCharSettings(g_hole_charsettings* out) const
{
    F_ASSERT(out != nullptr);
    for (int i = 0; i < 2; i++) {
        out[i].body = InRange(charSettings[i].body, 4);
        out[i].hair = InRange(charSettings[i].hair, 14);
        out[i].skin = InRange(charSettings[i].skin, 3);
        out[i].outfit = InRange(charSettings[i].outfit, 4);
    }
}

void g_settings::SetCharSettings(const g_hole_charsettings* in)
{
    F_ASSERT(in != nullptr);
    charSettings[0] = in[0];
    charSettings[1] = in[1];
}
