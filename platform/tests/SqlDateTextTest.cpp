#include "SqlDateText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(SqlDateText, WritesUtcAndReadsAnyOffset)
{
    const QDateTime tokyo(QDate(2005, 1, 1), QTime(8, 0, 59, 700), Qt::OffsetFromUTC, 9 * 3600);
    EXPECT_EQ(SqlDateText::toText(tokyo), "2004-12-31 23:00:59 +0000");
    EXPECT_TRUE(SqlDateText::toText(QDateTime()).isNull());

    const struct {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2004-12-31 23:00:59 +0000", QDateTime(QDate(2004, 12, 31), QTime(23, 0, 59), Qt::UTC)},
        {"2005-01-01 08:00:59 +0900", QDateTime(QDate(2004, 12, 31), QTime(23, 0, 59), Qt::UTC)},
        {"2004-12-31 18:30:59 -0430", QDateTime(QDate(2004, 12, 31), QTime(23, 0, 59), Qt::UTC)},
        {"2004-12-31 23:00:59", QDateTime()},
        {"2004-12-31T23:00:59 +0000", QDateTime()},
        {"2004-13-31 23:00:59 +0000", QDateTime()},
        {"2004-12-31 24:00:59 +0000", QDateTime()},
        {"2004-12-31 23:00:59 +2400", QDateTime()},
        {"2004-1a-31 23:00:59 +0000", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto &c : cases) {
        const QDateTime read = SqlDateText::fromText(QString::fromUtf8(c.text));
        EXPECT_EQ(read.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(read.toSecsSinceEpoch(), c.expected.toSecsSinceEpoch()) << c.text;
        }
    }
}

TEST(SqlDateText, TextOrderIsTimeOrderAcrossZones)
{
    // 23:30 in New York is later than 01:00 the next day in Tokyo.
    const QDateTime tokyo(QDate(2010, 6, 2), QTime(1, 0), Qt::OffsetFromUTC, 9 * 3600);
    const QDateTime newYork(QDate(2010, 6, 1), QTime(23, 30), Qt::OffsetFromUTC, -4 * 3600);
    ASSERT_LT(tokyo, newYork);
    EXPECT_LT(SqlDateText::toText(tokyo), SqlDateText::toText(newYork));
}
