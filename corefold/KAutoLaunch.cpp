/*
 * Keeps one XDG autostart entry per application file name in the user's autostart folder. The
 * constructor fixes the entry path once from the last component of the executable path. Every
 * public operation rereads that file through readEntry, which sorts it into missing, ours, foreign
 * or unreadable. autoLaunchDic accepts only our entries whose stored path has the same last
 * component. setAutoLaunchDic rewrites the whole file through SaveFile, but only when the file is
 * missing or ours.
 */
#include "KAutoLaunch.h"

#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char kGroup[] = "[Desktop Entry]";
const char kPathKey[] = "X-KAutoLaunch-Path";
const char kHideKey[] = "X-KAutoLaunch-Hide";
// Entries are a few hundred bytes; anything far larger is not one of ours.
constexpr qint64 kMaxEntrySize = 64 * 1024;

// A relative or empty XDG_CONFIG_HOME is ignored, so a value such as "cfg" falls back to the home
// folder's ".config/autostart".
QString autostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

// Trailing slashes are dropped first, so "/opt/app/" gives "app" and "app" gives "app"; "/" keeps
// its one slash and then gives an empty string.
QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

// A value of the Desktop Entry string type: \s \n \t \r \\ escapes.
QString escapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Only a space at index 0 becomes "\s"; later spaces stay as they are, so " a b" becomes
        // "\sa b".
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has no escape letter after it and is kept literally, so
        // "a\" reads back as "a\".
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        if (c == u's')
            out += u' ';
        else if (c == u'n')
            out += u'\n';
        else if (c == u't')
            out += u'\t';
        else if (c == u'r')
            out += u'\r';
        else
            out += c; // "\\" and unknown escapes
    }
    return out;
}

// The path as one quoted argument of Exec: inside the quotes the characters " ` $ and backslash
// take a backslash; % is doubled (field codes); then the string escapes.
QString execValue(const QString& path)
{
    // For the path a"b%c the quoted form is "a\"b%%c"; escapeValue then doubles the backslash that
    // was added.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return escapeValue(quoted);
}

} // namespace

// Two executables with the same file name in different folders share this one entry file.
KAutoLaunch::KAutoLaunch(const QString& bundlePath)
    : mBundlePath(bundlePath)
    , mPlistPath(autostartFolder() + u'/' + lastComponent(bundlePath) + QStringLiteral(".desktop"))
{
}

KAutoLaunch::Read KAutoLaunch::readEntry(Entry* entry) const
{
    QFile file(mPlistPath);
    // Checking existence first separates an absent entry from one that exists but cannot be
    // opened.
    if (!file.exists())
        return Read::Missing;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntrySize)
        return Read::Unreadable;
    // The size is checked again after the read, because the file can grow after the first check;
    // reading one byte past the limit makes that growth visible.
    const QByteArray bytes = file.read(kMaxEntrySize + 1);
    if (bytes.size() > kMaxEntrySize || file.error() != QFileDevice::NoError)
        return Read::Unreadable;

    bool inGroup = false, hasPath = false;
    // Only keys inside the "[Desktop Entry]" group count, and any other header ends it. A later
    // duplicate key overrides an earlier one. An empty path value still marks the file as ours.
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String(kGroup);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QLatin1String(kPathKey)) {
            entry->path = value;
            hasPath = true;
        } else if (key == QLatin1String(kHideKey)) {
            entry->hide = value == QLatin1String("true");
        }
    }
    return hasPath ? Read::Ours : Read::Foreign;
}

std::optional<KAutoLaunch::Entry> KAutoLaunch::autoLaunchDic() const
{
    Entry entry;
    // Missing, foreign and unreadable files all give nullopt, and so does our entry when it names
    // a different application file.
    if (readEntry(&entry) != Read::Ours || !isSameApp(entry.path))
        return std::nullopt;
    return entry;
}

void KAutoLaunch::setAutoLaunchDic(const Entry& entry)
{
    Entry existing;
    const Read read = readEntry(&existing);
    // A foreign or unreadable file is never overwritten; only Missing and Ours go on to the write.
    if (read == Read::Unreadable || read == Read::Foreign)
        return;
    if (!QDir().mkpath(autostartFolder()))
        return;
    // The multi-argument arg fills %1 to %6 in one pass, so a "%" inside the path is not
    // substituted again.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "%3=%4\n"
                                        "%5=%6\n")
                             .arg(escapeValue(lastComponent(entry.path)), execValue(entry.path),
                                  QLatin1String(kPathKey), escapeValue(entry.path), QLatin1String(kHideKey),
                                  entry.hide ? QStringLiteral("true") : QStringLiteral("false"));
    // The result of the write is not checked, so a failed save is silent.
    SaveFile::write(mPlistPath, text.toUtf8());
}

bool KAutoLaunch::isSameApp(const QString& path) const
{
    return lastComponent(path) == lastComponent(mBundlePath);
}

bool KAutoLaunch::isAutoLaunch() const
{
    return autoLaunchDic().has_value();
}

void KAutoLaunch::doAutoLaunch()
{
    doAutoLaunchWithHide(false);
}

void KAutoLaunch::doAutoLaunchWithHide(bool hide)
{
    // An existing entry keeps its stored path; otherwise the executable path is used. In both
    // cases Hide is replaced.
    Entry entry = autoLaunchDic().value_or(Entry{mBundlePath, false});
    entry.hide = hide;
    setAutoLaunchDic(entry);
}

void KAutoLaunch::cancelAutoLaunch()
{
    // The file is deleted only when it is our entry for this application, so a foreign file of the
    // same name survives.
    if (!autoLaunchDic())
        return;
    QFile::remove(mPlistPath);
}
