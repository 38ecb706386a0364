#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <unistd.h>

// Runs the call on a thread. When it has not returned within a while, a
// writer opened on the FIFO and closed again ends each read waiting for one,
// so that a test of a hang fails instead of hanging: false then.
template <typename Call>
bool ReturnsWithoutAWriter(const QString &fifo, Call call)
{
    std::future<void> done = std::async(std::launch::async, [&call] { call(); });
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    return false;
}
