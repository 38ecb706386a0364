#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The description of a pane bundle: a folder "<Name>.<extension>" holding the
// plug-in library "<Name>.so" (or "lib<Name>.so") and a "Resources" folder.
// The information dictionary is the "MetaData" object of the library's plug-in
// metadata, read without running any of the library's code; it carries
// "CFBundleName", "NSPrefPaneIconLabel" and "NSPrefPaneIconFile".
class PreferencePaneBundle {
public:
    // The bundle at the path; none when the path is no folder, the folder has
    // no library, or the library is not a Qt plug-in.
    static std::optional<PreferencePaneBundle> open(const QString &path);

    QString bundlePath() const { return mBundlePath; }
    QString resourcePath() const;
    QString libraryPath() const { return mLibraryPath; }
    QVariantMap infoDictionary() const { return mInfo; }
    // A text of the information dictionary; null when absent or not a text.
    QString infoString(const QString &key) const;

    // The path of the resource file with that name inside Resources/; null
    // when the name is empty or holds "/" or "..", or when no such
    // file exists. Only files inside the bundle are ever answered.
    QString pathForResource(const QString &name) const;

private:
    PreferencePaneBundle(const QString &bundlePath, const QString &libraryPath, const QVariantMap &info);

    QString mBundlePath;
    QString mLibraryPath;
    QVariantMap mInfo;
};
