#include "KLineBreak.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

const unsigned char* u(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// The conversion with exactly the capacity it asks for; "pending" marks a
// held-back CR.
QByteArray conv(unsigned flags, const QByteArray& in, int* pending)
{
    QByteArray out(in.size() * 2, '\0');
    const long n = lbconv(flags, u(in), in.size(), reinterpret_cast<unsigned char*>(out.data()), out.size(), pending);
    EXPECT_GE(n, 0);
    out.resize(n < 0 ? 0 : n);
    return out;
}

// UTF-16BE of Latin-1 text.
QByteArray be(const QByteArray& latin1)
{
    QByteArray out;
    for (const char c : latin1) {
        out.append('\0');
        out.append(c);
    }
    return out;
}

QByteArray conv2(unsigned flags, const QByteArray& in, int* pending)
{
    QByteArray out(in.size() * 2, '\0');
    const long n = lbconv2(flags, u(in), in.size(), reinterpret_cast<unsigned char*>(out.data()), out.size(), pending);
    EXPECT_GE(n, 0);
    out.resize(n < 0 ? 0 : n);
    return out;
}

} // namespace

TEST(LineBreak, FlagTable)
{
    const struct {
        unsigned flags;
        QByteArray in;
        QByteArray out;
        int pending;
    } rows[] = {
        {0x10 | 0x2, "a\rb\nc\r\n", "a\nb\nc\n\n", 0},     // CR to LF; LF copied
        {0x20 | 0x1, "a\rb\nc", "a\rb\rc", 0},            // LF to CR
        {0x30 | 0x2, "a\r\nb\rc\n", "a\nb\rc\n", 0},     // CR LF to LF; lone CR, LF copied
        {0x30 | 0x3, "a\r\nb\r", "a\r\nb", 1},           // CR at the end held back
        {0x10 | 0x3, "a\rb\r", "a\r\nb\r\n", 0},         // CR kind: a final CR is a line break
        {0x20 | 0x0, "a\nb\n", "ab", 0},                  // no target bit: deleted
        {0x0 | 0x2, "a\rb\r\n", "a\rb\r\n", 0},          // no source kind: copied
        {0x80 | 0x1, "a\nb\rc\n", "a\rb\rc\r", 0},       // detected LF: only LF replaced
        {0x80 | 0x2, "a\r\nb\nc\r\n", "a\nb\nc\n", 0},   // detected CR LF
        {0x80 | 0x2, "abc\r", "abc", 1},                  // detecting, CR at the end
        {0x80 | 0x100 | 0x2, "a\rb\r\nc\nd", "a\nb\nc\nd", 0}, // every kind
        {0x80 | 0x100 | 0x3, "a\n\r", "a\r\n", 1},
        {0x80 | 0x2, "", "", 0},
    };
    for (const auto& row : rows) {
        int pending = -1;
        EXPECT_EQ(conv(row.flags, row.in, &pending), row.out) << std::hex << row.flags << " " << row.in.toHex().constData();
        EXPECT_EQ(pending, row.pending) << std::hex << row.flags;
        pending = -1;
        EXPECT_EQ(conv2(row.flags, be(row.in), &pending), be(row.out)) << std::hex << row.flags;
        EXPECT_EQ(pending, row.pending * 2) << std::hex << row.flags;
    }
}

TEST(LineBreak, CrPendingAcrossTwoPieces)
{
    const unsigned flags = 0x30 | 0x2;
    int pending = 0;
    QByteArray out = conv(flags, "one\r", &pending);
    ASSERT_EQ(pending, 1);
    out += conv(flags, QByteArray("\r", pending) + "\ntwo\r\n", &pending);
    EXPECT_EQ(out, QByteArray("one\ntwo\n"));
    EXPECT_EQ(pending, 0);

    out = conv2(flags, be("one\r"), &pending);
    ASSERT_EQ(pending, 2);
    out += conv2(flags, be("\r") + be("\ntwo"), &pending);
    EXPECT_EQ(out, be("one\ntwo"));
}

TEST(LineBreak, CapacityAndOddLengthWriteNothing)
{
    const QByteArray in = "a\rb";
    unsigned char out[8];
    std::memset(out, 'x', sizeof out);
    int pending = 0;
    EXPECT_EQ(lbconv(0x12, u(in), in.size(), out, 5, &pending), -1);
    EXPECT_EQ(lbconv2(0x12, u(in), in.size(), out, 8, &pending), -1); // odd length
    EXPECT_EQ(lbset(0x3, out, 1), -1);
    EXPECT_EQ(lbset2(0x3, out, 3), -1);
    EXPECT_EQ(lbset2(0x1, out, 1), -1);
    for (const unsigned char c : out)
        EXPECT_EQ(c, 'x');

    EXPECT_EQ(lbset(0x3, out, 2), 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 2), QByteArray("\r\n"));
    EXPECT_EQ(lbset2(0x3, out, 4), 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 4), QByteArray("\0\r\0\n", 4));
    EXPECT_EQ(lbset2(0x2, out, 2), 2);
    EXPECT_EQ(lbset(0x0, nullptr, 0), 0);
}

TEST(LineBreak, DetectAndSearch)
{
    const struct {
        QByteArray in;
        unsigned kind;
    } rows[] = {
        {"ab\ncd\r", 0x20},
        {"ab\rcd\n", 0x10},
        {"ab\r\ncd", 0x30},
        {"abc\r", 0xA0},  // lone CR at the end: the flags' source bits
        {"abc", 0xA0},
        {"", 0xA0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(lbdetect(0x1A2, u(row.in), row.in.size()), row.kind) << row.in.toHex().constData();
        EXPECT_EQ(lbdetect2(0x1A2, u(be(row.in)), be(row.in).size()), row.kind) << row.in.toHex().constData();
    }
    // A unit with a high byte is no line break, even when its low byte is.
    const QByteArray wide("\x01\x0a\x00\x0d\x00\x0a", 6);
    EXPECT_EQ(lbdetect2(0, u(wide), wide.size()), 0x30u);

    EXPECT_EQ(lbsearch(u(QByteArray("a\nb\rc")), 5), 3);
    EXPECT_EQ(lbsearch(u(QByteArray("\nabc")), 4), 0);
    EXPECT_EQ(lbsearch(u(QByteArray("abc")), 3), -1);
    EXPECT_EQ(lbsearch(u(QByteArray("")), 0), -1);
}
