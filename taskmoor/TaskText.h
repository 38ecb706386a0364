#pragma once

#include <QString>

#include <cstddef>

// The texts of the records: UTF-8 in fixed fields, NUL-terminated, cut on a
// character boundary so that a field never ends in half a character. Bytes
// that are not UTF-8 (written by other tools) are read as Latin-1.
namespace TaskText {

// Encodes `text` as UTF-8 into `field`, cut to size - 1 bytes on a character
// boundary; the rest of the field is zeroed.
void store(char* field, std::size_t size, const QString& text);

// The text of `field` up to its first NUL (or its size - 1 bytes).
QString load(const char* field, std::size_t size);

// Makes `field` a proper field in place: cut to size - 1 bytes (on a character
// boundary when the bytes are UTF-8) and everything after the text zeroed.
void normalize(char* field, std::size_t size);

// The number of bytes of `bytes[0, length)` that fit into `limit` bytes
// without cutting a UTF-8 sequence in half (a plain cut for other bytes).
std::size_t fittingLength(const char* bytes, std::size_t length, std::size_t limit);

// Whether `bytes[0, length)` is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isUtf8(const char* bytes, std::size_t length);

template <std::size_t N>
void store(char (&field)[N], const QString& text)
{
    store(field, N, text);
}

template <std::size_t N>
QString load(const char (&field)[N])
{
    return load(field, N);
}

template <std::size_t N>
void normalize(char (&field)[N])
{
    normalize(field, N);
}

} // namespace TaskText
