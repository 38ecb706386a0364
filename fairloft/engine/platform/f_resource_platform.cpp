#include "f_resource_platform.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../f_debug.h"
#include "../f_resource.h"

f_resource_platform::~f_resource_platform()
{
    Close();
    F_ASSERT(fd == -1);
}

f_resource_result f_resource_platform::Open(const char* name, f_resource_mode m)
{
    if (fd >= 0)
        return f_resource_wrong_state;
    if (m != f_resource_mode_read)
        return f_resource_bad_argument;
    for (f_resource* archive = f_resource::_lArchives.GetHead(); archive;) {
        if (archive->OpenResource(name, static_cast<f_resource*>(this)) == f_resource_ok)
            return f_resource_ok;
        if (!f_resource::_lArchives.GetNext(archive))
            break;
    }
    // Non-blocking: opening a FIFO (or a device) for reading would wait for
    // a writer for ever, before any window is shown. Only a regular file is
    // a resource; it is checked on the descriptor itself, so nothing can be
    // swapped in between the check and the reads.
    int file = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
        return f_resource_not_found;
    struct stat st;
    if (fstat(file, &st) != 0) {
        ::close(file);
        return f_resource_read_failure;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(file);
        // A folder of that name is no file: as if it were absent.
        return S_ISDIR(st.st_mode) ? f_resource_not_found : f_resource_read_failure;
    }
    // Reads of a regular file never wait; the flag is dropped all the same
    // so that the descriptor behaves as any other.
    int flags = fcntl(file, F_GETFL);
    if (flags < 0 || fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(file);
        return f_resource_read_failure;
    }
    fd = file;
    mode = m;
    base = 0;
    length = st.st_size;
    position = 0;
    return f_resource_ok;
}

f_resource_result f_resource_platform::Open(f_resource_platform* from, unsigned int n)
{
    if (fd >= 0 || from->fd < 0 || from->mode != f_resource_mode_read)
        return f_resource_wrong_state;
    if (from->position + n > from->length)
        return f_resource_bad_format;
    int copy = fcntl(from->fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return f_resource_read_failure;
    fd = copy;
    mode = f_resource_mode_read;
    base = from->base + from->position;
    length = n;
    position = 0;
    return f_resource_ok;
}

void f_resource_platform::Close()
{
    if (fd < 0)
        return;
    ::close(fd);
    fd = -1;
    mode = f_resource_mode_closed;
    base = length = position = 0;
}

f_resource_result f_resource_platform::Seek(f_resource_whence whence, int offset)
{
    if (fd < 0)
        return f_resource_wrong_state;
    int64_t origin;
    switch (whence) {
    case f_resource_from_start: origin = 0; break;
    case f_resource_from_current: origin = position; break;
    case f_resource_from_end: origin = length; break;
    default: return f_resource_bad_argument;
    }
    int64_t target = origin + offset;
    if (target < 0 || target > length)
        return f_resource_bad_argument;
    position = target;
    return f_resource_ok;
}

f_resource_result f_resource_platform::Tell(int& p)
{
    if (fd < 0)
        return f_resource_wrong_state;
    p = position > INT_MAX ? INT_MAX : static_cast<int>(position);
    return f_resource_ok;
}

f_resource_result f_resource_platform::Read(void* buffer, unsigned long n)
{
    if (fd < 0)
        return f_resource_wrong_state;
    if (mode != f_resource_mode_read)
        return f_resource_wrong_mode;
    if (n == 0 || n > static_cast<unsigned long>(length - position))
        return f_resource_read_failure;
    char* out = static_cast<char*>(buffer);
    unsigned long done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(base + position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return f_resource_read_failure;
        done += static_cast<unsigned long>(got);
    }
    position += static_cast<int64_t>(n);
    return f_resource_ok;
}

f_resource_result f_resource_platform::OpenResource(const char*, f_resource*)
{
    return f_resource_wrong_state;
}
