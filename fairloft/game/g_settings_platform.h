#pragma once

#include <cstdint>
#include <string>

#include "f_object.h"

// The look of one character: model, hair, skin and outfit numbers.
struct g_hole_charsettings
{
    int32_t body;
    int32_t hair;
    int32_t skin;
    int32_t outfit;
};

// The record of the player's choices and its file "~/.fairloft/settings":
// 2096 bytes, integers big-endian, field by field in the file's order.
class g_settings_platform : public f_object
{
public:
    static constexpr int RecordSize = 2096;
    static constexpr int NameSize = 1024;
    static constexpr int ReservedSize = 1024;

    g_settings_platform();

    // Reads the file over the record. Only whole integers are taken from a
    // short file; the name is always terminated. No file keeps the record.
    void ReadSettings();
    // Writes the record to a new file of its own beside the file
    // ("settings.tmp." and six characters), syncs it and renames it over
    // the file, so a failed save keeps the previous one.
    void WriteSettings();

    // The file's path, or "" when no usable one can be built (a home
    // folder longer than PATH_MAX allows).
    static std::string GetSettingsPath();

    int32_t nSaveCounter = 1;
    char szPlayerName[NameSize];
    int32_t nCharacter = 0;
    g_hole_charsettings charSettings[2];
    int32_t nBall = 0;
    int32_t nSound = 1;
    unsigned char reserved[ReservedSize];

private:
    static std::string GetFolderPath();
    // Whether folder is a real folder (not a link) owned by this user;
    // otherwise why not, and whether it is simply missing.
    static bool IsOwnFolder(const std::string& folder, std::string& reason, bool& missing);
};
