// Seeded, bounded mutation run over the game's reader of outside bytes: the
// settings file ("settings"), read from a temporary home folder. Built with
// AddressSanitizer and UndefinedBehaviorSanitizer.
//
// game_fuzz <target> [seed] [inputs] [seconds]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "MutationRun.h"
#include "g_settings.h"

namespace {

using testkit::Bytes;

std::string gFile;

bool ReadSettings(const Bytes& input)
{
    FILE* f = std::fopen(gFile.c_str(), "wb");
    if (!f) {
        std::perror(gFile.c_str());
        std::exit(1);
    }
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);

    g_settings settings;
    settings.ReadSettings();
    if (std::memchr(settings.szPlayerName, '\0', sizeof settings.szPlayerName) == nullptr) {
        std::fprintf(stderr, "game.fuzz.settings: the name is not terminated\n");
        std::abort();
    }
    char name[64];
    settings.GetPlayerName(name, sizeof name);
    g_hole_charsettings looks[2];
    settings.GetCharSettings(looks);
    for (const g_hole_charsettings& c : looks) {
        if (c.body < 1 || c.body > 4 || c.hair < 1 || c.hair > 14 || c.skin < 1 || c.skin > 3 || c.outfit < 1 ||
            c.outfit > 4) {
            std::fprintf(stderr, "game.fuzz.settings: a look out of its range\n");
            std::abort();
        }
    }
    return true;
}

Bytes Record()
{
    g_settings s;
    s.SetPlayerName("Player");
    s.nSaveCounter = 12;
    s.nBall = 2;
    for (int i = 0; i < 1024; i++)
        s.reserved[i] = static_cast<unsigned char>(i);
    s.WriteSettings();
    FILE* f = std::fopen(gFile.c_str(), "rb");
    Bytes out;
    char buffer[4096];
    size_t n;
    while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    if (f)
        std::fclose(f);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "settings") != 0) {
        std::fprintf(stderr, "usage: game_fuzz settings [seed] [inputs] [seconds]\n");
        return 2;
    }
    char home[] = "/tmp/game-fuzz-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("HOME", home, 1);
    const std::string folder = std::string(home) + "/.fairloft";
    gFile = folder + "/settings";

    testkit::MutationRun run;
    run.name = "game.fuzz.settings";
    run.regressFolder = std::string(GAME_FUZZ_REGRESS) + "/settings";
    run.maxSeconds = 20;
    run.maxInputs = 20000;
    run.maxSize = 4096;
    const Bytes record = Record();
    if (record.size() != 2096) {
        std::fprintf(stderr, "game_fuzz: the seed record was not written\n");
        return 1;
    }
    run.seeds = {record, record.substr(0, 6), Bytes()};
    run.tokens = {std::string("\0\0\0\0", 4), "\xFF\xFF\xFF\xFF", "\x7F\xFF\xFF\xFF", std::string("\x80\0\0\0", 4),
                  std::string("\0\0\0\x0F", 4), std::string(1024, 'x')};
    run.target = ReadSettings;
    const int result = testkit::runMutation(run, argc - 2, argv + 2);
    unlink(gFile.c_str());
    rmdir(folder.c_str());
    rmdir(home);
    return result;
}
