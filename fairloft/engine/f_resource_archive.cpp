#include "f_resource_archive.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kBlock = 512;

bool AllZero(const unsigned char* block)
{
    for (int i = 0; i < kBlock; i++)
        if (block[i])
            return false;
    return true;
}

// The 12-byte size field: leading spaces, octal digits, then NUL or space
// (or the field's end). Anything else is not a size.
bool ParseSize(const unsigned char* field, uint64_t& size)
{
    int i = 0;
    while (i < 12 && field[i] == ' ')
        i++;
    int digits = 0;
    uint64_t value = 0;
    for (; i < 12 && field[i] >= '0' && field[i] <= '7'; i++, digits++) {
        if (value > (UINT64_MAX >> 3))
            return false;
        value = value << 3 | static_cast<uint64_t>(field[i] - '0');
    }
    if (digits == 0 || (i < 12 && field[i] != '\0' && field[i] != ' '))
        return false;
    size = value;
    return true;
}

// Names are compared over at most the field's 100 bytes, which need not
// end with a NUL.
bool NameMatches(const unsigned char* field, const char* name)
{
    size_t n = std::strlen(name);
    if (n > 100)
        return false;
    if (strncasecmp(reinterpret_cast<const char*>(field), name, n) != 0)
        return false;
    return n == 100 || field[n] == '\0';
}

} // namespace

f_resource_result f_resource_archive::OpenResource(const char* name, f_resource* out)
{
    std::lock_guard<std::mutex> held(lookup);
    if (f_resource_result r = Seek(f_resource_from_start, 0); r != f_resource_ok)
        return r;
    unsigned char header[kBlock];
    // Every header read moves on by at least one block, so the lookup ends.
    for (;;) {
        if (f_resource_result r = Read(header, kBlock); r != f_resource_ok)
            return f_resource_read_failure;
        if (AllZero(header))
            return f_resource_not_found;
        uint64_t size = 0;
        if (!ParseSize(header + 124, size))
            return f_resource_bad_format;
        if (size > static_cast<uint64_t>(length - position))
            return f_resource_bad_format;
        const unsigned char type = header[156];
        if ((type == '\0' || type == '0') && NameMatches(header, name)) {
            if (size > UINT32_MAX)
                return f_resource_bad_format;
            return out->Open(this, static_cast<unsigned int>(size));
        }
        const uint64_t skip = (size + kBlock - 1) / kBlock * kBlock;
        if (skip > static_cast<uint64_t>(length - position)) // padding past the end: nothing follows
            return f_resource_read_failure;
        position += static_cast<int64_t>(skip);
    }
}
