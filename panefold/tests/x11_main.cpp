// The hot-key tests need a real X server: this program starts its own Xvfb
// and runs Qt on xcb. Run with a helper mode, it is instead the second X
// client or the offscreen application the tests need.

#include "KHotKeyApplication.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t sgServer = -1;

// Starts Xvfb on a free display, which it names on a pipe once it accepts
// clients. Returns the display (":N"), or an empty text.
std::string startServer()
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    sgServer = ::fork();
    if (sgServer == 0) {
        ::close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (sgServer < 0) {
        ::close(pipeFds[0]);
        return {};
    }
    std::string number;
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipeFds[0]);
    return number.empty() ? std::string() : ":" + number;
}

void stopServer()
{
    if (sgServer > 0) {
        ::kill(sgServer, SIGTERM);
        ::waitpid(sgServer, nullptr, 0);
        sgServer = -1;
    }
}

bool hasArgument(int argc, char **argv, const char *argument)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], argument, std::strlen(argument)) == 0)
            return true;
    }
    return false;
}

// Helper: holds Ctrl+Shift+Z on its own X connection until its input ends.
int holdHotKey(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    KHotKeyApplication hotKeys;
    QObject target;
    const bool held = hotKeys.registerHotKey(&target, 6,
                                             KHotKeyApplication::ControlKeyMask | KHotKeyApplication::ShiftKeyMask);
    std::printf(held ? "held\n" : "refused\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

// Helper: registers a key under whatever platform it was started on.
int registerOnce(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    KHotKeyApplication hotKeys;
    QObject target;
    std::printf(hotKeys.registerHotKey(&target, 0, KHotKeyApplication::ControlKeyMask) ? "registered\n" : "null\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (hasArgument(argc, argv, "--hold-hot-key"))
        return holdHotKey(argc, argv);
    if (hasArgument(argc, argv, "--register-once"))
        return registerOnce(argc, argv);

    ::testing::InitGoogleTest(&argc, argv);
    if (hasArgument(argc, argv, "--gtest_list_tests"))
        return RUN_ALL_TESTS();

    const std::string display = startServer();
    if (display.empty()) {
        std::fprintf(stderr, "panefold_x11_tests: Xvfb did not start\n");
        stopServer();
        return 1;
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result;
    {
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    stopServer();
    return result;
}
