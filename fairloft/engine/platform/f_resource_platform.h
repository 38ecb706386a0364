#pragma once

#include <cstdint>

#include "../f_object_listable.h"
#include "../f_resource_result.h"

class f_resource;

// A read-only byte stream over a POSIX descriptor: a whole file, or a range
// of one. Every stream keeps its own base, length and position and reads
// with pread, so an archive and its open members never move one another.
class f_resource_platform : public f_object_listable
{
public:
    f_resource_platform() = default;
    ~f_resource_platform() override;

    // Opens name: the registered archives first, then the loose file.
    f_resource_result Open(const char* name, f_resource_mode mode);
    // Opens this stream as `length` bytes of `from`, starting at from's
    // current position; the range must lie inside from.
    f_resource_result Open(f_resource_platform* from, unsigned int length);
    void Close();

    // Positions outside the stream are refused (102) and change nothing.
    f_resource_result Seek(f_resource_whence whence, int offset);
    f_resource_result Tell(int& position);
    // Reads exactly n bytes at the position; a read that would pass the end
    // of the stream is 106 and reads nothing.
    f_resource_result Read(void* buffer, unsigned long n);

    // Looks up a member of this stream; plain streams hold none.
    virtual f_resource_result OpenResource(const char* name, f_resource* out);

    bool IsOpen() const { return fd >= 0; }
    // The stream's size in bytes.
    int64_t GetLength() const { return length; }

protected:
    int fd = -1;
    f_resource_mode mode = f_resource_mode_closed;
    int64_t base = 0;
    int64_t length = 0;
    int64_t position = 0; // from base
};
