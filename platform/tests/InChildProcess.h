#pragma once

// Runs a call in a child process and gives back the bytes it returned, so a
// test can survive a call that hangs (the child is killed at the limit) and
// can run it as an ordinary user: as root, file modes stop nothing, so the
// child then runs as "nobody".

#include <QByteArray>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildRun {
    bool ended = false;    // it returned from the call and exited
    bool timedOut = false; // still running at the limit, killed
    int signal = 0;        // the signal that ended it before the limit
    bool asUser = false;   // false: it could not become an ordinary user (root only)
    QByteArray output;
};

inline ChildRun runInChild(const std::function<QByteArray()> &call, bool asOrdinaryUser, int limitMs = 10000)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (asOrdinaryUser && ::geteuid() == 0) {
            constexpr gid_t nobodyGroup = 65534;
            constexpr uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
        }
        const QByteArray out = call();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(fds[0]);
            run.timedOut = true;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.asUser = !(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, int(n));
    ::close(fds[0]);
    return run;
}
