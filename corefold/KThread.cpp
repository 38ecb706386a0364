#include "KThread.h"

KThread::KThread() = default;

KThread::~KThread()
{
    if (isRunning()) {
        wakeUp();
        QThread::wait();
    }
}

KThread* KThread::classWait()
{
    auto* thread = new KThread;
    // Posted to the creating thread, which deletes the object once the
    // thread has ended; a thread never deletes its own QThread.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->wait();
    return thread;
}

void KThread::wait()
{
    mIsWaiting.store(true);
    start();
}

void KThread::wakeUp()
{
    mIsWaiting.store(false);
    // A quit asked before the loop has started makes the loop's start return
    // at once, so a wake-up is never lost.
    quit();
}

void KThread::run()
{
    // exec() returns after every quit; a quit that came without a wake-up
    // (the flag still set) starts the loop again.
    while (mIsWaiting.load())
        exec();
}
