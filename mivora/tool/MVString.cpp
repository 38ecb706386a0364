/*
 * Text helpers for feed file names, pattern replacement, HTML references and Last-Modified dates.
 * replaceMatches is the loop shared by both replacing functions. The date path takes the field
 * from KCurlHeader through parseHttpDate, which checks the weekday, month and zone names with
 * indexOfName and zoneOffset before it builds a QDateTime with a fixed offset. Compiled patterns
 * are thread_local and the reference table is a function-local static, so no shared state is
 * written after first use.
 */
#include "MVString.h"

#include "KCurlHeader.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Every match of re in text replaced by what the callback gives for it.
QString replaceMatches(const QString &text, const QRegularExpression &re,
                       const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    // A pattern that failed to compile gives back the text unchanged.
    if (!re.isValid())
        return text;
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Copies the unmatched span since the previous match: text "a1b2" with pattern [0-9]
        // appends "a", the replacement, "b" and the replacement, then the empty tail after the
        // last match.
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replacement(match);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

const QHash<QString, QString> &characterReferences()
{
    // Built once, on first use; the initialisation of a local static is
    // thread-safe.
    static const QHash<QString, QString> table{
        {QStringLiteral("lt"), QStringLiteral("<")},   {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
    };
    return table;
}

int indexOfName(QStringView name, const char *const names[], int count)
{
    for (int i = 0; i < count; ++i) {
        // The comparison ignores case, so "wed" and "WED" are found as well as "Wed".
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Seconds east of UTC of a zone name, or false for a name we do not know.
bool zoneOffset(QStringView name, int *seconds)
{
    static const struct {
        const char *name;
        int hours;
    } zones[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},   {"EST", -5}, {"EDT", -4},
                 {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto &zone : zones) {
        // "EDT" gives -4 * 3600 = -14400 seconds.
        if (name.compare(QLatin1String(zone.name), Qt::CaseInsensitive) == 0) {
            *seconds = zone.hours * 3600;
            return true;
        }
    }
    return false;
}

// "Wed, 09 Jun 2021 10:18:14 GMT": weekday and month abbreviations, a
// two-digit day, a zone name.
QDateTime parseHttpDate(const QString &text)
{
    static const char *const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // One compiled pattern per thread: transfer callbacks call this too.
    thread_local const QRegularExpression re(QStringLiteral(
        "^([A-Za-z]{3}), ([0-9]{2}) ([A-Za-z]{3}) ([0-9]{4}) ([0-9]{2}):([0-9]{2}):([0-9]{2}) ([A-Za-z]{1,5})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    // indexOfName gives -1 for an unknown month, and only then is month 0; "Jun" is index 5, so
    // month 6.
    const int month = indexOfName(m.capturedView(3), months, 12) + 1;
    int offset = 0;
    // The weekday only has to be a known name; it is not checked against the date.
    if (indexOfName(m.capturedView(1), weekdays, 7) < 0 || month == 0 || !zoneOffset(m.capturedView(8), &offset))
        return {};
    const QDate date(m.capturedView(4).toInt(), month, m.capturedView(2).toInt());
    const QTime time(m.capturedView(5).toInt(), m.capturedView(6).toInt(), m.capturedView(7).toInt());
    // The pattern lets any two digits through, so day 31 of a 30-day month or hour 25 gets this
    // far and is refused here.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace

namespace MVString {

QString uriToFilename(const QString &text)
{
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    // Without the scheme separator the result is the empty string, not a null one.
    if (scheme < 0)
        return QStringLiteral("");
    // Each '/' and '.' becomes '_'; a loop, not a pattern compiled at each
    // call: the loader asks for a name per feed.
    QString name = text.mid(scheme + 3);
    for (QChar &c : name) {
        if (c == u'/' || c == u'.')
            c = u'_';
    }
    return name;
}

QString replaceOccurrencesOfRegularExpressionString(const QString &text, const QString &pattern,
                                                    const QString &replacement)
{
    return replaceMatches(text, QRegularExpression(pattern),
                          [&](const QRegularExpressionMatch &) { return replacement; });
}

QString replaceHTMLCharacterReferences(const QString &text)
{
    // A text without '&' has no references and skips the pattern entirely.
    if (!text.contains(u'&'))
        return text;
    thread_local const QRegularExpression reference(QStringLiteral("&([a-z]+);"));
    const QHash<QString, QString> &table = characterReferences();
    return replaceMatches(text, reference, [&](const QRegularExpressionMatch &match) {
        const auto found = table.constFind(match.captured(1));
        // An unknown name keeps the whole match, ampersand and semicolon included; one
        // left-to-right pass turns "&amp;lt;" into "&lt;", not "<".
        return found != table.cend() ? *found : match.captured(0);
    });
}

LastModifiedCompare compareLastModifiedDateAndFile(const QString &header, const QString &path, qint32 *interval)
{
    // A null interval gives NoDate before the header or the file is looked at.
    if (!interval)
        return LastModifiedCompare::NoDate;
    const QString field = KCurlHeader::headerValueForKey(header, QStringLiteral("Last-Modified"));
    // The field is checked before the file, so a reply without Last-Modified gives NoField even
    // when the file is missing.
    if (field.isNull())
        return LastModifiedCompare::NoField;
    struct stat attributes {};
    // An empty path is refused without a system call, and lstat reads a final symbolic link
    // itself.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &attributes) != 0)
        return LastModifiedCompare::NoFileDate;
    const QDateTime server = parseHttpDate(field);
    if (!server.isValid())
        return LastModifiedCompare::NoDate;
    // In nanoseconds, so that the whole seconds are truncated toward zero.
    const __int128 difference = static_cast<__int128>(server.toSecsSinceEpoch()) * 1000000000
        - (static_cast<__int128>(attributes.st_mtim.tv_sec) * 1000000000 + attributes.st_mtim.tv_nsec);
    // __int128 division truncates toward zero. A server date of 1000 s against a file at 1000.4 s
    // gives -400000000 ns, which becomes 0, not -1. A result outside qint32 is clamped to its
    // limits.
    const __int128 seconds = difference / 1000000000;
    *interval = static_cast<qint32>(std::clamp<__int128>(seconds, std::numeric_limits<qint32>::min(),
                                                         std::numeric_limits<qint32>::max()));
    return LastModifiedCompare::Compared;
}

QDateTime lastModifiedDate(const QString &header)
{
    const QString field = KCurlHeader::headerValueForKey(header, QStringLiteral("Last-Modified"));
    // A null field, meaning no such header line, gives an invalid date without parsing.
    return field.isNull() ? QDateTime() : parseHttpDate(field);
}

} // namespace MVString
