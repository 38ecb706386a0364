#pragma once

// Runs a save in a child process whose files may not grow past a few
// kilobytes, so a full disk can be tested without a mount: the write that
// passes the limit fails with EFBIG, as one on a full disk fails with ENOSPC.

#include <QString>

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct LimitedSave {
    bool saved = false;  // what the save reported
    QString error;       // the reason it gave
    bool exited = false; // the child ended normally (no signal, no crash)
};

// `save` returns whether it succeeded and fills in its reason when not.
inline LimitedSave runWithFileSizeLimit(rlim_t bytes, const std::function<bool(QString*)>& save)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool saved = save(&error);
        const std::string message = std::string(saved ? "1" : "0").append(error.toStdString());
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    LimitedSave result;
    result.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !message.empty();
    if (result.exited) {
        result.saved = message[0] == '1';
        result.error = QString::fromStdString(message.substr(1));
    }
    return result;
}
