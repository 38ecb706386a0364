/*
 * Table-driven tests of FeedDateParser's RFC 822, Atom, W3C and format-string readers. Each case
 * pairs an input text with the instant it must give, or with an invalid QDateTime where the reader
 * must refuse the text. The check helper compares validity and, for valid results, milliseconds
 * since the epoch. A reader may therefore return any time spec, provided the instant matches.
 */
#include <gtest/gtest.h>

#include "FeedDateParser.h"

namespace {

// Expected instants are built directly in UTC, so each offset case lists its converted time: 09:30
// at +0900 is written as 00:30 UTC.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Midnight in the local zone of the machine running the test; the date-only W3C cases expect this,
// so their instant follows that zone.
QDateTime local(int y, int mo, int d)
{
    return QDateTime(QDate(y, mo, d), QTime(0, 0), Qt::LocalTime);
}

struct Case
{
    const char* text;
    QDateTime expected;  // invalid: no date
};

// The reader is a plain function pointer, so static members pass as &FeedDateParser::fromRFC822.
// SCOPED_TRACE tags every failure with the input text.
void check(const Case* begin, const Case* end, QDateTime (*reader)(const QString&))
{
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->text);
        const QDateTime got = reader(QString::fromUtf8(c->text));
        EXPECT_EQ(got.isValid(), c->expected.isValid());
        if (c->expected.isValid()) {
            EXPECT_EQ(got.toMSecsSinceEpoch(), c->expected.toMSecsSinceEpoch());
        }
    }
}

} // namespace

TEST(FeedDateParser, RFC822)
{
    // Offsets are subtracted to reach UTC: 12:00 at -0130 gives 13:30. Zone names map the same
    // way: EST adds 5 hours (17:00), PDT adds 7 (19:00), and lower-case cdt is read like CDT
    // (17:00).
    const Case cases[] = {
        {"Sat, 7 Feb 2004 09:30:00 +0900", utc(2004, 2, 7, 0, 30, 0)},
        {"Mon, 01 Mar 2004 12:00:00 -0130", utc(2004, 3, 1, 13, 30, 0)},
        {"Mon, 01 Mar 2004 12:00:00 GMT", utc(2004, 3, 1, 12, 0, 0)},
        {"Mon, 01 Mar 2004 12:00:00 UT", utc(2004, 3, 1, 12, 0, 0)},
        {"Mon, 01 Mar 2004 12:00:00 EST", utc(2004, 3, 1, 17, 0, 0)},
        {"Mon, 01 Mar 2004 12:00:00 PDT", utc(2004, 3, 1, 19, 0, 0)},
        {"mon, 01 mar 2004 12:00:00 cdt", utc(2004, 3, 1, 17, 0, 0)},
        {"Mon, 01 Mar 2004 12:00:00", {}},                // no zone
        {"Mon, 01 Mar 2004 12:00:00 XYZ", {}},            // unknown zone
        {"Mon, 01 Mar 2004 12:00:00 +09", {}},            // short offset
        {"01 Mar 2004 12:00:00 GMT", {}},                 // no weekday
        {"Mon, 01 Mar 04 12:00:00 GMT", {}},              // two-digit year
        {"Mon, 31 Feb 2004 12:00:00 GMT", {}},            // no such day
        {"Mon, 01 Mar 2004 24:00:00 GMT", {}},
        {"Mon, 01 Mar 2004 12:00:00 GMT trailing", {}},
        {"", {}},
    };
    check(std::begin(cases), std::end(cases), &FeedDateParser::fromRFC822);
}

TEST(FeedDateParser, Atom)
{
    const Case cases[] = {
        {"2006-01-02T03:04:05Z", utc(2006, 1, 2, 3, 4, 5)},
        {"2006-01-02T03:04:05", {}},
        {"2006-01-02T03:04:05+09:00", {}},
        {"2006-01-02T03:04:05.5Z", {}},
        {"2006-13-02T03:04:05Z", {}},
    };
    check(std::begin(cases), std::end(cases), &FeedDateParser::fromAtom);
    // check ignores the time spec, so the UTC spec of an Atom result is asserted separately.
    EXPECT_EQ(FeedDateParser::fromAtom(QStringLiteral("2006-01-02T03:04:05Z")).timeSpec(), Qt::UTC);
}

TEST(FeedDateParser, W3C)
{
    // Date-only forms give local midnight, with a missing month or day taken as 1. Fractions are
    // cut to milliseconds: .123456 keeps 123, and 07:08:09.123 at +01:00 becomes 06:08:09.123 UTC.
    const Case cases[] = {
        {"2004", local(2004, 1, 1)},
        {"2004-05", local(2004, 5, 1)},
        {"2004-05-06", local(2004, 5, 6)},
        {"2004-05-06T07:08+09:00", utc(2004, 5, 5, 22, 8, 0)},
        {"2004-05-06T07:08:09+09:00", utc(2004, 5, 5, 22, 8, 9)},
        {"2004-05-06T07:08:09-05:30", utc(2004, 5, 6, 12, 38, 9)},
        {"2004-05-06T07:08:09Z", utc(2004, 5, 6, 7, 8, 9)},
        {"2004-05-06T07:08Z", utc(2004, 5, 6, 7, 8, 0)},
        {"2004-05-06T07:08:09.5Z", utc(2004, 5, 6, 7, 8, 9, 500)},
        {"2004-05-06T07:08:09.123456+01:00", utc(2004, 5, 6, 6, 8, 9, 123)},
        {"2004-05-06T07:08:09", {}},          // no zone
        {"2004-05-06T07:08:09+0900", {}},     // offset without its colon
        {"2004-05-06 07:08:09Z", {}},
        {"2004-05-06T07:08:09.Z", {}},
        {"2004-02-30", {}},
        {"04-05-06", {}},
        {"abcd", {}},
        {"", {}},
    };
    check(std::begin(cases), std::end(cases), &FeedDateParser::fromW3C);
}

TEST(FeedDateParser, FormatDirectives)
{
    // %m refuses the one-digit month "6" while %e accepts the one-digit day "5"; %% matches a
    // literal percent sign.
    EXPECT_FALSE(FeedDateParser::fromFormat(QStringLiteral("5/6/2004"), QStringLiteral("%e/%m/%Y"))
                     .isValid());
    EXPECT_EQ(FeedDateParser::fromFormat(QStringLiteral("5/06/2004 100%"),
                                         QStringLiteral("%e/%m/%Y 100%%")),
              local(2004, 6, 5));
    // With no day given, the 1st is used: 1 June 00:00 at +0100 is 31 May 23:00 UTC.
    EXPECT_EQ(FeedDateParser::fromFormat(QStringLiteral("Jun 2004 +0100"),
                                         QStringLiteral("%b %Y %z")).toMSecsSinceEpoch(),
              utc(2004, 5, 31, 23, 0, 0).toMSecsSinceEpoch());
}
