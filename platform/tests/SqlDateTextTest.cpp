/*
 * Checks SqlDateText, which writes a QDateTime as yyyy-MM-dd HH:mm:ss text in UTC with a +0000
 * suffix, and reads such text back with any offset through QString and UTF-8 entry points. The
 * cases cover three spellings of one instant, fields broken one at a time, calendar edges and a
 * repeatable spread of seconds over years 1 to 9999. Each value is compared with Qt's own
 * formatting. Writing in UTC is also what makes string order match time order.
 */
#include "SqlDateText.h"

#include <QTimeZone>

#include <vector>

#include <gtest/gtest.h>

TEST(SqlDateText, WritesUtcAndReadsAnyOffset)
{
    const QDateTime tokyo(QDate(2005, 1, 1), QTime(8, 0, 59, 700), Qt::OffsetFromUTC, 9 * 3600);
    // 08:00:59.700 at +09:00 is 23:00:59 UTC the day before; the 700 ms are dropped, not rounded
    // up.
    EXPECT_EQ(SqlDateText::toText(tokyo), "2004-12-31 23:00:59 +0000");
    // An invalid QDateTime gives a null string, not an empty one.
    EXPECT_TRUE(SqlDateText::toText(QDateTime()).isNull());

    // The first three are one instant at +0000, +0900 and -0430; each text after them is broken in
    // one place: no offset, a T separator, month 13, hour 24, offset +2400, a letter in the month,
    // or empty.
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
            // Only the instant is compared, so the offset a parsed value carries does not matter.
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
    // Tokyo is 16:00 UTC on 1 June and New York 03:30 UTC on 2 June, so the UTC texts sort in the
    // same order.
    EXPECT_LT(SqlDateText::toText(tokyo), SqlDateText::toText(newYork));
}

TEST(SqlDateText, HandWrittenTextMatchesTheCalendarAndReadsBack)
{
    // Edges of months, leap days, centuries, the epoch and the four-digit
    // range, then a spread of seconds over it; each is compared with the
    // calendar's own formatting and read back to the same second.
    std::vector<qint64> seconds;
    for (const char *text : {"1970-01-01T00:00:00", "1969-12-31T23:59:59", "2000-02-29T12:00:00",
                             "1900-02-28T23:59:59", "1900-03-01T00:00:00", "2024-12-31T23:59:59",
                             "0001-01-01T00:00:00", "9999-12-31T23:59:59", "1600-02-29T06:07:08"})
        seconds.push_back(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch());
    quint64 seed = 42;
    for (int i = 0; i < 2000; ++i) {
        // A linear congruential step from a fixed seed, so the same spread of seconds is drawn on
        // every run.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Years 1 to 9999: about -62135596800 to 253402300799.
        seconds.push_back(-62135596800LL + static_cast<qint64>(seed % 315537897600ULL));
    }
    for (qint64 s : seconds) {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
        const QString expected = utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
        const QString text = SqlDateText::toText(utc);
        ASSERT_EQ(text, expected) << s;
        qint64 back = 0;
        // Every value must format as Qt does and read back to the same second, both through
        // secondsFromUtf8 and through fromUtf8.
        ASSERT_TRUE(SqlDateText::secondsFromUtf8(text.toUtf8(), &back)) << s;
        EXPECT_EQ(back, s);
        EXPECT_EQ(SqlDateText::fromUtf8(text.toUtf8()).toSecsSinceEpoch(), s);
    }
}

TEST(SqlDateText, DaysOutsideTheirMonthAndYearsOutsideFourDigitsAreHandled)
{
    for (const char *text : {"2023-02-29 00:00:00 +0000", "2100-02-29 00:00:00 +0000", "2024-04-31 00:00:00 +0000",
                             "0000-01-01 00:00:00 +0000", "2024-00-10 00:00:00 +0000"}) {
        qint64 seconds = 0;
        // Day 29 in the February of 2023 and of 2100, neither a leap year, April 31, year 0 and
        // month 0 must all be refused by both readers.
        EXPECT_FALSE(SqlDateText::secondsFromUtf8(text, &seconds)) << text;
        EXPECT_FALSE(SqlDateText::fromText(QString::fromLatin1(text)).isValid()) << text;
    }
    // Past four digits the calendar's text is written as it is.
    const QDateTime far(QDate(12345, 6, 7), QTime(8, 9, 10), Qt::UTC);
    // A five-digit year is written as Qt formats it and is not cut to four digits.
    EXPECT_EQ(SqlDateText::toText(far), far.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + " +0000");
}
