/*
 * Routes SIGTERM, SIGHUP and SIGINT through a non-blocking socket pair. The handler writes the
 * signal number into one end, and a QSocketNotifier on the other end calls readSignal on the event
 * loop, which emits quitRequested at most once. The first signal also arms an alarm for the limit,
 * after which SIGALRM's default action ends the process.
 */
#include "QuitSignals.h"

#include "Log.h"

#include <QSocketNotifier>

#include <atomic>
#include <cstring>
#include <utility>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the handler, read by the event loop; set once per process.
int sgSignalFds[2] = {-1, -1};
std::atomic<unsigned> sgLimitSeconds{0};
std::atomic<bool> sgLimitArmed{false};

void onQuitSignal(int signal)
{
    // errno is saved and restored because write may change it under the interrupted code.
    const int saved = errno;
    // The exchange lets only the first signal arm the alarm, so later signals never push the
    // deadline back.
    if (!sgLimitArmed.exchange(true) && sgLimitSeconds.load() > 0)
        ::alarm(sgLimitSeconds.load());
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full socket already holds a request; the byte is not needed then.
    [[maybe_unused]] const ssize_t n = ::write(sgSignalFds[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
}

QuitSignals::~QuitSignals() = default;

bool QuitSignals::install(unsigned limitSeconds)
{
    // A second install fails because the handler writes to the single file-scope socket pair.
    if (sgSignalFds[0] >= 0)
        return false;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        Log::write("The quit signals cannot be handled: %@", QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    sgSignalFds[0] = fds[0];
    sgSignalFds[1] = fds[1];
    sgLimitSeconds.store(limitSeconds);

    mNotifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    // The limit ends the process by the alarm's default action.
    struct sigaction alarmDefault {};
    alarmDefault.sa_handler = SIG_DFL;
    sigemptyset(&alarmDefault.sa_mask);
    ok = ::sigaction(SIGALRM, &alarmDefault, nullptr) == 0 && ok;
    return ok;
}

void QuitSignals::ignoreFileSizeLimit()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void QuitSignals::stopListening()
{
    mEmitted = true;
}

void QuitSignals::readSignal()
{
    unsigned char bytes[64];
    ssize_t n;
    int first = 0;
    // The loop drains every pending byte until read fails on the empty non-blocking socket,
    // keeping only the first signal number.
    while ((n = ::read(sgSignalFds[1], bytes, sizeof bytes)) > 0) {
        if (first == 0)
            first = bytes[0];
    }
    if (first == 0 || std::exchange(mEmitted, true))
        return;
    Log::write("Quitting on signal %d", first);
    emit quitRequested(first);
}
