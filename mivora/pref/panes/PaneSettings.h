#pragma once

#include <QString>
#include <QStringList>

// The reader's settings as the preference panes write them: always through
// the shared user-defaults store (the preference manager hears only those
// writes), synchronised at once, and only values the reader accepts. Each
// write answers whether it stored the value.
class PaneSettings {
public:
    static bool writeBool(const QString &key, bool value);
    // Only inside the key's range (UserDefaultIntegerRangeForKey).
    static bool writeInteger(const QString &key, qint64 value);
    static bool writeString(const QString &key, const QString &value);
    // A web font size, within the sizes the web panes accept.
    static bool writeFontSize(const QString &key, qint64 size);
    // An http or https URL with a host, https unless the host is a loopback
    // one; an empty text removes the setting.
    static bool writeOnlineDiskURL(const QString &text);
    static bool isOnlineDiskURL(const QString &text);

    // The sounds of the freedesktop sound theme, by name, sorted, from the
    // data folders ($XDG_DATA_DIRS, else /usr/local/share and /usr/share).
    static QStringList themeSounds();
};
