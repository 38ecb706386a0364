// Date texts and calendar arithmetic, run in a zone without daylight saving
// and in one with it: the same calendar answers are expected from both.

#include "KCalendarDate.h"
#include "KString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Sets TZ for its lifetime and then restores the previous value, or unsets TZ when there was none;
// mHadOld tells an unset variable from one set to empty. tzset makes the C library read TZ again
// after each change.
class Zone {
public:
    explicit Zone(const char *zone)
    {
        const char *old = std::getenv("TZ");
        mHadOld = old != nullptr;
        if (old)
            mOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~Zone()
    {
        if (mHadOld)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool mHadOld = false;
    std::string mOld;
};

class DateHelpers : public ::testing::TestWithParam<const char *> {
protected:
    // As a member, it is built before each test body runs and restored after it, so every
    // parameterised test runs in the zone named by its parameter.
    Zone mZone{GetParam()};
};

QDateTime local(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::LocalTime);
}

} // namespace

TEST_P(DateHelpers, DateTextsReadByTheirLength)
{
    const struct {
        const char *text;
        QDateTime want;
    } cases[] = {
        {"20240131", local(2024, 1, 31)},
        {"20240131T235900", local(2024, 1, 31, 23, 59)},
        {"20240331T120000", local(2024, 3, 31, 12, 0)},
        {"2024013", QDateTime()},
        {"20241301", QDateTime()},
        {"20240230", QDateTime()},
        {"20240131T2359", QDateTime()},
        {"2024-01-31", QDateTime()},
        {"20240131T250000", QDateTime()},
        {"abcdefgh", QDateTime()},
        {"", QDateTime()},
    };
    // Texts of 8 characters or fewer take the date form and longer ones the date-time form, so
    // "2024013" and "" fail as dates and "20240131T2359" fails as a date-time; invalid results are
    // compared only by validity.
    for (const auto &c : cases) {
        const QDateTime got = KString::convertCalendarDate(c.text);
        EXPECT_EQ(got.isValid(), c.want.isValid()) << c.text;
        if (c.want.isValid()) {
            EXPECT_EQ(got, c.want) << c.text;
        }
    }
}

TEST_P(DateHelpers, CalendarArithmeticOnTexts)
{
    using Op = QString (*)(const QString &, int);
    // Month additions roll past short months: 31 January plus one month is 31 February, which
    // becomes 2 March in 2024 (29 days) and 3 March in 2023; 29 February 2024 plus a year likewise
    // becomes 1 March 2025.
    const struct {
        Op op;
        const char *text;
        int amount;
        const char *want;
    } cases[] = {
        {KString::stringByAddingDay, "20240131", 1, "20240201"},
        {KString::stringByAddingDay, "20240301", -1, "20240229"},
        {KString::stringByAddingDay, "20240330T120000", 1, "20240331T120000"}, // over a spring change
        {KString::stringByAddingDay, "20241026T233000", 1, "20241027T233000"}, // over an autumn change
        {KString::stringByAddingMonth, "20240131", 1, "20240302"},             // rolls over, leap year
        {KString::stringByAddingMonth, "20230131", 1, "20230303"},
        {KString::stringByAddingMonth, "20241215T080000", 1, "20250115T080000"},
        {KString::stringByAddingMonth, "20240115", -13, "20221215"},
        {KString::stringByAddingYear, "20240229", 1, "20250301"},
        {KString::stringByAddingYear, "20240310T101010", -4, "20200310T101010"},
        {KString::stringByAddingInterval, "20240101T000000", -1, "20231231T235959"},
        {KString::stringByAddingInterval, "20240101", 3600, "20240101"},
        {KString::stringByAddingDay, "2024011", 1, ""},
        {KString::stringByAddingInterval, "not a date!", 1, ""},
    };
    for (const auto &c : cases) {
        const QString got = c.op(c.text, c.amount);
        EXPECT_EQ(got, QString(c.want)) << c.text << " " << c.amount;
        // QString("") compares equal to a null QString, so an expected empty text is also checked
        // with isNull to tell a failure from an empty result.
        if (!*c.want) {
            EXPECT_TRUE(got.isNull()) << c.text;
        }
    }
}

TEST_P(DateHelpers, IntervalsAndDaySpans)
{
    EXPECT_EQ(KString::intervalToString("20240101T000000", "20240101T000130"), 90);
    EXPECT_EQ(KString::intervalToString("20240101T000130", "20240101T000000"), -90);
    EXPECT_EQ(KString::intervalToString("20240101", "20240102"), 86400);
    EXPECT_EQ(KString::intervalToString("20240101T000000", "20240102"), 0); // read in the first one's form
    EXPECT_EQ(KString::intervalToString("20240101", "bad"), 0);

    // Spans count calendar days, not elapsed time: 23:59 to 00:01 the next day is 1, and any two
    // times on 2024-01-01 give 0.
    const struct {
        const char *from;
        const char *to;
        int days;
    } spans[] = {
        {"20240101T235900", "20240102T000100", 1},
        {"20240102T000100", "20240101T235900", -1},
        {"20240330", "20240331T235959", 1},
        {"20240330T000000", "20240401T000000", 2}, // 47 hours in a zone that springs forward
        {"20241026T230000", "20241027T000000", 1},
        {"20241231", "20250101", 1},
        {"20240101", "20240101T235959", 0},
        {"20240101", "garbage", 0},
    };
    for (const auto &s : spans)
        EXPECT_EQ(KString::dateSpanTo(s.from, s.to), s.days) << s.from << " " << s.to;
    // The same rule applies to QDateTime values: two minutes across midnight count as one day.
    EXPECT_EQ(KCalendarDate::dateSpanTo(local(2024, 3, 30, 23, 59), local(2024, 3, 31, 0, 1)), 1);
}

TEST_P(DateHelpers, ShortCalendarIsLocalMidnight)
{
    // Berlin's spring-forward day and the late end of its autumn day check that midnight is found
    // on days of 23 and 25 hours. For the cut-off below, 20 April 18:00 minus 30 days is 21 March
    // 18:00, then cut to midnight.
    const QDateTime cases[] = {local(2024, 3, 31, 15, 30), local(2024, 10, 27, 23, 59, 59), local(2024, 1, 1)};
    for (const QDateTime &date : cases) {
        const QDateTime day = KCalendarDate::shortCalendar(date);
        EXPECT_EQ(day.date(), date.date());
        EXPECT_EQ(day.time(), QTime(0, 0));
        EXPECT_EQ(day.timeSpec(), Qt::LocalTime);
    }
    // The history cut-off: thirty calendar days back, at midnight.
    EXPECT_EQ(KCalendarDate::shortCalendar(KCalendarDate::dateByAddingDay(local(2024, 4, 20, 18, 0), -30)),
              local(2024, 3, 21));
}

TEST_P(DateHelpers, NthWeekdayOfTheMonth)
{
    // The cases show that weekdays run from 0 for Sunday to 6 for Saturday, and that week -1 is
    // the last in the month. Week n falls n - 1 weeks after the first: September 2024's first
    // Monday is the 2nd, so week 5 is the 30th, week 6 rolls on to 7 October and week 0 falls back
    // to 26 August.
    const struct {
        int year, month, week, weekday;
        QDate want;
    } cases[] = {
        {2024, 1, -1, 5, QDate(2024, 1, 26)},  // last Friday; the month ends on a Wednesday
        {2024, 9, 1, 1, QDate(2024, 9, 2)},    // first Monday; the 1st is a Sunday
        {2024, 9, 1, 0, QDate(2024, 9, 1)},    // first Sunday is the 1st
        {2024, 9, 0, 1, QDate(2024, 8, 26)},   // week 0: the week before the month
        {2024, 9, 5, 1, QDate(2024, 9, 30)},
        {2024, 9, 6, 1, QDate(2024, 10, 7)},   // past the month: rolls on
        {2024, 9, -1, 0, QDate(2024, 9, 29)},
        {2024, 9, -1, 1, QDate(2024, 9, 30)},  // the last day itself
        {2024, 3, -1, 0, QDate(2024, 3, 31)},  // a spring-forward day
        {2024, 13, 1, 3, QDate(2025, 1, 1)},   // month 13 is next January
        {2025, 0, -1, 2, QDate(2024, 12, 31)}, // month 0 is last December
    };
    for (const auto &c : cases) {
        const QDateTime got = KCalendarDate::dateWithYear(c.year, c.month, c.week, c.weekday);
        EXPECT_EQ(got.date(), c.want) << c.year << "-" << c.month << " week " << c.week << " day " << c.weekday;
        EXPECT_EQ(got.time(), QTime(0, 0));
    }
    // Weekdays outside 0 to 6 give an invalid date.
    EXPECT_FALSE(KCalendarDate::dateWithYear(2024, 9, 1, 7).isValid());
    EXPECT_FALSE(KCalendarDate::dateWithYear(2024, 9, 1, -1).isValid());
}

// The name generator is needed because gtest parameter names allow only letters, digits and
// underscores, and the slash in "Europe/Berlin" breaks that.
INSTANTIATE_TEST_SUITE_P(Zones, DateHelpers, ::testing::Values("UTC", "Europe/Berlin"),
                         [](const auto &info) { return std::string(info.param == std::string("UTC") ? "UTC" : "Berlin"); });

// Answers that only a zone with daylight saving shows.
TEST(DateHelpersBerlin, DaylightSavingChanges)
{
    Zone zone("Europe/Berlin");
    // A day of 23 hours: elapsed seconds see it, calendar days do not.
    EXPECT_EQ(KString::intervalToString("20240330T120000", "20240331T120000"), 23 * 3600);
    EXPECT_EQ(KString::stringByAddingInterval("20240330T120000", 86400), "20240331T130000");
    EXPECT_EQ(KString::stringByAddingDay("20240330T120000", 1), "20240331T120000");
    // 02:30 does not exist on the spring-forward day: it moves on by the hour skipped.
    EXPECT_EQ(KString::stringByAddingDay("20240330T023000", 1), "20240331T033000");
    EXPECT_EQ(KString::convertCalendarDate("20240331T023000"), local(2024, 3, 31, 3, 30));
    EXPECT_EQ(KCalendarDate::dateByAddingDay(local(2024, 3, 30, 2, 30), 1), local(2024, 3, 31, 3, 30));
}

TEST(DateHelpersBerlin, DatesInOtherZonesKeepTheirZone)
{
    Zone zone("Europe/Berlin");
    // 23:30 UTC on 31 January is already 1 February in Berlin. The expected 2 March shows that the
    // month rollover is done in UTC, and the span to 00:10 UTC counts 1 day, where Berlin's
    // calendar would put both times on 1 February.
    const QDateTime utc(QDate(2024, 1, 31), QTime(23, 30), Qt::UTC);
    const QDateTime next = KCalendarDate::dateByAddingMonth(utc, 1);
    EXPECT_EQ(next, QDateTime(QDate(2024, 3, 2), QTime(23, 30), Qt::UTC));
    EXPECT_EQ(next.timeSpec(), Qt::UTC);
    EXPECT_EQ(KCalendarDate::dateSpanTo(utc, QDateTime(QDate(2024, 2, 1), QTime(0, 10), Qt::UTC)), 1);
}
