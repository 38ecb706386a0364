#pragma once

#include <QString>

// Copies of files that a synchronisation is about to replace or refuse, in
// the support folder's "backup": each copy is named after its file and the
// time it was made, and only the ten newest copies of each file are kept.
class SyncBackup {
public:
    static constexpr int kept = 10;

    // Copies the file into the backup folder (nothing when it does not
    // exist); false when it could not be copied.
    static bool keep(const QString &path, const QString &name);
    static QString folder();
};
