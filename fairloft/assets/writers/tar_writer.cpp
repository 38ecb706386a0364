/*
 * Builds a ustar archive in memory. Each member becomes a 512-byte header (zero times and root
 * owners) followed by its data padded to a multiple of 512. Two zero blocks end the archive. Write
 * saves Build's output.
 */
#include "tar_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Zero-padded octal of width − 1 digits, then a NUL: mode 0644 in an 8-byte field becomes
// "0000644" and a NUL.
void Octal(std::string& header, size_t at, size_t width, unsigned long long value)
{
    char field[32];
    std::snprintf(field, sizeof field, "%0*llo", static_cast<int>(width - 1), value);
    std::memcpy(&header[at], field, width - 1);
    header[at + width - 1] = '\0';
}

} // namespace

std::string tar_writer::Header(const member& m)
{
    std::string h(512, '\0');
    // Names longer than 100 bytes are cut, and then they have no terminating zero.
    std::memcpy(&h[0], m.name.data(), m.name.size() < 100 ? m.name.size() : 100);
    Octal(h, 100, 8, m.type == '5' ? 0755 : 0644);
    Octal(h, 108, 8, 0);
    Octal(h, 116, 8, 0);
    // Folders record size 0, and Build writes no data for them.
    Octal(h, 124, 12, m.type == '5' ? 0 : m.data.size());
    Octal(h, 136, 12, 0); // time 0: equal members give equal archives whenever made
    h[156] = m.type;
    std::memcpy(&h[257], "ustar\0" "00", 8);
    std::memcpy(&h[265], "root", 4);
    std::memcpy(&h[297], "root", 4);
    // The checksum is the byte sum of the header with its own field read as eight spaces. It is
    // written as six octal digits and a NUL, and byte 155 then becomes a space.
    std::memset(&h[148], ' ', 8);
    unsigned int sum = 0;
    for (unsigned char c : h)
        sum += c;
    std::snprintf(&h[148], 8, "%06o", sum);
    h[155] = ' ';
    return h;
}

std::string tar_writer::Build(const std::vector<member>& members)
{
    std::string out;
    for (const member& m : members) {
        out += Header(m);
        if (m.type == '5')
            continue;
        out += m.data;
        // Padding to the next block: 700 bytes of data get (512 − 188) % 512 = 324 zeros, and 1024
        // bytes get none.
        out.append((512 - m.data.size() % 512) % 512, '\0');
    }
    // Two zero blocks of 512 bytes mark the end of the archive.
    out.append(1024, '\0');
    return out;
}

bool tar_writer::Write(const std::string& path, const std::vector<member>& members)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = Build(members);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
