/*
 * Runs the reader's database through DatabaseTool's default store. prepare starts a read-ahead
 * only while no store is open, and open hands it to initializeDatabase and then drops it.
 * checkWhole copies the store's path and checks the file on a worker thread, then carries the
 * verdict back to the context's thread with a queued call. There, checked retries a failed check
 * once after five seconds, waits until a sound store accepts its pass, or has a damaged store
 * replaced, trying again every 50 ms while that is busy. mStop lets close and the destructor end
 * the worker and join it before the store is finalized.
 */
#include "StoreControl.h"

#include "DatabaseTool.h"
#include "Log.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// How long a check that could not run waits before its second try, and how
// long the store waits between tries to act on the check's verdict while a
// transaction is under way.
constexpr int kCheckRetryMs = 5000;
constexpr int kReplaceRetryMs = 50;

// The shared store of feeds and entries: opened (looked at, brought to the
// current columns) at launch and checked whole once the caller is up, saved
// and closed at quit.
class DatabaseStore : public StoreControl {
    // DatabaseStore is not a QObject, so this macro gives it the tr() that its messages use.
    Q_DECLARE_TR_FUNCTIONS(DatabaseStore)

public:
    // Stops and joins the worker, so a still-joinable std::thread is never destroyed; that would
    // call std::terminate.
    ~DatabaseStore() override { stopCheck(); }

    void prepare() override
    {
        // mAhead is null unless prepare made it, so open passes null when prepare never ran or a
        // store was already open.
        if (!mAhead && !DatabaseTool::defaultDatabase())
            mAhead = DatabaseTool::openAhead();
    }
    bool open(QString *error) override
    {
        mNotice.clear();
        // A null store pointer from initializeDatabase counts as a failed open; mNotice is cleared
        // first, so it holds only this open's notice.
        const bool opened = DatabaseTool::initializeDatabase(error, &mNotice, mAhead.get()) != nullptr;
        // The read-ahead is released after any open, successful or not.
        mAhead.reset();
        return opened;
    }
    QString openNotice() const override { return mNotice; }
    void checkWhole(QObject *context, CheckOutcome outcome) override
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        // Returns without calling outcome when there is no context, no open store, no check
        // awaited, or a check already started. mChecking is never cleared, so each DatabaseStore
        // checks at most once.
        if (!context || !store || !store->awaitsWholeCheck() || mChecking)
            return;
        mChecking = true;
        // triesLeft 1 allows exactly one retry: a failed first check retries with 0, and a second
        // failure reports.
        startCheck(context, std::move(outcome), 1);
    }
    void close() override
    {
        stopCheck();
        DatabaseTool::finalizeDatabase();
    }

private:
    void startCheck(QObject *context, CheckOutcome outcome, int triesLeft)
    {
        // Assigning to a joinable std::thread calls std::terminate, so the earlier worker is
        // joined first. On a retry it has already posted its verdict, so the join only waits for
        // it to end.
        joinCheck();
        mStop.store(false);
        const QPointer<QObject> target(context);
        // The path is copied here, on the calling thread, so the worker needs no DatabaseTool
        // lookup to find the file.
        mThread = std::thread([this, target, outcome = std::move(outcome), triesLeft,
                               path = DatabaseTool::defaultDatabase()->path()]() mutable {
            QString reason;
            const SqlDatabase::Check verdict = DatabaseTool::checkWhole(path, &reason, &mStop);
            // An Unfinished verdict, or a context destroyed meanwhile, ends the worker with no
            // call back, so outcome is never called.
            if (verdict == SqlDatabase::Check::Unfinished || !target)
                return;
            // The queued call runs checked on target's thread; if target is gone before it runs,
            // Qt drops it.
            QMetaObject::invokeMethod(
                target,
                [this, target, outcome = std::move(outcome), verdict, reason, triesLeft]() mutable {
                    checked(target, std::move(outcome), verdict, reason, triesLeft);
                },
                Qt::QueuedConnection);
        });
    }

    void checked(QObject *context, CheckOutcome outcome, SqlDatabase::Check verdict, const QString &reason,
                 int triesLeft)
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        if (!store)
            return;
        switch (verdict) {
        case SqlDatabase::Check::Sound:
            // A sound store gives no outcome call; passed only has to get the pass accepted.
            passed(context);
            return;
        case SqlDatabase::Check::Failed:
            // No pass: the store stays as it is, its log apart from its file.
            if (triesLeft > 0) {
                // The timer belongs to context, so it never fires once context is destroyed, and
                // it retries only while a store is still open.
                QTimer::singleShot(kCheckRetryMs, context, [this, context, outcome, triesLeft] {
                    if (DatabaseTool::defaultDatabase())
                        startCheck(context, outcome, triesLeft - 1);
                });
                return;
            }
            // The last failure leaves the store in use as it is and only tells the caller, with
            // startedAnew false.
            if (outcome)
                outcome(tr("The database could not be checked (%1). It is used as it is.").arg(reason), false);
            return;
        case SqlDatabase::Check::Damaged:
            setAside(context, std::move(outcome), reason);
            return;
        case SqlDatabase::Check::Unfinished:
            return;
        }
    }

    void passed(QObject *context)
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        // Tries every 50 ms until wholeCheckPassed returns true; the constants' comment says this
        // waits out a transaction under way.
        if (store && !store->wholeCheckPassed())
            QTimer::singleShot(kReplaceRetryMs, context, [this, context] { passed(context); });
    }

    void setAside(QObject *context, CheckOutcome outcome, const QString &reason)
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        if (!store)
            return;
        QString notice;
        QString error;
        // Busy retries every 50 ms with no limit. Failed reports with startedAnew false; Done
        // reports the replacement's notice with startedAnew true, so the caller loads its feeds
        // again.
        switch (store->replaceDamaged(reason, &notice, &error)) {
        case DatabaseTool::Replacement::Busy:
            QTimer::singleShot(kReplaceRetryMs, context,
                               [this, context, outcome, reason] { setAside(context, outcome, reason); });
            return;
        case DatabaseTool::Replacement::Failed:
            Log::write("The store cannot be opened: %@", error);
            if (outcome)
                outcome(tr("The database could not be opened: %1").arg(error), false);
            return;
        case DatabaseTool::Replacement::Done:
            if (outcome)
                outcome(notice, true);
            return;
        }
    }

    void stopCheck()
    {
        // The flag is set before the join, so the worker, which gets &mStop, can end early instead
        // of finishing a whole check.
        mStop.store(true);
        joinCheck();
    }
    void joinCheck()
    {
        if (mThread.joinable())
            mThread.join();
    }

    // The notice from the last open, as openNotice returns it.
    QString mNotice;
    std::unique_ptr<DatabaseTool::OpenAhead> mAhead;
    std::thread mThread;
    // Shared with the worker thread, hence atomic; each startCheck resets it to false.
    std::atomic<bool> mStop{false};
    bool mChecking = false;
};

} // namespace

// Each call returns a new DatabaseStore made with new.
StoreControl *StoreControl::createDefault()
{
    return new DatabaseStore;
}
