// The program entry: finds the resource folder, starts SDL, runs the game.

#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "f_display.h"
#include "g_game.h"

namespace {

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

} // namespace

int SDL_main(int, char**)
{
    std::string folder = ResourceFolder();
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "Fairloft: cannot enter the resource folder %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return 1;
    }

    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        std::exit(2);
    }
    std::atexit(SDL_Quit);

    g_game* game = new g_game();
    g_game::_lpDisplay->MessageLoop();
    delete game;
    return 0;
}

int main(int argc, char** argv)
{
    return SDL_main(argc, argv);
}
