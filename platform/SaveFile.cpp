#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask, read without changing it (umask(2) would race with
// other threads creating files).
mode_t currentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 022;
    char line[256];
    mode_t mask = 022;
    while (std::fgets(line, sizeof line, status)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// The temporary file of a save: hidden beside the target, named after it,
// with six random letters or digits; held under a lock for as long as the
// save runs.
const char kSavePrefix[] = ".save-";
constexpr int kRandomLength = 6;
constexpr int kStaleSeconds = 2;

QByteArray temporaryTemplate(const QByteArray& folder, const QByteArray& name)
{
    return folder + "/." + name + kSavePrefix + QByteArray(kRandomLength, 'X');
}

bool isOurTemporary(const char* entry, const QByteArray& name)
{
    const QByteArray stem = "." + name + kSavePrefix;
    const size_t length = std::strlen(entry);
    if (length != static_cast<size_t>(stem.size()) + kRandomLength || std::strncmp(entry, stem.constData(), stem.size()) != 0)
        return false;
    for (const char* c = entry + stem.size(); *c; ++c) {
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    }
    return true;
}

// A save killed on its way (kill -9, a crash, a power cut) leaves its
// temporary file; the next save of the same file removes it. Only files of
// our own naming for this target go, only regular files of ours, and only
// when no save holds them: a running save keeps its file locked, and a file
// made in the last seconds may not be locked yet.
void removeStaleTemporaries(const QByteArray& folder, const QByteArray& name)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOurTemporary(entry->d_name, name))
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && now - info.st_mtime >= kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool fail(QString* error, int code)
{
    return fail(error, QString::fromLocal8Bit(std::strerror(code)));
}

} // namespace

bool SaveFile::write(const QString& path, const QByteArray& data, QString* error)
{
    // Like QSaveFile, a link is followed so that the file it names is
    // replaced and the link stays.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();

    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing;
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    // Only a regular file is replaced: a FIFO, a device or a socket of the
    // name is not the user's data, and a folder would lose its contents.
    if (exists && S_ISDIR(existing.st_mode))
        return fail(error, EISDIR);
    if (exists && !S_ISREG(existing.st_mode))
        return fail(error, QStringLiteral("not a regular file"));
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());

    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    const QByteArray name = QFile::encodeName(targetInfo.fileName());
    removeStaleTemporaries(folder, name);
    QByteArray temporary = temporaryTemplate(folder, name);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, errno);
    // Held until the file is closed: a save in another process leaves it.
    ::flock(fd, LOCK_EX | LOCK_NB);

    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(error, code);
    };
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);
    const char* bytes = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        if (written == 0)
            return abandon(ENOSPC);
        bytes += written;
        left -= written;
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(error, code);
    }
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(error, code);
    }
    return true;
}
