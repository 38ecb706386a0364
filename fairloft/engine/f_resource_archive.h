#pragma once

#include <mutex>

#include "f_resource.h"

// A resource opened on an uncompressed tar file, which opens its members.
class f_resource_archive : public f_resource
{
public:
    f_resource_result Open(const char* name) { return f_resource::Open(name, f_resource_mode_read); }

    // Finds the first regular member whose name matches (letter case aside)
    // and opens out on its data: 104 when the archive ends without it, 106
    // when a header cannot be read whole, 107 for a size field that is not
    // octal or data that runs past the end of the file.
    f_resource_result OpenResource(const char* name, f_resource* out) override;

private:
    // The lookup walks the headers with the archive's own read position:
    // one lookup at a time, since a worker thread (a tile sheet decoded
    // ahead) opens members while the game's thread opens others.
    std::mutex lookup;
};
