#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <future>
#include <memory>

class KTree;
class MVOutlineState;

// Reading and writing the subscription tree file "MivoraTree.plist".
//
// A read that finds no tree file migrates the legacy archive
// "MivoraTree.data" beside it once, moving the old file into the backup
// folder as "MivoraTree_<yyyyMMddhhmmss>.data". A tree file that exists but
// cannot be read is copied into the backup folder as
// "MivoraTree_<yyyyMMddhhmmss>.plist" and the user is told, before anything
// else. Such a file is never written over by the run that could not read
// it: the reader names a file beside it, "MivoraTree_instead_<yyyyMMddhhmmss>
// .plist", that the run writes instead, and the alert says where.
//
// Writes flush the feed-info cache, then go through the property-list codec
// to a temporary file that replaces the old one only when complete.
// Main thread only.
class MVTreeFile {
public:
    // The largest tree file read.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    enum class Status {
        Loaded,     // tree holds the tree read (perhaps migrated)
        NoTree,     // no tree file and no usable legacy file
        Unreadable, // the tree file exists but could not be read; see backupPath
    };
    struct ReadResult {
        Status status = Status::NoTree;
        std::unique_ptr<KTree> tree;
        QString reason;     // why the file could not be read
        QString backupPath; // the copy of an unreadable file (empty if it could not be made)
        QString insteadPath; // where to write instead of an unreadable file (when asked for)
    };

    // The alert that tells the user of an unreadable file or a failed
    // write; by default a message box with an empty title and "OK", in
    // front of the main window and modal to it. Tests put their own.
    using AlertFunction = std::function<void(const QString &message)>;
    static void setAlertFunction(AlertFunction alert);

    // Reads the tree file at the path. backupFolder receives migrated and
    // unreadable files; empty means the support folder's "backup". With
    // keepUnreadable, a file that cannot be read gets insteadPath, a free
    // name beside it for the caller to write in its place, and the alert
    // names it.
    static ReadResult read(const QString &path, const QString &backupFolder = {}, bool keepUnreadable = false);

    // A read of the tree file on a thread of its own, so that the caller
    // can go on meanwhile. take() gives the tree when the file read cleanly
    // and has not changed since; null otherwise: read() then handles the
    // file (its alerts, backups and migration). Destroying it waits for
    // the read. Any thread.
    class ReadAhead {
    public:
        explicit ReadAhead(const QString &path);
        ~ReadAhead();
        ReadAhead(const ReadAhead &) = delete;
        ReadAhead &operator=(const ReadAhead &) = delete;

        const QString &path() const { return mPath; }
        std::unique_ptr<KTree> take();

    private:
        // What tells a file replaced or written since it was read.
        struct Stamp {
            qint64 size = -1;
            QDateTime modified;
            QDateTime changed;
            bool operator==(const Stamp &) const = default;
        };
        static Stamp stampOf(const QString &path);

        QString mPath;
        Stamp mStamp;
        std::future<std::unique_ptr<KTree>> mTree;
    };

    // Writes the tree's dictionary form, with the outline's expansion state
    // when one is given; false (the reason in *error) keeps the old file and
    // tells the user in the alert, once until a write succeeds again. A
    // tree deeper than the file can be read back with is not written.
    static bool write(const KTree *tree, const QString &path, const MVOutlineState *outline = nullptr,
                      QString *error = nullptr);

    // Writes only when the dictionary form differs from the file's contents;
    // false when they are equal (nothing written) or the write failed.
    static bool writeWhenChanged(const KTree *tree, const QString &path, const MVOutlineState *outline = nullptr,
                                 QString *error = nullptr);

    // The file name for a backup made now: base + "_" + 14 digits + suffix.
    static QString backupName(const QString &base, const QString &suffix);
};
