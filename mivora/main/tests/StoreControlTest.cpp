#include "DatabaseTool.h"
#include "SlowReads.h"
#include "SqlDatabase.h"
#include "StoreControl.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test has its own support folder; the store is the reader's own,
// opened and checked through the launch's steps.
class StoreControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(mDir.path()));
        ASSERT_TRUE(QDir(mDir.path()).mkpath("Mivora"));
    }
    void TearDown() override
    {
        mStore.reset();
        DatabaseTool::finalizeDatabase();
        // After every connection opened through it has closed.
        mSlowReads.reset();
        qputenv("XDG_DATA_HOME", mOldDataHome);
    }

    QString path() const { return mDir.filePath("Mivora/Mivora.db"); }
    QString backup() const { return mDir.filePath("Mivora/backup"); }
    QStringList kept() const { return QDir(backup()).entryList({"Mivora_*"}, QDir::Files, QDir::Name); }

    static QByteArray contents(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static bool write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    }
    // A store of the given entries, all of one size, written at once.
    static bool fill(const QString &file, const QString &host, int entries)
    {
        std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(file);
        if (!store)
            return false;
        DatabaseTool::Transaction transaction(store.get());
        for (int i = 0; i < entries; ++i)
            store->performQuery({"INSERT INTO entry (rdf_uri, link, title, content, read_status, flag) VALUES "
                                 "(?, ?, ?, ?, 1, 0);",
                                 {QString("http://%1/rss").arg(host), QString("http://%1/%2").arg(host).arg(i, 5, 10, QChar('0')),
                                  QString(100, QChar('t')), QString(200, QChar('c'))}});
        return transaction.commit();
    }

    // The launch's open: its reads started ahead (or not), then the open.
    bool launch(bool ahead, QString *error = nullptr)
    {
        mStore.reset(StoreControl::createDefault());
        if (ahead)
            mStore->prepare();
        return mStore->open(error);
    }
    // The whole check the launch starts once the window is up; what it
    // told, once it has come to a verdict (nothing for a sound store).
    std::optional<std::pair<QString, bool>> checkWhole()
    {
        std::optional<std::pair<QString, bool>> told;
        QObject context;
        mStore->checkWhole(&context, [&](const QString &message, bool startedAnew) { told.emplace(message, startedAnew); });
        const bool ended = QTest::qWaitFor(
            [&] {
                return told
                    || (DatabaseTool::defaultDatabase() && !DatabaseTool::defaultDatabase()->awaitsWholeCheck());
            },
            120000);
        EXPECT_TRUE(ended) << "the check came to no verdict";
        return told;
    }

    QTemporaryDir mDir;
    QByteArray mOldDataHome;
    std::unique_ptr<StoreControl> mStore;
    std::optional<SlowReads> mSlowReads;
};

} // namespace

// The journal of a write to another store laid out alike, left by a kill,
// beside a sound store: a look that only
// reads cannot run past it, and that is no pass. The store and the journal
// are set aside whole before anything writes to them (a writing open would
// play the other store's pages into this one and delete the journal), and a
// new store starts.
TEST_F(StoreControlTest, AJournalOfAnInterruptedWriteIsSetAsideWithItsStoreBeforeAnyWrite)
{
    ASSERT_TRUE(fill(mDir.filePath("a.db"), "a", 400));
    ASSERT_TRUE(fill(mDir.filePath("b.db"), "b", 400));
    const QByteArray sound = contents(mDir.filePath("a.db"));
    {
        SqlDatabase db;
        ASSERT_TRUE(db.open(mDir.filePath("b.db")));
        ASSERT_TRUE(db.tryQuery({"PRAGMA journal_mode=DELETE;", {}}).ok());
    }
    // The other store's write, killed half way: with a cache too small to
    // hold it, pages went to its file and their old images to its journal,
    // which is then hot.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        SqlDatabase db;
        if (db.open(mDir.filePath("b.db")) && db.tryQuery({"PRAGMA cache_size=2;", {}}).ok() && db.beginTransaction()
            && db.tryQuery({"UPDATE entry SET read_status=0, title=upper(title);", {}}).ok())
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the write did not get under way";
    const QByteArray journal = contents(mDir.filePath("b.db-journal"));
    ASSERT_GT(journal.size(), 4096);
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "looked at ahead" : "looked at the open");
        mStore.reset();
        DatabaseTool::finalizeDatabase();
        QDir(backup()).removeRecursively();
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path() + suffix);
        ASSERT_TRUE(write(path(), sound) && write(path() + "-journal", journal));

        QString error;
        ASSERT_TRUE(launch(ahead, &error)) << error.toStdString();
        const QStringList files = kept();
        ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
        EXPECT_EQ(contents(backup() + "/" + files[0]), sound) << "the store as it was found";
        EXPECT_EQ(contents(backup() + "/" + files[1]), journal) << "with its journal";
        EXPECT_TRUE(mStore->openNotice().contains(files[0])) << mStore->openNotice().toStdString();
        EXPECT_FALSE(QFileInfo::exists(path() + "-journal"));
        EXPECT_TRUE(DatabaseTool::defaultDatabase()->entriesWithURI(QString()).isEmpty());
    }
}

// On a slow disk (every read slowed), a store whose index disagrees with its
// table takes the check long, and is found all the same: no time limit lets
// it through. It is set aside as it was found, a new store takes its place
// at once, and the user is told; the window did not wait for it. A sound
// store, checked as long, is never set aside.
TEST_F(StoreControlTest, TheWholeCheckFindsDamageHoweverSlowTheDisk)
{
    ASSERT_TRUE(fill(path(), "a", 3000));
    const QByteArray sound = contents(path());
    // One entry's address in the last leaf page of the entries' index
    // changed in place (an index leaf page starts with 0x0a): the check,
    // which stops at the first fault, finds it near its end.
    QByteArray changedIndex = sound;
    const qsizetype pageSize = (uchar(sound[16]) << 8) | uchar(sound[17]);
    for (qsizetype page = sound.size() - pageSize; page > 0 && changedIndex == sound; page -= pageSize) {
        const qsizetype at = sound.indexOf("http://a/rss", page);
        if (sound[page] == '\x0a' && at > page && at < page + pageSize)
            changedIndex[at + 11] = 'z';
    }
    ASSERT_NE(changedIndex, sound);

    mSlowReads.emplace(std::chrono::microseconds(4000));
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        mStore.reset();
        DatabaseTool::finalizeDatabase();
        QDir(backup()).removeRecursively();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path() + suffix);
        ASSERT_TRUE(write(path(), damaged ? changedIndex : sound));

        ASSERT_TRUE(launch(true));
        const std::optional<std::pair<QString, bool>> told = checkWhole();
        if (!damaged) {
            EXPECT_FALSE(told.has_value()) << told->first.toStdString();
            EXPECT_FALSE(DatabaseTool::defaultDatabase()->awaitsWholeCheck());
            EXPECT_FALSE(QDir(backup()).exists());
            EXPECT_EQ(DatabaseTool::defaultDatabase()->entriesWithURI("http://a/rss").size(), 3000);
            continue;
        }
        ASSERT_TRUE(told.has_value()) << "the damaged store was used";
        EXPECT_TRUE(told->second) << "a new store started";
        const QStringList files = kept();
        ASSERT_FALSE(files.isEmpty());
        EXPECT_EQ(contents(backup() + "/" + files[0]), changedIndex) << "set aside as it was found";
        EXPECT_TRUE(told->first.contains(files[0])) << told->first.toStdString();
        EXPECT_TRUE(DatabaseTool::defaultDatabase()->entriesWithURI(QString()).isEmpty());
        EXPECT_FALSE(DatabaseTool::defaultDatabase()->awaitsWholeCheck());
    }
}
