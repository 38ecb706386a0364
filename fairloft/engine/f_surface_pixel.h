#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "f_surface_format.h"

// Pixel access and channel arithmetic of one of the ten layouts, resolved at
// compile time so that the blitters' inner loops use constant masks.
template <int Format>
class f_surface_pixel
{
    static_assert(Format >= 1 && Format <= 10);
    static constexpr const f_surface_format_info& info = F_SURFACE_FORMATS[Format - 1];

public:
    static constexpr int bits = info.bits;
    static constexpr int bytes = info.bytes;
    // The three colour masks; a key matches on these bits only.
    static constexpr uint32_t colorMask = info.red | info.green | info.blue;

    static uint32_t Read(const uint8_t* p)
    {
        if constexpr (bytes == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        } else if constexpr (bytes == 3) {
            if constexpr (std::endian::native == std::endian::little)
                return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            else
                return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
        } else {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }

    static void Write(uint8_t* p, uint32_t v)
    {
        if constexpr (bytes == 2) {
            uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(p, &w, 2);
        } else if constexpr (bytes == 3) {
            uint8_t lo = static_cast<uint8_t>(v), mid = static_cast<uint8_t>(v >> 8),
                    hi = static_cast<uint8_t>(v >> 16);
            if constexpr (std::endian::native == std::endian::little) {
                p[0] = lo;
                p[1] = mid;
                p[2] = hi;
            } else {
                p[0] = hi;
                p[1] = mid;
                p[2] = lo;
            }
        } else {
            std::memcpy(p, &v, 4);
        }
    }

    // Whether a pixel is the key: 16 bits for 15- and 16-bit layouts, the
    // colour masks otherwise (never the fourth byte of a 32-bit pixel).
    static bool IsKey(uint32_t pixel, uint32_t key)
    {
        if constexpr (bytes == 2)
            return (pixel & 0xFFFF) == (key & 0xFFFF);
        else
            return (pixel & colorMask) == (key & colorMask);
    }

    // s + f·(t − s)/256 on each colour channel, the division an arithmetic
    // shift of the signed product; the fourth byte of the result is 0.
    static uint32_t Mix(uint32_t s, uint32_t t, int f)
    {
        return MixChannel<info.red>(s, t, f) | MixChannel<info.green>(s, t, f) | MixChannel<info.blue>(s, t, f);
    }

    // Two 15- or 16-bit pixels packed in one word, blended at once. Each
    // lane's target is raised by 64 so that no lane borrows from the other,
    // and f >> 2 is taken off again after the shift: exact for factors
    // divisible by 4, otherwise a lane may come out one unit higher.
    static uint32_t MixPair(uint32_t s2, uint32_t t2, int f)
    {
        static_assert(bytes == 2);
        return MixLanes<info.red>(s2, t2, f) | MixLanes<info.green>(s2, t2, f) | MixLanes<info.blue>(s2, t2, f);
    }

private:
    template <uint32_t mask>
    static constexpr int shift = std::countr_zero(mask);
    template <uint32_t mask>
    static constexpr uint32_t width = mask >> shift<mask>;

    template <uint32_t mask>
    static uint32_t MixChannel(uint32_t s, uint32_t t, int f)
    {
        int sc = static_cast<int>((s >> shift<mask>) & width<mask>);
        int tc = static_cast<int>((t >> shift<mask>) & width<mask>);
        int v = sc + ((f * (tc - sc)) >> 8);
        return static_cast<uint32_t>(v) << shift<mask>;
    }

    template <uint32_t mask>
    static uint32_t MixLanes(uint32_t s2, uint32_t t2, int f)
    {
        constexpr uint32_t lanes = width<mask> * 0x00010001u;
        uint32_t sc = (s2 >> shift<mask>) & lanes;
        uint32_t tc = (t2 >> shift<mask>) & lanes;
        uint32_t uf = static_cast<uint32_t>(f);
        uint32_t v = ((((tc + 64 * 0x00010001u) - sc) * uf) >> 8) - (uf >> 2) * 0x00010001u + sc;
        return (v & lanes) << shift<mask>;
    }
};
