#pragma once

#include <QString>

#include <optional>

// The application's login item: an XDG autostart entry, the file
// $XDG_CONFIG_HOME/autostart/<application file name>.desktop, holding
// Type=Application, Name, Exec (the quoted path), X-KAutoLaunch-Path (the
// application's path) and X-KAutoLaunch-Hide (launch hidden).
//
// The entry is read fresh for every operation and written atomically; the
// autostart folder is created when missing. No other file is ever touched,
// and a file of that name that this class did not write (no
// X-KAutoLaunch-Path) is left alone. Failures are silent.
class KAutoLaunch
{
public:
    // bundlePath: the application's executable.
    explicit KAutoLaunch(const QString& bundlePath);

    bool isAutoLaunch() const;
    void doAutoLaunch();
    // Keeps the stored path of an existing entry and changes only "Hide".
    void doAutoLaunchWithHide(bool hide);
    void cancelAutoLaunch();

    // The entry file of this application.
    QString entryPath() const { return mPlistPath; }

private:
    struct Entry {
        QString path;
        bool hide = false;
    };
    enum class Read { Missing, Ours, Foreign, Unreadable };

    Read readEntry(Entry* entry) const;
    std::optional<Entry> autoLaunchDic() const;
    void setAutoLaunchDic(const Entry& entry);
    bool isSameApp(const QString& path) const;

    QString mBundlePath;
    QString mPlistPath;
};
