/*
 * Tests KData's line-break detection and conversion, and KMutableData's in-place conversion. Each
 * row is checked through both paths for the same bytes, and each conversion must log the break
 * kind it found in the input.
 */
#include "KData.h"
#include "KMutableData.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList sgLines;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    sgLines << message;
}

} // namespace

TEST(KData, ReturnCodeKinds)
{
    const struct {
        QByteArray in;
        int kind;
        const char* text;
    } rows[] = {
        {"a\nb\r\n", KReturnCode::LF, "\n"},
        {"a\r\nb\n", KReturnCode::CRLF, "\r\n"},
        {"a\rb\r\n", KReturnCode::CR, "\r"},
        {"a\r", KReturnCode::CR, "\r"},
        {"abc", KReturnCode::LF, "\n"},
    };
    // The kind is that of the first break in the bytes, so mixed input follows its first line;
    // with no break at all, the answer is LF.
    for (const auto& row : rows) {
        EXPECT_EQ(KData::detectReturnCodeType(row.in), row.kind) << row.in.constData();
        EXPECT_EQ(KData::detectReturnCode(row.in), QString::fromLatin1(row.text));
    }
}

TEST(KData, Conversions)
{
    const struct {
        QByteArray in;
        int to;
        QByteArray out;
        const char* logged;
    } rows[] = {
        {"a\r\nb\r\nc", KReturnCode::LF, "a\nb\nc", "CR+LF"}, // shorter by the number of breaks
        {"a\r\nb\r\n", KReturnCode::CR, "a\rb\r", "CR+LF"},
        {"a\rb\r\n", KReturnCode::LF, "a\nb\n\n", "CR"},
        {"a\nb\rc", KReturnCode::CR, "a\rb\rc", "LF"},
        {"a\nb\n", KReturnCode::CRLF, "a\r\nb\r\n", "LF"},
        {"a\rb", KReturnCode::CRLF, "a\r\nb", "CR"},
        {"a\nb", KReturnCode::LF, "a\nb", "LF"},
        {"", KReturnCode::CRLF, "", "LF"},
    };
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    for (const auto& row : rows) {
        sgLines.clear();
        // The source kind is detected first and only that break is replaced. "a\rb\r\n" counts as
        // CR, so both CRs become LF while the original LF stays, which gives three breaks.
        const QByteArray out = KData::convertReturnCode(row.in, row.to);
        EXPECT_EQ(out, row.out) << row.in.toHex().constData();
        // Even empty input gives a non-null array.
        EXPECT_FALSE(out.isNull());
        EXPECT_EQ(sgLines, QStringList{QStringLiteral("    return code is %1").arg(QLatin1String(row.logged))});

        QByteArray inPlace = row.in;
        KMutableData::convertReturnCode(inPlace, row.to);
        EXPECT_EQ(inPlace, row.out);
    }
    // An unknown target kind gives null from KData, while KMutableData leaves its array unchanged.
    EXPECT_TRUE(KData::convertReturnCode("a\nb", 3).isNull());
    QByteArray kept = "a\nb";
    KMutableData::convertReturnCode(kept, -1);
    EXPECT_EQ(kept, QByteArray("a\nb"));
    qInstallMessageHandler(previous);
}
