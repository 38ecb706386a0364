/*
 * Guesses whether bytes are ISO-2022-JP, Shift_JIS, EUC-JP or UTF-8 by walking a table of byte
 * patterns. step reads the lead byte and sends it to the row function for its range. Each row
 * function looks at up to three following bytes, adds weights to the scores, records a kind in
 * last and returns how many bytes to skip. autodetect seeds a Scan from the caller's state, steps
 * until the end or until a score passes kStopScore, and stores the clamped scores back. decide
 * then picks a strict winner or falls back to the last kind recorded. A byte-order mark skips the
 * scan entirely.
 */
#include "KAutodetect.h"

#include <algorithm>
#include <limits>

namespace {

// The byte-order-mark case sets 20001, which is just past this stop score.
constexpr std::int64_t kStopScore = 20000;

// Both bounds are inclusive.
bool in(unsigned c, unsigned low, unsigned high)
{
    return c >= low && c <= high;
}

// The scan over one piece. Scores are kept wide while scanning and stored
// back clamped, so pieces fed without end cannot overflow the state.
struct Scan {
    const unsigned char* p;
    std::size_t n;
    std::size_t i = 0;
    // These are filled in the order jis, sjis, euc, utf8, utf16 by the aggregate initializer in
    // autodetect.
    std::int64_t J, S, E, U, W; // W: UTF-16
    // When no row ever matches, UTF8 is still the fallback that decide returns on a tie.
    int last = KEncoding::UTF8;

    // No row function returns a step larger than left(), so i never passes n.
    std::size_t left() const { return n - i; }
    // Callers check left() before reading beyond offset 1, and step guarantees a second byte
    // before any row except escape runs.
    unsigned at(std::size_t k) const { return p[i + k]; }

    // One row's outcome: weights added, last kind set, step returned.
    std::size_t take(int kind, std::size_t step)
    {
        // Only the kind is recorded here; each caller adds its own weights before calling take.
        last = kind;
        return step;
    }

    // The U/S choice, made with the weights already added.
    std::size_t choiceUS() { return U >= S ? take(KEncoding::UTF8, 3) : take(KEncoding::ShiftJIS, 2); }
    // The U/S/E choice.
    std::size_t choiceUSE() { return U < E ? take(KEncoding::EUCJP, 2) : choiceUS(); }

    // choiceUS gives a tie between U and S to UTF8 with a 3-byte step. choiceUSE picks EUCJP only
    // when E is strictly above U. A row that matches nothing returns 1, so only the lead byte is
    // skipped.
    std::size_t escape();
    std::size_t lead8E();
    std::size_t lead8F();
    std::size_t leadA1C1();
    std::size_t leadC2DF();
    std::size_t threeByteLead(unsigned lead);
    std::size_t t1(int w);
    std::size_t t2(int w);
    std::size_t fourByteLead(unsigned lead);
    std::size_t q1(int w);
    std::size_t q2(int w);
    std::size_t step();
};

std::size_t Scan::escape()
{
    // With fewer than three bytes left, only the ESC byte is skipped and no score changes.
    if (left() < 3)
        return 1;
    const unsigned a = at(1), b = at(2);
    // The first group of sequences weighs 4000 for JIS and the second group only 100; any other
    // pair after ESC skips just the ESC.
    if ((a == 0x24 && (b == 0x42 || b == 0x40)) || (a == 0x28 && (b == 0x42 || b == 0x4A))) {
        J += 4000;
        return take(KEncoding::JIS, 3);
    }
    if ((a == 0x28 || a == 0x29) && b == 0x49) {
        J += 100;
        return take(KEncoding::JIS, 3);
    }
    return 1;
}

std::size_t Scan::lead8E()
{
    const unsigned b = at(1);
    // The 0xA1-0xFC seconds add to both S and E, but the kind is recorded as Shift_JIS; only
    // 0xFD-0xFE count for EUC-JP alone.
    if (in(b, 0x40, 0x7E) || in(b, 0x80, 0xA0)) {
        S += 2000;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(b, 0xA1, 0xFC)) {
        S += 100;
        E += 70;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(b, 0xFD, 0xFE)) {
        E += 2000;
        return take(KEncoding::EUCJP, 2);
    }
    return 1;
}

std::size_t Scan::lead8F()
{
    const unsigned b = at(1);
    if (in(b, 0x40, 0x7E) || in(b, 0x80, 0xA0)) {
        S += 2000;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(b, 0xFD, 0xFE)) {
        E += 2000;
        return take(KEncoding::EUCJP, 2);
    }
    if (!in(b, 0xA1, 0xFC))
        return 1;
    // A lead 0x8F and a second byte in 0xA1-0xFC at the very end of the data are scored as a
    // Shift_JIS pair.
    if (left() < 3) { // no third byte
        S += 2000;
        return take(KEncoding::ShiftJIS, 2);
    }
    const unsigned c = at(2);
    // The third byte decides both the kind and the step. 0xA1-0xDF skips three bytes as Shift_JIS,
    // 0xE0-0xEF skips two, and 0xF0-0xFE skips three as EUC-JP.
    if (in(c, 0xA1, 0xDF)) {
        S += 70;
        E += 70;
        return take(KEncoding::ShiftJIS, 3);
    }
    if (in(c, 0xE0, 0xEF)) {
        S += 100;
        E += 70;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(c, 0xF0, 0xFE)) {
        S += 30;
        E += 70;
        return take(KEncoding::EUCJP, 3);
    }
    if (in(c, 0x20, 0x7F) || in(c, 0x81, 0x9F)) {
        S += 2000;
        return take(KEncoding::ShiftJIS, 2);
    }
    return 1; // 0x00-0x1F, 0x80, 0xA0, 0xFF
}

std::size_t Scan::leadA1C1()
{
    const unsigned b = at(1);
    // The second byte in 0xA1-0xFE weighs E at 100 throughout. Only 0xE0-0xEF weighs S as high,
    // and that tie is recorded as Shift_JIS.
    if (in(b, 0x20, 0x7F) || in(b, 0x81, 0x9F)) {
        S += 2000;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(b, 0xA1, 0xDF)) {
        S += 50;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    if (in(b, 0xE0, 0xEF)) {
        S += 100;
        E += 100;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(b, 0xF0, 0xFE)) {
        S += 30;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    return 1;
}

std::size_t Scan::leadC2DF()
{
    const unsigned b = at(1);
    if (in(b, 0x20, 0x7F)) {
        S += 2000;
        return take(KEncoding::ShiftJIS, 2);
    }
    // These two seconds add only to U, and with the large weight.
    if (b == 0x80 || b == 0xA0) {
        U += 2000;
        return take(KEncoding::UTF8, 2);
    }
    if (in(b, 0x81, 0x9F)) {
        U += 30;
        S += 70;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(b, 0xA1, 0xBF)) {
        U += 30;
        S += 50;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    if (in(b, 0xC0, 0xDF)) {
        S += 50;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    if (in(b, 0xE0, 0xEF)) {
        S += 70;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    if (in(b, 0xF0, 0xFE)) {
        S += 30;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    return 1;
}

// Third byte after a second byte that continues UTF-8 but is no EUC-JP byte.
std::size_t Scan::t1(int w)
{
    // Starting from zero scores, the lead 0xE3 with the bytes 0x81 0x82 adds 100 to U and 100 to
    // S. The tie goes to UTF8 in choiceUS, with a step of 3.
    if (left() < 3)
        return 1;
    const unsigned c = at(2);
    if (c == 0x80 || c == 0xA0) {
        U += 2000;
        return take(KEncoding::UTF8, 3);
    }
    if (in(c, 0x81, 0x9F)) {
        U += w;
        S += 100;
        return choiceUS();
    }
    if (in(c, 0xA1, 0xBF)) {
        U += w;
        S += 70;
        return choiceUS();
    }
    if (in(c, 0xF0, 0xFE)) {
        S += 30;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(c, 0x20, 0x7F) || in(c, 0xC0, 0xEF)) {
        S += 2000;
        return take(KEncoding::ShiftJIS, 2);
    }
    return 1;
}

// Third byte after a second byte 0xA1-0xBF (UTF-8 continuation and EUC-JP).
std::size_t Scan::t2(int w)
{
    if (left() < 3)
        return 1;
    // Starting from zero scores, 0xE3 0xA2 0xA2 gives U=100, S=70 and E=100. E is not above U, so
    // choiceUS picks UTF8 and skips 3 bytes.
    const unsigned c = at(2);
    if (in(c, 0x20, 0x7F)) {
        S += 100;
        E += 100;
        return take(KEncoding::ShiftJIS, 3);
    }
    if (c == 0x80 || c == 0xA0) {
        U += 2000;
        return take(KEncoding::UTF8, 3);
    }
    if (in(c, 0x81, 0x9F)) {
        U += w;
        S += 100;
        return choiceUS();
    }
    if (in(c, 0xA1, 0xBF)) {
        U += w;
        S += 70;
        E += 100;
        return choiceUSE();
    }
    if (in(c, 0xC0, 0xDF)) {
        S += 70;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    if (in(c, 0xE0, 0xEF)) {
        S += 100;
        E += 100;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(c, 0xF0, 0xFE)) {
        S += 30;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    return 1;
}

std::size_t Scan::threeByteLead(unsigned lead)
{
    // The weight w starts at 100 and drops to 70 only for lead 0xEE, or for 0xEF with a second
    // byte in 0x80-0xA3. It is added to U only on the T1/T2 rows that also fit UTF-8.
    const unsigned b = at(1);
    // Second-byte ranges of the lead: which go to T1, which to T2 (0xED sends
    // none to T2: its 0xA1-0xBF seconds are the surrogate range).
    bool toT1 = false, toT2 = false, sjis2000 = false, sjisEuc = false;
    int w = 100;
    if (lead == 0xE0) {
        sjis2000 = in(b, 0x40, 0x7E) || in(b, 0x80, 0x9F);
        toT1 = b == 0xA0;
        toT2 = in(b, 0xA1, 0xBF);
        sjisEuc = in(b, 0xC0, 0xFC);
    } else if (lead == 0xED) {
        sjis2000 = in(b, 0x40, 0x7E) || b == 0xA0;
        toT1 = in(b, 0x80, 0x9F);
        sjisEuc = in(b, 0xA1, 0xFC);
    } else { // 0xE1-0xEC, 0xEE, 0xEF
        sjis2000 = in(b, 0x40, 0x7E);
        toT1 = in(b, 0x80, 0xA0);
        toT2 = in(b, 0xA1, 0xBF);
        sjisEuc = in(b, 0xC0, 0xFC);
        if (lead == 0xEE)
            w = 70;
        else if (lead == 0xEF)
            w = in(b, 0x80, 0xA3) ? 70 : 100;
    }
    // For each lead the four flags cover disjoint second-byte ranges, so at most one applies and
    // the order of these tests does not change the outcome.
    if (sjis2000) {
        S += 2000;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (toT1)
        return t1(w);
    if (toT2)
        return t2(w);
    if (sjisEuc) {
        S += 100;
        E += 100;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(b, 0xFD, 0xFE)) {
        E += 2000;
        return take(KEncoding::EUCJP, 2);
    }
    return 1;
}

// Rest of a four-byte lead after a second byte that continues UTF-8 but is no
// EUC-JP byte.
std::size_t Scan::q1(int w)
{
    if (left() < 3)
        return 1;
    const unsigned c = at(2);
    // d is read only when a fourth byte exists. Its placeholder 0 is never tested, because every
    // branch that uses d first returns 1 when hasFourth is false.
    const bool hasFourth = left() >= 4;
    const unsigned d = hasFourth ? at(3) : 0;
    if (c == 0x80 || c == 0xA0) {
        U += 2000;
        return take(KEncoding::UTF8, 3);
    }
    if (in(c, 0x81, 0x9F)) {
        if (!hasFourth)
            return 1;
        if (in(d, 0x80, 0xBF)) {
            U += w;
            S += 30;
            return take(KEncoding::UTF8, 4);
        }
        if (in(d, 0x40, 0x7E) || in(d, 0xC0, 0xFC)) {
            S += 30;
            return take(KEncoding::ShiftJIS, 2);
        }
        return 1;
    }
    if (in(c, 0xA1, 0xBF)) {
        if (!hasFourth)
            return 1;
        if (in(d, 0x81, 0x9F)) {
            U += w;
            S += 20;
            return take(KEncoding::UTF8, 4);
        }
        if (in(d, 0xA1, 0xBF)) {
            U += w;
            S += 15;
            return take(KEncoding::UTF8, 4);
        }
        if (in(d, 0xC0, 0xDF)) {
            S += 15;
            return take(KEncoding::ShiftJIS, 4);
        }
        if (in(d, 0xF0, 0xFE)) {
            S += 5;
            return take(KEncoding::ShiftJIS, 4);
        }
        if (in(d, 0x20, 0x7F) || in(d, 0xE0, 0xEF)) {
            S += 20;
            return take(KEncoding::ShiftJIS, 2);
        }
        return 1;
    }
    if (in(c, 0x20, 0x7F) || in(c, 0xC0, 0xEF)) {
        S += 30;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(c, 0xF0, 0xFE)) {
        S += 10;
        return take(KEncoding::ShiftJIS, 2);
    }
    return 1;
}

// Rest of a four-byte lead after a second byte 0xA1-0xBF.
std::size_t Scan::q2(int w)
{
    if (left() < 3)
        return 1;
    const unsigned c = at(2);
    const bool hasFourth = left() >= 4;
    const unsigned d = hasFourth ? at(3) : 0;
    // Unlike q1, an ASCII-range third byte here counts mostly for EUC-JP and skips three bytes.
    if (in(c, 0x20, 0x7F)) {
        S += 30;
        E += 100;
        return take(KEncoding::EUCJP, 3);
    }
    if (c == 0x80 || c == 0xA0) {
        U += 2000;
        return take(KEncoding::UTF8, 3);
    }
    if (in(c, 0x81, 0x9F)) {
        if (!hasFourth)
            return 1;
        if (in(d, 0x80, 0xBF)) {
            U += w;
            S += 20;
            return take(KEncoding::UTF8, 4);
        }
        if (in(d, 0x40, 0x7E) || in(d, 0xC0, 0xFC)) {
            S += 20;
            return take(KEncoding::ShiftJIS, 2);
        }
        return 1;
    }
    if (in(c, 0xA1, 0xBF)) {
        if (!hasFourth)
            return 1;
        if (in(d, 0x81, 0x9F)) {
            U += w;
            S += 15;
            return take(KEncoding::UTF8, 4);
        }
        // Only this row and the three after it add the 150 EUC-JP weight, all with a 4-byte step.
        if (in(d, 0xA1, 0xBF)) {
            U += w;
            S += 10;
            E += 150;
            return take(KEncoding::EUCJP, 4);
        }
        if (in(d, 0xC0, 0xDF)) {
            S += 15;
            E += 150;
            return take(KEncoding::EUCJP, 4);
        }
        if (in(d, 0xE0, 0xEF)) {
            S += 20;
            E += 150;
            return take(KEncoding::EUCJP, 4);
        }
        if (in(d, 0xF0, 0xFE)) {
            S += 5;
            E += 150;
            return take(KEncoding::EUCJP, 4);
        }
        if (in(d, 0x20, 0x7F)) {
            S += 15;
            return take(KEncoding::ShiftJIS, 2);
        }
        return 1;
    }
    if (in(c, 0xC0, 0xDF)) {
        S += 70;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    if (in(c, 0xE0, 0xEF)) {
        S += 100;
        E += 100;
        return take(KEncoding::ShiftJIS, 2);
    }
    if (in(c, 0xF0, 0xFE)) {
        S += 30;
        E += 100;
        return take(KEncoding::EUCJP, 2);
    }
    return 1;
}

std::size_t Scan::fourByteLead(unsigned lead)
{
    const unsigned b = at(1);
    // Lead 0xF4 sends only its 0x80-0x8F seconds to Q1, and with the lower weight 70.
    if (lead == 0xF4) {
        if (in(b, 0x40, 0x7E) || in(b, 0x90, 0xA0)) {
            S += 30;
            return take(KEncoding::ShiftJIS, 2);
        }
        if (in(b, 0x80, 0x8F))
            return q1(70);
        if (in(b, 0xA1, 0xFC)) {
            S += 30;
            E += 100;
            return take(KEncoding::EUCJP, 2);
        }
    } else {
        // 0xF0 takes its 0x80-0x8F seconds as Shift_JIS (they would be
        // overlong UTF-8); 0xF1-0xF3 send them to Q1.
        const bool sjis = lead == 0xF0 ? (in(b, 0x40, 0x7E) || in(b, 0x80, 0x8F)) : in(b, 0x40, 0x7E);
        const bool toQ1 = lead == 0xF0 ? in(b, 0x90, 0xA0) : in(b, 0x80, 0xA0);
        if (sjis) {
            S += 30;
            return take(KEncoding::ShiftJIS, 2);
        }
        if (toQ1)
            return q1(100);
        // Lead 0xF3 with a second byte in 0xB0-0xBF passes weight 70 to q2; every other case
        // passes 100.
        if (in(b, 0xA1, 0xBF))
            return q2(lead == 0xF3 && in(b, 0xB0, 0xBF) ? 70 : 100);
        if (in(b, 0xC0, 0xFC)) {
            S += 30;
            E += 100;
            return take(KEncoding::EUCJP, 2);
        }
    }
    if (in(b, 0xFD, 0xFE)) {
        E += 2000;
        return take(KEncoding::EUCJP, 2);
    }
    return 1;
}

std::size_t Scan::step()
{
    const unsigned a = at(0);
    // Line breaks are skipped one byte at a time and never scored.
    if (a == 0x0A || a == 0x0D)
        return 1;
    if (a == 0x1B)
        return escape();
    // Every other row needs a second byte.
    const bool lead = (a >= 0x81 && a <= 0x9F) || (a >= 0xA1 && a <= 0xFE);
    if (!lead || left() < 2)
        return 1;
    if (a == 0x8E)
        return lead8E();
    if (a == 0x8F)
        return lead8F();
    // Here 0x8E and 0x8F have already been handled; the second-byte test accepts 0x40-0x7E and
    // 0x80-0xFC.
    if (a <= 0x9F) { // 0x81-0x9F, the others
        const unsigned b = at(1);
        if (in(b, 0x40, 0x7E) || in(b, 0x80, 0xFC)) {
            S += 2000;
            return take(KEncoding::ShiftJIS, 2);
        }
        return 1;
    }
    if (a <= 0xC1)
        return leadA1C1();
    if (a <= 0xDF)
        return leadC2DF();
    if (a <= 0xEF)
        return threeByteLead(a);
    // Leads 0xF5-0xFE fall through to the unconditional EUC-JP row below, whatever their second
    // byte.
    if (a <= 0xF4)
        return fourByteLead(a);
    // 0xF5-0xFE, any second byte.
    S += 30;
    E += 100;
    return take(KEncoding::EUCJP, 2);
}

std::int32_t clamped(std::int64_t value)
{
    // Only the upper end is capped. The 64-bit scan sum of a stored score near the int32 maximum
    // plus one row's weight cannot overflow, and the cap keeps it storable.
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

int decide(std::int64_t U, std::int64_t S, std::int64_t E, std::int64_t J, int last)
{
    // A winner needs strict majorities. For example, U=S=100 with E=J=0 returns last, and any case
    // where U equals S returns last whatever E and J are.
    if (U > S) {
        if (U > E) {
            if (U > J)
                return KEncoding::UTF8;
            if (J > U)
                return KEncoding::JIS;
        } else if (E > U) {
            if (E > J)
                return KEncoding::EUCJP;
            if (J > E)
                return KEncoding::JIS;
        }
    } else if (S > U) {
        if (S > E) {
            if (S > J)
                return KEncoding::ShiftJIS;
            if (J > S)
                return KEncoding::JIS;
        } else if (E > S) {
            if (E > J)
                return KEncoding::EUCJP;
            if (J > E)
                return KEncoding::JIS;
        }
    }
    return last;
}

} // namespace

int autodetect(const unsigned char* bytes, std::size_t length, KAutodetectState* state, int* score)
{
    // Without a state the scores go into a local and are discarded.
    KAutodetectState scratch;
    if (!state)
        state = &scratch;
    // Null bytes are treated as an empty text, so scanning never dereferences them.
    if (!bytes)
        length = 0;

    // Either byte order sets only the UTF-16 score; the other scores in the state stay untouched.
    if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        state->utf16 = 20001;
        if (score)
            *score = 20001;
        return KEncoding::UTF16;
    }

    Scan scan{bytes, length, 0, state->jis, state->sjis, state->euc, state->utf8, state->utf16};
    while (scan.i < scan.n) {
        scan.i += scan.step();
        // The stop is checked after each step, so a score can end up to one row's weight above
        // 20000.
        if (std::max({scan.J, scan.S, scan.E, scan.U, scan.W}) > kStopScore)
            break;
    }
    state->jis = clamped(scan.J);
    state->sjis = clamped(scan.S);
    state->euc = clamped(scan.E);
    state->utf8 = clamped(scan.U);

    const int kind = decide(scan.U, scan.S, scan.E, scan.J, scan.last);
    if (score) {
        std::int64_t chosen = 0;
        // decide returns only UTF8, ShiftJIS, EUCJP, JIS or last, which is one of those four
        // kinds, so the default branch is reached only by JIS.
        switch (kind) {
        case KEncoding::UTF8:
            chosen = scan.U;
            break;
        case KEncoding::ShiftJIS:
            chosen = scan.S;
            break;
        case KEncoding::EUCJP:
            chosen = scan.E;
            break;
        default:
            chosen = scan.J;
            break;
        }
        *score = clamped(chosen);
    }
    return kind;
}
