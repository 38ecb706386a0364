// Runs the fairloft program itself: start, quit and start-up failures.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct outcome
{
    int exitCode = -1;
    std::string errors;
};

// Starts the program with extra environment settings; after `quitAfterMs`
// (when not 0) it is asked to quit the way a window manager would.
outcome RunProgram(const std::vector<std::string>& env, int quitAfterMs = 0)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        for (const std::string& kv : env)
            putenv(const_cast<char*>(kv.c_str()));
        execl(FAIRLOFT_EXE, FAIRLOFT_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    if (quitAfterMs) {
        usleep(static_cast<useconds_t>(quitAfterMs) * 1000);
        kill(pid, SIGTERM);
    }
    outcome result;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        result.errors.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace

TEST(FairloftProgram, OpensItsScreenAndQuitsWhenAsked)
{
    outcome r = RunProgram({"FAIRLOFT_DATA_DIR=/"}, 700);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

TEST(FairloftProgram, FailedSdlStartExitsWithTwo)
{
    outcome r = RunProgram({"FAIRLOFT_DATA_DIR=/", "SDL_VIDEODRIVER=bogus"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errors.rfind("Couldn't initialize SDL: ", 0), 0u) << r.errors;
    EXPECT_EQ(r.errors.back(), '\n');
}

TEST(FairloftProgram, AResourceFolderThatCannotBeEnteredIsAnError)
{
    outcome r = RunProgram({"FAIRLOFT_DATA_DIR=/nonexistent/fairloft"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("/nonexistent/fairloft"), std::string::npos) << r.errors;
}
