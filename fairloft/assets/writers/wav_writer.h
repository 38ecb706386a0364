#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes RIFF WAVE files of 16-bit PCM, for tests and the game's effects.
class wav_writer
{
public:
    // Samples interleaved by channel.
    static std::string Encode(int rate, int channels, const std::vector<int16_t>& samples);
    static bool WriteFile(const std::string& path, const std::string& bytes);
};
