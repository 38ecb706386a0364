/*
 * Turns the date texts feeds carry into QDateTime values. A Cursor walks the text left to right,
 * and each of its readers moves on only when it matches. matchFormat drives the Cursor by a
 * strftime-like format and fills a Fields record, whose defaults stand in for parts the format
 * leaves out. toDateTime checks the ranges and builds the result, in local time when no zone was
 * read and in UTC otherwise. W3C date-times, with their optional seconds and fraction, are read
 * step by step rather than by a format, and a thread-local stack of LogSummary objects decides
 * which failures fromW3C logs.
 */
#include "FeedDateParser.h"

#include "Log.h"

#include <array>
#include <optional>

namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Fields
{
    // These defaults fill what a format leaves out: "%Y" alone gives the first of January of that
    // year at midnight.
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    std::optional<int> offsetSeconds;  // east of UTC; none for local time
};

class Cursor
{
public:
    explicit Cursor(QStringView text) : mText(text) {}

    bool atEnd() const { return mPos >= mText.size(); }
    qsizetype position() const { return mPos; }

    bool literal(QChar c)
    {
        if (atEnd() || mText[mPos] != c)
            return false;
        ++mPos;
        return true;
    }

    // Exactly `minDigits` to `maxDigits` ASCII digits.
    std::optional<int> number(int minDigits, int maxDigits)
    {
        int value = 0;
        int count = 0;
        // Reading stops at maxDigits even when more digits follow, so a five-digit year under %Y
        // leaves one digit behind, and the next literal or the final end check then fails.
        while (count < maxDigits && !atEnd() && mText[mPos] >= u'0' && mText[mPos] <= u'9') {
            value = value * 10 + (mText[mPos].unicode() - u'0');
            ++mPos;
            ++count;
        }
        if (count < minDigits)
            return std::nullopt;
        return value;
    }

    // One of `names` (case-insensitive); its index.
    template <size_t N>
    std::optional<int> name(const std::array<const char*, N>& names)
    {
        for (size_t i = 0; i < N; ++i) {
            const QLatin1String candidate(names[i]);
            // The first name that starts the rest of the text wins, compared without case; each
            // table's names are three letters and distinct, so their order does not change the
            // result.
            if (mText.mid(mPos).startsWith(candidate, Qt::CaseInsensitive)) {
                mPos += candidate.size();
                return static_cast<int>(i);
            }
        }
        return std::nullopt;
    }

    // "+hhmm" or "-hhmm", in seconds east of UTC.
    std::optional<int> numericOffset(bool withColon)
    {
        if (atEnd() || (mText[mPos] != u'+' && mText[mPos] != u'-'))
            return std::nullopt;
        const int sign = mText[mPos] == u'-' ? -1 : 1;
        ++mPos;
        const std::optional<int> hours = number(2, 2);
        // withColon picks the W3C "+hh:mm" form, while RFC 822 and %z use "+hhmm". For example,
        // "-0530" gives -(5*3600 + 30*60) = -19800.
        if (!hours || (withColon && !literal(u':')))
            return std::nullopt;
        const std::optional<int> minutes = number(2, 2);
        if (!minutes || *hours > 23 || *minutes > 59)
            return std::nullopt;
        return sign * (*hours * 3600 + *minutes * 60);
    }

    // A zone as RFC 822 writes it: a numeric offset or a zone name.
    std::optional<int> rfc822Zone()
    {
        // A numeric offset is tried first. A zone name must be everything left in the text, so it
        // has to end the text, and a match moves the cursor to the end.
        if (const std::optional<int> offset = numericOffset(false))
            return offset;
        struct Zone { const char* name; int hours; };
        static constexpr Zone kZones[] = {
            {"GMT", 0}, {"UT", 0},
            {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
            {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7},
        };
        const QStringView rest = mText.mid(mPos);
        for (const Zone& zone : kZones) {
            if (rest.compare(QLatin1String(zone.name), Qt::CaseInsensitive) == 0) {
                mPos = mText.size();
                // For example, "EST" gives -5 * 3600 = -18000 seconds.
                return zone.hours * 3600;
            }
        }
        return std::nullopt;
    }

private:
    QStringView mText;
    qsizetype mPos = 0;
};

QDateTime toDateTime(const Fields& f)
{
    const QDate date(f.year, f.month, f.day);
    // QDate turns down months outside 1 to 12 and days past the end of the month; a second of 60
    // is refused here too.
    if (!date.isValid() || f.hour > 23 || f.minute > 59 || f.second > 59)
        return QDateTime();
    const QTime time(f.hour, f.minute, f.second, f.millisecond);
    if (!f.offsetSeconds)
        return QDateTime(date, time, Qt::LocalTime);
    // The fields are read as UTC and the offset is taken off, so 10:00 with an offset of -19800
    // seconds becomes 15:30 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-*f.offsetSeconds);
}

// Fills `f` from `cursor` by `format`; false on the first mismatch. `zone`
// reads the %z directive.
template <typename ZoneReader>
bool matchFormat(Cursor& cursor, QStringView format, Fields& f, ZoneReader zone)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A '%' that ends the format has no directive after it, so it is matched as a plain
        // character.
        if (c != u'%' || i + 1 >= format.size()) {
            if (!cursor.literal(c))
                return false;
            continue;
        }
        std::optional<int> value;
        switch (format[++i].unicode()) {
        case 'Y': value = cursor.number(4, 4); if (value) f.year = *value; break;
        case 'm': value = cursor.number(2, 2); if (value) f.month = *value; break;
        case 'd': value = cursor.number(2, 2); if (value) f.day = *value; break;
        case 'e': value = cursor.number(1, 2); if (value) f.day = *value; break;
        case 'H': value = cursor.number(2, 2); if (value) f.hour = *value; break;
        case 'M': value = cursor.number(2, 2); if (value) f.minute = *value; break;
        case 'S': value = cursor.number(2, 2); if (value) f.second = *value; break;
        // The weekday has to be a known name, but it is never compared with the date.
        case 'a': value = cursor.name(kWeekdays); break;
        // Table index 0 is January, so one is added.
        case 'b': value = cursor.name(kMonths); if (value) f.month = *value + 1; break;
        case 'z': value = zone(cursor); if (value) f.offsetSeconds = *value; break;
        case '%': value = cursor.literal(u'%') ? std::optional<int>(0) : std::nullopt; break;
        default: return false;
        }
        if (!value)
            return false;
    }
    // Text left over after the format ends fails the match, so the whole text must fit.
    return cursor.atEnd();
}

std::optional<Fields> matchFields(const QString& text, const QString& format, bool rfc822Zones)
{
    Fields f;
    Cursor cursor(text);
    // The lambda lets one matchFormat serve both zone grammars: RFC 822 names or offsets, or
    // offsets only.
    const auto zone = [rfc822Zones](Cursor& c) {
        return rfc822Zones ? c.rfc822Zone() : c.numericOffset(false);
    };
    if (!matchFormat(cursor, format, f, zone))
        return std::nullopt;
    return f;
}

// "YYYY-MM-DDThh:mm[:ss[.fraction]]" followed by "Z" or "+hh:mm"/"-hh:mm".
QDateTime parseW3CDateTime(const QString& text)
{
    Cursor c(text);
    Fields g;
    const std::optional<int> year = c.number(4, 4);
    if (!year || !c.literal(u'-'))
        return QDateTime();
    const std::optional<int> month = c.number(2, 2);
    if (!month || !c.literal(u'-'))
        return QDateTime();
    const std::optional<int> day = c.number(2, 2);
    if (!day || !c.literal(u'T'))
        return QDateTime();
    const std::optional<int> hour = c.number(2, 2);
    if (!hour || !c.literal(u':'))
        return QDateTime();
    const std::optional<int> minute = c.number(2, 2);
    if (!minute)
        return QDateTime();
    g.year = *year;
    g.month = *month;
    g.day = *day;
    g.hour = *hour;
    g.minute = *minute;
    // Seconds and their fraction are optional; without them the seconds stay 0.
    if (c.literal(u':')) {
        const std::optional<int> second = c.number(2, 2);
        if (!second)
            return QDateTime();
        g.second = *second;
        if (c.literal(u'.')) {
            const qsizetype start = c.position();
            // Digits past the milliseconds only refine what is dropped.
            const std::optional<int> ms = c.number(1, 3);
            if (!ms)
                return QDateTime();
            const qsizetype digits = c.position() - start;
            // The value is scaled by the number of digits read: ".5" gives 500, ".25" gives 250
            // and ".123" gives 123.
            g.millisecond = *ms * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
            // Further fraction digits are consumed and dropped, up to nine per pass, so ".1234"
            // keeps 123 and skips the 4.
            while (c.number(1, 9)) {
            }
        }
    }
    // A zone is required: a date-time without "Z" or an offset fails.
    if (c.literal(u'Z'))
        g.offsetSeconds = 0;
    else if (const std::optional<int> offset = c.numericOffset(true))
        g.offsetSeconds = *offset;
    else
        return QDateTime();
    if (!c.atEnd())
        return QDateTime();
    return toDateTime(g);
}

} // namespace

QDateTime FeedDateParser::fromFormat(const QString& text, const QString& format)
{
    const std::optional<Fields> f = matchFields(text, format, false);
    return f ? toDateTime(*f) : QDateTime();
}

QDateTime FeedDateParser::fromRFC822(const QString& text)
{
    const std::optional<Fields> f =
        matchFields(text, QStringLiteral("%a, %e %b %Y %H:%M:%S %z"), true);
    return f ? toDateTime(*f) : QDateTime();
}

QDateTime FeedDateParser::fromAtom(const QString& text)
{
    std::optional<Fields> f = matchFields(text, QStringLiteral("%Y-%m-%dT%H:%M:%SZ"), false);
    if (!f)
        return QDateTime();
    // The format's literal Z matched, so the fields are taken as UTC.
    f->offsetSeconds = 0;
    return toDateTime(*f);
}

QDateTime FeedDateParser::fromW3C(const QString& text)
{
    QDateTime date;
    // The length in UTF-8 bytes picks the form: 4 is a year, 7 a year and month, 10 a full date,
    // and any other length is read as a date-time. The three short forms carry no zone, so they
    // come back in local time.
    switch (text.toUtf8().size()) {
    case 4:
        date = fromFormat(text, QStringLiteral("%Y"));
        break;
    case 7:
        date = fromFormat(text, QStringLiteral("%Y-%m"));
        break;
    case 10:
        date = fromFormat(text, QStringLiteral("%Y-%m-%d"));
        break;
    default:
        date = parseW3CDateTime(text);
        break;
    }
    // countFailure is called only for an invalid result, and the message is written only when it
    // says so.
    if (!date.isValid() && LogSummary::countFailure())
        Log::write("faild to convert NSString to NSCalendarDate.");
    return date;
}

namespace {

// The innermost LogSummary living on this thread, which is the top of a stack linked through
// mOuter; null when none is alive.
thread_local FeedDateParser::LogSummary* sSummary = nullptr;

} // namespace

FeedDateParser::LogSummary::LogSummary()
    : mOuter(sSummary)
{
    // Summaries must end in the reverse order of their start, as scoped objects do, or this
    // pointer would be left at one that has ended.
    sSummary = this;
}

FeedDateParser::LogSummary::~LogSummary()
{
    sSummary = mOuter;
    // For example, five failures with kLoggedFailures at 3 have already logged three messages, and
    // now one line counts the other 2.
    if (mFailures > kLoggedFailures) {
        Log::write("%d more dates of this feed could not be converted.",
                   mFailures - kLoggedFailures);
    }
}

bool FeedDateParser::LogSummary::countFailure()
{
    // With no summary every failure is logged. With one, only the innermost summary's count grows,
    // and failures 1 to kLoggedFailures are logged.
    return !sSummary || ++sSummary->mFailures <= kLoggedFailures;
}
