// Runs the fairloft program itself: start, quit requests at any moment,
// start-up failures and the loss of its display.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_files.h"

namespace {

// A program that has not ended this long after it was asked to is stuck; the
// limit only keeps a broken build from hanging the test.
constexpr int kStuckSeconds = 30;

struct outcome
{
    int exitCode = -1;
    std::string errors;
};

struct launch
{
    std::vector<std::string> env;    // NAME=value settings
    std::vector<std::string> unset;  // names removed from the environment
    // Started as a shell starts it, quit signals not held: the constructor
    // then returns once the program image runs (the exec has happened).
    bool asFromAShell = false;
};

class running_program
{
public:
    explicit running_program(const launch& how)
    {
        int pipeFds[2];
        int execFds[2];
        if (pipe(pipeFds) != 0 || pipe2(execFds, O_CLOEXEC) != 0)
            return;
        // A quit signal sent before the program's first line waits for it
        // instead of killing the half-started child: "at once" then means
        // the first line of the program. The child inherits the mask, and
        // the child of a shell-like start gets its own back before the exec.
        sigset_t quit, before;
        sigemptyset(&quit);
        sigaddset(&quit, SIGTERM);
        sigaddset(&quit, SIGINT);
        pthread_sigmask(SIG_BLOCK, &quit, &before);
        pid = fork();
        if (pid != 0)
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (pid == 0) {
            dup2(pipeFds[1], STDERR_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            close(execFds[0]);
            for (const std::string& name : how.unset)
                unsetenv(name.c_str());
            for (const std::string& kv : how.env)
                putenv(const_cast<char*>(kv.c_str()));
            if (how.asFromAShell)
                pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
            execl(FAIRLOFT_EXE, FAIRLOFT_EXE, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        close(execFds[1]);
        errorsFd = pipeFds[0];
        // The exec closes the child's end: the read ends then.
        char ignored;
        while (read(execFds[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        close(execFds[0]);
    }
    ~running_program()
    {
        if (errorsFd >= 0)
            close(errorsFd);
    }

    void Signal(int signal) { kill(pid, signal); }
    // True once the process holds back SIGTERM: from then on the launcher
    // has done its part, and the libraries are what is still loading.
    bool HoldsQuitSignals() const
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigBlk:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        return false;
    }

    // Whether the program has not ended yet (its status is left to Wait).
    bool Running()
    {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // Collects the error stream and the exit status.
    outcome Wait()
    {
        outcome result;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kStuckSeconds);
        char buffer[512];
        for (;;) {
            pollfd p{errorsFd, POLLIN, 0};
            if (poll(&p, 1, 200) > 0) {
                ssize_t n = read(errorsFd, buffer, sizeof(buffer));
                if (n <= 0)
                    break;
                result.errors.append(buffer, static_cast<size_t>(n));
            }
            if (std::chrono::steady_clock::now() > limit) {
                kill(pid, SIGKILL);
                result.errors += "[test: the program did not end and was killed]";
                break;
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return result;
    }

private:
    pid_t pid = -1;
    int errorsFd = -1;
};

outcome RunProgram(const launch& how)
{
    running_program program(how);
    return program.Wait();
}

std::string DataFolder()
{
    if (const char* env = std::getenv("FAIRLOFT_DATA_DIR"); env && *env)
        return env;
    return FAIRLOFT_TEST_DATA_DIR;
}

// The game on its generated data, saving its settings into a home folder of
// the test's own.
std::vector<std::string> OnGameData()
{
    static test_folder home;
    return {"FAIRLOFT_DATA_DIR=" + DataFolder(), "HOME=" + home.Path("")};
}

std::vector<std::string> With(std::vector<std::string> env, const std::vector<std::string>& more)
{
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

const launch kDummy = {With(OnGameData(), {"SDL_VIDEODRIVER=dummy"}), {}};

// An X server of its own, for as long as it lives. Display numbers are tried
// from one picked by the process id, so parallel runs rarely meet, and a
// number whose server does not answer is given up for the next.
class test_x_server
{
public:
    test_x_server()
    {
        for (int attempt = 0; attempt < 8 && display.empty(); attempt++) {
            std::string candidate = std::string(":").append(std::to_string(100 + (getpid() * 7 + attempt * 13 + tries++) % 800));
            pid = fork();
            if (pid == 0) {
                int devNull = open("/dev/null", O_WRONLY);
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
                execlp("Xvfb", "Xvfb", candidate.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                       "-noreset", static_cast<char*>(nullptr));
                _exit(127);
            }
            display = candidate;
            if (!WaitFor("-root", 10)) {
                Stop();
                display.clear();
            }
        }
    }
    ~test_x_server() { Stop(); }

    void Stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // Asks the server (xwininfo, from x11-utils) until it answers the query,
    // for at most the given seconds.
    bool WaitFor(const std::string& query, int seconds = kStuckSeconds)
    {
        const std::string command = "xwininfo -display " + display + " " + query + " >/dev/null 2>&1";
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < limit) {
            if (waitpid(pid, nullptr, WNOHANG) != 0) {
                pid = -1; // the server gave up (display number taken)
                return false;
            }
            if (std::system(command.c_str()) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string display; // empty when no server could be started

private:
    pid_t pid = -1;
    static inline int tries = 0;
};

} // namespace

TEST(FairloftProgram, AQuitSignalAtAnyMomentEndsItCleanly)
{
    struct
    {
        int signal;
        int afterMs;
    } cases[] = {{SIGTERM, 0}, {SIGTERM, 50}, {SIGTERM, 700}, {SIGINT, 0}, {SIGINT, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + std::to_string(c.afterMs) + " ms");
        running_program program(kDummy);
        if (c.afterMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
        program.Signal(c.signal);
        outcome r = program.Wait();
        EXPECT_EQ(r.exitCode, 0) << r.errors;
    }
}

// Started as from a shell, without the quit signals held by whoever
// started it: the game's many libraries take a while to load on a busy
// machine, and a signal then must not kill it.
TEST(FairloftProgram, AQuitSignalWhileItsLibrariesLoadEndsItCleanly)
{
    for (int afterMs : {5, 20, 50}) {
        SCOPED_TRACE("SIGTERM " + std::to_string(afterMs) + " ms after the start");
        launch how = kDummy;
        how.asFromAShell = true;
        running_program program(how);
        // The launcher's own first instructions, before it holds the signal,
        // are a window no program can close; a loaded machine can stretch it
        // past a few milliseconds, so the delay counts from its end.
        for (int i = 0; i < 5000 && !program.HoldsQuitSignals(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        program.Signal(SIGTERM);
        outcome r = program.Wait();
        EXPECT_EQ(r.exitCode, 0) << r.errors;
    }
}

TEST(FairloftProgram, FailedSdlStartExitsWithTwo)
{
    outcome r = RunProgram({{"FAIRLOFT_DATA_DIR=/", "SDL_VIDEODRIVER=bogus"}, {}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errors.rfind("Couldn't initialize SDL: ", 0), 0u) << r.errors;
    EXPECT_EQ(r.errors.back(), '\n');
}

TEST(FairloftProgram, NoDisplayAndNoDriverNamedIsRefusedNotRunUnseen)
{
    outcome r = RunProgram({{"FAIRLOFT_DATA_DIR=/", "DISPLAY=:nowhere"}, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}});
    EXPECT_EQ(r.exitCode, 2) << r.errors;
    EXPECT_NE(r.errors.find("Couldn't initialize SDL: "), std::string::npos) << r.errors;
}

TEST(FairloftProgram, AResourceFolderThatCannotBeEnteredIsAnError)
{
    outcome r = RunProgram({{"FAIRLOFT_DATA_DIR=/nonexistent/fairloft"}, {}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("/nonexistent/fairloft"), std::string::npos) << r.errors;
}

TEST(FairloftProgram, WithoutOpenGlItSaysSoInOneLineAtItsStartAndEndsWithOne)
{
    // On a window system the display's own start may try the same driver.
    test_x_server server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    const launch onScreens[] = {{With(OnGameData(), {"SDL_VIDEODRIVER=dummy"}), {}},
                                {With(OnGameData(), {"DISPLAY=" + server.display}), {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}}};
    // No EGL library, no driver for it, a driver that does not start.
    for (const char* setting :
         {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent", "LIBGL_DRIVERS_PATH=/nonexistent", "GALLIUM_DRIVER=bogus"}) {
        for (const launch& onScreen : onScreens) {
            SCOPED_TRACE(std::string(setting) + " with " + onScreen.env.back());
            launch how = onScreen;
            how.env.push_back(setting);
            // Ending by itself: it does not wait at its title for the first hole.
            outcome r = RunProgram(how);
            EXPECT_EQ(r.exitCode, 1) << r.errors;
            // Its own line comes last, after whatever the GL libraries wrote.
            const size_t line = r.errors.find("Fairloft needs OpenGL through EGL, which does not start here: ");
            ASSERT_NE(line, std::string::npos) << r.errors;
            EXPECT_TRUE(line == 0 || r.errors[line - 1] == '\n') << r.errors;
            EXPECT_EQ(r.errors.find('\n', line), r.errors.size() - 1) << r.errors;
        }
    }
}

TEST(FairloftProgram, LosingItsDisplayEndsItWithOne)
{
    test_x_server server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    running_program program({With(OnGameData(), {"DISPLAY=" + server.display}), {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}});
    // On the display first: its window is there once the video mode is set.
    ASSERT_TRUE(server.WaitFor("-name Fairloft"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.Stop();
    outcome r = program.Wait();
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_NE(r.errors.find("lost the connection to the display"), std::string::npos) << r.errors;
}

// The size of the settings file in a home folder, -1 when there is none.
long SettingsSize(const test_folder& home)
{
    struct stat st;
    return stat(home.Path(".fairloft/settings").c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

// Another program destroying the game's window (as a window manager's
// "close" does to a program that ignores the polite request): the game ends
// as on a lost display, with one line, its settings saved and no crash,
// while its sound thread runs.
TEST(FairloftProgram, AnotherProgramDestroyingItsWindowEndsItAsALostDisplay)
{
    test_x_server server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    test_folder home;
    running_program program({{"FAIRLOFT_DATA_DIR=" + DataFolder(), "HOME=" + home.Path(""),
                              "DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy"},
                             {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}});
    ASSERT_TRUE(server.WaitFor("-name Fairloft"));
    // On its title, the music playing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::string close =
        "xdotool search --name '^Fairloft$' windowclose %@ >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(("DISPLAY=" + server.display + " " + close).c_str()), 0);
    outcome r = program.Wait();
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_EQ(r.errors, "Fairloft: lost its window on the display\n");
    EXPECT_EQ(SettingsSize(home), 2096);
}

// The settings are saved at the end through a temporary file: one planted
// where the old save put it (a pipe, which would block the open for good)
// is never opened, and a save that fails says so in one line.
TEST(FairloftProgram, TheSettingsSaveNeitherHangsOnAPipeNorFailsSilently)
{
    const struct
    {
        const char* planted; // in ~/.fairloft
        bool pipe;           // a pipe, else a folder
        bool saved;
    } cases[] = {{"settings.tmp", true, true}, {"settings", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planted);
        test_folder home;
        ASSERT_EQ(mkdir(home.Path(".fairloft").c_str(), 0700), 0);
        const std::string planted = home.Path(std::string(".fairloft/") + c.planted);
        ASSERT_EQ(c.pipe ? mkfifo(planted.c_str(), 0600) : mkdir(planted.c_str(), 0700), 0);
        running_program program(
            {{"FAIRLOFT_DATA_DIR=" + DataFolder(), "SDL_VIDEODRIVER=dummy", "HOME=" + home.Path("")}, {}});
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        program.Signal(SIGTERM);
        outcome r = program.Wait();
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        if (c.saved) {
            EXPECT_EQ(r.errors, "");
            EXPECT_EQ(SettingsSize(home), 2096);
        } else {
            // The start could not read it either; the end says it once.
            const std::string line =
                "Fairloft: cannot save the settings file " + home.Path("") + "/.fairloft/settings: ";
            const size_t at = r.errors.find(line);
            ASSERT_NE(at, std::string::npos) << r.errors;
            EXPECT_EQ(r.errors.find(line, at + 1), std::string::npos) << r.errors;
            EXPECT_EQ(r.errors.back(), '\n');
        }
    }
}

TEST(FairloftProgram, AQuitSignalEndsItOnARealDisplay)
{
    for (int afterMs : {0, 700}) {
        test_x_server server;
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
        running_program program(
            {With(OnGameData(), {"DISPLAY=" + server.display}), {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}});
        if (afterMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        program.Signal(SIGTERM);
        outcome r = program.Wait();
        EXPECT_EQ(r.exitCode, 0) << afterMs << " ms: " << r.errors;
    }
}

TEST(Controller, OnAnEmptyDataFolderTheProgramSaysTheFontIsMissing)
{
    test_folder empty;
    outcome r = RunProgram({{"FAIRLOFT_DATA_DIR=" + empty.Path(""), "SDL_VIDEODRIVER=dummy", "HOME=" + empty.Path("")},
                            {}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("SFMincedMeat.ttf not found."), std::string::npos) << r.errors;
}

TEST(Controller, AnArchiveThatIsAFifoIsAnErrorNotAHang)
{
    test_folder data;
    ASSERT_EQ(mkfifo(data.Path("data.orb").c_str(), 0600), 0);
    outcome r = RunProgram({{"FAIRLOFT_DATA_DIR=" + data.Path(""), "SDL_VIDEODRIVER=dummy", "HOME=" + data.Path("")},
                            {}});
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_NE(r.errors.find("data.orb is corrupted"), std::string::npos) << r.errors;
}

TEST(Controller, OnTheGeneratedDataTheProgramShowsTheTitleUntilAskedToQuit)
{
    running_program program(kDummy);
    // Still running well after its title came up, with nothing to report.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(program.Running());
    program.Signal(SIGTERM);
    outcome r = program.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
}
