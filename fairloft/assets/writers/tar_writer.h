#pragma once

#include <string>
#include <vector>

// Writes an uncompressed ustar archive from an explicit member list, with
// fixed times, owners and modes, so equal lists give equal bytes.
class tar_writer
{
public:
    struct member
    {
        std::string name;   // at most 100 bytes
        std::string data;
        char type = '0';    // '0' file, '5' folder
    };

    // The archive's bytes: each member's header and padded data, then two
    // zero blocks.
    static std::string Build(const std::vector<member>& members);
    // One member's 512-byte header.
    static std::string Header(const member& m);
    // Build, written to path; false when the file cannot be written.
    static bool Write(const std::string& path, const std::vector<member>& members);
};
