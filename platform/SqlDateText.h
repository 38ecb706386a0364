#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// The stored form of a date-time value: "YYYY-MM-DD HH:MM:SS +HHMM". Dates
// are always written in UTC (+0000), so that the text order of stored values
// is their time order; any offset is read.
namespace SqlDateText {

// Room for any date's text: the form is 25 characters for the years 1 to
// 9999, a few more for years outside them.
constexpr qsizetype kBufferSize = 48;

// The date in whole seconds as UTC text; the null text for an invalid date.
QString toText(const QDateTime &date);

// The same text as UTF-8 in the buffer (not terminated); its length, 0 for
// an invalid date.
qsizetype toUtf8(const QDateTime &date, char (&buffer)[kBufferSize]);

// The date a stored text gives, or an invalid date when the text is not of
// that form.
QDateTime fromText(QStringView text);
QDateTime fromUtf8(QByteArrayView text);

// The seconds since 1970-01-01 00:00 UTC a stored text gives; false when
// the text is not of that form.
bool secondsFromUtf8(QByteArrayView text, qint64 *seconds);

} // namespace SqlDateText
