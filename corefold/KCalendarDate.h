#pragma once

#include <QDateTime>

// Calendar operations on dates. Days and months are calendar ones: adding a
// day keeps the time of day across a daylight-saving change, and a day span
// counts the calendar days between two dates whatever the length of each.
// Invalid dates give invalid dates, or 0.
namespace KCalendarDate {

// Whole days from the day of from to the day of to, each in its own time
// zone (both taken at midnight); positive when to is later.
int dateSpanTo(const QDateTime &from, const QDateTime &to);

// The date with that many calendar years, months or days added, time of day
// and time zone kept. Dates past the end of a month roll over into the next
// (31 January plus one month is 2 or 3 March), and a local time that a
// daylight-saving change skips moves forward by the change.
QDateTime dateByAddingYear(const QDateTime &date, int years);
QDateTime dateByAddingMonth(const QDateTime &date, int months);
QDateTime dateByAddingDay(const QDateTime &date, int days);

// The date's year, month and day at 00:00:00 local time.
QDateTime shortCalendar(const QDateTime &date);

// The week-th dayOfWeek (0 Sunday to 6 Saturday) of the month, at 00:00:00
// local time: week 1 is the first such weekday of the month, week 0 the one
// before it, weeks past the month roll into the next; week -1 is the last one
// of the month. Months outside 1-12 roll over into other years. Invalid for a
// dayOfWeek outside 0-6.
QDateTime dateWithYear(int year, int month, int weekOfMonth, int dayOfWeek);

// The local date and time with those fields, each of which may lie outside
// its range and rolls over (day 0 is the last day of the month before).
QDateTime localDate(qint64 year, qint64 month, qint64 day, int hour, int minute, int second);

} // namespace KCalendarDate
