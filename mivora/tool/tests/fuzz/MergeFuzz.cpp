// The mutation run over merging a downloaded database: mutated small store
// files are merged into a scratch store. Each is either refused or merged,
// and the scratch store passes the database's own check after each.

#include "SqlDatabase.h"
#include "StoreFiles.h"

#include "MutationRun.h"

#include <QTemporaryDir>

using namespace storefiles;

int main(int argc, char **argv)
{
    // Only a fatal message is printed, and it aborts, so the run sees the failure as a crash.
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString remote = dir.filePath(QStringLiteral("remote.db"));
    const QString scratch = dir.filePath(QStringLiteral("Mivora.db"));
    // The seed is a sample store with one feed of five entries, written at the remote path. Its
    // bytes are the first input.
    const QByteArray seed =
        sampleStore(remote, {QStringLiteral("http://example.org/rss.xml")}, QStringLiteral("feed"), 5);
    // The scratch store stays open across all inputs, so each mutated file is merged into whatever
    // earlier inputs left behind.
    std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(scratch);
    if (seed.isEmpty() || !store) {
        std::fprintf(stderr, "mivora.fuzz.merge: the sample stores could not be made\n");
        return 2;
    }

    testkit::MutationRun run;
    run.name = "mivora.fuzz.merge";
    run.regressFolder = MIVORA_MERGE_REGRESS;
    run.seeds = {seed.toStdString()};
    // The SQLite header string needs its explicit length of 16 to keep the trailing NUL byte.
    run.tokens = {std::string("SQLite format 3\0", 16), "CREATE TABLE extra(x);", "CREATE VIEW v AS SELECT 1;",
                  "CREATE TRIGGER t AFTER UPDATE ON entry BEGIN DELETE FROM feed; END;", "read_status", "flag",
                  std::string("\xFF\xFF\xFF\xFF", 4), std::string("\0\0\0\0", 4)};
    run.maxInputs = 3000;
    run.maxSeconds = 50;
    run.target = [&](const testkit::Bytes &input) {
        // put also removes any journal or WAL files left next to the remote file, so each merge
        // reads only this input.
        if (!put(remote, QByteArray::fromStdString(input)))
            std::abort();
        if (!store->beginTransaction())
            std::abort();
        QString error;
        // The merge runs inside a transaction that is ended whatever the result is.
        const DatabaseTool::MergeResult result = store->mergeDatabaseWithPath(remote, &error);
        store->endTransaction();
        if (result == DatabaseTool::MergeResult::Refused && error.isEmpty()) {
            std::fprintf(stderr, "a refused file without a reason\n");
            std::abort();
        }
        // Nothing here cancels a merge, so a Cancelled result is counted as a failure.
        if (result == DatabaseTool::MergeResult::Cancelled)
            std::abort();
        SqlDatabase check;
        // A separate connection reopens the scratch file and runs the integrity check, so the
        // check does not go through the merging store's own connection.
        if (!check.open(scratch) || !check.integrityCheck()) {
            std::fprintf(stderr, "the scratch store fails its check: %s\n", qPrintable(check.lastError()));
            std::abort();
        }
        return true;
    };
    // argv is shifted past the program name before the runner reads its arguments.
    return testkit::runMutation(run, argc - 1, argv + 1);
}
