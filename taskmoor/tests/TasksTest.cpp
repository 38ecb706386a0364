/*
 * Tests the Tasks model: a fixed document of a project header and 511 task slots, held as one byte
 * image that dump returns and that files keep gzip-compressed. The tests cover how setTask and
 * setData cut texts and set the modified flag, the table built on the slots, range checks that
 * throw std::logic_error from direct calls but not through the model interface, search order,
 * round trips through files, reading a document built by hand, and refusing bad files without
 * changing the model.
 */
#include "Tasks.h"

#include "TaskDocument.h"
#include "TaskText.h"
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using TestSupport::runGzip;
using TestSupport::writeFile;

namespace {

// Builds a zeroed task whose texts are cut by store; completed 1 marks the task done.
Task makeTask(const QString& title, const QString& description = {}, const QString& notes = {}, quint32 completed = 0)
{
    Task task{};
    TaskText::store(task.title, title);
    TaskText::store(task.description, description);
    TaskText::store(task.notes, notes);
    task.completed = completed;
    return task;
}

class TasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ensureApplication();
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    Tasks tasks;
};

TEST_F(TasksTest, ANewModelIsAllZerosOfTheDocumentSize)
{
    // 672 + 511 × 8248 = 4215400: the project block plus 511 slots at the offsets used when
    // building a document by hand below.
    EXPECT_EQ(Tasks::kDocumentSize, 4215400);
    const QByteArray dump = tasks.dump();
    ASSERT_EQ(dump.size(), 4215400);
    EXPECT_EQ(dump.count('\0'), dump.size());
    EXPECT_FALSE(tasks.isModified());
    // An empty model still gives 511 entries from transmute.
    EXPECT_EQ(tasks.transmute().size(), 511);
}

TEST_F(TasksTest, SetTaskCutsTheTextsAndMarksTheModelChanged)
{
    QSignalSpy modified(&tasks, &Tasks::modifiedChanged);
    Task task{};
    std::memset(task.title, 'T', sizeof task.title); // no terminator at all
    std::memcpy(task.description, "desc", 5);
    task.description[10] = 'x'; // meaningless bytes after the NUL
    task.completed = 1;
    tasks.setTask(task, 510);

    const Task stored = tasks.getTaskNumber(510);
    // Only 49 bytes are kept, since the title field's last byte must hold the terminator.
    EXPECT_EQ(TaskText::load(stored.title), QString(49, u'T'));
    EXPECT_EQ(stored.description[10], '\0');
    EXPECT_EQ(stored.completed, 1u);
    EXPECT_TRUE(tasks.isModified());
    EXPECT_EQ(modified.count(), 1);

    // Storing the same again is no change.
    tasks.setModified(false);
    // Storing an identical task is compared and does not set the modified flag again.
    tasks.setTask(stored, 510);
    EXPECT_FALSE(tasks.isModified());
}

TEST_F(TasksTest, TheTableShowsTitlesAndCompletedSlots)
{
    tasks.setTask(makeTask(QStringLiteral("Open one")), 0);
    tasks.setTask(makeTask(QStringLiteral("Done one"), {}, {}, 1), 1);
    EXPECT_EQ(tasks.numberOfRowsInTableView(), 511);
    EXPECT_EQ(tasks.rowCount(), 511);
    EXPECT_EQ(tasks.tableViewObjectValue(0), QStringLiteral("Open one"));
    // Done slots show a "Completed: " prefix, while EditRole gives the plain title so an edit does
    // not take the prefix in.
    EXPECT_EQ(tasks.tableViewObjectValue(1), QStringLiteral("Completed: Done one"));
    EXPECT_EQ(tasks.data(tasks.index(1, 0)).toString(), QStringLiteral("Completed: Done one"));
    EXPECT_EQ(tasks.data(tasks.index(1, 0), Qt::EditRole).toString(), QStringLiteral("Done one"));

    // A title set through setData is cut to 49 bytes like one given to setTask.
    EXPECT_TRUE(tasks.setData(tasks.index(2, 0), QString(60, u'e')));
    EXPECT_EQ(TaskText::load(tasks.getTaskNumber(2).title), QString(49, u'e'));
}

TEST_F(TasksTest, AnIndexOutOfRangeIsAProgrammingError)
{
    for (const int row : { -1, 511, 100000 }) {
        try {
            tasks.tableViewObjectValue(row);
            ADD_FAILURE() << "row " << row << " was accepted";
        } catch (const std::logic_error& e) {
            // The message names the failed condition with its bound.
            EXPECT_STREQ(e.what(), "Invalid parameter not satisfying: rowIndex >= 0 && rowIndex < 511");
        }
        EXPECT_THROW(tasks.tableViewSetObjectValue(QStringLiteral("x"), row), std::logic_error);
    }
    EXPECT_THROW(tasks.getTaskNumber(511), std::logic_error);
    EXPECT_THROW(tasks.setTask(Task{}, 511), std::logic_error);

    // What a view asks through the model interface never throws.
    EXPECT_FALSE(tasks.data(QModelIndex()).isValid());
    EXPECT_FALSE(tasks.setData(QModelIndex(), QStringLiteral("x")));
}

TEST_F(TasksTest, SearchTriesEveryTitleBeforeAnyDescription)
{
    tasks.setTask(makeTask(QStringLiteral("Plan"), QStringLiteral("write the report")), 3);
    tasks.setTask(makeTask(QStringLiteral("The report")), 7);
    tasks.setTask(makeTask(QStringLiteral("Other"), QStringLiteral("mentions Zebra")), 9);
    // "report" is in slot 3's description, but slot 7 wins because every title is searched before
    // any description.
    EXPECT_EQ(tasks.searchForTask(QStringLiteral("report")), 7u);
    EXPECT_EQ(tasks.searchForTask(QStringLiteral("Zebra")), 9u);
    EXPECT_EQ(tasks.searchForTask(QString()), 0u);
    // Matching is case-sensitive, so "zebra" does not find "Zebra".
    EXPECT_EQ(tasks.searchForTask(QStringLiteral("zebra")), Tasks::kNoMatch);
    EXPECT_EQ(tasks.searchForTask(QStringLiteral("nowhere")), Tasks::kNoMatch);
}

TEST_F(TasksTest, RoundTripKeepsFieldsAtTheirLimits)
{
    // 47 letters plus the two-byte é make 49 bytes, filling the title's text bytes exactly.
    const QString multibyteAtEnd = QString(47, u'a') + QStringLiteral("\u00e9"); // exactly 49 bytes
    Project project{};
    TaskText::store(project.name, QString(79, u'n'));
    TaskText::store(project.author, QString(78, u'a') + QStringLiteral("\u00fc")); // 80 bytes: cut before ü
    TaskText::store(project.description, QString(511, u'd'));
    tasks.setProject(project);
    tasks.setTask(makeTask(multibyteAtEnd, QString(4095, u'D'), QString(4094, u'N') + QStringLiteral("\u20ac"), 1), 0);
    tasks.setTask(makeTask(QStringLiteral("R&D <b>"), QStringLiteral("line 1\nline 2"), QStringLiteral("\u65e5\u672c")), 510);

    const QString file = path("round.tmdoc");
    QString error;
    ASSERT_TRUE(tasks.saveToFile(file, &error)) << error.toStdString();
    // A successful save clears the modified flag.
    EXPECT_FALSE(tasks.isModified());

    Tasks reopened;
    ASSERT_TRUE(reopened.loadFromFile(file, &error)) << error.toStdString();
    EXPECT_EQ(reopened.dump(), tasks.dump());
    const Project p = reopened.getProject();
    EXPECT_EQ(TaskText::load(p.name), QString(79, u'n'));
    EXPECT_EQ(TaskText::load(p.author), QString(78, u'a'));
    EXPECT_EQ(TaskText::load(p.description), QString(511, u'd'));
    const Task first = reopened.getTaskNumber(0);
    EXPECT_EQ(TaskText::load(first.title), multibyteAtEnd);
    EXPECT_EQ(TaskText::load(first.description), QString(4095, u'D'));
    EXPECT_EQ(TaskText::load(first.notes), QString(4094, u'N')); // the euro sign did not fit
    EXPECT_EQ(first.completed, 1u);
    EXPECT_EQ(TaskText::load(reopened.getTaskNumber(510).title), QStringLiteral("R&D <b>"));
    EXPECT_EQ(TaskText::load(reopened.getTaskNumber(510).notes), QStringLiteral("\u65e5\u672c"));
}

TEST_F(TasksTest, OpensADocumentBuiltByteByByteAndCompressedByGzip)
{
    QByteArray content(Tasks::kDocumentSize, '\0');
    auto put = [&content](qsizetype offset, const QByteArray& bytes) { std::memcpy(content.data() + offset, bytes.constData(), size_t(bytes.size())); };
    put(0, "Moorland");
    put(80, "Ada");
    put(160, "The whole project");
    // Slot n starts at 672 + n × 8248; within it the title is at 0, the description at 50, the
    // notes at 4146 and the completed flag at 8244.
    const qsizetype slot2 = 672 + 2 * 8248;
    put(slot2, "Second title");
    put(slot2 + 50, "Second description");
    put(slot2 + 4146, "Second notes");
    // The completed flag is read as a four-byte big-endian number, so these bytes mean 1.
    put(slot2 + 8244, QByteArray("\0\0\0\1", 4));
    const qsizetype last = 672 + 510 * 8248;
    put(last, "caf\xE9"); // Latin-1 from another tool
    put(last + 8244, QByteArray("\0\0\0\0", 4));

    writeFile(path("bytes.tmdoc"), runGzip({ QStringLiteral("-c") }, content));
    QString error;
    ASSERT_TRUE(tasks.loadFromFile(path("bytes.tmdoc"), &error)) << error.toStdString();

    const Project project = tasks.getProject();
    EXPECT_EQ(TaskText::load(project.name), QStringLiteral("Moorland"));
    EXPECT_EQ(TaskText::load(project.author), QStringLiteral("Ada"));
    EXPECT_EQ(TaskText::load(project.description), QStringLiteral("The whole project"));
    const Task second = tasks.getTaskNumber(2);
    EXPECT_EQ(TaskText::load(second.title), QStringLiteral("Second title"));
    EXPECT_EQ(TaskText::load(second.description), QStringLiteral("Second description"));
    EXPECT_EQ(TaskText::load(second.notes), QStringLiteral("Second notes"));
    EXPECT_EQ(second.completed, 1u);
    EXPECT_EQ(tasks.tableViewObjectValue(2), QStringLiteral("Completed: Second title"));
    EXPECT_EQ(TaskText::load(tasks.getTaskNumber(510).title), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(tasks.getTaskNumber(510).completed, 0u);
    EXPECT_EQ(tasks.getTaskNumber(1).title[0], '\0');

    // The completed flag goes back out big-endian.
    EXPECT_EQ(tasks.dump().mid(slot2 + 8244, 4), QByteArray("\0\0\0\1", 4));
}

TEST_F(TasksTest, BadFilesAreRefusedAndTheModelStaysAsItWas)
{
    tasks.setTask(makeTask(QStringLiteral("Keep me"), QStringLiteral("and me")), 4);
    const QByteArray before = tasks.dump();
    ASSERT_TRUE(tasks.isModified());

    const QByteArray good = TaskDocument::compress(QByteArray(Tasks::kDocumentSize, 'x'), "x", 0);
    QByteArray badCrc = good;
    badCrc[good.size() - 6] = char(badCrc[good.size() - 6] ^ 0x10);
    writeFile(path("text.tmdoc"), "PROJECT not a gzip stream");
    writeFile(path("truncated.tmdoc"), good.left(good.size() - 10));
    writeFile(path("crc.tmdoc"), badCrc);
    // One slot short of kDocumentSize; the next file is one byte long, and both must be refused.
    writeFile(path("short.tmdoc"), runGzip({ QStringLiteral("-c") }, QByteArray(Tasks::kDocumentSize - 8248, '\0')));
    writeFile(path("long.tmdoc"), runGzip({ QStringLiteral("-c") }, QByteArray(Tasks::kDocumentSize + 1, '\0')));

    for (const char* name : { "text.tmdoc", "truncated.tmdoc", "crc.tmdoc", "short.tmdoc", "long.tmdoc", "missing.tmdoc" }) {
        QString error;
        EXPECT_FALSE(tasks.loadFromFile(path(name), &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        // After every refused file the model keeps its earlier bytes and stays marked modified.
        EXPECT_EQ(tasks.dump(), before) << name;
        EXPECT_TRUE(tasks.isModified()) << name;
    }
}

TEST_F(TasksTest, ThePropertyListExportWritesNoFile)
{
    // exportPlist reports success yet writes no file.
    EXPECT_TRUE(tasks.exportPlist(path("tasks.plist")));
    EXPECT_FALSE(QFile::exists(path("tasks.plist")));
}

} // namespace
