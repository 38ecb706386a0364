/*
 * Checks the stored solutions of the generated holes, and that random tee shots stay on playable
 * ground, by replaying strokes through stroke_player's player. Each solution line holds a map
 * name, a 16-digit lowercase hash of the map's bytes and a list of angle:velocity strokes. A
 * stored solution is accepted only while its hash still matches the map as it reads now. The
 * random test restores the saved tee position before every stroke and watches the ball each tick
 * through the callback it passes to Play.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "f_resource.h"
#include "g_hole.h"
#include "hole_test_data.h"
#include "stroke_player.h"

namespace {

using namespace stroke_player;

std::string ReadMap(const std::string& name)
{
    // Reads the whole map file as bytes for hashing. A failure to open or read gives an empty
    // string rather than an error.
    f_resource file;
    if (file.Open(name.c_str(), f_resource_mode_read) != f_resource_ok)
        return "";
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    if (file.Read(bytes.data(), static_cast<unsigned long>(bytes.size())) != f_resource_ok)
        bytes.clear();
    file.Close();
    return bytes;
}

// The cell under the centre of the ball's footprint is one of the hole's
// playable cells: inside the map and not the outside tile.
bool OnPlayableCell(const g_hole* h)
{
    // The footprint's centre is the sprite position plus the mean of span[0] and span[2] for x, or
    // of span[1] and span[3] for y. That is divided by kCellWorld to give a cell index.
    const int x = (h->ballSprite.x + (h->ballSprite.span[0] + h->ballSprite.span[2]) / 2) / g_hole::kCellWorld;
    const int y = (h->ballSprite.y + (h->ballSprite.span[1] + h->ballSprite.span[3]) / 2) / g_hole::kCellWorld;
    // Negative positions are refused first, because integer division truncates toward zero and
    // would put a slightly negative coordinate in cell 0.
    if (h->ballSprite.x < 0 || h->ballSprite.y < 0 || x >= h->cells || y >= h->cells)
        return false;
    const uint32_t tile = h->GetTile(x, y);
    return !(g_hole::TileRow(tile) == 0 && g_hole::TileColumn(tile) == 0);
}

class HoleSolutions : public HoleTest
{
};

TEST(HoleSolutionsFile, LinesAndTheirErrors)
{
    std::vector<solution> out;
    std::string error;
    // The blank line is skipped, so three lines give two solutions.
    ASSERT_TRUE(ParseSolutions("hole1.txt 0123456789abcdef 0:18 359:256\n\nholeb2.txt fedcba9876543210 90:250\n",
                               out, error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].map, "hole1.txt");
    EXPECT_EQ(out[0].hash, "0123456789abcdef");
    ASSERT_EQ(out[0].strokes.size(), 2u);
    EXPECT_EQ(out[0].strokes[1].angle, 359);
    EXPECT_EQ(out[0].strokes[1].velocity, 256);
    EXPECT_EQ(FormatSolution(out[1]), "holeb2.txt fedcba9876543210 90:250");

    const char* bad[] = {
        "hole1.txt 0123456789abcdef 360:18",  // angle out of range
        "hole1.txt 0123456789abcdef 0:20",    // a velocity the bar never gives
        "hole1.txt 0123456789abcdef 0:258",   // above the top of the bar
        "hole1.txt 0123456789abcdef 0:18x",   // trailing text
        "hole1.txt 0123456789ABCDEF 0:18",    // the hash in capitals
        "hole1.txt 0123456789abcde 0:18",     // a short hash
        "hole1.txt 0123456789abcdef",         // no strokes
    };
    for (const char* line : bad) {
        out.clear();
        EXPECT_FALSE(ParseSolutions(line, out, error)) << line;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
    // The bar: 10 + 8k for k = 1..30, 256 at the top.
    EXPECT_EQ(VelocityOfHold(1), 18);
    EXPECT_EQ(VelocityOfHold(30), 250);
    // Hold 31 is the top of the bar and gives 256, not 10 + 8 × 31 = 258, which is why 0:258 is
    // refused above.
    EXPECT_EQ(VelocityOfHold(31), 256);
    EXPECT_EQ(HoldOfVelocity(250), 30);
    EXPECT_EQ(HoldOfVelocity(10), 0);
    // MapHash gives 16 lowercase hex digits, the form the parser requires of a hash.
    EXPECT_EQ(MapHash("abc"), "ba7816bf8f01cfea");
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(HoleSolutions, EveryStoredSolutionHolesTheBallWithinPar)
{
    const std::string path = std::string(FAIRLOFT_HOLE_DESIGNS) + "/solutions.txt";
    std::vector<solution> solutions;
    std::string error;
    ASSERT_TRUE(ReadSolutions(path, solutions, error)) << error;
    for (const std::string& map : MapNames()) {
        SCOPED_TRACE(map);
        const solution* s = nullptr;
        // If a map has several lines, the last one wins.
        for (const solution& candidate : solutions)
            if (candidate.map == map)
                s = &candidate;
        ASSERT_NE(s, nullptr) << path << " has no line for " << map << ": run solve_holes";
        ASSERT_EQ(s->hash, MapHash(ReadMap(map)))
            << path << " is stale: " << map << " has changed since it was solved; run solve_holes";
        player p(display, map);
        ASSERT_EQ(p.ReadResult(), 0);
        // The solution may take at most par strokes and, by the check below, at least par − 2.
        EXPECT_LE(static_cast<int>(s->strokes.size()), p.Hole()->par);
        // A fair par: the search may beat it by two (an eagle), not more.
        EXPECT_GE(static_cast<int>(s->strokes.size()), p.Hole()->par - 2)
            << "holed in " << s->strokes.size() << " at par " << p.Hole()->par;
        // Every stroke must come to rest within kMaxStrokeTicks, and only the last stroke may hole
        // the ball.
        for (size_t i = 0; i < s->strokes.size(); i++) {
            const outcome o = p.Play(s->strokes[i]);
            ASSERT_TRUE(o.ended) << "stroke " << i + 1;
            EXPECT_LT(o.ticks, g_hole::kMaxStrokeTicks) << "stroke " << i + 1;
            ASSERT_EQ(o.holed, i + 1 == s->strokes.size()) << "stroke " << i + 1;
        }
    }
}

TEST_F(HoleSolutions, RandomStrokesFromTheTeesStayInTheWalledArea)
{
    // The fixed seed makes every run play the same strokes.
    std::mt19937 random(20);
    const std::vector<std::string> maps = MapNames();
    for (int course = 0; course < 3; course++) {
        // 200 strokes over the course's 18 tees.
        for (int hole = 0; hole < 18; hole++) {
            // The maps are taken as 18 per course in course order and indexed as course × 18 +
            // hole.
            const std::string& map = maps[static_cast<size_t>(course * 18 + hole)];
            player p(display, map);
            ASSERT_EQ(p.ReadResult(), 0) << map;
            g_hole* h = p.Hole();
            const position tee = p.Save();
            // 200 = 11 × 18 + 2, so holes 0 and 1 get 12 strokes and the other 16 holes get 11: 24
            // + 176 = 200.
            const int strokes = 200 / 18 + (hole < 200 % 18 ? 1 : 0);
            for (int i = 0; i < strokes; i++) {
                // The angle is any whole degree from 0 to 359, and the hold runs from 1 to 31, so
                // velocities run from 18 to 256.
                const stroke s = {static_cast<int>(random() % 360),
                                  VelocityOfHold(static_cast<int>(random() % 31) + 1)};
                p.Restore(tee);
                int ticks = 0, outside = -1;
                // The tick limit lets a stroke run 10 ticks past kMaxStrokeTicks. The callback
                // records the first tick at which the ball's centre is off the playable cells.
                p.Play(s, g_hole::kMaxStrokeTicks + 10, [&] {
                    if (outside < 0 && !OnPlayableCell(h))
                        outside = ticks;
                    ticks++;
                });
                EXPECT_EQ(outside, -1) << map << " " << s.angle << ":" << s.velocity
                                       << ": the ball left the walled area at tick " << outside;
            }
        }
    }
}

} // namespace
