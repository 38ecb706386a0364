// The program entry: takes over the quit signals, finds the resource folder,
// starts SDL and runs the application through its hook.

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <X11/Xlib.h>

#include "f_display_platform.h"
#include "f_main_platform.h"

namespace {

// How long a quit request may take through the message loop before the
// process is ended without it (a loop stuck on a lost display never gets
// there).
constexpr int kQuitGraceSeconds = 3;

sigset_t quitSignals;
// Set once the display has refused a request: the program then ends as on a
// lost display, with code 1, after its own ending (the settings are saved).
// Set while SDL's event queue exists and the application will reach the
// message loop: a quit signal then goes through the loop's quit protocol.
std::atomic<bool> loopReachable{false};

std::atomic<bool> displayFailed{false};

int ExitCode()
{
    return displayFailed.load() ? 1 : 0;
}

void LeaveAtOnce()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(ExitCode());
}

// Waits for SIGTERM or SIGINT on its own thread. The signals are blocked in
// every thread from the first line of main, so a request that comes before
// SDL (or during its start) waits here instead of killing the process, and
// SDL's own handlers never see them.
void WatchQuitSignals()
{
    int signal = 0;
    if (sigwait(&quitSignals, &signal) != 0)
        return;
    if (!loopReachable.load())
        LeaveAtOnce();
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    // A second request, or a loop that does not end in time, ends the
    // process here.
    timespec limit{kQuitGraceSeconds, 0};
    sigtimedwait(&quitSignals, nullptr, &limit);
    LeaveAtOnce();
}

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string s(path);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

// Every relative resource name of the game is resolved from the resource
// folder: the one named by FAIRLOFT_DATA_DIR, else the installed one, else
// data/ beside the executable.
std::string ResourceFolder()
{
    if (const char* env = std::getenv("FAIRLOFT_DATA_DIR"); env && *env)
        return env;
    std::string installed = FAIRLOFT_INSTALLED_DATA_DIR;
    if (IsFolder(installed))
        return installed;
    return ExecutableFolder() + "/data";
}

// Without a display SDL falls back to drivers that show nothing; a game
// nobody can see would run forever. Such a driver is used only when named.
bool InvisibleDriverNotAsked()
{
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return false;
    char name[64] = "";
    if (!SDL_VideoDriverName(name, sizeof name))
        return false;
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

// Xlib's own answer to a lost display is exit(), whose handlers and static
// destructors then run while SDL's threads still use the dead connection
// (seen as a crash or a process spinning forever). The display's loss ends
// the program here instead, at once.
int DisplayLost(void*)
{
    static const char message[] = "Fairloft: lost the connection to the display\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

// Xlib's own answer to a refused request (such as one about the window
// another program destroyed) is a report and exit(), run from inside Xlib
// while SDL's audio and timer threads still run. The connection itself is
// still sound: the game is asked to quit instead, through the quit signal's
// road with its time limit, and every later refusal is ignored.
int DisplayRefused(Display*, XErrorEvent* error)
{
    if (displayFailed.exchange(true))
        return 0;
    char message[128];
    const bool window = error->error_code == BadWindow || error->error_code == BadDrawable;
    const int n = window ? std::snprintf(message, sizeof message, "Fairloft: lost its window on the display\n")
                         : std::snprintf(message, sizeof message,
                                         "Fairloft: the display refused a request (X error %d)\n",
                                         static_cast<int>(error->error_code));
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, message, static_cast<size_t>(n));
    kill(getpid(), SIGTERM);
    return 0;
}

// SDL loads Xlib itself when it drives an X display; loading it first (the
// same library SDL then finds) lets the handlers cover SDL's start as well.
// Without Xlib there is no X display to lose.
void CatchDisplayLoss()
{
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!xlib)
        return;
    using ioHandler = int (*)(void*);
    using ioSetter = ioHandler (*)(ioHandler);
    if (auto set = reinterpret_cast<ioSetter>(dlsym(xlib, "XSetIOErrorHandler")))
        set(DisplayLost);
    using errorSetter = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<errorSetter>(dlsym(xlib, "XSetErrorHandler")))
        set(DisplayRefused);
}

} // namespace

int SDL_main(int, char**)
{
    std::string folder = ResourceFolder();
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "Fairloft: cannot enter the resource folder %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return 1;
    }

    // SDL's shutdown is run here, never from an exit handler: after a lost
    // display the exit comes from inside Xlib, where SDL's shutdown would
    // talk to the dead connection again.
    CatchDisplayLoss();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        std::exit(2);
    }
    if (InvisibleDriverNotAsked()) {
        SDL_Quit();
        std::fprintf(stderr, "Couldn't initialize SDL: no display to show the game on "
                             "(name a driver in SDL_VIDEODRIVER to run without one)\n");
        std::exit(2);
    }

    loopReachable.store(true);
    F_RunApplication();
    loopReachable.store(false);
    SDL_Quit();
    return ExitCode();
}

// Before anything else of the program runs (static constructors included):
// quit signals wait for the watcher, in this thread and in every thread
// started later (they inherit the mask).
__attribute__((constructor(101))) static void HoldQuitSignals()
{
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
}

int main(int argc, char** argv)
{
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    std::thread(WatchQuitSignals).detach();
    return SDL_main(argc, argv);
}
