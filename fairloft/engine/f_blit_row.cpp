#include "f_blit_row.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The AVX2 code is compiled for AVX2 function by function, the rest of the
// build keeping its baseline instructions, and runs only where the
// processor reports AVX2.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define F_BLIT_AVX2 1
#define F_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#else
#define F_BLIT_AVX2 0
#endif

#include "f_surface_pixel.h"

namespace {

int Clamp256(int v)
{
    return v < 0 ? 0 : v > 256 ? 256 : v;
}

// Calls fn with the format as a compile-time constant; nothing for a value
// outside 1..10.
template <class Fn>
void WithFormat(int format, Fn&& fn)
{
    switch (format) {
    case 1: fn(std::integral_constant<int, 1>{}); break;
    case 2: fn(std::integral_constant<int, 2>{}); break;
    case 3: fn(std::integral_constant<int, 3>{}); break;
    case 4: fn(std::integral_constant<int, 4>{}); break;
    case 5: fn(std::integral_constant<int, 5>{}); break;
    case 6: fn(std::integral_constant<int, 6>{}); break;
    case 7: fn(std::integral_constant<int, 7>{}); break;
    case 8: fn(std::integral_constant<int, 8>{}); break;
    case 9: fn(std::integral_constant<int, 9>{}); break;
    case 10: fn(std::integral_constant<int, 10>{}); break;
    default: break;
    }
}

uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// ---- The portable code: one pixel (or one word of two) per loop turn. ----

// 15- and 16-bit rows of an even length, two pixels per word.
template <int F, bool keyed, bool targetIsDestination>
void MixPairsScalar(const uint8_t* s, uint8_t* d, int n, int f, uint32_t key, uint32_t colour)
{
    using P = f_surface_pixel<F>;
    const uint32_t colour2 = (colour & 0xFFFF) * 0x00010001u;
    for (; n > 0; n -= 2, s += 4, d += 4) {
        uint32_t s2 = Load32(s);
        bool key0 = keyed && P::IsKey(s2 & 0xFFFF, key);
        bool key1 = keyed && P::IsKey(s2 >> 16, key);
        if (key0 && key1)
            continue;
        uint32_t d2 = targetIsDestination || key0 || key1 ? Load32(d) : 0;
        uint32_t out = P::MixPair(s2, targetIsDestination ? d2 : colour2, f);
        if (key0)
            out = (out & 0xFFFF0000u) | (d2 & 0xFFFF);
        else if (key1)
            out = (out & 0xFFFF) | (d2 & 0xFFFF0000u);
        Store32(d, out);
    }
}

template <int F, bool keyed, bool targetIsDestination>
void MixScalar(const uint8_t* s, uint8_t* d, int n, int f, uint32_t key, uint32_t colour)
{
    using P = f_surface_pixel<F>;
    if constexpr (P::bytes == 2) {
        // An odd first pixel alone, with the exact formula.
        if (n & 1) {
            uint32_t sp = P::Read(s);
            if (!keyed || !P::IsKey(sp, key))
                P::Write(d, P::Mix(sp, targetIsDestination ? P::Read(d) : colour, f));
            s += 2;
            d += 2;
            n--;
        }
        MixPairsScalar<F, keyed, targetIsDestination>(s, d, n, f, key, colour);
    } else {
        for (; n > 0; n--, s += P::bytes, d += P::bytes) {
            uint32_t sp = P::Read(s);
            if (keyed && P::IsKey(sp, key))
                continue;
            P::Write(d, P::Mix(sp, targetIsDestination ? P::Read(d) : colour, f));
        }
    }
}

template <int F>
void LocalAlphaScalar(const uint8_t* s, uint8_t* d, const short* m, int n, const int* table, uint32_t key)
{
    using P = f_surface_pixel<F>;
    for (int i = 0; i < n; i++, s += P::bytes, d += P::bytes) {
        uint32_t sp = P::Read(s);
        if (P::IsKey(sp, key))
            continue;
        P::Write(d, P::Mix(sp, P::Read(d), table[Clamp256(m[i])]));
    }
}

template <int F>
void KeyedCopyScalar(const uint8_t* s, uint8_t* d, int n, uint32_t key, uint32_t compareMask, uint32_t writeMask)
{
    using P = f_surface_pixel<F>;
    const uint32_t k = key & compareMask;
    for (; n > 0; n--, s += P::bytes, d += P::bytes) {
        uint32_t sp = P::Read(s);
        if ((sp & compareMask) != k)
            P::Write(d, sp & writeMask);
    }
}

#if defined(__SSE2__)

// ---- The SSE2 code: four pixels of 24 or 32 bits, or eight of 15 or 16
// bits, per loop turn; the rest of a row goes through the portable code. ----

__m128i Load(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void Store(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// mask ? a : b, bit by bit.
__m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Four pixels of 24 or 32 bits in the four 32-bit lanes (24-bit pixels
// with a zero top byte).
template <int F>
__m128i Gather(const uint8_t* p)
{
    using P = f_surface_pixel<F>;
    if constexpr (P::bytes == 4)
        return Load(p);
    else
        return _mm_set_epi32(static_cast<int>(P::Read(p + 9)), static_cast<int>(P::Read(p + 6)),
                             static_cast<int>(P::Read(p + 3)), static_cast<int>(P::Read(p)));
}

template <int F>
void Scatter(uint8_t* p, __m128i v)
{
    using P = f_surface_pixel<F>;
    if constexpr (P::bytes == 4) {
        Store(p, v);
    } else {
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        for (int i = 0; i < 4; i++)
            P::Write(p + 3 * i, lanes[i]);
    }
}

// Runs four(s, d) over every whole group of four pixels, two groups a
// round while it can, and leaves s, d and n at the pixels left over.
template <int bytes, class Four>
void InFours(const uint8_t*& s, uint8_t*& d, int& n, Four&& four)
{
    for (; n >= 8; n -= 8, s += 8 * bytes, d += 8 * bytes) {
        four(s, d);
        four(s + 4 * bytes, d + 4 * bytes);
    }
    if (n >= 4) {
        four(s, d);
        n -= 4;
        s += 4 * bytes;
        d += 4 * bytes;
    }
}

// s + f·(t − s)/256 on every byte of four 32-bit pixels. (t − s)·128
// fits a signed 16-bit lane, and its high product with 2f is
// (t − s)·f·256 / 65536 rounded down: the same floor as the shift of
// f·(t − s). The doubled factors come as 16-bit lanes for the low and the
// high two pixels, one per byte.
__m128i MixBytes(__m128i s, __m128i t, __m128i twiceLo, __m128i twiceHi)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    __m128i lo = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(t, zero), sLo), 7), twiceLo);
    __m128i hi = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(t, zero), sHi), 7), twiceHi);
    return _mm_packus_epi16(_mm_add_epi16(sLo, lo), _mm_add_epi16(sHi, hi));
}

template <uint32_t mask>
constexpr int channelShift = std::countr_zero(mask);
template <uint32_t mask>
constexpr uint32_t channelWidth = mask >> channelShift<mask>;

// One channel of MixPair on four words of two pixels. Each lane of
// t + 64 − s lies in 1..127, so its product with f stays inside the lane
// and the 16-bit products side by side are the 32-bit product; the rest
// is the same 32-bit arithmetic, borrows between lanes included.
template <uint32_t mask>
__m128i MixLanes(__m128i s2, __m128i t2, __m128i f16, __m128i fQuarter)
{
    constexpr int shift = channelShift<mask>;
    const __m128i lanes = _mm_set1_epi32(static_cast<int>(channelWidth<mask> * 0x00010001u));
    const __m128i raise = _mm_set1_epi32(64 * 0x00010001);
    __m128i sc = _mm_and_si128(_mm_srli_epi32(s2, shift), lanes);
    __m128i tc = _mm_and_si128(_mm_srli_epi32(t2, shift), lanes);
    __m128i product = _mm_mullo_epi16(_mm_sub_epi32(_mm_add_epi32(tc, raise), sc), f16);
    __m128i v = _mm_add_epi32(_mm_sub_epi32(_mm_srli_epi32(product, 8), fQuarter), sc);
    return _mm_slli_epi32(_mm_and_si128(v, lanes), shift);
}

template <int F, bool keyed, bool targetIsDestination>
void MixVector(const uint8_t* s, uint8_t* d, int n, int f, uint32_t key, uint32_t colour)
{
    using P = f_surface_pixel<F>;
    constexpr const f_surface_format_info& info = F_SURFACE_FORMATS[F - 1];
    const __m128i zero = _mm_setzero_si128();
    if constexpr (P::bytes == 2) {
        if (n & 1) {
            MixScalar<F, keyed, targetIsDestination>(s, d, 1, f, key, colour);
            s += 2;
            d += 2;
            n--;
        }
        const __m128i f16 = _mm_set1_epi16(static_cast<short>(f));
        const __m128i fQuarter = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(f >> 2) * 0x00010001u));
        const __m128i key16 = _mm_set1_epi16(static_cast<short>(key & 0xFFFF));
        const __m128i colour2 = _mm_set1_epi16(static_cast<short>(colour & 0xFFFF));
        for (; n >= 8; n -= 8, s += 16, d += 16) {
            __m128i sv = Load(s);
            __m128i dv = targetIsDestination || keyed ? Load(d) : zero;
            __m128i t = targetIsDestination ? dv : colour2;
            __m128i out = _mm_or_si128(_mm_or_si128(MixLanes<info.red>(sv, t, f16, fQuarter),
                                                    MixLanes<info.green>(sv, t, f16, fQuarter)),
                                       MixLanes<info.blue>(sv, t, f16, fQuarter));
            if constexpr (keyed)
                out = Select(_mm_cmpeq_epi16(sv, key16), dv, out);
            Store(d, out);
        }
        MixPairsScalar<F, keyed, targetIsDestination>(s, d, n, f, key, colour);
    } else {
        const __m128i twice = _mm_set1_epi16(static_cast<short>(2 * f));
        const __m128i colorMask = _mm_set1_epi32(static_cast<int>(P::colorMask));
        const __m128i colourKey = _mm_set1_epi32(static_cast<int>(key & P::colorMask));
        const __m128i target = _mm_set1_epi32(static_cast<int>(colour));
        auto four = [&](const uint8_t* s4, uint8_t* d4) {
            __m128i sv = Gather<F>(s4);
            __m128i dv = targetIsDestination || keyed ? Gather<F>(d4) : zero;
            __m128i out =
                _mm_and_si128(MixBytes(sv, targetIsDestination ? dv : target, twice, twice), colorMask);
            if constexpr (keyed)
                out = Select(_mm_cmpeq_epi32(_mm_and_si128(sv, colorMask), colourKey), dv, out);
            Scatter<F>(d4, out);
        };
        InFours<P::bytes>(s, d, n, four);
        MixScalar<F, keyed, targetIsDestination>(s, d, n, f, key, colour);
    }
}

// 256 − ((256 − f)(256 − i) >> 8) for the clamped map entries in the
// 16-bit lanes. (256 − i)·128 and 2(256 − f) fit unsigned lanes, and the
// high half of their product is the shifted product.
__m128i TableEntries(__m128i entries, __m128i windowKeepTwice)
{
    const __m128i c256 = _mm_set1_epi16(256);
    __m128i i = _mm_min_epi16(_mm_max_epi16(entries, _mm_setzero_si128()), c256);
    __m128i pixelKeep = _mm_sub_epi16(c256, i);
    return _mm_sub_epi16(c256, _mm_mulhi_epu16(_mm_slli_epi16(pixelKeep, 7), windowKeepTwice));
}

// One channel of the exact formula on eight 15- or 16-bit pixels, each
// with its own factor.
template <uint32_t mask>
__m128i MixChannel16(__m128i s, __m128i t, __m128i keep, __m128i take)
{
    constexpr int shift = channelShift<mask>;
    const __m128i width = _mm_set1_epi16(static_cast<short>(channelWidth<mask>));
    __m128i sc = _mm_and_si128(_mm_srli_epi16(s, shift), width);
    __m128i tc = _mm_and_si128(_mm_srli_epi16(t, shift), width);
    __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, keep), _mm_mullo_epi16(tc, take)), 8);
    return _mm_slli_epi16(v, shift);
}

template <int F>
void LocalAlphaVector(const uint8_t* s, uint8_t* d, const short* m, int n, int f, const int* table,
                      uint32_t key)
{
    using P = f_surface_pixel<F>;
    constexpr const f_surface_format_info& info = F_SURFACE_FORMATS[F - 1];
    const __m128i windowKeep = _mm_set1_epi16(static_cast<short>(2 * (256 - f)));
    const __m128i c256 = _mm_set1_epi16(256);
    if constexpr (P::bytes == 2) {
        const __m128i key16 = _mm_set1_epi16(static_cast<short>(key & 0xFFFF));
        for (; n >= 8; n -= 8, s += 16, d += 16, m += 8) {
            __m128i take = TableEntries(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)), windowKeep);
            __m128i keep = _mm_sub_epi16(c256, take);
            __m128i sv = Load(s), dv = Load(d);
            __m128i out = _mm_or_si128(_mm_or_si128(MixChannel16<info.red>(sv, dv, keep, take),
                                                    MixChannel16<info.green>(sv, dv, keep, take)),
                                       MixChannel16<info.blue>(sv, dv, keep, take));
            Store(d, Select(_mm_cmpeq_epi16(sv, key16), dv, out));
        }
    } else {
        const __m128i colorMask = _mm_set1_epi32(static_cast<int>(P::colorMask));
        const __m128i colourKey = _mm_set1_epi32(static_cast<int>(key & P::colorMask));
        auto four = [&](const uint8_t* s4, uint8_t* d4, __m128i twice) {
            // Each pixel's doubled factor over its four bytes.
            __m128i twiceLo = _mm_unpacklo_epi32(twice, twice), twiceHi = _mm_unpackhi_epi32(twice, twice);
            __m128i sv = Gather<F>(s4), dv = Gather<F>(d4);
            __m128i out = _mm_and_si128(MixBytes(sv, dv, twiceLo, twiceHi), colorMask);
            Scatter<F>(d4, Select(_mm_cmpeq_epi32(_mm_and_si128(sv, colorMask), colourKey), dv, out));
        };
        for (; n >= 8; n -= 8, s += 8 * P::bytes, d += 8 * P::bytes, m += 8) {
            __m128i take = TableEntries(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)), windowKeep);
            take = _mm_add_epi16(take, take);
            four(s, d, _mm_unpacklo_epi16(take, take));
            four(s + 4 * P::bytes, d + 4 * P::bytes, _mm_unpackhi_epi16(take, take));
        }
        if (n >= 4) {
            __m128i take = TableEntries(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)), windowKeep);
            take = _mm_add_epi16(take, take);
            four(s, d, _mm_unpacklo_epi16(take, take));
            n -= 4;
            s += 4 * P::bytes;
            d += 4 * P::bytes;
            m += 4;
        }
    }
    LocalAlphaScalar<F>(s, d, m, n, table, key);
}

template <int F>
void KeyedCopyVector(const uint8_t* s, uint8_t* d, int n, uint32_t key, uint32_t compareMask, uint32_t writeMask)
{
    using P = f_surface_pixel<F>;
    if constexpr (P::bytes == 2) {
        // A key with bits above the pixel's matches no pixel.
        if ((key & compareMask) <= 0xFFFF) {
            const __m128i k = _mm_set1_epi16(static_cast<short>(key & compareMask));
            const __m128i cm = _mm_set1_epi16(static_cast<short>(compareMask & 0xFFFF));
            const __m128i wm = _mm_set1_epi16(static_cast<short>(writeMask & 0xFFFF));
            for (; n >= 8; n -= 8, s += 16, d += 16) {
                __m128i sv = Load(s);
                __m128i isKey = _mm_cmpeq_epi16(_mm_and_si128(sv, cm), k);
                Store(d, Select(isKey, Load(d), _mm_and_si128(sv, wm)));
            }
        }
    } else {
        const __m128i k = _mm_set1_epi32(static_cast<int>(key & compareMask));
        const __m128i cm = _mm_set1_epi32(static_cast<int>(compareMask));
        const __m128i wm = _mm_set1_epi32(static_cast<int>(writeMask));
        // A mask of all bits is left out of the loop: a 32-bit layout
        // compares every bit or writes every bit, so one of them is.
        auto rows = [&](auto compareAll, auto writeAll) {
            auto four = [&](const uint8_t* s4, uint8_t* d4) {
                __m128i sv = Gather<F>(s4);
                __m128i isKey = _mm_cmpeq_epi32(compareAll ? sv : _mm_and_si128(sv, cm), k);
                Scatter<F>(d4, Select(isKey, Gather<F>(d4), writeAll ? sv : _mm_and_si128(sv, wm)));
            };
            InFours<P::bytes>(s, d, n, four);
        };
        using yes = std::true_type;
        using no = std::false_type;
        if (compareMask == 0xFFFFFFFFu)
            rows(yes{}, no{});
        else if (writeMask == 0xFFFFFFFFu)
            rows(no{}, yes{});
        else
            rows(no{}, no{});
    }
    KeyedCopyScalar<F>(s, d, n, key, compareMask, writeMask);
}

#endif

#if F_BLIT_AVX2

// ---- The AVX2 code: eight pixels of 32 bits, or sixteen of 15 or 16 bits,
// per loop turn; the rest of a row goes through the SSE2 code. ----

F_AVX2 __m256i Load8(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

F_AVX2 void Store8(uint8_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// (s·keep + t·take) >> 8 on every byte of eight 32-bit pixels, where keep
// = 256 − take and each pixel's take is in both 16-bit halves of its lane:
// the same floor as s + take·(t − s)/256, as 256·s is a whole multiple.
// Even and odd bytes go in separate 16-bit lanes; a sum is at most
// 255·256, so nothing leaves its lane and no bytes need unpacking. Only
// the bytes of keepMask are kept, the others are 0.
template <uint32_t keepMask>
F_AVX2 __m256i MixBytes8(__m256i s, __m256i t, __m256i keep, __m256i take)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(s, low), keep),
                                    _mm256_mullo_epi16(_mm256_and_si256(t, low), take));
    __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(s, 8), keep),
                                   _mm256_mullo_epi16(_mm256_srli_epi16(t, 8), take));
    // The shift leaves the even bytes with zero bytes above them; the odd
    // ones sit in the high bytes over the low bytes' spill.
    __m256i evenBytes = _mm256_srli_epi16(even, 8);
    if constexpr ((keepMask & 0x00FF00FFu) != 0x00FF00FFu)
        evenBytes = _mm256_and_si256(evenBytes, _mm256_set1_epi32(static_cast<int>(keepMask & 0x00FF00FFu)));
    return _mm256_or_si256(evenBytes,
                           _mm256_and_si256(odd, _mm256_set1_epi32(static_cast<int>(keepMask & 0xFF00FF00u))));
}

// MixLanes on eight words of two pixels.
template <uint32_t mask>
F_AVX2 __m256i MixLanes8(__m256i s2, __m256i t2, __m256i f16, __m256i fQuarter)
{
    constexpr int shift = channelShift<mask>;
    const __m256i lanes = _mm256_set1_epi32(static_cast<int>(channelWidth<mask> * 0x00010001u));
    const __m256i raise = _mm256_set1_epi32(64 * 0x00010001);
    __m256i sc = _mm256_and_si256(_mm256_srli_epi32(s2, shift), lanes);
    __m256i tc = _mm256_and_si256(_mm256_srli_epi32(t2, shift), lanes);
    __m256i product = _mm256_mullo_epi16(_mm256_sub_epi32(_mm256_add_epi32(tc, raise), sc), f16);
    __m256i v = _mm256_add_epi32(_mm256_sub_epi32(_mm256_srli_epi32(product, 8), fQuarter), sc);
    return _mm256_slli_epi32(_mm256_and_si256(v, lanes), shift);
}

template <int F, bool keyed, bool targetIsDestination>
F_AVX2 void MixAvx2(const uint8_t* s, uint8_t* d, int n, int f, uint32_t key, uint32_t colour)
{
    using P = f_surface_pixel<F>;
    constexpr const f_surface_format_info& info = F_SURFACE_FORMATS[F - 1];
    const __m256i zero = _mm256_setzero_si256();
    if constexpr (P::bytes == 2) {
        if (n & 1) {
            MixScalar<F, keyed, targetIsDestination>(s, d, 1, f, key, colour);
            s += 2;
            d += 2;
            n--;
        }
        const __m256i f16 = _mm256_set1_epi16(static_cast<short>(f));
        const __m256i fQuarter =
            _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(f >> 2) * 0x00010001u));
        const __m256i key16 = _mm256_set1_epi16(static_cast<short>(key & 0xFFFF));
        const __m256i colour2 = _mm256_set1_epi16(static_cast<short>(colour & 0xFFFF));
        for (; n >= 16; n -= 16, s += 32, d += 32) {
            __m256i sv = Load8(s);
            __m256i dv = targetIsDestination || keyed ? Load8(d) : zero;
            __m256i t = targetIsDestination ? dv : colour2;
            __m256i out = _mm256_or_si256(_mm256_or_si256(MixLanes8<info.red>(sv, t, f16, fQuarter),
                                                          MixLanes8<info.green>(sv, t, f16, fQuarter)),
                                          MixLanes8<info.blue>(sv, t, f16, fQuarter));
            if constexpr (keyed)
                out = _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi16(sv, key16));
            Store8(d, out);
        }
    } else if constexpr (P::bytes == 4) {
        const __m256i take = _mm256_set1_epi16(static_cast<short>(f));
        const __m256i keep = _mm256_set1_epi16(static_cast<short>(256 - f));
        const __m256i colorMask = _mm256_set1_epi32(static_cast<int>(P::colorMask));
        const __m256i colourKey = _mm256_set1_epi32(static_cast<int>(key & P::colorMask));
        const __m256i target = _mm256_set1_epi32(static_cast<int>(colour));
        for (; n >= 8; n -= 8, s += 32, d += 32) {
            __m256i sv = Load8(s);
            __m256i dv = targetIsDestination || keyed ? Load8(d) : zero;
            __m256i out = MixBytes8<P::colorMask>(sv, targetIsDestination ? dv : target, keep, take);
            if constexpr (keyed)
                out = _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(_mm256_and_si256(sv, colorMask), colourKey));
            Store8(d, out);
        }
    }
    MixVector<F, keyed, targetIsDestination>(s, d, n, f, key, colour);
}

// The sixteen map entries' keep = (256 − f)(256 − i) >> 8, i clamped, and
// take = 256 − keep (the table's entry), for pixels 0..7 in first and
// 8..15 in second, each pixel's in both 16-bit halves of its 32-bit lane.
// (256 − i)·128 and 2(256 − f) fit unsigned lanes, and the high half of
// their product is the shifted product.
struct factors8
{
    __m256i keep, take;
};

F_AVX2 void Factors16(const short* m, __m256i windowKeepTwice, factors8& first, factors8& second)
{
    const __m256i c256 = _mm256_set1_epi16(256);
    __m256i i = _mm256_min_epi16(
        _mm256_max_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(m)), _mm256_setzero_si256()), c256);
    __m256i keep = _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_sub_epi16(c256, i), 7), windowKeepTwice);
    // Quarters 0, 2, 1, 3: each 128-bit lane's doubled words are then in
    // pixel order.
    keep = _mm256_permute4x64_epi64(keep, 0xD8);
    first.keep = _mm256_unpacklo_epi16(keep, keep);
    second.keep = _mm256_unpackhi_epi16(keep, keep);
    first.take = _mm256_sub_epi16(c256, first.keep);
    second.take = _mm256_sub_epi16(c256, second.keep);
}

// MixChannel16 on sixteen pixels.
template <uint32_t mask>
F_AVX2 __m256i MixChannel16x16(__m256i s, __m256i t, __m256i keep, __m256i take)
{
    constexpr int shift = channelShift<mask>;
    const __m256i width = _mm256_set1_epi16(static_cast<short>(channelWidth<mask>));
    __m256i sc = _mm256_and_si256(_mm256_srli_epi16(s, shift), width);
    __m256i tc = _mm256_and_si256(_mm256_srli_epi16(t, shift), width);
    __m256i v = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sc, keep), _mm256_mullo_epi16(tc, take)), 8);
    return _mm256_slli_epi16(v, shift);
}

template <int F>
F_AVX2 void LocalAlphaAvx2(const uint8_t* s, uint8_t* d, const short* m, int n, int f, const int* table,
                           uint32_t key)
{
    using P = f_surface_pixel<F>;
    constexpr const f_surface_format_info& info = F_SURFACE_FORMATS[F - 1];
    if constexpr (P::bytes == 2) {
        const __m256i c256 = _mm256_set1_epi16(256);
        const __m256i windowKeepTwice = _mm256_set1_epi16(static_cast<short>(2 * (256 - f)));
        const __m256i key16 = _mm256_set1_epi16(static_cast<short>(key & 0xFFFF));
        for (; n >= 16; n -= 16, s += 32, d += 32, m += 16) {
            __m256i i = _mm256_min_epi16(
                _mm256_max_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(m)), _mm256_setzero_si256()),
                c256);
            __m256i keep = _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_sub_epi16(c256, i), 7), windowKeepTwice);
            __m256i take = _mm256_sub_epi16(c256, keep);
            __m256i sv = Load8(s), dv = Load8(d);
            __m256i out = _mm256_or_si256(_mm256_or_si256(MixChannel16x16<info.red>(sv, dv, keep, take),
                                                          MixChannel16x16<info.green>(sv, dv, keep, take)),
                                          MixChannel16x16<info.blue>(sv, dv, keep, take));
            Store8(d, _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi16(sv, key16)));
        }
    } else if constexpr (P::bytes == 4) {
        const __m256i windowKeepTwice = _mm256_set1_epi16(static_cast<short>(2 * (256 - f)));
        const __m256i colorMask = _mm256_set1_epi32(static_cast<int>(P::colorMask));
        const __m256i colourKey = _mm256_set1_epi32(static_cast<int>(key & P::colorMask));
        const auto eight = [&](const uint8_t* s8, uint8_t* d8, const factors8& factors) F_AVX2 {
            __m256i sv = Load8(s8), dv = Load8(d8);
            __m256i out = MixBytes8<P::colorMask>(sv, dv, factors.keep, factors.take);
            __m256i isKey = _mm256_cmpeq_epi32(_mm256_and_si256(sv, colorMask), colourKey);
            Store8(d8, _mm256_blendv_epi8(out, dv, isKey));
        };
        for (; n >= 16; n -= 16, s += 64, d += 64, m += 16) {
            factors8 first, second;
            Factors16(m, windowKeepTwice, first, second);
            eight(s, d, first);
            eight(s + 32, d + 32, second);
        }
    }
    LocalAlphaVector<F>(s, d, m, n, f, table, key);
}

template <bool compareAll, bool writeAll>
F_AVX2 void KeyedCopy32Avx2(const uint8_t*& s, uint8_t*& d, int& n, uint32_t key, uint32_t compareMask,
                            uint32_t writeMask)
{
    const __m256i k = _mm256_set1_epi32(static_cast<int>(key & compareMask));
    const __m256i cm = _mm256_set1_epi32(static_cast<int>(compareMask));
    const __m256i wm = _mm256_set1_epi32(static_cast<int>(writeMask));
    for (; n >= 8; n -= 8, s += 32, d += 32) {
        __m256i sv = Load8(s);
        __m256i isKey = _mm256_cmpeq_epi32(compareAll ? sv : _mm256_and_si256(sv, cm), k);
        Store8(d, _mm256_blendv_epi8(writeAll ? sv : _mm256_and_si256(sv, wm), Load8(d), isKey));
    }
}

template <int F>
F_AVX2 void KeyedCopyAvx2(const uint8_t* s, uint8_t* d, int n, uint32_t key, uint32_t compareMask,
                          uint32_t writeMask)
{
    using P = f_surface_pixel<F>;
    if constexpr (P::bytes == 2) {
        // A key with bits above the pixel's matches no pixel.
        if ((key & compareMask) <= 0xFFFF) {
            const __m256i k = _mm256_set1_epi16(static_cast<short>(key & compareMask));
            const __m256i cm = _mm256_set1_epi16(static_cast<short>(compareMask & 0xFFFF));
            const __m256i wm = _mm256_set1_epi16(static_cast<short>(writeMask & 0xFFFF));
            for (; n >= 16; n -= 16, s += 32, d += 32) {
                __m256i sv = Load8(s);
                __m256i isKey = _mm256_cmpeq_epi16(_mm256_and_si256(sv, cm), k);
                Store8(d, _mm256_blendv_epi8(_mm256_and_si256(sv, wm), Load8(d), isKey));
            }
        }
    } else if constexpr (P::bytes == 4) {
        // As in the SSE2 code, a mask of all bits is left out of the loop.
        if (compareMask == 0xFFFFFFFFu)
            KeyedCopy32Avx2<true, false>(s, d, n, key, compareMask, writeMask);
        else if (writeMask == 0xFFFFFFFFu)
            KeyedCopy32Avx2<false, true>(s, d, n, key, compareMask, writeMask);
        else
            KeyedCopy32Avx2<false, false>(s, d, n, key, compareMask, writeMask);
    }
    KeyedCopyVector<F>(s, d, n, key, compareMask, writeMask);
}

#endif

bool CpuHasAvx2()
{
#if F_BLIT_AVX2
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

// The path that runs for the one asked for: the best one at or below it.
f_blit_path Resolve(f_blit_path path)
{
    if (path == f_blit_path_avx2 && !CpuHasAvx2())
        path = f_blit_path_sse2;
#if !defined(__SSE2__)
    if (path == f_blit_path_sse2)
        path = f_blit_path_scalar;
#endif
    return path;
}

std::atomic<int> forcedPath{-1};

template <int F, bool keyed, bool targetIsDestination>
void MixRow(f_blit_path path, const uint8_t* s, uint8_t* d, int n, int f, uint32_t key, uint32_t colour)
{
    switch (Resolve(path)) {
#if F_BLIT_AVX2
    case f_blit_path_avx2: MixAvx2<F, keyed, targetIsDestination>(s, d, n, f, key, colour); return;
#endif
#if defined(__SSE2__)
    case f_blit_path_sse2: MixVector<F, keyed, targetIsDestination>(s, d, n, f, key, colour); return;
#endif
    default: MixScalar<F, keyed, targetIsDestination>(s, d, n, f, key, colour); return;
    }
}

} // namespace

bool f_blit_row::Supports(f_blit_path path)
{
    return Resolve(path) == path;
}

f_blit_path f_blit_row::BestPath()
{
    return Resolve(f_blit_path_avx2);
}

f_blit_path f_blit_row::DefaultPath()
{
    const int forced = forcedPath.load(std::memory_order_relaxed);
    return forced < 0 ? BestPath() : static_cast<f_blit_path>(forced);
}

void f_blit_row::ForcePath(f_blit_path path)
{
    forcedPath.store(static_cast<int>(Resolve(path)), std::memory_order_relaxed);
}

void f_blit_row::Mix(f_blit_path path, int format, bool keyed, bool targetIsDestination, const uint8_t* s,
                     uint8_t* d, int n, int f, uint32_t key, uint32_t colour)
{
    WithFormat(format, [&](auto fmt) {
        constexpr int F = decltype(fmt)::value;
        if (keyed && targetIsDestination)
            MixRow<F, true, true>(path, s, d, n, f, key, colour);
        else if (keyed)
            MixRow<F, true, false>(path, s, d, n, f, key, colour);
        else if (targetIsDestination)
            MixRow<F, false, true>(path, s, d, n, f, key, colour);
        else
            MixRow<F, false, false>(path, s, d, n, f, key, colour);
    });
}

void f_blit_row::LocalAlpha(f_blit_path path, int format, const uint8_t* s, uint8_t* d, const short* m, int n,
                            int f, const int* table, uint32_t key)
{
    WithFormat(format, [&](auto fmt) {
        constexpr int F = decltype(fmt)::value;
        switch (Resolve(path)) {
#if F_BLIT_AVX2
        case f_blit_path_avx2: LocalAlphaAvx2<F>(s, d, m, n, f, table, key); return;
#endif
#if defined(__SSE2__)
        case f_blit_path_sse2: LocalAlphaVector<F>(s, d, m, n, f, table, key); return;
#endif
        default: (void)f; LocalAlphaScalar<F>(s, d, m, n, table, key); return;
        }
    });
}

void f_blit_row::KeyedCopy(f_blit_path path, int format, const uint8_t* s, uint8_t* d, int n, uint32_t key,
                           uint32_t compareMask, uint32_t writeMask)
{
    WithFormat(format, [&](auto fmt) {
        constexpr int F = decltype(fmt)::value;
        switch (Resolve(path)) {
#if F_BLIT_AVX2
        case f_blit_path_avx2: KeyedCopyAvx2<F>(s, d, n, key, compareMask, writeMask); return;
#endif
#if defined(__SSE2__)
        case f_blit_path_sse2: KeyedCopyVector<F>(s, d, n, key, compareMask, writeMask); return;
#endif
        default: KeyedCopyScalar<F>(s, d, n, key, compareMask, writeMask); return;
        }
    });
}
