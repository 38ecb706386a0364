/*
 * Treats text of the shape yyyyMMdd or yyyyMMddTHHmmss as a local date. GetCalendarDate parses it,
 * KCalendarDate or QDateTime shifts it, and GetCalString writes it back in the same shape, so text
 * that does not parse gives a null result. The rest are small string and path helpers.
 */
#include "KString.h"

#include "KCalendarDate.h"
#include "KMutableString.h"
#include "Log.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <limits>
#include <typeinfo>

namespace {

const QString sgFullFormat = QStringLiteral("yyyyMMdd'T'HHmmss");
const QString sgDateFormat = QStringLiteral("yyyyMMdd");

bool IsFullFormatCalendar(const QString &text)
{
    // Only the length decides: 8 characters or fewer use the date-only format, and anything longer
    // must then match the full one.
    return text.size() > 8;
}

const QString &FormatOf(const QString &text)
{
    return IsFullFormatCalendar(text) ? sgFullFormat : sgDateFormat;
}

QString GetCalString(const QDateTime &date, const QString &format)
{
    // A failed parse arrives here as an invalid date and comes out as a null string.
    if (!date.isValid())
        return {};
    return date.toString(format);
}

// Fields out of their range (a 13th month, 30 February, 25 o'clock) make no
// date rather than a rolled-over one: the text is not a date.
QDateTime GetCalendarDate(const QString &text, const QString &format)
{
    static const QRegularExpression full(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})T([0-9]{2})([0-9]{2})([0-9]{2})$"));
    static const QRegularExpression dateOnly(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    // Both patterns are anchored, so "20240101x", or a date with separators, matches neither.
    const QRegularExpressionMatch m = (format == sgFullFormat ? full : dateOnly).match(text);
    if (!m.hasMatch())
        return {};
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool withTime = format == sgFullFormat;
    const QTime time = withTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime(0, 0);
    if (!day.isValid() || !time.isValid())
        return {};
    return KCalendarDate::localDate(day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second());
}

int clampToInt(qint64 value)
{
    // secsTo is 64-bit; spans beyond the int range clamp to its limits.
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

namespace KString {

QStringList tokenize(const QString &text, const QString &separator)
{
    // Example: "a,,b" split on "," gives "a", "", "b"; an empty separator gives the whole text as
    // one item.
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString stringByReplacingFrom(const QString &text, const QString &from, const QString &to)
{
    if (from.isEmpty())
        return text;
    QString result;
    qsizetype position = 0;
    try {
        // Matches are found left to right without overlap: replacing "aa" with "b" in "aaa" gives
        // "ba".
        for (;;) {
            const qsizetype found = text.indexOf(from, position, Qt::CaseSensitive);
            if (found < 0)
                break;
            result += QStringView(text).mid(position, found - position);
            result += to;
            position = found + from.size();
        }
    } catch (const std::exception &e) {
        Log::write("Exception! %@, %@ : %@, %@", "QString", "stringByReplacingFrom", typeid(e).name(), e.what());
    }
    // After an exception the result holds the text up to the last replacement, and this line
    // appends the untouched rest.
    result += QStringView(text).mid(position);
    return result;
}

int intervalToString(const QString &text, const QString &other)
{
    const QDateTime from = GetCalendarDate(text, FormatOf(text));
    // Both texts are parsed with the first text's format, so they must have the same shape. Two
    // date-only midnights a day apart give 86400, or an hour less or more across a daylight-saving
    // change.
    const QDateTime to = GetCalendarDate(other, FormatOf(text));
    if (!from.isValid() || !to.isValid())
        return 0;
    return clampToInt(from.secsTo(to));
}

QString stringByAddingInterval(const QString &text, int seconds)
{
    // Date-only text drops the time on output: "20240101" plus 3600 seconds gives "20240101".
    return GetCalString(GetCalendarDate(text, FormatOf(text)).addSecs(seconds), FormatOf(text));
}

QString stringByAddingYear(const QString &text, int years)
{
    return GetCalString(KCalendarDate::dateByAddingYear(GetCalendarDate(text, FormatOf(text)), years), FormatOf(text));
}

QString stringByAddingMonth(const QString &text, int months)
{
    return GetCalString(KCalendarDate::dateByAddingMonth(GetCalendarDate(text, FormatOf(text)), months), FormatOf(text));
}

QString stringByAddingDay(const QString &text, int days)
{
    return GetCalString(KCalendarDate::dateByAddingDay(GetCalendarDate(text, FormatOf(text)), days), FormatOf(text));
}

QDateTime convertCalendarDate(const QString &text)
{
    return GetCalendarDate(text, FormatOf(text));
}

int dateSpanTo(const QString &text, const QString &other)
{
    return KCalendarDate::dateSpanTo(convertCalendarDate(text), convertCalendarDate(other));
}

QString absolutePath(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString clean = QDir::cleanPath(text);
    // A path without a leading tilde comes back cleaned, and may still be relative.
    if (!clean.startsWith(u'~'))
        return clean;
    QString rest = clean.mid(1);
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    // Example: "~/docs/../a" cleans to "~/a" and becomes the home directory plus "/a"; a bare "~"
    // gives the home directory.
    return rest.isEmpty() ? QDir::homePath() : QDir::cleanPath(QDir::homePath() + u'/' + rest);
}

QString filenameWithoutPathExtension(const QString &text)
{
    QString path = text;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps names that start with a dot whole: ".bashrc" stays as it is, and "a.tar.gz"
    // gives "a.tar".
    return dot > 0 ? name.left(dot) : name;
}

QString stringByDeletingEscapeCharacter(const QString &text)
{
    QString copy = text;
    KMutableString::deleteEscapeCharacter(copy);
    return copy;
}

bool isNull(const QString &text)
{
    // Empty text counts as null too.
    return text.isEmpty();
}

} // namespace KString
