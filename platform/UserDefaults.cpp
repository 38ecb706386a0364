#include "UserDefaults.h"

#include "Log.h"
#include "PropertyList.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QStandardPaths>

#include <QDir>
#include <QEvent>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the settings in the file cannot be used: its folder is there but is
// no usable folder, or the file is there but is no regular file or cannot
// be read. Empty when they can (a folder or file not made yet included).
QString notUsedReason(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(folderName.constData(), &info) == 0) {
        struct stat target {};
        if (::stat(folderName.constData(), &target) != 0)
            return QStringLiteral("its folder %1 cannot be reached: %2").arg(QDir::toNativeSeparators(folder), errnoText(errno));
        if (!S_ISDIR(target.st_mode))
            return QStringLiteral("its folder %1 is not a folder").arg(QDir::toNativeSeparators(folder));
        // Read-only is enough to read them; a save that then fails is told.
        if (::access(folderName.constData(), R_OK | X_OK) != 0)
            return QStringLiteral("its folder %1 cannot be used: %2").arg(QDir::toNativeSeparators(folder), errnoText(errno));
    } else if (errno != ENOENT) {
        return QStringLiteral("its folder %1 cannot be reached: %2").arg(QDir::toNativeSeparators(folder), errnoText(errno));
    }
    if (RegularFile::isOtherThanRegular(path))
        return QStringLiteral("not a regular file");
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) == 0) {
        QFile settings(path);
        QString reason;
        if (!RegularFile::open(&settings, &reason))
            return reason;
    }
    return {};
}

// A lock file of QSettings (QLockFile) is a few short lines: the holder's
// process id first.
constexpr qint64 kLockFileMaxBytes = 4096;
// How old a lock must be before QLockFile takes it for one left behind.
constexpr qint64 kStaleLockMs = 30000;

// Why QLockFile could wait for ever at the path: anything but nothing, or
// a small regular file it can read and remove. A regular file whose first
// line names no process is waited for until it is stale; one that new is
// refused too, so that a save never waits that long. Empty when the lock
// can be taken.
QString lockNotUsableReason(const QString &lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    const QString shown = QDir::toNativeSeparators(lockPath);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        if (errno == ENOENT)
            return {};
        return QStringLiteral("the lock %1 cannot be reached: %2").arg(shown, errnoText(errno));
    }
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("the lock %1 is a link").arg(shown);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("the lock %1 is not a regular file").arg(shown);
    if (info.st_size > kLockFileMaxBytes)
        return QStringLiteral("the lock %1 is too large to be one").arg(shown);
    const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("the lock %1 cannot be opened: %2").arg(shown, errnoText(errno));
    // A lock left behind is removed from its folder.
    if (::access(QFile::encodeName(QFileInfo(lockPath).absolutePath()).constData(), W_OK | X_OK) != 0) {
        const int error = errno;
        ::close(fd);
        return QStringLiteral("the lock %1 cannot be removed: %2").arg(shown, errnoText(error));
    }
    char head[32] = {};
    const ssize_t n = ::read(fd, head, sizeof head - 1);
    ::close(fd);
    const QByteArray firstLine = n > 0 ? QByteArray(head, int(n)).split('\n').first() : QByteArray();
    bool isNumber = false;
    const qint64 pid = firstLine.toLongLong(&isNumber);
    if (isNumber && pid > 0)
        return {};
    const qint64 ageMs = (qint64(::time(nullptr)) - qint64(info.st_mtime)) * 1000;
    if (ageMs > kStaleLockMs)
        return {};
    return QStringLiteral("the lock %1 names no process").arg(shown);
}

bool readPropertyList(QIODevice &device, QSettings::SettingsMap &map)
{
    const PropertyList::Limits limits;
    if (device.size() > limits.maxBytes)
        return false;
    const QByteArray xml = device.read(limits.maxBytes + 1);
    if (xml.trimmed().isEmpty())
        return true; // a new, empty file
    const QVariant root = PropertyList::read(xml, nullptr, limits);
    if (root.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap values = root.toMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

// Why the last save on this thread failed; QSettings keeps no reason.
thread_local QString tLastWriteError;

// QSettings writes through its own QSaveFile, whose commit() does not fail
// when its final flush does: a full disk would leave a short file in place
// of the user's defaults. So every byte is flushed and synced here, and any
// failure stops the save before the commit; the temporary file then goes
// with the QSaveFile and the old file stays.
bool writePropertyList(QIODevice &device, const QSettings::SettingsMap &map)
{
    QString error;
    const QByteArray xml = PropertyList::write(QVariantMap(map), &error);
    auto *file = qobject_cast<QFileDevice *>(&device);
    bool ok = !xml.isEmpty() && file;
    // Qt's own text for a failed write is often "Unknown error": the
    // system's reason is read from errno instead.
    errno = 0;
    if (ok && (device.write(xml) != xml.size() || !file->flush())) {
        error = errno ? QString::fromLocal8Bit(std::strerror(errno)) : file->errorString();
        ok = false;
    }
    if (ok && ::fsync(file->handle()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    tLastWriteError = ok ? QString() : error;
    if (!ok)
        Log::write("User defaults cannot be saved to %@: %@", file ? file->fileName() : QString(), error);
    return ok;
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent), mFileName(filePath), mNotUsedReason(notUsedReason(filePath))
{
    if (!mNotUsedReason.isEmpty()) {
        Log::write("User defaults in %@ are not used: %@", filePath, mNotUsedReason);
        return;
    }
    mSettings = std::make_unique<QSettings>(filePath, format());
    mSettings->installEventFilter(this);
    if (mSettings->status() == QSettings::FormatError)
        keepUnreadableFile();
}

UserDefaults::~UserDefaults()
{
    // QSettings saves what is pending when it goes, lock or no lock: a
    // save that cannot be made now is not tried again there.
    if (mSettings && mChanged && !synchronize())
        (void)mSettings.release();
}

bool UserDefaults::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mSettings.get() && event->type() == QEvent::UpdateRequest) {
        synchronize();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString UserDefaults::saveBlockedReason() const
{
    return mSettings ? lockNotUsableReason(mSettings->fileName() + QStringLiteral(".lock")) : QString();
}

void UserDefaults::saveDidFail(const QString &reason, bool logged)
{
    // Every change tries a save: the same reason is logged once.
    if (!logged && reason != std::exchange(mLastFailure, reason))
        Log::write("User defaults cannot be saved to %@: %@", fileName(), reason);
    if (!std::exchange(mSaveFailureTold, true))
        emit saveFailed(reason);
}

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults(standardPath());
    return defaults;
}

QString UserDefaults::standardPath()
{
    const QString application = QCoreApplication::applicationName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + application + u'/'
           + application + QStringLiteral(".plist");
}

QSettings::Format UserDefaults::format()
{
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("plist"), readPropertyList, writePropertyList, Qt::CaseSensitive);
    return registered;
}

QVariant UserDefaults::value(const QString &key) const
{
    const QVariant stored = mSettings ? mSettings->value(key) : mUnsaved.value(key);
    return stored.isValid() ? stored : mRegistered.value(key);
}

bool UserDefaults::contains(const QString &key) const
{
    return mSettings ? mSettings->contains(key) : mUnsaved.contains(key);
}

QStringList UserDefaults::keys() const
{
    return mSettings ? mSettings->allKeys() : mUnsaved.keys();
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    const QByteArray form = PropertyList::write(value);
    if (form.isEmpty())
        return false;
    const QVariant before = this->value(key);
    // The same value stored again changes nothing in the file: no save is
    // due for it (windows store their frames at every layout, the launch's
    // first one among them).
    if (mSettings && mSettings->contains(key) && PropertyList::write(mSettings->value(key)) == form)
        return true;
    if (mSettings) {
        mSettings->setValue(key, value);
        mChanged = true;
    } else {
        mUnsaved.insert(key, value);
    }
    if (before != value)
        emit valueChanged(key, value);
    return true;
}

void UserDefaults::remove(const QString &key)
{
    const QVariant before = value(key);
    if (mSettings) {
        mSettings->remove(key);
        mChanged = true;
    } else {
        mUnsaved.remove(key);
    }
    const QVariant after = value(key);
    if (before != after)
        emit valueChanged(key, after);
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const QVariant before = value(it.key());
        mRegistered.insert(it.key(), it.value());
        const QVariant after = value(it.key());
        if (before != after)
            emit valueChanged(it.key(), after);
    }
}

bool UserDefaults::synchronize(QString *error)
{
    if (!mSettings) {
        if (error)
            *error = QStringLiteral("%1 is not used: %2").arg(mFileName, mNotUsedReason);
        return false;
    }
    // Without changes the file is only read again, which takes no lock.
    if (mChanged) {
        if (const QString blocked = saveBlockedReason(); !blocked.isEmpty()) {
            if (error)
                *error = blocked;
            saveDidFail(blocked, false);
            return false;
        }
    }
    tLastWriteError.clear();
    mSettings->sync();
    const bool ok = mSettings->status() == QSettings::NoError;
    if (ok) {
        mChanged = false;
    } else if (mChanged) {
        // A write that failed was logged where it failed; a lock that could
        // not be made (a full disk) was not.
        const bool logged = !tLastWriteError.isEmpty();
        saveDidFail(logged ? tLastWriteError : QStringLiteral("%1 cannot be written").arg(fileName()), logged);
    }
    if (error) {
        *error = ok ? QString()
                    : !tLastWriteError.isEmpty() ? tLastWriteError
                                                 : QStringLiteral("%1 cannot be read or written").arg(fileName());
    }
    return ok;
}

QSettings::Status UserDefaults::status() const
{
    return mSettings ? mSettings->status() : QSettings::AccessError;
}

QString UserDefaults::fileName() const
{
    return mSettings ? mSettings->fileName() : mFileName;
}

// The next save rewrites the file from what could be read, which is nothing;
// the unreadable file is copied aside first so that nothing is lost.
void UserDefaults::keepUnreadableFile()
{
    const QString file = mSettings->fileName();
    const QString copy = file + QStringLiteral(".unreadable");
    QFile::remove(copy);
    QFile::copy(file, copy);
    Log::write("User defaults in %@ cannot be read; the file is kept as %@", file, copy);
}
