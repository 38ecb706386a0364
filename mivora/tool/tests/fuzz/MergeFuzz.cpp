// The mutation run over merging a downloaded database: mutated small store
// files are merged into a scratch store. Each is either refused or merged,
// and the scratch store passes the database's own check after each.

#include "DatabaseTool.h"
#include "FakeRecords.h"
#include "SqlDatabase.h"

#include "MutationRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

QDateTime day(int d)
{
    return QDateTime(QDate(2024, 5, d), QTime(12, 0), Qt::UTC);
}

bool put(const QString &path, const QByteArray &bytes)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray sampleStore(const QString &path)
{
    put(path, QByteArray());
    QFile::remove(path);
    {
        std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(path);
        if (!store)
            return {};
        DatabaseTool::Transaction transaction(store.get());
        const QString feed = QStringLiteral("http://example.org/rss.xml");
        FakeChannel channel;
        channel.mTitle = QStringLiteral("feed");
        store->setFeed(&channel, feed);
        for (int i = 1; i <= 5; ++i) {
            const FakeEntry entry = makeEntry(feed + QString::number(i), day(i), QStringLiteral("entry"));
            store->setEntry(&entry, feed);
        }
        transaction.commit();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString remote = dir.filePath(QStringLiteral("remote.db"));
    const QString scratch = dir.filePath(QStringLiteral("Mivora.db"));
    const QByteArray seed = sampleStore(remote);
    std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(scratch);
    if (seed.isEmpty() || !store) {
        std::fprintf(stderr, "mivora.fuzz.merge: the sample stores could not be made\n");
        return 2;
    }

    testkit::MutationRun run;
    run.name = "mivora.fuzz.merge";
    run.regressFolder = MIVORA_MERGE_REGRESS;
    run.seeds = {seed.toStdString()};
    run.tokens = {std::string("SQLite format 3\0", 16), "CREATE TABLE extra(x);", "CREATE VIEW v AS SELECT 1;",
                  "CREATE TRIGGER t AFTER UPDATE ON entry BEGIN DELETE FROM feed; END;", "read_status", "flag",
                  std::string("\xFF\xFF\xFF\xFF", 4), std::string("\0\0\0\0", 4)};
    run.maxInputs = 3000;
    run.maxSeconds = 50;
    run.target = [&](const testkit::Bytes &input) {
        if (!put(remote, QByteArray::fromStdString(input)))
            std::abort();
        if (!store->beginTransaction())
            std::abort();
        QString error;
        const DatabaseTool::MergeResult result = store->mergeDatabaseWithPath(remote, &error);
        store->endTransaction();
        if (result == DatabaseTool::MergeResult::Refused && error.isEmpty()) {
            std::fprintf(stderr, "a refused file without a reason\n");
            std::abort();
        }
        if (result == DatabaseTool::MergeResult::Cancelled)
            std::abort();
        SqlDatabase check;
        if (!check.open(scratch) || !check.quickCheck()) {
            std::fprintf(stderr, "the scratch store fails its check: %s\n", qPrintable(check.lastError()));
            std::abort();
        }
        return true;
    };
    return testkit::runMutation(run, argc - 1, argv + 1);
}
