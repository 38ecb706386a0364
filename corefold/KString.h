#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Text operations.
//
// Date texts: a text longer than 8 characters is a local date and time
// "yyyyMMddTHHmmss" (20240131T235900); one of 8 characters or fewer is a
// local date "yyyyMMdd". Operations on a date text read it by its length and
// write their result in the same form. A text that does not read as its form
// makes string results null and number results 0.
namespace KString {

// The pieces between occurrences of the separator, empty pieces included; the
// whole text when the separator is empty.
QStringList tokenize(const QString &text, const QString &separator);

// Every literal, case-sensitive occurrence of from replaced by to, in one
// pass: replaced text is never searched again. An empty from finds nothing.
QString stringByReplacingFrom(const QString &text, const QString &from, const QString &to);

// Seconds from the text's date to the other's, both read in the form of text.
int intervalToString(const QString &text, const QString &other);
QString stringByAddingInterval(const QString &text, int seconds);
QString stringByAddingYear(const QString &text, int years);
QString stringByAddingMonth(const QString &text, int months);
QString stringByAddingDay(const QString &text, int days);
QDateTime convertCalendarDate(const QString &text);
// Calendar days from the text's date to the other's, each read in its own form.
int dateSpanTo(const QString &text, const QString &other);

// The text as a clean file path ("." and ".." resolved, slashes collapsed);
// a leading "~" is the home folder.
QString absolutePath(const QString &text);
// The last path component without its extension.
QString filenameWithoutPathExtension(const QString &text);
QString stringByDeletingEscapeCharacter(const QString &text);
bool isNull(const QString &text);

} // namespace KString
