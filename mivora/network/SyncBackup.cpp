/*
 * Makes timestamped copies of a file in the support folder's backup folder, and deletes all but
 * the newest kept copies of that name.
 */
#include "SyncBackup.h"

#include "Log.h"
#include "SupportFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString SyncBackup::folder()
{
    return SupportFolder::filePath(QStringLiteral("backup"));
}

bool SyncBackup::keep(const QString &path, const QString &name)
{
    if (!QFileInfo(path).isFile())
        return true;
    QDir dir(folder());
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return false;
    // UTC with milliseconds, e.g. name.20240501-120000-123, so name order is time order; a name
    // clash adds -1, -2 and so on.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString copy = dir.filePath(name + u'.' + stamp);
    for (int n = 1; QFileInfo::exists(copy); ++n)
        copy = dir.filePath(name + u'.' + stamp + u'-' + QString::number(n));
    if (!QFile::copy(path, copy)) {
        Log::write("SyncBackup : cannot copy %@ to %@", path, copy);
        return false;
    }
    // Names sort by time: the oldest go first.
    QStringList copies = dir.entryList({name + QStringLiteral(".*")}, QDir::Files, QDir::Name);
    while (copies.size() > kept)
        dir.remove(copies.takeFirst());
    return true;
}
