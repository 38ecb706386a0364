#pragma once

// A bounded, seeded mutation run for the readers of outside bytes, shared by
// every folder's fuzz program. It first replays each file of a regression
// folder (inputs that once crashed or hung a reader), then feeds mutations of
// seed inputs to the reader until an input count or a time budget is reached.
//
// Fuzz programs are built with AddressSanitizer and UndefinedBehaviorSanitizer,
// so a fault aborts the process; the input that caused it is written first (a
// sanitizer death callback), and an input that runs longer than the hang
// limit is written and fails the run. Written inputs go to the current folder
// (the build folder under CTest) as "<name>-crash" or "<name>-hang"; add each
// to the regression folder with its fix.
//
// Command line of a fuzz program: <target> [seed] [inputs] [seconds].

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace testkit {

using Bytes = std::string;

class Random
{
public:
    explicit Random(std::uint64_t seed) : mState(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return mState;
    }
    std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }

private:
    std::uint64_t mState;
};

struct MutationRun {
    std::string name;                // "syndrill.fuzz.feed": names the written inputs
    std::string regressFolder;       // replayed first, in name order; may be missing
    std::vector<Bytes> seeds;        // at least one
    std::vector<Bytes> tokens;       // inserted by some mutations (format keywords)
    std::uint64_t seed = 20240601;
    long maxInputs = 20000;
    long maxSeconds = 30;
    // Well above any input's time on a loaded machine: some targets save
    // files through fsync, which a busy disk can hold for seconds, while a
    // real hang never ends.
    long hangMilliseconds = 10000;
    std::size_t maxSize = 256 * 1024; // mutated inputs are cut to this length
    // Returns false to skip an input without counting it (for inputs that
    // ask for an orderly stop tested elsewhere).
    std::function<bool(const Bytes&)> target;
};

namespace detail {

inline char gPath[512];
inline const Bytes* gCurrent = nullptr;

inline void writeCurrent(const char* suffix)
{
    if (!gCurrent)
        return;
    char path[600];
    std::snprintf(path, sizeof path, "%s-%s", gPath, suffix);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const char* data = gCurrent->data();
    std::size_t left = gCurrent->size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n <= 0)
            break;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    static const char kNote[] = "mutation run: the failing input was written beside the build\n";
    [[maybe_unused]] ssize_t n = ::write(2, kNote, sizeof kNote - 1);
}

inline void onDeath() { writeCurrent("crash"); }

inline void onHang(int)
{
    writeCurrent("hang");
    static const char kNote[] = "mutation run: an input took longer than the hang limit\n";
    [[maybe_unused]] ssize_t n = ::write(2, kNote, sizeof kNote - 1);
    ::_exit(3);
}

// The limit counts the processor time the input takes (a hang spins), so a
// machine loaded by others does not trip it; a wall-clock limit six times as
// long (at least a minute) still catches an input that blocks for good.
inline void arm(long milliseconds)
{
    const auto set = [](int which, long ms) {
        itimerval timer{};
        timer.it_value.tv_sec = ms / 1000;
        timer.it_value.tv_usec = (ms % 1000) * 1000;
        ::setitimer(which, &timer, nullptr);
    };
    set(ITIMER_PROF, milliseconds);
    set(ITIMER_REAL, milliseconds == 0 ? 0 : std::max(milliseconds * 6, 60000L));
}

inline Bytes mutate(const Bytes& input, const MutationRun& run, Random& rng)
{
    Bytes out = input;
    const int rounds = 1 + static_cast<int>(rng.below(8));
    for (int r = 0; r < rounds; ++r) {
        const std::size_t at = rng.below(out.size() + 1);
        switch (rng.below(9)) {
        case 0:
            if (!out.empty())
                out[rng.below(out.size())] = static_cast<char>(rng.next());
            break;
        case 1:
            if (!out.empty()) // small integer nudge, for sizes and counts
                out[rng.below(out.size())] += static_cast<char>(rng.below(5)) - 2;
            break;
        case 2:
        case 3:
            if (!run.tokens.empty())
                out.insert(at, run.tokens[rng.below(run.tokens.size())]);
            break;
        case 4:
            out.erase(at, rng.below(64));
            break;
        case 5:
            if (!out.empty())
                out.insert(at, out.substr(rng.below(out.size()), rng.below(256)));
            break;
        case 6:
            out.resize(at);
            break;
        case 7: {
            const Bytes& other = run.seeds[rng.below(run.seeds.size())];
            out = out.substr(0, at) + (other.empty() ? Bytes() : other.substr(rng.below(other.size())));
            break;
        }
        default:
            if (!run.tokens.empty()) { // deep or wide repetition around a point
                const Bytes& token = run.tokens[rng.below(run.tokens.size())];
                Bytes repeated;
                for (std::size_t i = 1 + rng.below(700); i > 0; --i)
                    repeated += token;
                out.insert(at, repeated);
            }
            break;
        }
    }
    if (out.size() > run.maxSize)
        out.resize(run.maxSize);
    return out;
}

inline bool readFile(const std::filesystem::path& path, Bytes* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

} // namespace detail

// Runs the replay and the mutation; returns the process exit code.
// argv (after the target name) may give seed, input count and seconds.
inline int runMutation(MutationRun run, int argc = 0, char** argv = nullptr)
{
    if (argc > 0 && argv[0])
        run.seed = std::strtoull(argv[0], nullptr, 10);
    if (argc > 1 && argv[1])
        run.maxInputs = std::strtol(argv[1], nullptr, 10);
    if (argc > 2 && argv[2])
        run.maxSeconds = std::strtol(argv[2], nullptr, 10);
    if (run.seeds.empty())
        run.seeds.push_back(Bytes());

    std::snprintf(detail::gPath, sizeof detail::gPath, "%s", run.name.c_str());
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(detail::onDeath);
    std::signal(SIGALRM, detail::onHang);
    std::signal(SIGPROF, detail::onHang);

    const auto feed = [&](const Bytes& input) {
        detail::gCurrent = &input;
        detail::arm(run.hangMilliseconds);
        const bool counted = run.target(input);
        detail::arm(0);
        detail::gCurrent = nullptr;
        return counted;
    };

    // Replay first: every kept input must now pass.
    std::vector<std::filesystem::path> kept;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(run.regressFolder, error))
        if (entry.is_regular_file())
            kept.push_back(entry.path());
    std::sort(kept.begin(), kept.end());
    for (const auto& path : kept) {
        Bytes input;
        if (!detail::readFile(path, &input)) {
            std::fprintf(stderr, "%s: cannot read %s\n", run.name.c_str(), path.c_str());
            return 1;
        }
        feed(input);
        std::printf("%s: replayed %s\n", run.name.c_str(), path.filename().c_str());
    }
    std::printf("%s: replayed %zu kept inputs from %s\n", run.name.c_str(), kept.size(),
                run.regressFolder.c_str());

    Random rng(run.seed);
    const auto start = std::chrono::steady_clock::now();
    long done = 0, skipped = 0;
    while (done < run.maxInputs
           && std::chrono::steady_clock::now() - start < std::chrono::seconds(run.maxSeconds)) {
        const Bytes input = detail::mutate(run.seeds[rng.below(run.seeds.size())], run, rng);
        if (feed(input))
            ++done;
        else if (++skipped > run.maxInputs * 10)
            break;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    std::printf("%s: seed %llu, %ld inputs (%ld skipped) in %lld ms\n", run.name.c_str(),
                static_cast<unsigned long long>(run.seed), done, skipped, static_cast<long long>(ms));
    return done > 0 ? 0 : 1;
}

} // namespace testkit
