/*
 * Builds every support path from the user's generic data location plus the folder name, looked up
 * again on each call.
 */
#include "SupportFolder.h"

#include <QDir>
#include <QStandardPaths>

QString SupportFolder::path()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Mivora"));
}

QString SupportFolder::filePath(const QString &relativePath)
{
    return QDir(path()).filePath(relativePath);
}

QStringList SupportFolder::folders(const QString &support)
{
    const QDir dir(support);
    // Parents come before their children, so creating the folders in list order never meets a
    // missing parent; for example, cache comes before cache/favicon.
    return {
        support,
        dir.filePath(QStringLiteral("cache")),
        dir.filePath(QStringLiteral("cache/favicon")),
        dir.filePath(QStringLiteral("cache/feed")),
        dir.filePath(QStringLiteral("cache/html")),
        dir.filePath(QStringLiteral("tmp")),
        dir.filePath(QStringLiteral("backup")),
    };
}
