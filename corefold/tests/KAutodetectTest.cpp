/*
 * Tests the byte scoring behind encoding detection and the decoding built on it. autodetect walks
 * the bytes and adds points for each candidate encoding into a KAutodetectState owned by the
 * caller. It returns the kind it decides on and writes that kind's score through a pointer;
 * because the state is passed in, scores from several calls add up. The scoring table checks one
 * byte pattern at a time from a fresh state, and the edge cases check early stops and
 * accumulation. The KData tests run text through the system iconv and through malformed bytes,
 * checking that autoEncode and detectCharacterCodeType agree with the detector.
 */
#include "KAutodetect.h"
#include "KData.h"

#include <QByteArray>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Builds a QByteArray from int values, so bytes above 0x7F can be written without string escapes;
// each value is narrowed to char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Adapts a QByteArray to autodetect's pointer-and-size form; the state is updated in place and the
// score is written through its pointer.
int detect(const QByteArray& data, KAutodetectState* state, int* score)
{
    return autodetect(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<std::size_t>(data.size()),
                      state, score);
}

// Concatenates piece the given number of times; a count of zero or less gives an empty array.
QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The text converted by the system's iconv program.
QByteArray iconvTo(const QString& text, const char* charset)
{
    // Runs iconv from UTF-8 into the named charset, with the text on stdin; closing the write
    // channel ends its input so that it can finish.
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                          QString::fromLatin1(charset)});
    iconv.write(text.toUtf8());
    iconv.closeWriteChannel();
    // Waits with no time limit; a nonzero exit code is reported along with the charset, but
    // whatever output exists is still returned.
    iconv.waitForFinished(-1);
    EXPECT_EQ(iconv.exitCode(), 0) << charset;
    return iconv.readAllStandardOutput();
}

} // namespace

// One or more rows per region of the scoring table: the scores the bytes
// leave in a new state, the kind decided and its score.
TEST(Autodetect, ScoringTable)
{
    // Short aliases keep each row on one line.
    const int J = KEncoding::JIS, S8 = KEncoding::ShiftJIS, E3 = KEncoding::EUCJP, U4 = KEncoding::UTF8;
    const struct {
        const char* region;
        QByteArray in;
        // The scores left in state.jis, state.sjis, state.euc and state.utf8, in that order.
        int j, s, e, u;
        // What autodetect returns: the decided kind and the score written through the pointer.
        int kind, score;
    } rows[] = {
        {"ascii, CR LF: nothing scores, last kind", "abc\r\n", 0, 0, 0, 0, U4, 0},
        {"lone FF", bytes({0xFF}), 0, 0, 0, 0, U4, 0},
        {"ESC $ B", bytes({0x1B, 0x24, 0x42}), 4000, 0, 0, 0, J, 4000},
        {"ESC ( J", bytes({0x1B, 0x28, 0x4A}), 4000, 0, 0, 0, J, 4000},
        {"ESC ( I", bytes({0x1B, 0x28, 0x49}), 100, 0, 0, 0, J, 100},
        {"ESC other", bytes({0x1B, 0x24, 0x41}), 0, 0, 0, 0, U4, 0},
        {"ESC cut short", bytes({0x1B, 0x24}), 0, 0, 0, 0, U4, 0},
        {"8E 40-A0", bytes({0x8E, 0x50}), 0, 2000, 0, 0, S8, 2000},
        {"8E A1-FC", bytes({0x8E, 0xB0}), 0, 100, 70, 0, S8, 100},
        {"8E FD", bytes({0x8E, 0xFD}), 0, 0, 2000, 0, E3, 2000},
        {"8F 80", bytes({0x8F, 0x80}), 0, 2000, 0, 0, S8, 2000},
        {"8F FE", bytes({0x8F, 0xFE}), 0, 0, 2000, 0, E3, 2000},
        {"8F A1 A1 (tie S=E: last kind)", bytes({0x8F, 0xA1, 0xA1}), 0, 70, 70, 0, S8, 70},
        {"8F A1 E0", bytes({0x8F, 0xA1, 0xE0}), 0, 100, 70, 0, S8, 100},
        {"8F A1 F0", bytes({0x8F, 0xA1, 0xF0}), 0, 30, 70, 0, E3, 70},
        {"8F A1 30", bytes({0x8F, 0xA1, 0x30}), 0, 2000, 0, 0, S8, 2000},
        {"8F A1, no third byte", bytes({0x8F, 0xA1}), 0, 2000, 0, 0, S8, 2000},
        {"8F A1 00: nothing", bytes({0x8F, 0xA1, 0x00}), 0, 0, 0, 0, U4, 0},
        {"81-9F", bytes({0x81, 0x40}), 0, 2000, 0, 0, S8, 2000},
        {"81-9F, bad second", bytes({0x81, 0xFD}), 0, 0, 0, 0, U4, 0},
        {"A1-C1 20-7F", bytes({0xA1, 0x30}), 0, 2000, 0, 0, S8, 2000},
        {"A1-C1 A1-DF", bytes({0xA4, 0xA2}), 0, 50, 100, 0, E3, 100},
        {"A1-C1 E0-EF (tie)", bytes({0xA1, 0xE0}), 0, 100, 100, 0, S8, 100},
        {"A1-C1 F0-FE", bytes({0xB0, 0xF0}), 0, 30, 100, 0, E3, 100},
        {"C2-DF 20-7F", bytes({0xC2, 0x30}), 0, 2000, 0, 0, S8, 2000},
        {"C2-DF 80/A0", bytes({0xC2, 0xA0}), 0, 0, 0, 2000, U4, 2000},
        {"C2-DF 81-9F", bytes({0xC2, 0x81}), 0, 70, 0, 30, S8, 70},
        {"C2-DF A1-BF", bytes({0xC3, 0xA9}), 0, 50, 100, 30, E3, 100},
        {"C2-DF C0-DF", bytes({0xC2, 0xC0}), 0, 50, 100, 0, E3, 100},
        {"C2-DF E0-EF", bytes({0xC2, 0xE0}), 0, 70, 100, 0, E3, 100},
        {"C2-DF F0-FE", bytes({0xC2, 0xF0}), 0, 30, 100, 0, E3, 100},
        {"F5-FE", bytes({0xF5, 0x41}), 0, 30, 100, 0, E3, 100},
        {"E0 80-9F", bytes({0xE0, 0x90}), 0, 2000, 0, 0, S8, 2000},
        {"E0 A0 -> T1 80", bytes({0xE0, 0xA0, 0x80}), 0, 0, 0, 2000, U4, 2000},
        {"E1-EC T1 81-9F: U/S tie", bytes({0xE3, 0x81, 0x82}), 0, 100, 0, 100, U4, 100},
        {"E1-EC T1 A1-BF", bytes({0xE6, 0x97, 0xA5}), 0, 70, 0, 100, U4, 100},
        {"T1 F0-FE", bytes({0xE6, 0x97, 0xF0}), 0, 30, 0, 0, S8, 30},
        {"T1 20-7F", bytes({0xE6, 0x97, 0x41}), 0, 2000, 0, 0, S8, 2000},
        {"T2 20-7F", bytes({0xE3, 0xA1, 0x30}), 0, 100, 100, 0, S8, 100},
        {"T2 A1-BF: U/S/E", bytes({0xE3, 0xA1, 0xA1}), 0, 70, 100, 100, U4, 100},
        {"T2 C0-DF", bytes({0xE3, 0xA1, 0xC0}), 0, 70, 100, 0, E3, 100},
        {"E1-EC C0-FC", bytes({0xE3, 0xC0}), 0, 100, 100, 0, S8, 100},
        {"E1-EC FD", bytes({0xE3, 0xFD}), 0, 0, 2000, 0, E3, 2000},
        {"ED A0", bytes({0xED, 0xA0}), 0, 2000, 0, 0, S8, 2000},
        {"ED A1-FC", bytes({0xED, 0xB0}), 0, 100, 100, 0, S8, 100},
        {"EE: w 70", bytes({0xEE, 0x81, 0x82}), 0, 100, 0, 70, S8, 100},
        {"EF 80-A3: w 70", bytes({0xEF, 0x80, 0xA1}), 0, 70, 0, 70, U4, 70},
        {"EF A4-BF: w 100", bytes({0xEF, 0xBC, 0x81}), 0, 100, 0, 100, U4, 100},
        {"F0 Q1 4-byte", bytes({0xF0, 0x9F, 0x98, 0x80}), 0, 30, 0, 100, U4, 100},
        {"Q1 A1-BF A1-BF", bytes({0xF0, 0x9F, 0xA1, 0xA1}), 0, 15, 0, 100, U4, 100},
        {"Q1 F0-FE", bytes({0xF0, 0x9F, 0xF0}), 0, 10, 0, 0, S8, 10},
        {"Q2 A1 A1", bytes({0xF0, 0xA1, 0xA1, 0xA1}), 0, 10, 150, 100, E3, 150},
        {"Q2 20-7F", bytes({0xF0, 0xA1, 0x30}), 0, 30, 100, 0, E3, 100},
        {"F0 80-8F", bytes({0xF0, 0x85}), 0, 30, 0, 0, S8, 30},
        {"F0 C0-FC", bytes({0xF0, 0xC0}), 0, 30, 100, 0, E3, 100},
        {"F3 B0-BF: Q2 w 70", bytes({0xF3, 0xB0, 0xA1, 0x81}), 0, 15, 0, 70, U4, 70},
        {"F4 80-8F: Q1 w 70", bytes({0xF4, 0x80, 0x81, 0x80}), 0, 30, 0, 70, U4, 70},
        {"F4 90-A0", bytes({0xF4, 0x90}), 0, 30, 0, 0, S8, 30},
    };
    // Each row starts from a fresh state and a score of -1, so a -1 would show that the score was
    // never written. Where scores tie, the expected kind follows the order in the region names:
    // UTF-8 when all scores are zero, S over E, and U over S.
    for (const auto& row : rows) {
        KAutodetectState state;
        int score = -1;
        const int kind = detect(row.in, &state, &score);
        EXPECT_EQ(kind, row.kind) << row.region;
        EXPECT_EQ(score, row.score) << row.region;
        EXPECT_EQ(state.jis, row.j) << row.region;
        EXPECT_EQ(state.sjis, row.s) << row.region;
        EXPECT_EQ(state.euc, row.e) << row.region;
        EXPECT_EQ(state.utf8, row.u) << row.region;
    }
}

TEST(Autodetect, EdgeCases)
{
    KAutodetectState state;
    int score = 0;
    // A byte order mark scores 20001, above the 20000 limit at which the scan stops, so detection
    // ends at the mark.
    EXPECT_EQ(detect(bytes({0xFF, 0xFE}), &state, &score), KEncoding::UTF16);
    EXPECT_EQ(score, 20001);
    EXPECT_EQ(state.utf16, 20001);
    // (state = {}) resets the state and passes its address in one expression; with the mark first,
    // the pair after it is never scored, so sjis stays 0.
    EXPECT_EQ(detect(bytes({0xFE, 0xFF, 0x8E, 0x50}), &(state = {}), &score), KEncoding::UTF16);
    EXPECT_EQ(state.sjis, 0);

    // JIS escapes outweigh any later text below 4000 points.
    const QByteArray euc = repeated(bytes({0xA4, 0xA2}), 30); // E 3000, S 1500
    // The escape's 4000 JIS points beat the 3000 EUC-JP points that the 60 bytes after it add.
    EXPECT_EQ(detect(bytes({0x1B, 0x24, 0x42}) + euc, &(state = {}), &score), KEncoding::JIS);
    EXPECT_EQ(score, 4000);
    // Without the escape, the same bytes decide EUC-JP.
    EXPECT_EQ(detect(euc, &(state = {}), &score), KEncoding::EUCJP);

    // Crossing 20000 ends the scan: the UTF-8 that follows is never seen.
    const QByteArray sjis = repeated(bytes({0x81, 0x40}), 11);
    const QByteArray utf8 = repeated(bytes({0xC2, 0xA0}), 20);
    EXPECT_EQ(detect(sjis + utf8, &(state = {}), &score), KEncoding::ShiftJIS);
    EXPECT_EQ(score, 22000);
    EXPECT_EQ(state.utf8, 0);
    // The UTF-8 bytes on their own decide UTF-8, which shows that the earlier result came from the
    // stop.
    EXPECT_EQ(detect(utf8, &(state = {}), &score), KEncoding::UTF8);

    // Pieces add up in the state.
    state = {};
    // Scores carry over between calls but bytes do not. The first call sees ten pairs and a lone
    // first byte, and the second call sees the other 39 bytes. Together they score 100 below the
    // 3000 that a single call gives.
    detect(euc.left(21), &state, &score);
    EXPECT_EQ(detect(euc.mid(21), &state, &score), KEncoding::EUCJP);
    EXPECT_EQ(state.euc, 3000 - 100);

    // With no bytes and null state and score pointers, the call still returns UTF-8, the same kind
    // a fresh state decides on empty input.
    EXPECT_EQ(autodetect(nullptr, 0, nullptr, nullptr), KEncoding::UTF8);
}

TEST(AutoEncode, DecodesWhatTheSystemIconvWrites)
{
    // The text mixes kana, kanji, full-width punctuation and ASCII, so each charset produces both
    // multibyte and single-byte runs to score.
    const QString text = QStringLiteral("日本語のテキストです。カタカナとひらがな、漢字を含みます。\n"
                                        "二行目：全角記号「」と半角 ASCII text 123。\n");
    const struct {
        const char* charset;
        int code;
    } cases[] = {
        {"EUC-JP", KEncoding::EUCJP},
        {"CP932", KEncoding::ShiftJIS},
        {"ISO-2022-JP", KEncoding::JIS},
        {"UTF-16", KEncoding::UTF16},
        {"UTF-16BE", KEncoding::UTF16}, // with the mark put in front below
        {"UTF-8", KEncoding::UTF8},
    };
    for (const auto& c : cases) {
        QByteArray data = iconvTo(text, c.charset);
        // iconv's UTF-16BE output carries no byte order mark, so one is added in front, as a
        // marked file would have.
        if (QByteArray(c.charset) == "UTF-16BE")
            data.prepend(bytes({0xFE, 0xFF}));
        int code = 0;
        // autoEncode must return the exact original text and report the detected kind through the
        // pointer, and detectCharacterCodeType must give the same kind.
        EXPECT_EQ(KData::autoEncode(data, &code), text) << c.charset;
        EXPECT_EQ(code, c.code) << c.charset;
        EXPECT_EQ(KData::detectCharacterCodeType(data), c.code) << c.charset;
    }
}

TEST(AutoEncode, BytesThatDoNotDecodeGiveNullAndTheLogLine)
{
    // It is static so that the lambda can append to it without a capture: only a captureless
    // lambda converts to the function pointer that qInstallMessageHandler takes.
    static QStringList lines;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { lines << message; });
    const QByteArray bad[] = {
        bytes({0xC2, 0xA0, 0xC2, 0xA0, 0xFF}),    // UTF-8 by its scores, with a stray byte
        bytes({0xFF, 0xFE, 0x41}),                // UTF-16 cut in the middle of a unit
        bytes({0xFE, 0xFF, 0xD8, 0x00, 0x00, 0x41}), // UTF-16 with an unpaired surrogate
        bytes({0x81, 0x40, 0x81, 0x40, 0x85, 0x7F}), // CP932 with an unassigned pair
    };
    for (const QByteArray& data : bad) {
        lines.clear();
        int code = -1;
        // Each input fails to decode as the kind its scores pick. autoEncode then gives a null
        // string, leaves code at -1 and logs exactly one line, and detectCharacterCodeType reports
        // 0.
        EXPECT_TRUE(KData::autoEncode(data, &code).isNull()) << data.toHex().constData();
        EXPECT_EQ(code, -1);
        EXPECT_EQ(lines, QStringList{QStringLiteral("    encoding fail")});
        EXPECT_EQ(KData::detectCharacterCodeType(data), 0);
    }
    // The previous handler is restored so that later tests log normally.
    qInstallMessageHandler(previous);

    int code = 0;
    // Empty input is not a failure: it gives an empty, non-null string and reports UTF-8.
    const QString empty = KData::autoEncode(QByteArray(), &code);
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(code, KEncoding::UTF8);
}
