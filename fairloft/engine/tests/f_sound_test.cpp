// Sound through SDL's disk audio driver: the mixed output is written to a
// file, which the tests read back as 16-bit stereo samples.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "f_sound.h"
#include "test_files.h"
#include "test_screen.h"
#include "wav_writer.h"
#include "xm_writer.h"

namespace {

std::string Wav()
{
    // 4410 mono samples at 22050 Hz, a fifth of a second. They flip between +12000 and -12000
    // every 20 samples, far above Loud's threshold of 64.
    std::vector<int16_t> samples(4410);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (i / 20) % 2 ? 12000 : -12000;
    return wav_writer::Encode(22050, 1, samples);
}

// A looped square wave on one note, panned to one side.
std::string Xm(int panning)
{
    xm_writer::module m;
    xm_writer::sample s;
    // One period of a square wave: 32 samples at +100, then 32 at -100.
    for (int i = 0; i < 64; i++)
        s.data.push_back(i < 32 ? 100 : -100);
    // Panning 0 and 255 give the left-only and right-only modules below.
    s.panning = panning;
    m.instruments = {s};
    m.patterns[0].notes = {{0, 0, 49, 1, 0, 0}};
    return xm_writer::Encode(m);
}

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        out = folder.Path("out.raw");
        // These variables must be set before f_sound starts SDL audio. They select the disk
        // driver, its output file, and no delay between buffers, so the file grows as fast as
        // mixing allows.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        wav = folder.Write("click.wav", Wav());
        left = folder.Write("left.xm", Xm(0));
        right = folder.Write("right.xm", Xm(255));
        sound = new f_sound(test_screen::GetDisplay());
        // IsAvailable is static, so it reports on the audio started by the constructor above.
        ASSERT_TRUE(f_sound::IsAvailable());
    }
    void TearDown() override
    {
        // Enabled is switched back on because a test may have turned it off. After cleanup, the
        // dummy driver is selected for later tests in the same process.
        sound->Enable(true);
        f_sound_platform::Cleanup();
        delete sound;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    long Size() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(out, error);
        // A missing file counts as size 0, so Grow can start before the driver has created it.
        return error ? 0 : static_cast<long>(size);
    }
    // Waits until the output has grown by the given bytes, then returns
    // its size. The driver writes without pause, so this takes moments;
    // the bound only keeps a broken driver from hanging the test.
    long Grow(long bytes)
    {
        // The target is relative to the size now, so earlier output does not count toward it.
        const long target = Size() + bytes;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Size() < target && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Size();
    }
    // The output's samples from byte from on (left, right interleaved),
    // read after the output is closed.
    std::vector<int16_t> Pcm(long from = 0)
    {
        // Closing the audio first means the file is complete when it is read. No more output is
        // written afterwards, so each test reads Pcm last.
        f_sound_platform::Cleanup();
        const std::string bytes = ReadWholeFile(out);
        std::vector<int16_t> pcm;
        // from is rounded down to a multiple of 4, one stereo frame of two 16-bit samples, so even
        // indices are always left samples; for example, 32770 becomes 32768. Each pair of bytes is
        // read little-endian.
        for (size_t i = static_cast<size_t>(from) & ~size_t(3); i + 1 < bytes.size(); i += 2)
            pcm.push_back(static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return pcm;
    }
    // channel 0 counts the left samples and 1 the right ones, every second entry, whose magnitude
    // exceeds 64.
    static long Loud(const std::vector<int16_t>& pcm, int channel)
    {
        long n = 0;
        for (size_t i = static_cast<size_t>(channel); i < pcm.size(); i += 2)
            n += std::abs(pcm[i]) > 64;
        return n;
    }

    test_folder folder;
    std::string out, wav, left, right;
    f_sound* sound = nullptr;
};

} // namespace

TEST_F(SoundTest, AWavEffectGivesSound)
{
    KSound* click = sound->LoadSfx(wav.c_str());
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(sound->PlaySfx(click), 0);
    // 64 KiB is 16384 stereo frames, so more than 1000 loud samples on each side shows the mono
    // effect reaches both channels.
    Grow(64 * 1024);
    const std::vector<int16_t> pcm = Pcm();
    EXPECT_GT(Loud(pcm, 0), 1000);
    EXPECT_GT(Loud(pcm, 1), 1000);
    sound->UnloadSfx(click);
}

TEST_F(SoundTest, AnXmModulePlaysAsMusic)
{
    sound->StartMusic(left.c_str());
    Grow(64 * 1024);
    const std::vector<int16_t> pcm = Pcm();
    EXPECT_GT(Loud(pcm, 0), 1000);
    EXPECT_EQ(Loud(pcm, 1), 0) << "the module's sample is panned left";
}

TEST_F(SoundTest, SwitchedOffMusicAndEffectsStartedLaterAreSilent)
{
    // Sound is switched off before anything starts, so the music and the effect below must leave
    // every sample quiet.
    sound->Enable(false);
    EXPECT_FALSE(f_sound::IsEnabled());
    sound->StartMusic(left.c_str());
    KSound* click = sound->LoadSfx(wav.c_str());
    ASSERT_NE(click, nullptr);
    sound->PlaySfx(click);
    Grow(64 * 1024);
    const std::vector<int16_t> pcm = Pcm();
    EXPECT_EQ(Loud(pcm, 0) + Loud(pcm, 1), 0);
    sound->UnloadSfx(click);
}

TEST_F(SoundTest, ASecondModuleReplacesTheFirst)
{
    sound->StartMusic(left.c_str());
    // switched is the file size at the moment the second module starts.
    const long switched = Grow(32 * 1024);
    sound->StartMusic(right.c_str());
    Grow(96 * 1024);
    // A few buffers mixed before the switch may still reach the file.
    const std::vector<int16_t> after = Pcm(switched + 32 * 1024);
    EXPECT_EQ(Loud(after, 0), 0) << "the first module stopped";
    EXPECT_GT(Loud(after, 1), 1000) << "the second one plays";
}

TEST_F(SoundTest, MissingFilesAndNullHandlesAreSilent)
{
    // A missing file gives a null handle. Null handles are then passed to each call, which must
    // return without crashing, and no output may be loud.
    EXPECT_EQ(sound->LoadSfx(folder.Path("missing.wav").c_str()), nullptr);
    EXPECT_EQ(sound->PlaySfx(nullptr), 0);
    sound->UnloadSfx(nullptr);
    sound->StartMusic(folder.Path("missing.xm").c_str());
    EXPECT_FALSE(sound->IsSfxPlaying(nullptr));
    EXPECT_EQ(sound->CreateMMReader("music.xm"), nullptr);
    Grow(16 * 1024);
    const std::vector<int16_t> pcm = Pcm();
    EXPECT_EQ(Loud(pcm, 0) + Loud(pcm, 1), 0);
}

// The failure is printed once, and sound stays off for the whole run: a
// child process of its own.
TEST(SoundDeathTest, WithoutAnAudioDeviceEverythingIsANoOp)
{
    // The threadsafe style runs the child as a fresh process, so SDL audio threads left by earlier
    // tests are not duplicated into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_folder folder;
    const std::string wav = folder.Write("click.wav", Wav());
    const std::string xm = folder.Write("music.xm", Xm(0));
    const std::string err = folder.Path("stderr");
    // The child redirects stderr to a file to capture the start-up message, then restores it and
    // echoes the text, so the matcher still sees it. It exits 0 only if sound is unavailable,
    // loading gave null, and the text holds the message exactly once as a single line, even though
    // two f_sound objects were built.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "bogus", 1);
            std::fflush(stderr);
            const int saved = dup(2);
            std::FILE* capture = std::freopen(err.c_str(), "w", stderr);
            if (!capture)
                std::exit(3);
            f_sound first(test_screen::GetDisplay());
            f_sound second(test_screen::GetDisplay());
            KSound* sample = first.LoadSfx(wav.c_str());
            first.PlaySfx(sample);
            first.StartMusic(xm.c_str());
            first.Enable(false);
            first.Enable(true);
            f_sound_platform::Cleanup();
            std::fflush(stderr);
            dup2(saved, 2);
            const std::string text = ReadWholeFile(err);
            std::fputs(text.c_str(), ::fdopen(saved, "w"));
            const bool once = text.rfind("Failed to start sound: ", 0) == 0 &&
                              text.find("Failed to start sound: ", 1) == std::string::npos &&
                              text.find('\n') == text.size() - 1;
            std::exit(!f_sound::IsAvailable() && sample == nullptr && once ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Failed to start sound: ");
}
