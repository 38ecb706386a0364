/*
 * Tests ExportFilter's HTML, plain-text and property-list exports against a fixture project and a
 * vector of kTaskCount task slots. Each test fills a few slots through TaskText::store and
 * compares the output with exact expected bytes, so the head, the escaping and the separators are
 * all checked byte for byte. Only slots with a title are expected in an export; failed writes must
 * fill the error string, and a size limit that stops a write must leave the older export
 * untouched.
 */
#include "ExportFilter.h"

#include "TaskText.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The fixed head every HTML export starts with; both HTML tests prepend it, so a change to the
// exported style sheet must be made here too.
const QByteArray kHead = "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Project overview</title>\n<style>"
                         ".ohdr { font-size: 16px; font-family: Lucida Grande, Verdana, Helvetica, Sans-Serif; }\n"
                         ".ctn { font-size: 11px;font-family: Lucida Grande, Sans-Serif;line-height:18px; }\n"
                         ".bigh { font-size: 25px;font-family: Lucida Grande, Sans-Serif;line-height:40px;width:100%;background-color: #efefef;padding-left: 5px; }\n"
                         ".desc { font-size: 13px;font-family: Lucida Grande, Sans-Serif;line-height:20px;width:100%;background-color: #cfcfcf;padding-left: 5px;}\n"
                         ".auth { font-size: 10px;font-family: Lucida Grande, Sans-Serif;line-height:20px;width:100%;background-color: #efefef;padding-left: 5px; }\n"
                         "</style></head>\n<body>";

class ExportFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each project text carries a character that HTML must escape (ampersand, quotes, angle
        // brackets), and the author a non-ASCII letter that must come out as UTF-8.
        TaskText::store(project.name, QStringLiteral("Moor & Co"));
        TaskText::store(project.author, QStringLiteral("Ada \"A\" L\u00f6we"));
        TaskText::store(project.description, QStringLiteral("Draining <the> moor"));
    }

    void setTask(unsigned slot, const QString& title, const QString& description, const QString& notes)
    {
        TaskText::store(tasks[slot].title, title);
        TaskText::store(tasks[slot].description, description);
        TaskText::store(tasks[slot].notes, notes);
    }

    QTemporaryDir dir;
    Project project{};
    // Slots the tests leave alone have no title and so are expected to be left out of every
    // export.
    std::vector<Task> tasks = std::vector<Task>(kTaskCount);
};

TEST_F(ExportFilterTest, HtmlListsTheTitledSlotsWithEveryTextEscaped)
{
    setTask(0, QStringLiteral("Dig"), QStringLiteral("a <ditch>"), QStringLiteral(" & fill"));
    // Slot 1 has a description and notes but no title, so neither may appear in the output.
    setTask(1, QString(), QStringLiteral("unused slot"), QStringLiteral("never shown"));
    // Slot 5 comes after the empty slots 2 to 4 with no gap in the output, and its empty notes add
    // nothing after "first".
    setTask(5, QStringLiteral("R&D"), QStringLiteral("first"), QString());

    const QString file = dir.filePath(QStringLiteral("out.html"));
    QString error;
    ASSERT_TRUE(ExportFilter().transmuteToHTML(file, tasks, project, &error)) << error.toStdString();
    // Each titled slot gives an ohdr div with the title and a ctn div with description and notes
    // joined, e.g. "a <ditch>" and " & fill" become "a &lt;ditch&gt; &amp; fill"; the author's ö
    // is written as its two UTF-8 bytes.
    const QByteArray expected = kHead
        + "<div class=\"bigh\">Moor &amp; Co</div>\n<div class=\"desc\">Draining &lt;the&gt; moor</div>"
          "<div class=\"auth\">Copyright, Ada &quot;A&quot; L\xC3\xB6we</div><br />"
          "<div class=\"ohdr\">Dig</div>\n<div class=\"ctn\">a &lt;ditch&gt; &amp; fill</div>\n<br/><br />"
          "<div class=\"ohdr\">R&amp;D</div>\n<div class=\"ctn\">first</div>\n<br/><br />"
          "</body></html>";
    EXPECT_EQ(TestSupport::readFile(file), expected);
}

TEST_F(ExportFilterTest, HtmlWithoutTitledSlotsHasOnlyTheProject)
{
    setTask(3, QString(), QStringLiteral("description without a title"), QString());
    const QByteArray expected = kHead
        + "<div class=\"bigh\">Moor &amp; Co</div>\n<div class=\"desc\">Draining &lt;the&gt; moor</div>"
          "<div class=\"auth\">Copyright, Ada &quot;A&quot; L\xC3\xB6we</div><br />"
          "</body></html>";
    // htmlText returns the same bytes that transmuteToHTML writes, so the result is compared
    // without a file.
    EXPECT_EQ(ExportFilter::htmlText(tasks, project), expected);
}

TEST_F(ExportFilterTest, PlainTextRunsEachSlotIntoTheNext)
{
    setTask(0, QStringLiteral("Dig"), QStringLiteral("a <ditch>"), QString());
    setTask(2, QStringLiteral("Fill"), QStringLiteral("with gravel"), QStringLiteral("by May"));
    setTask(4, QString(), QStringLiteral("ignored"), QString());

    const QString file = dir.filePath(QStringLiteral("out.txt"));
    QString error;
    ASSERT_TRUE(ExportFilter().transmuteToASCII(file, tasks, project, &error)) << error.toStdString();
    // Plain text is not escaped; each titled slot gives a "==== title ====" line, then its
    // description and a newline, then its notes with none after, so the next header would follow
    // notes directly; here Dig has no notes and the file ends on "by May".
    EXPECT_EQ(TestSupport::readFile(file),
        QByteArray("PROJECT Moor & Co by Ada \"A\" L\xC3\xB6we\nDraining <the> moor\n\n"
                   "==== Dig ====\na <ditch>\n"
                   "==== Fill ====\nwith gravel\nby May"));
}

TEST_F(ExportFilterTest, FailuresAreReportedAndThePropertyListWritesNothing)
{
    QString error;
    // The "none" folder does not exist, so opening the file fails and the error must be filled.
    EXPECT_FALSE(ExportFilter().transmuteToHTML(dir.filePath(QStringLiteral("none/out.html")), tasks, project, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(ExportFilter().transmuteToASCII(dir.filePath(QStringLiteral("none/out.txt")), tasks, project, &error));
    EXPECT_FALSE(error.isEmpty());

    // The property-list export returns true yet creates nothing, so the directory stays empty.
    EXPECT_TRUE(ExportFilter().transmuteToPList(dir.filePath(QStringLiteral("out.plist")), tasks, project));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ExportFilterTest, AFullDiskKeepsTheOldExportAndNamesTheReason)
{
    // Enough text that either export passes the limit.
    for (unsigned slot = 0; slot < 20; ++slot)
        setTask(slot, QStringLiteral("Task %1").arg(slot), QString(1000, u'd'), QString(1000, u'n'));
    using Transmute = bool (ExportFilter::*)(const QString&, std::span<const Task>, const Project&, QString*);
    // A table of member pointers lets one loop run both exports under the same checks.
    const struct {
        const char* name;
        Transmute transmute;
    } exports[] = {
        { "old.html", &ExportFilter::transmuteToHTML },
        { "old.txt", &ExportFilter::transmuteToASCII },
    };
    for (const auto& e : exports) {
        const QString file = dir.filePath(QString::fromLatin1(e.name));
        TestSupport::writeFile(file, "the old export");
        // The save runs with a 4096-byte size limit; 20 slots of over 2000 characters each give an
        // export far past that.
        const LimitedSave result = runWithFileSizeLimit(4096, [&](QString* error) {
            return (ExportFilter().*e.transmute)(file, tasks, project, error);
        });
        ASSERT_TRUE(result.exited) << e.name;
        EXPECT_FALSE(result.saved) << e.name;
        EXPECT_EQ(result.error, QStringLiteral("File too large")) << e.name;
        EXPECT_EQ(TestSupport::readFile(file), QByteArray("the old export")) << e.name;
    }
    // Hidden files are listed too, so a temporary file left beside the old exports would fail this
    // check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{ QStringLiteral("old.html"), QStringLiteral("old.txt") }));
}

} // namespace
