/*
 * Reads and writes the subscription tree file, with recovery around both. read() loops at most
 * twice. A missing file triggers one migration of the legacy archive into the property-list file,
 * followed by a second read. An unreadable file is copied to the backup folder and reported
 * through the alert, and when asked for it is paired with a fresh path to write to instead.
 * ReadAhead parses on another thread and hands over its tree only if the file's stamp has not
 * changed. write() refuses trees too deep to read back and alerts once per run of failures;
 * writeWhenChanged skips the write when the file already holds the same dictionary.
 */
#include "MVTreeFile.h"

#include "ExceptionAlert.h"
#include "KTree.h"
#include "Log.h"
#include "MVFeedInfo.h"
#include "MVTreeConverter.h"
#include "PropertyList.h"
#include "RegularFile.h"
#include "SupportFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

const QString kLegacyName = QStringLiteral("MivoraTree.data");
const QString kBackupBase = QStringLiteral("MivoraTree");

MVTreeFile::AlertFunction &Alert()
{
    // One alert for the whole process, empty until setAlertFunction installs one; while it is
    // empty, ShowAlert falls back to ExceptionAlert.
    static MVTreeFile::AlertFunction alert;
    return alert;
}

void ShowAlert(const QString &message)
{
    if (Alert()) {
        Alert()(message);
        return;
    }
    // Not a nested event loop: the alert waits for the user without holding
    // up what runs meanwhile. The file is read before the main window
    // shows: the alert waits for it and goes in front of it.
    ExceptionAlert::postAlert(QString(), message);
}

bool &WriteFailureTold()
{
    // Whether the current run of failed writes has been reported: write sets it at the first
    // failure and clears it at the next success.
    static bool told = false;
    return told;
}

enum class FileRead { Missing, Unreadable, Read };

// The dictionary in the file, bounded in size and depth.
FileRead ReadPlist(const QString &path, QVariantMap *out, QString *reason)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileRead::Missing;
    // Checked before opening, so an oversized file is never read. The read below checks again
    // because the file can grow between the two.
    if (info.size() > MVTreeFile::maxFileBytes) {
        *reason = QStringLiteral("the file is larger than 64 MiB");
        return FileRead::Unreadable;
    }
    // Only a regular file: the launch waits for this read, and a FIFO
    // would keep it waiting for a writer for ever.
    QFile file(path);
    if (!RegularFile::open(&file, reason))
        return FileRead::Unreadable;
    // Reading one byte past the cap separates a file of exactly 64 MiB from a larger one, without
    // reading the rest of the larger one.
    const QByteArray bytes = file.read(MVTreeFile::maxFileBytes + 1);
    if (bytes.size() > MVTreeFile::maxFileBytes) {
        *reason = QStringLiteral("the file is larger than 64 MiB");
        return FileRead::Unreadable;
    }
    const QVariant value = PropertyList::read(bytes, reason);
    if (!value.isValid())
        return FileRead::Unreadable;
    // A property list whose root is an array or a scalar is refused, because the converter only
    // takes a dictionary.
    if (value.typeId() != QMetaType::QVariantMap) {
        *reason = QStringLiteral("the property list is not a dictionary");
        return FileRead::Unreadable;
    }
    *out = value.toMap();
    return FileRead::Read;
}

QString FreePath(const QString &folder, const QString &name)
{
    // Returns the name itself if it is free, else tries "name-1.ext", "name-2.ext" and so on. The
    // search stops at n = 999 and returns that candidate as it is.
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    // completeBaseName strips only the last suffix, so "a.b.plist" keeps "a.b" as the base and
    // "plist" as the suffix.
    const QFileInfo info(name);
    for (int n = 1; QFileInfo::exists(candidate) && n < 1000; ++n)
        candidate = dir.filePath(QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    return candidate;
}

} // namespace

void MVTreeFile::setAlertFunction(AlertFunction alert)
{
    Alert() = std::move(alert);
}

QString MVTreeFile::backupName(const QString &base, const QString &suffix)
{
    // Local time to the second, so two backups made in the same second get the same name and
    // FreePath numbers the second one.
    return base + u'_' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + suffix;
}

MVTreeFile::ReadResult MVTreeFile::read(const QString &path, const QString &backupFolder, bool keepUnreadable)
{
    // An empty folder argument means the support folder's "backup" subfolder.
    const QString backup = backupFolder.isEmpty() ? SupportFolder::filePath(QStringLiteral("backup")) : backupFolder;
    ReadResult result;
    // The legacy file is migrated at most once per read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVariantMap plist;
        QString reason;
        switch (ReadPlist(path, &plist, &reason)) {
        case FileRead::Read: {
            // A dictionary that the converter rejects falls through to the unreadable branch with
            // the converter's reason. It is then backed up and reported just like a file that
            // failed to parse.
            if (auto tree = MVTreeConverter().treeFromPlist(plist, &reason)) {
                result.status = Status::Loaded;
                result.tree = std::move(tree);
                return result;
            }
            [[fallthrough]];
        }
        case FileRead::Unreadable: {
            Log::write("Could not read the subscription list %@: %@", path, reason);
            result.status = Status::Unreadable;
            result.reason = reason;
            // The backup folder is made on demand; if that fails, it shows up as a failed copy
            // below.
            QDir().mkpath(backup);
            const QString copy = FreePath(backup, backupName(kBackupBase, QStringLiteral(".plist")));
            // Copying reads the file: only a regular one.
            if (RegularFile::isRegular(path) && QFile::copy(path, copy))
                result.backupPath = copy;
            else
                Log::write("Could not copy the subscription list to %@", copy);
            // The message names the copy only when one was made, so the user is never pointed at a
            // file that does not exist.
            QString message = result.backupPath.isEmpty()
                                  ? QCoreApplication::translate("MVTreeFile",
                                                                "The subscription list could not be read (%1), and "
                                                                "no copy of it could be made.")
                                        .arg(reason)
                                  : QCoreApplication::translate("MVTreeFile",
                                                                "The subscription list could not be read (%1). A "
                                                                "copy of it has been kept as %2.")
                                        .arg(reason, result.backupPath);
            // The original stays untouched. The caller is handed a free name beside it, in the
            // same folder as the tree file, and the message tells the user where changes will go.
            if (keepUnreadable) {
                const QString name = backupName(kBackupBase + QStringLiteral("_instead"), QStringLiteral(".plist"));
                result.insteadPath = FreePath(QFileInfo(path).absolutePath(), name);
                Log::write("The subscription list %@ is left as it is; this run saves the list to %@", path,
                           result.insteadPath);
                message += u' '
                    + QCoreApplication::translate("MVTreeFile",
                                                  "It is left as it is: the list as you change it now is saved "
                                                  "to %1 instead.")
                          .arg(result.insteadPath);
            }
            ShowAlert(message);
            return result;
        }
        case FileRead::Missing:
            break;
        }
        // A second Missing means the migration produced no file; the result stays NoTree instead
        // of migrating again.
        if (attempt > 0)
            break;

        const QString legacy = QFileInfo(path).dir().filePath(kLegacyName);
        QFile legacyFile(legacy);
        // The legacy archive is used only if it exists, is within the size cap and opens as a
        // regular file; otherwise the result stays NoTree.
        if (!legacyFile.exists() || QFileInfo(legacy).size() > maxFileBytes || !RegularFile::open(&legacyFile))
            break;
        QString error;
        const std::unique_ptr<KTree> old = KTree::treeFromArchive(legacyFile.read(maxFileBytes), &error);
        legacyFile.close();
        if (!old) {
            Log::write("Could not read the old subscription list %@: %@", legacy, error);
            break;
        }
        // Converted without an outline, so expansion comes from the nodes' stored values. If the
        // write fails, the legacy file stays in place for a later try.
        if (!PropertyList::save(path, MVTreeConverter().plistFromTree(old.get()), &error)) {
            Log::write("Could not write the subscription list %@: %@", path, error);
            break;
        }
        // The legacy file is moved out only after the new file is written, so the next loop pass
        // reads the new file.
        QDir().mkpath(backup);
        const QString moved = FreePath(backup, backupName(kBackupBase, QStringLiteral(".data")));
        // A failed rename is only logged: the new file now exists, so later reads find it and
        // never reach the legacy file again.
        if (!QFile::rename(legacy, moved))
            Log::write("Could not move the old subscription list to %@", moved);
    }
    return result;
}

MVTreeFile::ReadAhead::ReadAhead(const QString &path) : mPath(path)
{
    // The stamp is taken before the read: a change during it shows too.
    mStamp = stampOf(path);
    // The lambda captures the path by value and never touches this object. Failures are discarded:
    // take() then returns null, and read() redoes the work with its alerts and backups.
    mTree = std::async(std::launch::async, [path]() -> std::unique_ptr<KTree> {
        QVariantMap plist;
        QString reason;
        if (ReadPlist(path, &plist, &reason) != FileRead::Read)
            return nullptr;
        return MVTreeConverter().treeFromPlist(plist, &reason);
    });
}

MVTreeFile::ReadAhead::~ReadAhead()
{
    // Waits, so the reading thread never outlives the object whose future it fills.
    if (mTree.valid())
        mTree.wait();
}

std::unique_ptr<KTree> MVTreeFile::ReadAhead::take()
{
    // Works once: get() leaves the future invalid, so a second call returns null.
    if (!mTree.valid())
        return nullptr;
    std::unique_ptr<KTree> tree = mTree.get();
    // Size, modification time and metadata-change time must all match the stamp taken before the
    // read. A file written, replaced or removed meanwhile gives null even if it parsed.
    return tree && stampOf(mPath) == mStamp ? std::move(tree) : nullptr;
}

MVTreeFile::ReadAhead::Stamp MVTreeFile::ReadAhead::stampOf(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gives the default stamp with size -1, so a file created during the read no
    // longer matches.
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified(), info.metadataChangeTime()};
}

bool MVTreeFile::write(const KTree *tree, const QString &path, const MVOutlineState *outline, QString *error)
{
    // The feed-info cache is flushed before every tree write, whether or not the write then
    // succeeds.
    MVFeedInfo::defaultMVFeedInfo().flush();
    QString reason;
    // What could not be read back is not written: it would lose the whole
    // list at the next start.
    if (MVTreeConverter::depthOf(tree) > MVTreeConverter::maxNodeDepth)
        reason = QStringLiteral("folders nested deeper than %1 levels").arg(MVTreeConverter::maxNodeDepth);
    // The save is skipped when the depth check has already set a reason; either way the old file
    // stays as it was.
    if (!reason.isEmpty() || !PropertyList::save(path, MVTreeConverter().plistFromTree(tree, outline), &reason)) {
        Log::write("Could not write the subscription list %@: %@", path, reason);
        if (error)
            *error = reason;
        // Told once, not at every change while the fault lasts.
        if (!std::exchange(WriteFailureTold(), true))
            ShowAlert(QCoreApplication::translate("MVTreeFile",
                                                  "The subscription list could not be saved (%1). Changes to it "
                                                  "will be lost when Mivora quits.")
                          .arg(reason));
        return false;
    }
    // A success re-arms the alert, so the next failure is reported again.
    WriteFailureTold() = false;
    return true;
}

bool MVTreeFile::writeWhenChanged(const KTree *tree, const QString &path, const MVOutlineState *outline,
                                  QString *error)
{
    // Built first so it can be compared with what the file holds now.
    const QVariantMap form = MVTreeConverter().plistFromTree(tree, outline);
    QVariantMap onDisk;
    QString reason;
    // A missing, unreadable or different file leads to a write. Only an equal dictionary avoids
    // it, which also leaves the file's modification time alone.
    if (ReadPlist(path, &onDisk, &reason) == FileRead::Read && onDisk == form)
        return false;
    return write(tree, path, outline, error);
}
