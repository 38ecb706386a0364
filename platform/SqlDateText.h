#pragma once

#include <QDateTime>
#include <QString>

// The stored form of a date-time value: "YYYY-MM-DD HH:MM:SS +HHMM". Dates
// are always written in UTC (+0000), so that the text order of stored values
// is their time order; any offset is read.
namespace SqlDateText {

// The date in whole seconds as UTC text; the null text for an invalid date.
QString toText(const QDateTime &date);

// The date a stored text gives, or an invalid date when the text is not of
// that form.
QDateTime fromText(QStringView text);

} // namespace SqlDateText
