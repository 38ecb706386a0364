// The mutation run over opening a foreign file as the store (a merged or
// restored database): mutated store files are opened, and when they open
// the store's own operations run on them. A file that is refused must be
// left as it was.

#include "StoreFiles.h"

#include "MutationRun.h"

#include <QTemporaryDir>

using namespace storefiles;

namespace {

// Calls reads, one committed transaction of writes, row updates and optimisation on a store that
// opened. The results are ignored; only a crash or a fatal message fails the input.
void exercise(DatabaseTool &store)
{
    const QString feed = QStringLiteral("http://example.org/rss.xml");
    store.feeds();
    // A null URI is passed on purpose, both here and in the loop below.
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
    // Every row read back is written again with setRowValues(row, false), so rows the mutated file
    // left in odd shapes pass through the write path too.
    for (const QVariantMap &row : store.entriesWithURI(QString()))
        store.setRowValues(row, false);
    store.checkFeedsAndOptimize({feed});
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
    // The seed holds two feeds of six entries each. Their title has an apostrophe and non-ASCII
    // letters, so quoting and text encoding appear in the stored bytes.
    const QByteArray seed = sampleStore(
        path, {QStringLiteral("http://example.org/rss.xml"), QStringLiteral("http://e.example/")}, QStringLiteral("L'été"), 6);
    if (seed.isEmpty()) {
        std::fprintf(stderr, "mivora.fuzz.store: the sample store could not be made\n");
        return 2;
    }
    run.seeds = {seed.toStdString()};
    // Tokens spliced into mutations: the SQLite header with its NUL byte, schema statements that
    // shadow the store's tables, column names, and raw byte runs.
    run.tokens = {std::string("SQLite format 3\0", 16), "CREATE TABLE feed(x);", "CREATE VIEW entry AS SELECT 1;",
                  "CREATE TRIGGER t AFTER INSERT ON entry BEGIN DELETE FROM feed; END;", "rdf_uri", "ROWID",
                  std::string("\xFF\xFF\xFF\xFF", 4), std::string("\0\0\0\0", 4), std::string("\x10\x00", 2)};
    run.maxInputs = 4000;
    run.target = [&](const testkit::Bytes &input) {
        const QByteArray bytes = QByteArray::fromStdString(input);
        if (!put(path, bytes))
            std::abort();
        QString error;
        // The store is opened with an error string so that a refusal can be checked for a reason.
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
