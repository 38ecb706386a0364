// Merges a database of 100,000 entries into a store of 100,000 entries, half
// of the rows shared, on a worker thread as the synchronisation does: the
// seconds and rows per second of the whole merge, and the milliseconds from
// Cancel to the cancelled result of a merge stopped halfway.
//
// Then the memory of a large merge: a downloaded database of 1,000,000
// entries merged into an empty store, in a process of its own (this program
// started again with --merge-into), which prints peak_rss_mb (its peak
// resident memory) and rss_before_merge_mb (its memory once both files were
// open, before the first row).

#include "DatabaseMergeDelegate.h"
#include "DatabaseTool.h"
#include "ReaderData.h"
#include "SqlDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstring>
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

// The resident memory of this process now and at its peak, in MiB.
double StatusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The child: one merge of the file into the store, as the synchronisation
// runs it, and its memory.
int MergeInto(const QString &storePath, const QString &downloaded)
{
    std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(storePath);
    if (!store)
        return 1;
    const double before = StatusMiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    if (!store->beginTransaction())
        return 1;
    const DatabaseTool::MergeResult result = store->mergeDatabaseWithPath(downloaded);
    if (!store->endTransaction() || result != DatabaseTool::MergeResult::Done) {
        std::fprintf(stderr, "the large merge failed (%d)\n", int(result));
        return 1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("merge of 1,000,000 entries into an empty store: %.1f s\n", seconds);
    std::printf("rss_before_merge_mb: %.1f\n", before);
    std::printf("peak_rss_mb: %.1f\n", StatusMiB("VmHWM:"));
    return 0;
}

// A downloaded database of a million entries over 2,000 feeds, written by
// the store's own schema and filled in one statement.
bool MakeLargeDownload(const QString &path)
{
    {
        std::unique_ptr<DatabaseTool> made = DatabaseTool::initWithPath(path);
        if (!made)
            return false;
    }
    SqlDatabase db;
    if (!db.open(path) || !db.beginTransaction())
        return false;
    const bool filled =
        db.tryQuery({QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
                         "INSERT INTO entry (rdf_uri, link, title, description, date, creator, content, category, "
                         "read_status, flag) SELECT 'http://feeds' || (i % 2000) || '.example.org/rss.xml', "
                         "'http://feeds' || (i % 2000) || '.example.org/' || i, 'Entry ' || i, "
                         "'The description of entry ' || i, '2026-12-10 12:00:00 +0000', 'Someone', "
                         "'<p>The content of entry ' || i || ', a paragraph of some length.</p>', 'News', "
                         "i % 2, 0 FROM n;"),
                     {}})
            .ok()
        && db.tryQuery({QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
                                       "INSERT INTO feed (rdf_uri, link, title, description, date, creator) SELECT "
                                       "'http://feeds' || i || '.example.org/rss.xml', 'http://feeds' || i || "
                                       "'.example.org/', 'Feed ' || i, '', '2026-12-10 12:00:00 +0000', '' FROM n;"),
                        {}})
               .ok();
    return db.commit() && filled;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--merge-into") == 0) {
        QCoreApplication app(argc, argv);
        return MergeInto(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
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
    store.reset();

    // The large merge, in a process of its own.
    const QString large = home.filePath("large.db"), empty = home.filePath("empty.db");
    if (!MakeLargeDownload(large)) {
        std::fprintf(stderr, "the large database could not be made\n");
        return 1;
    }
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--merge-into"), empty, large});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the large merge did not end well\n");
        return 1;
    }
    return 0;
}
