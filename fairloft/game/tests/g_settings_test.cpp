// The settings record and its file in a temporary home folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "g_settings.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Creates or truncates the file and writes exactly these bytes, with no newline translation.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, sorted: a save leaves no temporary file behind.
std::string Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

// The four bytes of v with the most significant first, as the settings file stores its integers:
// 41 gives 00 00 00 29, and -1 gives four 0xff bytes.
std::string BigEndian(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    return {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

class SettingsTest : public ::testing::Test
{
protected:
    // Points HOME at a fresh folder for each test, so the settings path resolves inside it; the
    // old value, or its absence, is kept for TearDown.
    void SetUp() override
    {
        if (const char* h = std::getenv("HOME")) {
            hadHome = true;
            oldHome = h;
        }
        home = MakeTestFolder();
        // A fatal failure here ends SetUp before HOME is changed.
        ASSERT_FALSE(home.empty());
        setenv("HOME", home.c_str(), 1);
        folder = home + "/.fairloft";
        file = folder + "/settings";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The owner gets full rights back first, since a test may leave the folder at mode 0500,
        // where remove_all could not delete the file inside.
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(home, ignored);
        if (hadHome)
            setenv("HOME", oldHome.c_str(), 1);
        else
            unsetenv("HOME");
    }
    // Creates the settings folder as needed, then puts the given bytes in place as the settings
    // file.
    void WriteFile(const std::string& bytes)
    {
        fs::create_directories(folder);
        WriteAll(file, bytes);
    }
    // A file read into a fresh record; the error stream's text in err.
    void Read(g_settings& s, std::string& err)
    {
        ::testing::internal::CaptureStderr();
        s.ReadSettings();
        err = ::testing::internal::GetCapturedStderr();
    }

    std::string home, folder, file;
    bool hadHome = false;
    std::string oldHome;
};

// Every field after the counter and name must keep its default: character and ball 0, sound 1,
// each look all ones, and a zeroed reserved block.
void ExpectDefaultsAfterCounter(const g_settings& s)
{
    EXPECT_EQ(s.nCharacter, 0);
    EXPECT_EQ(s.nBall, 0);
    EXPECT_EQ(s.nSound, 1);
    for (const g_hole_charsettings& c : s.charSettings) {
        EXPECT_EQ(c.body, 1);
        EXPECT_EQ(c.hair, 1);
        EXPECT_EQ(c.skin, 1);
        EXPECT_EQ(c.outfit, 1);
    }
    for (unsigned char b : s.reserved)
        ASSERT_EQ(b, 0);
}

} // namespace

TEST_F(SettingsTest, ShortFilesFillOnlyWholeFields)
{
    // The name field holds 1024 bytes, so a name filling it without a NUL keeps only 1023
    // characters and the terminator.
    const std::string name1023(1023, 'n');
    struct
    {
        const char* what;
        bool exists;
        std::string bytes;
        int32_t counter;
        std::string name;
    } cases[] = {
        {"no file", false, "", 1, ""},
        {"empty file", true, "", 1, ""},
        {"counter cut short keeps its value", true, std::string("\0\0\7", 3), 1, ""},
        {"6 bytes: the counter and two name bytes", true, BigEndian(41) + "Jo", 41, "Jo"},
        {"a name without NUL is cut at 1023", true, BigEndian(2) + std::string(1024, 'n'), 2, name1023},
    };
    // Each case starts without a settings folder, so no file from an earlier case leaks into the
    // next.
    for (const auto& c : cases) {
        fs::remove_all(folder);
        if (c.exists)
            WriteFile(c.bytes);
        g_settings s;
        std::string err;
        Read(s, err);
        // The counter is taken only when all four of its bytes are there: the 3-byte file leaves
        // the default 1, while 6 bytes give counter 41 and the partial name "Jo".
        EXPECT_EQ(s.nSaveCounter, c.counter) << c.what;
        EXPECT_EQ(std::string(s.szPlayerName), c.name) << c.what;
        ExpectDefaultsAfterCounter(s);
        EXPECT_EQ(err, "") << c.what;
        // An 8-byte buffer receives at most 7 characters and a terminator, so "Jo" comes back
        // whole and the long name as its first 7 letters.
        char buf[8];
        s.GetPlayerName(buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.name.substr(0, 7)) << c.what;
    }
}

TEST_F(SettingsTest, AWholeRecordRoundTripsAndTheCounterGrowsPerSave)
{
    g_settings s;
    s.ReadSettings();
    s.SetPlayerName("Ada");
    s.nCharacter = 1;
    s.nBall = 2;
    s.nSound = 0;
    const g_hole_charsettings looks[2] = {{2, 14, 3, 4}, {4, 7, 2, 1}};
    s.SetCharSettings(looks);
    // From the default counter of 1, two increments and saves leave 3 in the file.
    for (int run = 0; run < 2; run++) {
        s.nSaveCounter++;
        s.WriteSettings();
    }
    // The 2096 bytes are a 4-byte counter, a 1024-byte name, a 1024-byte reserved block, three
    // 4-byte choices at 2052, and two looks of four 4-byte fields at 2064.
    ASSERT_EQ(fs::file_size(file), 2096u);
    EXPECT_EQ(Names(folder), "settings");
    // The file must be 0600 and its folder 0700.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // The reserved block is the game's to keep, not to write: plant one.
    std::string bytes = ReadAll(file);
    EXPECT_EQ(bytes.substr(0, 4), BigEndian(3));
    EXPECT_EQ(bytes.substr(4, 4), std::string("Ada\0", 4));
    EXPECT_EQ(bytes.substr(2052, 12), BigEndian(1) + BigEndian(2) + BigEndian(0));
    EXPECT_EQ(bytes.substr(2064, 8), BigEndian(2) + BigEndian(14));
    // Offset 2092 = 2064 + 16 + 12 is the second look's outfit, which is 1.
    EXPECT_EQ(bytes.substr(2092, 4), BigEndian(1));
    // The reserved block gets a pattern no save writes, so the later comparison shows that a read
    // and a save carry it over unchanged.
    for (int i = 0; i < 1024; i++)
        bytes[1028 + i] = static_cast<char>(i * 7 + 1);
    WriteAll(file, bytes);

    g_settings t;
    t.ReadSettings();
    t.nSaveCounter++;
    t.WriteSettings();
    g_settings u;
    u.ReadSettings();
    // The planted file still held counter 3, so one more increment gives 4.
    EXPECT_EQ(u.nSaveCounter, 4);
    EXPECT_STREQ(u.szPlayerName, "Ada");
    EXPECT_EQ(u.nCharacter, 1);
    EXPECT_EQ(u.nBall, 2);
    EXPECT_EQ(u.nSound, 0);
    g_hole_charsettings got[2];
    u.GetCharSettings(got);
    EXPECT_EQ(std::memcmp(got, looks, sizeof looks), 0);
    EXPECT_EQ(ReadAll(file).substr(1028, 1024), bytes.substr(1028, 1024));
}

TEST_F(SettingsTest, OutOfRangeLooksAreHandedOutAsOne)
{
    // 2064 zero bytes cover the counter, name, reserved block and choices; the eight values after
    // them are the two looks.
    std::string bytes(2064, '\0');
    for (int32_t v : {0, 15, 4, 5, -1, 14, 3, 4})
        bytes += BigEndian(v);
    WriteFile(bytes);
    g_settings s;
    s.ReadSettings();
    EXPECT_EQ(s.charSettings[0].hair, 15) << "the record keeps what was read";
    g_hole_charsettings got[2];
    s.GetCharSettings(got);
    // Each field outside its range comes out as 1 on its own: in the first look 0, 15, 4 and 5 all
    // do, while the second turns only its body of -1 into 1 and keeps 14, 3 and 4.
    const g_hole_charsettings want[2] = {{1, 1, 1, 1}, {1, 14, 3, 4}};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(got[i].body, want[i].body) << i;
        EXPECT_EQ(got[i].hair, want[i].hair) << i;
        EXPECT_EQ(got[i].skin, want[i].skin) << i;
        EXPECT_EQ(got[i].outfit, want[i].outfit) << i;
    }
}

TEST_F(SettingsTest, ThePathComesFromHomeThenThePasswordDatabase)
{
    // With HOME set the path is built on it; once HOME is unset, on the home folder that the
    // password database gives for the process's user.
    EXPECT_EQ(g_settings::GetSettingsPath(), home + "/.fairloft/settings");
    unsetenv("HOME");
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(g_settings::GetSettingsPath(), std::string(entry->pw_dir) + "/.fairloft/settings");
}

TEST_F(SettingsTest, AHomeLongerThanPathMaxIsAFailure)
{
    // "/tmp/" plus PATH_MAX characters cannot fit in a path buffer, so the path comes back empty.
    const std::string longHome = "/tmp/" + std::string(PATH_MAX, 'h');
    setenv("HOME", longHome.c_str(), 1);
    EXPECT_EQ(g_settings::GetSettingsPath(), "");
    g_settings s;
    s.nBall = 2;
    std::string err;
    Read(s, err);
    // The failed read leaves the record as it was, ball choice 2 included, and writes its reason
    // to standard error.
    EXPECT_EQ(s.nBall, 2);
    EXPECT_NE(err.find("the path is too long"), std::string::npos) << err;
    ::testing::internal::CaptureStderr();
    s.WriteSettings();
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot save the settings file"), std::string::npos) << err;
}

TEST_F(SettingsTest, ALinkedSettingsFolderIsNotFollowed)
{
    const std::string elsewhere = home + "/elsewhere";
    fs::create_directories(elsewhere);
    // A full 2096-byte record with counter 9 and a name, so a followed link would show up as those
    // values.
    std::string record = BigEndian(9) + "Mallory";
    record.resize(2096, '\0');
    WriteAll(elsewhere + "/settings", record);
    fs::create_directory_symlink(elsewhere, folder);

    g_settings s;
    std::string err;
    Read(s, err);
    // The link is refused: the record keeps the default counter 1 and an empty name, and the error
    // names the settings path.
    EXPECT_EQ(s.nSaveCounter, 1);
    EXPECT_STREQ(s.szPlayerName, "");
    EXPECT_NE(err.find(file), std::string::npos) << err;

    ::testing::internal::CaptureStderr();
    s.WriteSettings();
    err = ::testing::internal::GetCapturedStderr();
    // The save refuses as well, and the linked-to folder keeps only its original, unchanged file.
    EXPECT_EQ(err, "Fairloft: cannot save the settings file " + file + ": not a folder\n");
    EXPECT_EQ(ReadAll(elsewhere + "/settings"), record);
    EXPECT_EQ(Names(elsewhere), "settings");

    // A linked file inside a real folder is not followed either.
    fs::remove(folder);
    fs::create_directories(folder);
    fs::create_symlink(elsewhere + "/settings", file);
    Read(s, err);
    EXPECT_STREQ(s.szPlayerName, "");
    EXPECT_NE(err.find(file), std::string::npos) << err;
}

// Root writes into read-only folders, so the save runs as an ordinary user
// in a child process when the tests run as root.
TEST_F(SettingsTest, ASaveIntoAReadOnlyFolderKeepsTheOldFile)
{
    g_settings s;
    s.SetPlayerName("old");
    s.WriteSettings();
    const std::string old = ReadAll(file);
    // The first save creates the folder and a full record, which the failing save must leave
    // intact.
    ASSERT_EQ(old.size(), 2096u);
    // The child exits 0 only if the old bytes and a lone settings file remain, and its error
    // output must name the file and the system's reason.
    EXPECT_EXIT(
        {
            if (geteuid() == 0) {
                // Home, folder and file all pass to that user, so once rights are dropped it can
                // still reach the folder and change its mode; exit codes 2 and 3 set a failed
                // setup apart from a failed check.
                const uid_t nobody = 65534;
                for (const std::string& p : {home, folder, file})
                    if (chown(p.c_str(), nobody, nobody) != 0)
                        _exit(2);
                if (setgid(nobody) != 0 || setuid(nobody) != 0)
                    _exit(3);
            }
            chmod(folder.c_str(), 0500);
            s.SetPlayerName("new");
            s.WriteSettings();
            _exit(ReadAll(file) == old && Names(folder) == "settings" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "cannot save the settings file .*/.fairloft/settings: Permission denied");
}
