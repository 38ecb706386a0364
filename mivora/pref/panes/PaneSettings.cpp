/*
 * Validates preference values and stores them in the shared UserDefaults store, synchronising
 * after each accepted write so the change reaches the file at once; it also lists the sound names
 * of the freedesktop theme. Integer and font-size writes check their range first, and the
 * online-disk address must pass UrlPolicy before it is stored; a refused value leaves the stored
 * one as it was.
 */
#include "PaneSettings.h"

#include "MivoraKeys.h"
#include "UrlPolicy.h"
#include "UserDefaultForKey.h"
#include "UserDefaults.h"
#include "WebPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Returns false when setValue refuses the value, and then skips synchronize, so only accepted
// writes are flushed.
bool Store(const QString &key, const QVariant &value)
{
    UserDefaults &defaults = UserDefaults::standard();
    if (!defaults.setValue(key, value))
        return false;
    defaults.synchronize();
    return true;
}

} // namespace

bool PaneSettings::writeBool(const QString &key, bool value)
{
    return Store(key, value);
}

bool PaneSettings::writeInteger(const QString &key, qint64 value)
{
    const UserDefaultIntegerRange range = UserDefaultIntegerRangeForKey(key);
    // Both bounds are inclusive: with a range of 0..48, 48 is stored and 49 is refused.
    if (value < range.min || value > range.max)
        return false;
    return Store(key, value);
}

bool PaneSettings::writeString(const QString &key, const QString &value)
{
    return Store(key, value);
}

bool PaneSettings::writeFontSize(const QString &key, qint64 size)
{
    if (size < WebPreferences::kMinFontSize || size > WebPreferences::kMaxFontSize)
        return false;
    return Store(key, size);
}

bool PaneSettings::isOnlineDiskURL(const QString &text)
{
    const QUrl url = UrlPolicy::loadableUrl(text.trimmed());
    // Both must hold: loadableUrl must give back a URL, and UrlPolicy must let that URL carry
    // credentials.
    return !url.isEmpty() && UrlPolicy::mayCarryCredentials(url);
}

bool PaneSettings::writeOnlineDiskURL(const QString &text)
{
    // Blank or whitespace-only text removes the key instead of storing an empty string, and counts
    // as success.
    if (text.trimmed().isEmpty()) {
        UserDefaults::standard().remove(cOnlineDiskURL);
        UserDefaults::standard().synchronize();
        return true;
    }
    if (!isOnlineDiskURL(text))
        return false;
    // The trimmed text is stored, so surrounding spaces never reach the store.
    return Store(cOnlineDiskURL, text.trimmed());
}

QStringList PaneSettings::themeSounds()
{
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // A set, so a name found in several data folders or in several formats, such as bell.oga and
    // bell.wav, appears once.
    QSet<QString> names;
    for (const QString &dataDir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        const QDir sounds(dataDir + QStringLiteral("/sounds/freedesktop/stereo"));
        const QFileInfoList files = sounds.entryInfoList(
            {QStringLiteral("*.oga"), QStringLiteral("*.ogg"), QStringLiteral("*.wav")}, QDir::Files | QDir::Readable);
        for (const QFileInfo &file : files)
            names.insert(file.completeBaseName());
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}
