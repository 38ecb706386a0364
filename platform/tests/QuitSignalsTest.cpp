#include "QuitSignals.h"

#include "InChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

namespace {

// Each of the signals reaches the event loop as one request, however many
// arrive; the process goes on meanwhile.
TEST(QuitSignals, TheSignalsBecomeOneQuitRequestOnTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const ChildRun run = runInChild(
            [signal] {
                QuitSignals handler;
                if (!handler.install(0))
                    return QByteArray("not installed");
                QByteArray heard;
                QObject::connect(&handler, &QuitSignals::quitRequested,
                                 [&heard](int s) { heard += QByteArray::number(s) + ' '; });
                ::raise(signal);
                ::raise(SIGTERM);
                QElapsedTimer clock;
                clock.start();
                while (clock.elapsed() < 500)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                return heard.trimmed();
            },
            false);
        ASSERT_TRUE(run.ended) << "the signal ended the process";
        EXPECT_EQ(run.output, QByteArray::number(signal));
    }
}

// Should the quit not come (an event loop that never turns), the process
// still ends by itself after the limit.
TEST(QuitSignals, AQuitThatNeverComesEndsTheProcessAfterTheLimit)
{
    const ChildRun run = runInChild(
        [] {
            QuitSignals handler;
            handler.install(1);
            ::raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(20));
            return QByteArray("still running");
        },
        false, 10000);
    EXPECT_FALSE(run.timedOut) << "the process did not end by itself";
    EXPECT_EQ(run.signal, SIGALRM);
}

// A write past the file-size limit fails instead of ending the process.
TEST(QuitSignals, AWritePastTheFileSizeLimitFailsInsteadOfKillingTheProcess)
{
    const ChildRun run = runInChild(
        [] {
            QuitSignals::ignoreFileSizeLimit();
            const rlimit limit{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QByteArray path = QFile::encodeName(QDir::tempPath()) + "/quitsignals-XXXXXX";
            const int fd = ::mkstemp(path.data());
            const ssize_t written = ::write(fd, "x", 1);
            const int error = errno;
            ::close(fd);
            ::unlink(path.constData());
            return written < 0 && error == EFBIG ? QByteArray("EFBIG") : QByteArray("other");
        },
        false);
    ASSERT_TRUE(run.ended) << "SIGXFSZ ended the process";
    EXPECT_EQ(run.output, "EFBIG");
}

} // namespace
