#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The generated data under test and helpers shared by the validators.
namespace assets_files
{
// The build's data folder (archive and loose files) and staging folder
// (every generated file on its own).
std::string DataDir();
std::string StagingDir();
std::string ReadWhole(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> List(const std::string& folder);

// Every member the archive must hold, sorted, and every loose file.
std::vector<std::string> ArchiveNames();
std::vector<std::string> LooseNames();

struct png
{
    bool ok = false;
    int width = 0, height = 0;
    int colourType = -1, bitDepth = 0;
    std::vector<std::string> chunks; // chunk types in file order
    std::vector<uint8_t> pixels;     // 3 or 4 bytes a pixel
    int Channels() const { return colourType == 6 ? 4 : 3; }
    uint32_t Rgb(int x, int y) const;
    uint8_t Alpha(int x, int y) const;
};
png Decode(const std::string& bytes);

// Writes an RGB picture into the screenshot folder.
void WriteScreenshot(const std::string& name, int width, int height, const std::vector<uint8_t>& rgb);
} // namespace assets_files
