#include "KThread.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QCoreApplication>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// Generous: the thread ends at once; this only keeps a fault from hanging
// the run.
constexpr int kEndMs = 30000;

} // namespace

TEST(KThread, RunsQueuedWorkUntilWokenUp)
{
    KThread thread;
    thread.wait();
    EXPECT_TRUE(thread.isWaiting());

    QObject worker;
    worker.moveToThread(&thread);
    std::atomic<int> runs{0};
    std::atomic<QThread*> ranOn{nullptr};
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(&worker, [&] {
            ranOn = QThread::currentThread();
            ++runs;
        }, Qt::QueuedConnection);
    // A quit without a wake-up does not end the thread: its loop starts
    // again and still answers a blocking call made after the quit.
    QMetaObject::invokeMethod(&worker, [&] { thread.quit(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&worker, [] {}, Qt::BlockingQueuedConnection);
    EXPECT_EQ(runs.load(), 3);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(ranOn.load(), &thread);

    thread.wakeUp();
    EXPECT_TRUE(thread.QThread::wait(QDeadlineTimer(kEndMs)));
    EXPECT_FALSE(thread.isWaiting());
}

TEST(KThread, WokenWithNothingToDoEndsAtOnce)
{
    // Woken before its loop has even started: the wake-up is not lost.
    for (int i = 0; i < 50; ++i) {
        KThread thread;
        thread.wait();
        thread.wakeUp();
        ASSERT_TRUE(thread.QThread::wait(QDeadlineTimer(kEndMs))) << "round " << i;
    }
}

TEST(KThread, ClassWaitDeletesItselfWhenItEnds)
{
    KThread* thread = KThread::classWait();
    ASSERT_TRUE(thread->isRunning() || thread->isWaiting());
    std::atomic<bool> gone{false};
    QObject::connect(thread, &QObject::destroyed, [&] { gone = true; });
    thread->wakeUp();
    // The deletion is posted to this thread once the thread has ended.
    const QDeadlineTimer deadline(kEndMs);
    while (!gone && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(gone);
}
