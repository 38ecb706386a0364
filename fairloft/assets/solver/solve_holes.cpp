// Finds, for every generated hole, strokes that hole the ball within par,
// playing them through the real hole on the dummy display. It starts from
// each design's intended line and searches aims and velocities near it and
// toward the cup, keeping the positions that end nearest the cup.
//
// Usage: solve_holes [-j N] [-o output] [map ...]
//   -j N    worker processes (1 to 4, default 4)
//   -o      the solutions file (default: solutions.txt beside the designs)
//   map     solve only these maps (such as hole7.txt); the other lines of
//           the existing file are kept
// Environment: FAIRLOFT_DATA_DIR names the generated data (default: the
// build's). Prints one line per map as it goes; exits with 1 when a hole
// has no solution within par (its line is then missing from the file).

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "f_resource.h"
#include "stroke_player.h"

using namespace stroke_player;

namespace {

struct design
{
    int par = 0;
    std::vector<stroke> line;
};

// The designs of the three courses by map name.
bool ReadDesigns(const std::string& folder, std::map<std::string, design>& out)
{
    const char* courses[3][2] = {{"course-a.txt", "hole"}, {"course-b.txt", "holeb"}, {"course-c.txt", "holec"}};
    for (const auto& course : courses) {
        std::ifstream in(folder + "/" + course[0]);
        if (!in) {
            std::fprintf(stderr, "solve_holes: %s/%s cannot be read\n", folder.c_str(), course[0]);
            return false;
        }
        std::string text, current;
        while (std::getline(in, text)) {
            std::istringstream words(text);
            std::string key;
            words >> key;
            if (key == "hole") {
                int n = 0;
                words >> n;
                current = course[1] + std::to_string(n) + ".txt";
                out[current] = {};
            } else if (key == "par" && !current.empty()) {
                words >> out[current].par;
            } else if (key == "line" && !current.empty()) {
                std::string s;
                while (words >> s) {
                    int a = 0, v = 0;
                    if (std::sscanf(s.c_str(), "%d/%d", &a, &v) == 2)
                        out[current].line.push_back({a, v});
                }
            }
        }
    }
    return true;
}

bool ReadResource(const std::string& name, std::string& bytes)
{
    f_resource file;
    if (file.Open(name.c_str(), f_resource_mode_read) != f_resource_ok)
        return false;
    const int64_t length = file.GetLength();
    if (length <= 0 || length > (1 << 20))
        return false;
    bytes.assign(static_cast<size_t>(length), '\0');
    const bool ok = file.Read(bytes.data(), static_cast<unsigned long>(length)) == f_resource_ok;
    file.Close();
    return ok;
}

// The bar's hold count nearest a velocity.
int NearestHold(int velocity)
{
    int best = 1;
    for (int k = 1; k <= 31; k++)
        if (std::abs(VelocityOfHold(k) - velocity) < std::abs(VelocityOfHold(best) - velocity))
            best = k;
    return best;
}

int Wrap(int a)
{
    return (a % 360 + 360) % 360;
}

struct node
{
    position at;
    std::vector<stroke> strokes;
    double distance;
};

class solver
{
public:
    solver(f_display* display, const std::string& map, const design& d) : p(display, map), d(d) {}

    bool Ready() const { return p.ReadResult() == 0; }

    // Cells a ball can roll over: not outside, not water.
    static bool Open(uint32_t tile)
    {
        const int row = g_hole::TileRow(tile), column = g_hole::TileColumn(tile);
        return !(row == 0 && (column == 0 || column == 14)) && row != 2;
    }

    // Steps from every cell to the cup's, round the obstacles.
    void MeasureSteps()
    {
        g_hole* h = p.Hole();
        const int n = h->cells;
        steps.assign(static_cast<size_t>(n * n), 1000);
        std::vector<std::pair<int, int>> queue = {{h->cupX, h->cupY}};
        steps[static_cast<size_t>(h->cupY * n + h->cupX)] = 0;
        for (size_t i = 0; i < queue.size(); i++) {
            const auto [x, y] = queue[i];
            const int here = steps[static_cast<size_t>(y * n + x)];
            const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& a : around) {
                const int nx = x + a[0], ny = y + a[1];
                if (nx < 0 || ny < 0 || nx >= n || ny >= n || !Open(h->tiles[ny][nx]))
                    continue;
                int& there = steps[static_cast<size_t>(ny * n + nx)];
                if (there > here + 1) {
                    there = here + 1;
                    queue.push_back({nx, ny});
                }
            }
        }
    }

    // The directions from the ball to the nearest cells one to four steps
    // nearer the cup.
    std::vector<int> WaypointAngles()
    {
        g_hole* h = p.Hole();
        const int n = h->cells;
        const double bx = h->ballSprite.x + (h->ballSprite.span[0] + h->ballSprite.span[2]) / 2.0;
        const double by = h->ballSprite.y + (h->ballSprite.span[1] + h->ballSprite.span[3]) / 2.0;
        const int x = static_cast<int>(bx) / 1060, y = static_cast<int>(by) / 1060;
        if (x < 0 || y < 0 || x >= n || y >= n)
            return {};
        const int here = steps[static_cast<size_t>(y * n + x)];
        std::vector<std::pair<double, int>> cells;
        for (int cy = 0; cy < n; cy++)
            for (int cx = 0; cx < n; cx++) {
                const int s = steps[static_cast<size_t>(cy * n + cx)];
                if (s >= here || s < here - 4 || s == 0)
                    continue;
                const double tx = cx * 1060 + 530 - bx, ty = cy * 1060 + 530 - by;
                cells.push_back({std::hypot(tx, ty), static_cast<int>(std::lround(std::atan2(ty, tx) * 180 / M_PI))});
            }
        std::sort(cells.begin(), cells.end());
        std::vector<int> angles;
        for (const auto& c : cells) {
            bool near = false;
            for (int a : angles)
                near |= std::abs(Wrap(a - c.second + 180) - 180) < 4;
            if (!near)
                angles.push_back(c.second);
            if (angles.size() == 6)
                break;
        }
        return angles;
    }

    // How far the ball is from the cup: the cells to go round the
    // obstacles first, then the straight distance from the footprint's
    // centre to the cup's; `angle` is the straight line's direction.
    double DistanceToCup(double& angle)
    {
        g_hole* h = p.Hole();
        const double bx = h->ballSprite.x + (h->ballSprite.span[0] + h->ballSprite.span[2]) / 2.0;
        const double by = h->ballSprite.y + (h->ballSprite.span[1] + h->ballSprite.span[3]) / 2.0;
        const double cx = h->cupX * 1060 + 530, cy = h->cupY * 1060 + 530;
        angle = std::atan2(cy - by, cx - bx) * 180 / M_PI;
        const int x = static_cast<int>(bx) / 1060, y = static_cast<int>(by) / 1060;
        const int n = h->cells;
        const int cellSteps = x >= 0 && y >= 0 && x < n && y < n ? steps[static_cast<size_t>(y * n + x)] : 1000;
        return cellSteps * 3000.0 + std::hypot(cx - bx, cy - by);
    }

    // Plays a stroke from a position; true when the stroke ended by itself.
    bool Try(const position& from, stroke s, outcome& o)
    {
        p.Restore(from);
        o = p.Play(s);
        plays++;
        return o.ended && o.ticks < g_hole::kMaxStrokeTicks;
    }

    bool Solve(std::vector<stroke>& found)
    {
        const position start = p.Save();
        MeasureSteps();
        // The intended line as the bar can give it.
        {
            std::vector<stroke> line;
            position at = start;
            for (size_t i = 0; i < d.line.size() && static_cast<int>(i) < d.par; i++) {
                const stroke s = {Wrap(d.line[i].angle), VelocityOfHold(NearestHold(d.line[i].velocity))};
                outcome o;
                if (!Try(at, s, o))
                    break;
                line.push_back(s);
                if (o.holed) {
                    found = line;
                    return true;
                }
                at = p.Save();
            }
        }
        std::vector<node> frontier = {{start, {}, 0}};
        for (int depth = 0; depth < d.par; depth++) {
            std::vector<node> next;
            std::set<std::pair<int, int>> seen;
            for (const node& n : frontier) {
                p.Restore(n.at);
                double cupAngle = 0;
                DistanceToCup(cupAngle);
                std::vector<stroke> candidates;
                if (depth < static_cast<int>(d.line.size())) {
                    const int a = d.line[static_cast<size_t>(depth)].angle;
                    const int k = NearestHold(d.line[static_cast<size_t>(depth)].velocity);
                    for (int dk : {0, 1, -1, 2, -2, 4, -4, 7, -7})
                        for (int da : {0, 1, -1, 2, -2, 3, -3, 5, -5, 8, -8, 12, -12})
                            if (k + dk >= 1 && k + dk <= 31)
                                candidates.push_back({Wrap(a + da), VelocityOfHold(k + dk)});
                }
                const int c = static_cast<int>(std::lround(cupAngle));
                for (int da : {0, 1, -1, 2, -2, 3, -3, 4, -4, 6, -6, 8, -8, 11, -11, 15, -15, 20, -20})
                    for (int k = 1; k <= 31; k++)
                        candidates.push_back({Wrap(c + da), VelocityOfHold(k)});
                // Round obstacles: toward the nearest cells a few steps nearer the cup.
                for (int a : WaypointAngles())
                    for (int da : {0, 2, -2})
                        for (int k = 1; k <= 31; k++)
                            candidates.push_back({Wrap(a + da), VelocityOfHold(k)});
                for (const stroke& s : candidates) {
                    outcome o;
                    if (!Try(n.at, s, o))
                        continue;
                    std::vector<stroke> path = n.strokes;
                    path.push_back(s);
                    if (o.holed) {
                        found = path;
                        return true;
                    }
                    const position at = p.Save();
                    if (!seen.insert({at.ballX / 150, at.ballY / 150}).second)
                        continue;
                    double ignored;
                    next.push_back({at, path, DistanceToCup(ignored)});
                }
                if (plays > kBudget)
                    return false;
            }
            // The intended stroke's position first, then the nearest to the cup.
            std::stable_sort(next.begin(), next.end(),
                             [](const node& a, const node& b) { return a.distance < b.distance; });
            if (next.size() > kBeam)
                next.resize(kBeam);
            frontier = next;
        }
        return false;
    }

    // Plays the strokes on a fresh hole: each ends by itself, the last holes.
    static bool Verify(f_display* display, const std::string& map, const std::vector<stroke>& strokes)
    {
        player fresh(display, map);
        for (size_t i = 0; i < strokes.size(); i++) {
            const outcome o = fresh.Play(strokes[i]);
            if (!o.ended || o.ticks >= g_hole::kMaxStrokeTicks || o.holed != (i + 1 == strokes.size()))
                return false;
        }
        return true;
    }

    long plays = 0;

private:
    static constexpr size_t kBeam = 8;
    static constexpr long kBudget = 60000;
    player p;
    const design& d;
    std::vector<int> steps;
};

// One worker: solves its share of the maps and writes one line per map to fd.
void Work(const std::vector<std::string>& maps, const std::map<std::string, design>& designs, int fd)
{
    const char* env = std::getenv("FAIRLOFT_DATA_DIR");
    f_display* display = StartHeadless("solve_holes", env && *env ? env : FAIRLOFT_SOLVER_DATA_DIR);
    if (!display)
        _exit(2);
    for (const std::string& map : maps) {
        std::string bytes, line;
        const auto it = designs.find(map);
        if (!ReadResource(map, bytes) || it == designs.end()) {
            line = map + " UNREADABLE\n";
        } else {
            std::vector<stroke> found;
            long plays = 0;
            bool solved = false;
            {
                // One hole is shown at a time: the models are shared.
                solver s(display, map, it->second);
                solved = s.Ready() && s.Solve(found);
                plays = s.plays;
            }
            if (solved && solver::Verify(display, map, found)) {
                line = FormatSolution({map, MapHash(bytes), found}) + "\n";
                std::fprintf(stderr, "%s: %zu strokes, par %d (%ld tried)\n", map.c_str(), found.size(),
                             it->second.par, plays);
            } else {
                line = map + " UNSOLVED\n";
                std::fprintf(stderr, "%s: not solved within par %d (%ld tried%s)\n", map.c_str(), it->second.par,
                             plays, solved ? "; the replay differs" : "");
            }
        }
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            _exit(3);
    }
    StopHeadless(display);
    _exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    int jobs = 4;
    std::string output = std::string(FAIRLOFT_SOLVER_DESIGNS) + "/solutions.txt";
    std::vector<std::string> only;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "-j") && i + 1 < argc)
            jobs = std::clamp(std::atoi(argv[++i]), 1, 4);
        else if (!std::strcmp(argv[i], "-o") && i + 1 < argc)
            output = argv[++i];
        else
            only.push_back(argv[i]);
    }
    std::map<std::string, design> designs;
    if (!ReadDesigns(FAIRLOFT_SOLVER_DESIGNS, designs))
        return 1;

    std::vector<std::string> maps;
    for (const std::string& m : MapNames())
        if (only.empty() || std::find(only.begin(), only.end(), m) != only.end())
            maps.push_back(m);

    // Each worker is a process of its own: the display, the window tree and
    // the models are one per process.
    std::vector<std::pair<pid_t, int>> workers;
    for (int w = 0; w < jobs; w++) {
        std::vector<std::string> share;
        for (size_t i = static_cast<size_t>(w); i < maps.size(); i += static_cast<size_t>(jobs))
            share.push_back(maps[i]);
        if (share.empty())
            continue;
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        const pid_t pid = fork();
        if (pid < 0)
            return 1;
        if (pid == 0) {
            close(fds[0]);
            Work(share, designs, fds[1]);
        }
        close(fds[1]);
        workers.push_back({pid, fds[0]});
    }
    std::map<std::string, std::string> lines;
    bool failed = false;
    for (const auto& [pid, fd] : workers) {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            const std::string map = line.substr(0, line.find(' '));
            if (line.find(" UNSOLVED") != std::string::npos || line.find(" UNREADABLE") != std::string::npos)
                failed = true;
            else
                lines[map] = line;
        }
    }
    // The lines of maps not solved in this run are kept.
    std::vector<solution> kept;
    std::string error;
    if (!only.empty() && ReadSolutions(output, kept, error))
        for (const solution& s : kept)
            if (!lines.count(s.map))
                lines[s.map] = FormatSolution(s);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    for (const std::string& m : MapNames())
        if (lines.count(m))
            out << lines[m] << "\n";
    if (!out) {
        std::fprintf(stderr, "solve_holes: %s cannot be written\n", output.c_str());
        return 1;
    }
    std::printf("solve_holes: %zu maps written to %s\n", lines.size(), output.c_str());
    if (failed) {
        std::fprintf(stderr, "solve_holes: some holes have no solution within par; their lines are missing\n");
        return 1;
    }
    return 0;
}
