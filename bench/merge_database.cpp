// Merges a database of 100,000 entries into a store of 100,000 entries, half
// of the rows shared, on a worker thread as the synchronisation does: the
// seconds and rows per second of the whole merge, and the milliseconds from
// Cancel to the cancelled result of a merge stopped halfway.

#include "DatabaseMergeDelegate.h"
#include "DatabaseTool.h"
#include "ReaderData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

struct Progress : DatabaseMergeDelegate {
    void dbToolMergeProgress(double value) override { fraction.store(value); }
    std::atomic<double> fraction = 0;
};

// One merge on a worker thread inside its transaction, as the
// synchronisation runs it.
DatabaseTool::MergeResult MergeOnWorker(DatabaseTool *store, const QString &path, Progress *progress,
                                        const std::function<void()> &whileRunning)
{
    std::atomic<int> result = -1;
    std::thread worker([&] {
        int merged = int(DatabaseTool::MergeResult::Refused);
        if (store->beginTransaction()) {
            store->setDelegate(progress);
            merged = int(store->mergeDatabaseWithPath(path));
            store->setDelegate(nullptr);
            store->endTransaction();
        }
        result.store(merged);
    });
    whileRunning();
    worker.join();
    return DatabaseTool::MergeResult(result.load());
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    QCoreApplication app(argc, argv);

    // The local store, and the other machine's: the same feeds, with every
    // second entry's link its own.
    const ReaderData data;
    const QString local = home.filePath("local"), remote = home.filePath("remote");
    if (!data.generate(local) || !data.generate(remote)) {
        std::fprintf(stderr, "the stores could not be generated\n");
        return 1;
    }
    const QString remoteDb = QDir(remote).filePath("Mivora/Mivora.db");
    {
        std::unique_ptr<DatabaseTool> other = DatabaseTool::initWithPath(remoteDb);
        if (!other)
            return 1;
        DatabaseTool::Transaction transaction(other.get());
        other->performQuery({QStringLiteral("UPDATE entry SET link=link || ? WHERE ROWID % 2 = 1;"), {"-other"}});
        if (!transaction.commit())
            return 1;
    }
    std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(QDir(local).filePath("Mivora/Mivora.db"));
    if (!store)
        return 1;
    const qsizetype rows = data.entries + data.feeds;

    // Cancel halfway: the time from the request to the result.
    Progress progress;
    QElapsedTimer fromCancel;
    DatabaseTool::MergeResult result = MergeOnWorker(store.get(), remoteDb, &progress, [&] {
        while (progress.fraction.load() < 0.5)
            std::this_thread::yield();
        fromCancel.start();
        store->cancelMerge();
    });
    const double cancelMs = fromCancel.nsecsElapsed() / 1e6;
    if (result != DatabaseTool::MergeResult::Cancelled) {
        std::fprintf(stderr, "the merge was not cancelled (%d)\n", int(result));
        return 1;
    }

    // The whole merge.
    Progress whole;
    QElapsedTimer clock;
    clock.start();
    result = MergeOnWorker(store.get(), remoteDb, &whole, [] {});
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (result != DatabaseTool::MergeResult::Done) {
        std::fprintf(stderr, "the merge failed (%d)\n", int(result));
        return 1;
    }
    std::printf("merge of %lld rows, half shared: %.2f s, %.0f rows/s\n", static_cast<long long>(rows), seconds,
                rows / seconds);
    std::printf("cancel to result 2: %.1f ms\n", cancelMs);
    return 0;
}
