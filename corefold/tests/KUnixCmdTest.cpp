#include "KUnixCmd.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList sgLines;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    sgLines << message;
}

const QString kSh = QStringLiteral("/bin/sh");

} // namespace

TEST(KUnixCmd, DrainsBothChannelsTogether)
{
    // 1 MiB on each channel, far beyond a pipe's buffer: reading one channel
    // to its end before the other would never end.
    const QString script = QStringLiteral("head -c 1048576 /dev/zero | tr '\\0' o; head -c 1048576 /dev/zero | tr '\\0' e >&2");
    QString error;
    const QString out = KUnixCmd::execCmd(kSh, {QStringLiteral("-c"), script}, &error);
    EXPECT_EQ(out.size(), 1048576);
    EXPECT_EQ(error.size(), 1048576);
    EXPECT_EQ(out.count(u'o'), 1048576);
    EXPECT_EQ(error.count(u'e'), 1048576);
}

TEST(KUnixCmd, OutputOnlyOnStandardErrorGivesEmptyText)
{
    const QString out = KUnixCmd::execCmd(kSh, {QStringLiteral("-c"), QStringLiteral("echo oops >&2; exit 3")});
    EXPECT_FALSE(out.isNull());
    EXPECT_EQ(out, QString());

    QString error;
    EXPECT_EQ(KUnixCmd::execCmd(kSh, {QStringLiteral("-c"), QStringLiteral("echo oops >&2; exit 3")}, &error), QString());
    EXPECT_EQ(error, QStringLiteral("oops\n"));
}

TEST(KUnixCmd, MissingProgramGivesNullAndTheLogLine)
{
    QString error = QStringLiteral("untouched");
    sgLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const QString out = KUnixCmd::execCmd(QStringLiteral("/nonexistent/program"), {}, &error);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(out.isNull());
    EXPECT_TRUE(error.isNull());
    ASSERT_EQ(sgLines.size(), 1);
    EXPECT_TRUE(sgLines[0].startsWith(QStringLiteral("Exception! KUnixCmd, execCmd : QProcess::FailedToStart, ")))
        << sgLines[0].toStdString();
}

TEST(KUnixCmd, ProgramReadingItsInputEnds)
{
    EXPECT_EQ(KUnixCmd::execCmd(QStringLiteral("/bin/cat")), QString());
}

TEST(KUnixCmd, ArgumentsReachTheProgramUnchangedAndUtf8IsKept)
{
    // No shell: quotes, spaces and $ reach the program as they are.
    const QString arg = QStringLiteral("\u65e5\u672c \"$HOME\" 'x' \u00e9");
    EXPECT_EQ(KUnixCmd::execCmd(QStringLiteral("/bin/echo"), {arg}), arg + u'\n');
    // A byte that is not UTF-8 becomes U+FFFD instead of losing the text.
    EXPECT_EQ(KUnixCmd::execCmd(QStringLiteral("/usr/bin/printf"), {QStringLiteral("a\\377b")}), QStringLiteral("a\ufffdb"));
}
