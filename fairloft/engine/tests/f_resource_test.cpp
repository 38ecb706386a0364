/*
 * Tests f_resource, a read-only stream that reports outcomes as result codes, and
 * f_resource_archive, which finds a tar member by name and opens it as an f_resource limited to
 * that member's bytes. tar_writer builds archives in memory, and test_folder writes them to a
 * temporary folder. f_resource::Open searches archives registered with AddArchive before it falls
 * back to a loose file. The cases cover malformed tar headers, seek and read bounds, separate
 * positions for several open members, lookups from two threads, and paths that are not regular
 * files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "f_resource.h"
#include "f_resource_archive.h"
#include "tar_writer.h"
#include "test_files.h"

namespace {

using members = std::vector<tar_writer::member>;

// Reads n bytes in one call. A length of zero skips the call because Read refuses it, and a
// failure becomes a marker string so the mismatch is readable.
std::string ReadAll(f_resource& r, unsigned long n)
{
    std::string out(n, '\0');
    if (n && r.Read(out.data(), n) != f_resource_ok)
        return "<read failed>";
    return out;
}

// A tar header whose size field holds the given 12 bytes.
std::string HeaderWithSize(const std::string& name, const std::string& sizeField)
{
    // The tar size field is the 12 bytes at offset 124, so only the size changes and the rest of
    // the header stays valid.
    std::string h = tar_writer::Header({name, "", '0'});
    h.replace(124, 12, sizeField);
    return h;
}

} // namespace

// "    0000003 " is octal 3, followed by 509 padding bytes that fill a 512-byte block.
// "00000010000" is octal 4096, far more than the three bytes that follow. "77777777777" makes
// member "a" run past the file before "z" can be reached.
TEST(ResourceArchiveTest, MemberLookupCases)
{
    // Two zero 512-byte blocks, the tar end-of-archive marker, added after the hand-made headers.
    const std::string twoBlocks(1024, '\0');
    struct
    {
        const char* what;
        std::string archive;
        const char* name;
        // 0 means the member opens; the other values are the nonzero result codes expected.
        int result;
        std::string data; // the member's bytes on success
    } cases[] = {
        {"letter case differs", tar_writer::Build({{"Hole1.TXT", "par 3"}}), "hole1.txt", 0, "par 3"},
        {"a folder of the name is skipped", tar_writer::Build({{"pic", "", '5'}, {"pic", "abc"}}), "pic", 0, "abc"},
        {"after a 1-byte member and its padding", tar_writer::Build({{"a", "x"}, {"b", "hello"}}), "b", 0, "hello"},
        {"a missing name", tar_writer::Build({{"a", "x"}}), "z", 104, ""},
        {"no end block", tar_writer::Build({{"a", "x"}}).substr(0, 1024), "z", 106, ""},
        {"a header read short", tar_writer::Build({{"a", "x"}}).substr(0, 1024 + 100), "z", 106, ""},
        {"size with leading spaces and a space end", HeaderWithSize("s", "    0000003 ") + "abc" + std::string(509, '\0') + twoBlocks, "s", 0, "abc"},
        {"size not octal", HeaderWithSize("s", std::string("0000000008\0\0", 12)) + twoBlocks, "s", 107, ""},
        {"size field of spaces only", HeaderWithSize("s", std::string(12, ' ')) + twoBlocks, "s", 107, ""},
        {"member data past the end", HeaderWithSize("s", std::string("00000010000", 12)) + "abc", "s", 107, ""},
        {"a member before it runs past the end", HeaderWithSize("a", std::string("77777777777", 12)) + twoBlocks, "z", 107, ""},
        {"a 100-byte name without NUL", tar_writer::Build({{std::string(100, 'n'), "long"}}), nullptr, 0, "long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_folder folder;
        f_resource_archive archive;
        ASSERT_EQ(archive.Open(folder.Write("a.tar", c.archive).c_str()), f_resource_ok);
        // A null name stands for 100 capital Ns. It matches the lowercase 100-byte member only if
        // the lookup ignores case and handles a name field with no NUL.
        const std::string name = c.name ? c.name : std::string(100, 'N');
        f_resource member;
        EXPECT_EQ(archive.OpenResource(name.c_str(), &member), c.result);
        EXPECT_EQ(member.IsOpen(), c.result == 0);
        if (c.result == 0) {
            EXPECT_EQ(ReadAll(member, c.data.size()), c.data);
        }
    }
}

TEST(ResourceTest, StreamCases)
{
    test_folder folder;
    const std::string loose = folder.Write("five", "12345");
    f_resource r;
    // An out-of-range mode is refused and leaves the stream closed.
    EXPECT_EQ(r.Open(loose.c_str(), static_cast<f_resource_mode>(1)), f_resource_bad_argument);
    EXPECT_FALSE(r.IsOpen());
    ASSERT_EQ(r.Open(loose.c_str(), f_resource_mode_read), f_resource_ok);
    EXPECT_EQ(r.Open(loose.c_str(), f_resource_mode_read), f_resource_wrong_state);
    char buffer[16] = {};
    // Reads of zero bytes and reads past the end (10 of 5 bytes) fail instead of returning a short
    // count.
    EXPECT_EQ(r.Read(buffer, 0), f_resource_read_failure);
    EXPECT_EQ(r.Read(buffer, 10), f_resource_read_failure);
    int at = -1;
    EXPECT_EQ(r.Tell(at), f_resource_ok);
    EXPECT_EQ(at, 0) << "a refused read moves nothing";
    // Two back from the end of five bytes is position 3, so the next two bytes are "45".
    EXPECT_EQ(r.Seek(f_resource_from_end, -2), f_resource_ok);
    EXPECT_EQ(r.Read(buffer, 2), f_resource_ok);
    EXPECT_EQ(std::string(buffer, 2), "45");
    EXPECT_EQ(r.Seek(static_cast<f_resource_whence>(3), 0), f_resource_bad_argument);
    r.Close();
    EXPECT_EQ(r.Read(buffer, 1), f_resource_wrong_state);
    EXPECT_EQ(r.Seek(f_resource_from_start, 0), f_resource_wrong_state);
    EXPECT_EQ(r.Tell(at), f_resource_wrong_state);
    EXPECT_EQ(r.Open(folder.Path("absent").c_str(), f_resource_mode_read), f_resource_not_found);
    EXPECT_EQ(r.Open(folder.Path("").c_str(), f_resource_mode_read), f_resource_not_found) << "a folder";
}

TEST(ResourceTest, AMemberIsConfinedToItsRange)
{
    test_folder folder;
    f_resource_archive archive;
    ASSERT_EQ(archive.Open(folder.Write("a.tar", tar_writer::Build({{"a", "x"}, {"b", "hello"}, {"c", "world"}})).c_str()),
              f_resource_ok);
    f_resource b;
    ASSERT_EQ(archive.OpenResource("b", &b), f_resource_ok);
    int at = -1;
    EXPECT_EQ(b.Tell(at), f_resource_ok);
    EXPECT_EQ(at, 0);
    // Seeking to the member's end gives its own size, 5, not an offset into the archive.
    EXPECT_EQ(b.Seek(f_resource_from_end, 0), f_resource_ok);
    EXPECT_EQ(b.Tell(at), f_resource_ok);
    EXPECT_EQ(at, 5);
    struct
    {
        f_resource_whence whence;
        int offset;
    } refused[] = {{f_resource_from_start, -1}, {f_resource_from_start, 6}, {f_resource_from_end, 1},
                   {f_resource_from_current, 1}, {f_resource_from_current, -6}};
    // From position 5, each refused offset lands outside 0..5: -1, 6, 5+1 from the end, 5+1 and
    // 5-6.
    for (const auto& s : refused) {
        EXPECT_EQ(b.Seek(s.whence, s.offset), f_resource_bad_argument) << s.whence << " " << s.offset;
        EXPECT_EQ(b.Tell(at), f_resource_ok);
        EXPECT_EQ(at, 5) << "a refused seek moves nothing";
    }
    // From 3, three bytes would reach 6, beyond the 5-byte member, even though padding bytes exist
    // there in the file.
    EXPECT_EQ(b.Seek(f_resource_from_start, 3), f_resource_ok);
    char buffer[8];
    EXPECT_EQ(b.Read(buffer, 3), f_resource_read_failure) << "past the member into the padding";
    // The refused read left the position at 3, so two bytes give "lo".
    EXPECT_EQ(b.Read(buffer, 2), f_resource_ok);
    EXPECT_EQ(std::string(buffer, 2), "lo");
}

TEST(ResourceTest, TwoMembersAndTheArchiveReadInterleaved)
{
    test_folder folder;
    f_resource_archive archive;
    ASSERT_EQ(archive.Open(folder.Write("a.tar", tar_writer::Build({{"b", "hello"}, {"c", "world"}})).c_str()),
              f_resource_ok);
    f_resource b, c;
    ASSERT_EQ(archive.OpenResource("b", &b), f_resource_ok);
    ASSERT_EQ(archive.OpenResource("c", &c), f_resource_ok);
    std::string got;
    char ch;
    // "hello" and "world" interleave into "hweolrllod" only if each member keeps its own position.
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(b.Read(&ch, 1), f_resource_ok);
        got += ch;
        ASSERT_EQ(c.Read(&ch, 1), f_resource_ok);
        got += ch;
        f_resource again; // a lookup in the middle moves neither member
        ASSERT_EQ(archive.OpenResource(i % 2 ? "b" : "c", &again), f_resource_ok);
    }
    EXPECT_EQ(got, "hweolrllod");
}

// A worker thread opens members (a tile sheet decoded ahead) while the
// game's thread opens others in the same archive: every lookup finds its own.
TEST(ResourceTest, LookupsFromTwoThreadsEachFindTheirMember)
{
    test_folder folder;
    members many;
    for (int i = 0; i < 40; i++)
        many.push_back({"m" + std::to_string(i), "data of " + std::to_string(i)});
    f_resource_archive archive;
    ASSERT_EQ(archive.Open(folder.Write("a.tar", tar_writer::Build(many)).c_str()), f_resource_ok);
    const auto lookups = [&archive](int first) {
        int wrong = 0;
        for (int round = 0; round < 300; round++) {
            // 7 and 40 share no factor, so each thread visits all 40 members. Starting at 39 and
            // 0, the threads always ask for different members in the same round; in round 1 they
            // ask for 6 and 7.
            const int i = (first + round * 7) % 40;
            const std::string name = "m" + std::to_string(i), data = "data of " + std::to_string(i);
            f_resource member;
            // The bool converts to 0 or 1, so wrong counts the failed or mismatched lookups.
            wrong += archive.OpenResource(name.c_str(), &member) != f_resource_ok || ReadAll(member, data.size()) != data;
        }
        return wrong;
    };
    std::future<int> worker = std::async(std::launch::async, lookups, 39);
    EXPECT_EQ(lookups(0), 0);
    EXPECT_EQ(worker.get(), 0);
}

TEST(ResourceTest, OpenLooksInTheRegisteredArchivesThenTheLooseFile)
{
    test_folder folder;
    // Member names unique to this test: registered archives stay for the
    // whole test program.
    const std::string good = folder.Write("good.tar", tar_writer::Build({{"Order-Member", "from the archive"}}));
    // The first 1024 bytes hold the header and data block of "x" but no end block, so AddArchive
    // accepts the file while lookups in it fail.
    const std::string broken = folder.Write("broken.tar", tar_writer::Build({{"x", "y"}}).substr(0, 1024));
    EXPECT_EQ(f_resource::AddArchive(folder.Path("missing.tar").c_str()), f_resource_not_found);
    ASSERT_EQ(f_resource::AddArchive(broken.c_str()), f_resource_ok);
    ASSERT_EQ(f_resource::AddArchive(good.c_str()), f_resource_ok);

    f_resource r;
    // The lowercase name finds "Order-Member" in good.tar after the lookup in the broken archive
    // fails.
    ASSERT_EQ(r.Open("order-member", f_resource_mode_read), f_resource_ok);
    EXPECT_EQ(ReadAll(r, 16), "from the archive");
    r.Close();
    // Not in any archive (the broken one fails its lookup): the loose file.
    const std::string loose = folder.Write("order-loose", "loose");
    ASSERT_EQ(r.Open(loose.c_str(), f_resource_mode_read), f_resource_ok);
    EXPECT_EQ(ReadAll(r, 5), "loose");
}

TEST(ResourceTest, OnlyARegularFileIsOpenedAndNothingWaitsForAWriter)
{
    test_folder folder;
    const std::string fifo = folder.Path("data.orb");
    // Opening a FIFO for reading normally blocks until a writer appears, so the cases expect a
    // result code rather than a wait.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct
    {
        const char* what;
        std::string path;
        bool archive;
        int result;
    } cases[] = {
        {"a FIFO as a loose file", fifo, false, f_resource_read_failure},
        {"a FIFO as the archive", fifo, true, f_resource_read_failure},
        {"a character device", "/dev/null", false, f_resource_read_failure},
        {"a folder", folder.Path(""), false, f_resource_not_found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The open runs on another thread, so a hang can be cut off after 20 seconds instead of
        // stalling the test program.
        auto opened = std::async(std::launch::async, [&c] {
            if (c.archive)
                return int(f_resource::AddArchive(c.path.c_str()));
            f_resource r;
            return int(r.Open(c.path.c_str(), f_resource_mode_read));
        });
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the blocked open go on, so that the test ends.
            int writer = open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            opened.wait();
            // A nonblocking write open of a FIFO fails when no reader has it open, so the
            // descriptor is closed only if one was obtained.
            if (writer >= 0)
                close(writer);
            ADD_FAILURE() << "the open waited for a writer";
            continue;
        }
        EXPECT_EQ(opened.get(), c.result);
    }
}
