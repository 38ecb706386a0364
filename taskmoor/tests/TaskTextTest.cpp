/*
 * Tests TaskText's helpers for fixed-size text fields: store cuts text on a UTF-8 character
 * boundary and zero-fills the rest, load reads UTF-8 or else Latin-1, normalize makes a raw field
 * terminated with a zeroed tail, and isUtf8 accepts only well-formed UTF-8.
 */
#include "TaskText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct CutCase {
    const char* label;
    QString text;
    QString stored; // what a 10-byte field (9 bytes of text) keeps
};

TEST(TaskText, CutsOnACharacterBoundary)
{
    // For "1234567€", seven bytes plus the euro's three make ten, one past the nine text bytes, so
    // the whole euro is dropped instead of being split.
    const CutCase cases[] = {
        { "fits exactly", QStringLiteral("123456789"), QStringLiteral("123456789") },
        { "one byte too many", QStringLiteral("1234567890"), QStringLiteral("123456789") },
        { "two-byte character ends at the limit", QStringLiteral("1234567\u00e9"), QStringLiteral("1234567\u00e9") },
        { "two-byte character across the limit", QStringLiteral("12345678\u00e9"), QStringLiteral("12345678") },
        { "three-byte character across the limit", QStringLiteral("1234567\u20ac"), QStringLiteral("1234567") },
        { "four-byte character across the limit", QString::fromUtf8("123456\xF0\x9F\x98\x80"), QStringLiteral("123456") },
        { "four-byte character fits", QString::fromUtf8("12345\xF0\x9F\x98\x80"), QString::fromUtf8("12345\xF0\x9F\x98\x80") },
        { "a NUL ends the text", QString::fromUtf8("ab\0cd", 5), QStringLiteral("ab") },
    };
    for (const CutCase& c : cases) {
        char field[10];
        // Filling with 'x' makes any byte that store fails to clear show up in the tail check.
        std::memset(field, 'x', sizeof field);
        TaskText::store(field, c.text);
        EXPECT_EQ(TaskText::load(field), c.stored) << c.label;
        const std::size_t length = std::strlen(field);
        for (std::size_t i = length; i < sizeof field; ++i)
            EXPECT_EQ(field[i], '\0') << c.label << " leaves a byte after the text at " << i;
        EXPECT_TRUE(TaskText::isUtf8(field, length)) << c.label;
    }
}

TEST(TaskText, ReadsBytesThatAreNotUtf8AsLatin1)
{
    // 0xE9 alone is not valid UTF-8, so it loads as Latin-1 é; the UTF-8 pair gives the same
    // character.
    const char latin1[8] = "caf\xE9";
    EXPECT_EQ(TaskText::load(latin1), QStringLiteral("caf\u00e9"));
    const char utf8[8] = "caf\xC3\xA9";
    EXPECT_EQ(TaskText::load(utf8), QStringLiteral("caf\u00e9"));
}

TEST(TaskText, NormalizeTerminatesAFullFieldAndClearsItsTail)
{
    char full[6] = { 'a', 'b', 'c', 'd', 'e', 'f' };
    TaskText::normalize(full);
    // A six-byte field with no NUL keeps five bytes and takes its terminator in the last.
    EXPECT_STREQ(full, "abcde");

    // A full field of UTF-8 is cut before the character that crosses the end.
    char accented[6] = { 'a', 'b', 'c', 'd', '\xC3', '\xA9' };
    TaskText::normalize(accented);
    EXPECT_STREQ(accented, "abcd");

    // Bytes that are not UTF-8 are cut plainly, however many of them look
    // like continuation bytes: no UTF-8 character is longer than four bytes.
    const struct {
        const char* label;
        char bytes[6];
        QString kept;
    } notUtf8[] = {
        { "degree signs only", { '\xB0', '\xB0', '\xB0', '\xB0', '\xB0', '\xB0' }, QString(5, QChar(0xB0)) },
        { "ASCII then degree signs", { 'a', '\xB0', '\xB0', '\xB0', '\xB0', '\xB0' }, QStringLiteral("a") + QString(4, QChar(0xB0)) },
        { "a finished character, then a stray byte", { 'a', 'b', '\xC3', '\xA9', '\xA9', '\xA9' }, QStringLiteral("ab\u00c3\u00a9\u00a9") },
    };
    for (const auto& c : notUtf8) {
        char field[6];
        std::memcpy(field, c.bytes, sizeof field);
        TaskText::normalize(field);
        // Each case keeps five bytes; the third loads as five Latin-1 characters because the stray
        // 0xA9 makes the field invalid UTF-8.
        EXPECT_EQ(std::strlen(field), 5u) << c.label;
        EXPECT_EQ(TaskText::load(field), c.kept) << c.label;
    }

    char garbage[6] = { 'a', '\0', 'z', 'z', 'z', 'z' };
    TaskText::normalize(garbage);
    // Every byte after the first NUL is cleared, so the stray 'z' bytes are gone.
    EXPECT_EQ(std::memcmp(garbage, "a\0\0\0\0\0", 6), 0);
}

TEST(TaskText, RecognisesWellFormedUtf8Only)
{
    struct {
        const char* bytes;
        bool valid;
    } const cases[] = {
        { "plain", true },
        { "\xC3\xA9", true },
        { "\xE2\x82\xAC", true },
        { "\xF4\x8F\xBF\xBF", true },
        { "\xC0\x80", false },          // overlong NUL
        { "\xE0\x80\xAF", false },      // overlong slash
        { "\xED\xA0\x80", false },      // surrogate
        { "\xF4\x90\x80\x80", false },  // above U+10FFFF
        { "\xC3", false },              // cut in half
        { "\x80", false },              // lone continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskText::isUtf8(c.bytes, std::strlen(c.bytes)), c.valid) << c.bytes;
}

} // namespace
