/*
 * Reads the staged hole map text files with a strict parser, checks each against the rules every
 * hole must keep, and compares them so that no two holes are one design under a turn or a mirror.
 * Parse fills a map from text and Check validates the parsed map; each returns a message naming
 * the first broken rule, or an empty string. Layout reduces a map to one character per kind of
 * cell, which Transformed and SameDesign compare across the eight turns and mirrors. ExitToCup
 * projects the tunnel exit and the cup into picture pixels for the one-screen test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "assets_files.h"

using namespace assets_files;

namespace {

// A strict reader of the hole map grammar: five header lines, then N rows
// of N cells "LRC" separated by single spaces, every line ended by "\n",
// nothing after the last row.
struct map
{
    int par = 0, n = 0;
    std::string sheet;
    int sx = 0, sy = 0, aim = 0;
    int ex = 0, ey = 0, exitHeight = 0, exitDirection = 0;
    std::vector<std::vector<std::string>> cells; // [y][x]
    // Takes x then y, the reverse of the cells index order, and does no bounds check, so callers
    // keep both inside 0..n-1.
    const std::string& At(int x, int y) const { return cells[static_cast<size_t>(y)][static_cast<size_t>(x)]; }
};

// Splits a line on commas and succeeds only with exactly count integers. Each part must be
// non-empty, use only digits and minus, and have a minus only at its first position, so "1,,2" and
// "1-2" fail. For example, "2,2,0" with count 3 gives {2,2,0}, while "2,2" with count 3 fails on
// the count.
bool Integers(const std::string& line, std::vector<int>& out, size_t count)
{
    std::stringstream s(line);
    std::string part;
    out.clear();
    while (std::getline(s, part, ',')) {
        if (part.empty() || part.find_first_not_of("-0123456789") != std::string::npos ||
            part.find('-', 1) != std::string::npos)
            return false;
        out.push_back(std::atoi(part.c_str()));
    }
    return out.size() == count;
}

// Stops at the first broken rule and returns its message. m may be partly filled when an error
// comes back.
std::string Parse(const std::string& text, map& m)
{
    if (text.empty() || text.back() != '\n')
        return "the last line does not end with a newline";
    std::vector<std::string> lines;
    // The text is known to end with a newline, so every find succeeds and no empty line is added
    // after the last row.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 5)
        return "fewer than five header lines";
    std::vector<int> v;
    if (!Integers(lines[0], v, 1))
        return "line 1 is not a par";
    m.par = v[0];
    m.sheet = lines[1];
    if (!Integers(lines[2], v, 1))
        return "line 3 is not N";
    m.n = v[0];
    if (!Integers(lines[3], v, 3))
        return "line 4 is not x,y,aim";
    m.sx = v[0], m.sy = v[1], m.aim = v[2];
    if (!Integers(lines[4], v, 4))
        return "line 5 is not x,y,height,direction";
    m.ex = v[0], m.ey = v[1], m.exitHeight = v[2], m.exitDirection = v[3];
    // The size range is checked only once all five header lines have parsed.
    if (m.n < 7 || m.n > 16)
        return "N outside 7..16";
    if (lines.size() != static_cast<size_t>(5 + m.n))
        return "not N rows after the header";
    for (int y = 0; y < m.n; y++) {
        const std::string& row = lines[static_cast<size_t>(5 + y)];
        // n three-character cells with n-1 single spaces between them make 4n-1 characters, e.g.
        // 27 for n = 7.
        if (row.size() != static_cast<size_t>(4 * m.n - 1))
            return "row " + std::to_string(y) + " is not N cells";
        m.cells.emplace_back();
        for (int x = 0; x < m.n; x++) {
            // Cell x starts at column 4x; the space after it is checked for every cell but the
            // last.
            const std::string c = row.substr(static_cast<size_t>(4 * x), 3);
            if (x + 1 < m.n && row[static_cast<size_t>(4 * x + 3)] != ' ')
                return "cells not separated by one space";
            // A cell is a level digit 0..1, a row type 0..4 and a column letter a..p, and row type
            // 4 only goes up to d.
            if (c[0] < '0' || c[0] > '1' || c[1] < '0' || c[1] > '4' || c[2] < 'a' || c[2] > 'p' ||
                (c[1] == '4' && c[2] > 'd'))
                return "bad cell '" + c + "'";
            m.cells.back().push_back(c);
        }
    }
    return "";
}

// Cell kinds from the tile catalogue.
bool Outside(const std::string& c) { return c == "00a"; }
bool FlatFloor(const std::string& c) { return c == "00b" || c == "00p" || c[1] == '1'; }
// Returns a four-bit mask of walled edges in the bit order Check uses: 1 toward +x, 2 toward +y, 4
// toward -x, 8 toward -y. For row type 1 the column letter is the mask itself, a = 0 through p =
// 15. For example, "01m" is 12, walled toward -x and -y, which is why it sits in the test map's
// top-left inner corner.
int WallSet(const std::string& c)
{
    if (c[1] == '1')
        return c[2] - 'a';
    // A wall at an angle closes the two edges of its blocked corner.
    static const int diagonal[4] = {12, 9, 3, 6};
    if (c[1] == '0' && c[2] >= 'i' && c[2] <= 'l')
        return diagonal[c[2] - 'i'];
    // Eleven masks for the columns f..p of row type 3.
    static const int raised[11] = {1, 2, 4, 8, 3, 6, 12, 9, 5, 10, 15};
    if (c[1] == '3' && c[2] >= 'f')
        return raised[c[2] - 'f'];
    return 0;
}
// Column a and columns f..p of row type 3 are raised ground. Its columns b..e are not, and Layout
// marks those '6'.
bool Raised(const std::string& c) { return c[1] == '3' && (c[2] == 'a' || c[2] >= 'f'); }
// Belts are the animated ones of row type 4, their column their direction.
bool Conveyor(const std::string& c) { return c[1] == '4'; }
bool Diagonal(const std::string& c) { return c[1] == '0' && c[2] >= 'i' && c[2] <= 'l'; }

// The rules of every map; an empty text when it keeps them all.
std::string Check(const map& m, const std::string& sheet)
{
    const int n = m.n;
    if (m.par < 2 || m.par > 5)
        return "par outside 2..5";
    if (m.sheet != sheet)
        return "names " + m.sheet + " instead of " + sheet;
    // Bounds test for the start and exit cells only; the neighbour lookups below rely on the ring
    // rule instead.
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < n && y < n; };
    if (!inside(m.sx, m.sy) || !inside(m.ex, m.ey))
        return "start or exit cell outside the map";
    if (m.exitHeight < 0 || m.exitHeight > 100)
        return "exit height outside 0..100";
    int cups = 0, mouths = 0;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const std::string& c = m.At(x, y);
            const std::string place = "cell " + std::to_string(x) + "," + std::to_string(y) + " " + c;
            // Every ring cell must be outside, so any cell that reaches the edge loop below is an
            // inner one and its four neighbours lie inside the grid.
            const bool ring = x == 0 || y == 0 || x == n - 1 || y == n - 1;
            if (ring && !Outside(c))
                return place + ": the outer ring is the outside tile";
            if (Outside(c))
                continue;
            // Levels: raised floor on level 1, everything else on level 0.
            if ((c[0] == '1') != Raised(c))
                return place + ": wrong level";
            if (c == "00d")
                cups++;
            if (c == "00m" || c == "00n")
                mouths++;
            // Closed by walls: each edge toward the outside tile is walled.
            const int edges[4][3] = {{1, 0, 1}, {0, 1, 2}, {-1, 0, 4}, {0, -1, 8}};
            for (const auto& e : edges)
                if (Outside(m.At(x + e[0], y + e[1])) && !(WallSet(c) & e[2]))
                    return place + ": open toward the outside";
        }
    if (cups != 1)
        return "not exactly one cup";
    if (mouths > 1)
        return "more than one tunnel mouth";
    // Only the plain floors "00b" and "00p" are allowed, so a walled floor such as the test map's
    // "01m" corner fails.
    const std::string& start = m.At(m.sx, m.sy);
    if (start != "00b" && start != "00p")
        return "the start is not plain level-0 floor";
    if (mouths == 1) {
        const std::string& exit = m.At(m.ex, m.ey);
        if (exit[0] != '0' || !FlatFloor(exit))
            return "the tunnel exit is not level-0 floor";
        // The ball leaves toward the exit direction + 90 degrees.
        const int leave = ((m.exitDirection + 90) % 360 + 360) % 360;
        if (leave % 90)
            return "the exit does not leave along a grid axis";
        const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1}, bit[4] = {1, 2, 4, 8};
        const int k = leave / 90;
        // The exit is flat floor and therefore not a ring cell, so the cell ahead is inside the
        // grid. That cell must also leave open its edge back toward the exit, bit[(k+2)%4], which
        // is 8 for k = 1.
        const std::string& ahead = m.At(m.ex + dx[k], m.ey + dy[k]);
        if ((WallSet(exit) & bit[k]) || ahead[0] != '0' || !FlatFloor(ahead) || (WallSet(ahead) & bit[(k + 2) % 4]))
            return "no open floor ahead of the tunnel exit";
    }
    return "";
}

// The map's layout by kind of cell, directions left out (a slope is a
// slope whichever way it falls), with the tee and the tunnel exit marked:
// two maps that match under a turn or a mirror are one design.
std::vector<std::string> Layout(const map& m)
{
    std::vector<std::string> rows(static_cast<size_t>(m.n), std::string(static_cast<size_t>(m.n), '#'));
    bool tunnel = false;
    for (int y = 0; y < m.n; y++)
        for (int x = 0; x < m.n; x++) {
            const std::string& c = m.At(x, y);
            // Cells matched by none of the tests below, such as plain and walled floor, stay '.'.
            // The order matters: the tunnel mouths "00m" and "00n" are caught before the slope
            // range e..h, and wall-at-an-angle cells before raised ground.
            char k = '.';
            if (Outside(c)) k = '#';
            else if (c == "00c") k = 's';
            else if (c == "00d") k = 'o';
            else if (c == "00o" || c[1] == '2') k = 'w';
            else if (c == "00m" || c == "00n") k = 'T', tunnel = true;
            else if (c[1] == '0' && c[2] >= 'e' && c[2] <= 'h') k = 'v';
            else if (Conveyor(c)) k = 'R';
            else if (Diagonal(c)) k = '/';
            else if (Raised(c)) k = 'H';
            else if (c[1] == '3') k = '6';
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = k;
        }
    // The tee and exit marks overwrite the cell kind, so moving either makes a different design.
    rows[static_cast<size_t>(m.sy)][static_cast<size_t>(m.sx)] = 't';
    // The exit fields exist in every map, so the exit is marked only when a mouth was seen.
    if (tunnel)
        rows[static_cast<size_t>(m.ey)][static_cast<size_t>(m.ex)] = 'x';
    return rows;
}

// The layout turned by a quarter `turns` times, mirrored first when asked.
std::vector<std::string> Transformed(const std::vector<std::string>& in, int turns, bool mirror)
{
    const int n = static_cast<int>(in.size());
    std::vector<std::string> out = in;
    if (mirror)
        for (std::string& row : out)
            row = std::string(row.rbegin(), row.rend());
    for (int t = 0; t < turns; t++) {
        std::vector<std::string> turned = out;
        // Each quarter turn moves (x, y) to (n-1-y, x). For example, in a 5 x 5 grid the cell at x
        // = 1, y = 0 goes to x = 4, y = 1. This needs a square layout, which Layout always builds.
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                turned[static_cast<size_t>(x)][static_cast<size_t>(n - 1 - y)] = out[static_cast<size_t>(y)][static_cast<size_t>(x)];
        out = turned;
    }
    return out;
}

// Tries b under every combination of mirror and zero to three turns, eight in all, and returns
// true on the first exact match with a. Layouts of different sizes can never match, so they return
// early.
bool SameDesign(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (bool mirror : {false, true})
        for (int turns = 0; turns < 4; turns++)
            if (Transformed(b, turns, mirror) == a)
                return true;
    return false;
}

// How far the view must reach to hold the cup and the ball leaving the
// tunnel, in pixels of the picture: the ball's world exit point (as the
// game computes it) and the cup cell, each projected.
void ExitToCup(const map& m, int& dx, int& dy)
{
    // Keeps the last cup in scan order; Check allows only one.
    int cx = 0, cy = 0;
    for (int y = 0; y < m.n; y++)
        for (int x = 0; x < m.n; x++)
            if (m.At(x, y) == "00d")
                cx = x, cy = y;
    // Scales the height from 0..100 into 0..159 with integer division, e.g. 50 gives 79.
    const int z = m.exitHeight * 159 / 100;
    // r shrinks as the exit rises: z 0 gives 530 and z 159 gives -530.
    const int r = 530 - (z * 1060) / 159;
    // The subtraction loop brings nonnegative directions into 0..359, e.g. 180 + 270 = 450 becomes
    // 90.
    int theta = m.exitDirection + 270;
    while (theta >= 360)
        theta -= 360;
    const double rad = theta * 3.14159265358979323846 / 180;
    // World coordinates run 1060 units per cell.
    const int wx = m.ex * 1060 + static_cast<int>(r * std::cos(rad));
    const int wy = m.ey * 1060 + static_cast<int>(r * std::sin(rad));
    // World units are divided by 10 across and 20 down, so one cell of 1060 units is 106 pixels
    // across and 53 down. The cup cell's own offset uses those same per-cell figures, which makes
    // dx and dy pixel distances from the cup.
    dx = (wx - wy) / 10 - (cx - cy) * 106;
    dy = (wx + wy) / 20 - (cx + cy) * 53;
}

struct course
{
    const char* pattern;
    const char* sheet;
};
const course kCourses[3] = {{"hole", "tilesa.png"}, {"holeb", "tilesb.png"}, {"holec", "tilesc.png"}};

} // namespace

// Starts from a valid 7 x 7 map and applies one textual edit per case; each edited text must be
// refused by Parse or by Check.
TEST(Maps, ReaderRejectsBrokenMaps)
{
    const std::string good = "3\ntilesa.png\n7\n2,2,0\n2,2,0,0\n"
                             "00a 00a 00a 00a 00a 00a 00a\n00a 01m 01i 01i 01i 01j 00a\n"
                             "00a 01e 00b 00b 00b 01b 00a\n00a 01e 00b 00d 00b 01b 00a\n"
                             "00a 01e 00b 00b 00b 01b 00a\n00a 01g 01c 01c 01c 01d 00a\n"
                             "00a 00a 00a 00a 00a 00a 00a\n";
    map m;
    ASSERT_EQ(Parse(good, m), "");
    ASSERT_EQ(Check(m, "tilesa.png"), "");
    const struct
    {
        std::string from, to;
    } broken[] = {
        {"00a\n", "00a"},                      // no final newline
        {"\n7\n", "\n17\n"},                   // N too large
        {"01d 00a\n00a 00a", "01d 00a\n00a  00a"}, // two spaces
        {"00d", "00b"},                        // no cup
        {"01e 00b 00b 00b 01b", "00b 00b 00b 00b 01b"}, // open toward outside
        {"3\n", "6\n"},                        // par too high
        {"00b 00d", "10b 00d"},                // floor on the wrong level
        {"2,2,0\n2,2", "2,2,0\n2,9"},          // exit outside
        {"2,2,0\n", "1,1,0\n"},              // start on walled floor
    };
    for (const auto& b : broken) {
        std::string text = good;
        // The last occurrence of from is replaced, so each from must be chosen to hit the intended
        // spot, e.g. "00a\n" is the final line ending.
        const size_t at = text.rfind(b.from);
        ASSERT_NE(at, std::string::npos) << b.from;
        text.replace(at, b.from.size(), b.to);
        map bad;
        const std::string parsed = Parse(text, bad);
        // Passes when Parse reports an error, or when Parse accepts and Check reports one; only a
        // text both accept fails.
        EXPECT_FALSE(!parsed.empty() ? false : Check(bad, "tilesa.png").empty()) << "accepted: " << b.to;
    }
}

// Reads all 54 staged maps, and a map that fails to parse stops the test.
TEST(Maps, EveryMapKeepsTheRules)
{
    std::set<int> sizes;
    for (const course& c : kCourses) {
        std::set<std::string> terrain;
        for (int hole = 1; hole <= 18; hole++) {
            const std::string name = c.pattern + std::to_string(hole) + ".txt";
            SCOPED_TRACE(name);
            map m;
            const std::string parsed = Parse(ReadWhole(StagingDir() + "/" + name), m);
            ASSERT_EQ(parsed, "");
            EXPECT_EQ(Check(m, c.sheet), "");
            // Keeps only the parity of n, so the final check wants at least one odd and one even
            // size across all three courses.
            sizes.insert(m.n % 2);
            // Terrain is gathered per course, so each course on its own must use all nine kinds.
            for (const auto& row : m.cells)
                for (const std::string& cell : row) {
                    if (cell == "00c") terrain.insert("sand");
                    if (cell == "00o") terrain.insert("still water");
                    if (cell[1] == '2') terrain.insert("animated water");
                    if (cell[1] == '0' && cell[2] >= 'e' && cell[2] <= 'h') terrain.insert("slope");
                    if (Conveyor(cell)) terrain.insert("conveyor");
                    if (Diagonal(cell)) terrain.insert("wall at an angle");
                    if (cell == "00m") terrain.insert("tunnel");
                    if (cell == "00n") terrain.insert("side tunnel");
                    if (cell[0] == '1') terrain.insert("raised ground");
                }
        }
        EXPECT_EQ(terrain, (std::set<std::string>{"animated water", "conveyor", "raised ground", "sand",
                                                  "side tunnel", "slope", "still water", "tunnel",
                                                  "wall at an angle"}))
            << c.pattern;
    }
    EXPECT_EQ(sizes.size(), 2u) << "odd and even sizes are both used";
}

// Course B is not course A turned, nor C course A mirrored: the 54 maps
// are 54 designs.
TEST(Maps, EveryMapIsADesignOfItsOwn)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> layouts;
    for (const course& c : kCourses)
        for (int hole = 1; hole <= 18; hole++) {
            const std::string name = c.pattern + std::to_string(hole) + ".txt";
            map m;
            ASSERT_EQ(Parse(ReadWhole(StagingDir() + "/" + name), m), "") << name;
            layouts.emplace_back(name, Layout(m));
        }
    // Compares every pair once, 54 * 53 / 2 = 1431 pairs.
    for (size_t i = 0; i < layouts.size(); i++)
        for (size_t j = i + 1; j < layouts.size(); j++)
            EXPECT_FALSE(SameDesign(layouts[i].second, layouts[j].second))
                << layouts[i].first << " and " << layouts[j].first << " are one design turned or mirrored";
}

// A tunnel lets the ball out within one screen of the cup: the view,
// which keeps 106 pixels round the cup and the player's 159-pixel sprite
// with a margin of 12 above the ball, holds both on 800 x 600.
TEST(Maps, TunnelsLetOutWithinOneScreenOfTheCup)
{
    int tunnels = 0;
    for (const course& c : kCourses)
        for (int hole = 1; hole <= 18; hole++) {
            const std::string name = c.pattern + std::to_string(hole) + ".txt";
            map m;
            ASSERT_EQ(Parse(ReadWhole(StagingDir() + "/" + name), m), "") << name;
            bool mouth = false;
            for (const auto& row : m.cells)
                for (const std::string& cell : row)
                    mouth |= cell == "00m" || cell == "00n";
            if (!mouth)
                continue;
            tunnels++;
            int dx = 0, dy = 0;
            ExitToCup(m, dx, dy);
            // 171 is the 159-pixel sprite plus the 12-pixel margin above the ball, so the vertical
            // room is 600 - 106 - 171 = 323 pixels.
            EXPECT_LE(std::abs(dx), 800 - 106 - 118) << name << ": the exit is " << dx << " pixels across from the cup";
            EXPECT_LE(std::abs(dy), 600 - 106 - 171) << name << ": the exit is " << dy << " pixels above or below the cup";
        }
    // Keeps the test from passing with nothing checked if no map had a tunnel.
    EXPECT_GT(tunnels, 0);
}

TEST(Maps, TheLayoutComparisonSeesTurnsAndMirrors)
{
    const std::vector<std::string> a = {"#....", ".t...", "..s..", "...o.", "....."};
    EXPECT_TRUE(SameDesign(a, Transformed(a, 1, false)));
    EXPECT_TRUE(SameDesign(a, Transformed(a, 3, true)));
    std::vector<std::string> b = a;
    // Turning the sand cell to plain floor gives a layout that no turn or mirror of a matches.
    b[2][2] = '.';
    EXPECT_FALSE(SameDesign(a, b));
    EXPECT_FALSE(SameDesign(a, Transformed(b, 2, false)));
}
