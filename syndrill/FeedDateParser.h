#pragma once

#include <QDateTime>
#include <QString>

// Reads the date forms feeds use. Each reader gives an invalid QDateTime
// for a text that does not match its form in full. Forms without a zone
// are local time; forms with one come back in UTC.
class FeedDateParser
{
public:
    // "%a, %e %b %Y %H:%M:%S %z", the zone a numeric offset or one of "GMT",
    // "UT", "EST", "EDT", "CST", "CDT", "MST", "MDT", "PST" and "PDT".
    static QDateTime fromRFC822(const QString& text);
    // "%Y-%m-%dT%H:%M:%SZ", the Z meaning UTC.
    static QDateTime fromAtom(const QString& text);
    // "%Y", "%Y-%m", "%Y-%m-%d", and date and time to the minute or second,
    // seconds optionally with a fraction, ending in "Z" or a "+hh:mm" or
    // "-hh:mm" offset. Logs a failure.
    static QDateTime fromW3C(const QString& text);

    // Matches `text` in full against a calendar format (%Y four-digit year,
    // %m month, %d day, %e day with or without a leading zero, %a and %b
    // English weekday and month abbreviations, %H hour, %M minute, %S second,
    // %z "+hhmm" or "-hhmm"; any other character stands for itself). A
    // format without %z reads local time.
    static QDateTime fromFormat(const QString& text, const QString& format);

    // While one lives on a thread, the dates read there that cannot be
    // converted are logged the first kLoggedFailures times only; the rest are
    // counted, and the count is logged in one line when it ends. A feed full
    // of bad dates, reloaded all day, so writes a few lines rather than one
    // per date.
    class LogSummary
    {
    public:
        LogSummary();
        ~LogSummary();
        LogSummary(const LogSummary&) = delete;
        LogSummary& operator=(const LogSummary&) = delete;

        // Counts one failure; whether it is to be logged.
        static bool countFailure();

    private:
        LogSummary* mOuter;
        int mFailures = 0;
    };
    static constexpr int kLoggedFailures = 3;
};
