#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes FastTracker II extended modules (XM 1.04): header, packed
// patterns and instruments of one sample each, stored delta-encoded.
class xm_writer
{
public:
    struct sample
    {
        std::vector<int8_t> data; // 8-bit signed
        bool loop = true;         // forward loop over the whole sample
        int volume = 64;          // 0..64
        int panning = 128;        // 0 left .. 255 right
        int relativeNote = 0;
    };
    struct note
    {
        int row = 0;
        int channel = 0;
        int key = 49;        // 1..96 (49 is C-4), 97 key off
        int instrument = 1;  // 1-based
        int effect = 0;      // effect type and parameter, 0 for none
        int parameter = 0;
    };
    struct pattern
    {
        int rows = 64;
        std::vector<note> notes;
    };
    struct module
    {
        std::string name = "fairloft";
        int channels = 2;
        int tempo = 6;
        int bpm = 125;
        std::vector<int> order = {0};
        int restart = 0; // order position played after the last
        std::vector<pattern> patterns = {pattern{}};
        std::vector<sample> instruments; // one sample per instrument
    };

    static std::string Encode(const module& m);
    static bool WriteFile(const std::string& path, const std::string& bytes);
};
