/*
 * Builds an XM module. The header and a 256-byte order table come first, then each pattern packed
 * cell by cell, then each instrument's 263-byte header with its 40-byte sample header. The
 * instrument section is then rebuilt so that each instrument's headers are followed by its
 * delta-coded sample bytes.
 */
#include "xm_writer.h"

#include <fstream>

namespace {

void Put8(std::string& out, int v)
{
    out += static_cast<char>(v & 0xFF);
}

void Put16(std::string& out, uint32_t v)
{
    Put8(out, static_cast<int>(v & 0xFF));
    Put8(out, static_cast<int>((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutText(std::string& out, const std::string& text, size_t size)
{
    // Cuts or zero-pads the text to exactly size bytes.
    std::string padded = text.substr(0, size);
    padded.resize(size, '\0');
    out += padded;
}

// Rows times channels cells, each either 0x80 alone or 0x9B followed by four bytes. If several
// notes share a cell, the last one in the list is used.
std::string PackPattern(const xm_writer::pattern& p, int channels)
{
    std::string out;
    for (int row = 0; row < p.rows; row++) {
        for (int ch = 0; ch < channels; ch++) {
            const xm_writer::note* found = nullptr;
            for (const xm_writer::note& n : p.notes)
                if (n.row == row && n.channel == ch)
                    found = &n;
            if (!found) {
                Put8(out, 0x80); // packed: nothing follows
                continue;
            }
            // Packed: note, instrument, effect type and parameter follow.
            Put8(out, 0x80 | 0x01 | 0x02 | 0x08 | 0x10);
            Put8(out, found->key);
            Put8(out, found->instrument);
            Put8(out, found->effect);
            Put8(out, found->parameter);
        }
    }
    return out;
}

} // namespace

std::string xm_writer::Encode(const module& m)
{
    // The fixed id text, then the name padded to 20 bytes, 0x1A, the tracker name padded to 20,
    // and version 0x0104.
    std::string out = "Extended Module: ";
    PutText(out, m.name, 20);
    Put8(out, 0x1A);
    PutText(out, "fairloft assets", 20);
    Put16(out, 0x0104);
    // 276 is this field and the eight 16-bit fields after it (20 bytes) plus the 256-byte order
    // table.
    Put32(out, 276); // header size, counted from this field
    Put16(out, static_cast<uint32_t>(m.order.size()));
    Put16(out, static_cast<uint32_t>(m.restart)); // order position the song loops back to
    Put16(out, static_cast<uint32_t>(m.channels));
    Put16(out, static_cast<uint32_t>(m.patterns.size()));
    Put16(out, static_cast<uint32_t>(m.instruments.size()));
    Put16(out, 1); // linear frequency table
    Put16(out, static_cast<uint32_t>(m.tempo));
    Put16(out, static_cast<uint32_t>(m.bpm));
    std::string order(256, '\0');
    // The order table always takes 256 bytes, zero-filled past the song.
    for (size_t i = 0; i < m.order.size() && i < 256; i++)
        order[i] = static_cast<char>(m.order[i]);
    out += order;

    for (const pattern& p : m.patterns) {
        const std::string packed = PackPattern(p, m.channels);
        // Pattern header length 9: this field (4), the packing type (1), the row count (2) and the
        // packed size (2).
        Put32(out, 9);
        Put8(out, 0); // packing type
        Put16(out, static_cast<uint32_t>(p.rows));
        Put16(out, static_cast<uint32_t>(packed.size()));
        out += packed;
    }

    for (size_t i = 0; i < m.instruments.size(); i++) {
        const sample& s = m.instruments[i];
        const size_t start = out.size();
        // The header's fields add up to 241 bytes, and the resize below pads them to 263.
        Put32(out, 263);
        PutText(out, "instrument " + std::to_string(i + 1), 22);
        Put8(out, 0);
        Put16(out, 1);  // samples
        Put32(out, 40); // sample header size
        out += std::string(96, '\0');     // every key plays sample 0
        out += std::string(48 + 48, '\0'); // volume and panning envelopes
        out += std::string(14, '\0');     // envelope counts, points and types, vibrato
        Put16(out, 0);                    // fade-out
        out.resize(start + 263, '\0');    // reserved

        // Sample header: length, loop start 0, loop length (the whole sample or 0), volume,
        // finetune, type 1 for a forward loop, panning, relative note, reserved byte and a 22-byte
        // name, 40 bytes in all.
        Put32(out, static_cast<uint32_t>(s.data.size()));
        Put32(out, 0);
        Put32(out, s.loop ? static_cast<uint32_t>(s.data.size()) : 0);
        Put8(out, s.volume);
        Put8(out, 0); // finetune
        Put8(out, s.loop ? 1 : 0);
        Put8(out, s.panning);
        Put8(out, s.relativeNote);
        Put8(out, 0);
        PutText(out, "sample", 22);
    }
    // Sample data follows each instrument's headers in FT2's files; with
    // one sample an instrument, header and data alternate.
    std::string result;
    {
        // Rebuild with the data placed after each instrument.
        size_t at = out.size();
        // Steps back over every instrument's 263 + 40 header bytes to where the first one starts;
        // with two instruments this is size − 606.
        for (size_t i = m.instruments.size(); i-- > 0;)
            at -= 263 + 40;
        result = out.substr(0, at);
        for (const sample& s : m.instruments) {
            result += out.substr(at, 263 + 40);
            at += 263 + 40;
            int8_t previous = 0;
            for (int8_t v : s.data) {
                // Each byte is stored as its difference from the previous one, wrapping in 8 bits:
                // data 10, 12, 9 is stored as 10, 2, −3.
                result += static_cast<char>(static_cast<int8_t>(v - previous));
                previous = v;
            }
        }
    }
    return result;
}

bool xm_writer::WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return static_cast<bool>(f);
}
