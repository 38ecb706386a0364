#pragma once

#include <QThread>

#include <atomic>

// A background thread that runs its own event loop until it is told to stop.
// Work reaches it through objects moved to it (or queued calls to them).
//
// A class operation whose name an instance operation already takes is
// prefixed with "class" (here `classWait` for the class's `wait`).
class KThread : public QThread
{
    Q_OBJECT
public:
    KThread();
    // Ends the loop and waits for the thread before it goes.
    ~KThread() override;

    // A new thread, already started (`wait`), that deletes itself once it
    // has ended; the caller keeps no reference beyond `wakeUp`.
    static KThread* classWait();

    // Sets the flag and starts the thread with its event loop.
    void wait();
    // Clears the flag and ends the event loop. The thread ends at once when
    // its loop has nothing to do, otherwise when the event in hand returns.
    void wakeUp();

    bool isWaiting() const { return mIsWaiting.load(); }

protected:
    void run() override;

private:
    std::atomic<bool> mIsWaiting{false};
};
