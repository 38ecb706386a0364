#pragma once

#include <cstdint>

// One task slot as it lies in a document. The texts are NUL-terminated byte
// strings of UTF-8; `completed` is kept in host order here and written
// big-endian (0 open, 1 completed).
struct Task {
    char title[50];
    char description[4096];
    char notes[4096];
    char padding[2];
    std::uint32_t completed;
};

static_assert(sizeof(Task) == 8248, "the task record is 8248 bytes in a document");

// The fixed number of task slots of a project (indices 0 to 510).
inline constexpr unsigned kTaskCount = 511;
