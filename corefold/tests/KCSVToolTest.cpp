/*
 * Tests KCSVTool, which reads CSV bytes into rows of fields and writes rows back with a chosen
 * separator. The class-level calls keep no state. An instance's readCSVData records the encoding
 * and line break it found, and its CSVDataWithArray writes with them, so reading and then writing
 * on one instance can reproduce the input bytes. Both writers refuse rows whose fields would split
 * differently when read back, and answer null.
 */
#include "KCSVTool.h"
#include "KAutodetect.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kComma = QStringLiteral(",");

} // namespace

TEST(KCSVTool, RoundTripAndFinalLineBreak)
{
    const KCSVTool::Rows rows{
        {QStringLiteral("名前"), QStringLiteral("url"), QStringLiteral("")},
        {QStringLiteral("one"), QStringLiteral("http://example.org/a;b"), QStringLiteral("3")},
    };
    const QString text = KCSVTool::CSVStringWithArray(rows, kComma);
    // Each row ends with a line break, the last one included, and fields are joined without
    // quoting; the semicolon in the URL needs none because the separator is a comma.
    EXPECT_EQ(text, QStringLiteral("名前,url,\none,http://example.org/a;b,3\n"));
    // The final line break gives a last row with one empty field.
    EXPECT_EQ(KCSVTool::classReadCSVData(text.toUtf8(), kComma), rows + KCSVTool::Rows{{QString("")}});
    EXPECT_EQ(KCSVTool::classReadCSVData("a;b", QStringLiteral(";")), (KCSVTool::Rows{{"a", "b"}}));
    // Even empty input reads as one row holding one empty field.
    EXPECT_EQ(KCSVTool::classReadCSVData("", kComma), (KCSVTool::Rows{{""}}));
}

TEST(KCSVTool, RefusesRowsThatWouldReadBackAsOtherFields)
{
    // Each set holds a field that contains the separator, a line feed or a carriage return.
    const KCSVTool::Rows refused[] = {
        {{"a,b", "c"}},
        {{"a"}, {"line\nbreak"}},
        {{"carriage\rreturn"}},
    };
    for (const KCSVTool::Rows& rows : refused) {
        EXPECT_TRUE(KCSVTool::CSVStringWithArray(rows, kComma).isNull());
        EXPECT_TRUE(KCSVTool().CSVDataWithArray(rows, kComma).isNull());
    }
    // A null separator is refused as well.
    EXPECT_TRUE(KCSVTool::CSVStringWithArray({{"a", "b"}}, QString()).isNull());
}

TEST(KCSVTool, InstanceRemembersLineBreakAndEncoding)
{
    KCSVTool fresh; // before any read: UTF-8 with "\n"
    EXPECT_EQ(fresh.CSVDataWithArray({{"é", "x"}}, kComma), QByteArray("\xc3\xa9,x\n"));

    // Shift_JIS with CR LF comes back in Shift_JIS with CR LF.
    const QByteArray sjis("\x93\xfa\x96\x7b,\x8c\xea\r\n\x83\x65\x83\x58\x83\x67,x\r\n");
    KCSVTool tool;
    const KCSVTool::Rows rows = tool.readCSVData(sjis, kComma);
    // There are three rows because the trailing CR LF leaves an empty last row, so only the first
    // two are written back.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("日本"), QStringLiteral("語")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("テスト"), QStringLiteral("x")}));
    EXPECT_EQ(tool.encoding(), KEncoding::ShiftJIS);
    EXPECT_EQ(tool.returnCode(), QStringLiteral("\r\n"));
    // Writing uses the remembered Shift_JIS and CR LF, which gives back the input bytes exactly.
    EXPECT_EQ(tool.CSVDataWithArray(rows.mid(0, 2), kComma), sjis);

    // Bytes of no encoding are read as UTF-8, and remembered as such.
    const KCSVTool::Rows bad = tool.readCSVData(QByteArray("a,\xff\rb", 5), kComma);
    // The invalid byte becomes U+FFFD, and the lone CR still splits the rows, so CR becomes the
    // remembered line break.
    EXPECT_EQ(bad, (KCSVTool::Rows{{"a", QStringLiteral("\ufffd")}, {"b"}}));
    EXPECT_EQ(tool.encoding(), KEncoding::UTF8);
    EXPECT_EQ(tool.returnCode(), QStringLiteral("\r"));
}

TEST(KCSVTool, Files)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    // A missing file gives no value from both the class and the instance readers, rather than
    // empty rows.
    EXPECT_FALSE(KCSVTool::classReadCSVFile(path, kComma).has_value());
    KCSVTool tool;
    EXPECT_FALSE(tool.readCSVFile(path, kComma).has_value());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // There is no final line break, so no empty last row follows.
    file.write("a\tb\nc\td");
    file.close();
    const auto rows = tool.readCSVFile(path, QStringLiteral("\t"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, (KCSVTool::Rows{{"a", "b"}, {"c", "d"}}));
}
