#include "UserDefaults.h"

#include "Log.h"
#include "PropertyList.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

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
    : QObject(parent),
      mFileName(filePath),
      mNotUsedReason(RegularFile::isOtherThanRegular(filePath) ? QStringLiteral("not a regular file") : QString())
{
    if (!mNotUsedReason.isEmpty()) {
        Log::write("User defaults in %@ are not used: %@", filePath, mNotUsedReason);
        return;
    }
    mSettings = std::make_unique<QSettings>(filePath, format());
    if (mSettings->status() == QSettings::FormatError)
        keepUnreadableFile();
}

UserDefaults::~UserDefaults() = default;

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
    if (PropertyList::write(value).isEmpty())
        return false;
    const QVariant before = this->value(key);
    if (mSettings)
        mSettings->setValue(key, value);
    else
        mUnsaved.insert(key, value);
    if (before != value)
        emit valueChanged(key, value);
    return true;
}

void UserDefaults::remove(const QString &key)
{
    const QVariant before = value(key);
    if (mSettings)
        mSettings->remove(key);
    else
        mUnsaved.remove(key);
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
            *error = QStringLiteral("%1 is %2").arg(mFileName, mNotUsedReason);
        return false;
    }
    tLastWriteError.clear();
    mSettings->sync();
    const bool ok = mSettings->status() == QSettings::NoError;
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
