#pragma once

// The project record as it lies in a document: three NUL-terminated byte
// strings, each holding at most its size minus one bytes of UTF-8.
struct Project {
    char name[80];
    char author[80];
    char description[512];
};

static_assert(sizeof(Project) == 672, "the project record is 672 bytes in a document");
