/*
 * Checks the sound effects and music modules at the byte level, then through SDL_mixer. Le reads
 * little-endian integers from a file held in a string. The WAV test walks RIFF chunks for format,
 * length, peak and fades, and the module test reads the XM header and pattern headers. The last
 * test opens audio and loads every file.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>

#include "assets_files.h"

using namespace assets_files;

namespace {

// Builds the value from the last byte down, e.g. bytes 0x22, 0x56 give 0x5622. The caller keeps at
// + bytes within the string.
uint32_t Le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

const char* const kEffects[] = {"sndclick.wav", "sndclub.wav", "sndhitobs.wav", "sndhitwater.wav", "sndhitsand.wav",
                                "sndtunnelin.wav", "sndtunnelout.wav", "sndholed.wav", "sndhittm.wav"};

} // namespace

TEST(Sound, EffectsAreShortMonoPcm)
{
    for (const char* name : kEffects) {
        SCOPED_TRACE(name);
        const std::string b = ReadWhole(DataDir() + "/" + name);
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        EXPECT_EQ(b.substr(8, 4), "WAVE");
        // Chunks after the form type: fmt first, then data.
        size_t at = 12, dataAt = 0, dataSize = 0;
        bool format = false;
        while (at + 8 <= b.size()) {
            const std::string id = b.substr(at, 4);
            const uint32_t size = Le(b, at + 4, 4);
            if (id == "fmt ") {
                EXPECT_EQ(Le(b, at + 8, 2), 1u) << "PCM";
                EXPECT_EQ(Le(b, at + 10, 2), 1u) << "mono";
                EXPECT_EQ(Le(b, at + 12, 4), 22050u);
                EXPECT_EQ(Le(b, at + 22, 2), 16u);
                format = true;
            } else if (id == "data") {
                dataAt = at + 8;
                dataSize = size;
            }
            // Chunk bodies are padded to an even length, so an odd size skips one more byte.
            at += 8 + size + (size & 1);
        }
        ASSERT_TRUE(format);
        ASSERT_LE(dataAt + dataSize, b.size());
        // 16-bit mono means two bytes per sample; 22050 data bytes are 11025 samples, or 500 ms.
        const size_t samples = dataSize / 2;
        const double ms = samples * 1000.0 / 22050;
        EXPECT_GE(ms, 40);
        EXPECT_LE(ms, 600);
        int peak = 0;
        for (size_t i = 0; i < samples; i++)
            peak = std::max(peak, std::abs(static_cast<int16_t>(Le(b, dataAt + 2 * i, 2))));
        EXPECT_GT(peak, 3000) << "silent";
        // Fades at both ends.
        EXPECT_LT(std::abs(static_cast<int16_t>(Le(b, dataAt, 2))), 500);
        EXPECT_LT(std::abs(static_cast<int16_t>(Le(b, dataAt + dataSize - 2, 2))), 500);
    }
}

TEST(Sound, ModulesLoopWithinLimits)
{
    for (const char* name : {"title.xm", "ingame.xm"}) {
        SCOPED_TRACE(name);
        const std::string b = ReadWhole(DataDir() + "/" + name);
        ASSERT_GT(b.size(), 80u);
        EXPECT_LT(b.size(), 100u * 1024);
        EXPECT_EQ(b.substr(0, 17), "Extended Module: ");
        const uint32_t songLength = Le(b, 64, 2), restart = Le(b, 66, 2), channels = Le(b, 68, 2),
                       patterns = Le(b, 70, 2);
        EXPECT_LT(restart, songLength);
        EXPECT_GT(restart, 0u) << "the loop skips the intro";
        EXPECT_GE(channels, 4u);
        EXPECT_LE(channels, 8u);
        // Each pattern header: length, packing, rows, packed size.
        size_t at = 60 + Le(b, 60, 4);
        for (uint32_t p = 0; p < patterns; p++) {
            ASSERT_LE(at + 9, b.size());
            EXPECT_EQ(Le(b, at + 5, 2), 64u) << "pattern " << p;
            // Each pattern header's own length plus its packed data size reaches the next pattern
            // header.
            at += Le(b, at, 4) + Le(b, at + 7, 2);
        }
    }
}

TEST(Sound, MixerLoadsEveryFile)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // Uses the same 22050 Hz rate the effects are checked for above.
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    for (const char* name : kEffects) {
        Mix_Chunk* c = Mix_LoadWAV((DataDir() + "/" + name).c_str());
        EXPECT_NE(c, nullptr) << name << ": " << Mix_GetError();
        if (c)
            Mix_FreeChunk(c);
    }
    for (const char* name : {"title.xm", "ingame.xm"}) {
        Mix_Music* m = Mix_LoadMUS((DataDir() + "/" + name).c_str());
        EXPECT_NE(m, nullptr) << name << ": " << Mix_GetError();
        if (m)
            Mix_FreeMusic(m);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
