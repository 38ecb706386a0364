/*
 * Exercises SqlDatabase against real files in a temporary folder. It covers creating and changing
 * tables and reading rows back as maps keyed by table.column. It also separates statements that
 * cannot compile, which throw SqlException from query and fail quietly from tryQuery, from those
 * that fail only while running. Files that are no database must be refused unchanged. The last two
 * tests check that failures of the file itself reach lastError as the system's error text; the
 * cases that need a read-only folder or an unreadable file run inside RunHeldToFilePermissions.
 * The cases that need a full disk run under runWithFileSizeLimit, which reports whether the call
 * exited, its result and the reason it wrote.
 */
#include "SqlDatabase.h"
#include "FileSizeLimit.h"
#include "HeldToFilePermissions.h"
#include "SqlException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

class SqlDatabaseTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("test.db")) const { return mDir.filePath(name); }

    // A table with one column of every type.
    void createItems(SqlDatabase &db)
    {
        // ROWID is declared as a column of its own, so it shows in columns() and in SELECT * rows;
        // name, count and date add a Text, a Number and a DateTime column.
        ASSERT_TRUE(db.createTable("item", {{SqlDatabase::RowIdColumn, SqlColumn::Type::RowId},
                                            {"name", SqlColumn::Type::Text},
                                            {"count", SqlColumn::Type::Number},
                                            {"date", SqlColumn::Type::DateTime}}))
            << db.lastError().toStdString();
    }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed, so each
    // test starts in an empty folder.
    QTemporaryDir mDir;
};

} // namespace

TEST_F(SqlDatabaseTest, CreatesFileAndChangesColumns)
{
    SqlDatabase db;
    ASSERT_TRUE(db.open(path())) << db.lastError().toStdString();
    EXPECT_TRUE(db.tables().isEmpty());
    createItems(db);
    ASSERT_TRUE(db.insertRow("item", {"name", "count"}, {"kept", 3}));

    EXPECT_EQ(db.tables(), QStringList{"item"});
    // columns lists the table in declaration order, ROWID first, and gives an empty list for a
    // table that does not exist.
    EXPECT_EQ(db.columns("item"), (QStringList{"ROWID", "name", "count", "date"}));
    EXPECT_TRUE(db.columns("missing").isEmpty());

    ASSERT_TRUE(db.addColumn("item", {"extra", SqlColumn::Type::Text}));
    EXPECT_EQ(db.columns("item").last(), "extra");
    ASSERT_TRUE(db.dropColumn("item", "count"));
    // Dropping count keeps the other columns in their order, with the added extra still last.
    EXPECT_EQ(db.columns("item"), (QStringList{"ROWID", "name", "date", "extra"}));
    EXPECT_TRUE(db.createIndex("item_name", "item", {"name"}));
    EXPECT_TRUE(db.createIndex("item_name", "item", {"name"})) << "an existing index is no error";

    // SELECT * keys each value as table.column; the dropped column is absent, and the added column
    // reads as null for the row inserted before it existed.
    const QList<QVariantMap> rows = db.tryQuery({"SELECT * FROM item;", {}}).rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("item.name"), QVariant("kept"));
    EXPECT_FALSE(rows[0].contains("item.count"));
    EXPECT_TRUE(rows[0].value("item.extra").isNull());

    // A name the table already has is refused, and the reason is left in lastError.
    EXPECT_FALSE(db.addColumn("item", {"name", SqlColumn::Type::Text})) << "duplicate column";
    EXPECT_FALSE(db.lastError().isEmpty());
    db.close();
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(SqlDatabaseTest, AKeptStatementFollowsColumnChanges)
{
    SqlDatabase db;
    ASSERT_TRUE(db.open(path()));
    createItems(db);
    ASSERT_TRUE(db.insertRow("item", {"name", "count"}, {"kept", 3}));
    const SqlQuery all{"SELECT * FROM item;", {}};
    ASSERT_EQ(db.tryQuery(all).rowCount(), 1);

    // The statement compiled above is run again after each change.
    ASSERT_TRUE(db.dropColumn("item", "count"));
    QVariantMap row = db.tryQuery(all).rows().value(0);
    // The keys come in QVariantMap's sorted order, not column order, so upper-case ROWID sorts
    // before the lower-case names.
    EXPECT_EQ(row.keys(), (QStringList{"item.ROWID", "item.date", "item.name"}));
    EXPECT_EQ(row.value("item.name"), QVariant("kept"));
    EXPECT_TRUE(row.value("item.date").isNull());

    ASSERT_TRUE(db.addColumn("item", {"extra", SqlColumn::Type::Text}));
    // The ROWID from the earlier read picks which row to update.
    ASSERT_TRUE(db.updateRow("item", row.value("item.ROWID").toLongLong(), {"extra"}, {"new"}));
    row = db.tryQuery(all).rows().value(0);
    EXPECT_EQ(row.keys(), (QStringList{"item.ROWID", "item.date", "item.extra", "item.name"}));
    EXPECT_EQ(row.value("item.extra"), QVariant("new"));
}

TEST_F(SqlDatabaseTest, RowsAreKeyedByTableAndColumnWithTheirTypes)
{
    SqlDatabase db;
    ASSERT_TRUE(db.open(path()));
    createItems(db);
    // Quotes, a dash, non-ASCII letters and an SQL fragment: the text must round-trip as a bound
    // value and never run as SQL, which the later tables() check confirms.
    const QString tricky = QStringLiteral("it's \"quoted\" – naïve 日本語 '); DROP TABLE item; --");
    // 01:30 at +09:00 on 10 March is 16:30 UTC on 9 March, the text the aggregate below must
    // return.
    const QDateTime when(QDate(2024, 3, 10), QTime(1, 30, 0), Qt::OffsetFromUTC, 9 * 3600);
    ASSERT_TRUE(db.insertRow("item", {"name", "count", "date"}, {tricky, 7, when}));
    // The second row puts 2.5 in the Number column and a null QVariant in date.
    ASSERT_TRUE(db.insertRow("item", {"name", "count", "date"}, {"b", 2.5, QVariant()}));

    const SqlResult one = db.tryQuery({"SELECT * FROM item WHERE name=?;", {tricky}});
    ASSERT_TRUE(one.ok());
    ASSERT_EQ(one.rowCount(), 1);
    const QVariantMap row = one.rows().first();
    EXPECT_EQ(row.keys(), (QStringList{"item.ROWID", "item.count", "item.date", "item.name"}));
    EXPECT_EQ(row.value("item.name"), QVariant(tricky));
    // A whole number read from a Number column comes back as LongLong.
    EXPECT_EQ(row.value("item.count").typeId(), QMetaType::LongLong);
    EXPECT_EQ(row.value("item.count").toLongLong(), 7);
    ASSERT_EQ(row.value("item.date").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(row.value("item.date").toDateTime(), when);
    EXPECT_EQ(db.tables(), QStringList{"item"});

    const SqlResult stats = db.tryQuery({"SELECT min(item.date),count(*) FROM item;", {}});
    ASSERT_EQ(stats.rowCount(), 1);
    // min skips the second row's null date, so the first row's stored text is returned as a string
    // in UTC, not as a QDateTime.
    EXPECT_EQ(stats.rows()[0].value("min(item.date)"), QVariant("2024-03-09 16:30:00 +0000"))
        << "an expression is keyed by its text and gives the stored text";
    EXPECT_EQ(stats.rows()[0].value("count(*)").toInt(), 2);

    const qint64 first = row.value("item.ROWID").toLongLong();
    ASSERT_TRUE(db.updateRow("item", first, {"count", "date"}, {8, QVariant()}));
    const QVariantMap updated = db.tryQuery({"SELECT * FROM item WHERE ROWID=?;", {first}}).rows().value(0);
    EXPECT_EQ(updated.value("item.count").toInt(), 8);
    EXPECT_TRUE(updated.value("item.date").isNull());
    EXPECT_EQ(updated.value("item.name"), QVariant(tricky));

    // 12345 names no row; deleting it along with an existing one still succeeds.
    ASSERT_TRUE(db.deleteRows("item", {first, 12345}));
    EXPECT_EQ(db.tryQuery({"SELECT * FROM item;", {}}).rowCount(), 1);
    // deleteAllRows empties the table but keeps it, as the tables() check after it shows.
    ASSERT_TRUE(db.deleteAllRows("item"));
    EXPECT_EQ(db.tryQuery({"SELECT * FROM item;", {}}).rowCount(), 0);
    EXPECT_EQ(db.tables(), QStringList{"item"});
}

TEST_F(SqlDatabaseTest, StatementsThatCannotRunRaiseOthersFail)
{
    SqlDatabase db;
    ASSERT_TRUE(db.open(path()));
    createItems(db);
    struct Case {
        const char *what;
        SqlQuery query;
    };
    // Each of these fails before it runs: query must throw and tryQuery must return a failed
    // result with lastError set.
    const Case cannotRun[] = {
        {"syntax", {"SELEC * FROM item;", {}}},
        {"no such table", {"SELECT * FROM nowhere;", {}}},
        {"too few values", {"SELECT * FROM item WHERE name=? AND count=?;", {"a"}}},
        {"too many values", {"SELECT * FROM item;", {"a"}}},
        {"two statements", {"SELECT * FROM item; DELETE FROM item;", {}}},
        {"value of no storable type", {"SELECT * FROM item WHERE name=?;", {QVariant(QSize(1, 2))}}},
    };
    for (const Case &c : cannotRun) {
        try {
            db.query(c.query);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const SqlException &e) {
            // The exception carries the database's name and a non-empty reason, checked for every
            // case.
            EXPECT_EQ(e.name(), SqlDatabase::ExceptionName) << c.what;
            EXPECT_FALSE(e.reason().isEmpty()) << c.what;
        }
        const SqlResult quiet = db.tryQuery(c.query);
        EXPECT_FALSE(quiet.ok()) << c.what;
        EXPECT_FALSE(db.lastError().isEmpty()) << c.what;
    }

    // A statement that compiles but fails while running is a failed result.
    ASSERT_TRUE(db.insertRow("item", {"ROWID", "name"}, {1, "a"}));
    SqlResult duplicate;
    // Inserting ROWID 1 again compiles but breaks the key's uniqueness while running, so query
    // returns a failed result instead of throwing.
    EXPECT_NO_THROW(duplicate = db.query({"INSERT INTO item (ROWID, name) VALUES (?, ?);", {1, "b"}}));
    EXPECT_FALSE(duplicate.ok());
    EXPECT_FALSE(db.lastError().isEmpty());
    EXPECT_TRUE(db.query({"SELECT * FROM item;", {}}).ok());
    EXPECT_TRUE(db.lastError().isEmpty()) << "a statement that succeeds clears the last error";

    // Fewer values than columns and an unknown column are both reported as false.
    EXPECT_FALSE(db.insertRow("item", {"name", "count"}, {"only one value"}));
    EXPECT_FALSE(db.insertRow("item", {"no_such_column"}, {"x"}));
}

TEST_F(SqlDatabaseTest, FilesThatAreNoDatabaseAreRefusedUntouched)
{
    QByteArray garbage;
    for (int i = 0; i < 200; ++i)
        garbage += "this is a text file, not a database\n";
    // The second content starts with the SQLite header string and has nothing after it; 33 is its
    // length with the embedded NUL, which a plain literal would stop at.
    const QList<QByteArray> contents{garbage, QByteArray("SQLite format 3\0 but nothing else", 33)};
    for (const QByteArray &content : contents) {
        QFile file(path("notes.db"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();

        SqlDatabase db;
        EXPECT_FALSE(db.open(path("notes.db")));
        EXPECT_FALSE(db.lastError().isEmpty());
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(db.tables().isEmpty());
        EXPECT_FALSE(db.tryQuery({"SELECT 1;", {}}).ok());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // After the refusal the file must be byte for byte as written.
        EXPECT_EQ(file.readAll(), content);
        file.close();
        EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{"notes.db"}) << "no journal left behind";
    }

    SqlDatabase db;
    // A folder, an empty path and a path under a missing folder are all refused as well.
    EXPECT_FALSE(db.open(mDir.path())) << "a folder";
    EXPECT_FALSE(db.open(QString())) << "no path";
    EXPECT_FALSE(db.open(mDir.filePath("missing/folder/x.db")));
}

// A write the folder refuses (no journal can be made in a read-only folder)
// and a store that can grow no more (the library's one code for a full disk)
// give the system's reasons; a link in place of a file kept beside the
// store, to nothing or to a file, is refused as no regular file, before the
// library opens it through no link or creates what it points to.
TEST_F(SqlDatabaseTest, WritesTheFolderOrDiskRefuseAndLinkedSideFilesSayWhy)
{
    {
        SqlDatabase db;
        ASSERT_TRUE(db.open(path()));
        createItems(db);
    }
    // With a rollback journal and with a log, neither of which can be made.
    for (const bool logged : {false, true}) {
        SCOPED_TRACE(logged ? "with a log" : "with a journal");
        const QString folder = mDir.filePath(logged ? "readonly-logged" : "readonly");
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_TRUE(QFile::copy(path(), folder + "/test.db"));
        if (logged) {
            SqlDatabase db;
            // WAL mode is set on the copy while its folder is still writable; the mode is kept in
            // the file, so the later open uses a log.
            ASSERT_TRUE(db.open(folder + "/test.db") && db.useWriteAheadLog());
        }
        // 0555 lets the folder be read and entered but nothing be created in it, so neither a
        // journal nor -wal and -shm files can be made there.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        const QString refused = RunHeldToFilePermissions([&] {
            SqlDatabase db;
            if (!db.open(folder + "/test.db"))
                return db.lastError();
            return db.insertRow("item", {"name"}, {"x"}) ? QString("written") : db.lastError();
        });
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // The reason must be this text whether the open or the insert was refused.
        EXPECT_EQ(refused, "Permission denied");
    }

    {
        SqlDatabase db;
        ASSERT_TRUE(db.open(path()));
        const SqlResult pages = db.tryQuery({"PRAGMA page_count;", {}});
        ASSERT_TRUE(pages.ok());
        // max_page_count is pinned at the current page count, so the file cannot grow, and the
        // 20000-character name is expected not to fit in the pages already there.
        ASSERT_TRUE(db.tryQuery({QString("PRAGMA max_page_count=%1;").arg(pages.rows()[0].first().toInt()), {}}).ok());
        EXPECT_FALSE(db.insertRow("item", {"name"}, {QString(20000, u'x')}));
        // The code for a store that cannot grow comes out as the full-disk text even though no
        // disk is full.
        EXPECT_EQ(db.lastError(), "No space left on device");
    }

    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        for (const char *target : {"nothing", "test.db"}) {
            SCOPED_TRACE(std::string(suffix) + " linked to " + target);
            const QString side = path() + suffix;
            // Each side-file name is made a link in turn, first to a path that does not exist,
            // then to the database itself.
            ASSERT_TRUE(QFile::link(mDir.filePath(target), side));
            SqlDatabase db;
            EXPECT_FALSE(db.open(path()));
            EXPECT_EQ(db.lastError(), QString("test.db%1 beside it is not a regular file").arg(suffix));
            // Refusing must not create the missing target through the link.
            EXPECT_FALSE(QFileInfo::exists(mDir.filePath("nothing")));
            // The link is removed before the next round, so only one side file is linked at a
            // time.
            ASSERT_TRUE(QFile::remove(side));
        }
    }
}

// Where the file itself fails, the reason is the system's, not the
// database's catch-all "unable to open database file" or "disk I/O error".
// A file size limit stands for a full disk: a write past it fails as one
// on a full disk does, with EFBIG in place of ENOSPC.
TEST_F(SqlDatabaseTest, AFailureOfTheFileGivesTheSystemsReason)
{
    {
        SqlDatabase db;
        ASSERT_TRUE(db.open(path("logged.db")));
        createItems(db);
        ASSERT_TRUE(db.useWriteAheadLog());
        // The same object opens a second file after logged.db has been switched to a log, so that
        // both files exist with an item table.
        ASSERT_TRUE(db.open(path("unreadable.db")));
        createItems(db);
    }
    // Mode 0 removes every permission, so the open is expected to fail with the system's
    // permission text.
    ASSERT_EQ(::chmod(QFile::encodeName(path("unreadable.db")).constData(), 0), 0);
    QString error;
    EXPECT_FALSE(RunHeldToFilePermissions([&] {
        SqlDatabase db;
        const bool opened = db.open(path("unreadable.db"));
        error = db.lastError();
        return opened;
    }));
    EXPECT_EQ(error, "Permission denied");

    const struct {
        const char *name;
        std::function<bool(SqlDatabase &)> use;
    } cases[] = {
        // The log's index is made at the first read.
        {"the log's index cannot be made", [this](SqlDatabase &db) { return db.open(path("logged.db")); }},
        {"a table cannot be written",
         [this](SqlDatabase &db) {
             // 9000 characters already exceed the 8192-byte limit, so this write cannot stay
             // within it.
             return db.open(path("new.db")) && db.createTable("item", {{"name", SqlColumn::Type::Text}})
                 && db.insertRow("item", {"name"}, {QString(9000, u'x')});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing logged.db's -wal and -shm files before each case means its first read must make
        // them again under the limit.
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(path("logged.db") + suffix);
        // Each case runs under an 8192-byte file size limit; the reason is passed out through the
        // pointer and must be the text for a write past that limit.
        const LimitedSave result = runWithFileSizeLimit(8192, [&](QString *reason) {
            SqlDatabase db;
            const bool done = c.use(db);
            *reason = db.lastError();
            return done;
        });
        ASSERT_TRUE(result.exited);
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.error, "File too large");
    }
}
