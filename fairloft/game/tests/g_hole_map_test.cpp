/*
 * Checks how g_hole::ReadTxt parses hole map text: a par line, a tile sheet name, N, a start
 * "x,y,aim" line, an exit "x,y,height,direction" line, then N rows of three-character cells. Map
 * and Head build such texts. ReadBoth reads each text once as a loose file and once as a member of
 * a newly registered tar archive, and expects the two to agree on the result and fields. Further
 * tests cover line scanning with FindNextLine and the generated maps in the test archive. The last
 * group covers g_game's par table: reading it from numbered files and filling it for a random
 * course.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "f_resource.h"
#include "g_game.h"
#include "g_hole.h"
#include "hole_test_data.h"
#include "tar_writer.h"
#include "test_files.h"
#include "test_screen.h"

namespace {

// A map of n × n plain cells with the given head lines; `rows` replaces the
// rows when given.
std::string Map(const std::string& head, int n, const std::string& rows = "")
{
    // When rows are given, n is not used and the text is taken as is.
    if (!rows.empty())
        return head + rows;
    std::string out = head;
    for (int y = 0; y < n; y++) {
        // Each cell is "00a", separated by one space with none before the first. Plain cells are
        // used so that only the head decides the result.
        for (int x = 0; x < n; x++)
            out += x ? " 00a" : "00a";
        out += "\n";
    }
    return out;
}

std::string Head(const std::string& par, const std::string& n, const std::string& start, const std::string& exit,
                 const std::string& sheet = "tiles1.png")
{
    // Lines come in the order the reader expects: par, sheet, N, start, exit. Each ends with a
    // newline.
    return par + "\n" + sheet + "\n" + n + "\n" + start + "\n" + exit + "\n";
}

struct map_case
{
    const char* name;
    std::string text;
    f_resource_result result;
};

std::vector<map_case> Cases()
{
    // Par 3 on a 5 × 5 map, with the start at (1, 3) aiming 0 and the exit at (3, 1) with height
    // 50 and direction 90.
    const std::string h5 = Head("3", "5", "1,3,0", "3,1,50,90");
    std::string rows5;
    // Five rows without spaces. They are used either as the whole grid or appended after one
    // replaced first row.
    for (int y = 0; y < 5; y++)
        rows5 += "00a00a00a00a00a\n";
    // These rows mark the accepted ranges at their edges. N runs from 5 to 30, par from 1 to 99,
    // exit height up to 100, and the sheet name up to 1023 characters. Texts over 64 KiB or
    // containing a NUL are rejected. Several ok rows hold six rows for N 5, so lines after the Nth
    // row are not read as cells.
    return {
        {"example", Map(h5, 5), f_resource_ok},
        {"cells without spaces", h5 + rows5, f_resource_ok},
        {"N 5", Map(Head("3", "5", "0,0,0", "4,4,0,0"), 5), f_resource_ok},
        {"N 30", Map(Head("3", "30", "29,29,0", "0,0,0,0"), 30), f_resource_ok},
        {"N 4", Map(Head("3", "4", "0,0,0", "0,0,0,0"), 4), f_resource_bad_format},
        {"N 31", Map(Head("3", "31", "0,0,0", "0,0,0,0"), 31), f_resource_bad_format},
        {"start x equal to N", Map(Head("3", "5", "5,0,0", "0,0,0,0"), 5), f_resource_bad_format},
        {"start y equal to N", Map(Head("3", "5", "0,5,0", "0,0,0,0"), 5), f_resource_bad_format},
        {"exit x equal to N", Map(Head("3", "5", "0,0,0", "5,0,0,0"), 5), f_resource_bad_format},
        {"negative exit y", Map(Head("3", "5", "0,0,0", "0,-1,0,0"), 5), f_resource_bad_format},
        {"exit height 101", Map(Head("3", "5", "0,0,0", "0,0,101,0"), 5), f_resource_bad_format},
        {"no newline after the last row", Map(h5, 5).substr(0, Map(h5, 5).size() - 1), f_resource_bad_format},
        {"a short row", Map(h5, 5, "00a00a00a00a00a\n00a00a00a00a\n" + rows5), f_resource_bad_format},
        {"a letter past p", Map(h5, 5, "00q00a00a00a00a\n" + rows5), f_resource_bad_format},
        {"tile row 4: conveyor directions a to d", Map(h5, 5, "04a04b04c04D00a\n" + rows5), f_resource_ok},
        {"tile row 4: no fifth conveyor direction", Map(h5, 5, "04e00a00a00a00a\n" + rows5), f_resource_bad_format},
        {"tile row 5", Map(h5, 5, "05a00a00a00a00a\n" + rows5), f_resource_bad_format},
        {"cell 57C: tile row 7 has no graphics", Map(h5, 5, "00a57C00a00a00a\n" + rows5), f_resource_bad_format},
        {"tile row 9", Map(h5, 5, "09a00a00a00a00a\n" + rows5), f_resource_bad_format},
        {"two spaces between cells", Map(h5, 5, "00a  00a00a00a00a\n" + rows5), f_resource_bad_format},
        {"par 0", Map(Head("0", "5", "0,0,0", "0,0,0,0"), 5), f_resource_bad_format},
        {"par 99", Map(Head("99", "5", "0,0,0", "0,0,0,0"), 5), f_resource_ok},
        {"par 100", Map(Head("100", "5", "0,0,0", "0,0,0,0"), 5), f_resource_bad_format},
        {"par past the int range", Map(Head("99999999999", "5", "0,0,0", "0,0,0,0"), 5), f_resource_bad_format},
        {"aim past the int range", Map(Head("3", "5", "0,0,2147483648", "0,0,0,0"), 5), f_resource_bad_format},
        {"direction past the int range", Map(Head("3", "5", "0,0,0", "0,0,0,-2147483649"), 5),
         f_resource_bad_format},
        {"missing exit direction", Map(Head("3", "5", "0,0,0", "0,0,0"), 5), f_resource_bad_format},
        {"space before a comma", Map(Head("3", "5", "0 ,0,0", "0,0,0,0"), 5), f_resource_bad_format},
        {"absolute sheet", Map(Head("3", "5", "0,0,0", "0,0,0,0", "/etc/passwd"), 5), f_resource_bad_format},
        {"sheet climbing out", Map(Head("3", "5", "0,0,0", "0,0,0,0", "x/../../t.png"), 5), f_resource_bad_format},
        {"sheet named with dots", Map(Head("3", "5", "0,0,0", "0,0,0,0", "a..b.png"), 5), f_resource_ok},
        {"sheet of 1023 characters", Map(Head("3", "5", "0,0,0", "0,0,0,0", std::string(1023, 's')), 5),
         f_resource_ok},
        {"sheet of 1024 characters", Map(Head("3", "5", "0,0,0", "0,0,0,0", std::string(1024, 's')), 5),
         f_resource_bad_format},
        {"empty", "", f_resource_bad_format},
        {"larger than 64 KiB", Map(h5, 5) + std::string(65536, '#'), f_resource_bad_format},
        {"a NUL inside", Map(h5, 5, std::string("00a00a\0", 7) + "00a00a00a\n" + rows5), f_resource_bad_format},
    };
}

class HoleMap : public ::testing::Test
{
protected:
    void SetUp() override { display = test_screen::GetDisplay(); }

    // Reads the map text as a loose file and as a member of an archive, and
    // expects the same result and fields from both.
    f_resource_result ReadBoth(const std::string& text, g_hole& loose)
    {
        static int serial = 0;
        // A new member name per call keeps each archive's member distinct from those registered by
        // earlier calls.
        const std::string member = "holemap-member-" + std::to_string(++serial) + ".txt";
        // The loose file is rewritten under the same name on every call.
        const std::string path = folder.Write("map.txt", text);
        const f_resource_result r = loose.ReadTxt(path.c_str());

        const std::string tar = folder.Write(member + ".tar", tar_writer::Build({{member, text}}));
        EXPECT_EQ(f_resource::AddArchive(tar.c_str()), f_resource_ok);
        g_hole archived(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
        // The archived copy is opened by its member name alone, not by a path, and must give the
        // same result as the loose read.
        EXPECT_EQ(archived.ReadTxt(member.c_str()), r);
        // Fields are compared only on success, since a failed read gives no fields to agree on.
        if (r == f_resource_ok) {
            EXPECT_EQ(archived.par, loose.par);
            EXPECT_EQ(archived.angle, loose.angle);
            EXPECT_EQ(archived.exitX, loose.exitX);
            EXPECT_EQ(std::memcmp(archived.tiles, loose.tiles, sizeof loose.tiles), 0);
        }
        return r;
    }

    f_display* display = nullptr;
    test_folder folder;
};

TEST_F(HoleMap, ResultsOfTheGrammarAndRanges)
{
    for (const map_case& c : Cases()) {
        SCOPED_TRACE(c.name);
        g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
        EXPECT_EQ(ReadBoth(c.text, hole), c.result);
    }
}

TEST_F(HoleMap, MissingMapGivesTheOpenResult)
{
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    EXPECT_EQ(hole.ReadTxt(folder.Path("none.txt").c_str()), f_resource_not_found);
    // When the file cannot be opened, par keeps the value -1.
    EXPECT_EQ(hole.par, -1);
}

TEST_F(HoleMap, FieldsOfAMap)
{
    // Cell (1, 3) lies on level 2 (digit 6 modulo 4); 53C is level 1 (5
    // modulo 4), row 3, column 2.
    const std::string text = Head("4", "5", "1,3,300", "3,1,100,90", "sheet.png") +
                             "00a 00a 00a 00a 00a\n"
                             "00a 12c 53C 00a 00a\n"
                             "00a 00a 00a 00a 00a\n"
                             "00a 63p 00a 00a 00a\n"
                             "00a 00a 00a 00a 00a trailing text\n";
    g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
    ASSERT_EQ(ReadBoth(text, hole), f_resource_ok);
    EXPECT_EQ(hole.par, 4);
    EXPECT_STREQ(hole.tileSheetName, "sheet.png");
    EXPECT_EQ(hole.cells, 5);
    EXPECT_EQ(hole.angle, 30);
    // Cells are 1060 units across and levels 159 units high. The start cell (1, 3), on level 2,
    // therefore gives x 1060, y 3180 and z 318.
    EXPECT_EQ(hole.ballSprite.x, 1060);
    EXPECT_EQ(hole.ballSprite.y, 3 * 1060);
    EXPECT_EQ(hole.ballSprite.z, 2 * 159);

    struct
    {
        int x, y, level, row, column;
    } cells[] = {{1, 1, 1, 2, 2}, {2, 1, 1, 3, 2}, {1, 3, 2, 3, 15}, {0, 0, 0, 0, 0}};
    for (const auto& c : cells) {
        const uint32_t t = hole.GetTile(c.x, c.y);
        EXPECT_EQ(g_hole::TileLevel(t), c.level) << c.x << "," << c.y;
        EXPECT_EQ(g_hole::TileRow(t), c.row) << c.x << "," << c.y;
        EXPECT_EQ(g_hole::TileColumn(t), c.column) << c.x << "," << c.y;
    }

    // Exit height 100: z 159 and r -530, so the exit lies across the cell's
    // origin; θ = 90 + 270 = 360 → 0.
    EXPECT_EQ(hole.exitZ, 159);
    // Exit cell (3, 1) at 1060 per cell, with the 530 offset taken off x.
    EXPECT_EQ(hole.exitX, 3 * 1060 - 530);
    EXPECT_EQ(hole.exitY, 1060);
    EXPECT_EQ(hole.exitDirection, 90);
}

TEST_F(HoleMap, ExitAndAimValues)
{
    struct
    {
        const char* start;
        const char* exit;
        int angle, exitX, exitY, exitZ;
    } cases[] = {
        {"0,0,300", "2,2,0,0", 30, 2120, 2120 - 530, 0},     // θ 270: r 530 toward -y
        {"0,0,-100", "2,2,0,-90", 350, 2120 - 530, 2120, 0}, // θ 180; a negative aim wraps
        {"0,0,-450", "2,2,50,90", 0, 2120 + 4, 2120, 79},    // z 79, r 530 - 526
        {"0,0,0", "2,2,0,810", 90, 2120 + 530, 2120, 0},     // θ 1080 wraps to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
        // Every case uses a 5 × 5 map with the exit cell at (2, 2), whose origin is 2120, 2120.
        // Only the start aim and the exit line change.
        ASSERT_EQ(ReadBoth(Map(Head("3", "5", c.start, c.exit), 5), hole), f_resource_ok);
        EXPECT_EQ(hole.angle, c.angle);
        EXPECT_EQ(hole.exitZ, c.exitZ);
        EXPECT_EQ(hole.exitX, c.exitX);
        EXPECT_EQ(hole.exitY, c.exitY);
    }
}

TEST_F(HoleMap, FindNextLineStaysInTheBuffer)
{
    char text[] = "ab\ncd\nef";
    const unsigned long size = sizeof text - 1;
    // The result is the character just past the next newline at or after the given position.
    // Starting on the newline itself at text + 2 therefore still gives text + 3.
    EXPECT_EQ(g_hole::FindNextLine(text, text, size), text + 3);
    EXPECT_EQ(g_hole::FindNextLine(text, text + 2, size), text + 3);
    EXPECT_EQ(g_hole::FindNextLine(text, text + 3, size), text + 6);
    // "ef" has no newline before the end, so the result is nullptr rather than a pointer past the
    // buffer.
    EXPECT_EQ(g_hole::FindNextLine(text, text + 6, size), nullptr);
    // A newline past the given size is not seen.
    EXPECT_EQ(g_hole::FindNextLine(text, text, 2), nullptr);
}

TEST_F(HoleMap, EveryGeneratedMapReads)
{
    hole_test_data::UseArchive();
    int maps = 0;
    // Three name patterns with holes 1 to 18 each give the 54 maps counted below. Every par must
    // lie between 2 and 5.
    for (const char* pattern : {"hole%d.txt", "holeb%d.txt", "holec%d.txt"})
        for (int n = 1; n <= 18; n++) {
            char name[32];
            std::snprintf(name, sizeof name, pattern, n);
            SCOPED_TRACE(name);
            g_hole hole(display, g_hole_character_boy, g_hole_ball_normal, nullptr);
            ASSERT_EQ(hole.ReadTxt(name), f_resource_ok);
            EXPECT_GE(hole.par, 2);
            EXPECT_LE(hole.par, 5);
            maps++;
        }
    EXPECT_EQ(maps, 54);
}

} // namespace

namespace {

// The par functions are tested through g_game's globals. SetUp points _lpDisplay at the test
// display, and TearDown restores the earlier value so later tests see it unchanged.
class CoursePars : public HoleMap
{
protected:
    void SetUp() override
    {
        HoleMap::SetUp();
        saved = g_game::_lpDisplay;
        g_game::_lpDisplay = display;
    }
    void TearDown() override { g_game::_lpDisplay = saved; }

    f_display* saved = nullptr;
};

TEST_F(CoursePars, ReadParsStoresZeroForAFailingMap)
{
    // Maps m1 to m18 are written with par n % 5 + 1; for example, m7 gets par 3. m4 is left out,
    // so it is missing, and m9 is replaced by an N 4 map, which is rejected. Both must leave a par
    // of 0.
    for (int n = 1; n <= 18; n++)
        if (n != 4 && n != 9)
            folder.Write(std::string("m").append(std::to_string(n)).append(".txt"),
                         Map(Head(std::to_string(n % 5 + 1), "5", "0,0,0", "0,0,0,0"), 5));
    folder.Write("m9.txt", Map(Head("3", "4", "0,0,0", "0,0,0,0"), 4));
    // ReadPars fills the %d in the pattern with each hole number from 1 to 18.
    g_game::ReadPars((folder.Path("m") + "%d.txt").c_str());
    for (int n = 1; n <= 18; n++)
        EXPECT_EQ(g_game::_nHolePar[n - 1], n == 4 || n == 9 ? 0 : n % 5 + 1) << n;
    // A name that does not fit is a map that cannot be read.
    g_game::ReadPars((std::string(1100, 'x') + "%d.txt").c_str());
    for (int par : g_game::_nHolePar)
        EXPECT_EQ(par, 0);
}

TEST_F(CoursePars, ARandomCourseTakesEachParFromItsCourse)
{
    hole_test_data::UseArchive();
    g_game::SeedRandom(1234);
    g_game::CreateRandomCourse();
    std::vector<int> table(g_game::_nRandomCourseIndex, g_game::_nRandomCourseIndex + 18);
    std::vector<int> pars(g_game::_nHolePar, g_game::_nHolePar + 18);

    // The test repeats the game's draw with the same seed. Each hole's course is (rand() / 1000) %
    // 3, where 0 is course A, 1 is B and 2 is C. For example, a draw of 2 means that hole's par
    // comes from c[i].
    std::srand(1234);
    const std::vector<int> a = hole_test_data::DesignedPars("course-a.txt");
    const std::vector<int> b = hole_test_data::DesignedPars("course-b.txt");
    const std::vector<int> c = hole_test_data::DesignedPars("course-c.txt");
    ASSERT_EQ(a.size(), 18u);
    ASSERT_EQ(b.size(), 18u);
    ASSERT_EQ(c.size(), 18u);
    std::set<int> courses;
    for (int i = 0; i < 18; i++) {
        EXPECT_EQ(table[i], (std::rand() / 1000) % 3) << i;
        courses.insert(table[i]);
        EXPECT_EQ(pars[i], table[i] == 0 ? a[i] : table[i] == 2 ? c[i] : b[i]) << i;
    }
    // With seed 1234, the draw uses all three courses.
    EXPECT_EQ(courses.size(), 3u);

    // The same seed draws the same course.
    g_game::SeedRandom(1234);
    g_game::CreateRandomCourse();
    EXPECT_EQ(std::vector<int>(g_game::_nRandomCourseIndex, g_game::_nRandomCourseIndex + 18), table);
}

} // namespace
