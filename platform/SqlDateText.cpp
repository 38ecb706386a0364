#include "SqlDateText.h"

#include <QTimeZone>

namespace {

constexpr qsizetype kTextLength = 25; // 2024-01-31 23:59:00 +0100

// The number made of text[from, from + count) when every one is a digit.
int digits(QStringView text, qsizetype from, qsizetype count, bool *ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

namespace SqlDateText {

QString toText(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QDateTime fromText(QStringView text)
{
    if (text.size() != kTextLength)
        return {};
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':' || text[16] != u':'
        || text[19] != u' ' || (text[20] != u'+' && text[20] != u'-'))
        return {};
    bool ok = true;
    const int year = digits(text, 0, 4, &ok);
    const int month = digits(text, 5, 2, &ok);
    const int day = digits(text, 8, 2, &ok);
    const int hour = digits(text, 11, 2, &ok);
    const int minute = digits(text, 14, 2, &ok);
    const int second = digits(text, 17, 2, &ok);
    const int zoneHours = digits(text, 21, 2, &ok);
    const int zoneMinutes = digits(text, 23, 2, &ok);
    if (!ok || zoneHours > 23 || zoneMinutes > 59)
        return {};
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return {};
    const int offset = (zoneHours * 3600 + zoneMinutes * 60) * (text[20] == u'-' ? -1 : 1);
    return QDateTime(d, t, Qt::OffsetFromUTC, offset);
}

} // namespace SqlDateText
