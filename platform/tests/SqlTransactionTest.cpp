/*
 * Follows SqlDatabase transactions through a second connection, lastError and the file's size.
 * Before each test the fixture opens test.db and makes an item table, and names() reads the name
 * column in ROWID order from any connection. Inside beginTransaction, save keeps the changes so
 * far, revert drops those made since, and commit or rollback ends the transaction. Another
 * connection sees what was saved but not later changes. A failure anywhere inside makes the rest
 * of the transaction fail and undoes all of it, for plain and prepared statements alike;
 * compaction and snapshots are checked around the ends of transactions.
 */
#include "SqlDatabase.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SqlTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDb.open(path()));
        ASSERT_TRUE(mDb.createTable("item", {{SqlDatabase::RowIdColumn, SqlColumn::Type::RowId},
                                             {"name", SqlColumn::Type::Text}}));
    }

    QString path() const { return mDir.filePath("test.db"); }

    QStringList names(SqlDatabase &db)
    {
        QStringList out;
        // Values are read under the table.column key that tryQuery gives each row.
        for (const QVariantMap &row : db.tryQuery({"SELECT name FROM item ORDER BY ROWID;", {}}).rows())
            out << row.value("item.name").toString();
        return out;
    }
    QStringList names() { return names(mDb); }

    QTemporaryDir mDir;
    SqlDatabase mDb;
};

} // namespace

TEST_F(SqlTransactionTest, SaveKeepsRevertDiscardsCommitEnds)
{
    ASSERT_TRUE(mDb.beginTransaction());
    EXPECT_FALSE(mDb.hasChanges());
    ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"saved"}));
    EXPECT_TRUE(mDb.hasChanges());
    ASSERT_TRUE(mDb.save());
    // save clears hasChanges until the next change.
    EXPECT_FALSE(mDb.hasChanges());
    ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"reverted"}));
    // revert drops only the row inserted since the save.
    ASSERT_TRUE(mDb.revert());
    EXPECT_EQ(names(), QStringList{"saved"});
    ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"committed"}));

    {
        SqlDatabase other; // another connection sees only what was saved
        ASSERT_TRUE(other.open(path()));
        EXPECT_EQ(names(other), QStringList{"saved"});
    }
    ASSERT_TRUE(mDb.commit());
    EXPECT_FALSE(mDb.inTransaction());
    SqlDatabase other;
    ASSERT_TRUE(other.open(path()));
    EXPECT_EQ(names(other), (QStringList{"saved", "committed"}));
}

TEST_F(SqlTransactionTest, ClosingSavesAnOpenTransaction)
{
    ASSERT_TRUE(mDb.beginTransaction());
    ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"a"}));
    // close ends the open transaction by keeping its changes, so the reopened file shows a.
    mDb.close();
    ASSERT_TRUE(mDb.open(path()));
    EXPECT_EQ(names(), QStringList{"a"});
}

// A transaction is whole or nothing, whether a statement failed on its own
// or the database rolled the transaction back halfway.
TEST_F(SqlTransactionTest, AFailureAnywhereUndoesTheWholeTransaction)
{
    ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"before"}));
    // RAISE(ROLLBACK) makes SQLite itself roll back the whole transaction when this name is
    // inserted.
    ASSERT_TRUE(mDb.tryQuery({"CREATE TRIGGER stop BEFORE INSERT ON item WHEN NEW.name = 'rollback' "
                              "BEGIN SELECT RAISE(ROLLBACK, 'injected rollback'); END;",
                              {}})
                    .ok());
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, the other
    // way a failure can arise.
    ASSERT_TRUE(mDb.tryQuery({"CREATE TRIGGER fail BEFORE INSERT ON item WHEN NEW.name = 'abort' "
                              "BEGIN SELECT RAISE(ABORT, 'injected abort'); END;",
                              {}})
                    .ok());
    for (const char *failing : {"rollback", "abort"}) {
        ASSERT_TRUE(mDb.beginTransaction());
        ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"first half"}));
        EXPECT_FALSE(mDb.insertRow("item", {"name"}, {failing}));
        // Its result is not checked: after the failure, the later inserts, save and commit are
        // expected to fail, and lastError must still hold the trigger's message at the end.
        mDb.insertRow("item", {"name"}, {"second half"});
        EXPECT_FALSE(mDb.save()) << failing;
        mDb.insertRow("item", {"name"}, {"after save"});
        EXPECT_FALSE(mDb.commit()) << failing;
        EXPECT_TRUE(mDb.lastError().contains("injected")) << mDb.lastError().toStdString();
        // Even the first half, inserted before the failure, is gone; only the row from before the
        // transaction remains.
        EXPECT_EQ(names(), QStringList{"before"}) << failing;
    }
    // The next transaction starts clean.
    ASSERT_TRUE(mDb.beginTransaction());
    ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"next"}));
    EXPECT_TRUE(mDb.commit());
    EXPECT_EQ(names(), (QStringList{"before", "next"}));
}

TEST_F(SqlTransactionTest, CompactionInsideATransactionWaitsForItsEnd)
{
    const QString big(4000, u'x');
    ASSERT_TRUE(mDb.beginTransaction());
    // 200 rows of 4000 characters give a file of some 800 KB; deleting them later leaves the file
    // that size, full of free pages.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(mDb.insertRow("item", {"name"}, {big}));
    ASSERT_TRUE(mDb.commit());
    ASSERT_TRUE(mDb.deleteAllRows("item"));
    const qint64 full = QFileInfo(path()).size();

    ASSERT_TRUE(mDb.beginTransaction());
    EXPECT_TRUE(mDb.compact());
    // compact succeeds inside the transaction but the file keeps its size until commit, after
    // which it must fall below a tenth.
    EXPECT_EQ(QFileInfo(path()).size(), full);
    ASSERT_TRUE(mDb.commit());
    EXPECT_LT(QFileInfo(path()).size(), full / 10);
}

// Ending a transaction that is not open reports it; a BEGIN the database
// refuses leaves none open.
TEST_F(SqlTransactionTest, EndingWithoutATransactionAndAFailedBeginAreReported)
{
    // With no transaction open, commit fails with this text and rollback fails too.
    EXPECT_FALSE(mDb.commit());
    EXPECT_EQ(mDb.lastError(), "no transaction is open");
    EXPECT_FALSE(mDb.rollback());

    ASSERT_TRUE(mDb.beginTransaction());
    ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"rolled back"}));
    ASSERT_TRUE(mDb.rollback());
    EXPECT_FALSE(mDb.inTransaction());
    EXPECT_FALSE(mDb.commit());
    // After the rollback a second commit fails and the rolled-back row is gone.
    EXPECT_TRUE(names().isEmpty());

    ASSERT_TRUE(mDb.tryQuery({"BEGIN;", {}}).ok()); // a transaction behind the wrapper's back
    EXPECT_FALSE(mDb.beginTransaction());
    EXPECT_TRUE(mDb.lastError().contains("within a transaction")) << mDb.lastError().toStdString();
    // The refused BEGIN leaves the wrapper with no transaction of its own open.
    EXPECT_FALSE(mDb.inTransaction());
}

// A statement prepared once runs under the transaction rules of any other:
// a failure in it ends the transaction with nothing kept.
TEST_F(SqlTransactionTest, PreparedStatementsKeepTransactionsWhole)
{
    // prepare gives a handle of 0 or more, or -1 when the text does not compile or holds more than
    // one statement.
    const int insert = mDb.prepare("INSERT INTO item (name) VALUES (?);");
    const int select = mDb.prepare("SELECT ROWID,name FROM item WHERE name=?;");
    ASSERT_GE(insert, 0);
    ASSERT_GE(select, 0);
    EXPECT_EQ(mDb.prepare("SELECT 1; DELETE FROM item;"), -1) << "one statement only";
    EXPECT_EQ(mDb.prepare("SELECT nothing FROM nowhere;"), -1);

    ASSERT_TRUE(mDb.beginTransaction());
    EXPECT_TRUE(mDb.runPrepared(insert, {"a"}));
    EXPECT_TRUE(mDb.runPrepared(insert, {"b"}));
    QList<QVariantList> rows;
    EXPECT_TRUE(mDb.runPrepared(select, {"b"}, &rows));
    ASSERT_EQ(rows.size(), 1);
    // Rows come back as lists in the selected column order; b was the second insert, so its ROWID
    // is 2.
    EXPECT_EQ(rows[0], (QVariantList{2, "b"}));
    // Too many values and an unknown handle both fail, and either failure inside the transaction
    // dooms it: commit fails and a and b are gone.
    EXPECT_FALSE(mDb.runPrepared(insert, {"c", "too many"}));
    EXPECT_FALSE(mDb.runPrepared(99, {}));
    EXPECT_FALSE(mDb.commit());
    EXPECT_TRUE(names().isEmpty());
}

// With a write-ahead log, a snapshot is a whole database as of the last
// commit, without the open transaction; compaction still shrinks the file.
TEST_F(SqlTransactionTest, WriteAheadLogSnapshotsAndCompaction)
{
    ASSERT_TRUE(mDb.useWriteAheadLog());
    const QString big(4000, u'x');
    ASSERT_TRUE(mDb.beginTransaction());
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(mDb.insertRow("item", {"name"}, {big}));
    ASSERT_TRUE(mDb.commit());
    // last is committed on its own, outside any transaction.
    ASSERT_TRUE(mDb.insertRow("item", {"name"}, {"last"}));

    ASSERT_TRUE(mDb.beginTransaction());
    // Snapshots are refused while a transaction is open.
    EXPECT_FALSE(mDb.snapshotTo(mDir.filePath("copy.db"))) << "not inside a transaction";
    ASSERT_TRUE(mDb.rollback());
    ASSERT_TRUE(mDb.snapshotTo(mDir.filePath("copy.db")));
    EXPECT_FALSE(mDb.snapshotTo(mDir.filePath("copy.db"))) << "an existing file is not overwritten";
    SqlDatabase copy;
    ASSERT_TRUE(copy.open(mDir.filePath("copy.db")));
    // The copy holds the 200 committed rows and last, with nothing from the rolled-back
    // transaction.
    EXPECT_EQ(names(copy).size(), 201);
    EXPECT_EQ(names(copy).last(), "last");

    ASSERT_TRUE(mDb.deleteAllRows("item"));
    qint64 freePages = 0;
    qint64 pages = 0;
    ASSERT_TRUE(mDb.pageCounts(&freePages, &pages));
    // After the delete, more than a quarter of the pages are free.
    EXPECT_GT(freePages * 4, pages);
    ASSERT_TRUE(mDb.compact());
    ASSERT_TRUE(mDb.pageCounts(&freePages, &pages));
    EXPECT_EQ(freePages, 0);
    // The file must end under a tenth of the 800000 characters the rows held.
    EXPECT_LT(QFileInfo(path()).size(), 200 * 4000 / 10);
}
