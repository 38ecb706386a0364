/*
 * Finds a pane bundle's plug-in library inside its folder and reads the library's embedded plug-in
 * metadata without loading the library. It keeps the bundle path, the library path and the
 * MetaData object. open() is the only way to get an instance, since the constructor is private,
 * and the other methods answer from those stored fields.
 */
#include "PreferencePaneBundle.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

PreferencePaneBundle::PreferencePaneBundle(const QString &bundlePath, const QString &libraryPath,
                                           const QVariantMap &info)
    : mBundlePath(bundlePath), mLibraryPath(libraryPath), mInfo(info)
{
}

std::optional<PreferencePaneBundle> PreferencePaneBundle::open(const QString &path)
{
    const QFileInfo folder(path);
    if (!folder.isDir())
        return std::nullopt;
    // completeBaseName drops only the last suffix, so a folder Sound.prefPane gives Sound:
    // Sound.so is tried first, then libSound.so.
    const QString name = folder.completeBaseName();
    const QDir dir(folder.absoluteFilePath());
    for (const QString &candidate : {name + QStringLiteral(".so"), QStringLiteral("lib") + name + QStringLiteral(".so")}) {
        const QFileInfo library(dir.filePath(candidate));
        if (!library.isFile() || !QLibrary::isLibrary(library.fileName()))
            continue;
        // metaData() reads the plug-in section of the file; it runs nothing,
        // and it is empty for any file that is not a Qt plug-in.
        const QJsonObject meta = QPluginLoader(library.absoluteFilePath()).metaData();
        // The first library file found decides the result: when it is not a plug-in, the
        // lib-prefixed name is not tried.
        if (meta.isEmpty())
            return std::nullopt;
        return PreferencePaneBundle(folder.absoluteFilePath(), library.absoluteFilePath(),
                                    meta.value(QStringLiteral("MetaData")).toObject().toVariantMap());
    }
    return std::nullopt;
}

QString PreferencePaneBundle::resourcePath() const
{
    return QDir(mBundlePath).filePath(QStringLiteral("Resources"));
}

QString PreferencePaneBundle::infoString(const QString &key) const
{
    const QVariant value = mInfo.value(key);
    // Only a value stored as text counts, so a number under the key gives a null string rather
    // than a converted number.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString PreferencePaneBundle::pathForResource(const QString &name) const
{
    // Refusing separators and ".." keeps lookups to files directly inside Resources/; names such
    // as "a..b" are refused as well.
    if (name.isEmpty() || name.contains(u'/') || name.contains(QStringLiteral("..")))
        return {};
    const QFileInfo file(QDir(resourcePath()).filePath(name));
    return file.isFile() ? file.absoluteFilePath() : QString();
}
