/*
 * Converts date-times to and from the fixed 25-character stored text with its own calendar
 * arithmetic rather than Qt's formatter. Writing splits the seconds since 1970 into a day count
 * and a second of the day, turns the day count into year, month and day, and prints digits into
 * the caller's buffer. Reading checks every separator and digit, checks each field against the
 * calendar, and turns the parts back into seconds. The parser is a template over the text type, so
 * QString views and UTF-8 byte views share one path.
 */
#include "SqlDateText.h"

#include <cstring>

namespace {

constexpr qsizetype kTextLength = 25; // 2024-01-31 23:59:00 +0100
constexpr qint64 kSecondsPerDay = 86400;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back (the era arithmetic of 400-year cycles; exact for any year).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // January and February count as months of the year before, so each counted year runs from
    // March and a leap day falls at its end.
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // Day of the March-based year: March 1 gives (153*0+2)/5 = 0, January 1 gives (153*10+2)/5 =
    // 306.
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and
    // 4*146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(qint64 days, qint64 *year, int *month, int *day)
{
    days += 719468;
    // Rounds toward minus infinity, so days before the era's start still get a dayOfEra that is
    // not negative.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    *month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    *year = yearOfEra + era * 400 + (*month <= 2);
}

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

void putDigits(char *out, int value, int count)
{
    // Fills from the right, giving leading zeros: 7 with count 2 is "07"; a value with more digits
    // keeps only its lowest ones.
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

unsigned code(QChar c)
{
    return c.unicode();
}

// Read as unsigned so a byte above 127 is not negative and fails the digit test.
unsigned code(char c)
{
    return static_cast<unsigned char>(c);
}

// The number made of text[from, from + count) when every one is a digit.
template <class Text>
int digits(const Text &text, qsizetype from, qsizetype count, bool *ok)
{
    // ok is only ever cleared, so a caller can read several fields and test once.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const unsigned c = code(text[i]);
        if (c < '0' || c > '9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + static_cast<int>(c - '0');
    }
    return value;
}

// The parts of a stored text: the local date and time and the offset in
// seconds east of UTC. Year 0 is no year, as for QDate.
struct Parts {
    int year, month, day, hour, minute, second, offset;
};

template <class Text>
bool parse(const Text &text, qsizetype size, Parts *parts)
{
    // Only the four-digit-year form is read; the longer text written for other years is refused.
    if (size != kTextLength)
        return false;
    const auto at = [&](qsizetype i) { return code(text[i]); };
    if (at(4) != '-' || at(7) != '-' || at(10) != ' ' || at(13) != ':' || at(16) != ':' || at(19) != ' '
        || (at(20) != '+' && at(20) != '-'))
        return false;
    bool ok = true;
    Parts p;
    p.year = digits(text, 0, 4, &ok);
    p.month = digits(text, 5, 2, &ok);
    p.day = digits(text, 8, 2, &ok);
    p.hour = digits(text, 11, 2, &ok);
    p.minute = digits(text, 14, 2, &ok);
    p.second = digits(text, 17, 2, &ok);
    const int zoneHours = digits(text, 21, 2, &ok);
    const int zoneMinutes = digits(text, 23, 2, &ok);
    if (!ok || zoneHours > 23 || zoneMinutes > 59)
        return false;
    // The day is checked against its month, leap years included: "2023-02-29" fails, "2024-02-29"
    // passes.
    if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month)
        || p.hour > 23 || p.minute > 59 || p.second > 59)
        return false;
    // "-0130" gives -5400 seconds.
    p.offset = (zoneHours * 3600 + zoneMinutes * 60) * (at(20) == '-' ? -1 : 1);
    *parts = p;
    return true;
}

qint64 secondsOf(const Parts &p)
{
    // Local time minus the offset is UTC: "2024-01-31 23:59:00 +0100" gives the seconds of
    // 22:59:00 UTC.
    return daysFromCivil(p.year, p.month, p.day) * kSecondsPerDay + p.hour * 3600 + p.minute * 60 + p.second
        - p.offset;
}

QDateTime dateOf(const Parts &p)
{
    // The date keeps the text's offset, so it shows the same local time as the text.
    return QDateTime::fromSecsSinceEpoch(secondsOf(p), Qt::OffsetFromUTC, p.offset);
}

} // namespace

namespace SqlDateText {

qsizetype toUtf8(const QDateTime &date, char (&buffer)[kBufferSize])
{
    if (!date.isValid())
        return 0;
    const qint64 seconds = date.toSecsSinceEpoch();
    // Division rounds toward zero; the correction below makes it floor: -1 second gives days 0,
    // rest -1, then rest 86399 and days -1, that is 1969-12-31 23:59:59.
    qint64 days = seconds / kSecondsPerDay;
    qint64 rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    qint64 year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, &year, &month, &day);
    if (year < 1 || year > 9999) {
        // Outside four digits the calendar's own text (Qt has no year 0).
        const QByteArray text = (QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 + QStringLiteral(" +0000"))
                                    .toUtf8();
        const qsizetype size = qMin<qsizetype>(text.size(), kBufferSize);
        std::memcpy(buffer, text.constData(), static_cast<size_t>(size));
        return size;
    }
    const int secondOfDay = static_cast<int>(rest);
    char *out = buffer;
    putDigits(out, static_cast<int>(year), 4);
    out[4] = '-';
    putDigits(out + 5, month, 2);
    out[7] = '-';
    putDigits(out + 8, day, 2);
    out[10] = ' ';
    putDigits(out + 11, secondOfDay / 3600, 2);
    out[13] = ':';
    putDigits(out + 14, secondOfDay / 60 % 60, 2);
    out[16] = ':';
    putDigits(out + 17, secondOfDay % 60, 2);
    // Always "+0000", since days and seconds were taken in UTC whatever the date's own zone.
    std::memcpy(out + 19, " +0000", 6);
    return kTextLength;
}

QString toText(const QDateTime &date)
{
    char buffer[kBufferSize];
    const qsizetype size = toUtf8(date, buffer);
    return size ? QString::fromLatin1(buffer, size) : QString();
}

QDateTime fromText(QStringView text)
{
    Parts parts;
    return parse(text, text.size(), &parts) ? dateOf(parts) : QDateTime();
}

QDateTime fromUtf8(QByteArrayView text)
{
    Parts parts;
    return parse(text, text.size(), &parts) ? dateOf(parts) : QDateTime();
}

bool secondsFromUtf8(QByteArrayView text, qint64 *seconds)
{
    Parts parts;
    if (!parse(text, text.size(), &parts))
        return false;
    *seconds = secondsOf(parts);
    return true;
}

} // namespace SqlDateText
