#include "g_settings_platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kIntFields = 12; // counter, character, ball, sound, 2 × 4 looks

void PutInt(unsigned char* at, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    at[0] = static_cast<unsigned char>(v >> 24);
    at[1] = static_cast<unsigned char>(v >> 16);
    at[2] = static_cast<unsigned char>(v >> 8);
    at[3] = static_cast<unsigned char>(v);
}

// Takes a whole integer at offset; one cut by the end of the data keeps value.
void GetInt(const unsigned char* data, size_t length, size_t offset, int32_t& value)
{
    if (offset + 4 > length)
        return;
    const unsigned char* at = data + offset;
    value = static_cast<int32_t>((uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) |
                                 uint32_t(at[3]));
}

void GetBytes(const unsigned char* data, size_t length, size_t offset, void* out, size_t size)
{
    if (offset >= length)
        return;
    std::memcpy(out, data + offset, std::min(size, length - offset));
}

// A failed read or save is not shown to the player; one line on the error
// stream tells what happened to whoever looks.
void Report(const char* what, const std::string& path, const char* reason)
{
    std::fprintf(stderr, "Fairloft: cannot %s the settings file %s: %s\n", what, path.c_str(), reason);
}

// Reads at most size bytes; false (errno set) on a read error.
bool ReadUpTo(int fd, unsigned char* buffer, size_t size, size_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

g_settings_platform::g_settings_platform()
{
    std::memset(szPlayerName, 0, sizeof szPlayerName);
    std::memset(reserved, 0, sizeof reserved);
    for (g_hole_charsettings& c : charSettings)
        c = {1, 1, 1, 1};
}

// The home folder: HOME, else the password database's entry, else "/tmp".
std::string g_settings_platform::GetFolderPath()
{
    std::string home;
    if (const char* env = std::getenv("HOME"))
        home = env;
    else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    else
        home = "/tmp";
    return home + "/.fairloft";
}

std::string g_settings_platform::GetSettingsPath()
{
    std::string path = GetFolderPath() + "/settings";
    // The temporary file's name is the longest one used.
    if (path.size() + 11 >= PATH_MAX)
        return std::string();
    return path;
}

bool g_settings_platform::IsOwnFolder(const std::string& folder, std::string& reason, bool& missing)
{
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        missing = errno == ENOENT;
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = "not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        reason = "the folder belongs to another user";
        return false;
    }
    return true;
}

void g_settings_platform::ReadSettings()
{
    std::memset(szPlayerName, 0, sizeof szPlayerName);
    std::memset(reserved, 0, sizeof reserved);

    const std::string path = GetSettingsPath();
    if (path.empty()) {
        Report("read", GetFolderPath(), "the path is too long");
        return;
    }
    const std::string folder = GetFolderPath();
    std::string reason;
    bool missing = false;
    if (!IsOwnFolder(folder, reason, missing)) {
        // No folder yet is the first run, not a failure.
        if (!missing)
            Report("read", path, reason.c_str());
        return;
    }
    // Non-blocking so that a planted pipe cannot hold the game at start.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT)
            Report("read", path, std::strerror(errno));
        return;
    }
    struct stat st;
    unsigned char data[RecordSize];
    size_t length = 0;
    bool ok = fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        close(fd);
        Report("read", path, "not a regular file");
        return;
    }
    ok = ok && ReadUpTo(fd, data, sizeof data, length);
    const int error = errno;
    close(fd);
    if (!ok) {
        Report("read", path, std::strerror(error));
        return;
    }

    size_t at = 0;
    GetInt(data, length, at, nSaveCounter);
    at += 4;
    GetBytes(data, length, at, szPlayerName, NameSize);
    at += NameSize;
    GetBytes(data, length, at, reserved, ReservedSize);
    at += ReservedSize;
    for (int32_t* field : {&nCharacter, &nBall, &nSound, &charSettings[0].body, &charSettings[0].hair,
                           &charSettings[0].skin, &charSettings[0].outfit, &charSettings[1].body,
                           &charSettings[1].hair, &charSettings[1].skin, &charSettings[1].outfit}) {
        GetInt(data, length, at, *field);
        at += 4;
    }
    static_assert(NameSize + ReservedSize + 4 * kIntFields == RecordSize);
    szPlayerName[NameSize - 1] = '\0';
}

void g_settings_platform::WriteSettings()
{
    const std::string path = GetSettingsPath();
    if (path.empty()) {
        Report("save", GetFolderPath(), "the path is too long");
        return;
    }
    const std::string folder = GetFolderPath();
    mkdir(folder.c_str(), 0700);
    std::string reason;
    bool missing = false;
    if (!IsOwnFolder(folder, reason, missing)) {
        Report("save", path, reason.c_str());
        return;
    }

    unsigned char data[RecordSize];
    size_t at = 0;
    PutInt(data + at, nSaveCounter);
    at += 4;
    std::memcpy(data + at, szPlayerName, NameSize);
    at += NameSize;
    std::memcpy(data + at, reserved, ReservedSize);
    at += ReservedSize;
    for (int32_t field : {nCharacter, nBall, nSound, charSettings[0].body, charSettings[0].hair,
                          charSettings[0].skin, charSettings[0].outfit, charSettings[1].body, charSettings[1].hair,
                          charSettings[1].skin, charSettings[1].outfit}) {
        PutInt(data + at, field);
        at += 4;
    }

    // A fresh file of a name of its own, made by this save (mode 0600): never
    // one found in the folder, which may be a pipe that blocks the open, a
    // device, or a link to some other file.
    std::string temporary = folder + "/settings.tmp.XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        Report("save", path, std::strerror(errno));
        return;
    }
    bool ok = WriteAll(fd, data, sizeof data) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        Report("save", path, std::strerror(error));
    }
}
