/*
 * Tests Log's printf-style formatting. Log::text fills each conversion from the next argument, and
 * %@ takes a value of any type. Text passed as an argument is inserted as it is and is never read
 * again as a format. Log::write is checked by installing a Qt message handler that records each
 * message it receives.
 */
#include "Log.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Global, so it is shared by every test in the file; any test that reads it clears it first.
QStringList sgLines;

// Has the QtMessageHandler signature so qInstallMessageHandler can take it; it keeps only the
// message text and drops the type and context.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    sgLines << message;
}

} // namespace

TEST(Log, OutsideTextIsNeverAFormat)
{
    // The argument is made of conversion specifiers and a bare %, and the expected text holds them
    // unchanged, so an argument's % signs are never expanded.
    const QString outside = QStringLiteral("%@ %d %s %p %n 100%");
    EXPECT_EQ(Log::text("Exception! %@, %@ : %@, %@", "QString", "replace", outside, std::string("why")),
              QStringLiteral("Exception! QString, replace : %@ %d %s %p %n 100%, why"));
}

TEST(Log, Conversions)
{
    // The %p case compares against QString::asprintf on this object's address, so the expected
    // text is whatever the platform's own %p prints rather than a fixed string.
    int object = 0;
    const struct {
        QString got;
        QString want;
    } cases[] = {
        {Log::text("%d|%i|%ld|%lld", -3, 4L, 5LL, qint64(-6)), "-3|4|5|-6"},
        {Log::text("%u %x %X %o", 10u, 255, 255u, 8), "10 ff FF 10"},
        {Log::text("%5d|%-5d|%05d", 42, 42, 42), "   42|42   |00042"},
        {Log::text("%.2f %g %e", 3.14159, 0.5, 1000.0), "3.14 0.5 1.000000e+03"},
        {Log::text("%@ %@ %@", 7, true, 1.5), "7 1 1.5"},
        {Log::text("%@", QVariant(QVariantMap{{"a", 1}, {"b", QVariantList{"x", "y"}}})), "{a = 1; b = (x, y); }"},
        {Log::text("%@", QVariant(QByteArray("\x01\xab", 2))), "<01ab>"},
        {Log::text("%@ and %@", QVariant(), nullptr), "(null) and (null)"},
        {Log::text("%c%c", 'o', 'k'), "ok"},
        {Log::text("%s|%10s|%-4s|%.2s", "a", "right", "l", "cut"), "a|     right|l   |cu"},
        {Log::text("100%% sure, %@ left", 3), "100% sure, 3 left"},
        {Log::text("missing %@ here"), "missing (null) here"},
        {Log::text("%p", &object), QString::asprintf("%p", static_cast<void *>(&object))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Log, WriteGoesThroughTheMessageHandler)
{
    sgLines.clear();
    // The previous handler is restored right after the one write, so later tests and gtest's
    // output go to the usual handler again.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    // A null pointer under %p is expected to print as "0x0", and the "%s%s%s" argument is expected
    // to come out as plain text.
    Log::write("%p : %@", nullptr, QStringLiteral("%s%s%s"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(sgLines, QStringList{"0x0 : %s%s%s"});
}
