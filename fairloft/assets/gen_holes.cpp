// Hole maps from the courses' designs: each design's grid becomes the map's
// cells inside the outside ring, floor beside an obstacle gets the walls of
// those edges, and the first stroke of the intended line sets the aim.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <fstream>
#include <sstream>

#include "assets_gen.h"
#include "tile_layout.h"

namespace {

// One hole as read from a course file. An exitDirection of -1 means no exit line was given, and
// grid keeps its rows exactly as written.
struct design
{
    int number = 0;
    int par = 0;
    int exitDirection = -1;
    std::vector<std::pair<int, int>> line; // angle, velocity
    std::vector<std::string> grid;
};

// Returns false so callers can report and stop in one statement.
bool Fail(std::string& error, const std::string& where, const std::string& what)
{
    error = where + ": " + what;
    return false;
}

// Lines are read one at a time. A line starting with hole, par, exit or line sets that field of
// the current hole, and every other non-empty line is a grid row of the current hole.
bool ReadDesigns(const std::string& path, std::vector<design>& out, std::string& error)
{
    std::ifstream in(path);
    if (!in)
        return Fail(error, path, "cannot be read");
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        lineNo++;
        const std::string where = path + ":" + std::to_string(lineNo);
        // A leading '#' marks a comment only before the first hole. After that, a row starting
        // with '#' is a grid row that begins with an obstacle. Empty lines are skipped everywhere.
        if (text.empty() || (text[0] == '#' && out.empty()))
            continue;
        std::istringstream words(text);
        std::string key;
        words >> key;
        if (key == "hole") {
            // Each hole keyword opens a new design, and later keys fill in the last one.
            out.emplace_back();
            words >> out.back().number;
        } else if (out.empty()) {
            return Fail(error, where, "text before the first hole");
        } else if (key == "par") {
            words >> out.back().par;
        } else if (key == "exit") {
            words >> out.back().exitDirection;
        } else if (key == "line") {
            std::string stroke;
            while (words >> stroke) {
                int a = 0, v = 0;
                // Each stroke token reads as angle/velocity, for example 45/30. sscanf checks only
                // that two integers come first.
                if (std::sscanf(stroke.c_str(), "%d/%d", &a, &v) != 2)
                    return Fail(error, where, "a stroke is angle/velocity");
                out.back().line.emplace_back(a, v);
            }
        } else {
            out.back().grid.push_back(text);
        }
    }
    return true;
}

struct cell
{
    int level = 0, row = 0, column = 0;
};

// Column 0 gives 'a' and 12 gives 'm'.
char Letter(int column)
{
    return static_cast<char>('a' + column);
}

bool Build(const design& d, const std::string& sheet, const std::string& where, std::string& map, std::string& error)
{
    if (d.grid.empty())
        return Fail(error, where, "no grid");
    size_t width = 0;
    for (const std::string& r : d.grid)
        width = std::max(width, r.size());
    // Short rows and missing rows are obstacles: the grid is made square.
    const int inner = static_cast<int>(std::max(width, d.grid.size()));
    // The outside ring adds one cell on each side. A grid 8 wide with 6 rows gives inner 8 and a
    // map 10 cells wide.
    const int n = inner + 2;
    // A map of 7 to 16 cells means a grid of 5 to 14 cells across.
    if (n < 7 || n > 16)
        return Fail(error, where, "the map is " + std::to_string(n) + " cells wide, not 7 to 16");
    if (d.par < 2 || d.par > 5)
        return Fail(error, where, "par must be 2 to 5");
    if (d.line.empty() || static_cast<int>(d.line.size()) > d.par)
        return Fail(error, where, "the intended line needs 1 to par strokes");
    // Takes map coordinates. The ring, rows past the end of the grid and characters past the end
    // of a short row all read as obstacle.
    auto at = [&](int x, int y) -> char {
        if (x < 1 || y < 1 || x > inner || y > static_cast<int>(d.grid.size()))
            return '#';
        const std::string& r = d.grid[static_cast<size_t>(y - 1)];
        return static_cast<size_t>(x - 1) < r.size() ? r[static_cast<size_t>(x - 1)] : '#';
    };
    std::vector<std::vector<cell>> cells(static_cast<size_t>(n), std::vector<cell>(static_cast<size_t>(n)));
    int tx = -1, ty = -1, ex = -1, ey = -1, cups = 0, mouths = 0;
    // Every map cell is visited. Ring cells read as '#' and keep the default cell.
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const char c = at(x, y);
            if (c == '#')
                continue; // 00a
            // One edge flag from tile_layout is set for each side that faces an obstacle.
            int walls = 0;
            if (at(x + 1, y) == '#') walls |= tile_layout::kEdgePlusX;
            if (at(x, y + 1) == '#') walls |= tile_layout::kEdgePlusY;
            if (at(x - 1, y) == '#') walls |= tile_layout::kEdgeMinusX;
            if (at(x, y - 1) == '#') walls |= tile_layout::kEdgeMinusY;
            cell& out = cells[static_cast<size_t>(y)][static_cast<size_t>(x)];
            const std::string place = where + " cell " + std::to_string(x) + "," + std::to_string(y);
            const std::string slopes = "><v^", conveyors = "RDLU", ramps = "6248";
            // Floor-like cells take the walls they need; the rest must stand
            // away from obstacles.
            if (c == 'x' && walls)
                return Fail(error, place, "a tunnel exit beside an obstacle (it would lose its own graphic)");
            // Floor, tee and tunnel exit with no walls take column 1, or 15 for the exit. With
            // walls they use row 1, and the column is the wall mask itself.
            if (c == '.' || c == 't' || c == 'x') {
                out.row = walls ? 1 : 0;
                out.column = walls ? walls : (c == 'x' ? 15 : 1);
                if (c == 't') tx = x, ty = y;
                if (c == 'x') ex = x, ey = y;
                continue;
            }
            // Raised floor is level 1, row 3. A walled piece needs its mask in kRaisedWallSets,
            // and the index found is offset by 5 to give the column.
            if (c == 'H') {
                out.level = 1;
                out.row = 3;
                out.column = 0;
                if (walls) {
                    out.column = -1;
                    for (int i = 0; i < 11; i++)
                        if (tile_layout::kRaisedWallSets[i] == walls)
                            out.column = 5 + i;
                    if (out.column < 0)
                        return Fail(error, place, "raised floor walled on three sides");
                }
                continue;
            }
            // The corner mask must match one of the four entries in kDiagonalSets. The matching
            // index picks the column from kDiagonalColumn onward.
            if (c == '/') {
                // A wall at an angle across the corner between two obstacles.
                out.column = -1;
                for (int i = 0; i < 4; i++)
                    if (tile_layout::kDiagonalSets[i] == walls)
                        out.column = tile_layout::kDiagonalColumn + i;
                if (out.column < 0)
                    return Fail(error, place, "a wall at an angle needs obstacles on two adjacent sides, open ground on the others");
                continue;
            }
            // Only the cell kinds handled above may touch an obstacle.
            if (walls)
                return Fail(error, place, std::string("'") + c + "' beside an obstacle");
            // Cups and tunnel mouths are counted here and checked once the whole map has been
            // built.
            if (c == 's') out.column = 2;
            else if (c == 'o') out.column = 3, cups++;
            else if (c == 'w') out.column = 14;
            else if (c == '~') out.row = 2, out.column = 0;
            else if (c == 'T') out.column = 12, mouths++;
            else if (c == 'Y') out.column = 13, mouths++;
            else if (slopes.find(c) != std::string::npos) {
                // Down toward 0, 180, 90, 270: columns e, g, f, h.
                const int dir[4] = {0, 2, 1, 3};
                // '>' gives column 4, 'v' column 5, '<' column 6 and '^' column 7.
                out.column = 4 + dir[slopes.find(c)];
            } else if (conveyors.find(c) != std::string::npos) {
                // Animated belts: the column is the direction, the renderer
                // picks the frame.
                out.row = tile_layout::kConveyorRow;
                // The conveyor characters R, D, L and U give columns 0 to 3.
                out.column = static_cast<int>(conveyors.find(c));
            }
            else if (ramps.find(c) != std::string::npos)
                out.row = 3, out.column = 1 + static_cast<int>(ramps.find(c));
            else
                return Fail(error, place, std::string("unknown cell '") + c + "'");
        }
    if (tx < 0)
        return Fail(error, where, "no tee");
    if (cups != 1)
        return Fail(error, where, "one cup is needed");
    if (mouths > 1)
        return Fail(error, where, "at most one tunnel mouth");
    // A tunnel needs an exit cell and an exit direction that is a non-negative multiple of 90.
    if (mouths == 1 && (ex < 0 || d.exitDirection < 0 || d.exitDirection % 90))
        return Fail(error, where, "a tunnel needs an exit cell and an exit direction of 0, 90, 180 or 270");
    // With no tunnel, the exit position written to the map is the tee's.
    if (mouths == 0)
        ex = tx, ey = ty;
    // The map stores the aim minus 90 degrees.
    const int aim = ((d.line.front().first - 90) % 360 + 360) % 360;
    std::ostringstream o;
    // The map text is: par, tile sheet, size, then tee x,y,aim, then exit x,y,0,direction, then n
    // rows of n codes separated by single spaces.
    o << d.par << "\n" << sheet << "\n" << n << "\n" << tx << "," << ty << "," << aim << "\n";
    o << ex << "," << ey << ",0," << (mouths ? d.exitDirection : 0) << "\n";
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            const cell& c = cells[static_cast<size_t>(y)][static_cast<size_t>(x)];
            // Each code is a level digit, a row digit and a column letter. An unwalled raised
            // floor, for example, is written "13a".
            o << (x ? " " : "") << c.level << c.row << Letter(c.column);
        }
        o << "\n";
    }
    map = o.str();
    return true;
}

} // namespace

bool GenerateHoles(gen_files& files, const std::string& folder, std::string& error)
{
    // For each course: its design file, the tile sheet named in its maps, and the prefix of its
    // output files.
    const char* courses[3][3] = {{"course-a.txt", "tilesa.png", "hole"},
                                 {"course-b.txt", "tilesb.png", "holeb"},
                                 {"course-c.txt", "tilesc.png", "holec"}};
    for (const auto& course : courses) {
        std::vector<design> designs;
        const std::string path = folder + "/" + course[0];
        if (!ReadDesigns(path, designs, error))
            return false;
        // Each course must have exactly 18 designs, numbered 1 to 18 in file order. The first
        // error stops the whole run.
        if (designs.size() != 18)
            return Fail(error, path, "18 holes are needed");
        for (size_t i = 0; i < designs.size(); i++) {
            const std::string where = path + " hole " + std::to_string(designs[i].number);
            if (designs[i].number != static_cast<int>(i) + 1)
                return Fail(error, where, "holes are numbered 1 to 18 in order");
            std::string map;
            if (!Build(designs[i], course[1], where, map, error))
                return false;
            // The second course's hole 3, for example, is stored as "holeb3.txt".
            files[std::string(course[2]) + std::to_string(i + 1) + ".txt"] = map;
        }
    }
    return true;
}
