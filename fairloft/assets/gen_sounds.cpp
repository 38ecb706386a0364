// Sound effects (16-bit mono WAV at 22050 Hz) and the two music modules,
// all synthesised here.
#include <algorithm>
#include <cmath>
#include <array>
#include <functional>
#include <memory>

#include "assets_gen.h"
#include "gen_canvas.h"
#include "wav_writer.h"
#include "xm_writer.h"

namespace {

constexpr int kRate = 22050;

// A sound of ms milliseconds, sample value from time t (seconds) and the
// sample index, with 5 ms fades at both ends.
std::string Effect(int ms, const std::function<double(double, int)>& wave)
{
    const int n = kRate * ms / 1000, fade = kRate * 5 / 1000;
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        double v = wave(static_cast<double>(i) / kRate, i);
        v *= std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(n - 1 - i) / fade});
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 30000));
    }
    return wav_writer::Encode(kRate, 1, s);
}

double NoiseAt(int i, uint32_t seed)
{
    return gen::Noise(static_cast<uint32_t>(i), seed) * 2 - 1;
}

// A one-pole low-pass over hashed noise, kept in the closure.
std::function<double(double, int)> Filtered(uint32_t seed, double amount,
                                            const std::function<double(double)>& envelope)
{
    auto state = std::make_shared<double>(0.0);
    return [=](double t, int i) {
        *state += amount * (NoiseAt(i, seed) - *state);
        return *state * envelope(t);
    };
}

} // namespace

void GenerateSounds(gen_files& files)
{
    files["sndclick.wav"] = Effect(40, [](double t, int) {
        return 0.6 * std::sin(2 * M_PI * 1800 * t) * std::exp(-t * 90);
    });
    files["sndclub.wav"] = Effect(160, [](double t, int i) {
        return 0.8 * std::exp(-t * 35) * (std::sin(2 * M_PI * 420 * t) + 0.5 * std::sin(2 * M_PI * 1260 * t)) +
               0.5 * std::exp(-t * 300) * NoiseAt(i, 1);
    });
    files["sndhitobs.wav"] = Effect(140, [](double t, int i) {
        return 0.9 * std::exp(-t * 30) * std::sin(2 * M_PI * (110 - 200 * t) * t) + 0.3 * std::exp(-t * 120) * NoiseAt(i, 2);
    });
    files["sndhitwater.wav"] = Effect(500, Filtered(3, 0.25, [](double t) {
        return 1.4 * std::exp(-t * 6) * (0.6 + 0.4 * std::sin(2 * M_PI * 9 * t));
    }));
    files["sndhitsand.wav"] = Effect(300, Filtered(4, 0.6, [](double t) {
        return 0.7 * std::exp(-t * 9);
    }));
    files["sndtunnelin.wav"] = Effect(400, [](double t, int) {
        const double f = 900 - 1500 * t;
        return 0.6 * std::sin(2 * M_PI * f * t) * (1 - t * 1.5);
    });
    files["sndtunnelout.wav"] = Effect(400, [](double t, int) {
        const double f = 300 + 1500 * t;
        return 0.6 * std::sin(2 * M_PI * f * t) * (0.4 + t * 1.5);
    });
    files["sndholed.wav"] = Effect(600, [](double t, int i) {
        // A rattle of a few knocks, then a two-note chime.
        double v = 0;
        for (int k = 0; k < 4; k++) {
            const double at = 0.03 + k * 0.045;
            if (t >= at)
                v += 0.5 * std::exp(-(t - at) * 200) * NoiseAt(i, 6 + static_cast<uint32_t>(k));
        }
        if (t >= 0.22)
            v += 0.4 * std::exp(-(t - 0.22) * 5) * std::sin(2 * M_PI * 1318.5 * t);
        if (t >= 0.3)
            v += 0.4 * std::exp(-(t - 0.3) * 5) * std::sin(2 * M_PI * 1760 * t);
        return v;
    });
    files["sndhittm.wav"] = Effect(350, [](double t, int i) {
        return 0.5 * std::sin(2 * M_PI * 90 * t) * (0.7 + 0.3 * std::sin(2 * M_PI * 12 * t)) +
               0.1 * NoiseAt(i, 9) + 0.2 * std::sin(2 * M_PI * 180 * t);
    });
}

namespace {

// Instruments: one looping cycle (or a short unlooped hit) of 8-bit samples.
xm_writer::sample Cycle(int length, const std::function<double(double)>& wave, int volume)
{
    xm_writer::sample s;
    for (int i = 0; i < length; i++)
        s.data.push_back(static_cast<int8_t>(std::lround(std::clamp(wave(static_cast<double>(i) / length), -1.0, 1.0) * 100)));
    // One 32-sample cycle at C-4's 8363 Hz rate sounds as C-4 itself.
    s.volume = volume;
    return s;
}

xm_writer::sample Hit(int length, uint32_t seed, double decay, double tone)
{
    xm_writer::sample s;
    s.loop = false;
    for (int i = 0; i < length; i++) {
        const double t = static_cast<double>(i) / length;
        const double v = std::exp(-t * decay) * (tone > 0 ? std::sin(2 * M_PI * tone * t * (1 - 0.5 * t)) : NoiseAt(i, seed));
        s.data.push_back(static_cast<int8_t>(std::lround(v * 110)));
    }
    return s;
}

// Note numbers: 49 is C-4. A chord progression drives bass, chords and a
// melody picked from the chord's notes by a fixed pattern.
struct song
{
    std::vector<std::array<int, 3>> chords; // one per pattern, root-relative triads
    int bass;                               // octave base of the bass
    int tempo, bpm;
    bool lively;
};

xm_writer::module Compose(const song& sg, const std::string& name)
{
    xm_writer::module m;
    m.name = name;
    m.channels = 6;
    m.tempo = sg.tempo;
    m.bpm = sg.bpm;
    m.instruments = {
        Cycle(32, [](double x) { return x < 0.5 ? 0.8 : -0.8; }, 40),                          // 1 lead square
        Cycle(32, [](double x) { return std::sin(2 * M_PI * x) * 0.9 + 0.2 * std::sin(6 * M_PI * x); }, 48), // 2 bass
        Cycle(32, [](double x) { return 2 * std::abs(2 * x - 1) - 1; }, 28),                   // 3 pad triangle
        Hit(1800, 1, 8, 0),                                                                    // 4 snare / hat
        Hit(2600, 0, 6, 18),                                                                   // 5 kick
    };
    m.patterns.clear();
    m.order.clear();
    const int melodyShape[16] = {0, 2, 1, 2, 0, 1, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2};
    for (size_t p = 0; p < sg.chords.size(); p++) {
        xm_writer::pattern pat;
        const auto& ch = sg.chords[p];
        for (int row = 0; row < 64; row += 1) {
            const int beat = row % 16;
            if (row % 8 == 0)
                pat.notes.push_back({row, 1, sg.bass + ch[0] + (row % 16 ? 12 : 0), 2, 0, 0});
            if (row % 16 == 0)
                for (int k = 0; k < 3; k++)
                    pat.notes.push_back({row, 2 + k, sg.bass + 24 + ch[static_cast<size_t>(k)], 3, 0, 0});
            const int step = sg.lively ? 2 : 4;
            if (row % step == 0) {
                const int idx = melodyShape[(row / step + static_cast<int>(p) * 3) % 16];
                const int octave = (row / 16) % 2 ? 12 : 0;
                if (!(sg.lively == false && row % 16 == 12))
                    pat.notes.push_back({row, 0, sg.bass + 36 + ch[static_cast<size_t>(idx)] + octave, 1, 0, 0});
                else
                    pat.notes.push_back({row, 0, 97, 0, 0, 0});
            }
            if (sg.lively) {
                if (beat == 0 || beat == 8)
                    pat.notes.push_back({row, 5, 37, 5, 0, 0});
                else if (beat == 4 || beat == 12)
                    pat.notes.push_back({row, 5, 61, 4, 0, 0});
            } else if (beat == 0) {
                pat.notes.push_back({row, 5, 37, 5, 0x0C, 0x20}); // soft kick
            }
        }
        m.patterns.push_back(pat);
        m.order.push_back(static_cast<int>(p));
    }
    // Play the intro once, then loop from the second pattern.
    m.restart = 1;
    return m;
}

} // namespace

void GenerateMusic(gen_files& files)
{
    // Chords as semitones over the bass base: C, G, Am, F and friends.
    const song title{{{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}, {0, 4, 7}, {2, 5, 9}, {7, 11, 14}, {0, 4, 7}},
                     25, 4, 140, true};
    const song ingame{{{0, 3, 7}, {5, 8, 12}, {3, 7, 10}, {10, 14, 17}, {0, 3, 7}, {8, 12, 15}, {7, 10, 14}, {0, 3, 7}},
                      25, 6, 96, false};
    files["title.xm"] = xm_writer::Encode(Compose(title, "fairloft title"));
    files["ingame.xm"] = xm_writer::Encode(Compose(ingame, "fairloft play"));
}
