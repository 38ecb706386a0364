// Seeded, bounded mutation runs over the game's readers of outside bytes:
// the settings file ("settings"), read from a temporary home folder, and the
// hole maps ("holemap"), read as a loose file and as a member of an archive;
// and the score server's replies ("http"), served by a local server to the
// HTTP client and handed to the game's reply mapping.
// Built with AddressSanitizer and UndefinedBehaviorSanitizer.
//
// game_fuzz <target> [seed] [inputs] [seconds]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include <SDL.h>

#include "MutationRun.h"
#include "f_display.h"
#include "f_httpclient.h"
#include "f_resource.h"
#include "f_resource_archive.h"
#include "g_game.h"
#include "g_hole.h"
#include "g_settings.h"
#include "tar_writer.h"
#include "test_http_server.h"

namespace {

using testkit::Bytes;

// Path of the settings file under the temporary HOME. main sets it before Record or any run, and
// ReadSettings overwrites it with each input.
std::string gFile;

// Target of the "settings" run. It writes the input as the settings file and lets g_settings read
// it. It aborts, so that the run keeps the input, if the name has no zero inside its array or if
// either of the two looks has a field outside the ranges below.
bool ReadSettings(const Bytes& input)
{
    FILE* f = std::fopen(gFile.c_str(), "wb");
    if (!f) {
        std::perror(gFile.c_str());
        // A file that cannot be created is a setup failure, not a finding, so this exits instead
        // of aborting.
        std::exit(1);
    }
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);

    g_settings settings;
    // ReadSettings takes no path: the file is found through HOME, which main points at the
    // temporary folder.
    settings.ReadSettings();
    if (std::memchr(settings.szPlayerName, '\0', sizeof settings.szPlayerName) == nullptr) {
        std::fprintf(stderr, "game.fuzz.settings: the name is not terminated\n");
        std::abort();
    }
    char name[64];
    // Copies the name into a 64-byte buffer so that the sanitizers watch the copy; the result
    // itself is not checked.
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

// Builds the first seed with the game's own writer: a known name, counters and a reserved area
// filled with i cast to unsigned char (0, 1, ..., 255, then 0 again). The file is read back whole,
// and an unopened file gives empty bytes, which main's size check rejects.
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

// Private folder of the holemap run, holding the loose map and the one-member archive rebuilt for
// each input.
std::string gFolder;

// Reads the map as a loose file and as an archive member; both must agree,
// and a map read whole must hold fields within their ranges.
bool ReadHoleMap(const Bytes& input)
{
    const std::string loose = gFolder + "/map.txt";
    FILE* f = std::fopen(loose.c_str(), "wb");
    if (!f) {
        std::perror(loose.c_str());
        std::exit(1);
    }
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    // Each reading gets its own fresh g_hole, so the loose result and the archived result cannot
    // share state.
    g_hole a(nullptr, g_hole_character_boy, g_hole_ball_normal, nullptr);
    const f_resource_result ra = a.ReadTxt(loose.c_str());

    const std::string tar = gFolder + "/maps.tar";
    // The same bytes become the only member of a tar archive, so the archive path of ReadTxt sees
    // exactly what the loose path saw.
    if (!tar_writer::Write(tar, {{"fuzzed-map.txt", input}})) {
        std::fprintf(stderr, "game_fuzz: cannot write %s\n", tar.c_str());
        std::exit(1);
    }
    if (f_resource::AddArchive(tar.c_str()) != f_resource_ok) {
        std::fprintf(stderr, "game_fuzz: the archive was not taken\n");
        std::abort();
    }
    g_hole b(nullptr, g_hole_character_boy, g_hole_ball_normal, nullptr);
    const f_resource_result rb = b.ReadTxt("fuzzed-map.txt");
    // The archive just added is taken as the tail of _lArchives and removed and freed before the
    // next input adds its own.
    f_resource* archive = f_resource::_lArchives.GetTail();
    f_resource::_lArchives.Remove(archive);
    delete archive;

    if (ra != rb) {
        std::fprintf(stderr, "game.fuzz.holemap: loose %d, archived %d\n", ra, rb);
        std::abort();
    }
    // Only success and a bad-format result are accepted; anything else, such as not found, aborts.
    if (ra != f_resource_ok && ra != f_resource_bad_format) {
        std::fprintf(stderr, "game.fuzz.holemap: result %d\n", ra);
        std::abort();
    }
    if (ra == f_resource_ok) {
        // For a map read whole: par 1–99, cells 5–30, angle 0–359, and a non-empty tile sheet name
        // with a zero inside its array.
        bool sound = a.par >= 1 && a.par <= 99 && a.cells >= 5 && a.cells <= 30 && a.angle >= 0 && a.angle < 360 &&
                     a.tileSheetName[0] && std::memchr(a.tileSheetName, '\0', sizeof a.tileSheetName);
        // Every tile of the cells × cells grid must be in rows 0–3, or in row 4 at columns 0–3.
        // With cells 5 that is 25 tiles, and the loops stop at the first bad one.
        for (int y = 0; y < a.cells && sound; y++)
            for (int x = 0; x < a.cells && sound; x++)
                sound = g_hole::TileRow(a.GetTile(x, y)) <= 3 ||
                        (g_hole::TileRow(a.GetTile(x, y)) == 4 && g_hole::TileColumn(a.GetTile(x, y)) < 4);
        if (!sound) {
            std::fprintf(stderr, "game.fuzz.holemap: a field out of its range\n");
            std::abort();
        }
    }
    return true;
}

// The generated maps, read from the game's archive.
std::vector<Bytes> GeneratedMaps()
{
    std::vector<Bytes> maps;
    if (f_resource::AddArchive(FAIRLOFT_DATA_ORB) != f_resource_ok)
        return maps;
    for (const char* pattern : {"hole%d.txt", "holeb%d.txt", "holec%d.txt"})
        for (int n = 1; n <= 18; n++) {
            char name[32];
            std::snprintf(name, sizeof name, pattern, n);
            f_resource r;
            if (r.Open(name, f_resource_mode_read) != f_resource_ok || r.GetLength() <= 0)
                continue;
            Bytes bytes(static_cast<size_t>(r.GetLength()), '\0');
            if (r.Read(bytes.data(), bytes.size()) == f_resource_ok)
                maps.push_back(bytes);
        }
    f_resource* archive = f_resource::_lArchives.GetTail();
    f_resource::_lArchives.Remove(archive);
    delete archive;
    return maps;
}

int RunHoleMaps(int argc, char** argv)
{
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folderText = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/game-fuzz-maps-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it is given the string's own writable buffer.
    char* folder = folderText.data();
    if (!mkdtemp(folder))
        return 1;
    gFolder = folder;
    testkit::MutationRun run;
    run.name = "game.fuzz.holemap";
    run.regressFolder = std::string(GAME_FUZZ_REGRESS) + "/holemap";
    run.maxSeconds = 20;
    run.maxInputs = 5000;
    run.maxSize = 80 * 1024;
    run.seeds = GeneratedMaps();
    // Fewer maps means a missing archive or map, and fuzzing from a partial seed set is refused.
    if (run.seeds.size() != 54) {
        std::fprintf(stderr, "game_fuzz: %zu generated maps found, 54 expected\n", run.seeds.size());
        return 1;
    }
    // Tokens around 32-bit limits and the cell bounds, separators, path pieces, a zero byte and an
    // 1100-byte run.
    run.tokens = {"\n", " ", ",", "-", "2147483648", "-2147483649", "99999999999", "30", "31", "4", "100", "..",
                  "/", "9", "q", "P", std::string(1, '\0'), std::string(1100, 's'), "00a ", "04a"};
    run.target = ReadHoleMap;
    const int result = testkit::runMutation(run, argc, argv);
    std::error_code ignored;
    // The folder is removed whatever the run returned; errors are ignored.
    std::filesystem::remove_all(folder, ignored);
    return result;
}

f_display* gDisplay = nullptr;
// Given to the client and looked for in data1 of the user event, which tells its reply
// notification apart from other events.
constexpr unsigned long kNotifyReply = 6;

// Takes events until the client's notification; false after a minute (the
// client gives up after 30 s).
bool WaitForReply()
{
    const Uint32 start = SDL_GetTicks();
    // Unsigned subtraction of Uint32 ticks stays correct across wraparound.
    while (SDL_GetTicks() - start < 60000) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_USEREVENT && e.user.code == 2 &&
                reinterpret_cast<uintptr_t>(e.user.data1) == kNotifyReply)
                return true;
        // A 1 ms sleep between polls keeps the loop from spinning.
        SDL_Delay(1);
    }
    return false;
}

void Fail(const char* why)
{
    // Aborting lets the run record the input that caused the failure.
    std::fprintf(stderr, "game.fuzz.http: %s\n", why);
    std::abort();
}

// One exchange as the game makes it: the local server sends the input as the
// whole reply (status line, headers, body) and closes the connection.
bool ExchangeReply(const Bytes& input)
{
    test_http_server::reply r;
    r.useRaw = true;
    r.raw = input;
    // The server is given one reply whose raw bytes are the input, unchanged.
    test_http_server server({r});
    f_httpclient client(gDisplay, kNotifyReply);
    if (client.Connect(server.GetHost().c_str()) != 0 ||
        client.Request(f_http_method_post_form, "/fairloft_score.php", "player=P&mode=3") != 0)
        Fail("the request did not start");
    if (!WaitForReply())
        Fail("no notification");
    unsigned char* data = nullptr;
    // length starts non-zero, so a result of 2 that leaves it untouched is caught by the length !=
    // 0 check below.
    unsigned long length = 12345;
    const int result = client.GetRequestResult(data, length);
    if (result != 0 && result != 2)
        Fail("a result other than 0 or 2 from a server that listens");
    // Result 0 must hand over a buffer of at most kMaxReply bytes; result 2 must hand over no
    // buffer and a length of 0.
    if (result == 0 ? (!data || length > f_httpclient::kMaxReply) : (data || length != 0))
        Fail("the reply's bytes do not match the result");
    // A copy reads every byte, so a buffer shorter than its length shows
    // under AddressSanitizer.
    const Bytes copy = data ? Bytes(reinterpret_cast<const char*>(data), length) : Bytes();
    const g_game::publish_status status = g_game::GetPublishStatus(result, data, length);
    // Published exactly when the result is 0 and the body starts with "!0". Text 93 and colour
    // 0xFFFFFF must both hold then and neither otherwise, and any text must be 93, 95, 97 or 98.
    const bool published = result == 0 && length >= 2 && data[0] == '!' && data[1] == '0';
    if ((status.text == 93) != published || (status.colour == 0xFFFFFF) != published ||
        (status.text != 93 && status.text != 95 && status.text != 97 && status.text != 98) ||
        copy.size() != length)
        Fail("a status outside the table");
    // The caller frees the reply buffer with delete[].
    delete[] data;
    client.Disconnect();
    return true;
}

// Seeds cover a published reply, other bodies, an empty body, and bodies of exactly kMaxReply
// bytes and one byte more, with and without Content-Length. They also cover other statuses, a
// chunked reply, a reply cut to 20 bytes and an empty input.
std::vector<Bytes> ReplySeeds()
{
    auto reply = [](const char* status, const Bytes& body, bool withLength) {
        Bytes out = std::string("HTTP/1.0 ") + status + "\r\nContent-Type: text/plain\r\n";
        if (withLength)
            out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return out + "\r\n" + body;
    };
    const Bytes full(f_httpclient::kMaxReply, '!');
    const Bytes over(f_httpclient::kMaxReply + 1, '0');
    return {reply("200 OK", "!0", true),
            reply("200 OK", "!2", false),
            reply("201 Created", "!3", true),
            reply("200 OK", "", true),
            reply("200 OK", full, true),
            reply("200 OK", over, true),
            reply("200 OK", over, false),
            reply("500 Internal Server Error", "!0", true),
            reply("302 Found", "!0", true).insert(9, "Location: /elsewhere\r\n"),
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n!0\r\n0\r\n\r\n",
            reply("200 OK", "!0", true).substr(0, 20),
            Bytes()};
}

int RunReplies(int argc, char** argv)
{
    // The dummy video driver lets SDL start without a screen; the 0 keeps a driver already set in
    // the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0)
        return 1;
    gDisplay = new f_display("fuzz", 64, 64);
    testkit::MutationRun run;
    run.name = "game.fuzz.http";
    run.regressFolder = std::string(GAME_FUZZ_REGRESS) + "/http";
    run.maxSeconds = 60;
    run.maxInputs = 300;
    run.hangMilliseconds = 20000;
    // Room for a body one byte past kMaxReply plus 512 bytes of status line and headers.
    run.maxSize = f_httpclient::kMaxReply + 1 + 512;
    run.seeds = ReplySeeds();
    run.tokens = {"\r\n", "\r\n\r\n", "HTTP/1.1 ", "HTTP/1.0 ", "200 ", "204 ", "299 ", "300 ", "100 Continue\r\n\r\n",
                  "Content-Length: ", "Content-Length: 99999999999999999999\r\n", "Content-Length: -1\r\n",
                  "Transfer-Encoding: chunked\r\n", "Content-Encoding: gzip\r\n", "Connection: keep-alive\r\n",
                  "!0", "!2", "!3", "%s%n", std::string(1, '\0'), std::string(4096, 'h')};
    run.target = ExchangeReply;
    const int result = testkit::runMutation(run, argc, argv);
    // The display made after SDL_Init is deleted before SDL_Quit.
    f_httpclient::Cleanup();
    delete gDisplay;
    SDL_Quit();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Each run gets the arguments after the program name and the target: seed, inputs, seconds.
    if (argc >= 2 && std::strcmp(argv[1], "holemap") == 0)
        return RunHoleMaps(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "http") == 0)
        return RunReplies(argc - 2, argv + 2);
    if (argc < 2 || std::strcmp(argv[1], "settings") != 0) {
        std::fprintf(stderr, "usage: game_fuzz settings|holemap|http [seed] [inputs] [seconds]\n");
        return 2;
    }
    const char* tmpdir = std::getenv("TMPDIR");
    std::string homeText = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/game-fuzz-XXXXXX";
    char* home = homeText.data();
    if (!mkdtemp(home))
        return 1;
    // Pointing HOME at the new folder makes the game read and write its settings there, for this
    // process only.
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
    // Any size other than 2096 bytes means WriteSettings did not produce the expected file, so the
    // run stops.
    if (record.size() != 2096) {
        std::fprintf(stderr, "game_fuzz: the seed record was not written\n");
        return 1;
    }
    // The full record, its first 6 bytes as a short file, and an empty file.
    run.seeds = {record, record.substr(0, 6), Bytes()};
    // Four-byte patterns of zeros, ones and high-bit values, plus a 1024-byte run as long as the
    // reserved area.
    run.tokens = {std::string("\0\0\0\0", 4), "\xFF\xFF\xFF\xFF", "\x7F\xFF\xFF\xFF", std::string("\x80\0\0\0", 4),
                  std::string("\0\0\0\x0F", 4), std::string(1024, 'x')};
    run.target = ReadSettings;
    const int result = testkit::runMutation(run, argc - 2, argv + 2);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
