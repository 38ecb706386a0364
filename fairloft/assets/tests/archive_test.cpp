/*
 * Checks the generated data.orb archive and the data folder around it. Members parses the archive
 * as a tar stream of 512-byte blocks into header fields and contents, and FormAndMembers checks
 * each member's fields, its name and its bytes against the staging folder. The other tests check
 * the data folder's exact listing, read every member back through f_resource (which needs the
 * archive already added, as the global environment does before any test), and rerun the generator
 * executable twice into a temporary folder to compare both outputs with the build's trees byte for
 * byte.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "assets_files.h"
#include "f_resource.h"

using namespace assets_files;

namespace {

// One ustar header as read: text fields are cut at their first NUL, type is the raw typeflag byte,
// and size is decoded from octal.
struct header
{
    // Mode, uid, gid and mtime stay as octal text; the tests decode them with strtoul base 8.
    std::string name, mode, uid, gid, mtime, magic;
    char type;
    size_t size;
};

// The archive's members, in order; empty with a message on a bad form.
std::vector<std::pair<header, std::string>> Members(const std::string& tar, std::string& error)
{
    std::vector<std::pair<header, std::string>> out;
    // Offset of the current header block; it only ever moves forward by whole 512-byte blocks.
    size_t at = 0;
    // Reads a field of the current header (the lambda sees `at` by reference, so it follows the
    // loop) and drops everything from the first NUL, so a 100-byte name field holding "ball.3ds"
    // and padding gives "ball.3ds".
    auto field = [&](size_t offset, size_t length) {
        std::string f = tar.substr(at + offset, length);
        return f.substr(0, f.find('\0'));
    };
    while (true) {
        // A header must fit whole; a stream that runs out before any all-zero block is rejected
        // with an empty list.
        if (at + 512 > tar.size()) {
            error = "no end blocks";
            return {};
        }
        // The first all-zero block ends the member list.
        if (tar.compare(at, 512, std::string(512, '\0')) == 0)
            break;
        // Standard ustar offsets: name 0, mode 100, uid 108, gid 116, size 124 as 12 octal digits,
        // mtime 136, typeflag 156, magic 257; text that is not octal yields a size of 0.
        header h{field(0, 100), field(100, 8), field(108, 8), field(116, 8), field(136, 12), field(257, 6),
                 tar[at + 156], std::strtoul(field(124, 12).c_str(), nullptr, 8)};
        if (at + 512 + h.size > tar.size()) {
            error = "member " + h.name + " runs past the end";
            return {};
        }
        out.emplace_back(h, tar.substr(at + 512, h.size));
        // Contents are padded to whole blocks: a 700-byte member takes (700 + 511) / 512 * 512 =
        // 1024 bytes, so the next header lies 1536 bytes further on.
        at += 512 + (h.size + 511) / 512 * 512;
    }
    // Exactly one more zero block must follow and nothing after it; the members are still
    // returned, with only the error set.
    if (tar.size() != at + 1024 || tar.compare(at, 1024, std::string(1024, '\0')) != 0)
        error = "the archive does not end with exactly two zero blocks";
    return out;
}

} // namespace

TEST(Archive, FormAndMembers)
{
    std::string error;
    // An empty error means the whole stream parsed and ended correctly.
    const auto members = Members(ReadWhole(DataDir() + "/data.orb"), error);
    EXPECT_EQ(error, "");
    std::vector<std::string> names;
    for (const auto& [h, data] : members) {
        SCOPED_TRACE(h.name);
        names.push_back(h.name);
        EXPECT_EQ(h.type, '0');
        EXPECT_LE(h.name.size(), 100u);
        // Names are stored bare, with no leading "./".
        EXPECT_NE(h.name.substr(0, 2), "./");
        // Mode 0644, owner 0 and time 0 on every member keep the archive's bytes independent of
        // who builds it and when.
        EXPECT_EQ(std::strtoul(h.mode.c_str(), nullptr, 8), 0644u);
        EXPECT_EQ(std::strtoul(h.uid.c_str(), nullptr, 8), 0u);
        EXPECT_EQ(std::strtoul(h.gid.c_str(), nullptr, 8), 0u);
        EXPECT_EQ(std::strtoul(h.mtime.c_str(), nullptr, 8), 0u);
        EXPECT_EQ(h.magic, "ustar");
        // Only the font keeps its capitals; every other member name must be lower case.
        if (h.name != "SFMincedMeat.ttf") {
            for (char c : h.name)
                EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(data, ReadWhole(StagingDir() + "/" + h.name)) << "differs from the staged file";
    }
    // Sorted, exactly the expected set: no module or effect inside.
    EXPECT_EQ(names, ArchiveNames());
}

TEST(Archive, DataFolderHoldsTheArchiveAndTheLooseFiles)
{
    std::vector<std::string> expected = LooseNames();
    expected.push_back("data.orb");
    std::sort(expected.begin(), expected.end());
    // List sorts its result, so the expected names are sorted too; any extra or missing file in
    // the folder fails.
    EXPECT_EQ(List(DataDir()), expected);
    for (const std::string& name : LooseNames())
        EXPECT_EQ(ReadWhole(DataDir() + "/" + name), ReadWhole(StagingDir() + "/" + name)) << name;
    // The licence is copied unchanged from the configured source, and the font is staged
    // unchanged.
    EXPECT_EQ(ReadWhole(DataDir() + "/SFMincedMeat-LICENSE.txt"), ReadWhole(FAIRLOFT_FONT_LICENCE));
    EXPECT_EQ(ReadWhole(StagingDir() + "/SFMincedMeat.ttf"), ReadWhole(FAIRLOFT_FONT));
}

// Every member opens by name through the engine's resources and reads back
// the staged bytes.
TEST(Archive, MembersOpenThroughResources)
{
    for (const std::string& name : ArchiveNames()) {
        SCOPED_TRACE(name);
        f_resource r;
        ASSERT_EQ(r.Open(name.c_str(), f_resource_mode_read), f_resource_ok);
        // The size comes from seeking to the end and asking for the position; the rewind
        // afterwards is needed before reading from the start.
        int size = -1;
        ASSERT_EQ(r.Seek(f_resource_from_end, 0), f_resource_ok);
        ASSERT_EQ(r.Tell(size), f_resource_ok);
        ASSERT_EQ(r.Seek(f_resource_from_start, 0), f_resource_ok);
        const std::string staged = ReadWhole(StagingDir() + "/" + name);
        // Checked before Read so that the buffer is exactly the member's length.
        ASSERT_EQ(static_cast<size_t>(size), staged.size());
        std::string bytes(staged.size(), '\0');
        ASSERT_EQ(r.Read(bytes.data(), bytes.size()), f_resource_ok);
        EXPECT_EQ(bytes, staged);
        r.Close();
    }
}

// Two runs of the generators give byte-identical trees, identical to the
// build's.
TEST(Archive, GenerationIsDeterministic)
{
    const char* tmpdir = std::getenv("TMPDIR");
    // TMPDIR is used unless it is unset or empty.
    std::string patternText = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/fairloft-assets-XXXXXX";
    char* pattern = patternText.data();
    // mkdtemp rewrites the XXXXXX in place inside patternText's buffer, so root takes the created
    // folder's name.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    for (const char* run : {"/1", "/2"}) {
        // Arguments in order: hole designs, font, licence, then the staging and data folders of
        // this run, e.g. root/1-staging and root/1-data.
        const std::string command = std::string(FAIRLOFT_ASSETS_EXE) + " " + FAIRLOFT_HOLE_DESIGNS + " " +
                                    FAIRLOFT_FONT + " " + FAIRLOFT_FONT_LICENCE + " " + root + run + "-staging " +
                                    root + run + "-data";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Each run's staging and data folders must list the same names as the build's and hold the
    // same bytes in every file.
    for (const auto& [mine, folder] : {std::pair{std::string("-staging"), StagingDir()}, {"-data", DataDir()}}) {
        const auto names = List(folder);
        EXPECT_EQ(List(root + "/1" + mine), names);
        EXPECT_EQ(List(root + "/2" + mine), names);
        for (const std::string& n : names) {
            const std::string built = ReadWhole(folder + "/" + n);
            EXPECT_EQ(ReadWhole(root + "/1" + mine + "/" + n), built) << n;
            EXPECT_EQ(ReadWhole(root + "/2" + mine + "/" + n), built) << n;
        }
    }
    std::system(("rm -rf " + root).c_str());
}
