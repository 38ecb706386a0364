// The program's entry as started by the user: a small program of its own,
// linked statically, whose first act is to hold back the quit signals. The
// game itself links about a hundred shared libraries; on a busy machine the
// loader takes a noticeable time over them, and a SIGTERM in that time would
// kill it before any of its code runs. Held here, a quit signal stays
// pending across the exec of the game, whose watcher then ends it cleanly.
//
// Only the C library is used: no allocation, no stream, nothing that could
// fail or wait before the exec.

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char kGameName[] = "fairloft-game";

// The game beside this program (the build folder, a relocated install),
// into buffer; false when it is not there.
bool GameBesideUs(char* buffer, size_t size)
{
    ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    char* slash = std::strrchr(buffer, '/');
    if (!slash || static_cast<size_t>(slash - buffer) + 1 + sizeof kGameName > size)
        return false;
    std::memcpy(slash + 1, kGameName, sizeof kGameName);
    return access(buffer, X_OK) == 0;
}

} // namespace

int main(int, char** argv)
{
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    sigprocmask(SIG_BLOCK, &quit, nullptr);

    char game[PATH_MAX];
    if (GameBesideUs(game, sizeof game))
        execv(game, argv);
    execv(FAIRLOFT_INSTALLED_GAME, argv);
    std::fprintf(stderr, "Fairloft: cannot start %s: %s\n", FAIRLOFT_INSTALLED_GAME, std::strerror(errno));
    return 1;
}
