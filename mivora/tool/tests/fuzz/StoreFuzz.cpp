// The mutation run over opening a foreign file as the store (a merged or
// restored database): mutated store files are opened, and when they open
// the store's own operations run on them. A file that is refused must be
// left as it was.

#include "DatabaseTool.h"
#include "FakeRecords.h"

#include "MutationRun.h"

#include <QDir>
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

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &bytes)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void exercise(DatabaseTool &store)
{
    const QString feed = QStringLiteral("http://example.org/rss.xml");
    store.feeds();
    store.entriesWithURI(QString());
    store.countUnreadRows(feed);
    store.select(QStringLiteral("entry"), {{QStringLiteral("entry.rdf_uri"), feed}},
                 {{QStringLiteral("entry.date"), false}});
    {
        DatabaseTool::Transaction transaction(&store);
        FakeChannel channel;
        channel.mTitle = QStringLiteral("title");
        store.setFeed(&channel, feed);
        const FakeEntry entry = makeEntry(feed + QStringLiteral("/1"), day(3));
        store.setEntry(&entry, feed);
        store.updateHistory(feed, day(1));
        transaction.commit();
    }
    for (const QVariantMap &row : store.entriesWithURI(QString()))
        store.setRowValues(row, false);
    store.checkFeedsAndOptimize({feed});
}

// A small store of the current shape, as the seed of every mutation.
QByteArray sampleStore(const QString &path)
{
    put(path, QByteArray());
    QFile::remove(path);
    {
        std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(path);
        if (!store)
            return {};
        DatabaseTool::Transaction transaction(store.get());
        for (const QString &feed : {QStringLiteral("http://example.org/rss.xml"), QStringLiteral("http://e.example/")}) {
            FakeChannel channel;
            channel.mTitle = QStringLiteral("L'été");
            store->setFeed(&channel, feed);
            for (int i = 1; i <= 6; ++i) {
                const FakeEntry entry = makeEntry(feed + QString::number(i), day(i), QStringLiteral("entry"));
                store->setEntry(&entry, feed);
            }
        }
        transaction.commit();
    }
    return contents(path);
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString path = dir.filePath(QStringLiteral("Mivora.db"));

    testkit::MutationRun run;
    run.name = "mivora.fuzz.store";
    run.regressFolder = MIVORA_STORE_REGRESS;
    const QByteArray seed = sampleStore(path);
    if (seed.isEmpty()) {
        std::fprintf(stderr, "mivora.fuzz.store: the sample store could not be made\n");
        return 2;
    }
    run.seeds = {seed.toStdString()};
    run.tokens = {std::string("SQLite format 3\0", 16), "CREATE TABLE feed(x);", "CREATE VIEW entry AS SELECT 1;",
                  "CREATE TRIGGER t AFTER INSERT ON entry BEGIN DELETE FROM feed; END;", "rdf_uri", "ROWID",
                  std::string("\xFF\xFF\xFF\xFF", 4), std::string("\0\0\0\0", 4), std::string("\x10\x00", 2)};
    run.maxInputs = 4000;
    run.target = [&](const testkit::Bytes &input) {
        const QByteArray bytes = QByteArray::fromStdString(input);
        if (!put(path, bytes))
            std::abort();
        QString error;
        std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(path, &error);
        if (store) {
            exercise(*store);
        } else if (error.isEmpty()) {
            std::fprintf(stderr, "a refused store without a reason\n");
            std::abort();
        } else if (contents(path) != bytes) {
            std::fprintf(stderr, "a refused store was changed: %s\n", qPrintable(error));
            std::abort();
        }
        return true;
    };
    return testkit::runMutation(run, argc - 1, argv + 1);
}
