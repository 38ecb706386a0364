/*
 * Does calendar arithmetic on QDateTime values by rolling year, month and day fields over.
 * rolledDate turns possibly out-of-range fields into a QDate within ±kYearLimit years. onDay and
 * localDateTime then rebuild the time of day on that date; local times go through mktime. An
 * invalid input date, or a result beyond the limits, gives an invalid QDateTime.
 */
#include "KCalendarDate.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>

namespace {

// Far beyond any date in use, and well within what the C calendar can hold.
constexpr qint64 kYearLimit = 100000;

qint64 floorDiv(qint64 a, qint64 b)
{
    // The quotient rounds toward minus infinity, so floorDiv(-1, 12) is 0 - 1 = -1 and
    // floorDiv(13, 12) is 1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The calendar day of those fields with months and days rolled over.
QDate rolledDate(qint64 year, qint64 month, qint64 day)
{
    // Year 2023, month 14, day 0 gives months 13, y 2024 and m 2. That starts at 2024-02-01, and
    // adding -1 day gives 2024-01-31.
    const qint64 months = month - 1;
    const qint64 y = year + floorDiv(months, 12);
    const int m = static_cast<int>(months - floorDiv(months, 12) * 12) + 1;
    // Year 0 is rejected because QDate has no year 0.
    if (y < -kYearLimit || y > kYearLimit || y == 0)
        return {};
    const QDate first(static_cast<int>(y), m, 1);
    if (!first.isValid())
        return {};
    const QDate date = first.addDays(day - 1);
    if (!date.isValid() || date.year() < -kYearLimit || date.year() > kYearLimit)
        return {};
    return date;
}

// Local time through the C library, which moves a time that a
// daylight-saving change skips forward by the change, as the system
// calendar does.
QDateTime localDateTime(const QDate &date, int hour, int minute, int second, int msec)
{
    if (!date.isValid())
        return {};
    std::tm fields{};
    fields.tm_year = date.year() - 1900;
    fields.tm_mon = date.month() - 1;
    fields.tm_mday = date.day();
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    // errno is cleared because -1 is also a valid result, one second before the epoch; only -1
    // together with a set errno counts as failure.
    errno = 0;
    const std::time_t seconds = std::mktime(&fields);
    if (seconds == std::time_t(-1) && errno != 0)
        return {};
    // The milliseconds are added afterwards, because std::tm has no field for them.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).addMSecs(msec);
}

// The date moved to another calendar day, in its own time zone.
QDateTime onDay(const QDateTime &date, const QDate &day)
{
    if (!day.isValid())
        return {};
    const QTime time = date.time();
    // Times in UTC or with an offset keep their spec and only change their date.
    if (date.timeSpec() == Qt::LocalTime)
        return localDateTime(day, time.hour(), time.minute(), time.second(), time.msec());
    QDateTime moved = date;
    moved.setDate(day);
    return moved;
}

QDateTime adding(const QDateTime &date, qint64 years, qint64 months, qint64 days)
{
    if (!date.isValid())
        return {};
    const QDate d = date.date();
    return onDay(date, rolledDate(d.year() + years, d.month() + months, d.day() + days));
}

int weekday(const QDate &date)
{
    // After the modulo, Sunday is 0 and Saturday is 6.
    return date.dayOfWeek() % 7; // Qt counts Monday 1 to Sunday 7
}

} // namespace

namespace KCalendarDate {

int dateSpanTo(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    const qint64 days = from.date().daysTo(to.date());
    // Day counts outside the int range are clamped rather than truncated.
    return static_cast<int>(std::clamp<qint64>(days, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QDateTime dateByAddingYear(const QDateTime &date, int years)
{
    return adding(date, years, 0, 0);
}

QDateTime dateByAddingMonth(const QDateTime &date, int months)
{
    return adding(date, 0, months, 0);
}

QDateTime dateByAddingDay(const QDateTime &date, int days)
{
    return adding(date, 0, 0, days);
}

QDateTime shortCalendar(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    return localDateTime(date.date(), 0, 0, 0, 0);
}

QDateTime dateWithYear(int year, int month, int weekOfMonth, int dayOfWeek)
{
    if (dayOfWeek < 0 || dayOfWeek > 6)
        return {};
    // Day 0 of the next month is the last day of this month. If that day is a Friday (5) and
    // dayOfWeek is 0, it steps back (5 - 0 + 7) % 7 = 5 days to the last Sunday.
    if (weekOfMonth == -1) {
        const QDate last = rolledDate(year, qint64(month) + 1, 0);
        if (!last.isValid())
            return {};
        return localDateTime(last.addDays(-((weekday(last) - dayOfWeek + 7) % 7)), 0, 0, 0, 0);
    }
    const QDate first = rolledDate(year, month, 1);
    if (!first.isValid())
        return {};
    // If the 1st is a Wednesday (3), weekOfMonth 1 with dayOfWeek 1 gives 7 + 5 - 7 = 5, which is
    // the Monday on the 6th. Week 0 lands in the previous month, and large weeks roll into later
    // months.
    const qint64 offset = qint64(weekOfMonth) * 7 + (dayOfWeek - weekday(first) + 7) % 7 - 7;
    return localDateTime(first.addDays(offset), 0, 0, 0, 0);
}

QDateTime localDate(qint64 year, qint64 month, qint64 day, int hour, int minute, int second)
{
    // The fields roll over like the adders do, so month 13 of one year is January of the next.
    return localDateTime(rolledDate(year, month, day), hour, minute, second, 0);
}

} // namespace KCalendarDate
